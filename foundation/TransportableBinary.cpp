#include "TransportableBinary.h"

#include "TransportManager.h"
#include "transportablevalue_p.h"

#include <platform/codec.h>

XmlNodePtr TransportableBinary::AsXMLElement() const
{
    return TransportManager::NewTextElement(QStringLiteral("binary"), platform::EncodeBase64(m_value, 76));
}

void TransportableBinary::WriteXML(TransportManager::XmlOutput &out) const
{
    out.textElement("binary", platform::EncodeBase64(m_value, 76));
}

void TransportableBinary::Constructor(const xmlNode *node)
{
    QString text;
    if (TransportableValue::readText(node, text))
        m_value = platform::DecodeBase64(text);
}
