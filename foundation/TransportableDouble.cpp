#include "TransportableDouble.h"

#include "TransportManager.h"
#include "transportablevalue_p.h"

XmlNodePtr TransportableDouble::AsXMLElement() const
{
    return TransportManager::NewTextElement(QStringLiteral("double"),
                                            TransportableValue::formatDouble(m_value));
}

void TransportableDouble::WriteXML(TransportManager::XmlOutput &out) const
{
    out.textElement("double", TransportableValue::formatDouble(m_value));
}

void TransportableDouble::Constructor(const xmlNode *node)
{
    QString text;
    if (TransportableValue::readText(node, text))
        m_value = TransportableValue::readDouble(text);
}
