// The advisor over indexed documentation sites, against `tidy -q -e` (package tidy) over the same
// files, and over growing parts of one site to show the time per page stays flat.
//
// Sites: the PostgreSQL documentation (package postgresql-doc-15) for the comparison with tidy, and
// the first quarter, half and all of the libstdc++ documentation (libstdc++-12-doc, files in path
// order) for the time per page; ORVANTA_BENCH_SITE replaces the PostgreSQL tree. Each site is indexed
// once into its own project, before anything is timed.
//
// How it is fair: both sides get the same files, after one untimed warm-up pass of each, so both
// read from a warm file cache. Our side is the whole advisor run over every page (every rule,
// AnalyzePages, the project database read as the rules read it). The advisor uses as many cores as
// it has threads (the rules' thread and one helper per other core, up to 17), so tidy gets the same
// number: `xargs -P N` runs tidy processes side by side, each over a small batch of the files, so
// that the last batches do not leave cores idle. Each side runs five times, interleaved (ours, tidy,
// ours, ...), and the medians are compared: wall-clock, and CPU time (user + system of every thread
// of ours, of every tidy process and xargs for theirs). Times per page over the parts of libstdc++
// are medians of three interleaved runs. ORVANTA_BENCH_SAMPLE=k judges, in every part, only every
// k-th page of the first quarter (the same pages in each, in sites of growing size).
// ORVANTA_BENCH_RULES=1 times each rule alone over the PostgreSQL pages, once, for the profile.
// ORVANTA_BENCH_CHECK=1 first compares, untimed, the results of the run over the PostgreSQL pages
// with those of page runs one after another; ORVANTA_BENCH_DUMP=file writes every page's results
// of the run over all pages to file, to compare the results of two builds. Build with
// -DORVANTA_BENCH=ON; not run by CI.
#include <analysis/AnalyzeSite.h>
#include <analysis/fileParser.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <db/LinkItem.h>
#include <platform/CooperativeLock.h>
#include <platform/Date.h>
#include <platform/FolderItem.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Project
{
    QString name;
    QString root;
    QStringList files;
    QList<qint64> ids;    // every indexed page, in file order
    QList<qint64> judged; // the pages the advisor runs over: ids, or a sample of them
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<DBAnalyze> db;
};

QStringList htmlFiles(const QString &root)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

std::unique_ptr<Project> index(const QString &name, const QString &root, const QStringList &files)
{
    auto p = std::make_unique<Project>();
    p->name = name;
    p->root = root;
    p->files = files;
    p->dir = std::make_unique<QTemporaryDir>();
    p->db = std::make_unique<DBAnalyze>();
    p->db->NewDB(QStringLiteral("bench.orvp"), platform::FolderItem(p->dir->path()));
    p->db->SetWebsiteFolder(platform::FolderItem(root));
    p->db->setInHibitMsgBox(true);
    p->db->MarkAllTagsToDelete();
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : files) {
        const platform::FolderItem file(path);
        platform::Date stored;
        const qint64 id = p->db->ourSiteAddURL(file, file.ModificationDate(), true, stored);
        fileParser page;
        if (id > 0 && page.LoadFile(file) && mAnalyze::AddPageToDB(page, *p->db, id, file, QString()))
            p->ids << id;
    }
    p->db->CommitDB();
    p->judged = p->ids;
    std::printf("indexed %s: %lld of %lld pages in %lld ms\n", qPrintable(name), static_cast<long long>(p->ids.size()),
                static_cast<long long>(files.size()), static_cast<long long>(timer.elapsed()));
    return p;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing
{
    double wall = 0;
    double cpu = 0;
};

Timing runAdvisor(Project &p)
{
    AnalyzeSite advisor;
    qint64 suggestions = 0;
    advisor.Finished = [&suggestions](AnalyzeSite &sender, const std::vector<SiteSuggestion> &) {
        for (const cSuggestionHeading &heading : sender.allSuggestions->Headings)
            suggestions += static_cast<qint64>(heading.Items.size());
    };
    const double cpu = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    advisor.AnalyzePages(p.judged, p.db.get());
    Timing t{double(timer.nsecsElapsed()) / 1e9, cpuSeconds(RUSAGE_SELF) - cpu};
    if (suggestions == 0)
        std::printf("warning: no suggestions for %s\n", qPrintable(p.name));
    return t;
}

// An advisor that runs one rule (0 title ... 5 body), for the time of each.
class OneRule final : public AnalyzeSite
{
public:
    explicit OneRule(int rule) : m_rule(rule) {}

protected:
    void AnalyzeTitle() override
    {
        if (m_rule == 0)
            AnalyzeSite::AnalyzeTitle();
    }
    void AnalyzeMeta() override
    {
        if (m_rule == 1)
            AnalyzeSite::AnalyzeMeta();
    }
    void AnalyzeHeaders() override
    {
        if (m_rule == 2)
            AnalyzeSite::AnalyzeHeaders();
    }
    void AnalyzeLinks() override
    {
        if (m_rule == 3)
            AnalyzeSite::AnalyzeLinks();
    }
    void AnalyzeImages() override
    {
        if (m_rule == 4)
            AnalyzeSite::AnalyzeImages();
    }
    void AnalyzeBody() override
    {
        if (m_rule == 5)
            AnalyzeSite::AnalyzeBody();
    }

private:
    int m_rule;
};

void timeEachRule(Project &p)
{
    const char *const names[] = {"title", "meta", "headers", "links", "images", "content"};
    for (int rule = -1; rule < 6; ++rule) {
        OneRule advisor(rule);
        QElapsedTimer timer;
        timer.start();
        advisor.AnalyzePages(p.judged, p.db.get());
        std::printf("%s: rule %s alone %lld ms\n", qPrintable(p.name), rule < 0 ? "none (the run's own reads)" : names[rule],
                    static_cast<long long>(timer.elapsed()));
    }
}

// Every result as text, page after page.
QString resultText(const cSuggestionCollection &result)
{
    QString text;
    for (const cSuggestionHeading &heading : result.Headings) {
        text += QStringLiteral("# ") + heading.Heading + QLatin1Char('\n');
        for (const cSuggestion &item : heading.Items) {
            text += QString::number(item.Type) + QLatin1Char(' ') + item.Message + QLatin1Char('\n');
            for (const cSuggestion &child : item.Items)
                text += QStringLiteral("  ") + child.Message + QLatin1Char('\n');
        }
    }
    return text;
}

// Whether the run over many pages gives every page the result of its own page run (untimed).
void checkSameResults(Project &p)
{
    QStringList single;
    QStringList many;
    AnalyzeSite one;
    one.Finished = [&single](AnalyzeSite &sender, const std::vector<SiteSuggestion> &) {
        single << resultText(*sender.allSuggestions);
    };
    QElapsedTimer timer;
    timer.start();
    for (const qint64 id : p.judged)
        one.Analyze(id, p.db.get());
    const qint64 pageRuns = timer.restart();
    AnalyzeSite all;
    all.Finished = [&many](AnalyzeSite &sender, const std::vector<SiteSuggestion> &) {
        many << resultText(*sender.allSuggestions);
    };
    all.AnalyzePages(p.judged, p.db.get());
    const qint64 together = timer.elapsed();
    for (qsizetype i = 0; i < single.size() && i < many.size(); ++i) {
        if (single.at(i) != many.at(i)) {
            std::printf("page %lld differs:\n--- page run\n%s\n--- run over all\n%s\n", static_cast<long long>(p.judged.at(i)),
                        qPrintable(single.at(i)), qPrintable(many.at(i)));
            break;
        }
    }
    std::printf("%s: results of the run over %lld pages %s those of page runs (once each: page runs %lld ms, "
                "the run over all %lld ms)\n",
                qPrintable(p.name), static_cast<long long>(p.judged.size()), single == many ? "equal" : "DIFFER FROM",
                static_cast<long long>(pageRuns), static_cast<long long>(together));
}

// Every page's results of one run over all judged pages, in order, into file (untimed).
void dumpResults(Project &p, const QString &path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return;
    }
    qsizetype page = 0;
    AnalyzeSite all;
    all.Finished = [&](AnalyzeSite &sender, const std::vector<SiteSuggestion> &site) {
        QString text = QStringLiteral("## page ") + QString::number(p.judged.value(page++)) + QLatin1Char('\n');
        text += resultText(*sender.allSuggestions);
        for (const SiteSuggestion &s : site)
            text += QStringLiteral("site ") + QString::number(s.Type) + QLatin1Char(' ') + s.Topic + QLatin1Char(' ')
                + s.Warning + QLatin1Char('\n');
        out.write(text.toUtf8());
    };
    all.AnalyzePages(p.judged, p.db.get());
    std::printf("%s: results of %lld pages written to %s\n", qPrintable(p.name), static_cast<long long>(page),
                qPrintable(path));
}

// The cores the advisor's run over many pages uses: its own thread and one helper per other core.
unsigned advisorCores()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 17u);
}

// tidy over every file: in one process, or with cores > 1 in processes side by side under xargs.
Timing runTidy(const QString &tidy, const QStringList &files, unsigned cores)
{
    QByteArray list;
    for (const QString &file : files)
        list += QFile::encodeName(file) + '\0';
    // Batches of a quarter of a core's share: few process starts, and every core busy to the end.
    const qsizetype batch = std::max<qsizetype>(1, files.size() / (qsizetype(cores) * 4));
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (cores <= 1) {
        process.start(tidy, QStringList{QStringLiteral("-q"), QStringLiteral("-e")} + files);
        process.closeWriteChannel();
    } else {
        process.start(QStringLiteral("xargs"), {QStringLiteral("-0"), QStringLiteral("-P"), QString::number(cores),
                                                QStringLiteral("-n"), QString::number(batch), tidy,
                                                QStringLiteral("-q"), QStringLiteral("-e")});
        process.write(list);
        process.closeWriteChannel();
    }
    process.waitForFinished(-1);
    return Timing{double(timer.nsecsElapsed()) / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpu};
}

Timing median(std::vector<Timing> runs)
{
    auto middle = [&runs](double Timing::*field) {
        std::vector<double> values;
        for (const Timing &t : runs)
            values.push_back(t.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return Timing{middle(&Timing::wall), middle(&Timing::cpu)};
}

void compareWithTidy(Project &p)
{
    const QString tidy = QStandardPaths::findExecutable(QStringLiteral("tidy"));
    if (tidy.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xargs")).isEmpty()) {
        std::printf("no tidy or xargs command (packages tidy, findutils): comparison skipped\n");
        return;
    }
    const unsigned cores = advisorCores();
    runAdvisor(p);
    runTidy(tidy, p.files, cores);
    const Timing single = runTidy(tidy, p.files, 1);
    std::vector<Timing> ours;
    std::vector<Timing> theirs;
    for (int i = 0; i < 5; ++i) {
        ours.push_back(runAdvisor(p));
        theirs.push_back(runTidy(tidy, p.files, cores));
        std::printf("run %d: advisor %.0f ms (cpu %.0f ms), tidy on %u cores %.0f ms (cpu %.0f ms)\n", i + 1,
                    ours.back().wall * 1e3, ours.back().cpu * 1e3, cores, theirs.back().wall * 1e3,
                    theirs.back().cpu * 1e3);
    }
    const Timing a = median(ours);
    const Timing t = median(theirs);
    // The share of the link rule's incoming-link query in our time, for the profile: the query alone
    // over every page, once.
    QElapsedTimer query;
    query.start();
    const platform::FolderItem siteFolder = p.db->GetWebsiteFolder();
    qint64 incoming = 0;
    for (const qint64 id : p.judged)
        incoming += p.db->GetLinksToURL(id, false, siteFolder).size();
    std::printf("%s: the incoming-link query alone over the same pages %lld ms (%lld links found)\n",
                qPrintable(p.name), static_cast<long long>(query.elapsed()), static_cast<long long>(incoming));
    // The same links as a run over many pages finds them: from every stored link, read once.
    query.restart();
    qint64 indexed = 0;
    {
        const cDB::ReadScope reads(*p.db);
        const std::shared_ptr<IncomingLinkIndex> index = p.db->MakeIncomingLinkIndex(siteFolder);
        const qint64 built = query.elapsed();
        for (const qint64 id : p.judged)
            indexed += p.db->GetLinksToURL(p.db->GetFoundURLForId(id), siteFolder, index.get()).size();
        std::printf("%s: the same links from every stored link read once %lld ms, of which reading %lld ms (%lld links "
                    "found)\n",
                    qPrintable(p.name), static_cast<long long>(query.elapsed()), static_cast<long long>(built),
                    static_cast<long long>(indexed));
    }
    std::printf("%s: %lld pages on %u cores, advisor %.0f ms (%.2f ms a page, cpu %.0f ms), tidy -q -e %.0f ms "
                "(cpu %.0f ms); tidy in one process %.0f ms (cpu %.0f ms)\n",
                qPrintable(p.name), static_cast<long long>(p.judged.size()), cores, a.wall * 1e3,
                a.wall * 1e3 / double(p.judged.size()), a.cpu * 1e3, t.wall * 1e3, t.cpu * 1e3, single.wall * 1e3,
                single.cpu * 1e3);
    std::printf("ratio: advisor/tidy wall-clock same cores %.2f\n", a.wall / t.wall);
    std::printf("ratio: advisor/tidy cpu-time %.2f\n", a.cpu / t.cpu);
}

void perPageOverParts(std::vector<std::unique_ptr<Project>> &parts)
{
    for (auto &p : parts)
        runAdvisor(*p);
    std::vector<std::vector<Timing>> runs(parts.size());
    for (int i = 0; i < 3; ++i) {
        for (size_t k = 0; k < parts.size(); ++k)
            runs[k].push_back(runAdvisor(*parts[k]));
    }
    std::vector<double> perPage;
    for (size_t k = 0; k < parts.size(); ++k) {
        const Timing m = median(runs[k]);
        perPage.push_back(m.wall * 1e3 / double(parts[k]->judged.size()));
        std::printf("%s: %lld pages, advisor over %lld of them %.0f ms, %.2f ms a page\n", qPrintable(parts[k]->name),
                    static_cast<long long>(parts[k]->ids.size()), static_cast<long long>(parts[k]->judged.size()),
                    m.wall * 1e3, perPage.back());
    }
    for (size_t k = 1; k < parts.size(); ++k) {
        std::printf("ratio: advisor time per page %s/%s %.2f\n", qPrintable(parts[k]->name), qPrintable(parts[0]->name),
                    perPage[k] / perPage[0]);
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    QCoreApplication app(argc, argv);
    // The project databases and the settings stay out of the user's real folders.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    platform::CooperativeLock::Locked hold; // as the main thread runs the advisor
    mAnalyze::LoadStopWords();
    mAnalyze::LoadnonHTMLFileExtensions();

    const QString postgres
        = qEnvironmentVariable("ORVANTA_BENCH_SITE", QStringLiteral("/usr/share/doc/postgresql-doc-15/html"));
    const QStringList postgresFiles = htmlFiles(postgres);
    if (postgresFiles.isEmpty()) {
        std::printf("no pages under %s (package postgresql-doc-15)\n", qPrintable(postgres));
    } else {
        std::unique_ptr<Project> p = index(QStringLiteral("postgresql"), postgres, postgresFiles);
        if (qEnvironmentVariableIsSet("ORVANTA_BENCH_CHECK"))
            checkSameResults(*p);
        if (qEnvironmentVariableIsSet("ORVANTA_BENCH_DUMP"))
            dumpResults(*p, qEnvironmentVariable("ORVANTA_BENCH_DUMP"));
        if (qEnvironmentVariableIsSet("ORVANTA_BENCH_RULES"))
            timeEachRule(*p);
        compareWithTidy(*p);
    }

    const QString libstdcxx = QStringLiteral("/usr/share/doc/libstdc++-12-doc");
    const QStringList all = htmlFiles(libstdcxx);
    if (all.isEmpty() || qEnvironmentVariableIsSet("ORVANTA_BENCH_NO_PARTS")) {
        std::printf("no libstdc++ parts (package libstdc++-12-doc)\n");
    } else {
        std::vector<std::unique_ptr<Project>> parts;
        parts.push_back(index(QStringLiteral("libstdc++ quarter"), libstdcxx, all.mid(0, all.size() / 4)));
        parts.push_back(index(QStringLiteral("libstdc++ half"), libstdcxx, all.mid(0, all.size() / 2)));
        parts.push_back(index(QStringLiteral("libstdc++ all"), libstdcxx, all));
        const int sample = qEnvironmentVariableIntValue("ORVANTA_BENCH_SAMPLE");
        if (sample > 1) {
            // Files are indexed in the same order everywhere: the quarter's pages are the first ids of each part.
            const qsizetype quarter = parts.front()->ids.size();
            for (auto &part : parts) {
                part->judged.clear();
                for (qsizetype i = 0; i < quarter && i < part->ids.size(); i += sample)
                    part->judged << part->ids.at(i);
            }
            std::printf("judging every %d-th page of the quarter in each part\n", sample);
        }
        perPageOverParts(parts);
    }
    return 0;
}
