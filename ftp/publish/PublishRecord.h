// What a site folder sent to one server account: for each remote file, the local file's size, modification
// and change times when it went up, the server's listing entry of it just after (size, date), and the
// server's own time of it to the second (MDTM) just after the upload. A listing shows a recent file's time
// to the minute only, so a file sent within the minute of its last change looks older on the server than
// the local copy, and the skip rule alone would send it on every run. A file whose local state and listing
// entry are as remembered is this project's copy only while the server still gives it the remembered time
// to the second: the owner asks the server (MDTM) before it leaves the file out. A same-size edit whose
// modification time was set back moves the change time; another client's upload within the minute moves
// the server's seconds; either sends the file as before. A file without a server time (a server without
// MDTM, a record written before the time was kept) is never left out on the record's word.
//
// Once MDTM has given the recorded time after the server's clock left the file's minute, any later upload
// by anyone lists another minute or size: from then on the listing entry vouches for the copy (while the
// local file is as recorded too), and no MDTM is asked for it until one side changes. The server's clock is
// known only from below: it had reached the recorded time when that reply came, and it has since gone on
// as far as the local clock has. Only a listing that shows the copy's own minute can vouch. A change on the
// server within the same second as the recorded copy's time is never seen, by MDTM or listing alike.
//
// Kept beside the settings, in <Application Support>/Orvanta/Published/, one small text file per site
// folder and account (host, port, login), read as a regular file of bounded size and replaced through
// platform::SafeFile.

#include "UploadQueue.h"

#include <platform/FolderItem.h>

#include <QHash>
#include <QString>

#include <optional>

class FTPListItem;

class PublishRecord
{
public:
    // Remembers nothing and saves nowhere.
    PublishRecord() = default;
    // The record of the site folder's publishing to the account; a missing or unreadable file is an empty
    // record.
    static PublishRecord Load(const platform::FolderItem &siteFolder, const QString &host, int port, const QString &login);

    // The most of a record file that is read; a larger one is taken for no record.
    static constexpr qint64 kMaxBytes = qint64(32) * 1024 * 1024;

    // The copy this project sent, when the local file and the server's listing entry (its date moved by the
    // clock offset) are as they were just after the send: its server time to the second (MDTM), at which
    // the file may be left out, and whether the listing entry alone vouches for it. None: the record does
    // not keep the file.
    std::optional<RecordedCopy> KeptCopy(const platform::FolderItem &file, const FTPListItem &listed) const;
    void Remember(const PublishedFile &sent);
    // MDTM still gave a kept copy its time: past the copy's minute on the server's clock, its listing entry
    // vouches for it from now on.
    void Confirmed(const ConfirmedCopy &copy);
    // Writes the record when it changed; false, with the writer's message in Error(), when it could not.
    bool Save();
    const QString &Error() const { return m_error; }

    // The file the record of a site folder and account is kept in.
    static QString FileFor(const platform::FolderItem &siteFolder, const QString &host, int port, const QString &login);

private:
    struct Entry {
        qint64 localSize = 0;
        qint64 localModifiedNs = 0;
        std::optional<qint64> localChangedNs; // none in a record written before it was kept
        qint64 listedSize = 0;
        qint64 listedSeconds = 0;
        bool listedDated = false;
        std::optional<qint64> serverSeconds; // MDTM just after the upload
        // The local clock (ms) when the server was first known to have reached serverSeconds; none in a
        // record written before it was kept.
        std::optional<qint64> serverSeenMs;
        bool listingVouches = false;
    };
    static bool entryOf(const FTPListItem &listed, Entry &entry);
    // The same copy on both sides: local size and times, listed size and date, server time.
    static bool sameCopy(const Entry &a, const Entry &b);

    QString m_path;
    QHash<QString, Entry> m_entries; // by the listing entry's remote path
    bool m_changed = false;
    QString m_error;
};
