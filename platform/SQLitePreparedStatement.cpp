/*
 * Runs one SQL text repeatedly on a connection it holds only weakly, so it does not keep that
 * connection alive. Both run methods lock the pointer first and take the values passed in, or the
 * ones stored by Bind if none are passed. SQLExecute keeps its compiled statement between runs,
 * while SQLSelect hands the text to the connection and gives the RecordSet shared ownership of
 * rows and connection.
 */
#include "SQLitePreparedStatement.h"

#include "RecordSet.h"
#include "SQLiteConnection_p.h"

namespace platform {

struct SQLitePreparedStatement::Compiled
{
    sqlitedetail::StatementHandle statement;
    quint64 generation = 0;
    QString text; // the one statement it runs, as a replay would run it again
};

SQLitePreparedStatement::SQLitePreparedStatement(const QString &sql, std::weak_ptr<sqlitedetail::Connection> connection)
    : m_sql(sql)
    , m_connection(std::move(connection))
{
}

SQLitePreparedStatement::~SQLitePreparedStatement() = default;

void SQLitePreparedStatement::Bind(int index, const QVariant &value)
{
    if (index < 0)
        return;
    // Gaps become invalid values: Bind(2, x) on an empty list leaves three entries, the first two
    // invalid.
    while (m_binds.size() <= index)
        m_binds.append(QVariant());
    m_binds[index] = value;
}

bool SQLitePreparedStatement::SQLExecute(const QVariantList &binds)
{
    std::shared_ptr<sqlitedetail::Connection> c = m_connection.lock();
    if (!c)
        return false;
    if (!c->handle) {
        c->setError(SQLITE_MISUSE, QStringLiteral("The database is not open"));
        return false;
    }
    const QVariantList &values = binds.isEmpty() ? m_binds : binds;
    c->clearError();
    // A differing generation means the statement belongs to an earlier open of the connection, so
    // it is dropped before compiling again.
    if (!m_compiled || m_compiled->generation != c->generation) {
        m_compiled.reset();
        const QByteArray utf8 = m_sql.toUtf8();
        int offset = 0;
        int bindIndex = 0;
        sqlitedetail::StatementHandle statement = c->prepare(utf8, &offset, {}, &bindIndex);
        // No statement without an error code counts as success: there was nothing to run.
        if (!statement)
            return c->errorCode == 0;
        QString text = QString::fromUtf8(sqlite3_sql(statement.get()));
        m_compiled = std::make_unique<Compiled>(Compiled{std::move(statement), c->generation, std::move(text)});
    }
    sqlite3_stmt *statement = m_compiled->statement.get();
    // SQLite refuses new bindings on a statement that is still mid-run, so the reset comes first.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (int i = 1; i <= sqlite3_bind_parameter_count(statement); ++i) {
        // Parameters without a value get an invalid QVariant, and surplus values are ignored.
        const QVariant value = i - 1 < values.size() ? values.at(i - 1) : QVariant();
        if (!sqlitedetail::bindValue(statement, i, value)) {
            c->setError(SQLITE_MISMATCH, QStringLiteral("Unsupported value type for parameter %1").arg(i));
            return false;
        }
    }
    const sqlitedetail::SpokenStatement spoken{m_compiled->text, values};
    const bool ok = c->run(statement, nullptr, nullptr, &spoken);
    sqlite3_reset(statement); // releases the statement's locks until its next run
    return ok;
}

std::unique_ptr<RecordSet> SQLitePreparedStatement::SQLSelect(const QVariantList &binds)
{
    std::shared_ptr<sqlitedetail::Connection> c = m_connection.lock();
    if (!c)
        return {};
    std::unique_ptr<sqlitedetail::ResultRows> rows = c->select(m_sql, binds.isEmpty() ? m_binds : binds);
    if (!rows)
        return {};
    return std::make_unique<RecordSet>(std::shared_ptr<sqlitedetail::ResultRows>(std::move(rows)), c);
}

} // namespace platform
