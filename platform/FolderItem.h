#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

class Date;

// The framework's file reference: names an item by its absolute path whether or not it exists.
// A default-constructed item is the framework's nil reference; every member but isNull() and
// LastErrorCode() raises NilObjectException on it, as using a nil object does in the framework.
//
// The item itself is what lstat sees: Exists() and Alias() do not follow a symbolic link, while
// IsFolder(), Length() and the dates describe what the link points to. Operations that change the
// disk keep their result in LastErrorCode(): 0 for success, else one of the file error codes below.
// A value type; copies share nothing but the path (and the site-folder pin below). Not for concurrent use of
// one object.
class FolderItem final
{
public:
    // The framework's file error codes.
    static constexpr int kErrorNone = 0;
    static constexpr int kErrorDestDoesNotExist = 100;
    static constexpr int kErrorFileNotFound = 101;
    static constexpr int kErrorAccessDenied = 102;
    static constexpr int kErrorNotEnoughMemory = 103;
    static constexpr int kErrorFileInUse = 104;
    static constexpr int kErrorInvalidName = 105;
    static constexpr int kErrorNotSameVolume = -10; // a folder can't be moved to another volume
    // Failures with no framework code are 1000 + errno (for example 1028: no space left).
    static constexpr int kErrorSystemBase = 1000;

    FolderItem() = default;
    // An absolute path, or one relative to the current folder; "." and ".." parts are resolved
    // textually, symbolic links are kept.
    explicit FolderItem(const QString &path);
    // A "file:" URL (percent-escapes decoded; host empty or "localhost"); nil for any other URL.
    static FolderItem fromURLPath(const QString &url);

    bool isNull() const { return m_path.isEmpty(); }
    int LastErrorCode() const { return m_lastError; }

    QString Name() const;            // the empty text for the root folder
    QString NativePath() const;      // absolute path, no trailing slash (except the root "/")
    QString URLPath() const;         // "file:///..." with percent-escapes; a folder ends with "/"

    bool Exists() const;
    bool IsFolder() const;           // the framework's Directory
    bool Visible() const;            // hidden on Linux: the name starts with "."
    bool Alias() const;              // a symbolic link
    bool IsReadable() const;
    bool IsWriteable() const;
    bool Locked() const;             // exists and may not be changed by this user
    qint64 Length() const;           // bytes; 0 for a folder or a missing item
    Date ModificationDate() const;   // a missing item gives the start of 1904
    Date CreationDate() const;       // birth time where the file system keeps one, else the change time

    // Folder contents, "." and ".." left out, hidden items included, sorted by name as a file browser
    // lists them: ignoring case, ties broken by exact comparison, so the order is the same on every run.
    // Count() reads the folder anew; Item(i) (1-based) uses the listing of the last Count().
    int Count() const;
    FolderItem Item(int index) const; // nil when out of range
    QList<FolderItem> Children() const;

    // What the last listing knew of entry i (1-based) when it was read: the type comes from the
    // directory entry itself (a stat relative to the open folder only where the file system does not
    // give it), so a walk needs no call per entry. Alias is a symbolic link, not followed; File is
    // anything that is neither folder nor link. None when out of range.
    enum class Kind : unsigned char { None, File, Folder, Alias };
    Kind ItemKind(int index) const;
    QString ItemName(int index) const; // empty when out of range

    // The child of that name. A name that is empty, "." or "..", or holds "/" or NUL, names no child:
    // the result is nil, so a name taken from outside never leads out of this folder.
    FolderItem Child(const QString &name) const;
    FolderItem Parent() const;       // nil for the root folder

    // The site folder a project holds open carries its pin (SiteFolderPin::id): a SiteFolder opened from this
    // item checks the folder at the path against that pin, not against another project's pin on the same path.
    // Copies keep it; Child and Parent name other items and carry none. 0: none.
    FolderItem WithSitePin(quint64 pin) const
    {
        FolderItem pinned = *this;
        pinned.m_sitePin = pin;
        return pinned;
    }
    quint64 SitePin() const { return m_sitePin; }

    // Whether `item` is this folder or lies inside it once every symbolic link on the item's path is
    // followed, the way opening it would: the part of the path that exists is resolved on disk, the
    // rest (a page not written yet) by its name. A nil item, a missing folder and a link that leads
    // nowhere give false; `why` then says which.
    bool Contains(const FolderItem &item, QString *why = nullptr) const;

    bool SetName(const QString &newName);  // renames in place; the reference then names the new item
    bool CreateAsFolder();           // an existing folder counts as success
    bool Delete();                   // a file, a link or an empty folder
    bool MoveToTrash();              // freedesktop trash, which resolves name clashes itself
    // Copy (a file) or move (file or folder) into an existing folder under the same name, or to the
    // path of a missing item. An existing target is never overwritten (kErrorInvalidName).
    bool CopyFileTo(const FolderItem &destination);
    bool MoveFileTo(const FolderItem &destination);

    // Same item on disk (device and inode) when both exist; otherwise the same path. Two nils are equal.
    bool operator==(const FolderItem &other) const;
    bool operator!=(const FolderItem &other) const { return !(*this == other); }

    // Whether names on this platform's usual file systems differ by letter case alone.
    static bool namesIgnoreCase();
    // The file error code for the errno value of a failed file operation.
    static int errorFromErrno(int error);

private:
    void requireValid() const;
    QString targetPathFor(const FolderItem &destination) const;

    struct ListedEntry
    {
        QString name;
        Kind kind;
    };

    QString m_path;
    mutable QList<ListedEntry> m_listing; // entries from the last Count()
    mutable bool m_listed = false;
    int m_lastError = kErrorNone;
    quint64 m_sitePin = 0;
};

} // namespace platform
