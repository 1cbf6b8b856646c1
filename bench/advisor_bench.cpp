// The advisor over an indexed documentation site: the page analysis of every page, the content
// rule alone (most of its time is the HTML Tidy check), and the site analysis; beside them the
// `tidy -q -e` command over the same files. The site is ORVANTA_BENCH_SITE, else the PostgreSQL
// documentation (package postgresql-doc-15); the tidy command comes with the package tidy.
// Build with -DORVANTA_BENCH=ON; not run by CI.
#include <analysis/AnalyzeSite.h>
#include <analysis/HTTPRobots.h>
#include <analysis/TextStatistics.h>
#include <analysis/chtaccessReader.h>
#include <analysis/fileParser.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <platform/CooperativeLock.h>
#include <platform/Date.h>
#include <platform/FolderItem.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

// An advisor that runs only the content rule.
class ContentOnlyAdvisor final : public AnalyzeSite
{
protected:
    void AnalyzeTitle() override {}
    void AnalyzeMeta() override {}
    void AnalyzeHeaders() override {}
    void AnalyzeLinks() override {}
    void AnalyzeImages() override {}
};

struct Project
{
    QString root;
    QStringList files;
    QList<qint64> ids;
    qint64 bytes = 0;
    QTemporaryDir dir;
    std::unique_ptr<DBAnalyze> db;
};

std::unique_ptr<Project> &projectHolder()
{
    static std::unique_ptr<Project> holder;
    return holder;
}

Project &project()
{
    std::unique_ptr<Project> &made = projectHolder();
    if (made)
        return *made;
    made = [] {
        auto p = std::make_unique<Project>();
        p->root = qEnvironmentVariable("ORVANTA_BENCH_SITE", QStringLiteral("/usr/share/doc/postgresql-doc-15/html"));
        QDirIterator it(p->root, {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            p->files << it.next();
        p->files.sort();
        if (p->files.isEmpty())
            return p;

        p->db = std::make_unique<DBAnalyze>();
        p->db->NewDB(QStringLiteral("bench.orvp"), platform::FolderItem(p->dir.path()));
        p->db->SetWebsiteFolder(platform::FolderItem(p->root));
        p->db->setInHibitMsgBox(true);
        p->db->MarkAllTagsToDelete();
        for (const QString &path : p->files) {
            const platform::FolderItem file(path);
            platform::Date stored;
            const qint64 id = p->db->ourSiteAddURL(file, file.ModificationDate(), true, stored);
            fileParser page;
            if (id > 0 && page.LoadFile(file)
                && mAnalyze::AddPageToDB(page, *p->db, id, file, QStringLiteral("www.postgresql.org"))) {
                p->ids << id;
                p->bytes += page.Content().size();
            }
        }
        p->db->CommitDB();
        return p;
    }();
    return *made;
}

void setCounters(benchmark::State &state, qint64 pages, qint64 bytes)
{
    state.counters["pages"] = double(pages);
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
}

template <class Advisor>
void BM_PageRuns(benchmark::State &state)
{
    Project &p = project();
    if (p.ids.isEmpty()) {
        state.SkipWithError("no indexed pages");
        return;
    }
    Advisor advisor;
    qint64 suggestions = 0;
    for (auto _ : state) {
        for (const qint64 id : p.ids) {
            advisor.Analyze(id, p.db.get());
            for (const cSuggestionHeading &heading : advisor.allSuggestions->Headings)
                suggestions += static_cast<qint64>(heading.Items.size());
        }
    }
    benchmark::DoNotOptimize(suggestions);
    setCounters(state, p.ids.size(), p.bytes);
}

// The content rule's reading grade alone, over the same page sources.
void BM_ReadingGrade(benchmark::State &state)
{
    Project &p = project();
    QStringList sources;
    for (const qint64 id : p.ids)
        sources << p.db->GetBodyContent(id);
    double sum = 0;
    for (auto _ : state) {
        for (const QString &source : sources) {
            TextStatistics statistics;
            sum += statistics.flesch_kincaid_grade_level(source);
        }
    }
    benchmark::DoNotOptimize(sum);
    setCounters(state, p.ids.size(), p.bytes);
}

void BM_SiteAnalysis(benchmark::State &state)
{
    Project &p = project();
    if (p.ids.isEmpty()) {
        state.SkipWithError("no indexed pages");
        return;
    }
    AnalyzeSite advisor;
    for (auto _ : state) {
        HTTPRobots robots;
        robots.ParseFromFile(platform::FolderItem(p.root));
        chtaccessReader htaccess;
        htaccess.ParseFromFile(platform::FolderItem(p.root));
        advisor.AnalyzeWebsite(p.db.get(), &robots, &htaccess);
        benchmark::DoNotOptimize(advisor.allSuggestions->Headings.size());
    }
    setCounters(state, p.ids.size(), p.bytes);
}

void BM_TidyCommand(benchmark::State &state)
{
    Project &p = project();
    const QString tidy = QStandardPaths::findExecutable(QStringLiteral("tidy"));
    if (p.files.isEmpty() || tidy.isEmpty()) {
        state.SkipWithError("no pages or no tidy command (package tidy)");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(tidy, QStringList{QStringLiteral("-q"), QStringLiteral("-e")} + p.files);
        process.waitForFinished(-1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    setCounters(state, p.files.size(), p.bytes);
}

} // namespace

BENCHMARK(BM_PageRuns<AnalyzeSite>)->Name("page-analysis/all-rules")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageRuns<ContentOnlyAdvisor>)->Name("page-analysis/content-rule")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingGrade)->Name("page-analysis/reading-grade")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SiteAnalysis)->Name("site-analysis")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TidyCommand)->Name("tidy -q -e")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The project database and the settings stay out of the user's real folders.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    platform::CooperativeLock::Locked hold; // as the main thread runs the advisor
    mAnalyze::LoadStopWords();
    mAnalyze::LoadnonHTMLFileExtensions();
    QElapsedTimer timer;
    timer.start();
    const Project &p = project();
    qInfo("Indexed %lld of %lld pages of %s in %lld ms", static_cast<long long>(p.ids.size()),
          static_cast<long long>(p.files.size()), qPrintable(p.root), static_cast<long long>(timer.elapsed()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    projectHolder().reset(); // while the lock is held and the application still exists
    return 0;
}
