// The SQL functions every connection has replaced by checked stand-ins (instr, replace, the trims, LIKE,
// GLOB), over 50,000 rows of page-title-like text, against SQLite's own functions on a plain connection to
// the same file. Each query runs read-only (a stored condition) and as the code's own SQL.
//
// Fair comparison: the same query text on the same file, both sides reading it from the page cache after a
// warm-up run; the plain side is a connection opened with the C API, where SQLite's built-in functions run.
// Both run `kRounds` times in turn and the medians are compared. Build with -DORVANTA_BENCH=ON; not run by CI.
#include "Comparison.h"

#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int kRows = 50000;
constexpr int kRounds = 7;

QString makeTitle(std::mt19937 &random)
{
    static const char *const words[] = {"organic", "tomato", "soup", "with", "basil", "garden", "fresh", "recipe",
                                        "the",     "best",   "and",  "for",  "home",  "Straße", "café",  "日本"};
    QString title = QStringLiteral("  ");
    for (int n = 4 + int(random() % 8); n > 0; --n)
        title += QString::fromUtf8(words[random() % std::size(words)]) + QLatin1Char(' ');
    return title + QStringLiteral("- shop ");
}

// Runs the query on the plain connection to its end; the number of rows.
[[gnu::noinline]] qint64 runPlain(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "plain: %s\n", sqlite3_errmsg(db));
        return -1;
    }
    qint64 rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(statement);
    return rows;
}

[[gnu::noinline]] qint64 runOurs(platform::SQLiteDatabase &db, const QString &sql)
{
    const std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(sql);
    if (!rs) {
        std::fprintf(stderr, "ours: %s\n", qPrintable(db.ErrorMessage()));
        return -1;
    }
    return rs->RecordCount();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("functions.sqlite"));
    platform::SQLiteDatabase db;
    db.SetDatabaseFile(path);
    if (!db.CreateDatabaseFile() || !db.SQLExecute(QStringLiteral("CREATE TABLE urls (urlid INTEGER PRIMARY KEY, title)"))) {
        std::fprintf(stderr, "%s\n", qPrintable(db.ErrorMessage()));
        return 1;
    }
    std::mt19937 random(20261230);
    for (int i = 0; i < kRows; ++i)
        db.SQLExecute(QStringLiteral("INSERT INTO urls (title) VALUES (?)"), {makeTitle(random)});
    db.Commit();

    sqlite3 *plain = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;

    struct Query
    {
        const char *what;
        const char *sql;
    };
    // A count over every row keeps the result small: the work measured is the function's.
    const Query queries[] = {
        {"instr", "SELECT count(*) FROM urls WHERE instr(title, 'basil') > 0"},
        {"replace", "SELECT count(*) FROM urls WHERE length(replace(title, 'soup', 'broth')) > 40"},
        {"trim", "SELECT count(*) FROM urls WHERE length(trim(title, ' -shop')) > 30"},
        {"ltrim", "SELECT count(*) FROM urls WHERE length(ltrim(title, ' ')) > 30"},
        {"rtrim", "SELECT count(*) FROM urls WHERE length(rtrim(title, ' -shop')) > 30"},
        {"like", "SELECT count(*) FROM urls WHERE title LIKE '%tomato soup%'"},
        {"glob", "SELECT count(*) FROM urls WHERE title GLOB '*[Bb]asil*'"},
    };
    // "--once NAME [read-only]": each side runs that query once, as the code's own SQL or read-only, for an
    // instruction count (valgrind --tool=callgrind --toggle-collect='*runOurs*' or '*runPlain*').
    const QStringList arguments = app.arguments();
    const qsizetype once = arguments.indexOf(QStringLiteral("--once"));
    db.SetReadOnly(once > 0 && arguments.contains(QStringLiteral("read-only")));
    for (const Query &q : queries) {
        if (once > 0) {
            if (once + 1 < arguments.size() && arguments.at(once + 1) == QLatin1String(q.what)) {
                runOurs(db, QString::fromLatin1(q.sql));
                runPlain(plain, q.sql);
            }
            continue;
        }
        for (const bool readOnly : {true, false}) {
            const QString sql = QString::fromLatin1(q.sql);
            const QByteArray utf8 = sql.toUtf8();
            db.SetReadOnly(readOnly);
            const qint64 ours = runOurs(db, sql);
            const qint64 theirs = runPlain(plain, utf8); // warm-up, and both must agree
            if (ours < 0 || ours != theirs) {
                std::fprintf(stderr, "%s: %lld rows, SQLite's own %lld\n", q.what, ours, theirs);
                return 1;
            }
            const QByteArray name = QByteArray(q.what) + (readOnly ? "_read_only" : "_own_sql");
            const bench::Medians m = bench::interleaved(
                name.constData(), kRounds,
                [&] { return bench::timeHere([&] { runOurs(db, sql); }); },
                [&] { return bench::timeHere([&] { runPlain(plain, utf8); }); });
            bench::printRatio(name.constData(), m.ours, m.peer);
        }
    }
    db.SetReadOnly(false);
    sqlite3_close(plain);
    return 0;
}
