#pragma once

#include "TransportableItem.h"
#include <QtGlobal>

// A 32-bit integer setting; element "integer" holding its decimal digits.
class TransportableInteger final : public TransportableItem
{
public:
    TransportableInteger() = default;
    explicit TransportableInteger(qint32 value) : m_value(value) {}

    int Type() const override { return TransportableType::Integer; }
    XmlNodePtr AsXMLElement() const override;
    void WriteXML(TransportManager::XmlOutput &out) const override;
    void Constructor(const xmlNode *node) override;

    qint32 Value() const { return m_value; }
    void setValue(qint32 value) { m_value = value; }

private:
    qint32 m_value = 0;
};
