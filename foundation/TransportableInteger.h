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
    void setValue(qint32 value)
    {
        m_value = value;
        m_whole = true;
    }
    // False when the element held no whole decimal number ("2.5", "0x10", "abc", nothing) and Value() is
    // the lenient reading of its text; a number out of range is whole (and clamped).
    bool IsWhole() const { return m_whole; }

private:
    qint32 m_value = 0;
    bool m_whole = true;
};
