#pragma once

// The engine side of a local project's open, shared by the loading and window benchmarks: a window
// stand-in as far as a load needs one, a fresh project over a site folder, an open to its end (the site
// report built or not), and the cat and file-list helpers of their peers.
#include "Comparison.h"

#include <analysis/fileParser.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <local/LocalProject.h>
#include <local/SiteFolderLoad.h>
#include <platform/MainThread.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace bench {


struct Sheet final : ProgressSheet
{
    void ShowMe(const QString &, const QString &, const QString &) override {}
    void setMaximum(int m) override { max = m; }
    int maximum() const override { return max; }
    void setValue(int) override {}
    void setItemText(const QString &) override {}
    void setProgressText(const QString &) override {}
    bool doCancel() const override { return false; }
    void Close() override {}
    int max = 0;
};

struct NoReport final : ReportView
{
    void LoadPage(const QString &html, const platform::FolderItem &) override { bytes = html.size(); }
    void ExecuteJavaScript(const QString &) override {}
    qsizetype bytes = 0;
};

// The window as far as a load needs one: the site row, the sheet, the load's handlers.
struct BenchWindow final : LocalAnalysisWindow
{
    LocalProject *project = nullptr;
    std::unique_ptr<SiteFolderLoad> load;
    NoReport report;
    int selected = -1;
    void ClearPageList() override {}
    void StartLoadingSiteFolder(const platform::FolderItem &folder) override
    {
        load = std::make_unique<SiteFolderLoad>();
        load->sheetFactory = [] { return std::make_unique<Sheet>(); };
        load->onAddPageToDB = [this](const platform::FolderItem &f, bool flag) { return project->EnterPage(f, flag); };
        load->onDoneLoadingFilesStillInThread = [this] { project->FinishWalk(); };
        load->onLoadingWebsiteComplete = [this] { project->LoadingComplete(); };
        load->AddSiteFolder(folder);
    }
    int SelectedRow() const override { return selected; }
    int SelectedRowCount() const override { return selected < 0 ? 0 : 1; }
    qint64 SelectedPageId() const override { return selected < 0 ? -1 : 0; }
    QString SelectedRowText() const override { return {}; }
    QList<PageRow> SelectedRows() const override { return {}; }
    void SelectRow(int row) override { selected = row; }
    void SetPageListEnabled(bool) override {}
    PageEdits Panes() const override { return {}; }
    void SetTitle(const QString &) override {}
    void SetModified(bool) override {}
    void SetApplyEnabled(bool) override {}
    void SetApplyAllEnabled(bool) override {}
    void CloseWindow() override {}
    std::unique_ptr<ProgressSheet> NewProgressSheet() override { return std::make_unique<Sheet>(); }
    ReportView &Report() override { return report; }

    // Runs the load to its end as the poll timer would end it. The load's own timer may end it during the
    // wait, and with it the walk and the timer.
    bool finish()
    {
        if (!load || !load->LoadingThread)
            return false;
        platform::waitUntil(
            [this] {
                const FILoadFolder *walk = load->LoadingThread.get();
                return walk == nullptr || walk->State() == platform::Thread::ThreadState::NotRunning;
            },
            QDeadlineTimer(QDeadlineTimer::Forever));
        if (cTimerLoading *poll = load->pollTimer())
            poll->fire();
        return !load->isLoading();
    }
};

inline void makeProject(const QString &dir, const QString &site)
{
    DBAnalyze db;
    db.NewDB(QStringLiteral("bench.orvp"), platform::FolderItem(dir));
    db.SetWebsiteFolder(platform::FolderItem(site));
    db.SaveDB();
}

inline Timing openProject(const QString &dir, bool siteReport, int *pages)
{
    BenchWindow window;
    LocalProject project(window);
    window.project = &project;
    Timing t = timeHere([&] {
        if (!project.OpenDB(platform::FolderItem(QDir(dir).filePath(QStringLiteral("bench.orvp")))) || !window.finish())
            std::fprintf(stderr, "the load failed\n");
        if (siteReport)
            project.AnalyzeSiteFolder();
    });
    *pages = static_cast<int>(project.validIDs().size());
    if (siteReport && window.report.bytes == 0)
        std::fprintf(stderr, "no site report\n");
    project.CloseDB();
    return t;
}

inline Timing bareIndexing(const QString &site, const QStringList &files)
{
    QTemporaryDir dir;
    DBAnalyze db;
    db.NewDB(QStringLiteral("bare.orvp"), platform::FolderItem(dir.path()));
    db.SetWebsiteFolder(platform::FolderItem(site));
    db.setInHibitMsgBox(true);
    return timeHere([&] {
        db.MarkAllTagsToDelete();
        for (const QString &path : files) {
            const platform::FolderItem file(path);
            if (!mAnalyze::IsHTMLFile(file))
                continue;
            platform::Date stored;
            const qint64 id = db.ourSiteAddURL(file, file.ModificationDate(), true, stored);
            fileParser page;
            if (page.LoadFile(file))
                mAnalyze::AddPageToDB(page, db, id, file, QString());
        }
        db.CommitDB();
    });
}

inline Timing cat(const QStringList &files)
{
    QByteArray list;
    for (const QString &path : files)
        list += QFile::encodeName(path) + '\0';
    return timeCommand(QStringLiteral("xargs"), {QStringLiteral("-0"), QStringLiteral("cat")}, {}, list);
}

inline QStringList htmlFiles(const QString &root, bool recursive)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

inline int rounds()
{
    const int asked = qEnvironmentVariableIntValue("ORVANTA_BENCH_ROUNDS");
    return asked > 0 ? asked : 3;
}

// A copy of the libstdc++ manual under `work` (the load may repair pages, and the package's links are not
// the site's); empty, with the reason printed, when it cannot be made.
inline QString copyManual(const QTemporaryDir &work)
{
    const QString source = QStringLiteral("/usr/share/doc/gcc-12-base/libstdc++");
    if (!QDir(source).exists()) {
        std::fprintf(stderr, "Install libstdc++-12-doc: %s is missing.\n", qPrintable(source));
        return {};
    }
    const QString site = QDir(work.path()).filePath(QStringLiteral("site"));
    if (timeCommand(QStringLiteral("cp"), {QStringLiteral("-rL"), source, site}).wall == 0)
        return {};
    return site;
}

inline long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace bench
