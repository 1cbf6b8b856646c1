#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kAnswer[] = "ok\n";
constexpr qint64 kMostPathBytes = 64 * 1024; // a longer name is no path: the connection is dropped
constexpr int kRequestMs = 3000;             // a later start sends its request as soon as it is connected
constexpr qsizetype kMostWaiting = 16;       // connections read at once; a newer one pushes out the oldest
constexpr char kQuitting[] = "quitting\n";   // the lock file's text while its holder quits

// Whether the other end of a local socket runs as this user: a path is handed only to our own copy, and
// taken only from it.
bool peerIsThisUser(const QLocalSocket &socket)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
           && peer.uid == ::getuid();
}

// A folder only this user can enter, made when absent: a directory (a link is not followed), ours, 0700.
// In the shared temporary folder anyone may have made the name first, or planted a link there.
bool isPrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0)
        ::chmod(native.constData(), 0700); // whatever the umask took away
    struct stat info {};
    return ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
           && (info.st_mode & 07777) == 0700;
}

// The folder of the socket and its lock; empty when none can be had.
QString instanceFolder()
{
    // Asked only when set: without it Qt makes a folder of its own and warns on every start. Qt checks
    // that the folder is the user's own and 0700.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!runtime.isEmpty())
            return runtime;
    }
    const QString shared = QDir::tempPath() + QStringLiteral("/orvanta-%1").arg(::getuid());
    if (isPrivateFolder(shared))
        return shared;
    // Another account holds that name: the user's cache folder, which no one else can write to.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache) && isPrivateFolder(cache + QStringLiteral("/orvanta-instance")))
        return cache + QStringLiteral("/orvanta-instance");
    return {};
}

// A request: the name's bytes as the file system has them, after their count and a line end.
QByteArray request(const QByteArray &name)
{
    return QByteArray::number(name.size()) + '\n' + name;
}

enum class Parsed { Incomplete, Whole, Bad };

Parsed parseRequest(const QByteArray &buffer, QByteArray *name)
{
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0)
        return buffer.size() > 8 ? Parsed::Bad : Parsed::Incomplete;
    if (end == 0 || !std::all_of(buffer.begin(), buffer.begin() + end, [](char c) { return c >= '0' && c <= '9'; }))
        return Parsed::Bad;
    // Digits past what a number holds do not parse (and would read as 0, an empty request).
    bool parsed = false;
    const qint64 size = buffer.left(end).toLongLong(&parsed);
    if (!parsed || size > kMostPathBytes)
        return Parsed::Bad;
    if (buffer.size() - end - 1 < size)
        return Parsed::Incomplete;
    if (buffer.size() - end - 1 > size)
        return Parsed::Bad;
    *name = buffer.mid(end + 1);
    return Parsed::Whole;
}

} // namespace

SingleInstance::SingleInstance() : m_name(ServerName())
{
    if (m_name.isEmpty()) {
        qDebug("SingleInstance: no private folder for the one-copy socket; this start runs as a copy of its own");
        m_first = true;
        return;
    }
    const QByteArray lockPath = QFile::encodeName(m_name + QStringLiteral(".lock"));
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    struct stat info {};
    if (m_lockFd >= 0 && (::fstat(m_lockFd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid())) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    // No lock file to be had (an unwritable folder, something else at its name): every start is a first,
    // as without this class.
    if (m_lockFd < 0)
        qDebug("SingleInstance: the lock file \"%s\" cannot be used; this start runs as a copy of its own", lockPath.constData());
    m_first = m_lockFd < 0 || tryLock();
}

SingleInstance::~SingleInstance()
{
    m_server.close();
    if (m_lockFd >= 0)
        ::close(m_lockFd); // the lock goes with it
}

bool SingleInstance::tryLock()
{
    // Only another holder stops this start: a folder without locks makes every start a first, as
    // without this class.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        [[maybe_unused]] const int emptied = ::ftruncate(m_lockFd, 0); // a mark a crashed copy left
        return true;
    }
    return errno != EWOULDBLOCK;
}

bool SingleInstance::holderIsQuitting() const
{
    char text[sizeof kQuitting] = {};
    const ssize_t read = ::pread(m_lockFd, text, sizeof text - 1, 0);
    return read == ssize_t(sizeof kQuitting - 1) && std::memcmp(text, kQuitting, sizeof kQuitting - 1) == 0;
}

QString SingleInstance::ServerName()
{
    const QString folder = instanceFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/orvanta.socket");
}

bool SingleInstance::HandOver(const QByteArray &path, int timeoutMs, const std::function<void(qint64)> &waiting,
                              int quittingMs)
{
    m_otherQuitting = false;
    if (m_lockFd < 0)
        return false;
    QDeadlineTimer deadline(timeoutMs);
    QElapsedTimer waited;
    waited.start();
    bool quittingSeen = false;
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (!peerIsThisUser(socket))
                return false; // somebody else's socket: this start carries on by itself
            socket.write(request(path));
            QByteArray answer;
            if (socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
                while (!answer.contains('\n') && socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                    answer += socket.readAll();
            if (answer == kAnswer)
                return true;
            // Dropped unanswered: the copy began to quit meanwhile (it stops listening and gives up the lock),
            // so this start may be the first now; or it pushed this connection out, and a new one is read.
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
            continue;
        }
        // Not listening yet: the first copy is still starting (it listens once its shell is made), or it has
        // ended, and then the lock is free for this start.
        if (tryLock()) {
            m_first = true;
            return false;
        }
        // Quitting: it still writes its settings, which this start must read, not the older file. It is
        // waited for as long as it takes, within a generous bound.
        if (!quittingSeen && holderIsQuitting()) {
            quittingSeen = true;
            deadline = QDeadlineTimer(qMax<qint64>(quittingMs - waited.elapsed(), deadline.remainingTime()));
        }
        if (deadline.hasExpired()) {
            m_otherQuitting = holderIsQuitting();
            return false;
        }
        if (quittingSeen && waiting)
            waiting(waited.elapsed());
        QThread::msleep(20);
    }
}

bool SingleInstance::Listen(std::function<void(const QByteArray &)> handOver)
{
    m_handOver = std::move(handOver);
    if (m_lockFd < 0)
        return false; // no socket that later starts would find: each runs by itself
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&m_server, &QLocalServer::newConnection, this, [this] { takeConnection(); });
    // Holding the lock, any socket there is one a crashed copy left.
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name);
}

void SingleInstance::StopListening()
{
    // Said before the socket goes: a later start that finds no socket then knows this copy is ending.
    if (m_lockFd >= 0 && m_first)
        [[maybe_unused]] const ssize_t marked = ::pwrite(m_lockFd, kQuitting, sizeof kQuitting - 1, 0);
    m_handOver = nullptr;
    m_server.close(); // removes the socket's name
    while (!m_waiting.empty())
        drop(m_waiting.front().socket);
}

void SingleInstance::Leave()
{
    if (m_lockFd >= 0) {
        ::close(m_lockFd); // the lock goes with it: the next start is the first
        m_lockFd = -1;
    }
}

void SingleInstance::takeConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Bounded, so connections that never send a request cannot pile up: the oldest waiting one goes
        // to make room, and each goes when its request has not come in time.
        std::erase_if(m_waiting, [](const Waiting &w) { return w.socket.isNull(); });
        while (qsizetype(m_waiting.size()) >= kMostWaiting)
            drop(m_waiting.front().socket);
        m_waiting.push_back({socket, {}});
        QTimer::singleShot(kRequestMs, socket, [this, socket] { drop(socket); });
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
    }
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(), [socket](const Waiting &w) { return w.socket == socket; });
    if (waiting == m_waiting.end())
        return; // answered or dropped
    waiting->received += socket->readAll();
    QByteArray name;
    switch (parseRequest(waiting->received, &name)) {
    case Parsed::Incomplete:
        return;
    case Parsed::Bad:
        drop(socket);
        return;
    case Parsed::Whole:
        break;
    }
    m_waiting.erase(waiting);
    socket->write(kAnswer);
    socket->flush();
    socket->disconnectFromServer();
    // After the answer: opening the project may show messages, and the other start must not wait.
    QTimer::singleShot(0, this, [this, name] {
        if (m_handOver)
            m_handOver(name);
    });
}

void SingleInstance::drop(QLocalSocket *socket)
{
    // Only one still waiting for its request: an answered one closes by itself.
    const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(), [socket](const Waiting &w) { return w.socket == socket; });
    if (waiting == m_waiting.end())
        return;
    m_waiting.erase(waiting);
    if (!socket)
        return;
    socket->abort();
    socket->deleteLater();
}
