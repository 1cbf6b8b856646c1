#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace platform {

class RecordSet;
namespace sqlitedetail {
struct Connection;
}

// One SQL statement run with new bound values each time (a loop of inserts). Made by
// SQLiteDatabase::Prepare. SQLExecute compiles the statement once and reuses it; SQLSelect compiles
// per run, because an editable result needs its own form of the query. Outcomes are kept on the database like its own statements; once
// the database is closed every run fails cleanly, and after a reconnect the statement compiles anew.
class SQLitePreparedStatement final
{
public:
    SQLitePreparedStatement(const QString &sql, std::weak_ptr<sqlitedetail::Connection> connection);
    ~SQLitePreparedStatement();
    SQLitePreparedStatement(const SQLitePreparedStatement &) = delete;
    SQLitePreparedStatement &operator=(const SQLitePreparedStatement &) = delete;

    QString sql() const { return m_sql; }
    // Sets the value of a parameter (0-based) for the next runs.
    void Bind(int index, const QVariant &value);
    void ClearBinds() { m_binds.clear(); }

    // Runs with the values given, or with those set by Bind when binds is empty.
    bool SQLExecute(const QVariantList &binds = {});
    std::unique_ptr<RecordSet> SQLSelect(const QVariantList &binds = {});

private:
    struct Compiled;

    QString m_sql;
    std::unique_ptr<Compiled> m_compiled; // for SQLExecute; tied to one open of the connection
    std::weak_ptr<sqlitedetail::Connection> m_connection;
    QVariantList m_binds;
};

} // namespace platform
