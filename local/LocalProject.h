#pragma once

#include "LocalAnalysisWindow.h"
#include "PageEdits.h"
#include "cFoundURL.h"

#include <analysis/AnalyzeSite.h>
#include <analysis/HTMLFileParser.h>
#include <db/DBAnalyze.h>
#include <foundation/messenger.h>
#include <platform/Date.h>
#include <platform/FileLock.h>
#include <platform/FolderItem.h>
#include <platform/SiteFolder.h>
#include <platform/Thread.h>
#include <platform/Timer.h>

#include <QList>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class LocalProject;
class fileParser;

// The Apply All worker: hands every page to its caller ("Update_File"), one per loop pass. Clearing
// caller stops it before the next page.
class cThreadApplyAll final : public platform::Thread
{
public:
    ~cThreadApplyAll() override;
    QStringList urls;
    messenger *caller = nullptr;
    QList<qint64> urlids;

protected:
    void Run() override;
};

// The Apply All poll: "Check_Status" to its caller every 500 ms.
class cTimerThreadUpdater final : public platform::Timer
{
public:
    messenger *caller = nullptr;

protected:
    void Action() override;
};

// The pair that "Update_File" carries: the page file (nil when its URL names no file) and its id.
struct UpdateFileRequest
{
    platform::FolderItem file;
    qint64 urlid = -1;
};
Q_DECLARE_METATYPE(UpdateFileRequest)

// The engine half of one local analysis window: the project database, the unsaved pages, the message
// hub, loading's page-entry and end steps, write-back, Apply All, the page analysis and its report,
// reload and re-download, keywords and competitor pages. Widget-free: it reaches its window through
// LocalAnalysisWindow. Lives on the main thread; UpdateFile and the loading steps also run on a
// worker holding the cooperative lock.
class LocalProject final : public messenger
{
public:
    explicit LocalProject(LocalAnalysisWindow &window);
    ~LocalProject() override;
    LocalProject(const LocalProject &) = delete;
    LocalProject &operator=(const LocalProject &) = delete;

    // Message hub.
    bool SendMessage(const QString &name, const QVariant &value) override;

    // Opening. The project file is locked for this process while it is open (another copy of Orvanta
    // is refused with a message naming it); a file that cannot be opened is named in one message that
    // says why. False also when the user cancels the choice of a moved site folder (no message then).
    bool OpenDB(const platform::FolderItem &file);
    // The same check and message as OpenDB's, before a window is made for the file: false when it
    // cannot be opened (the user has been told).
    static bool CanOpen(const platform::FolderItem &file);
    bool LoadSiteFolder(const platform::FolderItem &folder);
    bool isDBOpened(const platform::FolderItem &file) const;
    // The window's close: the options go to the file, then the connection closes. False when a full disk kept them
    // or the pending changes from the file (told): the project stays open with them, for a later close to write.
    // forGood (nobody can be asked) closes all the same, with no box: such changes are lost, as the debug log says.
    bool CloseDB(bool forGood = false);
    // What a close would write (the options, the pending changes), committed now; false as CloseDB's.
    bool CommitPending();
    void SetCacheDate();

    // Unsaved pages and report tips.
    void SetDocumentUnsaved();
    void SetSaved(bool all, qint64 pageId);
    bool HasUnsavedChanges() const { return m_modified; }
    void ShowAppropriateTips();
    void ShowSiteInfoInspector() {}
    void dep_FindSuggestedKeywords() {}
    // The tips timer's action: shows the report tables of the strip's selected button.
    void UpdateTips();
    platform::Timer &TipsTimer() { return m_tmrUpdateTips; }

    // Loading: the page list's handlers, as engine steps. A page the entry cannot read (a named pipe, a
    // device, a link out of the site folder, a file over the page limit, a name that is not UTF-8) is named
    // in one message when the load completes; a listed one keeps its row, unindexed.
    qint64 EnterPage(const platform::FolderItem &file, bool flag);
    void FinishWalk();
    void LoadingComplete();
    // The load's end: the files it did not read, in one message (none when it read them all). LoadingComplete
    // calls it; a window that completes the load itself calls it too.
    void TellFilesNotRead();

    // Page edits and write-back.
    bool AddorUpdatePageInDB(const QByteArray &html, const platform::FolderItem &file, qint64 urlid);
    bool AddorUpdatePageInDB(const fileParser &page, const platform::FolderItem &file, qint64 urlid);
    // Stores what differs between the panes as the user left them and as they were loaded: an
    // element the user did not change is not stored, so it is not written either.
    bool UpdateDatabaseforURL(qint64 urlid, const PageEdits &edits, const PageEdits &loaded);
    // Asked, with the file and the elements' names, before the user's edits overwrite elements that
    // were changed in the file since the page was loaded; false writes nothing.
    using OverwriteQuestion = std::function<bool(const platform::FolderItem &file, const QStringList &elements)>;
    bool UpdateFile(const platform::FolderItem &file, qint64 urlid, const OverwriteQuestion &overwrite = {});
    // What UpdateFile would do to the page, nothing written: whether it would change the file (a stored
    // edit not written yet) and the conflicts it would ask about. A page that cannot be read or written
    // counts as not planned, so a run takes it and names why it failed.
    HTMLFileParser::StoredTagPlan PendingPlan(const platform::FolderItem &file, qint64 urlid);

    // Apply to all pages. The page list's row selected before (selectedRow, else the one selected now) is
    // selected again when the run ends, so its panes come back; none when the run closes the window.
    void ApplyAllChanges(bool all, std::optional<int> selectedRow = std::nullopt);
    void CloseApplyAllProgressWindow();
    bool ApplyAllRunning() const { return thrdApplyAll != nullptr; }
    cTimerThreadUpdater *applyAllTimer() const { return cTMRUpdater.get(); }
    bool shouldClose = false;

    // Page analysis and its report.
    void AnalyzePage(const QString &url, const QString &keyword, qint64 pageId);
    void AnalyzeSiteFolder();
    void cSiteAnalysis_Finished(AnalyzeSite &sender);
    AnalyzeSite &Advisor() { return *cSiteAnalysis; }

    // Reload and re-download.
    void ReDownloadSelectedPages();
    // Reads the selected pages again; with `only`, just those of them whose files are in it (native paths).
    void ReloadSelectedPages(const QSet<QString> *only = nullptr);

    // Keywords and competitor pages.
    void CreateNewKeyword();
    void GetCompetitorsForKeyword();
    void LoadDefaultResultsHeaders();
    const QList<std::pair<QString, QString>> &ResultsHeaders() const { return headers; }

    // Fields read by the window and its tests.
    DBAnalyze *Database() const { return cDB.get(); }
    const platform::FolderItem &SiteFolder() const { return m_siteFolder; }
    const QList<qint64> &UnsavedFiles() const { return m_unsavedFiles; }
    const QList<qint64> &validIDs() const { return m_validIDs; }
    const platform::Date &CacheDate() const { return m_cacheDate; }
    QString ErrorMessage;          // the page list's ErrorMessage: the last failed indexing
    QString UpdateFileError;       // why the last UpdateFile answered false
    // The last UpdateFile wrote the page (or found it needed no change) even if it answered false: then
    // only the project's record of it failed, and UpdateFileError says why.
    bool UpdateFileWritten = false;
    bool UpdateFileDeclined = false; // the last UpdateFile wrote nothing because overwriting was declined
    int fileUpdateingProgress = 0; // pages Apply All has written so far

private:
    void checkStatus();
    bool updateFileMessage(const QVariant &value);
    void caDone(const QVariant &value);
    void srDone(const QVariant &value);
    void newKeywords(qint64 pageId);
    void downloadNextFound();
    void reindexSelected(const PageRow &row);
    bool writablePage(const platform::FolderItem &file) const;
    QString pagePath(qint64 urlid) const; // the page's path in the site folder, for messages
    // The page's file was changed since it came into the project (a re-download would replace the changes).
    bool changedInOrvanta(const PageRow &row);
    // A file of the site folder as the load reads it (refused unread when it is no regular file, too
    // large or a link out).
    platform::SiteFileRead readSiteFile(const platform::FolderItem &file) const;
    // The files the re-download wrote now hold the server's bytes: they are the pages' origins.
    void recordDownloaded(const QStringList &written);
    // Orvanta's own repair of a page (the iWeb heading conversion) is no change of the user's: a page
    // that had its origin's bytes has the repaired ones as its origin.
    void originFollowsRepair(qint64 urlid, const QByteArray &before, const QByteArray &after);
    // Plans the run's pages: with onlyChanging, drops the pages that hold no edit not yet written; then
    // asks once about the pages whose edits meet changes made in their files. False: cancelled.
    bool planRun(QList<qint64> &ids, QStringList &urls, bool onlyChanging);
    void selectRowAfterRun();

    LocalAnalysisWindow &m_window;
    platform::FileLock m_projectLock; // held while cDB is open; goes after it
    std::unique_ptr<DBAnalyze> cDB;
    platform::Date m_cacheDate;
    platform::FolderItem m_siteFolder;
    // The folder found at m_siteFolder's path when it was loaded: every page, robots.txt, .htaccess and icon
    // read or written by that path meanwhile refuses another folder swapped in there. m_siteFolder (and the
    // database's site folder) carry it, so this project is judged by its own pin alone.
    std::optional<platform::SiteFolderPin> m_sitePin;
    // The site folder opened once for the load's pages (its path resolved once, not per page); a page read
    // when the path names another folder by then opens the folder anew, as every other reader does.
    std::shared_ptr<const platform::SiteFolder> m_openFolder;
    // "path: why" of the files the load found and did not read (a named pipe, a device, a link out, a file over
    // the page limit, a name that is not UTF-8), named when it ends, in the order met; m_notReadSeen holds the
    // same lines, so that each is named once at any count. Written by the walk holding the lock.
    QStringList m_notRead;
    QSet<QString> m_notReadSeen;
    QList<qint64> m_unsavedFiles;
    QList<qint64> m_validIDs;
    bool m_modified = false;
    platform::Timer m_tmrUpdateTips;
    std::unique_ptr<AnalyzeSite> cSiteAnalysis;

    // Apply All run.
    std::unique_ptr<cThreadApplyAll> thrdApplyAll;
    std::unique_ptr<cTimerThreadUpdater> cTMRUpdater;
    std::unique_ptr<ProgressSheet> windowLoadingWindow;
    int m_runTotal = 0;
    int m_rowAfterRun = -1; // the page list's row to select again at the run's end
    QMap<qint64, QStringList> m_runOverwrites; // per page, the conflicts the user agreed to overwrite
    QList<qint64> m_runWritten;     // written and recorded
    QStringList m_runUnrecorded;    // "page: cause" of pages written that the project could not record
    QStringList m_runFailed;        // "page: cause" of pages not written

    // Competitor fetch.
    QList<cFoundURL> foundURLs;
    std::unique_ptr<TopSitesDownload> myDownloadWindow;
    QList<std::pair<QString, QString>> headers;
    bool m_reDownloading = false;
    QHash<QString, qint64> m_reDownloadPages; // the pages handed to the re-download: native path to page id
};

Q_DECLARE_METATYPE(platform::FolderItem)
