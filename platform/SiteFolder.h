#pragma once

#include "FolderItem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>

#include <sys/stat.h>

namespace platform {

// An open descriptor, closed with the object.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// A file below a site folder as it was found just now: the folder that holds it, open, and its name there,
// which is not a link (a link met on the way was followed because it stays inside). A write replaces the name
// inside that folder (SafeFile's folder form) and a read opens it with O_NOFOLLOW, so a link swapped into the
// path afterwards redirects neither.
struct SiteFile
{
    enum class Outcome {
        Found,   // the name exists (any type: look at `info`)
        Missing, // the folder exists, the name does not
        Outside, // a link on the way leads outside the site folder (or too many links)
        Failed,  // a folder on the way is missing or cannot be opened: `error`
        Replaced, // the folder at the site folder's path is not the one pinned there (SiteFolderPin)
    };
    Outcome outcome = Outcome::Failed;
    UniqueFd folder;
    QByteArray leaf;
    struct stat info {}; // lstat of the name, when Found
    bool throughLink = false; // a link was followed to get here
    int error = 0;

    bool isFound() const { return outcome == Outcome::Found; }
    bool isRegularFile() const { return isFound() && S_ISREG(info.st_mode); }
};

// The most that is read of one file of a site folder (a page, robots.txt, .htaccess): a larger file is refused
// unread. The page parser counts bytes in an int, and no page comes near this.
inline constexpr qint64 kMaxSiteFileBytes = qint64(64) * 1024 * 1024;

// A file below a site folder read whole with every check (SiteFolder::read), or why it was not.
struct SiteFileRead
{
    enum class Outcome {
        Read,
        Missing, // no file of that name (a folder on the way may be missing too)
        Refused, // there, but not read: `why`
    };
    Outcome outcome = Outcome::Refused;
    QByteArray bytes;
    struct stat info {}; // of the open file, when Read
    int error = 0;
    // Why it was refused, to follow "<path>: ": "it is not a regular file (a named pipe, a device or a
    // socket)", "it is larger than 64 MB", "it is a link to a file outside the site folder", the replaced
    // folder's text, or the system's cause ("permission denied").
    QString why;
    bool outside = false;  // refused as a link that leads out (or too many links)
    bool replaced = false; // refused because the site folder was replaced since it was pinned

    bool isRead() const { return outcome == Outcome::Read; }
};

// The site folder, opened once by the path the user chose (links in that path are the user's own and are
// followed). Names below it are resolved from its descriptor: every level is opened with
// O_NOFOLLOW | O_DIRECTORY from the one above, and a symbolic link (a page or a folder) is followed only when its
// target, read now and walked the same way, stays inside; ".." above the site folder or an absolute target
// elsewhere is refused. Only the folder reached so far is held open (".." reopens the one above and checks it is
// the folder it came from), so a page thousands of folders down costs two descriptors. Safe to use from several
// threads (it only reads its descriptor).
class SiteFolder
{
public:
    // The folder at `path`; check isOpen(). While a SiteFolderPin holds `path`, another folder found there is
    // not opened: replaced() is true and every name resolves as Replaced. With `pin` (SiteFolderPin::id, while
    // that pin lives) only that pin is asked: a project's folder is judged by its own pin, so another project
    // opened on a new folder at the same path pins and writes that one. Without, every pin on the path is asked.
    explicit SiteFolder(const QString &path, quint64 pin = 0);
    // The folder `folder` names, judged by the pin it carries (FolderItem::SitePin).
    explicit SiteFolder(const FolderItem &folder) : SiteFolder(folder.NativePath(), folder.SitePin()) {}

    bool isOpen() const { return m_fd.isValid(); }
    bool replaced() const { return m_replaced; }
    int descriptor() const { return m_fd.get(); }
    // errno of a failed open.
    int openError() const { return m_openError; }
    QString path() const { return m_path; }
    // Whether path() still names the folder opened (one stat of the path; false when none was opened). One
    // SiteFolder kept for many reads (a load's pages: its path resolved once, not per page) asks this before
    // each and opens a new one when not, so a folder swapped in or moved away since is judged as by its own
    // opening.
    bool isStillAtPath() const;

    // `path` below this folder by its name ("a/b.html" for "<site>/a/b.html"); none when it is not below it.
    std::optional<QString> relativePath(const QString &path) const;
    // A name below the folder, as a relative path ("a/b.html") or an absolute one below path().
    SiteFile resolve(const QString &name) const;

    // The whole file, read from the folder `file` names with O_NOFOLLOW (the name swapped for a link since it
    // was resolved fails) and O_NONBLOCK (a pipe put there cannot hang the read); none, with errno in `error`,
    // when it cannot be read, is not a regular file (EINVAL, EISDIR) or holds more than `limit` bytes (EFBIG).
    static std::optional<QByteArray> readAll(const SiteFile &file, int *error = nullptr, struct stat *info = nullptr,
                                             qint64 limit = kMaxSiteFileBytes);
    // The file `name` below this folder (as resolve takes it), resolved and read with every check of readAll;
    // a name swapped for a link between the two is resolved again. Every reader of a site file goes through
    // this or readAll, so that no special file, link out or huge file is read. With LinksOut::ReadThrough a
    // link that leads out is read by its path instead, with the same checks (robots.txt and .htaccess, which a
    // user may keep elsewhere and link to; writing them through such a link is still refused), and a link that
    // leads nowhere is refused as unreadable rather than missing (it is there, so it must not be written over).
    enum class LinksOut { Refuse, ReadThrough };
    SiteFileRead read(const QString &name, qint64 limit = kMaxSiteFileBytes, LinksOut linksOut = LinksOut::Refuse) const;

    // Replaces the file `name` below this folder with `bytes` through SafeFile's folder form, the name resolved
    // once (a link that stays inside is written through to the file it names). False with `why`: "it resolves
    // outside the site folder (<reason>), so it was not written" for a link that leads out or nowhere,
    // siteFolderReplacedText for a replaced folder, else the cause ("the disk is full").
    bool replaceFile(const QString &name, QByteArrayView bytes, QString *why = nullptr) const;

private:
    QString m_path;
    QByteArray m_real; // the folder's resolved path, for absolute link targets
    UniqueFd m_fd;
    dev_t m_device = 0; // the folder opened
    ino_t m_inode = 0;
    int m_openError = 0;
    bool m_replaced = false;
};

// Pins the folder now at `path` (its device and inode) for as long as it lives: every SiteFolder opened by
// that path meanwhile refuses a different folder found there, such as the folder swapped for a link to another
// one by a program that may rename beside it (a synced folder). Each load and save opens the site folder
// anew by its path, so without this a swap would send them to another folder's files of the same names. A
// project holds one while it is open. Nothing is pinned when the folder cannot be looked at.
class SiteFolderPin
{
public:
    explicit SiteFolderPin(const QString &path);
    ~SiteFolderPin();
    SiteFolderPin(const SiteFolderPin &) = delete;
    SiteFolderPin &operator=(const SiteFolderPin &) = delete;

    bool isPinned() const { return m_id != 0; }
    // What a FolderItem carries to be judged by this pin (FolderItem::WithSitePin); 0 when nothing is pinned.
    quint64 id() const { return m_id; }

private:
    quint64 m_id = 0;
};

// The first `limit` bytes of the file at `path` (links followed), or the whole file when `whole`, with the checks
// of SiteFolder::readAll: a regular file only, judged before it is opened (a device behind a link is never
// opened) and opened so that it cannot block, and, when whole, at most `limit` bytes (EFBIG). For files judged or
// read by their path alone.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit, bool whole, int *error = nullptr,
                                          struct stat *info = nullptr);

// "<path> was not read: <why>", for a site file a reader found and refused.
QString siteFileNotReadText(const QString &path, const QString &why);

// Why a file was not read, for errno values of readAll ("it is larger than 64 MB"; the system's text else).
QString siteFileRefusalText(int error, qint64 limit = kMaxSiteFileBytes);

// What a refused name is called: "<path> is a link to a file outside the site folder".
QString linkOutsideSiteFolderText(const QString &path);

// Why nothing was read or written in a site folder that was replaced since it was pinned.
QString siteFolderReplacedText(const QString &folder);

} // namespace platform
