// orvanta-query: runs the SQL that a project file carries (spy groups' conditions, report sections), one query at
// a time, for the application, which starts it with the file and a memory bound and talks to it over the socket
// on descriptor 3 (platform/QueryProtocol_p.h). A process of its own, so that the operating system holds its
// limits whatever the query does: the application kills it at its time limit, at a stop and before a commit
// (its locks on the file die with it), its address space is bounded, and a crash (a stack overflow in a deep
// pattern) is its own and no more.

#include "sharedbudget.h"
#include "tempfilecap.h"

#include <platform/QueryMemory.h>
#include <platform/QueryProtocol_p.h>
#include <platform/SQLiteDatabase.h>
#include <platform/sqltokens.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace qp = platform::queryprotocol;

constexpr int kSocket = 3;
// The segment of the memory bound shared with the other processes on the file (platform/QueryMemory.h).
constexpr int kBudget = 4;
// The most a temporary file may hold, should SQLite make one though temporary storage is kept in memory.
constexpr sqlite3_int64 kTempFileCap = sqlite3_int64(128) << 20;
// Deep patterns recurse: the queries run on a thread with room for them, whatever the shell's stack limit.
constexpr size_t kQueryStack = 64u << 20;
// Past what the process held at start and its memory bound: the query thread's stack and malloc's arenas.
constexpr rlim_t kSlack = 256u << 20;
// The page cache the connection keeps, in KiB, as the project's own connection reads.
constexpr int kPageCacheKiB = 65536;
// What a process on the file holds between its queries: its page cache, the pages' headers, the schema and the
// reservations it keeps unused. A refusal at the shared bound is the others' doing only past what they held so.
constexpr std::int64_t kIdleCharge = (std::int64_t(kPageCacheKiB) << 10) * 5 / 4 + (std::int64_t(8) << 20);

struct Settings
{
    QString file;
    qint64 memory = 0;
    pid_t parent = 0; // the application, whose death ends this process
    bool addressSpaceBound = false; // RLIMIT_AS holds (not under AddressSanitizer)
    int budgetSlot = -1; // the process's slot in the shared segment; none without one
};

QString memoryMessage(qint64 bytes)
{
    return QStringLiteral("The query was stopped when it needed more than %1 MiB of memory, the memory limit for SQL "
                          "read from a file")
        .arg((bytes + (1 << 20) - 1) >> 20);
}

// The address space's own bound (SQLite's heap bound and room for the query thread's stack and malloc's arenas, past
// what the process held at start), told with its own figure when it is the one that refuses: when a query's memory
// goes outside SQLite.
QString addressSpaceMessage(qint64 bytes)
{
    return QStringLiteral("The query was stopped when it needed more than %1 MiB of address space, the address-space "
                          "limit for SQL read from a file")
        .arg((bytes + qint64(kSlack) + (1 << 20) - 1) >> 20);
}

#if !defined(__SANITIZE_ADDRESS__)
// The process's virtual size now, from /proc (0 when it cannot be read).
rlim_t virtualSize()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = status.readAll();
    const qsizetype at = text.indexOf("VmSize:");
    if (at < 0)
        return 0;
    return rlim_t(text.mid(at + 7, text.indexOf('\n', at) - at - 7).trimmed().split(' ').value(0).toULongLong()) << 10;
}
#endif

void limitMemory(Settings &settings)
{
    const qint64 bytes = settings.memory;
    if (bytes <= 0)
        return;
    // SQLite's own allocations fail cleanly at the bound (SQLITE_NOMEM), which is told in words.
    sqlite3_hard_heap_limit64(bytes);
#if !defined(__SANITIZE_ADDRESS__)
    // Everything else the query makes the process take ends at the address space's bound. (AddressSanitizer
    // reserves terabytes of shadow, so a sanitized build keeps SQLite's bound alone.)
    if (const rlim_t base = virtualSize(); base > 0) {
        const rlimit limit{base + rlim_t(bytes) + kSlack, base + rlim_t(bytes) + kSlack};
        settings.addressSpaceBound = setrlimit(RLIMIT_AS, &limit) == 0;
    }
#endif
}

bool readFrame(qp::FrameReader &reader, qp::FrameReader::Item &item)
{
    char buffer[64 * 1024];
    for (;;) {
        bool damaged = false;
        if (std::optional<qp::FrameReader::Item> next = reader.next(damaged)) {
            item = std::move(*next);
            return true;
        }
        if (damaged)
            return false;
        const ssize_t got = ::recv(kSocket, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // the application has gone
        reader.append(buffer, size_t(got));
    }
}

// SQLite refused memory: the file's other queries held the shared bound (not this condition's doing), or this query
// needed more than it.
qp::Outcome memoryStop(qint64 memory)
{
    if (const std::optional<std::int64_t> others = querychild::heldByOthers())
        return {false, SQLITE_INTERRUPT, platform::QueryMemory::HeldByOthersMessage(*others, memory)};
    return {false, SQLITE_INTERRUPT, memoryMessage(memory)};
}

qp::Outcome runQuery(platform::SQLiteDatabase &db, const qp::Query &query, qint64 memory, bool &sent)
{
    QByteArray batch;
    int columns = 0;
    sent = true;
    querychild::tempFileCapReached(); // a mark left by an earlier statement is not this one's
    querychild::heldByOthers();
    const std::function<bool(const QByteArray &)> sendRows = [](const QByteArray &rows) {
        return qp::writeFrame(kSocket, qp::Frame::Rows, rows);
    };
    const bool ok = db.SQLSelectEach(
        query.sql, query.binds,
        [&](const QStringList &names) {
            columns = int(names.size());
            sent = qp::writeFrame(kSocket, qp::Frame::Columns, qp::encode(names));
        },
        [&](sqlite3_stmt *row) {
            if (!sent)
                return false;
            sent = qp::appendRow(batch, row, sendRows);
            if (sent && batch.size() >= qp::kRowBatch) {
                sent = sendRows(batch);
                batch.clear();
            }
            return sent;
        });
    if (sent && !batch.isEmpty())
        sent = sendRows(batch);
    Q_UNUSED(columns);
    if (ok)
        return {true, 0, {}};
    if (db.ErrorCode() == SQLITE_NOMEM)
        return memoryStop(memory);
    if (querychild::tempFileCapReached())
        return {false, SQLITE_INTERRUPT, QStringLiteral("The query was stopped when its temporary storage needed more "
                                                        "than %1 MiB, the limit for SQL read from a file")
                                             .arg(kTempFileCap >> 20)};
    return {false, db.ErrorCode(), db.ErrorMessage()};
}

// SQLite's own reading of a condition read from a file, beside the application's: the condition alone, prepared (never
// run) where nothing but one expression parses. One that SQLite reads there as anything but one whole expression
// without parameters, while the statement around it compiles, would change that statement's shape: refused as the
// condition's failure before the statement runs. One that neither compiles is told by the statement's own error, as
// a syntax error always was.
std::optional<qp::Outcome> secondReading(platform::SQLiteDatabase &db, const qp::Query &query, qint64 memory)
{
    if (query.conditionAt < 0)
        return std::nullopt;
    querychild::heldByOthers(); // a mark left by an earlier statement is not this reading's
    const QStringView condition = QStringView(query.sql).mid(query.conditionAt, query.conditionLength);
    QString alone = QStringLiteral("SELECT CASE WHEN (");
    alone.append(condition).append(QStringLiteral(") THEN 1 END FROM urls"));
    int parameters = 0;
    bool whole = false;
    QString why;
    if (db.Compiles(alone, parameters, whole)) {
        if (parameters == 0 && whole)
            return std::nullopt;
        why = parameters > 0 ? QStringLiteral("SQLite reads a parameter in it, and a stored condition carries no values")
                             : QStringLiteral("SQLite reads the end of the statement in it");
    } else {
        // A reading that could not be made (no memory, a lock) says nothing of the condition's shape.
        if ((db.ErrorCode() & 0xff) == SQLITE_NOMEM)
            return memoryStop(memory);
        if ((db.ErrorCode() & 0xff) != SQLITE_ERROR)
            return qp::Outcome{false, db.ErrorCode(), db.ErrorMessage()};
        why = QStringLiteral("SQLite reads it otherwise alone (%1)").arg(db.ErrorMessage());
        if (!db.Compiles(query.sql, parameters, whole))
            return std::nullopt;
    }
    return qp::Outcome{false, SQLITE_ERROR, platform::sqltokens::notOneExpressionMessage(why)};
}

void *serve(void *data)
{
    const Settings &settings = *static_cast<const Settings *>(data);
    platform::SQLiteDatabase db;
    db.SetDatabaseFile(settings.file);
    qp::Outcome hello{db.ConnectForReading(), db.ErrorCode(), db.ErrorMessage()};
    if (!hello.ok && (hello.code & 0xff) == SQLITE_NOMEM)
        if (const std::optional<std::int64_t> others = querychild::heldByOthers())
            hello = {false, SQLITE_INTERRUPT, platform::QueryMemory::HeldByOthersMessage(*others, settings.memory)};
    if (hello.ok) {
        db.SQLExecute(QStringLiteral("PRAGMA cache_size=-%1").arg(kPageCacheKiB));
        // Sorts and ephemeral indexes in memory, under the heap bound: spilled to files they were outside every
        // bound. (With temporary storage in memory the sorter never writes a file, however much it holds.)
        db.SQLExecute(QStringLiteral("PRAGMA temp_store=MEMORY"));
        // Only reading, and whatever a statement holds. Its memory is the process's own bound, held by the
        // operating system; the application kills it past its time limit. The connection's own limits stay inside:
        // the steps end a runaway loop long before, and the clock, looked at every 100 steps, ends a statement at its
        // limit with its own message while a quick one never looks (the kill comes a little after).
        db.SetReadOnly(true);
        db.SetReadOnlyMemoryLimit(0);
    }
    if (!qp::writeFrame(kSocket, qp::Frame::Hello, qp::encode(hello)) || !hello.ok)
        std::_Exit(0);
    qp::FrameReader reader;
    qp::FrameReader::Item item;
    while (readFrame(reader, item)) {
        std::optional<qp::Query> query = item.type == qp::Frame::Query ? qp::decodeQuery(item.payload) : std::nullopt;
        if (!query)
            break;
        qp::Outcome outcome;
        bool sent = true;
        db.SetReadOnlyTimeLimit(query->timeLimitMs);
        try {
            if (std::optional<qp::Outcome> refused = secondReading(db, *query, settings.memory))
                outcome = *refused;
            else
                outcome = runQuery(db, *query, settings.memory, sent);
        } catch (const std::bad_alloc &) {
            // Past the address space's bound outside SQLite: told in its own words, then a fresh process.
            qp::writeFrame(kSocket, qp::Frame::End,
                           qp::encode(qp::Outcome{false, SQLITE_INTERRUPT, settings.addressSpaceBound
                                                                           ? addressSpaceMessage(settings.memory)
                                                                           : memoryMessage(settings.memory)}));
            std::_Exit(0);
        }
        if (!sent || !qp::writeFrame(kSocket, qp::Frame::End, qp::encode(outcome)))
            break;
    }
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    ::signal(SIGPIPE, SIG_IGN);
    // Nothing of the application's but the socket and the memory segment: no file it holds open, no lock on it.
    ::close_range(kBudget + 1, ~0U, 0);
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--file") == 0)
            settings.file = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--memory") == 0)
            settings.memory = std::strtoll(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--parent") == 0)
            settings.parent = pid_t(std::strtol(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--budget-slot") == 0)
            settings.budgetSlot = int(std::strtol(argv[i + 1], nullptr, 10));
    }
    if (settings.file.isEmpty() || ::fcntl(kSocket, F_GETFD) < 0)
        return 2;
    // Dead with the application even when stopped (SIGSTOP), when no socket's close is ever seen; a parent that
    // died before the ask was made is no longer the parent.
    if (settings.parent > 0 && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != settings.parent))
        return 4;
    // The allocator before SQLite's first use, which the VFS's registration is.
    if (settings.budgetSlot < 0)
        ::close(kBudget);
    else if (!querychild::installSharedBudget(kBudget, settings.budgetSlot, settings.memory, kIdleCharge))
        return 4;
    if (!querychild::installTempFileCap("orvanta-query-temp", kTempFileCap, true)) {
        // SQLite's start refused while the file's other queries held the bound: said as a refused open is.
        if (const std::optional<std::int64_t> others = querychild::heldByOthers())
            qp::writeFrame(kSocket, qp::Frame::Hello,
                           qp::encode(qp::Outcome{false, SQLITE_INTERRUPT,
                                                  platform::QueryMemory::HeldByOthersMessage(*others, settings.memory)}));
        return 5;
    }
    limitMemory(settings);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kQueryStack);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, serve, &settings) != 0)
        return 3;
    pthread_attr_destroy(&attributes);
    // The application may end without a word (a crash, a kill): the process ends with it, mid-query too.
    pollfd watch{kSocket, POLLRDHUP, 0};
    for (;;) {
        const int rc = ::poll(&watch, 1, -1);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0 || (watch.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
            std::_Exit(0);
    }
}
