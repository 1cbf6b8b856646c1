// Index-style writes of a generated site into a project database, against the sqlite3 command
// running the same statements; then the per-page queries, and the incoming links of one page.
//
// Fair comparison: one untimed pass of our writers records every statement they run (bound values
// written in, BEGIN and COMMIT included, through SQLite's own statement trace); the sqlite3 command
// then runs exactly that script in the same transactions on a copy of the same empty project file
// (its SELECT output goes to /dev/null), after the setting pragmas our connection ran when it was
// opened (its page cache size), which precede the recording. Each timed run of either side starts from its own copy of
// that file; both sides run three times in turn and the medians are compared. Both use one core.
// Build with -DORVANTA_BENCH=ON; not run by CI. ORVANTA_BENCH_PAGES sets the page count (10000).
#include "Comparison.h"

#include <db/DBAnalyze.h>
#include <platform/Date.h>
#include <platform/FolderItem.h>
#include <platform/RecordSet.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kLinks = 50;
constexpr int kHeadings = 10;
constexpr int kImages = 10;
constexpr int kRounds = 3;

int pageCount()
{
    bool ok = false;
    const int pages = qEnvironmentVariableIntValue("ORVANTA_BENCH_PAGES", &ok);
    return ok && pages > 0 ? pages : 10000;
}

QString pageName(int i)
{
    return QStringLiteral("section%1/page%2.html").arg(i % 20).arg(i);
}

QString linkTarget(int page, int k, int pages)
{
    const int to = (page + 1 + k * 7) % pages;
    return k % 5 == 0 ? QStringLiteral("/") + pageName(to) : QStringLiteral("../") + pageName(to);
}

QString bodyText(int i)
{
    return QStringLiteral("<html><head><title>Page %1</title></head><body>").arg(i)
        + QStringLiteral("<p>Search engine optimisation for site owners, page text that's long enough. </p>").repeated(25)
        + QStringLiteral("</body></html>");
}

// One generated site in a temporary folder: an empty project file (the schema) and a site folder.
struct Site
{
    QTemporaryDir dir;
    int pages = pageCount();
    std::unique_ptr<DBAnalyze> db; // the last project indexed by our writers
    QList<qint64> ids;

    QString path(const QString &name) const { return dir.filePath(name); }

    bool makeEmptyProject()
    {
        QDir(dir.path()).mkpath(QStringLiteral("site"));
        DBAnalyze empty;
        empty.NewDB(QStringLiteral("empty.orvp"), platform::FolderItem(dir.path()));
        empty.SetWebsiteFolder(platform::FolderItem(path(QStringLiteral("site"))));
        empty.WriteOptionsToDB();
        return empty.LastErrorCode() == 0;
    }

    // What the page indexer writes per page, for every page, in the one transaction of a site load.
    void indexPass(DBAnalyze &project)
    {
        const platform::Date now = platform::Date::now();
        const QString site = path(QStringLiteral("site/"));
        ids.clear();
        project.BeginTransaction();
        for (int i = 0; i < pages; ++i) {
            platform::Date stored;
            const qint64 id = project.ourSiteAddURL(platform::FolderItem(site + pageName(i)), now, true, stored);
            ids << id;
            project.InsertMetaTag(id, QStringLiteral("keywords"), QString());
            project.InsertMetaTag(id, QStringLiteral("description"), QString());
            project.InsertMetaTag(id, QStringLiteral("keywords"), QStringLiteral("seo, site %1").arg(i % 50));
            project.InsertMetaTag(id, QStringLiteral("description"), QStringLiteral("Description of page %1").arg(i));
            project.RemoveAllLinksForPage(id);
            for (int k = 0; k < kLinks; ++k)
                project.InsertAnchorForURL(id, linkTarget(i, k, pages), QStringLiteral("Link %1").arg(k), QString(), false,
                                           100 + k);
            project.MarkPageTagsToDelete(id);
            project.SetallHeaderstoUnchecked(id);
            for (int h = 0; h < kHeadings; ++h)
                project.InsertHeaderTag(id, QStringLiteral("h%1").arg(1 + h % 3), QStringLiteral("Heading %1").arg(h), 50 + h);
            project.RemoveAllDeletedHeaderTags(id);
            project.SetallImagestoUnchecked(id);
            for (int m = 0; m < kImages; ++m)
                project.InsertImageTag(id, QStringLiteral("img%1.png").arg(m % 4), QStringLiteral("Picture %1").arg(m), 80 + m);
            project.RemoveAllDeletedImageTags(id);
            platform::Dictionary columns;
            columns.Value(QStringLiteral("title"), QStringLiteral("Page %1").arg(i));
            columns.Value(QStringLiteral("internalLinks"), kLinks);
            columns.Value(QStringLiteral("outboundLinks"), 0);
            columns.Value(QStringLiteral("fileModified"), now.SQLDateTime());
            columns.Value(QStringLiteral("pageSize"), 2500);
            columns.Value(QStringLiteral("modifiedOutside"), 1);
            project.SetColumnsForURL(QStringLiteral("ourWebsite"), id, columns);
            project.InsertBodyContent(id, bodyText(i));
        }
        project.CommitDB();
    }

    std::unique_ptr<DBAnalyze> open(const QString &name)
    {
        QFile::remove(path(name));
        QFile::copy(path(QStringLiteral("empty.orvp")), path(name));
        auto project = std::make_unique<DBAnalyze>();
        project->NewDB(platform::FolderItem(path(name)));
        project->setInHibitMsgBox(true);
        return project;
    }

    // The statements of one pass, as SQLite ran them.
    bool record()
    {
        std::unique_ptr<DBAnalyze> project = open(QStringLiteral("recorded.orvp"));
        bench::StatementRecorder::instance().start();
        indexPass(*project);
        bench::StatementRecorder::instance().stop();
        const bench::StatementRecorder &recorder = bench::StatementRecorder::instance();
        std::printf("recorded %lld statements of one index pass (%.1f MB of SQL)\n",
                    static_cast<long long>(recorder.count()), double(recorder.script().size()) / 1e6);
        // The pragmas our connection ran at open (its page cache above all) lead the script, so
        // that sqlite3 runs the pass on the same terms.
        std::printf("connection settings replayed first:\n%s", recorder.settings().constData());
        return recorder.saveReplay(path(QStringLiteral("pass.sql")));
    }

    bench::Timing ours(int round)
    {
        db = open(QStringLiteral("ours%1.orvp").arg(round));
        return bench::timeHere([this] { indexPass(*db); });
    }

    bench::Timing cli(int round)
    {
        const QString file = path(QStringLiteral("cli%1.orvp").arg(round));
        QFile::remove(file);
        QFile::copy(path(QStringLiteral("empty.orvp")), file);
        return bench::timeCommand(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), file}, path(QStringLiteral("pass.sql")));
    }
};

Site &site()
{
    static Site built;
    return built;
}

// One page's reads as the advisor and the detail panes make them.
void BM_PageQueries(benchmark::State &state)
{
    Site &s = site();
    int i = 0;
    for (auto _ : state) {
        const qint64 id = s.ids.at(i++ % s.ids.size());
        QList<qint64> headerIds;
        QStringList levels;
        QStringList alts;
        benchmark::DoNotOptimize(s.db->GetTitleForURL(id));
        benchmark::DoNotOptimize(s.db->GetKeywordsForURL(id));
        benchmark::DoNotOptimize(s.db->GetDescriptionForURL(id));
        benchmark::DoNotOptimize(s.db->GetMetaTag(id, QStringLiteral("robots")));
        benchmark::DoNotOptimize(s.db->GetHeaderCount(id, QStringLiteral("h1")));
        benchmark::DoNotOptimize(s.db->GetHeaderPosition(id, QStringLiteral("h1")));
        benchmark::DoNotOptimize(s.db->ourWebsiteGetPageSize(id));
        benchmark::DoNotOptimize(s.db->GetTotalLinkCountForURL(id));
        benchmark::DoNotOptimize(s.db->GetHeadersForURL(id, headerIds, levels));
        benchmark::DoNotOptimize(s.db->GetImagesAndAltsForURL(id, alts));
        benchmark::DoNotOptimize(s.db->GetLinksForURL(id));
    }
}
BENCHMARK(BM_PageQueries)->Unit(benchmark::kMicrosecond);

// The incoming links of one page (kLinks of them): the keyed lookup, then URL resolution.
void BM_LinksToURL(benchmark::State &state)
{
    Site &s = site();
    const platform::FolderItem folder = s.db->GetWebsiteFolder();
    int i = 0;
    qint64 found = 0;
    for (auto _ : state)
        found += s.db->GetLinksToURL(s.ids.at((i++ * 7919) % s.ids.size()), false, folder).size();
    state.counters["links_per_page"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_LinksToURL)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::StatementRecorder::instance().install();
    Site &s = site();
    if (!s.makeEmptyProject() || !s.record())
        qFatal("could not create the project file or record the pass");
    std::printf("%d pages, %d links, %d headings and %d images a page\n", s.pages, kLinks, kHeadings, kImages);
    int round = 0;
    const bench::Medians writes = bench::interleaved("index writes", kRounds, [&] { return s.ours(++round); },
                                                     [&] { return s.cli(round); });

    benchmark::RunSpecifiedBenchmarks();

    // One page's incoming links, timed page by page over a spread of pages.
    const platform::FolderItem folder = s.db->GetWebsiteFolder();
    std::vector<double> perPage;
    for (int i = 0; i < 500; ++i) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(s.db->GetLinksToURL(s.ids.at((i * 7919) % s.ids.size()), false, folder));
        perPage.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("GetLinksToURL on %d pages: median %.3f ms a page (target under 1 ms)\n", s.pages, bench::median(perPage));
    std::printf("index writes: ours %.3f s, sqlite3 %.3f s (medians of %d)\n", writes.ours, writes.peer, kRounds);
    bench::printRatio("index writes vs sqlite3 running the same statements", writes.ours, writes.peer);
    benchmark::Shutdown();
    return 0;
}
