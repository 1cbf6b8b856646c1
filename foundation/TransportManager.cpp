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

#include <libxml/parser.h>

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
    bool clean = true;
    for (char32_t c : text.toUcs4()) {
        if (!allowed(c)) {
            clean = false;
            break;
        }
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

QByteArray SaveUtf8(const TransportableItem &item)
{
    const XmlDocPtr doc(xmlNewDoc(xml("1.0")));
    xmlNode *root = xmlNewDocNode(doc.get(), nullptr, xml("TransportableItem"), nullptr);
    xmlDocSetRootElement(doc.get(), root);
    if (XmlNodePtr element = item.AsXMLElement())
        xmlAddChild(root, xmlDocCopyNode(element.get(), doc.get(), 1));

    xmlChar *buffer = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &buffer, &size, "UTF-8");
    const std::unique_ptr<xmlChar, decltype(xmlFree)> owner(buffer, xmlFree);
    return QByteArray(reinterpret_cast<const char *>(buffer), size);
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
