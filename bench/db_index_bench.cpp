// Index-style writes of a generated site into a project database, the per-page queries over it, and
// the same inserts run by the sqlite3 command-line tool from a generated SQL script for comparison.
// Build with -DORVANTA_BENCH=ON; not run by CI. ORVANTA_BENCH_PAGES sets the page count (10000).
#include <db/DBAnalyze.h>
#include <platform/Date.h>
#include <platform/FolderItem.h>
#include <platform/RecordSet.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

constexpr int kLinks = 50;
constexpr int kHeadings = 10;
constexpr int kImages = 10;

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

QString sqlText(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// One generated site in a temporary folder: an empty project file (the schema), a site folder, and
// the project indexed by our writers.
struct Site
{
    QTemporaryDir dir;
    int pages = pageCount();
    std::unique_ptr<DBAnalyze> db;
    double writeSeconds = 0;
    double cliSeconds = 0;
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

    void indexWithOurWriters()
    {
        QFile::copy(path(QStringLiteral("empty.orvp")), path(QStringLiteral("ours.orvp")));
        db = std::make_unique<DBAnalyze>();
        db->NewDB(platform::FolderItem(path(QStringLiteral("ours.orvp"))));
        const platform::Date now = platform::Date::now();
        const QString site = path(QStringLiteral("site/"));
        QElapsedTimer timer;
        timer.start();
        db->BeginTransaction();
        for (int i = 0; i < pages; ++i) {
            platform::Date stored;
            const qint64 id = db->ourSiteAddURL(platform::FolderItem(site + pageName(i)), now, true, stored);
            ids << id;
            db->InsertMetaTag(id, QStringLiteral("keywords"), QString());
            db->InsertMetaTag(id, QStringLiteral("description"), QString());
            db->InsertMetaTag(id, QStringLiteral("keywords"), QStringLiteral("seo, site %1").arg(i % 50));
            db->InsertMetaTag(id, QStringLiteral("description"), QStringLiteral("Description of page %1").arg(i));
            db->RemoveAllLinksForPage(id);
            for (int k = 0; k < kLinks; ++k)
                db->InsertAnchorForURL(id, linkTarget(i, k, pages), QStringLiteral("Link %1").arg(k), QString(), false, 100 + k);
            db->SetallHeaderstoUnchecked(id);
            for (int h = 0; h < kHeadings; ++h)
                db->InsertHeaderTag(id, QStringLiteral("h%1").arg(1 + h % 3), QStringLiteral("Heading %1").arg(h), 50 + h);
            db->RemoveAllDeletedHeaderTags(id);
            db->SetallImagestoUnchecked(id);
            for (int m = 0; m < kImages; ++m)
                db->InsertImageTag(id, QStringLiteral("img%1.png").arg(m % 4), QStringLiteral("Picture %1").arg(m), 80 + m);
            db->RemoveAllDeletedImageTags(id);
            db->InsertBodyContent(id, bodyText(i));
        }
        db->CommitDB();
        writeSeconds = timer.nsecsElapsed() / 1e9;
    }

    // The same rows as plain INSERT statements in one transaction.
    bool writeScript(const QString &file) const
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        const QString date = platform::Date::now().SQLDateTime();
        out.write("BEGIN;\n");
        for (int i = 0; i < pages; ++i) {
            const qint64 id = i + 1;
            QString sql = QStringLiteral("INSERT INTO ourWebsite (urlid,url,dateChecked,isLocal,fileModified) VALUES(%1,%2,'%3',1,'%3');\n")
                              .arg(id).arg(sqlText(pageName(i)), date);
            sql += QStringLiteral("INSERT INTO meta (urlid,name,caption) VALUES(%1,'keywords',%2);\n")
                       .arg(id).arg(sqlText(QStringLiteral("seo, site %1").arg(i % 50)));
            sql += QStringLiteral("INSERT INTO meta (urlid,name,caption) VALUES(%1,'description',%2);\n")
                       .arg(id).arg(sqlText(QStringLiteral("Description of page %1").arg(i)));
            for (int k = 0; k < kLinks; ++k)
                sql += QStringLiteral("INSERT INTO anchors (urlid,link,anchor,title,noFollow,position) VALUES(%1,%2,'Link %3','',0,%4);\n")
                           .arg(id).arg(sqlText(linkTarget(i, k, pages))).arg(k).arg(100 + k);
            for (int h = 0; h < kHeadings; ++h)
                sql += QStringLiteral("INSERT INTO headers (urlid,headerLevel,caption,position,keep,sourceHeader,checked) "
                                      "VALUES(%1,'h%2','Heading %3',%4,1,'Heading %3',0);\n")
                           .arg(id).arg(1 + h % 3).arg(h).arg(50 + h);
            for (int m = 0; m < kImages; ++m)
                sql += QStringLiteral("INSERT INTO images (urlid,imagename,alt,position,keep,sourceAlt,checked) "
                                      "VALUES(%1,'img%2.png','Picture %3',%4,1,'Picture %3',0);\n")
                           .arg(id).arg(m % 4).arg(m).arg(80 + m);
            sql += QStringLiteral("INSERT INTO body (urlid,content) VALUES(%1,%2);\n").arg(id).arg(sqlText(bodyText(i)));
            out.write(sql.toUtf8());
        }
        out.write("COMMIT;\n");
        return true;
    }

    // Seconds the command-line tool takes for the script; nullopt when it is not there.
    std::optional<double> runCLI()
    {
        const QString script = path(QStringLiteral("inserts.sql"));
        if (!writeScript(script))
            return std::nullopt;
        QFile::copy(path(QStringLiteral("empty.orvp")), path(QStringLiteral("cli.orvp")));
        QProcess sqlite;
        sqlite.setStandardInputFile(script);
        QElapsedTimer timer;
        timer.start();
        sqlite.start(QStringLiteral("sqlite3"), {path(QStringLiteral("cli.orvp"))});
        if (!sqlite.waitForFinished(-1) || sqlite.exitStatus() != QProcess::NormalExit || sqlite.exitCode() != 0)
            return std::nullopt;
        return timer.nsecsElapsed() / 1e9;
    }
};

Site &site()
{
    static Site built;
    static const bool ready = [] {
        if (!built.makeEmptyProject())
            qFatal("could not create the project file");
        built.indexWithOurWriters();
        if (const std::optional<double> cli = built.runCLI())
            built.cliSeconds = *cli;
        return true;
    }();
    Q_UNUSED(ready);
    return built;
}

void BM_IndexWrites(benchmark::State &state)
{
    Site &s = site();
    for (auto _ : state)
        state.SetIterationTime(s.writeSeconds);
    state.counters["pages"] = s.pages;
    state.counters["pages_per_s"] = s.pages / s.writeSeconds;
    state.counters["sqlite3_cli_s"] = s.cliSeconds;
    state.counters["ratio_vs_sqlite3_cli"] = s.cliSeconds > 0 ? s.writeSeconds / s.cliSeconds : 0;
}
BENCHMARK(BM_IndexWrites)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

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

// The incoming links of one page: a LIKE over every link of the site, then URL resolution.
void BM_LinksToURL(benchmark::State &state)
{
    Site &s = site();
    const platform::FolderItem folder = s.db->GetWebsiteFolder();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.db->GetLinksToURL(s.ids.at(i++ % s.ids.size()), false, folder));
}
BENCHMARK(BM_LinksToURL)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
