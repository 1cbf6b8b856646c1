#include "TransportableDictionary.h"

#include "TransportManager.h"

#include <platform/RuntimeException.h>

#include <QVariant>

namespace {

bool isNamed(const xmlNode *node, const char *name)
{
    return node->name && xmlStrcmp(node->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

} // namespace

TransportableItemPtr TransportableDictionary::valueAt(int index) const
{
    return m_dict.ValueAt(index).value<TransportableItemPtr>();
}

TransportableItemPtr TransportableDictionary::Value(const QString &key) const
{
    return m_dict.Value(key, QVariant()).value<TransportableItemPtr>();
}

void TransportableDictionary::setValue(const QString &key, TransportableItemPtr value)
{
    m_dict.Value(key, QVariant::fromValue(std::move(value)));
}

TransportableItemPtr TransportableDictionary::LookUp(const QString &key, TransportableItemPtr defaultValue) const
{
    return m_dict.HasKey(key) ? Value(key) : defaultValue;
}

void TransportableDictionary::Remove(const QString &key)
{
    if (m_dict.HasKey(key))
        m_dict.Remove(key);
}

XmlNodePtr TransportableDictionary::AsXMLElement() const
{
    XmlNodePtr element = TransportManager::NewXMLElement(QStringLiteral("dictionary"));
    const int count = m_dict.Count();
    for (int i = 0; i < count; ++i) {
        const TransportableItemPtr value = valueAt(i);
        if (!value)
            continue;
        // A value with nothing to write (a file value without a location, an object whose class
        // writes no element) leaves out the whole item rather than a key without a value.
        XmlNodePtr valueElement = value->AsXMLElement();
        if (!valueElement)
            continue;
        XmlNodePtr item = TransportManager::NewXMLElement(QStringLiteral("item"));
        TransportManager::AppendChild(item.get(), TransportManager::NewTextElement(QStringLiteral("key"), m_dict.Key(i)));
        TransportManager::AppendChild(item.get(), std::move(valueElement));
        TransportManager::AppendChild(element.get(), std::move(item));
    }
    return element;
}

void TransportableDictionary::WriteXML(TransportManager::XmlOutput &out) const
{
    out.startElement("dictionary");
    const int count = m_dict.Count();
    const QMetaType itemType = QMetaType::fromType<TransportableItemPtr>();
    for (int i = 0; i < count; ++i) {
        // Read in place: copying each value and key cost more, on a large dictionary, than writing it.
        const QVariant &stored = m_dict.ValueRef(i);
        if (stored.metaType() != itemType)
            continue;
        const TransportableItem *value = static_cast<const TransportableItemPtr *>(stored.constData())->get();
        if (!value)
            continue;
        const TransportManager::XmlOutput::Mark before = out.mark();
        out.startElement("item");
        out.textElement("key", m_dict.KeyRef(i));
        const qsizetype afterKey = out.size();
        value->WriteXML(out);
        if (out.size() == afterKey) { // as in AsXMLElement: no key without a value
            out.rewind(before);
            continue;
        }
        out.endElement("item");
    }
    out.endElement("dictionary");
}

void TransportableDictionary::Constructor(const xmlNode *node)
{
    m_dict.Clear();
    if (!node)
        throw platform::NilObjectException(QStringLiteral("TransportableDictionary.Constructor: no element"));
    // Only elements count, both among the items and inside an item, so blanks between elements
    // (a file a person reformatted) read like the compact form.
    for (const xmlNode *item = TransportManager::FirstChildElement(node); item;
         item = TransportManager::NextElement(item)) {
        const xmlNode *keyElement = nullptr;
        const xmlNode *valueElement = nullptr;
        for (const xmlNode *child = TransportManager::FirstChildElement(item); child;
             child = TransportManager::NextElement(child)) {
            if (isNamed(child, "key"))
                keyElement = child;
            else
                valueElement = child;
        }
        if (!keyElement)
            throw platform::NilObjectException(
                QStringLiteral("TransportableDictionary.Constructor: an item has no key (line %1)")
                    .arg(xmlGetLineNo(item)));
        if (!keyElement->children)
            continue;
        const QString key = TransportManager::NodeText(keyElement);
        setValue(key, valueElement ? TransportManager::DecodeTransportableItem(valueElement) : nullptr);
    }
}
