#pragma once

#include "TransportableItem.h"

#include <QString>

#include <utility>

// A text setting; element "string" holding the text unchanged.
class TransportableString final : public TransportableItem
{
public:
    TransportableString() = default;
    explicit TransportableString(QString value) : m_value(std::move(value)) {}

    int Type() const override { return TransportableType::String; }
    XmlNodePtr AsXMLElement() const override;
    void WriteXML(TransportManager::XmlOutput &out) const override;
    void Constructor(const xmlNode *node) override;

    const QString &Value() const { return m_value; }
    void setValue(QString value) { m_value = std::move(value); }

private:
    QString m_value;
};
