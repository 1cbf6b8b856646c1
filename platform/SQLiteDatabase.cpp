#include "SQLiteDatabase.h"

#include "DatabaseRecord.h"
#include "Dictionary.h"
#include "RecordSet.h"
#include "SQLiteConnection_p.h"
#include "SQLitePattern_p.h"
#include "SQLitePreparedStatement.h"

#include <QFileInfo>

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

using sqlitedetail::Connection;

namespace {

// What SQL read from a file may call: SQLite's own text, number, date, aggregate and window functions,
// enough for any condition over stored columns. Everything else is refused: extension loading, the
// tokenizer, blob makers, connection state and any function added to SQLite or the connection later.
bool allowedFunction(const char *name)
{
    static const char *const allowed[] = {
        // text and numbers
        "abs", "char", "coalesce", "concat", "concat_ws", "format", "glob", "hex", "ifnull", "iif", "instr",
        "length", "like", "likelihood", "likely", "lower", "ltrim", "max", "min", "nullif", "octet_length",
        "printf", "quote", "random", "replace", "round", "rtrim", "sign", "soundex", "substr", "substring", "trim",
        "typeof", "unhex", "unicode", "unlikely", "upper",
        // aggregates
        "avg", "count", "group_concat", "string_agg", "sum", "total",
        // dates and times
        "date", "time", "datetime", "julianday", "unixepoch", "strftime", "timediff", "current_date",
        "current_time", "current_timestamp",
        // mathematics
        "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "ceil", "ceiling", "cos", "cosh", "degrees",
        "exp", "floor", "ln", "log", "log10", "log2", "mod", "pi", "pow", "power", "radians", "sin", "sinh",
        "sqrt", "tan", "tanh", "trunc",
        // window functions
        "row_number", "rank", "dense_rank", "percent_rank", "cume_dist", "ntile", "lag", "lead", "first_value",
        "last_value", "nth_value"};
    if (!name)
        return false;
    for (const char *candidate : allowed) {
        if (sqlite3_stricmp(name, candidate) == 0)
            return true;
    }
    return false;
}

// Lets a statement be prepared only when it reads. Used for SQL text that arrives inside a file
// (saved filters and groups), which must not write, attach other files or change settings.
int readOnlyAuthorizer(void *, int action, const char *, const char *detail2, const char *, const char *)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION: // detail2 is the function's name
        return allowedFunction(detail2) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

// Virtual-machine steps between two calls of the progress handler. A row of a scan takes about ten, so a
// costly expression is looked at every ten rows or so; reading the clock that often costs nothing measurable.
constexpr int kStepsPerCheck = 100;

// Stops the running statement once it used up its steps or its time (the handler runs only while read-only).
int stopAtLimits(void *connection)
{
    auto *c = static_cast<Connection *>(connection);
    if (c->memory.over) {
        c->stopped = Connection::Stop::Memory;
        return 1;
    }
    if (c->stepLimit > 0) {
        c->stepsLeft -= kStepsPerCheck;
        if (c->stepsLeft < 0) {
            c->stopped = Connection::Stop::Steps;
            return 1;
        }
    }
    return c->outOfTime() ? 1 : 0;
}

// The longest text or blob a statement may make while read-only. Stored conditions compare page facts
// (titles, addresses, counts); without a cap one printf('%.*c', ...) makes a 900 MB value per row. SQLite
// holds a value it reads to the same cap, so it is above every value a project stores: a spy page's title
// comes uncut from a page of up to 8 MiB, which a single-byte charset can make twice as long in UTF-8.
constexpr int kReadOnlyLengthLimit = SQLiteDatabase::kReadOnlyLengthLimit;

// Puts the read-only authorizer, the step limit and the length cap on the handle, or takes them off. The
// LIKE/GLOB pattern limit stays SQLite's own (50,000 bytes) in both modes: the stand-ins count the work a
// call does, so a long pattern costs only what it compares.
void guardReadOnly(sqlite3 *handle, Connection &c)
{
    sqlite3_set_authorizer(handle, c.readOnly ? readOnlyAuthorizer : nullptr, nullptr);
    // Off, the limit goes back to SQLite's own maximum (a larger request is lowered to it).
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, c.readOnly ? kReadOnlyLengthLimit : std::numeric_limits<int>::max());
    c.stepsLeft = c.stepLimit;
    sqlite3_progress_handler(handle, c.readOnly ? kStepsPerCheck : 0, c.readOnly ? stopAtLimits : nullptr, &c);
}

// The work of a stand-in's call (sqlitedetail::Work, steps of about a nanosecond) counts against the
// statement's virtual-machine steps (about 50 ns each: the default 20 million stop a loop in about a
// second) at this rate, so one costly call ends at the step limit as a costly loop does, and at the time
// limit, looked at on the way.
constexpr std::int64_t kCallStepsPerStep = 16;

// Counts a stand-in's steps against the statement's; false once those are used up.
bool countCallSteps(Connection &c, std::int64_t steps)
{
    if (c.stepLimit <= 0)
        return true;
    c.callSteps += steps;
    c.stepsLeft -= c.callSteps / kCallStepsPerStep;
    c.callSteps %= kCallStepsPerStep;
    if (c.stepsLeft >= 0)
        return true;
    c.stopped = Connection::Stop::Steps;
    return false;
}

// A stand-in's look: an interruption ends any call; read-only, the statement's limits too.
bool callMayGoOn(void *connection, std::int64_t steps)
{
    auto *c = static_cast<Connection *>(connection);
    if (!c->readOnly)
        return !c->interruptRequested.load(std::memory_order_relaxed);
    return countCallSteps(*c, steps) && !c->mustStop();
}

// Runs SQLite's own printf() for its stand-in on a private in-memory connection, which has the caller's
// length limit. Text and blob arguments are lent, not copied: the call ends before the caller's values can
// change.
//
// SQLite's printf() gives NULL both for an empty result and for one past the length limit; the second must
// fail with SQLITE_TOOBIG, as every other maker of a long value fails. So the format runs with one character
// put before it, under a limit one above the caller's: that gives the character and the result, or NULL
// exactly when the result alone passes the caller's limit.
class BuiltinPrintf
{
public:
    void call(sqlite3_context *context, const char *name, int argc, sqlite3_value **argv)
    {
        sqlite3_stmt *statement = statementFor(name, argc);
        if (!statement) {
            sqlite3_result_error(context, m_helper ? sqlite3_errmsg(m_helper.get()) : "out of memory", -1);
            return;
        }
        const int limit = sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
        const int helperLimit = limit < std::numeric_limits<int>::max() ? limit + 1 : limit;
        if (helperLimit != m_lengthLimit) {
            sqlite3_limit(m_helper.get(), SQLITE_LIMIT_LENGTH, helperLimit);
            m_lengthLimit = helperLimit;
        }
        // The format as the text SQLite reads it (a number or a blob too), after the character.
        const auto *format = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        if (!format) {
            sqlite3_result_null(context); // as SQLite's own: no format, no text
            return;
        }
        m_format.assign(1, 'x').append(format, size_t(sqlite3_value_bytes(argv[0])));
        sqlite3_bind_text64(statement, 1, m_format.data(), m_format.size(), SQLITE_STATIC, SQLITE_UTF8);
        for (int i = 1; i < argc; ++i) {
            sqlite3_value *value = argv[i];
            switch (sqlite3_value_type(value)) {
            case SQLITE_TEXT: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
                sqlite3_bind_text(statement, i + 1, text, sqlite3_value_bytes(value), SQLITE_STATIC);
                break;
            }
            case SQLITE_BLOB:
                if (const int bytes = sqlite3_value_bytes(value); bytes > 0)
                    sqlite3_bind_blob(statement, i + 1, sqlite3_value_blob(value), bytes, SQLITE_STATIC);
                else
                    sqlite3_bind_zeroblob(statement, i + 1, 0); // an empty blob, not a NULL
                break;
            default:
                sqlite3_bind_value(statement, i + 1, value);
            }
        }
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_ROW) {
            sqlite3_result_error(context, sqlite3_errmsg(m_helper.get()), -1);
            sqlite3_result_error_code(context, rc);
        } else if (sqlite3_column_type(statement, 0) == SQLITE_NULL) {
            sqlite3_result_error_toobig(context);
        } else if (const int bytes = sqlite3_column_bytes(statement, 0); bytes <= 1) {
            // Empty: NULL or '' as SQLite's own makes it (a conversion that appends nothing still makes
            // text), so the format runs once more as it stands; it makes nothing, so this costs little.
            sqlite3_reset(statement);
            sqlite3_bind_text(statement, 1, format, sqlite3_value_bytes(argv[0]), SQLITE_STATIC);
            if (sqlite3_step(statement) == SQLITE_ROW)
                sqlite3_result_value(context, sqlite3_column_value(statement, 0));
            else
                sqlite3_result_error(context, sqlite3_errmsg(m_helper.get()), -1);
        } else {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            sqlite3_result_text(context, text + 1, bytes - 1, SQLITE_TRANSIENT);
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement); // lets go of the lent arguments
    }

private:
    sqlite3_stmt *statementFor(const char *name, int argc)
    {
        if (!m_helper) {
            sqlite3 *raw = nullptr;
            const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            m_helper.reset(raw);
            if (rc != SQLITE_OK) {
                m_helper.reset();
                return nullptr;
            }
        }
        sqlitedetail::StatementHandle &kept = m_statements[{name, argc}];
        if (!kept) {
            QByteArray sql = QByteArray("SELECT ") + name + '(';
            for (int i = 1; i <= argc; ++i)
                sql += (i > 1 ? ",?" : "?") + QByteArray::number(i);
            sql += ')';
            sqlite3_stmt *raw = nullptr;
            sqlite3_prepare_v2(m_helper.get(), sql.constData(), int(sql.size()), &raw, nullptr);
            kept.reset(raw);
        }
        return kept.get();
    }

    int m_lengthLimit = -1; // the helper's limit, as last set
    std::string m_format;   // the marked format of the running call
    // Declared first, destroyed last: the statements are finalised before their connection closes.
    sqlitedetail::ConnectionHandle m_helper;
    // By the stand-in's name (one constant text each) and argument count.
    std::map<std::pair<const char *, int>, sqlitedetail::StatementHandle> m_statements;
};

// Stand-ins, put on each connection in place of SQLite's own functions one call of which can cost much
// while read-only; each gives SQLite's own results, and costs about what SQLite's own does (it is the code's
// own SQL's function too: SQLite cannot give a replaced function back).
// - printf() and format() give NULL, not an error, for a result past the length limit, so a condition
//   over them would quietly select nothing; the stand-in runs SQLite's own on a private connection and fails
//   such a call with SQLITE_TOOBIG (an empty result stays NULL). One call can take a tenth of a second (a
//   16 MiB text): a statement out of time makes no further call.
// - like(), glob(), instr(), replace() compare a pattern at each place of a value, trim() and its kin each
//   character trimmed with each of a set: one call can cost value bytes × pattern bytes (a 50,000-byte LIKE
//   pattern over a 4 MiB value ran for minutes). They are computed here as SQLite computes them
//   (SQLitePattern_p.cpp), counting the comparisons they make; while read-only that work counts against the
//   statement's steps and the clock is looked at on the way, so a costly call ends at the statement's limits.
//   The clock is looked at once a call has done 65,536 steps, not at each call: a LIKE over 100,000 short
//   titles reads no clock of its own. At the same looks, in any mode, an Interrupt() ends the call: SQLite's
//   own flag reaches only its loop, and a closing window waits for the call.
class CheckedFunction
{
public:
    enum class Kind { Printf, Like, Glob, Instr, Replace, Trim, LeftTrim, RightTrim };

    CheckedFunction(const char *name, Kind kind, Connection &connection, std::shared_ptr<BuiltinPrintf> printf)
        : m_name(name), m_kind(kind), m_connection(connection), m_printf(std::move(printf))
    {
    }

    static void call(sqlite3_context *context, int argc, sqlite3_value **argv)
    {
        static_cast<CheckedFunction *>(sqlite3_user_data(context))->run(context, argc, argv);
    }
    static void destroy(void *self) { const std::unique_ptr<CheckedFunction> owned(static_cast<CheckedFunction *>(self)); }

private:
    void run(sqlite3_context *context, int argc, sqlite3_value **argv)
    {
        if (m_kind == Kind::Printf) {
            if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL)
                sqlite3_result_null(context); // as SQLite's own: no format, no text
            else if (m_connection.mustStop())
                interrupted(context);
            else
                m_printf->call(context, m_name, argc, argv);
            return;
        }
        // The others look at an interruption and the clock themselves once they have done much; a short call
        // needs no look (the progress handler and SQLite's own loop look between calls).
        const bool limited = m_connection.readOnly;
        sqlitedetail::Work work(&callMayGoOn, &m_connection);
        switch (m_kind) {
        case Kind::Printf:
            break;
        case Kind::Like:
        case Kind::Glob:
            sqlitedetail::patternFunction(context, argc, argv, m_kind == Kind::Glob, work);
            break;
        case Kind::Instr:
            sqlitedetail::instrFunction(context, argv, work);
            break;
        case Kind::Replace:
            sqlitedetail::replaceFunction(context, argv, work);
            break;
        case Kind::Trim:
        case Kind::LeftTrim:
        case Kind::RightTrim:
            sqlitedetail::trimFunction(context, argv, m_kind == Kind::Trim ? 3 : m_kind == Kind::LeftTrim ? 1 : 2, work);
            break;
        }
        if (work.stopped())
            interrupted(context);
        else if (limited)
            countCallSteps(m_connection, work.unlooked()); // past the limit: the progress handler stops next
    }

    static void interrupted(sqlite3_context *context)
    {
        sqlite3_result_error(context, "interrupted", -1);
        sqlite3_result_error_code(context, SQLITE_INTERRUPT);
    }

    const char *m_name;
    Kind m_kind;
    Connection &m_connection; // owns the handle this function is put on, so it outlives every call
    std::shared_ptr<BuiltinPrintf> m_printf;
};

void checkCostlyFunctions(sqlite3 *handle, Connection &c)
{
    using Kind = CheckedFunction::Kind;
    struct Function
    {
        const char *name;
        int argc; // -1: any number
        Kind kind;
    };
    // like(pattern, value[, escape]), glob(pattern, value); instr(value, pattern), replace(value, pattern, by),
    // trim(value, characters).
    static const Function functions[] = {
        {"printf", -1, Kind::Printf}, {"format", -1, Kind::Printf},   {"like", 2, Kind::Like},
        {"like", 3, Kind::Like},      {"glob", 2, Kind::Glob},        {"instr", 2, Kind::Instr},
        {"replace", 3, Kind::Replace}, {"trim", 2, Kind::Trim},       {"ltrim", 2, Kind::LeftTrim},
        {"rtrim", 2, Kind::RightTrim}};
    const auto printf = std::make_shared<BuiltinPrintf>();
    for (const Function &f : functions) {
        auto function = std::make_unique<CheckedFunction>(f.name, f.kind, c, printf);
        sqlite3_create_function_v2(handle, f.name, f.argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   function.release(), &CheckedFunction::call, nullptr, nullptr, &CheckedFunction::destroy);
    }
}

QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// SQLite's allocator can be wrapped only before SQLite's first use: at start-up, and again (to no effect
// once done) by each database made.
[[maybe_unused]] const bool s_memoryMetered = sqlitedetail::installMemoryMeter();

} // namespace

SQLiteDatabase::SQLiteDatabase()
    : m_connection(std::make_shared<Connection>())
{
    sqlitedetail::installMemoryMeter();
}

SQLiteDatabase::~SQLiteDatabase()
{
    Close();
}

void SQLiteDatabase::SetDatabaseFile(const QString &path)
{
    if (path == m_path)
        return;
    Close();
    m_path = path;
}

bool SQLiteDatabase::open(int flags)
{
    Connection &c = *m_connection;
    if (m_path.isEmpty()) {
        c.setError(SQLITE_MISUSE, QStringLiteral("No database file is set"));
        return false;
    }
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFileInfo(m_path).absoluteFilePath().toUtf8().constData(), &raw, flags, nullptr);
    sqlitedetail::ConnectionHandle handle(raw);
    if (rc != SQLITE_OK) {
        c.setError(rc & 0xff, raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    // Text in double quotes is a name, never a value: a misspelt column must fail, not match text.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_extended_result_codes(raw, 0);
    sqlite3_busy_timeout(raw, m_busyTimeout);
    checkCostlyFunctions(raw, c);
    guardReadOnly(raw, c);

    // SQLite reads the file lazily; reading the schema now tells a foreign file (26) at connect time.
    char *message = nullptr;
    const int check = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &message);
    if (check != SQLITE_OK) {
        c.setError(check & 0xff, QString::fromUtf8(message ? message : sqlite3_errstr(check)));
        sqlite3_free(message);
        return false;
    }
    c.clearStatements();
    c.handle = std::move(handle);
    ++c.generation;
    c.clearError();
    return true;
}

bool SQLiteDatabase::Connect()
{
    if (IsConnected()) {
        m_connection->clearError();
        return true;
    }
    return open(SQLITE_OPEN_READWRITE);
}

bool SQLiteDatabase::ConnectForReading()
{
    if (IsConnected()) {
        m_connection->clearError();
        return true;
    }
    return open(SQLITE_OPEN_READONLY);
}

bool SQLiteDatabase::CreateDatabaseFile()
{
    if (IsConnected())
        Close();
    if (!m_path.isEmpty() && QFileInfo::exists(m_path)) {
        m_connection->setError(SQLITE_CANTOPEN, QStringLiteral("The database file exists already"));
        return false;
    }
    return open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void SQLiteDatabase::Close()
{
    m_connection->clearStatements(); // finalised first: the connection then closes at once
    m_connection->handle.reset();
    m_connection->forgetReplay(); // closing rolled the transaction back
}

bool SQLiteDatabase::IsConnected() const
{
    return m_connection->handle != nullptr;
}

bool SQLiteDatabase::AutoCommit() const
{
    return m_connection->autoCommit;
}

void SQLiteDatabase::SetAutoCommit(bool autoCommit)
{
    m_connection->autoCommit = autoCommit;
}

void SQLiteDatabase::SetBusyTimeout(int milliseconds)
{
    m_busyTimeout = qMax(0, milliseconds);
    if (IsConnected())
        sqlite3_busy_timeout(m_connection->handle.get(), m_busyTimeout);
}

void SQLiteDatabase::SetReadOnly(bool readOnly)
{
    m_connection->readOnly = readOnly;
    if (IsConnected())
        guardReadOnly(m_connection->handle.get(), *m_connection);
}

bool SQLiteDatabase::ReadOnly() const
{
    return m_connection->readOnly;
}

void SQLiteDatabase::SetReadOnlyStepLimit(qint64 steps)
{
    m_connection->stepLimit = steps;
}

qint64 SQLiteDatabase::ReadOnlyStepLimit() const
{
    return m_connection->stepLimit;
}

void SQLiteDatabase::SetReadOnlyTimeLimit(qint64 milliseconds)
{
    m_connection->timeLimitMs = milliseconds;
}

qint64 SQLiteDatabase::ReadOnlyTimeLimit() const
{
    return m_connection->timeLimitMs;
}

void SQLiteDatabase::SetReadOnlyMemoryLimit(qint64 bytes)
{
    m_connection->memoryLimit = bytes;
}

qint64 SQLiteDatabase::ReadOnlyMemoryLimit() const
{
    return m_connection->memoryLimit;
}

bool SQLiteDatabase::requireOpen()
{
    if (IsConnected())
        return true;
    m_connection->setError(SQLITE_MISUSE, QStringLiteral("The database is not open"));
    return false;
}

void SQLiteDatabase::Interrupt()
{
    m_connection->interruptRequested = true; // for the stand-ins, which SQLite's flag does not reach
    if (sqlite3 *handle = m_connection->handle.get())
        sqlite3_interrupt(handle);
}

bool SQLiteDatabase::SQLExecute(const QString &sql, const QVariantList &binds)
{
    return m_connection->execute(sql, binds);
}

std::unique_ptr<RecordSet> SQLiteDatabase::SQLSelect(const QString &sql, const QVariantList &binds)
{
    std::unique_ptr<sqlitedetail::ResultRows> rows = m_connection->select(sql, binds);
    if (!rows)
        return {};
    return std::make_unique<RecordSet>(std::shared_ptr<sqlitedetail::ResultRows>(std::move(rows)), m_connection);
}

bool SQLiteDatabase::SQLSelectEach(const QString &sql, const QVariantList &binds,
                                   const std::function<void(const QStringList &names)> &columns, const RowReader &row)
{
    return m_connection->each(
        sql, binds,
        [&columns](const std::vector<sqlitedetail::ColumnInfo> &info) {
            if (!columns)
                return;
            QStringList names;
            names.reserve(qsizetype(info.size()));
            for (const sqlitedetail::ColumnInfo &column : info)
                names << column.name;
            columns(names);
        },
        row);
}

bool SQLiteDatabase::Compiles(const QString &sql, int &parameters, bool &whole)
{
    if (!requireOpen())
        return false;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    m_connection->clearError();
    const int rc = sqlite3_prepare_v2(m_connection->handle.get(), utf8.constData(), int(utf8.size()), &raw, &tail);
    const sqlitedetail::StatementHandle statement(raw);
    if (rc != SQLITE_OK) {
        m_connection->setErrorFromHandle(rc);
        return false;
    }
    parameters = statement ? sqlite3_bind_parameter_count(statement.get()) : 0;
    whole = statement && tail == utf8.constData() + utf8.size();
    return true;
}

std::unique_ptr<SQLitePreparedStatement> SQLiteDatabase::Prepare(const QString &sql)
{
    if (!requireOpen())
        return {};
    // Compile once here so that a faulty statement is reported now, not at its first run.
    const QByteArray utf8 = sql.toUtf8();
    int offset = 0;
    int bindIndex = 0;
    m_connection->clearError();
    if (!m_connection->prepare(utf8, &offset, {}, &bindIndex)) {
        if (m_connection->errorCode == 0)
            m_connection->setError(SQLITE_MISUSE, QStringLiteral("The text holds no statement"));
        return {};
    }
    return std::make_unique<SQLitePreparedStatement>(sql, m_connection);
}

bool SQLiteDatabase::InsertRecord(const QString &table, const DatabaseRecord &record)
{
    if (record.count() == 0) {
        m_connection->setError(SQLITE_MISUSE, QStringLiteral("The record holds no column"));
        return false;
    }
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (const auto &column : record.columns()) {
        names << quotedName(column.first);
        marks << QStringLiteral("?");
        values << column.second;
    }
    return SQLExecute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quotedName(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                      values);
}

bool SQLiteDatabase::InsertRecord(const QString &table, const Dictionary &columns)
{
    DatabaseRecord record;
    for (int i = 0; i < columns.Count(); ++i)
        record.setValue(columns.Key(i), columns.ValueAt(i));
    return InsertRecord(table, record);
}

qint64 SQLiteDatabase::LastRowID() const
{
    return IsConnected() ? sqlite3_last_insert_rowid(m_connection->handle.get()) : 0;
}

int SQLiteDatabase::Changes() const
{
    return IsConnected() ? sqlite3_changes(m_connection->handle.get()) : 0;
}

bool SQLiteDatabase::Commit()
{
    if (!requireOpen())
        return false;
    sqlitedetail::Connection &c = *m_connection;
    if (sqlite3_get_autocommit(c.handle.get())) {
        c.clearError(); // nothing pending
        return true;
    }
    // The COMMIT's own keeping would empty the log once SQLite has rolled the transaction back.
    sqlitedetail::ReplayLog pending = std::move(c.replay);
    const bool lost = c.replayLost;
    if (SQLExecute(QStringLiteral("COMMIT")))
        return true;
    if (!sqlite3_get_autocommit(c.handle.get())) {
        // Still pending (a busy file): the statements stay kept for the next commit.
        c.replay = std::move(pending);
        return false;
    }
    // SQLite rolled the transaction back as the commit failed (a full disk, a write error): the same statements
    // run again from the same start, so the changes are pending again for a later commit. The commit's failure
    // stays the outcome; InTransaction() tells the caller whether they are pending.
    c.replay = std::move(pending);
    c.keepPendingAfterRollback(c.errorCode, c.errorMessage, lost);
    return false;
}

bool SQLiteDatabase::Rollback()
{
    if (!requireOpen())
        return false;
    if (sqlite3_get_autocommit(m_connection->handle.get())) {
        m_connection->clearError();
        return true;
    }
    return SQLExecute(QStringLiteral("ROLLBACK"));
}

bool SQLiteDatabase::BeginTransaction()
{
    return SQLExecute(QStringLiteral("BEGIN"));
}

quint64 SQLiteDatabase::PendingChangesLost() const
{
    return m_connection ? m_connection->changesLost : 0;
}

bool SQLiteDatabase::InTransaction() const
{
    return IsConnected() && !sqlite3_get_autocommit(m_connection->handle.get());
}

bool SQLiteDatabase::Vacuum()
{
    if (!Commit())
        return false;
    return SQLExecute(QStringLiteral("VACUUM"));
}

QStringList SQLiteDatabase::TableNames()
{
    QStringList names;
    std::unique_ptr<RecordSet> rs = SQLSelect(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    for (; rs && !rs->Eof(); rs->MoveNext())
        names << rs->IdxField(1).StringValue();
    return names;
}

QStringList SQLiteDatabase::FieldNames(const QString &table)
{
    QStringList names;
    std::unique_ptr<RecordSet> rs = SQLSelect(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table});
    for (; rs && !rs->Eof(); rs->MoveNext())
        names << rs->IdxField(1).StringValue();
    return names;
}

QStringList SQLiteDatabase::FieldTypes(const QString &table)
{
    QStringList types;
    std::unique_ptr<RecordSet> rs = SQLSelect(QStringLiteral("SELECT type FROM pragma_table_info(?) ORDER BY cid"), {table});
    for (; rs && !rs->Eof(); rs->MoveNext())
        types << rs->IdxField(1).StringValue();
    return types;
}

QStringList SQLiteDatabase::IndexNames(const QString &table)
{
    QStringList names;
    std::unique_ptr<RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL "
                       "AND (?1 = '' OR tbl_name = ?1 COLLATE NOCASE) ORDER BY rowid"),
        {table.isNull() ? QString(QLatin1String("")) : table});
    for (; rs && !rs->Eof(); rs->MoveNext())
        names << rs->IdxField(1).StringValue();
    return names;
}

bool SQLiteDatabase::Error() const
{
    return m_connection->errorCode != 0;
}

int SQLiteDatabase::ErrorCode() const
{
    return m_connection->errorCode;
}

QString SQLiteDatabase::ErrorMessage() const
{
    return m_connection->errorMessage;
}

} // namespace platform
