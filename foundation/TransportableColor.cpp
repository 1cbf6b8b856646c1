#include "TransportableColor.h"

#include "TransportManager.h"
#include "transportablevalue_p.h"

#include <platform/RuntimeException.h>

#include <QStringList>

namespace {

quint32 component(const QString &field)
{
    // Components outside 0..255 (a hand-edited file) clamp rather than bleed into the next byte.
    return quint32(qBound(0, TransportableValue::readInt32(field), 255));
}

} // namespace

void TransportableColor::setValue(const QColor &value)
{
    m_rgb = value.isValid() ? (quint32(value.red()) << 16) | (quint32(value.green()) << 8)
                                  | quint32(value.blue())
                            : 0;
}

XmlNodePtr TransportableColor::AsXMLElement() const
{
    const QString text = QStringLiteral("%1,%2,%3").arg(red()).arg(green()).arg(blue());
    return TransportManager::NewTextElement(QStringLiteral("color"), text);
}

void TransportableColor::WriteXML(TransportManager::XmlOutput &out) const
{
    out.textElement("color", QStringLiteral("%1,%2,%3").arg(red()).arg(green()).arg(blue()));
}

void TransportableColor::Constructor(const xmlNode *node)
{
    QString text;
    if (!TransportableValue::readText(node, text)) {
        m_rgb = 0;
        return;
    }
    const QStringList fields = text.split(u',');
    if (fields.size() < 3)
        throw platform::OutOfBoundsException(
            QStringLiteral("TransportableColor: \"%1\" does not hold red, green and blue").arg(text));
    m_rgb = (component(fields[0]) << 16) | (component(fields[1]) << 8) | component(fields[2]);
}
