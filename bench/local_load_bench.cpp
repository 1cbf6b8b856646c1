// Opening a local project over a copy of the libstdc++ manual (libstdc++-12-doc: 3,907 pages, 3,797 of
// them in one folder), as the local analysis window does: the walk under its sheet enters every page,
// the end step removes nothing and commits, the site row is selected and the site report built.
//   cold:   a new project, every page indexed        vs bare indexing (index_bench's loop) of the same pages
//   warm:   the same project opened again, nothing re-indexed                vs cat of every page
//   expand: the 3,797-page folder's row expanded and a screen of rows painted vs cat of that folder's pages
//   refused: 100,000 pages the load does not read (names that are not UTF-8), each entered twice as the walk
//            and the site row's expansion enter it, and named once in the end's message
//                                                     vs awk '!seen[$0]++' over the same 200,000 lines
// Warm cache for both sides (an untimed cat first); both sides run in turns and the medians are
// compared (ORVANTA_BENCH_ROUNDS, default 3). Prints pages per second and the peak memory. Build with
// -DORVANTA_BENCH=ON; not run by CI.
#include "LocalLoad.h"

#include <local/ui/ListWebPage.h>
#include <platform/ScriptedDialogs.h>
#include <platform/ui/Application.h>
#include <platform/ui/Window.h>

#include <string>
#include <vector>

using namespace bench;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    mAnalyze::LoadnonHTMLFileExtensions();
    const int rounds = bench::rounds();
    QTemporaryDir work;
    const QString site = bench::copyManual(work);
    if (site.isEmpty())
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

    // Refused pages: the names the load does not read, each told once however many there are.
    constexpr int kRefused = 100000;
    QStringList refusedPaths;
    QByteArray refusedLines;
    for (int i = 0; i < kRefused; ++i)
        refusedPaths << site + QStringLiteral("/refused/caf\uFFFD%1.html").arg(i);
    for (int pass = 0; pass < 2; ++pass)
        for (const QString &path : refusedPaths)
            refusedLines += path.toUtf8() + ": its name is not valid UTF-8\n";
    const bench::Medians refused = bench::interleaved(
        "refused 100000", rounds,
        [&] {
            BenchWindow shownNothing;
            LocalProject naming(shownNothing);
            shownNothing.project = &naming;
            platform::ScriptedDialogs told;
            const Timing t = bench::timeHere([&] {
                for (int pass = 0; pass < 2; ++pass)
                    for (const QString &path : refusedPaths)
                        naming.EnterPage(platform::FolderItem(path), true);
                naming.TellFilesNotRead();
            });
            if (told.count() != 1 || !told.last().explanation.endsWith(QStringLiteral("and %1 more").arg(kRefused - 20)))
                std::fprintf(stderr, "the refused pages were not told once each\n");
            return t;
        },
        [&] { return timeCommand(QStringLiteral("awk"), {QStringLiteral("!seen[$0]++")}, {}, refusedLines); });
    ratios.emplace_back("name-100000-refused vs awk-dedup", refused.peer > 0 ? refused.ours / refused.peer : 0);

    std::printf("peak memory: %ld MB\n", peakKilobytes() / 1024);
    for (const auto &[what, value] : ratios)
        std::printf("ratio: %s %.2f\n", what.c_str(), value);
    return 0;
}
