#include "TransportableInteger.h"

#include "TransportManager.h"
#include "transportablevalue_p.h"

XmlNodePtr TransportableInteger::AsXMLElement() const
{
    return TransportManager::NewTextElement(QStringLiteral("integer"), QString::number(m_value));
}

void TransportableInteger::WriteXML(TransportManager::XmlOutput &out) const
{
    out.textElement("integer", QString::number(m_value));
}

void TransportableInteger::Constructor(const xmlNode *node)
{
    QString text;
    const bool hasText = TransportableValue::readText(node, text);
    m_whole = hasText && TransportableValue::isWholeNumber(text);
    if (hasText)
        m_value = TransportableValue::readInt32(text);
}
