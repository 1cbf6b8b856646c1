/*
 * Puts the libxml2 tree calls behind functions that take and return QString. Reading goes through
 * firstContent and isContent, which pass over blank text nodes; indentNode adds just such nodes
 * when writing, so the layout does not come back as data. Strings that libxml2 allocates are
 * copied and freed here.
 */
#include "SyntaxXml_p.h"

#include <platform/RuntimeException.h>

namespace SyntaxXml {

bool nameIs(const xmlNode *node, const char *name)
{
    return node && node->name
        && QString::fromUtf8(reinterpret_cast<const char *>(node->name)).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool isContent(const xmlNode *node)
{
    // Just text nodes can be passed over; a CDATA section counts even when blank, which appendText
    // relies on.
    if (node->type != XML_TEXT_NODE)
        return true;
    return !QString::fromUtf8(reinterpret_cast<const char *>(node->content)).trimmed().isEmpty();
}

xmlNode *firstContent(const xmlNode *node)
{
    for (xmlNode *c = node->children; c; c = c->next) {
        if (isContent(c))
            return c;
    }
    return nullptr;
}

QString text(const xmlNode *element)
{
    const xmlNode *child = firstContent(element);
    if (!child) {
        throw platform::XmlException(QStringLiteral("The element %1 has no text")
                                         .arg(QString::fromUtf8(reinterpret_cast<const char *>(element->name))));
    }
    xmlChar *content = xmlNodeGetContent(child);
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(content));
    xmlFree(content);
    return value;
}

QString attribute(const xmlNode *element, const char *name, bool *present)
{
    xmlChar *value = xmlGetProp(element, reinterpret_cast<const xmlChar *>(name));
    // An absent attribute and an empty one both give an empty string; this flag tells them apart.
    if (present)
        *present = value != nullptr;
    if (!value)
        return {};
    const QString result = QString::fromUtf8(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return result;
}

EditorColor parseColor(const QString &value)
{
    QString digits = value.trimmed();
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    // "#FF8000" gives 0xFF8000, and "80FF8000" gives the same because the mask drops the top byte.
    // Text that is not hexadecimal gives 0.
    return digits.isEmpty() ? 0 : EditorColor(digits.toUInt(nullptr, 16) & 0xFFFFFF);
}

// Leading zeros are not written: 0x0000FF becomes "#FF", which parseColor reads back as the same
// value.
QString colorText(EditorColor color) { return u'#' + QString::number(color & 0xFFFFFF, 16).toUpper(); }

xmlNode *appendElement(xmlNode *parent, const char *name)
{
    return xmlNewChild(parent, nullptr, reinterpret_cast<const xmlChar *>(name), nullptr);
}

void setAttribute(xmlNode *element, const char *name, const QString &value)
{
    xmlSetProp(element, reinterpret_cast<const xmlChar *>(name), reinterpret_cast<const xmlChar *>(value.toUtf8().constData()));
}

void appendText(xmlNode *element, const QString &text)
{
    // The node functions take a length in bytes, so the size must come from the UTF-8 form and not
    // from the QString.
    const QByteArray utf8 = text.toUtf8();
    // The reader skips blank text between elements (isContent), so a blank value goes out as a CDATA section,
    // which it reads back as written: a definition that loaded loads again.
    if (text.trimmed().isEmpty()) {
        xmlAddChild(element, xmlNewCDataBlock(element->doc, reinterpret_cast<const xmlChar *>(utf8.constData()), int(utf8.size())));
        return;
    }
    xmlAddChild(element, xmlNewDocTextLen(element->doc, reinterpret_cast<const xmlChar *>(utf8.constData()), int(utf8.size())));
}

void indentNode(xmlNode *node, int depth, bool closing)
{
    // Depth 2 gives a line end and two tabs. The node must already have a parent, and its children
    // must be in place before the closing indent is added.
    const QByteArray indent = "\n" + QByteArray(depth, '\t');
    xmlAddPrevSibling(node, xmlNewDocText(node->doc, reinterpret_cast<const xmlChar *>(indent.constData())));
    if (closing)
        xmlAddChild(node, xmlNewDocText(node->doc, reinterpret_cast<const xmlChar *>(indent.constData())));
}

} // namespace SyntaxXml
