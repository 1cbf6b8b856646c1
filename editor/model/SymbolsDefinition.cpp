/*
 * Reads one symbol kind from its XML element and writes it back, through the SyntaxXml helpers.
 */
#include "SymbolsDefinition.h"

#include "SyntaxXml_p.h"

void SymbolsDefinition::loadFromXmlNode(_xmlNode *node)
{
    m_type = SyntaxXml::attribute(node, "type");
    for (xmlNode *c = node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && SyntaxXml::nameIs(c, "entryRegEx"))
            m_regex = SyntaxXml::text(c);
    }
}

void SymbolsDefinition::appendToXMLNode(_xmlNode *parent, int depth) const
{
    xmlNode *symbol = SyntaxXml::appendElement(parent, "symbol");
    SyntaxXml::setAttribute(symbol, "type", m_type);
    if (!m_regex.isEmpty()) {
        xmlNode *entry = SyntaxXml::appendElement(symbol, "entryRegEx");
        SyntaxXml::appendText(entry, m_regex);
        SyntaxXml::indentNode(entry, depth + 1, false);
    }
    // Must follow the adding of the entry: the closing indent is appended as the last child, in
    // front of the symbol's end tag.
    SyntaxXml::indentNode(symbol, depth, true);
}
