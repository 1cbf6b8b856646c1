#pragma once

#include <platform/FolderItem.h>

#include <QImage>
#include <QMimeData>
#include <QPoint>
#include <QString>

#include <utility>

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
    // Private drag data of a named type (the framework's raw data, "QDRG" for spy result rows).
    void addRawData(const QString &type, const QByteArray &data);
    bool RawDataAvailable(const QString &type) const;
    QByteArray RawData(const QString &type) const;
    // Puts the private data into a drag's MIME data, as application/x-orvanta-<type>.
    void writeRawData(QMimeData &data) const;

    // The picture shown under the pointer while the drag runs, and the point of it the pointer holds.
    void setDragPicture(const QImage &picture, QPoint hotSpot);
    QImage dragPicture() const { return m_picture; }
    QPoint dragHotSpot() const { return m_hotSpot; }

private:
    struct Entry
    {
        QString text;
        QString path;
    };
    std::vector<Entry> m_items;
    std::vector<std::pair<QString, QByteArray>> m_raw;
    QImage m_picture;
    QPoint m_hotSpot;
    size_t m_current = 0;
};

} // namespace platform
