/*
 * Wraps one FTPSocket and turns its signals into flags and event strings, so that a test can log
 * in and run operations as if they were blocking calls. login() has to succeed first; run() then
 * clears the earlier results, starts one operation and waits for its end.
 */
#pragma once

// A logged-in FTPSocket for the transfer tests, with the outcome of each operation it runs.

#include <ftp/FTPSocket.h>

#include <tests/support/LocalHttpServer.h>

#include <QStringList>

struct FtpSession {
    FTPSocket socket;
    QStringList events;
    FTPResponse failure;
    bool ended = false;
    // Separate from ended, which operationCompleted sets as well. Nothing sets it back to false,
    // so login() really waits only on its first use.
    bool loginEnded = false;

    FtpSession()
    {
        QObject::connect(&socket, &FTPSocket::loggedIn, [this] { loginEnded = true; });
        QObject::connect(&socket, &FTPSocket::loginFailed, [this](const FTPResponse &r) {
            failure = r;
            loginEnded = ended = true;
            events << QStringLiteral("loginFailed %1").arg(r.Code());
        });
        QObject::connect(&socket, &FTPSocket::protocolError, [this](const FTPResponse &r) {
            failure = r;
            events << QStringLiteral("protocolError %1").arg(r.Code());
        });
        QObject::connect(&socket, &FTPSocket::operationCompleted, [this](FTPObject *) { ended = true; });
        QObject::connect(&socket, &FTPSocket::timedOut, [this](const QString &, const FTPResponse &) {
            events << QStringLiteral("timedOut");
            ended = loginEnded = true;
        });
        QObject::connect(&socket, &FTPSocket::tcpError, [this](int code) {
            events << QStringLiteral("tcpError %1").arg(code);
            ended = loginEnded = true;
        });
        QObject::connect(&socket, &FTPSocket::abortSuccess, [this] { events << QStringLiteral("abortSuccess"); });
        QObject::connect(&socket, &FTPSocket::fileComplete,
                         [this](const QString &, const QString &, const QByteArray &, bool, bool, bool, bool) {
                             events << QStringLiteral("fileComplete");
                         });
        QObject::connect(&socket, &FTPSocket::directoryComplete,
                         [this](const QString &, const QString &, bool, bool, bool) { events << QStringLiteral("directoryComplete"); });
        QObject::connect(&socket, &FTPSocket::deleteSuccess,
                         [this](const QString &, bool dir) { events << QStringLiteral("deleteSuccess %1").arg(dir); });
    }

    bool login(int port, const QString &user = {}, const QString &password = {})
    {
        socket.Login(QStringLiteral("127.0.0.1"), port, user, password);
        return testsupport::waitUntil([&] { return loginEnded; }, 30000) && socket.LoggedIn();
    }

    // Starts an operation and waits for its end; true when it ended without an error event.
    bool run(const std::function<bool()> &start, int boundMs = 120000)
    {
        // Cleared before start(), so that signals emitted during that call are kept.
        events.clear();
        failure = FTPResponse();
        ended = false;
        if (!start())
            return false;
        // A closed connection also ends the wait, so a lost session does not use up the whole
        // bound.
        if (!testsupport::waitUntil([&] { return ended || !socket.IsConnected(); }, boundMs))
            return false;
        // "Error" matches both "protocolError 550" and a tcpError entry. "timedOut" does not
        // contain that word and needs its own check.
        return !events.join(u' ').contains(QStringLiteral("Error")) && !events.contains(QStringLiteral("timedOut"));
    }
};
