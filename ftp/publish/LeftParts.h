#pragma once

// The temporary files a run may have left on a server, per server account (host, port, login), so that the
// next login to that account deletes them before it publishes: a part (".<name>.orvanta-part") is kept
// from before its store starts until it is renamed or deleted, the clock probe's marker (".wd<seconds>")
// when the server would not delete it, and whatever a run had to leave when its session ended. Kept beside
// the publishing records, in <Application Support>/Orvanta/Published/<hash>.parts ("Orvanta left parts 1",
// then one percent-encoded remote path a line), 0600, through platform::SafeFile; a missing, foreign or
// oversized file holds none.
//
// The list is the word on which the login deletes server files, and it lies in the user's data folder:
// only absolute paths of those two shapes are taken (no "." or ".." step, no control character), at most
// kMaxPaths of them, and the login deletes only those under the account's publishing folder.

#include <QString>
#include <QStringList>

class LeftParts
{
public:
    LeftParts(QString host, int port, QString login);

    // The most of the file that is read, and the most names taken: a run leaves a part and a marker at a time.
    static constexpr qint64 kMaxBytes = 64 * 1024;
    static constexpr qsizetype kMaxPaths = 64;

    // Every name kept for the account.
    QStringList Load() const;
    // Those under the publishing folder `folder` (as the run was given it): parts in it or below it, the
    // marker in it.
    QStringList Load(const QString &folder) const;
    // Whether `path` is a name the list takes under `folder`.
    static bool Holds(const QString &folder, const QString &path);
    // The publishing folder as the upload queue writes its paths: from the root, ending in "/".
    static QString RootOf(QString folder);
    // Adds paths to the kept list (those already in it once); false, with the writer's message in Error(),
    // when the file could not be written.
    bool Add(const QStringList &paths) { return Replace({}, paths); }
    // Drops paths that are gone from the server; the file goes with the last one.
    bool Remove(const QStringList &paths) { return Replace(paths, {}); }
    // Both in one write. The file never holds more than a load reads (kMaxBytes, kMaxPaths): the names
    // already kept stay, then those of `add` are taken in order while they fit, the first of them even at
    // the cost of the oldest kept names. Taken() tells how many of `add` (from its front) the list holds
    // now; the rest are for a later write.
    bool Replace(const QStringList &remove, const QStringList &add);
    qsizetype Taken() const { return m_taken; }
    const QString &Error() const { return m_error; }
    // The file the account's list is kept in (empty when there is no Application Support folder).
    const QString &Path() const { return m_path; }

private:
    bool save(const QStringList &paths);

    QString m_path;
    QString m_error;
    qsizetype m_taken = 0;
};
