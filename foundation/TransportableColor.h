#pragma once

#include "TransportableItem.h"

#include <QColor>

// A colour setting, held as one 24-bit number (red high, blue low); element "color" holding
// "red,green,blue" in decimal.
class TransportableColor final : public TransportableItem
{
public:
    TransportableColor() = default;
    explicit TransportableColor(const QColor &value) { setValue(value); }

    int Type() const override { return TransportableType::Color; }
    XmlNodePtr AsXMLElement() const override;
    void WriteXML(TransportManager::XmlOutput &out) const override;
    // Raises platform::OutOfBoundsException for a text of fewer than three fields.
    void Constructor(const xmlNode *node) override;

    QColor Value() const { return QColor::fromRgb(red(), green(), blue()); }
    // An invalid colour is stored as black.
    void setValue(const QColor &value);
    quint32 rgb() const { return m_rgb; }

private:
    int red() const { return int((m_rgb >> 16) & 255); }
    int green() const { return int((m_rgb >> 8) & 255); }
    int blue() const { return int(m_rgb & 255); }

    quint32 m_rgb = 0;
};
