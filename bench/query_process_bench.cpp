// What a statement of SQL read from a file costs in its process (platform::QueryProcess, orvanta-query) against the
// same statement on a read-only connection in the application's own process, as it ran before, over a generated spy
// project of 100,000 URLs with all 28 columns filled: a group's count, a selection's read of every row and column, a count list's grouping, the counts of 100 and 500 groups in a row, and the start of a process. Five rounds in turn, medians compared.
// A stored condition of 16,888,903 characters ("urlid + 0 IN (0, 1, …, 1999999)") is timed too: the application's own
// handling of it before the process's limit starts (SpyQuery's check and statement), a character at a time, and the
// whole count at a limit of 1,000 ms, which must end within its limit and about a second.
// Build with -DORVANTA_BENCH=ON; not run by CI. ORVANTA_BENCH_URLS sets the URL count (100000).
#include "Comparison.h"

#include <spy/filters/SpyQuery.h>
#include <spy/window/SpySampleProject.h>

#include <db/DBAnalyze.h>
#include <db/records/FilterDetails.h>
#include <db/records/mSPY.h>
#include <platform/FolderItem.h>
#include <platform/QueryProcess.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRounds = 5;

int urlCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ORVANTA_BENCH_URLS", &ok);
    return ok && n > 0 ? n : 100000;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    mSPY::CreateHeadingMaps();
    QTemporaryDir dir;
    {
        DBAnalyze db;
        db.NewDB(QStringLiteral("spy.orvp"), platform::FolderItem(dir.path()));
        db.setInHibitMsgBox(true);
        SpySampleProject::fill(db, urlCount(), 7, QDateTime::currentDateTime(), SpySampleProject::isoCountries());
        if (db.LastErrorCode() != 0)
            qFatal("could not make the spy project");
        db.CommitDB();
    }
    const QString file = dir.filePath(QStringLiteral("spy.orvp"));
    std::printf("%d URLs, 28 columns\n", urlCount());

    platform::SQLiteDatabase own;
    own.SetDatabaseFile(file);
    if (!own.Connect())
        qFatal("could not open the spy project");
    own.SQLExecute(QStringLiteral("PRAGMA cache_size=-65536"));
    own.SetReadOnly(true);
    platform::QueryProcess process(file);

    // Each statement holds its condition as a group's does, "(…)" after WHERE, which the process reads alone first.
    const auto spanOf = [](const QString &sql) {
        const qsizetype at = sql.indexOf(QLatin1String("WHERE (")) + 7;
        return platform::ConditionSpan{at, sql.indexOf(QLatin1Char(')'), at) - at};
    };
    struct Case
    {
        const char *name;
        QString sql;
        int rows; // at least
    };
    const Case cases[] = {
        {"count", QStringLiteral("SELECT count(*) FROM urls WHERE (url  LIKE '%a%' AND pageRank  > 2)"), 1},
        {"read_all_rows",
         QStringLiteral("SELECT * FROM urls WHERE (pageRank  >= 0 OR pageRank IS NULL)"), urlCount()},
        {"analysis", QStringLiteral("SELECT country, count(*) FROM urls WHERE (pageRank  >= 0) GROUP BY country COLLATE NOCASE"), 2},
    };
    for (const Case &c : cases) {
        int inProcess = 0, inItsOwn = 0;
        const bench::Medians m = bench::interleaved(
            c.name, kRounds,
            [&] {
                return bench::timeHere([&] {
                    const platform::QueryProcess::Result result = process.Select(c.sql, {}, 0, nullptr, -1, spanOf(c.sql));
                    inItsOwn = result.ok ? result.rows->RecordCount() : -1;
                });
            },
            [&] {
                return bench::timeHere([&] {
                    std::unique_ptr<platform::RecordSet> rs = own.SQLSelect(c.sql);
                    inProcess = rs ? rs->RecordCount() : -1;
                });
            });
        if (inProcess != inItsOwn || inItsOwn < c.rows)
            std::printf("%s: %d rows in the process, %d in ours\n", c.name, inItsOwn, inProcess);
        bench::printRatio(c.name, m.ours, m.peer);
    }
    // A window's groups counted one after another, as its count run does: 100 and 500 conditions.
    for (const int groups : {100, 500}) {
        QStringList conditions;
        for (int g = 0; g < groups; ++g)
            conditions << QStringLiteral("SELECT count(*) FROM urls WHERE (pageRank  > %1 AND incomingLinks  < %2)").arg(g % 10).arg(g * 7);
        const QString what = QStringLiteral("counts_%1_groups").arg(groups);
        const bench::Medians m = bench::interleaved(
            what.toUtf8().constData(), kRounds,
            [&] {
                return bench::timeHere([&] {
                    for (const QString &sql : conditions)
                        process.Select(sql, {}, 10000, nullptr, -1, spanOf(sql));
                });
            },
            [&] {
                return bench::timeHere([&] {
                    for (const QString &sql : conditions)
                        own.SQLSelect(sql);
                });
            });
        bench::printRatio(what.toUtf8().constData(), m.ours, m.peer);
    }
    // A group's condition of 16.9 million characters: the application's own work on it, then the whole count.
    {
        QStringList values;
        for (int v = 0; v < 2000000; ++v)
            values << QString::number(v);
        const QString condition = QStringLiteral("urlid + 0 IN (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        const FilterDetails group(QStringLiteral("Long"), true, {QStringLiteral("url")}, condition);
        std::vector<double> handling, whole;
        for (int i = 0; i < kRounds; ++i) {
            SpyQuery::Statement statement;
            handling.push_back(bench::timeHere([&] { statement = SpyQuery(&group).count(); }).wall);
            platform::QueryProcess::Result result;
            whole.push_back(bench::timeHere([&] {
                                statement = SpyQuery(&group).count();
                                result = process.Select(statement.sql, statement.binds, 1000, nullptr, 1, statement.condition);
                            }).wall);
            if (statement.refused() || (!result.ok && result.code != 9))
                std::printf("long condition: %s\n", qPrintable(statement.refused() ? statement.refusal : result.message));
        }
        std::printf("long condition (%lld characters): the application's handling %.1f ns a character, the whole count "
                    "at a limit of 1000 ms %.0f ms\n",
                    static_cast<long long>(condition.size()), bench::median(handling) * 1e9 / double(condition.size()),
                    bench::median(whole) * 1000);
    }
    // A window's first statement starts its process.
    std::vector<double> starts;
    for (int i = 0; i < kRounds; ++i) {
        platform::QueryProcess fresh(file);
        starts.push_back(bench::timeHere([&] { fresh.Select(QStringLiteral("SELECT 1"), {}, 0); }).wall);
    }
    std::printf("process start and first statement: %.1f ms\n", bench::median(starts) * 1000);
    return 0;
}
