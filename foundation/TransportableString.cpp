#include "TransportableString.h"

#include "TransportManager.h"
#include "transportablevalue_p.h"

XmlNodePtr TransportableString::AsXMLElement() const
{
    return TransportManager::NewTextElement(QStringLiteral("string"), m_value);
}

void TransportableString::WriteXML(TransportManager::XmlOutput &out) const
{
    out.textElement("string", m_value);
}

void TransportableString::Constructor(const xmlNode *node)
{
    TransportableValue::readText(node, m_value);
}
