// Opening a local project over a copy of the libstdc++ manual (libstdc++-12-doc: 3,907 pages, 3,797 of
// them in one folder), as the local analysis window does: the walk under its sheet enters every page,
// the end step removes nothing and commits, the site row is selected and the site report built.
//   cold:   a new project, every page indexed        vs bare indexing (index_bench's loop) of the same pages
//   warm:   the same project opened again, nothing re-indexed                vs cat of every page
//   expand: the 3,797-page folder's row expanded and a screen of rows painted vs cat of that folder's pages
// Warm cache for both sides (an untimed cat first); both sides run in turns and the medians are
// compared (ORVANTA_BENCH_ROUNDS, default 3). Prints pages per second and the peak memory. Build with
// -DORVANTA_BENCH=ON; not run by CI.
#include "Comparison.h"

#include <analysis/fileParser.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <local/LocalProject.h>
#include <local/SiteFolderLoad.h>
#include <local/ui/ListWebPage.h>
#include <platform/MainThread.h>
#include <platform/ui/Application.h>
#include <platform/ui/Window.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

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

    // Runs the load to its end as the poll timer would end it.
    bool finish()
    {
        if (!load || !load->LoadingThread)
            return false;
        platform::waitUntil([this] { return load->LoadingThread->State() == platform::Thread::ThreadState::NotRunning; },
                            QDeadlineTimer(QDeadlineTimer::Forever));
        load->pollTimer()->fire();
        return !load->isLoading();
    }
};

void makeProject(const QString &dir, const QString &site)
{
    DBAnalyze db;
    db.NewDB(QStringLiteral("bench.orvp"), platform::FolderItem(dir));
    db.SetWebsiteFolder(platform::FolderItem(site));
    db.SaveDB();
}

bench::Timing openProject(const QString &dir, bool siteReport, int *pages)
{
    BenchWindow window;
    LocalProject project(window);
    window.project = &project;
    bench::Timing t = bench::timeHere([&] {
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

bench::Timing bareIndexing(const QString &site, const QStringList &files)
{
    QTemporaryDir dir;
    DBAnalyze db;
    db.NewDB(QStringLiteral("bare.orvp"), platform::FolderItem(dir.path()));
    db.SetWebsiteFolder(platform::FolderItem(site));
    db.setInHibitMsgBox(true);
    return bench::timeHere([&] {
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

bench::Timing cat(const QStringList &files)
{
    QByteArray list;
    for (const QString &path : files)
        list += QFile::encodeName(path) + '\0';
    return bench::timeCommand(QStringLiteral("xargs"), {QStringLiteral("-0"), QStringLiteral("cat")}, {}, list);
}

QStringList htmlFiles(const QString &root, bool recursive)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    mAnalyze::LoadnonHTMLFileExtensions();
    const QString source = QStringLiteral("/usr/share/doc/gcc-12-base/libstdc++");
    if (!QDir(source).exists()) {
        std::fprintf(stderr, "Install libstdc++-12-doc: %s is missing.\n", qPrintable(source));
        return 1;
    }
    const int rounds = qMax(1, qEnvironmentVariableIntValue("ORVANTA_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("ORVANTA_BENCH_ROUNDS") : 3);
    QTemporaryDir work;
    const QString site = QDir(work.path()).filePath(QStringLiteral("site"));
    // A copy: the load may repair pages, and the package's links are not the site's.
    if (bench::timeCommand(QStringLiteral("cp"), {QStringLiteral("-rL"), source, site}).wall == 0)
        return 1;
    const QStringList files = htmlFiles(site, true);
    const QString bigFolder = QDir(site).filePath(QStringLiteral("user"));
    const QStringList bigFiles = htmlFiles(bigFolder, false);
    std::printf("tree: %lld pages, %lld in user/\n", qint64(files.size()), qint64(bigFiles.size()));
    cat(files); // warm the cache for both sides

    std::vector<std::pair<std::string, double>> ratios;
    int pages = 0;
    int round = 0;
    const bench::Medians cold = bench::interleaved(
        "cold open", rounds,
        [&] {
            const QString dir = QDir(work.path()).filePath(QStringLiteral("cold%1").arg(++round));
            QDir().mkpath(dir);
            makeProject(dir, site);
            return openProject(dir, true, &pages);
        },
        [&] { return bareIndexing(site, files); });
    std::printf("cold open: %d pages, %.0f pages/s\n", pages, cold.ours > 0 ? pages / cold.ours : 0);
    ratios.emplace_back("cold-open vs bare indexing", cold.peer > 0 ? cold.ours / cold.peer : 0);

    const QString warmDir = QDir(work.path()).filePath(QStringLiteral("cold1"));
    const bench::Medians warm = bench::interleaved(
        "warm reopen", rounds, [&] { return openProject(warmDir, false, &pages); }, [&] { return cat(files); });
    std::printf("warm reopen: %d pages, %.0f pages/s\n", pages, warm.ours > 0 ? pages / warm.ours : 0);
    ratios.emplace_back("warm-reopen vs cat", warm.peer > 0 ? warm.ours / warm.peer : 0);

    // The expansion: the page list of a window over the loaded project.
    BenchWindow window;
    LocalProject project(window);
    window.project = &project;
    project.OpenDB(platform::FolderItem(QDir(warmDir).filePath(QStringLiteral("bench.orvp"))));
    window.finish();
    platform::Window shown;
    shown.resize(300, 800);
    auto *list = new ListWebPage(&shown);
    list->setGeometry(0, 0, 300, 800);
    list->onAddPageToDB = [&](const platform::FolderItem &f, bool flag) { return project.EnterPage(f, flag); };
    shown.show();
    list->AddFolder(platform::FolderItem(site), 0);
    list->setExpanded(0, true);
    int userRow = -1;
    for (int r = 0; r < list->ListCount(); ++r)
        if (list->Cell(r, 0) == QLatin1String("user"))
            userRow = r;
    const bench::Medians expand = bench::interleaved(
        "expand user/", rounds,
        [&] {
            return bench::timeHere([&] {
                list->setExpanded(userRow, true);
                list->setScrollPosition(userRow);
                list->viewport()->repaint();
                list->setExpanded(userRow, false);
            });
        },
        [&] { return cat(bigFiles); });
    std::printf("expand user/: %lld pages, %.0f pages/s\n", qint64(bigFiles.size()),
                expand.ours > 0 ? bigFiles.size() / expand.ours : 0);
    ratios.emplace_back("expand-3797-page-folder vs cat", expand.peer > 0 ? expand.ours / expand.peer : 0);
    project.CloseDB();

    std::printf("peak memory: %ld MB\n", peakKilobytes() / 1024);
    for (const auto &[what, value] : ratios)
        std::printf("ratio: %s %.2f\n", what.c_str(), value);
    return 0;
}
