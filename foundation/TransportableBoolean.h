#pragma once

#include "TransportableItem.h"

// A Boolean setting; element "boolean" holding "1" or "0".
class TransportableBoolean final : public TransportableItem
{
public:
    TransportableBoolean() = default;
    explicit TransportableBoolean(bool value) : m_value(value) {}

    int Type() const override { return TransportableType::Boolean; }
    XmlNodePtr AsXMLElement() const override;
    void WriteXML(TransportManager::XmlOutput &out) const override;
    void Constructor(const xmlNode *node) override;

    bool Value() const { return m_value; }
    void setValue(bool value) { m_value = value; }

private:
    bool m_value = false;
};
