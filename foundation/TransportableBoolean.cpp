#include "TransportableBoolean.h"

#include "TransportManager.h"
#include "transportablevalue_p.h"

XmlNodePtr TransportableBoolean::AsXMLElement() const
{
    return TransportManager::NewTextElement(QStringLiteral("boolean"),
                                            m_value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TransportableBoolean::WriteXML(TransportManager::XmlOutput &out) const
{
    out.textElement("boolean", m_value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TransportableBoolean::Constructor(const xmlNode *node)
{
    QString text;
    if (!TransportableValue::readText(node, text))
        return;
    // The framework's text comparison ignores case, so "t" and "true" count as well.
    const QString word = text.trimmed();
    m_value = word == u"1" || word.compare(u"T", Qt::CaseInsensitive) == 0
              || word.compare(u"TRUE", Qt::CaseInsensitive) == 0;
}
