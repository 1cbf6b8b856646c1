#pragma once

#include "TransportableItem.h"

// A double setting (dates are stored this way, as seconds); element "double" with its decimal text.
class TransportableDouble final : public TransportableItem
{
public:
    TransportableDouble() = default;
    explicit TransportableDouble(double value) : m_value(value) {}

    int Type() const override { return TransportableType::Double; }
    XmlNodePtr AsXMLElement() const override;
    void WriteXML(TransportManager::XmlOutput &out) const override;
    void Constructor(const xmlNode *node) override;

    double Value() const { return m_value; }
    void setValue(double value) { m_value = value; }

private:
    double m_value = 0.0;
};
