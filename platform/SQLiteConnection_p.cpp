#include "SQLiteConnection_p.h"

#include "sqltokens.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QStringEncoder>

#include <time.h>

namespace platform::sqlitedetail {

namespace {

// SQLite's own allocator, which the metered one calls.
sqlite3_mem_methods s_sqliteMemory{};
// The meter of the read-only statement stepping on this thread, if any.
thread_local MemoryMeter *t_meter = nullptr;

// Whether `bytes` more may be taken. The first time past the limit, a statement inside a transaction is
// interrupted instead: SQLite rolls back the open transaction after an out-of-memory failure (changes the
// code has not committed yet), but not after an interrupted reading statement.
bool admit(MemoryMeter &meter, std::int64_t bytes)
{
    if (meter.used + bytes <= meter.limit)
        return true;
    if (!meter.over) {
        meter.over = true;
        if (!meter.mayRefuse)
            sqlite3_interrupt(meter.handle); // takes no lock and allocates nothing
    }
    return !meter.mayRefuse;
}

void *meteredMalloc(int bytes)
{
    MemoryMeter *meter = t_meter;
    if (!meter)
        return s_sqliteMemory.xMalloc(bytes);
    if (!admit(*meter, bytes))
        return nullptr;
    void *memory = s_sqliteMemory.xMalloc(bytes);
    if (memory)
        meter->used += s_sqliteMemory.xSize(memory);
    return memory;
}

void meteredFree(void *memory)
{
    if (MemoryMeter *meter = t_meter; meter && memory)
        meter->used -= s_sqliteMemory.xSize(memory);
    s_sqliteMemory.xFree(memory);
}

void *meteredRealloc(void *memory, int bytes)
{
    MemoryMeter *meter = t_meter;
    if (!meter)
        return s_sqliteMemory.xRealloc(memory, bytes);
    const int before = memory ? s_sqliteMemory.xSize(memory) : 0;
    if (bytes > before && !admit(*meter, bytes - before))
        return nullptr; // the old block stays as it was
    void *grown = s_sqliteMemory.xRealloc(memory, bytes);
    if (grown)
        meter->used += s_sqliteMemory.xSize(grown) - before;
    return grown;
}

// Counts on this thread's allocations for the scope of one step.
class MeterScope
{
public:
    explicit MeterScope(MemoryMeter *meter) : m_before(t_meter) { t_meter = meter; }
    ~MeterScope() { t_meter = m_before; }
    MeterScope(const MeterScope &) = delete;
    MeterScope &operator=(const MeterScope &) = delete;

private:
    MemoryMeter *const m_before;
};

// The first keyword of a statement, upper-cased, skipping blanks and comments; *at is its offset.
QByteArray firstKeyword(const char *sql, int *at = nullptr)
{
    const char *p = sql;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f')
            ++p;
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/'))
                ++p;
            if (*p)
                p += 2;
        } else {
            break;
        }
    }
    const char *start = p;
    if (at)
        *at = int(start - sql);
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))
        ++p;
    return QByteArray(start, int(p - start)).toUpper();
}

// Whether what follows a statement is nothing SQLite would run: white space, comments and ";" as it reads them (the
// text may come from a file). A NUL, where SQLite would stop, is not taken for nothing.
bool onlyBlanksAndComments(const QByteArray &sql, int offset)
{
    const QString rest = QString::fromUtf8(sql.constData() + offset, sql.size() - offset);
    for (qsizetype i = 0; i < rest.size();) {
        if (rest.at(i) == u'\0')
            return false;
        const sqltokens::Token token = sqltokens::next(rest, i);
        if (token.kind != sqltokens::Kind::Space && token.kind != sqltokens::Kind::Comment
            && token.kind != sqltokens::Kind::Semicolon)
            return false;
        i += token.length;
    }
    return true;
}

// Statements worth keeping compiled: the ones a program runs per row.
bool keepable(const QByteArray &keyword)
{
    return keyword == "SELECT" || keyword == "INSERT" || keyword == "UPDATE" || keyword == "DELETE"
        || keyword == "REPLACE" || keyword == "WITH";
}

// Statements before which the kept ones are finalised: after them a kept statement could describe a
// schema that is gone, and VACUUM wants no other statement of the connection alive.
bool dropsKeptStatements(const QByteArray &keyword)
{
    return keyword == "CREATE" || keyword == "ALTER" || keyword == "DROP" || keyword == "VACUUM"
        || keyword == "ATTACH" || keyword == "DETACH";
}

// Binds values 1..n of a kept statement from binds, in order.
bool bindAll(Connection &c, sqlite3_stmt *statement, const QVariantList &binds)
{
    const int count = sqlite3_bind_parameter_count(statement);
    for (int i = 1; i <= count; ++i) {
        const QVariant value = i - 1 < binds.size() ? binds.at(i - 1) : QVariant();
        if (!bindValue(statement, i, value)) {
            c.setError(SQLITE_MISMATCH, QStringLiteral("Unsupported value type for parameter %1: %2")
                                            .arg(i).arg(QString::fromLatin1(value.typeName())));
            return false;
        }
    }
    return true;
}

// Ready for the next run: no locks held, no bound text kept alive.
void settle(sqlite3_stmt *statement)
{
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

std::vector<ColumnInfo> describeColumns(sqlite3_stmt *statement, int firstColumn)
{
    std::vector<ColumnInfo> columns;
    const int count = sqlite3_column_count(statement);
    for (int c = firstColumn; c < count; ++c) {
        const char *origin = sqlite3_column_origin_name(statement, c);
        columns.push_back({QString::fromUtf8(sqlite3_column_name(statement, c)),
                           origin ? QString::fromUtf8(origin) : QString()});
    }
    return columns;
}

} // namespace

bool installMemoryMeter()
{
    static const bool installed = [] {
        // GETMALLOC fills in SQLite's default methods when none are set yet.
        if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &s_sqliteMemory) != SQLITE_OK || !s_sqliteMemory.xMalloc)
            return false;
        static sqlite3_mem_methods metered = s_sqliteMemory;
        metered.xMalloc = meteredMalloc;
        metered.xFree = meteredFree;
        metered.xRealloc = meteredRealloc;
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &metered) == SQLITE_OK;
    }();
    return installed;
}

StatementCache::Entry *StatementCache::find(const QString &sql, bool readOnly)
{
    const auto it = m_entries.find(sql);
    if (it == m_entries.end() || (readOnly && !it->second.readOnlyChecked))
        return nullptr;
    it->second.lastUse = ++m_clock;
    settle(it->second.statement.get());
    return &it->second;
}

StatementCache::Entry *StatementCache::insert(const QString &sql, Entry entry)
{
    if (int(m_entries.size()) >= kCapacity) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        m_entries.erase(oldest);
    }
    entry.lastUse = ++m_clock;
    auto [it, added] = m_entries.insert_or_assign(sql, std::move(entry));
    Q_UNUSED(added);
    return &it->second;
}

void StatementCache::clear()
{
    m_entries.clear();
}

void Connection::clearError()
{
    errorCode = 0;
    errorMessage.clear();
}

void Connection::setError(int code, const QString &message)
{
    errorCode = code;
    errorMessage = message;
}

void Connection::setErrorFromHandle(int code)
{
    errorCode = code & 0xff;
    errorMessage = handle ? QString::fromUtf8(sqlite3_errmsg(handle.get())) : QString::fromUtf8(sqlite3_errstr(code));
}

StatementHandle Connection::prepare(const QByteArray &sql, int *offset, const QVariantList &binds, int *bindIndex)
{
    for (;;) {
        if (*offset >= sql.size())
            return {};
        sqlite3_stmt *raw = nullptr;
        const char *start = sql.constData() + *offset;
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v2(handle.get(), start, int(sql.size() - *offset), &raw, &tail);
        StatementHandle statement(raw);
        if (rc != SQLITE_OK) {
            setErrorFromHandle(rc);
            return {};
        }
        *offset += int(tail - start);
        if (!statement)
            continue; // a lone ";" or a comment: nothing to run here
        const int count = sqlite3_bind_parameter_count(statement.get());
        for (int i = 1; i <= count; ++i) {
            const QVariant value = *bindIndex < binds.size() ? binds.at(*bindIndex) : QVariant();
            ++*bindIndex;
            if (!bindValue(statement.get(), i, value)) {
                setError(SQLITE_MISMATCH, QStringLiteral("Unsupported value type for parameter %1: %2")
                                              .arg(i).arg(QString::fromLatin1(value.typeName())));
                return {};
            }
        }
        return statement;
    }
}

bool Connection::beginIfNeeded(sqlite3_stmt *statement)
{
    if (autoCommit || !sqlite3_get_autocommit(handle.get()) || sqlite3_stmt_readonly(statement))
        return true;
    const QByteArray keyword = firstKeyword(sqlite3_sql(statement));
    if (keyword == "VACUUM" || keyword == "PRAGMA" || keyword == "BEGIN" || keyword == "COMMIT"
        || keyword == "END" || keyword == "ROLLBACK" || keyword == "ATTACH" || keyword == "DETACH")
        return true;
    const int rc = sqlite3_exec(handle.get(), "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setErrorFromHandle(rc);
        return false;
    }
    return true;
}

namespace {

// Whether running the statement again matters to the transaction: it changes rows or the schema, or marks or
// ends a savepoint that later statements roll back to.
bool changesTransaction(sqlite3_stmt *statement)
{
    if (!sqlite3_stmt_readonly(statement))
        return true;
    const QByteArray keyword = firstKeyword(sqlite3_sql(statement));
    return keyword == "BEGIN" || keyword == "SAVEPOINT" || keyword == "RELEASE" || keyword == "ROLLBACK";
}

} // namespace

void Connection::keepForReplay(sqlite3_stmt *statement, bool ok, const SpokenStatement *spoken)
{
    if (replaying)
        return; // the statements run again are the log's own
    if (sqlite3_get_autocommit(handle.get())) {
        // A statement that failed for a full disk, a write error, memory, a busy file or an interrupt may have made
        // SQLite roll the whole transaction back: the kept statements run again, as after a failed commit, so the
        // changes pending before it stay pending. A rollback the statement asked for (a ROLLBACK, a conflict's or a
        // trigger's) stands.
        const bool unasked = errorCode == SQLITE_FULL || errorCode == SQLITE_IOERR || errorCode == SQLITE_NOMEM
                             || errorCode == SQLITE_BUSY || errorCode == SQLITE_INTERRUPT;
        if (!ok && unasked && !replay.empty() && firstKeyword(sqlite3_sql(statement)) != "ROLLBACK") {
            keepPendingAfterRollback(errorCode, errorMessage, replayLost);
            return;
        }
        // No transaction open (committed, rolled back, or none begun): nothing to keep.
        forgetReplay();
        return;
    }
    // A failed statement left the transaction as it was (SQLite undoes its own changes), so it is not kept.
    if (!ok || replayLost || !changesTransaction(statement))
        return;
    if (spoken) {
        replay.add(*spoken);
        return;
    }
    replayLost = true;
    replay.clear();
}

void Connection::keepPendingAfterRollback(int code, QString message, bool lost)
{
    QString why; // what stopped the replay: a statement's own failure, or the log's
    if (!lost && runReplay(&why)) {
        setError(code, message);
        return;
    }
    if (lost)
        why = QStringLiteral("a change could not be kept for a retry");
    if (!sqlite3_get_autocommit(handle.get()))
        sqlite3_exec(handle.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    forgetReplay();
    ++changesLost;
    setError(code, message + QStringLiteral(" (the changes could not be kept pending and are lost: ") + why
                       + QLatin1Char(')'));
}

void Connection::forgetReplay()
{
    replay.clear();
    replayLost = false;
}

bool Connection::runReplay(QString *why)
{
    replaying = true;
    const bool ran = replay.replay([this](const SpokenStatement &spoken) { return execute(spoken.sql, spoken.binds); }, why);
    replaying = false;
    if (!ran && why && why->isEmpty())
        *why = errorMessage;
    return ran;
}

bool Connection::run(sqlite3_stmt *statement, ResultRows *result, const RowSink *sink, const SpokenStatement *spoken)
{
    const bool ok = step(statement, result, sink);
    keepForReplay(statement, ok, spoken);
    return ok;
}

bool Connection::step(sqlite3_stmt *statement, ResultRows *result, const RowSink *sink)
{
    if (!beginIfNeeded(statement))
        return false;
    stepsLeft = stepLimit;
    callSteps = 0;
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax<qint64>(0, timeLimitMs));
    cpuAtStartNs = readOnly && timeLimitMs > 0 ? threadCpuNs() : 0;
    stopped = Stop::None;
    interruptRequested = false;
    // Read-only, SQLite's allocations on this thread count while the statement steps (not between its rows,
    // while the rows are copied out). A reading statement in autocommit mode holds no transaction to lose.
    const bool metered = readOnly && memoryLimit > 0 && installMemoryMeter();
    memory = MemoryMeter{0, memoryLimit, sqlite3_get_autocommit(handle.get()) != 0, false, handle.get()};
    const int firstColumn = result && !result->table.isEmpty() ? 1 : 0; // column 0 is then the rowid
    for (;;) {
        int rc;
        {
            const MeterScope scope(metered ? &memory : nullptr);
            rc = sqlite3_step(statement);
        }
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            if (memory.over && stopped == Stop::None)
                stopped = Stop::Memory;
            if (stopped == Stop::Memory)
                setError(SQLITE_INTERRUPT, QStringLiteral("The query was stopped when it needed more than %1 MiB of "
                                                          "memory, the memory limit for SQL read from a file")
                                               .arg((memoryLimit + (1 << 20) - 1) >> 20));
            else if (stopped == Stop::Steps)
                setError(SQLITE_INTERRUPT, QStringLiteral("The query was stopped after %1 steps of work, the limit for "
                                                          "SQL read from a file").arg(stepLimit));
            else if (stopped == Stop::Time)
                setError(SQLITE_INTERRUPT, QStringLiteral("The query was stopped after %1 ms, the time limit for "
                                                          "SQL read from a file").arg(timeLimitMs));
            else if (stopped == Stop::HeldUp)
                setError(SQLITE_INTERRUPT, heldUpMessage(heldUpWorkMs));
            else
                setErrorFromHandle(rc);
            return false;
        }
        if (sink) {
            if (!(*sink)(statement))
                break;
            continue;
        }
        if (!result)
            continue;
        // Counted at the row: a kept statement recompiled after a schema change may have more columns.
        const int columnCount = sqlite3_column_count(statement);
        std::vector<QVariant> row;
        row.reserve(size_t(columnCount - firstColumn));
        for (int c = firstColumn; c < columnCount; ++c)
            row.push_back(columnValue(statement, c));
        result->rows.push_back(std::move(row));
        if (firstColumn == 1)
            result->rowIds.push_back(sqlite3_column_int64(statement, 0));
    }
    clearError();
    return true;
}

QString heldUpMessage(qint64 workMs)
{
    return QStringLiteral("The process for SQL read from a file was ended from outside (held up past its time limit "
                          "with %1 ms of its own work, as by a stop or a busy machine)")
        .arg(workMs);
}

qint64 threadCpuNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool Connection::outOfTime()
{
    if (!readOnly || timeLimitMs <= 0 || std::chrono::steady_clock::now() < deadline)
        return false;
    // Looked at once, at the limit: the statement's own work against it.
    heldUpWorkMs = (threadCpuNs() - cpuAtStartNs) / 1000000;
    stopped = heldUpAtLimit(heldUpWorkMs, timeLimitMs) ? Stop::HeldUp : Stop::Time;
    return true;
}

bool Connection::mustStop()
{
    if (interruptRequested.load(std::memory_order_relaxed))
        return true;
    if (!readOnly)
        return false;
    if (memory.over) {
        stopped = Stop::Memory;
        return true;
    }
    return outOfTime();
}

void Connection::clearStatements()
{
    executed.clear();
    queried.clear();
}

bool Connection::execute(const QString &sql, const QVariantList &binds)
{
    if (!handle) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not open"));
        return false;
    }
    clearError();
    // While only reading is allowed, a statement is reused only when the authorizer passed it. The kept statements
    // run again (replaying) inside the run() of the statement whose failure rolled their transaction back, which may
    // be one of the cached: they leave the caches alone (a CREATE among them would empty them, a new entry push one
    // out), each prepared for itself.
    if (StatementCache::Entry *kept = replaying ? nullptr : executed.find(sql, readOnly)) {
        sqlite3_stmt *statement = kept->statement.get();
        const SpokenStatement spoken{sql, binds};
        const bool ok = bindAll(*this, statement, binds) && run(statement, nullptr, nullptr, &spoken);
        settle(statement);
        return ok;
    }
    const QByteArray utf8 = sql.toUtf8();
    int offset = 0;
    int bindIndex = 0;
    bool first = true;
    while (offset < utf8.size()) {
        const int firstBind = bindIndex;
        StatementHandle statement = prepare(utf8, &offset, binds, &bindIndex);
        if (!statement)
            return errorCode == 0;
        const QByteArray keyword = firstKeyword(sqlite3_sql(statement.get()));
        if (dropsKeptStatements(keyword) && !replaying)
            clearStatements();
        if (first && !replaying && keepable(keyword) && onlyBlanksAndComments(utf8, offset)) {
            sqlite3_stmt *kept = executed.insert(sql, {std::move(statement), {}, {}, readOnly, 0})->statement.get();
            const SpokenStatement spoken{sql, binds};
            const bool ok = run(kept, nullptr, nullptr, &spoken);
            settle(kept);
            return ok;
        }
        first = false;
        // Its own text and binds: the text may hold several statements.
        const SpokenStatement spoken{QString::fromUtf8(sqlite3_sql(statement.get())), binds.mid(firstBind, bindIndex - firstBind)};
        if (!run(statement.get(), nullptr, nullptr, &spoken))
            return false;
    }
    return true;
}

std::unique_ptr<ResultRows> Connection::select(const QString &sql, const QVariantList &binds)
{
    if (!handle) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not open"));
        return {};
    }
    clearError();
    const SpokenStatement spoken{sql, binds};
    if (StatementCache::Entry *kept = queried.find(sql, readOnly)) { // see execute()
        sqlite3_stmt *statement = kept->statement.get();
        auto result = std::make_unique<ResultRows>();
        result->columns = kept->columns;
        result->table = kept->table;
        const bool ok = bindAll(*this, statement, binds) && run(statement, result.get(), nullptr, &spoken);
        // A schema change made through another connection recompiles the statement at its step.
        const int firstColumn = kept->table.isEmpty() ? 0 : 1;
        if (ok && size_t(sqlite3_column_count(statement) - firstColumn) != kept->columns.size()) {
            kept->columns = describeColumns(statement, firstColumn);
            result->columns = kept->columns;
        }
        settle(statement);
        if (!ok)
            return {};
        return result;
    }
    const QByteArray utf8 = sql.toUtf8();
    StatementHandle statement = prepareQuery(utf8, binds);
    if (!statement)
        return {};

    auto result = std::make_unique<ResultRows>();
    const int columnCount = sqlite3_column_count(statement.get());
    QString table;
    bool oneTable = columnCount > 0;
    for (int c = 0; c < columnCount; ++c) {
        ColumnInfo info;
        info.name = QString::fromUtf8(sqlite3_column_name(statement.get(), c));
        const char *origin = sqlite3_column_origin_name(statement.get(), c);
        const char *tableName = sqlite3_column_table_name(statement.get(), c);
        info.originName = origin ? QString::fromUtf8(origin) : QString();
        const QString columnTable = tableName ? QString::fromUtf8(tableName) : QString();
        if (columnTable.isEmpty() || (!table.isEmpty() && columnTable.compare(table, Qt::CaseInsensitive) != 0))
            oneTable = false;
        else
            table = columnTable;
        result->columns.push_back(info);
    }

    // A result read from one table becomes editable by asking for each row's rowid as well.
    // "_rowid_" is ambiguous in a join and missing in a subquery or view: the prepare then fails
    // and the result simply stays read-only.
    int keywordAt = 0;
    const QByteArray keyword = firstKeyword(utf8.constData(), &keywordAt);
    if (oneTable && keyword == "SELECT") {
        const QByteArray rest = utf8.mid(keywordAt + 6);
        const QByteArray next = firstKeyword(rest.constData());
        if (next != "DISTINCT" && next != "ALL") {
            const QByteArray rewritten = utf8.left(keywordAt) + "SELECT _rowid_, " + rest;
            sqlite3_stmt *raw = nullptr;
            if (sqlite3_prepare_v2(handle.get(), rewritten.constData(), int(rewritten.size()), &raw, nullptr) == SQLITE_OK
                && raw) {
                StatementHandle editable(raw);
                const char *rowidTable = sqlite3_column_table_name(raw, 0);
                if (sqlite3_column_count(raw) == columnCount + 1 && rowidTable
                    && table.compare(QString::fromUtf8(rowidTable), Qt::CaseInsensitive) == 0) {
                    int editableBind = 0;
                    bool bound = true;
                    for (int i = 1; i <= sqlite3_bind_parameter_count(raw); ++i) {
                        const QVariant value = editableBind < binds.size() ? binds.at(editableBind) : QVariant();
                        ++editableBind;
                        bound = bound && bindValue(raw, i, value);
                    }
                    if (bound) {
                        statement = std::move(editable);
                        result->table = table;
                    }
                }
            }
        }
    }

    if (keepable(keyword)) {
        sqlite3_stmt *kept
            = queried.insert(sql, {std::move(statement), result->columns, result->table, readOnly, 0})->statement.get();
        const bool ok = run(kept, result.get(), nullptr, &spoken);
        settle(kept);
        if (!ok)
            return {};
        return result;
    }
    if (!run(statement.get(), result.get(), nullptr, &spoken))
        return {};
    return result;
}

StatementHandle Connection::prepareQuery(const QByteArray &utf8, const QVariantList &binds)
{
    int offset = 0;
    int bindIndex = 0;
    StatementHandle statement = prepare(utf8, &offset, binds, &bindIndex);
    if (!statement) {
        if (errorCode == 0)
            setError(SQLITE_MISUSE, QStringLiteral("The query holds no statement"));
        return {};
    }
    if (!onlyBlanksAndComments(utf8, offset)) {
        setError(SQLITE_ERROR, QStringLiteral("A query must be one statement"));
        return {};
    }
    return statement;
}

bool Connection::each(const QString &sql, const QVariantList &binds,
                      const std::function<void(const std::vector<ColumnInfo> &)> &columns, const RowSink &sink)
{
    if (!handle) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not open"));
        return false;
    }
    clearError();
    const StatementHandle statement = prepareQuery(sql.toUtf8(), binds);
    if (!statement)
        return false;
    if (columns)
        columns(describeColumns(statement.get(), 0));
    const SpokenStatement spoken{sql, binds};
    return run(statement.get(), nullptr, &sink, &spoken);
}

bool bindValue(sqlite3_stmt *statement, int index, const QVariant &value)
{
    const BindKind kind = bindKind(value);
    switch (kind) {
    case BindKind::Null:
        return sqlite3_bind_null(statement, index) == SQLITE_OK;
    case BindKind::Integer:
        return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    case BindKind::UnsignedInteger:
        return sqlite3_bind_int64(statement, index, qint64(value.toULongLong())) == SQLITE_OK;
    case BindKind::Real:
        return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    case BindKind::Blob: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT)
            == SQLITE_OK;
    }
    case BindKind::DateTime:
    case BindKind::Date: {
        const QByteArray text = dateText(value, kind);
        return sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8)
            == SQLITE_OK;
    }
    case BindKind::Unbindable:
        return false;
    case BindKind::Text:
        break;
    }
    // Encoded straight into memory that SQLite then owns: no second copy of a page-sized text.
    const QString text = value.toString();
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype room = encoder.requiredSpace(text.size());
    char *bytes = static_cast<char *>(sqlite3_malloc64(sqlite3_uint64(room) + 1));
    if (!bytes)
        return false;
    const char *end = encoder.appendToBuffer(bytes, text);
    return sqlite3_bind_text64(statement, index, bytes, sqlite3_uint64(end - bytes), sqlite3_free, SQLITE_UTF8)
        == SQLITE_OK;
}

QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    default:
        return QVariant();
    }
}

} // namespace platform::sqlitedetail
