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
    if (m_items.empty() && data.hasText())
        addText(data.text());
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

void DragItem::setDragPicture(const QImage &picture, QPoint hotSpot)
{
    m_picture = picture;
    m_hotSpot = hotSpot;
}

} // namespace platform
