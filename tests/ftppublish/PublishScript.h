#pragma once

// A scripted FTP server for the publishing tests, with a passive data listener: exact replies where a test
// needs them, defaults for the rest of a publish.

#include <tests/support/ScriptedFtpServer.h>

#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <utility>

using testsupport::FtpAnswer;
using testsupport::ScriptedFtpServer;

inline QByteArray pasv(quint16 port)
{
    return "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + "," + QByteArray::number(port % 256) + ")\r\n";
}

// A server with a passive data listener: STOR takes the bytes and answers 226, LIST sends `listing()`.
// `other` answers first; an empty answer falls through to the defaults.
struct Script {
    QTcpServer data;
    QTcpSocket *accepted = nullptr;
    QByteArray pending;
    ScriptedFtpServer server;
    std::function<FtpAnswer(const QByteArray &)> other;
    std::function<QByteArray()> listing = [] { return QByteArray(); };
    QList<QByteArray> stored;  // the STOR names, in order
    QMap<QByteArray, qint64> sizes; // the bytes each STOR brought, by the name as sent (SIZE answers by the leaf)
    QByteArray cwd = "/";
    bool answerStores = true; // false: a store's data connection ends, its 226 never comes
    qint64 readRate = 0;      // the bytes a second a store's data is read at, as over a slow link (0: as they come)

    Script() : server({"220 Ready\r\n"}, [this](const QByteArray &line) { return answer(line); })
    {
        data.listen(QHostAddress::LocalHost);
        QObject::connect(&data, &QTcpServer::newConnection, [this] {
            accepted = data.nextPendingConnection();
            if (!pending.isEmpty())
                server.send(serve(std::exchange(pending, QByteArray()), accepted));
        });
    }

    QByteArray serve(const QByteArray &command, QTcpSocket *d)
    {
        if (command.startsWith("LIST")) {
            d->write(listing());
            QObject::connect(d, &QTcpSocket::disconnected, d, [this] { server.send("226 Done\r\n"); });
            d->disconnectFromHost();
            return "150 Here\r\n";
        }
        const QByteArray name = command.mid(5);
        stored << name;
        sizes[name] = 0;
        if (readRate > 0) {
            // Little held unread, so the kernel's window closes and the client's bytes wait on its side.
            d->setReadBufferSize(4096);
            auto *pace = new QTimer(d);
            QObject::connect(pace, &QTimer::timeout, d, [this, d, name] { sizes[name] += d->read(readRate / 10).size(); });
            pace->start(100);
        } else {
            QObject::connect(d, &QTcpSocket::readyRead, d, [this, d, name] { sizes[name] += d->readAll().size(); });
        }
        QObject::connect(d, &QTcpSocket::disconnected, d, [this] {
            if (answerStores)
                server.send("226 Stored\r\n");
        });
        return "150 Send\r\n";
    }

    FtpAnswer answer(const QByteArray &line)
    {
        if (other) {
            FtpAnswer a = other(line);
            if (!a.chunks.isEmpty() || a.close)
                return a;
        }
        if (line.startsWith("USER"))
            return FtpAnswer::lines("331 Password\r\n");
        if (line.startsWith("PASS"))
            return FtpAnswer::lines("230 OK\r\n");
        if (line == "PWD")
            return FtpAnswer::lines("257 \"" + cwd + "\"\r\n");
        if (line.startsWith("CWD ")) {
            cwd = line.mid(4);
            return FtpAnswer::lines("250 OK\r\n");
        }
        if (line.startsWith("TYPE"))
            return FtpAnswer::lines("200 OK\r\n");
        if (line.startsWith("SIZE ")) {
            const QByteArray leaf = line.mid(line.lastIndexOf('/') + 1);
            return FtpAnswer::lines(sizes.contains(leaf) ? "213 " + QByteArray::number(sizes[leaf]) + "\r\n"
                                                        : QByteArray("550 No such file\r\n"));
        }
        if (line.startsWith("DELE") || line.startsWith("RNTO"))
            return FtpAnswer::lines("250 OK\r\n");
        if (line.startsWith("RNFR"))
            return FtpAnswer::lines("350 Ready\r\n");
        if (line.startsWith("MKD "))
            return FtpAnswer::lines("257 \"" + line.mid(4) + "\" created\r\n");
        if (line == "PASV") {
            accepted = nullptr;
            return FtpAnswer::lines(pasv(data.serverPort()));
        }
        if (line.startsWith("LIST") || line.startsWith("STOR")) {
            if (accepted)
                return FtpAnswer::lines(serve(line, accepted));
            pending = line;
            return FtpAnswer();
        }
        if (line == "QUIT")
            return FtpAnswer{{"221 Bye\r\n"}, false, true};
        return FtpAnswer::lines("502 No\r\n");
    }

    QList<QByteArray> commandsStarting(const char *verb) const
    {
        QList<QByteArray> out;
        for (const QByteArray &c : server.commands())
            if (c.startsWith(verb))
                out << c;
        return out;
    }
};
