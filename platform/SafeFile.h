#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include <sys/types.h>

namespace platform {

// The one way a file is replaced. The new bytes go to a hidden copy beside the file (".name.orvanta-XXXXXX"),
// every write is checked (unbuffered: nothing waits for a flush that could come up short), the copy is synced,
// and only then renamed over the name. Any failure removes the copy, leaves the old file byte for byte and
// keeps a message naming the file and the cause ("the disk is full", "input/output error").
//
// A file this user could not open for writing is refused before any copy is made ("permission denied"): the
// rename needs only the folder's write right, so without the check another account's file, or one at 0444,
// would be replaced and change owner. A link at the name is not checked: it is replaced, its target untouched.
//
// The copy is locked (flock) from its making until it is renamed (or removed), so that a sweep for the copies
// of killed writes (removeLeftoverCopies) passes over it, however long a sync takes. While locked it has a mode of
// its own (owner write only), and takes the file's mode just before its rename: a copy in that mode whose lock is
// free is a killed writer's, swept at once. The first write in a folder sweeps that folder once per process.
//
// Qt 6.4's QSaveFile is not used: opened buffered, it writes a small file only in commit()'s flush and, when
// that flush is short, still renames the cut copy into place and reports success.
//
// A QIODevice, so streams can write to it; write() returns -1 on the first failure and every later write fails
// too. Destroying an uncommitted SafeFile discards the copy.
class SafeFile final : public QIODevice
{
public:
    enum class Permissions {
        KeepOrDefault, // the replaced file's mode; a new file gets 0666 less the umask, as any program's
        OwnerOnly,     // 0600 whatever the old file had (account data)
    };

    // The file to write, by path. A symbolic link at the path is replaced, not written through; callers that
    // must keep a link resolve it first.
    explicit SafeFile(QString path, QObject *parent = nullptr);
    // The file `name` inside the open folder `folderFd` (not owned, kept open by the caller until commit):
    // the copy is made and renamed within that folder, so no link swapped into the path can redirect it.
    // `name` must be one path component.
    SafeFile(int folderFd, QString name, QObject *parent = nullptr);
    // The same with the name's bytes as the folder holds them, for a name that need not be UTF-8 (one read
    // from a link): decoding it would name another file.
    SafeFile(int folderFd, QByteArray name, QObject *parent = nullptr);
    ~SafeFile() override;

    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    void setPermissions(Permissions permissions) { m_permissions = permissions; }
    // Only the mode given, whatever the old file or the umask say.
    void setMode(mode_t mode) { m_mode = mode; }
    // The path messages (and the fault seam) name for the folder form, which knows only the leaf name.
    void setMessagePath(QString path) { m_path = std::move(path); }

    // Makes the copy. Only QIODevice::WriteOnly (Unbuffered is implied).
    bool open(OpenMode mode = WriteOnly) override;
    // Syncs the copy and renames it over the name; false (and the copy removed, the old file untouched) when
    // any write, the sync, the close or the rename failed.
    bool commit();
    // Removes the copy; the old file stays.
    void discard();
    // open(), one write of `bytes` and commit(): the whole new content in one call.
    bool writeWhole(QByteArrayView bytes);

    bool isSequential() const override { return true; }

    QString path() const { return m_path; }
    // Why the last operation failed: "Could not write /a/b.html: the disk is full". Empty after success.
    QString errorText() const { return m_errorText; }
    // The errno of the failure, 0 if none.
    int errorNumber() const { return m_errno; }
    // The cause alone ("the disk is full"), for a message that names the file itself: the same words as
    // errorText(), where the error number alone would mislead (a copy removed before its rename). Empty after
    // success.
    QString errorCause() const { return m_errorCause; }

    // Writes `bytes` as the whole new content of `path`; on failure `error` (if given) gets errorText().
    static bool writeAll(const QString &path, QByteArrayView bytes, QString *error = nullptr,
                         Permissions permissions = Permissions::KeepOrDefault);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    // `cause` replaces describeSystemError's text where the error number alone would mislead.
    bool fail(const char *what, int error, const QString &cause = {});
    void closeCopy();

    QString m_path;        // what messages name
    QByteArray m_leaf;     // leaf name's bytes, with m_folderFd
    int m_folderFd = -1;   // the folder to work in; -1 uses m_path
    int m_ownFolderFd = -1;
    int m_fd = -1;
    QByteArray m_copyName; // leaf name of the copy, in the folder
    Permissions m_permissions = Permissions::KeepOrDefault;
    std::optional<mode_t> m_mode;
    mode_t m_finalMode = 0; // the mode the file gets, set on the copy just before its rename
    bool m_failed = false;
    int m_errno = 0;
    QString m_errorText;
    QString m_errorCause;
};

// The file a write to `path` replaces when it goes through a symbolic link: the file the link names (every
// link in the chain followed, a dangling one to its target's path); `path` itself when it is not a link.
QString linkTargetOrSelf(const QString &path);

// A short, plain description of a system error for a person: "the disk is full", "input/output error",
// "permission denied"; strerror's text for the rest.
QString describeSystemError(int error);

// The cause alone in a writer's message about `path` ("Could not write <path>: the disk is full", or
// "<path>: the disk is full"), for a text that names the file itself; a message that does not begin by
// naming `path` so comes back whole.
QString writeFailureCause(const QString &path, const QString &message);

// Test seam: makes the safe writer's next operations fail with `error` on files whose path contains `pathPart`
// (every file if empty). Operations are a mask of FileFault values; a fault stays until clearFileFaults().
enum FileFault : unsigned { FaultWrite = 1, FaultSync = 2, FaultRename = 4, FaultCreate = 8 };
void injectFileFaults(unsigned faults, int error, const QString &pathPart = {});
void clearFileFaults();
// Test seam: every commit calls `hook` with the file's path once the copy is synced, just before the rename
// (the copy still open and locked); an empty function ends it.
void setBeforeRenameHook(std::function<void(const QString &path)> hook);

// The copies a killed write leaves have this in their name (".name.orvanta-XXXXXX").
inline constexpr char kSafeFileCopyMark[] = ".orvanta-";

// A copy left untouched this long, and held by no writer, is taken for one whose writer was killed.
inline constexpr int kLeftoverCopyAgeSeconds = 5 * 60;

// Whether `name` has the exact shape of the safe writer's copies: ".", a name, ".orvanta-", six letters or digits.
bool isSafeFileCopyName(const QByteArray &name);

// Whether `name` is a copy a site crawl writes a page through (".orvanta-download.part", ".orvanta-download-N.part",
// ".orvanta-download-new.part", ".orvanta-download-new-N.part"; the crawl locks it as this writer does).
bool isPageCopyName(const QByteArray &name);

// Removes the copies killed writes left in the open folder `folderFd` (and in the folders below it, links not
// followed, when `subfolders`): names of the copy shape or of a crawl's page copies only, regular files of this
// user locked by no writer, and untouched for kLeftoverCopyAgeSeconds unless a safe writer's copy still in its
// locked mode. Answers how many went.
int removeLeftoverCopies(int folderFd, bool subfolders = false);
// The same for the folder at `folder`; 0 when it cannot be opened.
int removeLeftoverCopies(const QString &folder, bool subfolders = false);

// The one file `name` of the open folder `folderFd`, removed when it passes the sweep's rules for a killed write's
// copy (a regular file of this user, not a link, locked by no writer, untouched for kLeftoverCopyAgeSeconds unless
// a safe writer's copy in its locked mode), for a caller that knows other copy names; the name's shape is the
// caller's to judge. True when it went.
bool removeLeftoverCopy(int folderFd, const QByteArray &name);

} // namespace platform
