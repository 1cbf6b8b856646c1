#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char kAnswer[] = "ok\n";
constexpr qint64 kMostPathBytes = 64 * 1024; // a longer line is no path: the connection is dropped

// Whether the other end of a local socket runs as this user. Without a runtime folder the socket lives in the
// shared temporary folder, where another user could have made one first: a path is handed only to our own copy,
// and taken only from it.
bool peerIsThisUser(const QLocalSocket &socket)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
           && peer.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance()
{
    const QByteArray lockPath = QFile::encodeName(ServerName() + QStringLiteral(".lock"));
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    // No lock file to be had (an unwritable folder): every start is a first, as without this class.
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
    return ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

QString SingleInstance::ServerName()
{
    // Asked only when set: without it Qt makes a folder of its own and warns on every start.
    const QString runtime = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                                ? QString()
                                : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/orvanta.socket");
    // No runtime folder: the shared temporary folder, named for the user (and the server made user-only).
    return QDir::tempPath() + QStringLiteral("/orvanta-%1.socket").arg(::getuid());
}

bool SingleInstance::HandOver(const QString &path, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(ServerName());
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (!peerIsThisUser(socket))
                return false; // somebody else's socket: this start carries on by itself
            socket.write(path.toUtf8() + '\n');
            QByteArray answer;
            if (socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
                while (!answer.contains('\n') && socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                    answer += socket.readAll();
            return answer == kAnswer;
        }
        // Not listening yet: the first copy is still starting (it listens once its window is up), or it
        // has ended, and then the lock is free for this start.
        if (tryLock()) {
            m_first = true;
            return false;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

bool SingleInstance::Listen(std::function<void(const QString &)> handOver)
{
    m_handOver = std::move(handOver);
    const QString name = ServerName();
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&m_server, &QLocalServer::newConnection, this, [this] { takeConnection(); });
    // Holding the lock, any socket there is one a crashed copy left.
    if (m_lockFd >= 0)
        QLocalServer::removeServer(name);
    return m_server.listen(name);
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
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMostPathBytes)
                    socket->abort();
                return;
            }
            const QString path = QString::fromUtf8(socket->readLine()).chopped(1);
            socket->write(kAnswer);
            socket->flush();
            socket->disconnectFromServer();
            // After the answer: opening the project may show messages, and the other start must not wait.
            QTimer::singleShot(0, this, [this, path] {
                if (m_handOver)
                    m_handOver(path);
            });
        });
    }
}
