#pragma once

#include <platform/FolderItem.h>

#include <QByteArray>
#include <QString>

#include <cstdint>

// The facts about a file-system item that FolderItem does not give: its POSIX path, its mode as lstat
// reports it (a link is seen as a link), and the means to set permissions, make a link and delete a link
// itself. Facts are cached until a change made through the helper; LastErrorCode holds errno of the last
// failing system call (0 after a success). Linux has no Finder aliases, so IsMacAlias is always false.
class VimtFolderItem
{
public:
    VimtFolderItem() = default;
    explicit VimtFolderItem(const platform::FolderItem &item) : m_item(item) {}
    explicit VimtFolderItem(const QString &path) : m_item(path) {}

    const platform::FolderItem &Item() const { return m_item; }
    bool isNull() const { return m_item.isNull(); }
    QString Name() const { return m_item.Name(); }
    bool Exists() const;  // lstat: a dangling link exists
    bool IsFolder() const; // a folder itself, not a link to one

    bool IsMacAlias() { return false; }
    bool IsSymlink();
    QString UnixPath();
    uint16_t UnixStatMode();
    uint16_t UnixPermissions() { return UnixStatMode() & 0xFFF; }
    // Sets mode AND 0xFFF on the item itself; a link's own mode is left alone (Linux has none to set).
    void SetUnixPermissions(uint16_t mode);
    void CreateSymlink(const QByteArray &target);
    // Removes the item; a link is removed itself, never its target. A folder must be empty.
    void Delete();
    uint64_t Length() const;
    int LastErrorCode() const { return m_lastError; }

    // Device and inode of the item (not following a link); empty when it does not exist.
    static QByteArray FSRefOfFolderItem(const platform::FolderItem &item);
    // Both name the same file-system object: same device and inode, or the same path when neither exists.
    static bool SameFolderItem(const platform::FolderItem *a, const platform::FolderItem *b);

private:
    void update();

    platform::FolderItem m_item;
    QString m_path;
    uint16_t m_mode = 0;
    bool m_isSymlink = false;
    bool m_needsUpdate = true;
    int m_lastError = 0;
};
