#pragma once

#include <platform/FolderItem.h>

#include <QMimeData>
#include <QString>

#include <vector>

namespace platform {

// What a drag carries, item by item as the framework hands it: the current item's text or file, and
// NextItem to move to the next one (false after the last).
class DragItem
{
public:
    DragItem() = default;
    explicit DragItem(const QMimeData &data);

    int count() const { return static_cast<int>(m_items.size()); }
    bool TextAvailable() const;
    QString Text() const;
    bool FolderItemAvailable() const;
    FolderItem folderItem() const;
    bool NextItem();

    void addText(const QString &text);
    void addFile(const QString &path);

private:
    struct Entry
    {
        QString text;
        QString path;
    };
    std::vector<Entry> m_items;
    size_t m_current = 0;
};

} // namespace platform
