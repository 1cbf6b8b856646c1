// The spy filter controls over a generated spy project of 100,000 URLs (5,000 anchor texts) and 40
// groups, against the sqlite3 command running the very statements our side ran.
//
// Fair comparison: an untimed pass of each case records the statements SQLite ran for it (bound
// values written in, bench/Comparison.h), in this process and, for a smart group's condition, in the
// query process (the statements the case built for it); the sqlite3 command then runs that script on the same
// file (output to /dev/null). Our side is timed doing the whole job the user waits for: the query,
// filling the list and sorting it (analyses), or the first paint of the groups list with its 41
// counts (badges). Three rounds in turn, medians compared. The repaint case divides one full repaint
// of the count list by a 16 ms frame.
// Build with -DORVANTA_BENCH=ON; not run by CI. ORVANTA_BENCH_URLS sets the URL count (100000).
#include "Comparison.h"

#include <spy/filters/SpyQuery.h>
#include <spy/filtersui/cLSTAnalyze.h>
#include <spy/filtersui/cLibraryListbox.h>

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <platform/Date.h>
#include <platform/MainThread.h>
#include <platform/FolderItem.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 3;
constexpr int kGroups = 40;

int urlCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ORVANTA_BENCH_URLS", &ok);
    return ok && n > 0 ? n : 100000;
}

// The statements a case's work hands to the query process.
using Statements = std::function<std::vector<SpyQuery::Statement>()>;

struct Project
{
    QTemporaryDir dir;
    std::unique_ptr<DBAnalyze> db;
    QString file;

    bool make()
    {
        db = std::make_unique<DBAnalyze>();
        db->NewDB(QStringLiteral("spy.orvp"), platform::FolderItem(dir.path()));
        db->setInHibitMsgBox(true);
        file = dir.filePath(QStringLiteral("spy.orvp"));
        const int n = urlCount();
        db->BeginTransaction();
        for (int i = 0; i < n; ++i)
            db->SQLExecute(QStringLiteral("INSERT INTO urls (url, domain, title, anchorToOriginalSite, country, pageRank, "
                                          "linksToOriginalSite, dateChecked) VALUES (?,?,?,?,?,?,?,?)"),
                           {QStringLiteral("http://site%1.example/page%2").arg(i % 9000).arg(i),
                            QStringLiteral("site%1.example").arg(i % 9000), QStringLiteral("Page %1 about gardens").arg(i % 700),
                            QStringLiteral("anchor text %1").arg((i * 7919) % 5000), QStringLiteral("Country %1").arg(i % 60),
                            i % 10, i % 3 != 0, QStringLiteral("2026-12-%1 10:00:00").arg(1 + i % 19, 2, 10, QLatin1Char('0'))});
        for (int g = 0; g < kGroups; ++g) {
            const bool smart = g % 2 == 1;
            db->GroupInsert(QStringLiteral("Group %1").arg(g),
                            smart ? QStringLiteral("title  LIKE '%%1%' OR pageRank  > %2").arg(QString::number(g), QString::number(g % 9)) : QString(),
                            QStringLiteral("url,title,pageRank"));
            const qint64 id = db->LastRowID();
            if (!smart)
                for (int k = 0; k < 500; ++k)
                    db->SQLExecute(QStringLiteral("INSERT INTO groupRelations (groupId, urlid) VALUES (?,?)"),
                                   {id, 1 + (k * 97 + g * 13) % n});
        }
        db->CommitDB();
        return db->LastErrorCode() == 0;
    }

    // Records what `work` makes SQLite run, as a script for the sqlite3 command: what this process ran, then the
    // statements it handed to the query process (`elsewhere`: those the work built that carry a stored condition).
    QString record(const char *name, const std::function<void()> &work, const Statements &elsewhere)
    {
        bench::StatementRecorder &recorder = bench::StatementRecorder::instance();
        recorder.start();
        work();
        recorder.stop();
        if (elsewhere)
            for (const SpyQuery::Statement &statement : elsewhere())
                if (statement.stored && statement.runnable && !recorder.addRunElsewhere(file, statement.sql, statement.binds))
                    qFatal("a statement of the query process does not prepare");
        const QString script = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".sql"));
        recorder.save(script);
        std::printf("%s: %lld statements recorded here, %lld in the query process\n", name,
                    static_cast<long long>(recorder.count()), static_cast<long long>(recorder.countElsewhere()));
        return script;
    }

    bench::Timing peer(const QString &script)
    {
        return bench::timeCommand(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), file}, script);
    }
};

void compare(Project &p, const char *name, double limit, const std::function<void()> &work, const Statements &elsewhere = {})
{
    const QString script = p.record(name, work, elsewhere);
    const bench::Medians m = bench::interleaved(name, kRounds, [&] { return bench::timeHere(work); },
                                                [&] { return p.peer(script); });
    bench::printRatio(name, m.ours, m.peer);
    std::printf("  (at most %.1f)\n", limit);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    mSPY::CreateHeadingMaps();
    bench::StatementRecorder::instance().install();
    Project p;
    if (!p.make())
        qFatal("could not make the spy project");
    std::printf("%d URLs, 5000 anchor texts, %d groups\n", urlCount(), kGroups);

    cLSTAnalyze list;
    list.resize(360, 400);
    list.onGetDB = [&p] { return p.db.get(); };
    list.setSortedColumn(1);
    list.show();
    QApplication::processEvents();

    compare(p, "analyze_library", 1.5, [&] { list.Analyze(QStringLiteral("Anchor Text"), SpyQuery(nullptr)); });

    FilterDetails smart(QStringLiteral("Smart"), true, {QStringLiteral("url")},
                        QStringLiteral("title  LIKE '%garden%' OR pageRank  > 4"));
    auto smartSearch = [&smart] {
        SpyQuery query(&smart);
        spyfilters::FilterCriteria search{{{QStringLiteral("url"), spyfilters::Kind::String, spyfilters::op::Contains,
                                            QStringLiteral("site1")}},
                                          true};
        query.narrow(search);
        return query;
    };
    compare(
        p, "analyze_smart_search", 1.5, [&] { list.Analyze(QStringLiteral("Anchor Text"), smartSearch()); },
        [&] { return std::vector{list.AnalysisStatement(QStringLiteral("Anchor Text"), smartSearch())}; });

    compare(
        p, "group_badges", 1.2,
        [&] {
            cLibraryListbox groups;
            groups.resize(220, 41 * 22);
            groups.onGetDb = [&p] { return p.db.get(); };
            groups.show();
            // The opening asks for every row's count, counted off the main thread; the paint shows them.
            platform::waitUntil([&groups] { return !groups.CountsPending(); });
            groups.viewport()->grab();
        },
        [&] {
            // Each smart group's count, as the list asks for it.
            std::vector<SpyQuery::Statement> counts;
            for (const FilterDetails &group : p.db->GroupLoadGroups())
                counts.push_back(SpyQuery(&group).count());
            return counts;
        });

    list.Analyze(QStringLiteral("Anchor Text"), SpyQuery(nullptr));
    std::vector<double> frames;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        list.viewport()->repaint();
        frames.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    bench::printRatio("analyze_repaint_frame", bench::median(frames), 0.016);
    std::printf("  (at most 1)\n");
    return 0;
}
