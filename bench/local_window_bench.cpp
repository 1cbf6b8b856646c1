// The local analysis window over a copy of the libstdc++ manual (libstdc++-12-doc: 3,907 pages, 3,797 of
// them in one folder), offscreen, with the real web view:
//   open cold / warm: "Load_Local_Project" until the list is enabled and the site report's page has loaded
//                     in the view, against the engine's own load of the same tree (a window without widgets,
//                     the site report built) and against cat of every page
//   selection:        pages of the 3,797-page folder selected one after another, from the page-detail
//                     loader's start (after its 250 ms wait) to the page report's load in the view
//   rows:             painting a full screen of page rows
// Both sides of a comparison run in turns (ORVANTA_BENCH_ROUNDS, default 3), medians compared. Build with
// -DORVANTA_BENCH=ON; not run by CI. As root, Chromium needs QTWEBENGINE_DISABLE_SANDBOX (set here).
#include "LocalLoad.h"

#include <foundation/myResources.h>
#include <local/window/WNDAnalysisLocal.h>
#include <platform/ui/Application.h>
#include <ui/WindowHelpers.h>
#include <ui/htmlviewer/HTMLViewer.h>

#include <QElapsedTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

platform::FolderItem projectIn(const QString &dir)
{
    return platform::FolderItem(QDir(dir).filePath(QStringLiteral("bench.orvp")));
}

// The engine's load as the loading benchmark drives it (a window without widgets, the poll fired as
// soon as the walk ends), the site report built.
bench::Timing engineOpen(const QString &dir)
{
    int pages = 0;
    return bench::openProject(dir, true, &pages);
}

// A window opened on the project: until the list is enabled and the site report is shown.
struct OpenWindow
{
    std::unique_ptr<WNDAnalysisLocal> window = std::make_unique<WNDAnalysisLocal>();
    int documents = 0;

    OpenWindow()
    {
        window->progressSheetFactory = [] { return std::make_unique<bench::Sheet>(); };
        QObject::connect(window->MBSHTMLViewer, &HTMLViewer::documentComplete, [this](bool) { ++documents; });
        window->show();
    }
    ~OpenWindow()
    {
        window->project().CloseDB();
    }
    bench::Timing open(const QString &dir)
    {
        bool loaded = false;
        QObject::connect(window.get(), &WNDAnalysisLocal::siteLoaded, [&loaded] { loaded = true; });
        documents = 0; // only the site report's load counts
        return bench::timeHere([&] {
            window->SendMessage(QStringLiteral("Load_Local_Project"), QVariant::fromValue(projectIn(dir)));
            platform::waitUntil([&] { return loaded && documents > 0; }, QDeadlineTimer(600000));
        });
    }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    }
    platform::Application app(argc, argv);
    mAnalyze::LoadnonHTMLFileExtensions();
    mAnalyze::LoadStopWords();
    myResources::loadMeaningLessWords();
    GLobals::LoadResources();
    const int rounds = bench::rounds();
    QTemporaryDir work;
    const QString site = bench::copyManual(work);
    if (site.isEmpty())
        return 1;
    const QStringList files = bench::htmlFiles(site, true);
    std::printf("tree: %lld pages\n", qint64(files.size()));
    bench::cat(files); // warm the cache for both sides

    std::vector<std::pair<std::string, double>> ratios;
    int round = 0;
    auto freshProject = [&] {
        const QString dir = QDir(work.path()).filePath(QStringLiteral("p%1").arg(++round));
        QDir().mkpath(dir);
        bench::makeProject(dir, site);
        return dir;
    };
    const bench::Medians cold = bench::interleaved(
        "cold open", rounds, [&] { return OpenWindow().open(freshProject()); },
        [&] { return engineOpen(freshProject()); });
    ratios.emplace_back("cold-open window vs engine load", cold.peer > 0 ? cold.ours / cold.peer : 0);
    const QString warmDir = freshProject();
    OpenWindow().open(warmDir);
    const bench::Medians warmEngine = bench::interleaved(
        "warm open", rounds, [&] { return OpenWindow().open(warmDir); }, [&] { return engineOpen(warmDir); });
    ratios.emplace_back("warm-open window vs engine load", warmEngine.peer > 0 ? warmEngine.ours / warmEngine.peer : 0);
    const bench::Medians warmCat = bench::interleaved(
        "warm open vs cat", rounds, [&] { return OpenWindow().open(warmDir); }, [&] { return bench::cat(files); });
    ratios.emplace_back("warm-open window vs cat", warmCat.peer > 0 ? warmCat.ours / warmCat.peer : 0);

    // Selections in the big folder, and a screen of its rows painted.
    OpenWindow shown;
    shown.open(warmDir);
    ListWebPage &list = *shown.window->LSTWebPages;
    int userRow = -1;
    for (int r = 0; r < list.ListCount(); ++r)
        if (list.Cell(r, 0) == QLatin1String("user"))
            userRow = r;
    list.setExpanded(userRow, true);
    std::vector<double> selections;
    for (int i = 0; i < 60 && userRow + 1 + i * 50 < list.ListCount(); ++i) {
        const int row = userRow + 1 + i * 50;
        if (list.GetWebPageId(row) <= 0)
            continue;
        list.setListIndex(row);
        shown.window->TMRSelection.setMode(platform::Timer::ModeOff); // the wait itself is not timed
        const int before = shown.documents;
        QElapsedTimer t;
        t.start();
        shown.window->TMRSelection_Action();
        platform::waitUntil([&] { return shown.documents > before; }, QDeadlineTimer(60000));
        selections.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("selection: %zu pages, median %.1f ms, slowest tenth from %.1f ms\n", selections.size(),
                percentile(selections, 0.5), percentile(selections, 0.9));
    list.setScrollPosition(userRow + 1);
    std::vector<double> paints;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer t;
        t.start();
        list.viewport()->repaint();
        paints.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("rows: %d visible, paint median %.2f ms\n", list.visibleRows(), percentile(paints, 0.5));
    for (const auto &[what, value] : ratios)
        std::printf("ratio: %s %.2f\n", what.c_str(), value);
    return 0;
}
