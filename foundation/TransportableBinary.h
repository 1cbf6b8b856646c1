#pragma once

#include "TransportableItem.h"

#include <QByteArray>

#include <utility>

// A byte-string setting; element "binary" holding the bytes in Base64, in lines of 76 characters.
class TransportableBinary final : public TransportableItem
{
public:
    TransportableBinary() = default;
    explicit TransportableBinary(QByteArray value) : m_value(std::move(value)) {}

    int Type() const override { return TransportableType::Binary; }
    XmlNodePtr AsXMLElement() const override;
    void WriteXML(TransportManager::XmlOutput &out) const override;
    void Constructor(const xmlNode *node) override;

    const QByteArray &Value() const { return m_value; }
    void setValue(QByteArray value) { m_value = std::move(value); }

private:
    QByteArray m_value;
};
