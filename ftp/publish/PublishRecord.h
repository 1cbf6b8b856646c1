#pragma once

// What a site folder sent to one server account: for each remote file, the local file's size and
// modification time when it went up, and the server's listing entry of it just after (size, date).
// A listing shows a recent file's time to the minute only, so a file sent within the minute of its last
// change looks older on the server than the local copy, and the skip rule alone would send it on every
// run. A file whose local state and listing entry are both as remembered is the copy this project sent,
// and it stays; anything else (a local change, another upload on the server) is left to the skip rule.
//
// Kept beside the settings, in <Application Support>/Orvanta/Published/, one small text file per site
// folder and account (host, port, login), replaced through platform::SafeFile.

#include "UploadQueue.h"

#include <platform/FolderItem.h>

#include <QHash>
#include <QString>

class FTPListItem;

class PublishRecord
{
public:
    // Remembers nothing and saves nowhere.
    PublishRecord() = default;
    // The record of the site folder's publishing to the account; a missing or unreadable file is an empty
    // record.
    static PublishRecord Load(const platform::FolderItem &siteFolder, const QString &host, int port, const QString &login);

    // The local file and the server's listing entry (its date moved by the clock offset) are as they were
    // just after this project sent the file.
    bool Unchanged(const platform::FolderItem &file, const FTPListItem &listed) const;
    void Remember(const PublishedFile &sent);
    // Writes the record when it changed; false, with the writer's message in Error(), when it could not.
    bool Save();
    const QString &Error() const { return m_error; }

    // The file the record of a site folder and account is kept in.
    static QString FileFor(const platform::FolderItem &siteFolder, const QString &host, int port, const QString &login);

private:
    struct Entry {
        qint64 localSize = 0;
        qint64 localModifiedNs = 0;
        qint64 listedSize = 0;
        qint64 listedSeconds = 0;
        bool listedDated = false;
        bool operator==(const Entry &) const = default;
    };
    static bool entryOf(const FTPListItem &listed, Entry &entry);

    QString m_path;
    QHash<QString, Entry> m_entries; // by the listing entry's remote path
    bool m_changed = false;
    QString m_error;
};
