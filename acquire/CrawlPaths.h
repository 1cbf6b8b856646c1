#pragma once

#include <platform/FolderItem.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <utility>

// Where a crawled address is saved below its site folder. The server and the pages decide the addresses,
// so the mapping never climbs: the path is percent-decoded first, "." and ".." parts and empty parts go,
// "\", NUL and control characters are written as "%XX", ":" becomes ";", and a part longer than
// kMaxComponentBytes is cut and given a hash of its whole text, so that two long names stay apart.
namespace CrawlPaths {

inline constexpr int kMaxComponentBytes = 255;

// The "/"-separated path below the site folder for an absolute address (query kept, fragment cut):
// a folder address gets defaultFileName; so does an address without any "." or query found on an HTML
// page (foundOnPage). The query stays on the last part, "/" in it written as "#47" and ":" dropped.
// Never empty.
QString LocalPath(const QString &url, bool foundOnPage, const QString &defaultFileName);

// One file-name part made safe as above (never empty, ".", or "..": those give "_").
QString SafeComponent(const QString &name);

// The site folder's own name for a domain: one part, or "" when none can be made.
QString SiteFolderName(const QString &domain);

// An open folder (a descriptor), closed with the object; invalid when the open failed.
class OpenFolder
{
public:
    OpenFolder() = default;
    explicit OpenFolder(int fd) : m_fd(fd) {}
    ~OpenFolder();
    OpenFolder(OpenFolder &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    OpenFolder &operator=(OpenFolder &&other) noexcept;
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    // The folder at a path the user chose (links in it followed).
    static OpenFolder ofPath(const QString &path);
    bool isValid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// The file at a LocalPath below siteFolder, its folders created one level at a time from the open site
// folder. Nil when a part cannot be created, is a symbolic link or an existing file where a folder is
// needed, or when the file is an existing folder: nothing is made through a link.
platform::FolderItem FileFor(const platform::FolderItem &siteFolder, const QString &localPath);
// The same below an open site folder (siteFolder names it).
platform::FolderItem FileFor(const OpenFolder &site, const platform::FolderItem &siteFolder, const QString &localPath);

// Writes a page at the "/"-separated relative path below an open folder, each level opened from the one
// above without following a link, so that a link swapped in after the folders were made cannot lead the
// write elsewhere. The page goes to a copy beside its name (TemporaryName(helper), created exclusively in the
// same folder, with the user's usual permissions) that is renamed into place only when whole, so the name
// never holds a cut page. A new page takes the name only while it is free; a name taken meanwhile (a link,
// a file) is replaced as an existing page is, by renaming the synced copy over it, never written through.
// A failed write leaves no new file and the old page. modified (seconds since the epoch, or < 0 for now)
// becomes the file's modification time. A new page is not synced: a crawl can be fetched again.
bool WritePage(const OpenFolder &root, const QString &relativePath, const QByteArray &content, int helper,
               qint64 modified);

// A page written as WritePage writes it, from pieces: its copy made when constructed, the bytes added by
// write(), put in place by commit(). Until the commit the page's name is as it was; without a commit (or
// when one fails) nothing of it stays.
class PageFile
{
public:
    PageFile(const OpenFolder &root, const QString &relativePath, int helper);
    ~PageFile();
    PageFile(const PageFile &) = delete;
    PageFile &operator=(const PageFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // False once a write failed; the rest is then not written.
    bool write(QByteArrayView bytes);
    // The file's time, then the page in its place; false when anything failed.
    bool commit(qint64 modified);

private:
    bool flush();
    void discard();

    OpenFolder m_level;     // the page's folder when below the root
    int m_folder = -1;      // the page's folder
    QByteArray m_leaf;
    QByteArray m_temporary; // the copy the page is written to, renamed into place when whole
    bool m_replaces = false; // a page (or a link) was at the name when the copy was made
    int m_fd = -1;
    bool m_failed = false;
    QByteArray m_buffer;    // small pieces, written together
};
// The copy a helper writes a page through: ".orvanta-download.part", ".orvanta-download-N.part" for a page
// that replaces one, ".orvanta-download-new.part", ".orvanta-download-new-N.part" for a new page. The copy is
// locked while it is written; the sweep for killed writes' copies (platform::removeLeftoverCopies, which knows
// these names: platform::isPageCopyName) removes one a killed run left.
QByteArray TemporaryName(int helper, bool newPage = false);

} // namespace CrawlPaths
