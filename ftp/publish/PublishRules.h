#pragma once

// The small rules of a publishing run, kept apart so they are tested by tables.

#include <platform/FolderItem.h>

#include <QString>

#include <optional>

#include <sys/stat.h>

class FTPListItem;
class QWidget;

namespace PublishRules {

struct ServerAddress {
    QString host;
    int port = 21;
    bool valid = false;
};

// The server text as typed: a leading "http://", "https://" or "ftp://" is dropped, and anything from a "/"
// after the host; "www." stays (another name may be another machine, which would get the password).
// "host:port" sets the port; otherwise 21. Not valid when no host is left or the port is not 1..65535.
ServerAddress ParseServer(const QString &text);

// True: leave the local item out, the remote copy being as new (its date already moved by the clock
// offset) and the same size. No entry, or an entry without a date, gives false.
bool ShouldSkip(const platform::FolderItem &local, const FTPListItem *remote);

// A local file's size, modification and change times (nanoseconds since the epoch), through a link as the
// skip rule reads them; valid false when it cannot be read. The change time (ctime) moves with every write,
// even one whose modification time was set back afterwards.
struct LocalState {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool valid = false;
};
LocalState StateOf(const platform::FolderItem &local);
LocalState StateOf(const struct stat &info);

// The server's time of a file to the second, from the text of a 213 reply to MDTM ("YYYYMMDDhhmmss", a
// fraction after it ignored), in seconds since the epoch (UTC); none when the text is not such a time.
std::optional<qint64> ParseModifyTime(const QString &text);

// Whether a child of the site is published: hidden names (a leading ".") are not, except ".htaccess" and
// ".htpasswd".
bool IsPublishableName(const QString &name);
// A name holding CR, LF or NUL cannot go into an FTP command.
bool IsSendableName(const QString &name);

// The logical bytes of the files a run may upload (publishable, not links), in 64 bits: the progress
// bar's maximum, in the same measure as a skipped file's advance.
qint64 LogicalSize(const platform::FolderItem &folder);
// Those files and their logical bytes, in one walk: what Upload measures before a run.
struct SiteMeasure {
    qint64 bytes = 0;
    qint64 files = 0;
};
SiteMeasure Measure(const platform::FolderItem &folder);
// How far a stopped run got: "16 of 1,173 files were sent.", with the files left out as up to date when
// there were any ("16 of 1,173 files were sent (300 already up to date).").
QString SentSummary(qint64 sent, qint64 upToDate, qint64 total);

// Before a login sends a password over plain FTP (secure off, a user and a password given), asks the user
// through the dialog service whether to log in anyway; the mirror's pane, Browse and Upload ask the same.
// True: go on (secure, no password, or "Log In Anyway").
bool ConfirmPlainLogin(bool secure, const QString &user, const QString &password, QWidget *parent = nullptr);

// The temporary name a file goes up under, in its own folder.
QString PartName(const QString &name);
// Where a page's live copy waits while its new copy is renamed in, on a server that will not rename over a
// file: ".<name>.orvanta-live.orvanta-part", a part's shape, so the account's list of left parts takes it.
QString AsideName(const QString &name);
// The page an aside name stands for ("" when `leaf` is none).
QString PageOfAside(const QString &leaf);

} // namespace PublishRules
