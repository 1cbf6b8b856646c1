#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

// A file-system item as the store sees it, from lstat: a symbolic link is a link (never the item it names).
// The Mac fork and Finder information of a file come from its "._name" AppleDouble sidecar, when there is one.
class ZipStoreItem
{
public:
    ZipStoreItem() = default;
    explicit ZipStoreItem(const QString &path);

    bool IsValid() const { return !m_path.isEmpty(); }
    bool Exists() const { return m_exists; }
    QString Path() const { return m_path; }
    QString Name() const { return m_name; }
    bool IsFolder() const { return m_isFolder; }
    bool IsSymlink() const { return m_isLink; }
    // The data fork's length; a link's is the byte length of its target path.
    int64_t Length() const { return m_length; }
    QByteArray LinkTarget() const { return m_linkTarget; }
    // st_mode, file-type bits included; 0 when unknown.
    uint32_t UnixStatMode() const { return m_mode; }
    QDateTime ModificationDate() const { return m_modified; }
    QDateTime CreationDate() const { return m_created; }
    bool Visible() const { return !m_name.startsWith(QLatin1Char('.')); }
    bool Locked() const { return false; }
    bool IsMacAlias() const { return false; }

    // The sidecar's resource fork (offset and length within the sidecar) and Finder information.
    QString SidecarPath() const { return m_sidecar; }
    int64_t ResourceForkLength() const { return m_rsrcLength; }
    int64_t ResourceForkOffset() const { return m_rsrcOffset; }
    bool HasFinderInfo() const { return m_hasFinderInfo; }
    QByteArray Type() const { return m_type; }
    QByteArray Creator() const { return m_creator; }
    uint16_t FinderFlags() const { return m_finderFlags; }

    // "._x" beside an x: the sidecar of x, stored with it and never as an item of its own.
    static bool IsSidecarOf(const QString &folder, const QString &name);

private:
    void readSidecar();

    QString m_path;
    QString m_name;
    bool m_exists = false;
    bool m_isFolder = false;
    bool m_isLink = false;
    int64_t m_length = 0;
    QByteArray m_linkTarget;
    uint32_t m_mode = 0;
    QDateTime m_modified;
    QDateTime m_created;
    QString m_sidecar;
    int64_t m_rsrcLength = 0;
    int64_t m_rsrcOffset = 0;
    bool m_hasFinderInfo = false;
    QByteArray m_type = QByteArray(4, '\0');
    QByteArray m_creator = QByteArray(4, '\0');
    uint16_t m_finderFlags = 0;
};
