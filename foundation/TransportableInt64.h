#pragma once

#include "TransportableItem.h"
#include <QtGlobal>

// A 64-bit integer setting; element "int64" holding its decimal digits.
class TransportableInt64 final : public TransportableItem
{
public:
    TransportableInt64() = default;
    explicit TransportableInt64(qint64 value) : m_value(value) {}

    int Type() const override { return TransportableType::Int64; }
    XmlNodePtr AsXMLElement() const override;
    void WriteXML(TransportManager::XmlOutput &out) const override;
    void Constructor(const xmlNode *node) override;

    qint64 Value() const { return m_value; }
    void setValue(qint64 value) { m_value = value; }

private:
    qint64 m_value = 0;
};
