#include "TransportManager.h"

#include "TransportableArray.h"
#include "TransportableBinary.h"
#include "TransportableBoolean.h"
#include "TransportableColor.h"
#include "TransportableDictionary.h"
#include "TransportableDouble.h"
#include "TransportableFolderItem.h"
#include "TransportableInt64.h"
#include "TransportableInteger.h"
#include "TransportableString.h"

#include <platform/RuntimeException.h>

#include <QHash>

#include <cstring>

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

namespace TransportManager {

namespace {

const xmlChar *xml(const QByteArray &utf8)
{
    return reinterpret_cast<const xmlChar *>(utf8.constData());
}

template <typename T>
Factory factoryOf()
{
    return [] { return std::make_shared<T>(); };
}

struct BuiltIn
{
    const char *name;
    Factory factory;
};

// Compared in this order; the foundation's own classes come before any registered name.
const std::vector<BuiltIn> &builtIns()
{
    static const std::vector<BuiltIn> table{
        {"string", factoryOf<TransportableString>()},
        {"binary", factoryOf<TransportableBinary>()},
        {"integer", factoryOf<TransportableInteger>()},
        {"int64", factoryOf<TransportableInt64>()},
        {"double", factoryOf<TransportableDouble>()},
        {"boolean", factoryOf<TransportableBoolean>()},
        {"color", factoryOf<TransportableColor>()},
        {"array", factoryOf<TransportableArray>()},
        {"dictionary", factoryOf<TransportableDictionary>()},
        {"file", factoryOf<TransportableFolderItem>()},
    };
    return table;
}

const Factory *builtInFactory(const QString &name)
{
    for (const BuiltIn &entry : builtIns()) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return &entry.factory;
    }
    return nullptr;
}

// Filled by the subsystems above the foundation at start (accounts, filters, templates, profiles).
QHash<QString, Factory> &registry()
{
    static QHash<QString, Factory> decoders; // case-folded element name -> factory
    return decoders;
}

// XML 1.0 carries tab, line feed, carriage return and U+0020 and above, except the surrogates
// (QString pairs them; a lone one has no UTF-8 form) and U+FFFE/U+FFFF.
QString xmlSafe(const QString &text)
{
    auto allowed = [](char32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
               || (c >= 0x10000 && c <= 0x10FFFF);
    };
    // Nearly every text is clean: say so from the UTF-16 units without making a copy.
    const qsizetype size = text.size();
    const QChar *units = text.constData();
    bool clean = true;
    for (qsizetype i = 0; i < size && clean; ++i) {
        const char16_t c = units[i].unicode();
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1].unicode())) {
            ++i; // a pair: U+10000 and above, all allowed
            continue;
        }
        // A lone surrogate reads as U+FFFD, which is allowed (and toUtf8 then writes it as "?").
        clean = QChar::isSurrogate(c) || allowed(c);
    }
    if (clean)
        return text;
    QList<uint> kept;
    for (char32_t c : text.toUcs4()) {
        if (allowed(c))
            kept.append(uint(c));
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(kept.constData()), kept.size());
}

const xmlNode *asElement(const xmlNode *node)
{
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

} // namespace

xmlDoc *myXMLDoc()
{
    // Lives until the program ends: elements made in it may be held anywhere.
    static const XmlDocPtr doc(xmlNewDoc(xml("1.0")));
    return doc.get();
}

XmlNodePtr NewXMLElement(const QString &name)
{
    return XmlNodePtr(xmlNewDocNode(myXMLDoc(), nullptr, xml(name.toUtf8()), nullptr));
}

XmlNodePtr NewXMLText(const QString &text)
{
    return XmlNodePtr(xmlNewDocText(myXMLDoc(), xml(xmlSafe(text).toUtf8())));
}

void AppendChild(xmlNode *parent, XmlNodePtr child)
{
    if (!parent || !child)
        return;
    xmlAddChild(parent, child.release());
}

XmlNodePtr NewTextElement(const QString &name, const QString &text)
{
    XmlNodePtr element = NewXMLElement(name);
    AppendChild(element.get(), NewXMLText(text));
    return element;
}

void XmlOutput::put(const char *data, qsizetype size)
{
    // The array is kept at its capacity and only the used part counts: QByteArray's own append and
    // resize cost as much as everything else the writer does.
    if (m_used + size > m_text.size())
        m_text.resize(qMax(2 * m_text.size(), m_used + size + 4096));
    std::memcpy(m_text.data() + m_used, data, size_t(size));
    m_used += size;
}

QByteArray XmlOutput::take()
{
    m_text.truncate(m_used);
    m_used = 0;
    m_open = false;
    return std::exchange(m_text, {});
}

void XmlOutput::closeStartTag()
{
    if (m_open) {
        put(">", 1);
        m_open = false;
    }
}

void XmlOutput::startElement(const char *name)
{
    closeStartTag();
    put("<", 1);
    put(name, qsizetype(std::strlen(name)));
    m_open = true;
}

void XmlOutput::endElement(const char *name)
{
    if (m_open) {
        put("/>", 2);
        m_open = false;
        return;
    }
    put("</", 2);
    put(name, qsizetype(std::strlen(name)));
    put(">", 1);
}

// One pass from UTF-16 to escaped UTF-8 straight into the text, for texts that XML can carry whole;
// false, with nothing written, for one that holds a character it cannot.
bool XmlOutput::putText(const QString &text)
{
    const qsizetype size = text.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    if (m_used + 5 * size > m_text.size()) // "&amp;" and "&#13;" are the longest forms of one unit
        m_text.resize(qMax(2 * m_text.size(), m_used + 5 * size + 4096));
    char *out = m_text.data() + m_used;
    char *const start = out;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            if (c >= 0x20 || c == 0x9 || c == 0xA) {
                const char *reference = c == u'<' ? "&lt;" : c == u'>' ? "&gt;" : c == u'&' ? "&amp;" : nullptr;
                if (!reference) {
                    *out++ = char(c);
                    continue;
                }
                const size_t length = std::strlen(reference);
                std::memcpy(out, reference, length);
                out += length;
            } else if (c == 0xD) {
                std::memcpy(out, "&#13;", 5);
                out += 5;
            } else {
                return false;
            }
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t code = QChar::surrogateToUcs4(c, units[++i]);
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            *out++ = '?'; // as toUtf8 writes a lone surrogate
        } else if (c == 0xFFFE || c == 0xFFFF) {
            return false;
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    m_used += out - start;
    return true;
}

void XmlOutput::textElement(const char *name, const QString &text)
{
    startElement(name);
    closeStartTag();
    if (!putText(text)) {
        // The rare text with characters to drop goes the way NewXMLText takes.
        const QByteArray utf8 = xmlSafe(text).toUtf8();
        const char *begin = utf8.constData();
        const char *end = begin + utf8.size();
        const char *run = begin;
        for (const char *at = begin; at != end; ++at) {
            const char *reference = nullptr;
            switch (*at) {
            case '<':
                reference = "&lt;";
                break;
            case '>':
                reference = "&gt;";
                break;
            case '&':
                reference = "&amp;";
                break;
            case '\r':
                reference = "&#13;";
                break;
            default:
                continue;
            }
            put(run, at - run);
            put(reference, qsizetype(std::strlen(reference)));
            run = at + 1;
        }
        put(run, end - run);
    }
    endElement(name);
}

void XmlOutput::element(const xmlNode *node)
{
    if (!node)
        return;
    closeStartTag();
    const std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
    if (xmlSaveCtxt *context = xmlSaveToBuffer(buffer.get(), "UTF-8", 0)) {
        xmlSaveTree(context, const_cast<xmlNode *>(node));
        xmlSaveClose(context);
    }
    put(reinterpret_cast<const char *>(xmlBufferContent(buffer.get())), xmlBufferLength(buffer.get()));
}

void XmlOutput::rewind(const Mark &mark)
{
    m_used = mark.size;
    m_open = mark.open;
}

QByteArray SaveUtf8(const TransportableItem &item)
{
    // Written directly rather than as a tree handed to libxml2: the tree of ten thousand settings
    // took more than ten times as long as that of a thousand, lost in allocating and freeing nodes.
    XmlOutput out;
    static constexpr char declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out.put(declaration, sizeof declaration - 1);
    out.startElement("TransportableItem");
    item.WriteXML(out);
    out.endElement("TransportableItem");
    out.put("\n", 1);
    return out.take();
}

QString Save(const TransportableItem &item)
{
    return QString::fromUtf8(SaveUtf8(item));
}

XmlDocPtr ParseXML(const QByteArray &utf8)
{
    const std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(),
                                                                                 &xmlFreeParserCtxt);
    if (!context)
        throw platform::XmlException(QStringLiteral("XML parser could not be created"));
    // No network, no external entities or DTDs, no entity substitution: the file is data only.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    XmlDocPtr doc(xmlCtxtReadMemory(context.get(), utf8.constData(), int(utf8.size()), nullptr, "UTF-8", options));
    if (!doc || !context->wellFormed) {
        const xmlError *error = xmlCtxtGetLastError(context.get());
        QString message = error && error->message ? QString::fromUtf8(error->message).trimmed()
                                                  : QStringLiteral("not well-formed");
        if (error && error->line > 0)
            message += QStringLiteral(" (line %1)").arg(error->line);
        throw platform::XmlException(QStringLiteral("XML parse error: %1").arg(message), error ? error->code : 0);
    }
    // Our documents never declare entities; refusing any DTD keeps entity expansion (and its
    // exponential blow-up) out of every later text read.
    if (doc->intSubset || doc->extSubset)
        throw platform::XmlException(QStringLiteral("XML parse error: a document type declaration is not accepted"));
    return doc;
}

TransportableItemPtr DecodeTransportableItem(const xmlDoc *doc)
{
    if (!doc)
        return nullptr;
    const xmlNode *root = asElement(doc->children);
    if (!root)
        throw platform::NilObjectException(QStringLiteral("TransportManager.DecodeTransportableItem: empty document"));
    return DecodeTransportableItem(root);
}

TransportableItemPtr DecodeTransportableItem(const xmlNode *node)
{
    if (!node)
        return nullptr;
    if (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE)
        return DecodeTransportableItem(reinterpret_cast<const xmlDoc *>(node));
    if (node->type != XML_ELEMENT_NODE)
        return nullptr;

    QString name = NodeName(node);
    if (name == u"TransportableItem") {
        node = asElement(node->children);
        if (!node)
            throw platform::NilObjectException(
                QStringLiteral("TransportManager.DecodeTransportableItem: \"TransportableItem\" holds no element"));
        name = NodeName(node);
    }

    const Factory *factory = builtInFactory(name);
    if (!factory) {
        const auto found = registry().constFind(name.toCaseFolded());
        if (found == registry().constEnd())
            return nullptr;
        factory = &found.value();
    }
    // Copy: a Constructor may register or decode further, which must not leave us a dangling factory.
    const Factory make = *factory;
    TransportableItemPtr value = make();
    if (value)
        value->Constructor(node);
    return value;
}

bool registerDecoder(const QString &elementName, Factory factory)
{
    if (elementName.isEmpty() || !factory || builtInFactory(elementName))
        return false;
    registry().insert(elementName.toCaseFolded(), std::move(factory));
    return true;
}

void unregisterDecoder(const QString &elementName)
{
    registry().remove(elementName.toCaseFolded());
}

QString NodeName(const xmlNode *node)
{
    return node && node->name ? QString::fromUtf8(reinterpret_cast<const char *>(node->name)) : QString();
}

QString NodeText(const xmlNode *node)
{
    if (!node)
        return {};
    xmlChar *content = xmlNodeGetContent(node);
    const std::unique_ptr<xmlChar, decltype(xmlFree)> owner(content, xmlFree);
    return content ? QString::fromUtf8(reinterpret_cast<const char *>(content)) : QString();
}

const xmlNode *FirstChildElement(const xmlNode *node)
{
    return node ? asElement(node->children) : nullptr;
}

const xmlNode *NextElement(const xmlNode *node)
{
    return node ? asElement(node->next) : nullptr;
}

} // namespace TransportManager

void TransportableItem::WriteXML(TransportManager::XmlOutput &out) const
{
    out.element(AsXMLElement().get());
}
