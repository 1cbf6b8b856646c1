#include "TransportableFolderItem.h"

#include "TransportManager.h"
#include "transportablevalue_p.h"

#include <platform/codec.h>

#include <QDir>

QByteArray TransportableFolderItem::saveInfo(const platform::FolderItem &item)
{
    return item.isNull() ? QByteArray() : item.NativePath().toUtf8();
}

platform::FolderItem TransportableFolderItem::fromSaveInfo(const QByteArray &data)
{
    const QString path = QString::fromUtf8(data);
    if (path.isEmpty() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path))
        return {};
    return platform::FolderItem(path);
}

XmlNodePtr TransportableFolderItem::AsXMLElement() const
{
    if (m_value.isNull())
        return nullptr;
    return TransportManager::NewTextElement(QStringLiteral("file"),
                                            platform::EncodeBase64(saveInfo(m_value), 76));
}

void TransportableFolderItem::WriteXML(TransportManager::XmlOutput &out) const
{
    if (!m_value.isNull())
        out.textElement("file", platform::EncodeBase64(saveInfo(m_value), 76));
}

void TransportableFolderItem::Constructor(const xmlNode *node)
{
    QString text;
    if (TransportableValue::readText(node, text))
        m_value = fromSaveInfo(platform::DecodeBase64(text));
}
