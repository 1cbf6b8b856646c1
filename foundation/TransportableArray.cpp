#include "TransportableArray.h"

#include "TransportManager.h"
#include "TransportableString.h"

#include <platform/RuntimeException.h>

namespace {

void requireIndex(int index, int count, const char *operation)
{
    if (index < 0 || index >= count)
        throw platform::OutOfBoundsException(QStringLiteral("TransportableArray.%1: index %2 outside 0..%3")
                                                 .arg(QLatin1String(operation))
                                                 .arg(index)
                                                 .arg(count - 1));
}

void requireValue(const TransportableItemPtr &value, const char *operation)
{
    if (!value)
        throw platform::NilObjectException(
            QStringLiteral("TransportableArray.%1: no value").arg(QLatin1String(operation)));
}

} // namespace

TransportableItemPtr TransportableArray::Item(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_values[size_t(index)];
}

void TransportableArray::setItem(int index, TransportableItemPtr value)
{
    requireIndex(index, Count(), "Item");
    requireValue(value, "Item");
    m_values[size_t(index)] = std::move(value);
}

void TransportableArray::Append(TransportableItemPtr value)
{
    requireValue(value, "Append");
    m_values.push_back(std::move(value));
}

void TransportableArray::Remove(int index)
{
    requireIndex(index, Count(), "Remove");
    m_values.erase(m_values.begin() + index);
}

XmlNodePtr TransportableArray::AsXMLElement() const
{
    XmlNodePtr element = TransportManager::NewXMLElement(QStringLiteral("array"));
    for (const TransportableItemPtr &value : m_values)
        TransportManager::AppendChild(element.get(), value->AsXMLElement());
    return element;
}

void TransportableArray::WriteXML(TransportManager::XmlOutput &out) const
{
    out.startElement("array");
    for (const TransportableItemPtr &value : m_values)
        value->WriteXML(out);
    out.endElement("array");
}

void TransportableArray::Constructor(const xmlNode *node)
{
    m_values.clear();
    if (!node)
        return;
    // Only elements count: blanks a person's editor put between them are not entries.
    for (const xmlNode *child = TransportManager::FirstChildElement(node); child;
         child = TransportManager::NextElement(child)) {
        if (TransportableItemPtr value = TransportManager::DecodeTransportableItem(child))
            m_values.push_back(std::move(value));
    }
}

bool TransportableArray::HasString(const QString &text) const
{
    for (const TransportableItemPtr &value : m_values) {
        if (value->Type() != TransportableType::String)
            continue;
        const auto *string = dynamic_cast<const TransportableString *>(value.get());
        if (string && string->Value().compare(text, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
