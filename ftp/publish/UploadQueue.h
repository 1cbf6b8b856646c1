#pragma once

// Remote folders are listed with hidden entries ("LIST -a"): ".htaccess" and ".htpasswd" are published, and
// a plain listing would not show them, so they would go up on every run.
// Files go up in binary whatever their names: the server gets the site's bytes exactly, so a size
// compared on the next run is the local size.
// Publishes a local site folder into a remote folder, one FTP action at a time: each step is queued by the
// handler of the previous one's event, so the walk ends when a handler queues nothing. Depth-first, last
// child first. A remote folder is created (MKD) or, when it exists, listed and compared; the owner decides
// through PreventPublishFile which files go up.
//
// A file goes up as ".<name>.orvanta-part" in its folder and is then renamed over its real name, so a cut,
// failed or stopped upload leaves the real name as it was. Before the rename the part's size on the server
// (SIZE, or its listing line when SIZE is refused) is held against the local file's: a part cut short with
// a clean 226 is never renamed, and the walk stops saying so. A server that refuses the rename over an
// existing file (550) gets the live copy renamed aside, the part renamed in, then the aside deleted, so the
// live page is never deleted first; only when the rename aside is refused too (the server renames nothing)
// does the rest of the run go up under the real names, the part deleted and the switch reported ("Renames
// refused"). Symbolic links are never followed or uploaded, and names holding
// CR, LF or NUL are left out; both are reported and the walk goes on.
//
// When a folder's walk is over and files went into it, the folder is listed once more and each of those
// files is reported with its new listing entry (FilePublished), for the owner's record of what was sent.
//
// Every file is read through the site folder held open for the run (platform::SiteFolder, judged by the
// pin its folder item carries): a site folder replaced at its path since the project was opened ends the
// walk with the text Apply refuses it with, and a file that is no longer a regular file inside the folder
// is left out. The server's time of a sent file to the second (MDTM) is asked just after its upload when
// the owner keeps a record and the file changed within the hour (older files list newer than their local copy, so the skip rule keeps
// them without a record); a file the owner's record would keep goes up unless MDTM still gives the time
// recorded, or the record says the listing entry alone vouches for it (then no MDTM is asked).
//
// A walk that ends early never leaves its part behind: a part still on the server (a store cut or refused,
// a part cut short, a rename refused) is deleted before the walk ends. RequestStop (the user's Stop) lets a
// file that is whole on the server be renamed into place, has the owner drop a part's store under way (the
// part then deleted), lets a store under the real name finish, walks nothing further, and still lists the
// folders that received files.

#include <ftp/FTPListItem.h>
#include <ftp/FTPQueue.h>

#include <platform/FolderItem.h>
#include <platform/SiteFolder.h>

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <variant>

// A message value: nothing, a text, a number, a local item or a listing entry.
using PublishValue = std::variant<std::monostate, QString, qint64, platform::FolderItem, std::shared_ptr<FTPListItem>>;

// A file this run sent, as it was when it went up and as its folder's listing shows it just after.
struct PublishedFile {
    platform::FolderItem file;
    qint64 localSize = 0;
    qint64 localModifiedNs = 0; // the local file's modification time, in nanoseconds since the epoch
    // The listing entry of the sent file, its date already moved by the clock offset.
    std::shared_ptr<FTPListItem> listed;
    qint64 localChangedNs = 0; // the local file's change time (ctime), in nanoseconds since the epoch
    // The server's time of the file to the second (MDTM, UTC) just after its upload; none when not asked
    // or not given.
    std::optional<qint64> serverSeconds;
    // The local clock (milliseconds since the epoch) when that reply came: the server's clock had reached
    // serverSeconds by then.
    qint64 serverTimeAnsweredMs = 0;
};

// What the owner's record holds of a file the skip rule would send: the server's time to the second of the
// copy this project sent, and whether its listing entry alone now vouches for that copy (MDTM gave the time
// once the server's clock had left the file's minute, so any later upload lists another minute or size).
struct RecordedCopy {
    qint64 serverSeconds = 0;
    bool listingVouches = false;
};

// A recorded copy MDTM still gave its time to: the listing entry it was looked up by (its date moved by
// the clock offset), and the local clock when the MDTM was sent and when its reply came.
struct ConfirmedCopy {
    std::shared_ptr<FTPListItem> listed;
    qint64 serverSeconds = 0;
    qint64 askedMs = 0;
    qint64 answeredMs = 0;
};

class MessageSender
{
public:
    virtual ~MessageSender() = default;
    virtual bool SendMessage(const QString &name, const PublishValue &value, const PublishValue &extra) = 0;
    // Once a folder's files are all done, each file sent into it, with its new listing entry.
    virtual void FilePublished(const PublishedFile &) {}
    // For a file with a namesake the skip rule sends: what the owner's record holds of it. None: it goes up;
    // vouched by its listing: it is left out; else it is left out while MDTM gives the recorded time.
    virtual std::optional<RecordedCopy> RecordedServerTime(const platform::FolderItem &, const FTPListItem &) { return std::nullopt; }
    // A recorded copy left out because MDTM still gave its time.
    virtual void ServerTimeConfirmed(const ConfirmedCopy &) {}
    // Whether the owner keeps a record of what was sent: only then is a sent file's server time asked.
    virtual bool KeepsRecord() const { return false; }
    // Whether the server announced the store under way (its 125 or 150): one refused before never began.
    virtual bool StoreAnnounced() const { return true; }
    // Parts that may be on the server from now on, so that their names outlive a session cut or a process
    // killed: the part whose store is about to start and those of the files walked next in its folder (one
    // write for a batch, not one a file); they replace the batch told before. Answers how many of them (from
    // the front) are kept: the rest are told again with a later batch. And a part once it is renamed into
    // place or deleted.
    virtual qsizetype PartPending(const QStringList &paths) { return paths.size(); }
    virtual void PartSettled(const QString &) {}
    // The live copy of a page about to be renamed aside (a server that will not rename over a file), until it
    // is settled as a part is.
    virtual void AsidePending(const QString &) {}
};

class UploadQueue : public FTPQueue
{
public:
    UploadQueue() { InitializeOnce(); }

    // The most parts told pending at once (see MessageSender::PartPending).
    static constexpr qsizetype kPartBatch = 32;

    void UploadItems(const QString &remotePath, const platform::FolderItem &folder, MessageSender *sender, bool contentsOnly);

    QString myRemotePath;
    bool Finished = false;
    double TimeOffsetInSeconds = 0;
    bool doPublishAllFiles = false;
    // True once a server refused the rename over a real name: the rest of the run stores directly.
    bool StoresDirectly() const { return m_direct; }
    // A file's bytes are on the way (not a listing's): only these count as progress.
    bool Storing() const { return m_step == Step::StoringPart || m_step == Step::StoringDirect; }
    // What ended a walk early (the text of its message box); empty while it runs, once it finished, or
    // when it was stopped (RequestStop).
    const QString &StopReason() const { return m_stopReason; }
    // Ends the walk as soon as the wire allows (see above); Finished stays false. True: a store of a part is
    // under way and the owner drops it (FTPSocket::Abort(false)): the queue hears it failed and deletes the
    // part. A store under the real name goes on to its end, since the page on the server is cut wherever it
    // stops; a live copy renamed aside gets the new one renamed in and is deleted first.
    bool RequestStop();
    bool StopRequested() const { return m_stopRequested; }
    // Stopped, and a store under a real name runs to its end: the stop waits for it.
    bool FinishingStore() const { return m_stopRequested && m_step == Step::StoringDirect; }
    // The part that may be on the server now (its store, size check or rename under way, or its DELE
    // unanswered); empty when none.
    QString PartOnServer() const { return m_partOnServer || m_step == Step::DeletingLeftPart ? m_partPath : QString(); }
    // The live copy renamed aside that may be on the server now (its rename, the rename in or its DELE under
    // way); empty when none.
    QString AsideOnServer() const { return m_asideOnServer ? m_asidePath : QString(); }
    // The page whose real name may be missing on the server now: its live copy renamed aside, the new one
    // not yet in (the next login puts it back); empty when none.
    QString PageMissing() const;
    static QString MissingPageText(const QString &page);
    // The session ended, or the store failed, with `reply`: a part whose store the server refused before
    // announcing it (any refusal but 425, after which a server may have made the file already) is not on
    // the server, so nothing of it is deleted or left.
    void StoreEnded(const FTPResponse &reply);
    // What the walk is doing now, in words ("storing "a.html" in the folder /www"), for a failure that ends
    // the session; empty between steps.
    QString StepUnderWay() const;
    // Files this walk sent (renamed into place or stored), and files it left out as up to date.
    int SentFiles() const { return m_sentFiles; }
    int SkippedFiles() const { return m_skippedFiles; }

    static QString ErrorWhileUploading() { return QStringLiteral("Error while uploading files to your FTP server."); }
    static QString FolderMoved()
    {
        return QStringLiteral("Your website folder was moved or altered so one of the files could no longer be found. Try publishing your "
                              "website again but make sure you do not touch the local folder on your computer.");
    }

protected:
    void FileComplete(const QString &remotePath, const QString &localFile, const QByteArray &, bool, bool, bool, bool) override;
    void DirectoryComplete(const QString &, const QString &, bool, bool, bool) override { GetNextItem(); }
    void DirectoryCreated(const QString &path) override;
    void ListReceived(const std::shared_ptr<FTPListing> &listing, bool) override;
    void ProtocolError(const FTPResponse &response) override;
    void RenameSuccess(const QString &, const QString &) override;
    void DeleteSuccess(const QString &, bool) override;
    void ChangedDirectory(const QString &, bool) override;
    void CustomSuccess(const std::shared_ptr<FTPCommand> &, const FTPResponse &response) override;

private:
    enum class Step {
        None, CreatingFolder, Listing, EnteringFolder, StoringPart, CheckingSize, ListingPart, Renaming, MovingAside,
        RenamingIn, RestoringAside, DeletingAside, DeletingPart, StoringDirect, Relisting, CheckingTime, RecordingTime,
        DeletingLeftPart
    };
    // A local item to publish, or (relist) the mark that a folder's children are all done: its files sent
    // this run are looked up in a new listing of the folder, for the owner to remember.
    struct Pending {
        Pending(platform::FolderItem folderItem, bool relistMark = false) : item(std::move(folderItem)), relist(relistMark) {}
        platform::FolderItem item;
        bool relist = false;
        bool folder = false; // as the folder's listing gave it
        // A file the owner's record keeps while MDTM gives this time; its listing entry.
        std::optional<qint64> recordedSeconds;
        std::shared_ptr<FTPListItem> listed;
    };
    // A file sent into a folder this run, as it was when it went up.
    struct Sent {
        platform::FolderItem file;
        QString name; // on the server
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        std::optional<qint64> serverSeconds;
        qint64 answeredMs = 0;
    };

    void GetNextItem();
    void AddFiles(const platform::FolderItem &folder);
    // The folder's remote path as its files' paths hold it (no trailing "/" but for the root).
    QString sentKey(const platform::FolderItem &folder) const;
    void relisted(const std::shared_ptr<FTPListing> &listing);
    // Whether a child is published, reporting why when it is left out; `kind` from the folder's listing
    // saves a stat (none given: the child is asked).
    bool admit(const platform::FolderItem &child, std::optional<platform::FolderItem::Kind> kind = std::nullopt);
    QString remoteFolderOf(const platform::FolderItem &folder) const;
    void send(const QString &name, const PublishValue &value, const PublishValue &extra = {});
    void stop(const QString &message, const QString &explanation = {});
    // The box of a step the server refused: what was refused, in which folder, the server's reply; and the
    // likely cause for a refused write.
    std::pair<QString, QString> refusalText(Step step, const FTPResponse &response) const;
    // The walk goes no further: a part left on the server is deleted first (its reply ends the walk).
    void endEarly();
    // The left part's DELE answered: a stopped walk lists the folders that received files, else it is over.
    void leftPartGone();
    void fileDone();
    // The file's upload is over (its server time asked when it was asked for): remembered for the relist.
    void fileRecorded(std::optional<qint64> serverSeconds);
    // The site folder held for the run, opened again when its path names another folder now; false, the
    // walk stopped, when the folder there was replaced since it was pinned or is gone.
    bool holdSite();
    // Starts m_file's upload (its paths set): into its folder first when the session is elsewhere.
    void beginFile();
    // Opens m_file through the held site folder into m_source, its state read from the open file; false
    // when it is not sent (the walk told why, or stopped).
    bool openFile();
    void upload(const QString &remotePath);
    // Stores m_file (its paths set): under the part name, or directly once the server refused a rename.
    void storeFile();
    // The part is on the server with `size` bytes (-1: no size known): renamed when it is whole.
    void checkedPart(qint64 size);

    // Tells the owner the parts of m_file and of the files walked next in its folder, unless told already.
    void partsPending();

    std::vector<Pending> m_items;
    QSet<QString> m_toldPending; // the batch last told pending
    QHash<QString, std::vector<Sent>> m_sent; // by remote folder, until the folder is relisted
    QString m_relisting;                      // the remote folder being relisted
    qint64 m_fileSize = 0;                    // m_file as it went up
    qint64 m_fileModifiedNs = 0;
    qint64 m_fileChangedNs = 0;
    std::shared_ptr<const platform::UniqueFd> m_source; // m_file, open
    std::optional<qint64> m_recordedSeconds;            // what MDTM must give for m_file to be left out
    std::shared_ptr<FTPListItem> m_listed;              // m_file's listing entry, when the record keeps it
    qint64 m_timeAskedMs = 0;                           // the local clock when the pending MDTM was sent
    std::shared_ptr<const platform::SiteFolder> m_held;
    platform::FolderItem m_siteFolder;
    platform::FolderItem m_currentDirectory;
    MessageSender *m_sender = nullptr;
    bool m_contentsOnly = true;
    bool m_direct = false;
    Step m_step = Step::None;
    QSet<QString> m_publishedDirectories;
    // The file being published: its local item, real remote path and part path.
    platform::FolderItem m_file;
    QString m_filePath;
    QString m_partPath;
    QString m_stopReason;
    bool m_stopRequested = false;
    bool m_partOnServer = false; // the current file's part may be on the server under its temporary name
    bool m_asideOnServer = false; // the current file's live copy may be under its aside name
    QString m_asidePath;          // where the live copy goes while the new one is renamed in
    std::pair<QString, QString> m_refusal; // the box of a refused rename in, told once the live copy is back
    int m_sentFiles = 0;
    int m_skippedFiles = 0;
    // The remote folder the session is in, as far as this walk knows (empty: not known). A file goes up from
    // inside its folder, so the upload needs no CWD there and back (four round trips) of its own.
    QString m_sessionFolder;
};
