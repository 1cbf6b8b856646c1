#pragma once

#include "LocalHttpServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>

namespace testsupport {

// Connection attempts on 127.0.0.1:port until one is taken, while `server` runs: a server's start is seen,
// not slept through. False when the server ends first or the time runs out.
inline bool waitUntilListening(const QProcess &server, int port, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        if (server.state() != QProcess::Running)
            return false;
        QTcpSocket s;
        bool done = false, ok = false;
        QObject::connect(&s, &QTcpSocket::connected, [&] { done = ok = true; });
        QObject::connect(&s, &QTcpSocket::errorOccurred, [&] { done = true; });
        s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        waitUntil([&] { return done; }, 5000);
        if (ok) {
            s.abort();
            return true;
        }
        // Refused: the server is still starting; the next attempt follows at once.
    }
    return false;
}

} // namespace testsupport
