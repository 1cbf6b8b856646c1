#include "TransportableInt64.h"

#include "TransportManager.h"
#include "transportablevalue_p.h"

XmlNodePtr TransportableInt64::AsXMLElement() const
{
    return TransportManager::NewTextElement(QStringLiteral("int64"), QString::number(m_value));
}

void TransportableInt64::WriteXML(TransportManager::XmlOutput &out) const
{
    out.textElement("int64", QString::number(m_value));
}

void TransportableInt64::Constructor(const xmlNode *node)
{
    QString text;
    if (TransportableValue::readText(node, text))
        m_value = TransportableValue::readInt64(text);
}
