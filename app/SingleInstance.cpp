#include "SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace {

constexpr char kAnswer[] = "ok\n";
constexpr qint64 kMostPathBytes = 64 * 1024; // a longer line is no path: the connection is dropped

} // namespace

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
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    // No copy running: the socket is missing or refuses at once, so a normal start pays nothing here.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer == kAnswer;
}

bool SingleInstance::Listen(std::function<void(const QString &)> handOver)
{
    m_handOver = std::move(handOver);
    const QString name = ServerName();
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&m_server, &QLocalServer::newConnection, this, [this] { takeConnection(); });
    if (m_server.listen(name))
        return true;
    if (m_server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // Left by a copy that ended without closing it (HandOver found no one answering there).
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

void SingleInstance::takeConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
