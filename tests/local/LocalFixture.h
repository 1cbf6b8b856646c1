/*
 * Gives tests of LocalProject their ground: a project file and site folder in temporary
 * directories, and a window that keeps what the project tells it in plain fields. The project is
 * built on a reference to the window, and SetUp gives the window a pointer back, so a load runs
 * from the project into StartLoadingSiteFolder and returns through the SiteFolderLoad callbacks.
 * Sheets and downloads write into state the window keeps, so it can be read after they are
 * destroyed. makeProject has to run before openAndLoad, which opens the file it wrote.
 */
#pragma once

#include <tests/support/LocalHttpServer.h>
#include <tests/support/TempHome.h>

#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <foundation/Preferences.h>
#include <local/LocalProject.h>
#include <local/SiteFolderLoad.h>
#include <platform/RecordSet.h>
#include <platform/ScriptedDialogs.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <vector>

// A progress sheet that remembers what its owner showed.
struct FakeSheet final : ProgressSheet
{
    // Held both by the sheet and by FakeWindow::sheets, so the record outlives the sheet. It also
    // carries input: setting cancel makes the next doCancel answer true.
    struct State
    {
        QString title, message, explanation, item, progress;
        int maximum = 100, value = 0;
        bool cancel = false, closed = false, shown = false;
    };
    explicit FakeSheet(std::shared_ptr<State> s) : state(std::move(s)) {}
    void ShowMe(const QString &t, const QString &m, const QString &e) override
    {
        state->title = t, state->message = m, state->explanation = e, state->shown = true;
    }
    void setMaximum(int m) override { state->maximum = m; }
    int maximum() const override { return state->maximum; }
    void setValue(int v) override { state->value = v; }
    void setItemText(const QString &t) override { state->item = t; }
    void setProgressText(const QString &t) override { state->progress = t; }
    bool doCancel() const override { return state->cancel; }
    // Only marks the record; the sheet object itself lives until its owner lets go of it.
    void Close() override { state->closed = true; }
    std::shared_ptr<State> state;
};

// The report view's stand-in: records pages and scripts.
struct RecordingReport final : ReportView
{
    void LoadPage(const QString &html, const platform::FolderItem &base) override
    {
        // Pages pile up in order, so the last entry is the one on show, while only the newest base
        // folder is kept.
        pages << html;
        lastBase = base;
    }
    void ExecuteJavaScript(const QString &script) override { scripts << script; }
    QStringList pages, scripts;
    platform::FolderItem lastBase;
};

// A local analysis window without widgets: a flat list of rows (the site row first), the panes as a
// value, and the load run by a SiteFolderLoad of its own.
struct FakeWindow final : LocalAnalysisWindow
{
    // Not owned. LocalFixture::SetUp sets it, and the load callbacks use it unchecked, so it must
    // be set before a load starts.
    LocalProject *project = nullptr;
    // Null until the first StartLoadingSiteFolder, which is how finishLoad knows that no load was
    // started.
    std::unique_ptr<SiteFolderLoad> load;
    // Records in order of creation, from the load and from NewProgressSheet alike; the last one is
    // the newest sheet.
    std::vector<std::shared_ptr<FakeSheet::State>> sheets;
    QList<PageRow> rows;
    // Row indexes; the first one is what SelectedRow reports. SelectRow stores at most one, so a
    // multiple selection has to be put here directly.
    QList<int> selected;
    PageEdits panes;
    PageEdits panesLoaded; // what the panes showed when loaded
    QString title;
    bool modified = false, applyEnabled = false, applyAllEnabled = false, closed = false, listEnabled = false;
    bool savedTagsShown = false, savedTagsClosed = false;
    int clears = 0, loadsCompleted = 0;
    RecordingReport report;
    double scale = 1.0;
    QString caption;
    // Keyword list and cache.
    QStringList keywords;
    // -1 means that no keyword row is selected.
    int keywordRow = -1;
    qint64 engineId = 0;
    QString engineText;
    std::map<QString, std::shared_ptr<cMultiPageAnalysis>> cache;

    void ClearPageList() override
    {
        rows.clear();
        selected.clear();
        ++clears;
    }
    void StartLoadingSiteFolder(const platform::FolderItem &folder) override
    {
        // Replacing the pointer destroys an earlier load. AddSiteFolder comes last, so that every
        // callback is in place before the load gets its folder.
        load = std::make_unique<SiteFolderLoad>();
        load->sheetFactory = [this] {
            // The record is stored first and the sheet then shares it, so both ends see the same
            // values.
            sheets.push_back(std::make_shared<FakeSheet::State>());
            return std::make_unique<FakeSheet>(sheets.back());
        };
        load->onAddSiteRow = [this](const platform::FolderItem &f) { rows << PageRow{f, 0, true, true}; };
        // Passes the project's page id back to the load. No row is added here, so the load
        // callbacks put only the site row into the list.
        load->onAddPageToDB = [this](const platform::FolderItem &f, bool flag) { return project->EnterPage(f, flag); };
        load->onDoneLoadingFilesStillInThread = [this] { project->FinishWalk(); };
        load->onLoadingWebsiteComplete = [this] {
            // Counted apart from closed, so a test can tell a load that completed from one that
            // asked to close the window.
            ++loadsCompleted;
            project->LoadingComplete();
        };
        load->onCloseWindow = [this] { closed = true; };
        load->AddSiteFolder(folder);
    }
    int SelectedRow() const override { return selected.isEmpty() ? -1 : selected.first(); }
    int SelectedRowCount() const override { return static_cast<int>(selected.size()); }
    qint64 SelectedPageId() const override
    {
        const int row = SelectedRow();
        // A selection outside the list counts as none: with three rows, both -1 and 3 give the id
        // -1.
        return row < 0 || row >= rows.size() ? -1 : rows[row].id;
    }
    QString SelectedRowText() const override
    {
        const int row = SelectedRow();
        return row < 0 || row >= rows.size() ? QString() : rows[row].file.Name();
    }
    QList<PageRow> SelectedRows() const override
    {
        QList<PageRow> list;
        // value() yields a default PageRow for an index out of range, so the result has as many
        // entries as the selection.
        for (int row : selected)
            list << rows.value(row);
        return list;
    }
    void SelectRow(int row) override
    {
        // The old selection goes even when the new row is invalid, so SelectRow(-1) clears it.
        selected.clear();
        if (row >= 0 && row < rows.size())
            selected << row;
    }
    void SetPageListEnabled(bool enabled) override { listEnabled = enabled; }
    PageEdits Panes() const override { return panes; }
    PageEdits PanesAsLoaded() const override { return panesLoaded; }
    void SetTitle(const QString &t) override { title = t; }
    void SetModified(bool m) override { modified = m; }
    void SetApplyEnabled(bool e) override { applyEnabled = e; }
    void SetApplyAllEnabled(bool e) override { applyAllEnabled = e; }
    void CloseWindow() override { closed = true; }
    std::unique_ptr<ProgressSheet> NewProgressSheet() override
    {
        sheets.push_back(std::make_shared<FakeSheet::State>());
        return std::make_unique<FakeSheet>(sheets.back());
    }
    ReportView &Report() override { return report; }
    double ScaleFactor() const override { return scale; }
    QString SelectedSuggestionCaption() const override { return caption; }
    bool siteSettingsOpened = false, optionKey = false, reDownloadClosed = false;
    QString reDownloadSite;
    QStringList reDownloadURLs;
    QList<platform::FolderItem> reDownloadFiles;
    // -2 stands for "not called yet", which keeps a call with -1 recognisable. topResultsPage
    // starts the same way.
    int keywordReselected = -2;
    QString topResultsKeyword;
    qint64 topResultsPage = -2;
    // Writes everything through to the window, so the results remain when the project drops the
    // download. The window must outlive it. The bodies may use window fields declared further down
    // because they are compiled once the enclosing class is complete.
    struct FakeDownload final : TopSitesDownload
    {
        FakeWindow *owner;
        explicit FakeDownload(FakeWindow *o) : owner(o) {}
        // The flag belongs to the window, so a test can set downloadClosed to play a user closing
        // the download midway.
        bool IsOpen() const override { return !owner->downloadClosed; }
        void SetMaximum(int m) override { owner->downloadMaximum = m; }
        void Advance() override { ++owner->downloadProgress; }
        void Download(const cFoundURL &page) override { owner->downloaded << page.URL; }
        void Close() override { owner->downloadClosed = true; }
    };
    QStringList downloaded;
    int downloadMaximum = 0, downloadProgress = 0;
    bool downloadClosed = false;
    std::unique_ptr<TopSitesDownload> NewTopSitesDownload() override
    {
        // Undoes the Close of an earlier download. The maximum, progress and URL list are not
        // reset, so progress and URLs add up over several downloads.
        downloadClosed = false;
        return std::make_unique<FakeDownload>(this);
    }
    void OpenTopResults(qint64 page, const QString &keyword) override
    {
        topResultsPage = page;
        topResultsKeyword = keyword;
    }
    void ReselectKeywordRow(int row) override { keywordReselected = row; }
    bool OptionKeyDown() const override { return optionKey; }
    void OpenSiteSettings() override { siteSettingsOpened = true; }
    bool StartReDownload(const QString &site, const QStringList &urls, const QList<platform::FolderItem> &files) override
    {
        reDownloadSite = site;
        reDownloadURLs = urls;
        reDownloadFiles = files;
        // Reports a successful start although nothing is fetched; only the arguments are kept.
        return true;
    }
    void CloseReDownload() override { reDownloadClosed = true; }
    ReplaceAnswer AskReplaceChangedPages(const QStringList &pages, bool othersToo) override
    {
        // Pages a.html and b.html with othersToo set are kept as "a.html|b.html +others".
        askedToReplace << pages.join(u'|') + (othersToo ? QStringLiteral(" +others") : QString());
        return replaceAnswer;
    }
    // The reply to every question until a test changes it, which must happen before the project
    // asks.
    ReplaceAnswer replaceAnswer = ReplaceAnswer::Cancel;
    QStringList askedToReplace; // each question's pages, "|"-joined, " +others" when others were selected too
    void ShowSavedTagsDialog() override { savedTagsShown = true; }
    void CloseSavedTagsDialog() override { savedTagsClosed = true; }
    int KeywordRowCount() const override { return static_cast<int>(keywords.size()); }
    int SelectedKeywordRow() const override { return keywordRow; }
    QString KeywordRowText(int row) const override { return keywords.value(row); }
    void AddKeywordRowForEditing(const QString &text) override { keywords << text; }
    void SetKeywordRows(const QStringList &k) override
    {
        keywords = k;
        // An index into the old list could point at a different keyword in the new one, so the
        // selection is dropped.
        keywordRow = -1;
    }
    qint64 SelectedEngineId() const override { return engineId; }
    QString SelectedEngineText() const override { return engineText; }
    std::shared_ptr<cMultiPageAnalysis> CachedAnalysis(int row, const QString &engine) const override
    {
        // The key uses the row's text and not its index, so an analysis stays with its keyword
        // when rows move: "tea" with engine "X" is found under "tea-X". CacheAnalysis must build
        // the key the same way.
        auto it = cache.find(keywords.value(row) + u'-' + engine);
        return it == cache.end() ? nullptr : it->second;
    }
    void CacheAnalysis(int row, const QString &engine, std::shared_ptr<cMultiPageAnalysis> analysis) override
    {
        cache[keywords.value(row) + u'-' + engine] = std::move(analysis);
    }
};

// A project file with a site folder in a temporary home; the engine and its fake window.
class LocalFixture : public ::testing::Test
{
protected:
    // Fixed, so that dates read back can be compared with a known value.
    static inline const QDateTime kFileDate{QDate(2024, 1, 2), QTime(3, 4, 5)};

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Preferences are shared by the whole process; resetting them here and in TearDown keeps
        // one test's settings out of the next.
        Preferences::Reset();
        // The extension list is also process-wide, so it is loaded by the first test only and
        // stays for the others.
        static std::once_flag extensions;
        std::call_once(extensions, [] { mAnalyze::LoadnonHTMLFileExtensions(); });
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("site")));
        // The project took its reference to the window when it was constructed; the pointer back
        // can be set only now that both exist.
        window.project = &project;
    }

    void TearDown() override { Preferences::Reset(); }

    QString sitePath(const QString &relative = {}) const
    {
        // Without an argument this is the folder itself, with no trailing slash; "docs/a.html"
        // gives a path ending in "site/docs/a.html".
        return m_dir.filePath(QStringLiteral("site")) + (relative.isEmpty() ? QString() : u'/' + relative);
    }
    platform::FolderItem siteFolder() const { return platform::FolderItem(sitePath()); }
    platform::FolderItem projectFile() const { return platform::FolderItem(m_dir.filePath(QStringLiteral("project.orvp"))); }

    // A new project file naming `folder` as its site folder.
    void makeProject(const platform::FolderItem &folder)
    {
        // Local to this function, so this object is gone before the project opens the same file.
        DBAnalyze db;
        db.NewDB(QStringLiteral("project.orvp"), platform::FolderItem(m_dir.path()));
        // A failed ASSERT leaves only this function; the calling test goes on unless it checks for
        // the failure.
        ASSERT_EQ(db.LastErrorCode(), 0);
        db.SetWebsiteFolder(folder);
        db.SaveDB();
    }

    void writeFile(const QString &relative, const QByteArray &bytes, const QDateTime &date = kFileDate)
    {
        const QString file = sitePath(relative);
        // Creates missing parent folders, so "docs/deep/page.html" needs no preparation; existing
        // folders are no error.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        out.write(bytes);
        out.close();
        // Writing changes the modification time, so the date is set after the content has been
        // closed. setFileTime needs an open file, and ReadWrite opens it without truncating.
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        out.setFileTime(date, QFileDevice::FileModificationTime);
    }

    static QByteArray readFile(const QString &path)
    {
        QFile in(path);
        // A file that can't be opened reads the same as an empty one.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    static QByteArray page(const QByteArray &title, const QByteArray &body = "<h1>Heading</h1><p>Text</p>")
    {
        return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
    }

    // Opens the project and runs its load to the end, firing the poll as its timer would.
    bool openAndLoad()
    {
        if (!project.OpenDB(projectFile()))
            return false;
        return finishLoad();
    }
    // The load's own timer may end it meanwhile, and with it the walk and the timer.
    bool finishLoad()
    {
        if (!window.load)
            return false;
        const bool ended = testsupport::waitUntil([this] {
            // Looked up afresh on each try, because the thread object can vanish during the wait;
            // a missing one counts as ended.
            const FILoadFolder *walk = window.load->LoadingThread.get();
            return walk == nullptr || walk->State() == platform::Thread::ThreadState::NotRunning;
        });
        // Firing by hand saves waiting for the interval. The pointer is null when the timer has
        // already finished the load.
        if (cTimerLoading *poll = window.load->pollTimer())
            poll->fire();
        // False when the wait ran out, and also when the load is still going after that one poll.
        return ended && !window.load->isLoading();
    }

    // Rows of a query on the file as another connection sees it: only what was committed.
    QStringList committed(const char *sql) const
    {
        QStringList lines;
        sqlite3 *db = nullptr;
        // SQLite can hand back a handle even when opening fails, so the close below runs either
        // way; closing or finalizing null does nothing. A failure gives an empty list, just like a
        // query without rows.
        if (sqlite3_open_v2(projectFile().NativePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                    QStringList fields;
                    // A NULL column comes back as a null pointer, which fromUtf8 turns into an
                    // empty string: the row 1, NULL, a reads "1||a".
                    for (int i = 0; i < sqlite3_column_count(st); ++i)
                        fields << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
                    lines << fields.join(u'|');
                }
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return lines;
    }

    // Asks through the project's own connection, so unlike committed() it also sees changes in an
    // open transaction. The project must be open.
    QStringList rows(const QString &sql, const QVariantList &binds = {})
    {
        QStringList lines;
        std::unique_ptr<platform::RecordSet> rs = project.Database()->SQLSelect(sql, binds);
        // A null record set ends the loop at once and leaves the list empty.
        for (; rs && !rs->Eof(); rs->MoveNext()) {
            QStringList fields;
            // IdxField counts from 1, unlike the SQLite columns in committed().
            for (int i = 1; i <= rs->FieldCount(); ++i)
                fields << rs->IdxField(i).StringValue();
            lines << fields.join(u'|');
        }
        return lines;
    }

    // The path must match the url column exactly; a page without a row gives -1.
    qint64 pageId(const QString &relative)
    {
        const QStringList ids = rows(QStringLiteral("SELECT urlid FROM ourWebsite WHERE url=?"), {relative});
        return ids.isEmpty() ? -1 : ids.first().toLongLong();
    }

    // The order matters. The project needs a constructed window, and destruction runs backwards:
    // first the project, then the window, and only then the directory and the home.
    TempHome m_home;
    QTemporaryDir m_dir;
    FakeWindow window;
    LocalProject project{window};
};
