#pragma once

#include <QString>

#include <sqlite3.h>

#include <memory>

namespace testsupport {

// SQLite's own answer to whether a condition stays one expression where it is pasted: between "0 AND (" and ")", and
// between "(" and ") AND 0", a text that stays inside its parentheses gives no row, whereas one that closes them,
// adds an arm, comments out or ends the rest gives rows of its own or runs a second statement. A statement SQLite
// refuses (a syntax error) gives nothing either.
class SQLiteOneExpression
{
public:
    SQLiteOneExpression()
    {
        sqlite3 *db = nullptr;
        sqlite3_open(":memory:", &db);
        m_db.reset(db);
        sqlite3_exec(db, "CREATE TABLE urls(urlid INTEGER PRIMARY KEY, pageRank INTEGER, title TEXT, url TEXT);"
                         "INSERT INTO urls VALUES(1, 2, 'a', 'http://a/'), (2, 5, 'b', 'http://b/')",
                     nullptr, nullptr, nullptr);
        // A condition that works for long (a recursive arm) is cut short: an arm shows its rows at once.
        sqlite3_progress_handler(db, 1000000, [](void *) { return 1; }, nullptr);
    }

    // Whether SQLite runs the condition as one expression in both places.
    bool staysOneExpression(const QString &condition) const
    {
        for (const QString &sql : {QStringLiteral("SELECT urlid FROM urls WHERE 0 AND (") + condition + QLatin1Char(')'),
                                   QStringLiteral("SELECT urlid FROM urls WHERE (") + condition + QStringLiteral(") AND 0")}) {
            const QByteArray utf8 = sql.toUtf8();
            sqlite3_stmt *raw = nullptr;
            const char *tail = nullptr;
            if (sqlite3_prepare_v2(m_db.get(), utf8.constData(), int(utf8.size()), &raw, &tail) != SQLITE_OK)
                continue; // refused whole: no row
            const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
            if (!raw || tail != utf8.constData() + utf8.size() || sqlite3_bind_parameter_count(raw) != 0)
                return false; // cut short (a NUL), a second statement, or values of the statement's taken
            if (sqlite3_step(raw) == SQLITE_ROW)
                return false;
        }
        return true;
    }

private:
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> m_db{nullptr, &sqlite3_close};
};

} // namespace testsupport
