/*
 * Sorts a drop's MIME data into two stores: a list of entries, each holding a text or a file path,
 * and a list of named byte blocks. The text and file readers look at the entry under one cursor,
 * which starts on the first entry, so that one is read before NextItem is called. The byte blocks
 * are found by name and do not depend on the cursor.
 */
#include "DragItem.h"

#include <QUrl>

namespace platform {

DragItem::DragItem(const QMimeData &data)
{
    for (const QUrl &url : data.urls()) {
        if (url.isLocalFile())
            addFile(url.toLocalFile());
        else
            addText(url.toString());
    }
    // Plain text counts only when no URL gave an entry: a drag of links often carries the same
    // links as text, which would then appear twice.
    if (m_items.empty() && data.hasText())
        addText(data.text());
    // Private types travel as application/x-orvanta-<type>.
    static const QString prefix = QStringLiteral("application/x-orvanta-");
    for (const QString &format : data.formats())
        if (format.startsWith(prefix))
            addRawData(format.mid(prefix.size()), data.data(format));
}

void DragItem::writeRawData(QMimeData &data) const
{
    for (const auto &[type, bytes] : m_raw)
        data.setData(QStringLiteral("application/x-orvanta-") + type, bytes);
}

bool DragItem::TextAvailable() const
{
    return m_current < m_items.size() && !m_items[m_current].text.isEmpty();
}

QString DragItem::Text() const
{
    return m_current < m_items.size() ? m_items[m_current].text : QString();
}

bool DragItem::FolderItemAvailable() const
{
    return m_current < m_items.size() && !m_items[m_current].path.isEmpty();
}

FolderItem DragItem::folderItem() const
{
    return FolderItemAvailable() ? FolderItem(m_items[m_current].path) : FolderItem();
}

bool DragItem::NextItem()
{
    // At the last entry the cursor stays put, so that entry can still be read after the False.
    if (m_current + 1 >= m_items.size())
        return false;
    ++m_current;
    return true;
}

void DragItem::addText(const QString &text)
{
    m_items.push_back({text, {}});
}

void DragItem::addFile(const QString &path)
{
    m_items.push_back({{}, path});
}

void DragItem::addRawData(const QString &type, const QByteArray &data)
{
    m_raw.emplace_back(type, data);
}

bool DragItem::RawDataAvailable(const QString &type) const
{
    for (const auto &[name, data] : m_raw)
        if (name == type)
            return true;
    return false;
}

QByteArray DragItem::RawData(const QString &type) const
{
    // When a name was added twice, the first block wins.
    for (const auto &[name, data] : m_raw)
        if (name == type)
            return data;
    return {};
}

void DragItem::setDragPicture(const QImage &picture, QPoint hotSpot)
{
    m_picture = picture;
    m_hotSpot = hotSpot;
}

} // namespace platform
