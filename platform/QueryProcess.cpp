#include "QueryProcess.h"

#include "QueryProtocol_p.h"
#include "QuerySpawner_p.h"
#include "RecordSet.h"
#include "SQLiteConnection_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

namespace qp = queryprotocol;
using Clock = std::chrono::steady_clock;

// The bounds on how long a new process may take to open the file before it is given up.
constexpr qint64 kHelloFloorMs = 2000;
constexpr qint64 kHelloCeilingMs = 5000;
// The process ends a statement at its time limit itself, looking at its clock between steps; it is killed this much
// later, when one step outlasts the limit (one row's long run of calls).
constexpr qint64 kKillAfterLimitMs = 200;
constexpr const char *kProgramName = "orvanta-query";

QString timeLimitMessage(qint64 ms)
{
    return QStringLiteral("The query was stopped after %1 ms, the time limit for SQL read from a file").arg(ms);
}

QString answerTooLargeMessage(qint64 bound)
{
    return QStringLiteral("The condition could not be run: its answer would take more than %1 MiB of the application's "
                          "memory, the most one answer from this project file may take")
        .arg((bound + (1 << 20) - 1) >> 20);
}

int remainingMs(Clock::time_point deadline)
{
    return qp::pollWaitMs(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

// The signals a statement brings on itself (a stack overflow, an abort on a broken invariant); any other came from
// outside (a logout's SIGTERM, a SIGKILL of the system's) and says nothing of the condition.
bool conditionsOwnSignal(int signal)
{
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGABRT:
        return true;
    default:
        return false;
    }
}

// Whether the process is held stopped (SIGSTOP, a debugger's stop), from the state in its /proc stat: it does no
// work then, and a limit charged by work is not its to pass.
bool heldStopped(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.read(4096);
    // "pid (name) S …": the name may hold anything, so the state follows the last parenthesis.
    const qsizetype close = text.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < text.size() ? text.at(close + 2) : '\0';
    return state == 'T' || state == 't';
}

// The process's CPU time in milliseconds, all its threads; -1 when it cannot be read.
qint64 processCpuMs(pid_t pid)
{
    clockid_t clock;
    timespec now{};
    if (pid <= 0 || ::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &now) != 0)
        return -1;
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

QueryProcess::QueryProcess(QString databaseFile, qint64 memoryLimit)
    : m_file(std::move(databaseFile)), m_memoryLimit(memoryLimit)
{
}

QueryProcess::~QueryProcess()
{
    if (m_spawned)
        QuerySpawner::instance().unwatch(this);
    {
        const std::lock_guard lock(m_mutex);
        killLocked();
    }
    closeSocket();
}

QString QueryProcess::Program()
{
    // Only an absolute path: a bare name would run whatever file of that name the current folder holds.
    const QString given = qEnvironmentVariable("ORVANTA_QUERY_PROGRAM");
    if (given.startsWith(QLatin1Char('/')))
        return given;
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kProgramName);
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return QStringLiteral(ORVANTA_QUERY_PROGRAM_BUILT);
}

qint64 QueryProcess::HelloWaitMs(qint64 timeLimitMs)
{
    return timeLimitMs > 0 ? std::clamp(timeLimitMs, kHelloFloorMs, kHelloCeilingMs) : kHelloCeilingMs;
}

namespace {

qp::AnswerBound answerBound(const QString &databaseFile)
{
    qp::AnswerBound bound{QueryProcess::kAnswerRoom};
    for (const QString &path : {databaseFile, databaseFile + QStringLiteral("-wal")}) {
        struct stat status{};
        if (::stat(QFile::encodeName(path).constData(), &status) == 0 && status.st_size > 0)
            bound.stored = std::min<qint64>(std::numeric_limits<qint64>::max() - bound.stored, status.st_size) + bound.stored;
    }
    // An answer past the machine's memory cannot be kept however honest: refused in words, not by the kernel.
    const qint64 pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0 && pages < std::numeric_limits<qint64>::max() / pageSize)
        bound.memory = std::max(pages * pageSize, bound.room);
    return bound;
}

} // namespace

qint64 QueryProcess::AnswerBound(const QString &databaseFile)
{
    return answerBound(databaseFile).most();
}

qint64 QueryProcess::PayloadBound(const QString &databaseFile)
{
    return answerBound(databaseFile).mostPayload();
}

pid_t QueryProcess::ProcessId() const
{
    const std::lock_guard lock(m_mutex);
    return m_pid;
}

bool QueryProcess::Running() const
{
    const std::lock_guard lock(m_mutex);
    return m_selecting;
}

void QueryProcess::Stop()
{
    const std::lock_guard lock(m_mutex);
    if (!m_selecting)
        return;
    m_stopped = true;
    killLocked();
}

void QueryProcess::killLocked()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    // Reaped here, so that its locks on the file are gone when the caller goes on (a commit waits for them).
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    m_memory.release();
}

void QueryProcess::reapIdle(pid_t pid)
{
    const std::lock_guard lock(m_mutex);
    // A query's own thread reaps what ends under it; a pid reaped already (and perhaps reused) is not ours.
    if (m_selecting || m_pid != pid)
        return;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
        m_pid = -1;
        m_memory.release();
    }
}

void QueryProcess::closeSocket()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

bool QueryProcess::start(Result &result, qint64 timeLimitMs)
{
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        result.code = SQLITE_CANTOPEN;
        result.message = QStringLiteral("The process for SQL read from a file could not be started: ")
                         + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QString noBudget;
    if (m_memoryLimit > 0 && !(m_memory = QueryMemory::Take(m_file, noBudget))) {
        ::close(sockets[0]);
        ::close(sockets[1]);
        result.code = SQLITE_CANTOPEN;
        result.message = QStringLiteral("The process for SQL read from a file could not be started: ") + noBudget;
        return false;
    }
    const QByteArray program = QFile::encodeName(Program());
    const QByteArray file = QFile::encodeName(m_file);
    const QByteArray memory = QByteArray::number(m_memoryLimit);
    // The child asks to die with this process, and checks it was not gone before it asked.
    const QByteArray parent = QByteArray::number(::getpid());
    const QByteArray slot = QByteArray::number(m_memory.index());
    const char *argv[] = {program.constData(), "--file", file.constData(), "--memory", memory.constData(),
                          "--parent", parent.constData(), m_memory ? "--budget-slot" : nullptr, slot.constData(),
                          nullptr};
    pid_t pid = -1;
    m_spawned = true;
    const int spawned = QuerySpawner::instance().spawn(argv, sockets[1], m_memory ? m_memory.descriptor() : -1, this,
                                                       [this](pid_t ended) { reapIdle(ended); }, pid);
    ::close(sockets[1]);
    if (spawned != 0) {
        m_memory.release();
        ::close(sockets[0]);
        result.code = SQLITE_CANTOPEN;
        result.message = QStringLiteral("The process for SQL read from a file (%1) could not be started: %2")
                             .arg(QString::fromLocal8Bit(program), QString::fromLocal8Bit(std::strerror(spawned)));
        return false;
    }
    m_socket = sockets[0];
    {
        const std::lock_guard lock(m_mutex);
        m_pid = pid;
        if (m_stopped) // stopped while it was being started
            killLocked();
    }
    // The process says whether it could open the file.
    qp::FrameReader reader;
    const qint64 helloMs = HelloWaitMs(timeLimitMs);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(helloMs);
    char buffer[4096];
    for (;;) {
        bool damaged = false;
        if (std::optional<qp::FrameReader::Item> item = reader.next(damaged)) {
            const std::optional<qp::Outcome> hello
                = item->type == qp::Frame::Hello ? qp::decodeOutcome(item->payload) : std::nullopt;
            if (hello && hello->ok)
                return true;
            result.code = hello ? hello->code : SQLITE_ERROR;
            result.message = hello ? hello->message : QStringLiteral("The process for SQL read from a file answered nonsense");
            break;
        }
        pollfd wait{m_socket, POLLIN, 0};
        const int rc = damaged ? 0 : ::poll(&wait, 1, remainingMs(deadline));
        if (rc < 0 && errno == EINTR)
            continue;
        const ssize_t got = rc > 0 ? ::recv(m_socket, buffer, sizeof buffer, 0) : -1;
        if (got > 0) {
            reader.append(buffer, size_t(got));
            continue;
        }
        result.code = SQLITE_CANTOPEN;
        result.message = rc == 0 && !damaged
                             ? QStringLiteral("The process for SQL read from a file did not start within %1 ms").arg(helloMs)
                             : QStringLiteral("The process for SQL read from a file did not start");
        break;
    }
    {
        const std::lock_guard lock(m_mutex);
        killLocked();
    }
    closeSocket();
    return false;
}

QueryProcess::Result QueryProcess::finish(Result result)
{
    const std::lock_guard lock(m_mutex);
    if (m_stopped) {
        result = Result();
        result.code = SQLITE_INTERRUPT;
        result.message = QStringLiteral("interrupted");
        result.stopped = true;
    }
    m_selecting = false;
    m_stopped = false;
    return result;
}

QueryProcess::Result QueryProcess::Select(const QString &sql, const QVariantList &binds, qint64 timeLimitMs,
                                          const std::atomic<bool> *cancelled, qsizetype maxRows,
                                          ConditionSpan condition)
{
    Result result;
    bool unwanted = false;
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = cancelled && cancelled->load();
        unwanted = m_stopped;
        m_selecting = true;
        if (m_pid <= 0 && m_socket >= 0) {
            // Killed at the end of the last query: its socket goes, a new process comes.
            ::close(m_socket);
            m_socket = -1;
        }
    }
    if (unwanted) // no longer wanted before it began
        return finish(std::move(result));
    if (m_socket >= 0) {
        // A process that ended while it waited (killed from outside) is no answer to this query: a new one is.
        pollfd idle{m_socket, POLLIN, 0};
        if (::poll(&idle, 1, 0) != 0) {
            {
                const std::lock_guard lock(m_mutex);
                killLocked();
            }
            closeSocket();
        }
    }
    if (m_socket < 0 && !start(result, timeLimitMs))
        return finish(std::move(result));
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs + kKillAfterLimitMs);
    qint64 cpuAtSend = -1; // the process's work before this query, which its limit does not charge
    if (timeLimitMs > 0) {
        const std::lock_guard lock(m_mutex);
        cpuAtSend = processCpuMs(m_pid);
    }
    auto ends = [&](int code, const QString &message) {
        {
            const std::lock_guard lock(m_mutex);
            killLocked();
        }
        closeSocket();
        result = Result();
        result.code = code;
        result.message = message;
        return finish(std::move(result));
    };
    const qp::AnswerBound bound = answerBound(m_file);
    auto rows = std::make_shared<sqlitedetail::ResultRows>();
    std::optional<qp::RowReader> answer; // from the column names on
    // An answer past its bound: the process is ended, what was read of it given back to the system (malloc would
    // keep the freed blocks for itself), and the condition fails in words.
    auto refuse = [&]() {
        const qint64 most = answer->refusedAt();
        rows.reset();
        answer.reset();
        Result refused = ends(SQLITE_ERROR, answerTooLargeMessage(most));
        ::malloc_trim(0);
        return refused;
    };
    if (!qp::writeFrame(m_socket, qp::Frame::Query, qp::encode(qp::Query{sql, binds, timeLimitMs, condition.at, condition.length})))
        return ends(SQLITE_ERROR, QStringLiteral("The condition could not be run: the process for SQL read from a "
                                                 "file ended before it was given the query"));

    qp::FrameReader reader;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        bool damaged = false;
        while (std::optional<qp::FrameReader::Item> item = reader.next(damaged)) {
            switch (item->type) {
            case qp::Frame::Columns:
                if (const std::optional<QStringList> names = answer ? std::nullopt : qp::decodeColumns(item->payload)) {
                    answer.emplace(int(names->size()), bound, maxRows);
                    bool kept = answer->charge(qp::RowReader::heapBlock(qint64(names->size() * sizeof(sqlitedetail::ColumnInfo))));
                    for (const QString &name : *names)
                        kept = kept && answer->charge(qp::RowReader::textCost(name.size()));
                    if (!kept)
                        return refuse();
                    rows->columns.reserve(size_t(names->size()));
                    for (const QString &name : *names)
                        rows->columns.push_back({name, {}});
                } else {
                    damaged = true;
                }
                break;
            case qp::Frame::Rows: {
                const qp::RowReader::Status read
                    = answer ? answer->read(item->payload, rows->rows) : qp::RowReader::Status::Damaged;
                if (read == qp::RowReader::Status::TooLarge)
                    return refuse();
                damaged = read == qp::RowReader::Status::Damaged;
                break;
            }
            case qp::Frame::End: {
                const std::optional<qp::Outcome> end = qp::decodeOutcome(item->payload);
                if (!end || (answer && !answer->betweenRows())) {
                    damaged = true;
                    break;
                }
                result.ok = end->ok;
                result.code = end->code;
                result.message = end->message;
                if (end->ok)
                    result.rows = std::make_unique<RecordSet>(std::move(rows), std::weak_ptr<sqlitedetail::Connection>());
                else if (end->code == SQLITE_INTERRUPT && !end->message.startsWith(QLatin1String("The query was stopped"))) {
                    // Interrupted inside without a word: a fresh process for the next query.
                    const std::lock_guard lock(m_mutex);
                    killLocked();
                }
                return finish(std::move(result));
            }
            default:
                damaged = true;
            }
            if (damaged)
                break;
        }
        if (damaged)
            return ends(SQLITE_ERROR, QStringLiteral("The condition could not be run: the process for SQL read from a "
                                                     "file answered what is no answer"));
        pollfd wait{m_socket, POLLIN, 0};
        const int rc = ::poll(&wait, 1, timeLimitMs > 0 ? remainingMs(deadline) : -1);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc == 0) {
            pid_t pid = -1;
            {
                const std::lock_guard lock(m_mutex);
                pid = m_pid;
            }
            // Held stopped from outside when its time ran out: a stop, not the condition's limit.
            if (pid > 0 && heldStopped(pid))
                return ends(SQLITE_INTERRUPT, QStringLiteral("The process for SQL read from a file was ended from outside "
                                                             "(held stopped past its time limit, as by SIGSTOP)"));
            // Kept from its work (let go of a stop too late to say so itself, starved, waiting on a lock): the same.
            if (const qint64 now = processCpuMs(pid); cpuAtSend >= 0 && now >= 0
                && sqlitedetail::heldUpAtLimit(now - cpuAtSend, timeLimitMs))
                return ends(SQLITE_INTERRUPT, sqlitedetail::heldUpMessage(now - cpuAtSend));
            return ends(SQLITE_INTERRUPT, timeLimitMessage(timeLimitMs));
        }
        const ssize_t got = rc > 0 ? ::recv(m_socket, buffer.data(), buffer.size(), 0) : -1;
        if (got < 0 && errno == EINTR)
            continue;
        if (got > 0) {
            reader.append(buffer.data(), size_t(got));
            continue;
        }
        // The process has gone: killed by Stop(), or ended of itself (a crash, the memory bound outside SQLite).
        int status = 0;
        {
            const std::lock_guard lock(m_mutex);
            if (m_pid > 0) {
                while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
                }
                m_pid = -1;
                m_memory.release();
            }
        }
        closeSocket();
        result = Result();
        if (WIFSIGNALED(status) && !conditionsOwnSignal(WTERMSIG(status))) {
            // Not ours (ours reap their kill): a logout's SIGTERM, the system's SIGKILL when memory runs short.
            result.code = SQLITE_INTERRUPT;
            result.message = QStringLiteral("The process for SQL read from a file was ended from outside (signal %1: %2)")
                                 .arg(WTERMSIG(status))
                                 .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
        } else {
            result.code = SQLITE_ERROR;
            result.message = WIFSIGNALED(status)
                                 ? QStringLiteral("The condition could not be run: the process for SQL read from a file "
                                                  "ended at signal %1 (%2)")
                                       .arg(WTERMSIG(status))
                                       .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))))
                                 : QStringLiteral("The condition could not be run: the process for SQL read from a file "
                                                  "ended without an answer");
        }
        return finish(std::move(result));
    }
}

} // namespace platform
