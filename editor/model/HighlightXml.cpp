// The syntax-definition XML format: reading into and writing from HighlightDefinition and HighlightContext.

#include "HighlightDefinition.h"

#include "SyntaxXml_p.h"

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/RuntimeException.h>
#include <platform/SafeFile.h>

#include <libxml/parser.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace SyntaxXml;

namespace {

struct DocDeleter
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

bool flagOn(const QString &value) { return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

// A whole number from an attribute: not a number gives 0, one beyond the int range its nearest end
// (a cast of such a double would be undefined).
int wholeNumber(const QString &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || std::isnan(number))
        return 0;
    return int(std::clamp(number, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Bold, italic and underline: set only when the attribute is there and not empty.
template <typename Setter>
void readFlag(const xmlNode *node, const char *name, Setter set)
{
    bool present = false;
    const QString value = attribute(node, name, &present);
    if (present && !value.isEmpty())
        set(flagOn(value));
}

void writeStyles(xmlNode *element, const HighlightContext &c)
{
    if (c.HasBackgroundColor())
        setAttribute(element, "backgroundColor", colorText(c.BackgroundColor()));
    if (c.Bold())
        setAttribute(element, "bold", QStringLiteral("true"));
    if (c.Italic())
        setAttribute(element, "italic", QStringLiteral("true"));
    if (c.Underline())
        setAttribute(element, "underline", QStringLiteral("true"));
}

void writeList(xmlNode *parent, const char *name, const QStringList &items, int depth)
{
    if (items.isEmpty())
        return;
    xmlNode *list = appendElement(parent, name);
    for (const QString &item : items) {
        xmlNode *s = appendElement(list, "string");
        appendText(s, item);
        indentNode(s, depth + 1, false);
    }
    indentNode(list, depth, true);
}

} // namespace

void HighlightContext::loadFromXmlNode(_xmlNode *node)
{
    setName(attribute(node, "name"));
    setHighlightColor(parseColor(attribute(node, "highlightColor")));
    bool present = false;
    const QString background = attribute(node, "backgroundColor", &present);
    if (present && !background.isEmpty())
        setBackgroundColor(parseColor(background));
    readFlag(node, "bold", [this](bool on) { setBold(on); });
    readFlag(node, "italic", [this](bool on) { setItalic(on); });
    readFlag(node, "underline", [this](bool on) { setUnderline(on); });
    for (xmlNode *c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (nameIs(c, "startRegEx")) {
            setStartRegEx(text(c));
        } else if (nameIs(c, "endRegEx")) {
            setEndRegEx(text(c));
        } else if (nameIs(c, "entryRegEx")) {
            setEntryRegEx(text(c));
        } else if (nameIs(c, "keywords") || nameIs(c, "regExes")) {
            const bool keywords = nameIs(c, "keywords");
            for (xmlNode *item = c->children; item; item = item->next) {
                if (item->type != XML_ELEMENT_NODE)
                    continue; // comments and layout
                if (keywords)
                    addKeyword(text(item));
                else
                    addRegEx(text(item));
            }
        } else if (nameIs(c, "highlightContext")) {
            auto sub = std::make_shared<HighlightContext>(caseSensitive(), true);
            sub->loadFromXmlNode(c);
            addSubContext(sub);
        }
    }
}

void HighlightContext::appendToXMLNode(_xmlNode *parent, int depth) const
{
    xmlNode *element = appendElement(parent, "highlightContext");
    setAttribute(element, "name", m_name);
    setAttribute(element, "highlightColor", colorText(m_color));
    writeStyles(element, *this);
    const std::pair<const char *, QString> patterns[] = {
        {"startRegEx", m_startRegex}, {"endRegEx", m_endRegex}, {"entryRegEx", m_entryRegex}};
    for (const auto &[name, pattern] : patterns) {
        if (pattern.isEmpty())
            continue;
        xmlNode *p = appendElement(element, name);
        appendText(p, pattern);
        indentNode(p, depth + 1, false);
    }
    writeList(element, "keywords", m_keywords, depth + 1);
    writeList(element, "regExes", m_regexes, depth + 1);
    for (const auto &sub : m_subContexts) {
        if (sub->Name() != WhitespaceName && !sub->isPlaceholder)
            sub->appendToXMLNode(element, depth + 1);
    }
    indentNode(element, depth, true);
}

bool HighlightDefinition::loadFromXml(const QString &text)
{
    try {
        readDocument(text.toUtf8());
        compile();
        return true;
    } catch (const platform::RuntimeException &e) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Syntax definition not loaded: %1").arg(e.message()));
        return false;
    }
}

bool HighlightDefinition::loadFromXmlFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    return loadFromXml(QString::fromUtf8(file.readAll()));
}

void HighlightDefinition::readDocument(const QByteArray &utf8)
{
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    DocPtr doc(xmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8", options));
    if (!doc)
        throw platform::XmlException(QStringLiteral("The syntax definition is not well-formed XML"));
    // Definitions declare no entities; refusing a DTD keeps entity expansion out.
    if (doc->intSubset || doc->extSubset)
        throw platform::XmlException(QStringLiteral("A document type declaration is not accepted"));
    xmlNode *root = doc->children;
    if (!root || root->type != XML_ELEMENT_NODE || !nameIs(root, "highlightDefinition"))
        throw platform::XmlException(QStringLiteral("The document's first node is not highlightDefinition"));
    bool ok = false;
    const double version = attribute(root, "version").toDouble(&ok);
    if (ok && version > 1.2)
        throw platform::XmlException(QStringLiteral("Syntax definition version %1 is not supported").arg(version));

    for (xmlNode *c = root->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (nameIs(c, "name")) {
            setName(SyntaxXml::text(c));
        } else if (nameIs(c, "blockStartMarker")) {
            const QString pattern = SyntaxXml::text(c);
            addBlockStartMarker(pattern, wholeNumber(attribute(c, "indent")));
        } else if (nameIs(c, "blockEndMarker")) {
            addBlockEndMarker(SyntaxXml::text(c));
        } else if (nameIs(c, "symbols")) {
            for (xmlNode *s = c->children; s; s = s->next) {
                if (s->type != XML_ELEMENT_NODE)
                    continue;
                auto kind = std::make_shared<SymbolsDefinition>();
                kind->loadFromXmlNode(s);
                addSymbol(kind);
            }
        } else if (nameIs(c, "placeholders")) {
            auto p = std::make_shared<HighlightContext>(false, false);
            m_placeholderContext = p;
            p->setEntryRegEx(SyntaxXml::text(c));
            p->isPlaceholder = true;
            p->setName(QStringLiteral("Placeholders"));
            bool present = false;
            const QString color = attribute(c, "highlightColor", &present);
            if (present && !color.isEmpty())
                p->setHighlightColor(parseColor(color));
            const QString background = attribute(c, "backgroundColor", &present);
            if (present && !background.isEmpty())
                p->setBackgroundColor(parseColor(background));
            readFlag(c, "bold", [&p](bool on) { p->setBold(on); });
            readFlag(c, "italic", [&p](bool on) { p->setItalic(on); });
            readFlag(c, "underline", [&p](bool on) { p->setUnderline(on); });
            addContext(p);
        } else if (nameIs(c, "contexts")) {
            setDefaultColor(parseColor(attribute(c, "defaultColor")));
            setCaseSensitive(attribute(c, "caseSensitive").compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0);
            for (xmlNode *e = c->children; e; e = e->next) {
                if (e->type != XML_ELEMENT_NODE)
                    continue;
                auto context = std::make_shared<HighlightContext>(m_caseSensitive, true);
                context->loadFromXmlNode(e);
                addContext(context);
            }
        }
    }
}

QString HighlightDefinition::toXml() const
{
    DocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")));
    xmlNode *root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar *>("highlightDefinition"));
    xmlDocSetRootElement(doc.get(), root);
    setAttribute(root, "version", QStringLiteral("1.2"));

    xmlNode *name = appendElement(root, "name");
    appendText(name, m_name);
    indentNode(name, 1, false);
    if (!m_blockStart.empty()) {
        if (m_blockEnd.isEmpty())
            throw platform::InvalidArgumentException(QStringLiteral("A block start marker needs a block end marker"));
        xmlNode *start = appendElement(root, "blockStartMarker");
        setAttribute(start, "indent", QString::number(m_blockStart.front().second));
        appendText(start, m_blockStart.front().first);
        indentNode(start, 1, false);
        xmlNode *end = appendElement(root, "blockEndMarker");
        appendText(end, m_blockEnd.front());
        indentNode(end, 1, false);
    }
    xmlNode *symbols = appendElement(root, "symbols");
    for (const auto &kind : m_symbols)
        kind->appendToXMLNode(symbols, 2);
    indentNode(symbols, 1, true);
    // Every placeholders element read is a context of its own at the top level: each is written, in the order read
    // (the contexts take in the last one, as they did when they followed them all).
    for (const auto &placeholder : m_subContexts) {
        if (!placeholder->isPlaceholder)
            continue;
        xmlNode *p = appendElement(root, "placeholders");
        setAttribute(p, "highlightColor", colorText(placeholder->HighlightColor()));
        writeStyles(p, *placeholder);
        appendText(p, placeholder->EntryRegEx());
        indentNode(p, 1, false);
    }
    xmlNode *contexts = appendElement(root, "contexts");
    setAttribute(contexts, "defaultColor", colorText(m_defaultColor));
    setAttribute(contexts, "caseSensitive", m_caseSensitive ? QStringLiteral("yes") : QStringLiteral("no"));
    for (const auto &c : m_subContexts) {
        if (c->Name() != HighlightContext::WhitespaceName && !c->isPlaceholder)
            c->appendToXMLNode(contexts, 2);
    }
    indentNode(contexts, 1, true);
    // The root's closing tag on a line of its own; nothing may stand beside the root element.
    xmlAddChild(root, xmlNewDocText(doc.get(), reinterpret_cast<const xmlChar *>("\n")));

    xmlChar *memory = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &memory, &size, "UTF-8");
    const QString result = QString::fromUtf8(reinterpret_cast<const char *>(memory), size);
    xmlFree(memory);
    return result;
}

bool HighlightDefinition::saveAsXml(const QString &path) const
{
    if (path.isEmpty())
        return false;
    try {
        const QByteArray utf8 = toXml().toUtf8();
        return platform::SafeFile::writeAll(platform::linkTargetOrSelf(path), utf8);
    } catch (const platform::RuntimeException &) {
        return false;
    }
}
