#pragma once

// The temporary upload files (".<name>.orvanta-part") a run could not delete before its session ended (the
// server did not answer a Stop in time, a time-out, a cut connection), per server account (host, port,
// login), so that the next login to that account deletes them before it publishes. Kept beside the
// publishing records, in <Application Support>/Orvanta/Published/<hash>.parts ("Orvanta left parts 1", then
// one percent-encoded remote path a line), 0600, through platform::SafeFile; a missing, foreign or
// oversized file holds none.

#include <QString>
#include <QStringList>

class LeftParts
{
public:
    LeftParts(QString host, int port, QString login);

    // The most of the file that is read; the list is a handful of paths.
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    QStringList Load() const;
    // Adds paths to the kept list (those already in it once); false, with the writer's message in Error(),
    // when the file could not be written.
    bool Add(const QStringList &paths);
    // Drops paths that are gone from the server; the file goes with the last one.
    bool Remove(const QStringList &paths);
    const QString &Error() const { return m_error; }
    // The file the account's list is kept in (empty when there is no Application Support folder).
    const QString &Path() const { return m_path; }

private:
    bool save(const QStringList &paths);

    QString m_path;
    QString m_error;
};
