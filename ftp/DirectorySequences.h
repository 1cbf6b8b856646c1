#pragma once

#include "FTPQueue.h"

#include <QStringList>

#include <memory>

class LocalFolder;

// The recursive sequences over a remote folder tree. Each starts with a PWD (the directory to return
// to at its end) and grows its list from its own events, one level at a time; a failure anywhere stops
// the whole tree with the first failing reply and returns to the starting directory. Entry names that
// could reach outside their folder (empty, ".", "..", holding "/", "\", NUL or control characters) are
// never fetched, deleted or written.

// What the three tree sequences share: the directory they started in, returned to at the end or on the
// first failure, which stops the whole tree.
class TreeSequence : public FTPQueue
{
protected:
    void GotDirectory(const QString &path) override;
    void ProtocolError(const FTPResponse &reply) override;
    void returnToInitial();

private:
    QString m_initial;
    bool m_haveInitial = false;
};

// Removes a remote folder with everything in it: DELE for each file and link (a link is never listed:
// the server would follow it out of the folder), a nested sequence per sub-folder, then RMD.
class DeleteDirectory : public TreeSequence
{
public:
    explicit DeleteDirectory(const QString &remotePath);
    QString RemotePath() const { return m_path; }

protected:
    void InitializeQueue() override;
    void ListReceived(const std::shared_ptr<FTPListing> &listing, bool allFiles) override;

private:
    QString m_path;
};

// Copies a remote folder tree into a local folder: files and folders only (links are skipped); a name it
// will not write, or a local folder that is a symbolic link, is noted in Errors and skipped. The local
// folder is opened once; every level below is opened from its descriptor, for each listing and again for
// each file, without following a link: a folder swapped for a link during the run is refused there (which
// fails the tree), never written through.
class DownloadDirectory : public TreeSequence
{
public:
    DownloadDirectory(const QString &remotePath, const QString &localFolder, bool customMode, bool isText);
    // A folder inside another tree download: `levels` below its `root`; `localFolder` names it in events.
    DownloadDirectory(const QString &remotePath, std::shared_ptr<::LocalFolder> root, const QStringList &levels,
                      const QString &localFolder, bool customMode, bool isText);
    QString RemotePath() const { return m_path; }
    QString LocalFolder() const { return m_folder; }
    bool CustomMode() const { return m_custom; }
    bool IsText() const { return m_text; }

protected:
    void InitializeQueue() override;
    void ListReceived(const std::shared_ptr<FTPListing> &listing, bool allFiles) override;

private:
    QString m_path;
    QString m_folder;
    std::shared_ptr<::LocalFolder> m_root; // null when the local folder could not be opened
    QString m_rootError;
    QStringList m_levels;
    bool m_custom = false;
    bool m_text = false;
};

// Copies a local folder tree to a new remote folder (MKD, CWD, then the entries in name order). Hidden
// and unreadable entries, special files and symbolic links are left out: no link is followed.
class UploadDirectory : public TreeSequence
{
public:
    UploadDirectory(const QString &remotePath, const QString &localFolder, bool customMode, bool isText);
    QString RemotePath() const { return m_path; }
    QString LocalFolder() const { return m_folder; }
    bool CustomMode() const { return m_custom; }
    bool IsText() const { return m_text; }

protected:
    void InitializeQueue() override;
    void DirectoryCreated(const QString &path) override;
    void ChangedDirectory(const QString &path, bool toParent) override;
    void ProtocolError(const FTPResponse &reply) override;

private:
    void processFolder();

    QString m_path;
    QString m_folder;
    bool m_custom = false;
    bool m_finished = false;
    bool m_text = false;
};
