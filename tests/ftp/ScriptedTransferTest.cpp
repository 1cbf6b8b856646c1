// Transfers against the scripted control server with a data listener of the test's own, for the
// replies and breaks a real server will not produce on demand.
#include "FtpSession.h"

#include <ftp/DirectorySequences.h>

#include <platform/Dialogs.h>

#include <tests/support/ScriptedFtpServer.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <sys/socket.h>

using testsupport::FtpAnswer;
using testsupport::ScriptedFtpServer;
using testsupport::waitUntil;

namespace {

QByteArray pasv(quint16 port)
{
    return "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + "," + QByteArray::number(port % 256) + ")\r\n";
}

// A control script with a working directory, a passive data listener, and per-test answers for the
// transfer commands. `serve` runs once the transfer command and its data connection are both there.
struct Script {
    QTcpServer data;
    QTcpSocket *accepted = nullptr;
    QByteArray cwd = "/";
    ScriptedFtpServer *control = nullptr;
    QByteArray pending;   // the transfer command waiting for its data connection
    std::function<QByteArray(const QByteArray &command, QTcpSocket *dataSocket)> serve;
    std::function<FtpAnswer(const QByteArray &)> other;

    Script()
    {
        data.listen(QHostAddress::LocalHost);
        QObject::connect(&data, &QTcpServer::newConnection, [this] {
            accepted = data.nextPendingConnection();
            if (!pending.isEmpty())
                control->send(serve(std::exchange(pending, QByteArray()), accepted));
        });
    }

    FtpAnswer answer(const QByteArray &line)
    {
        if (other) {
            FtpAnswer a = other(line);
            if (!a.chunks.isEmpty() || a.close)
                return a;
        }
        if (line == "USER bob")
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
        if (line.startsWith("SIZE"))
            return FtpAnswer::lines("550 No size\r\n");
        if (line == "PASV") {
            accepted = nullptr;
            return FtpAnswer::lines(pasv(data.serverPort()));
        }
        if (line.startsWith("RETR") || line.startsWith("LIST") || line.startsWith("STOR")) {
            if (accepted)
                return FtpAnswer::lines(serve(line, accepted));
            pending = line;
            return FtpAnswer();
        }
        if (line == "QUIT")
            return FtpAnswer{{"221 Bye\r\n"}, false, true};
        return FtpAnswer::lines("502 No\r\n");
    }
};

struct Rig {
    Script script;
    ScriptedFtpServer server;
    FtpSession session;
    Rig() : server({"220 Ready\r\n"}, [this](const QByteArray &line) { return script.answer(line); })
    {
        script.control = &server;
    }
    bool login() { return session.login(server.port(), QStringLiteral("bob"), QStringLiteral("pw")); }
};

// Sends the bytes and closes, then the 226.
QByteArray sendAndClose(ScriptedFtpServer *control, QTcpSocket *d, const QByteArray &bytes)
{
    d->write(bytes);
    QObject::connect(d, &QTcpSocket::disconnected, d, [control] { control->send("226 Done\r\n"); });
    d->disconnectFromHost();
    return "150 Here\r\n";
}

TEST(ScriptedTransferTest, NamesThatLeaveTheFolderAreNeverFetched)
{
    Rig rig;
    rig.script.serve = [&](const QByteArray &command, QTcpSocket *d) {
        if (command.startsWith("LIST"))
            return sendAndClose(rig.script.control, d,
                                "-rw-r--r-- 1 a b 2 Jan 1 2020 ../x\r\n"
                                "-rw-r--r-- 1 a b 2 Jan 1 2020 /etc/passwd\r\n"
                                "-rw-r--r-- 1 a b 2 Jan 1 2020 a\\b\r\n"
                                "drwxr-xr-x 1 a b 2 Jan 1 2020 ..\r\n"
                                "lrwxrwxrwx 1 a b 2 Jan 1 2020 link -> /etc\r\n"
                                "-rw-r--r-- 1 a b 4 Jan 1 2020 ok.txt\r\n");
        return sendAndClose(rig.script.control, d, "ok\r\n");
    };
    ASSERT_TRUE(rig.login());
    QTemporaryDir local;
    auto tree = std::make_shared<DownloadDirectory>(QStringLiteral("/d"), local.path(), true, false);
    ASSERT_TRUE(rig.session.run([&] { return rig.session.socket.Perform(std::static_pointer_cast<FTPSequence>(tree)); }))
        << rig.session.events.join(u',').toStdString() << rig.session.failure.Text().toStdString();
    QList<QByteArray> retrieved;
    for (const QByteArray &c : rig.server.commands())
        if (c.startsWith("RETR"))
            retrieved << c;
    EXPECT_EQ(retrieved, QList<QByteArray>{"RETR ok.txt"});
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ok.txt")});
    QStringList notes;
    for (const FTPResponse &e : tree->Errors())
        notes << e.Message();
    // "../x" begins with a dot, so it is hidden and left out before its name is even judged.
    ASSERT_EQ(tree->Errors().size(), 2) << notes.join(u'|').toStdString();
    EXPECT_TRUE(notes[0].contains(QStringLiteral("/etc/passwd")));
    EXPECT_TRUE(notes[1].contains(QStringLiteral("a\\b")));
    EXPECT_EQ(rig.script.cwd, "/") << "back where it started";
}

TEST(ScriptedTransferTest, ATextDownloadHoldsACRBackUntilTheNextBlock)
{
    Rig rig;
    QTcpSocket *dataSocket = nullptr;
    rig.script.serve = [&](const QByteArray &, QTcpSocket *d) {
        dataSocket = d;
        d->write("one\r");
        return QByteArray("150 Here\r\n");
    };
    ASSERT_TRUE(rig.login());
    bool rest = false;
    QObject::connect(&rig.session.socket, &FTPSocket::transferProgress, [&](qint64 moved, qint64, qint64) {
        if (moved == 4 && !rest) {
            // The CR arrived alone: its LF comes in the next read.
            rest = true;
            dataSocket->write("\ntwo\rthree\r\n\r");
            QObject::connect(dataSocket, &QTcpSocket::disconnected, dataSocket, [&] { rig.server.send("226 Done\r\n"); });
            dataSocket->disconnectFromHost();
        }
    });
    QTemporaryDir local;
    const QString file = local.filePath(QStringLiteral("t.txt"));
    ASSERT_TRUE(rig.session.run([&] { return rig.session.socket.DownloadFile(QStringLiteral("t.txt"), file, false, false); }))
        << rig.session.failure.Text().toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("one\ntwo\rthree\n\r"));
}

TEST(ScriptedTransferTest, AResetOrAShortCloseFailsTheDownloadWhatever226Says)
{
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "short close");
        Rig rig;
        rig.script.other = [&](const QByteArray &line) {
            return line.startsWith("SIZE") ? FtpAnswer::lines("213 1000\r\n") : FtpAnswer();
        };
        rig.script.serve = [&](const QByteArray &, QTcpSocket *d) {
            d->write(QByteArray(100, 'x'));
            d->flush();
            if (reset) {
                const linger hard{1, 0};
                ::setsockopt(int(d->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                d->abort();
                return QByteArray("150 Here\r\n226 Done\r\n");
            }
            return sendAndClose(rig.script.control, d, {});
        };
        ASSERT_TRUE(rig.login());
        QTemporaryDir local;
        const QString file = local.filePath(QStringLiteral("keep.bin"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        EXPECT_FALSE(rig.session.run([&] { return rig.session.socket.DownloadFile(QStringLiteral("f.bin"), file, false, false); }));
        EXPECT_TRUE(rig.session.failure.Message().contains(reset ? QStringLiteral("reset") : QStringLiteral("announced")))
            << rig.session.failure.Text().toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old");
        EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST(ScriptedTransferTest, AStallTimesOutAndLeavesTheOldFile)
{
    Rig rig;
    rig.script.serve = [&](const QByteArray &, QTcpSocket *d) {
        d->write("part of it");
        return QByteArray("150 Here\r\n"); // and nothing more
    };
    ASSERT_TRUE(rig.login());
    rig.session.socket.SetTimeout(1);
    QTemporaryDir local;
    const QString file = local.filePath(QStringLiteral("keep.bin"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    EXPECT_FALSE(rig.session.run([&] { return rig.session.socket.DownloadFile(QStringLiteral("f.bin"), file, false, false); }));
    EXPECT_TRUE(rig.session.events.contains(QStringLiteral("timedOut")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(ScriptedTransferTest, AnActiveListenerTakesOnlyTheControlPeer)
{
    Rig rig;
    std::unique_ptr<QTcpSocket> stranger, peer;
    bool strangerRefused = false;
    int port = 0;
    rig.script.other = [&](const QByteArray &line) {
        if (line.startsWith("PORT ")) {
            const QList<QByteArray> f = line.mid(5).split(',');
            port = f.value(4).toInt() * 256 + f.value(5).toInt();
            return FtpAnswer::lines("200 OK\r\n");
        }
        if (line.startsWith("RETR")) {
            stranger = std::make_unique<QTcpSocket>();
            stranger->bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
            QObject::connect(stranger.get(), &QTcpSocket::disconnected, [&] {
                strangerRefused = true;
                peer = std::make_unique<QTcpSocket>();
                QObject::connect(peer.get(), &QTcpSocket::connected, [&] {
                    rig.server.send("150 Here\r\n");
                    sendAndClose(&rig.server, peer.get(), "data");
                });
                peer->connectToHost(QHostAddress::LocalHost, quint16(port));
            });
            stranger->connectToHost(QHostAddress::LocalHost, quint16(port));
            return FtpAnswer::lines(""); // answered once the connections are made
        }
        return FtpAnswer();
    };
    ASSERT_TRUE(rig.login());
    rig.session.socket.SetUsePassive(false);
    QByteArray got;
    QObject::connect(&rig.session.socket, &FTPSocket::fileComplete,
                     [&](const QString &, const QString &, const QByteArray &d, bool, bool, bool, bool) { got = d; });
    ASSERT_TRUE(rig.session.run([&] { return rig.session.socket.DownloadFile(QStringLiteral("f.bin"), QString(), false, false); }))
        << rig.session.failure.Text().toStdString();
    EXPECT_TRUE(strangerRefused);
    EXPECT_EQ(got, "data");
}

TEST(ScriptedTransferTest, ADataConnectionThatNeverComesShowsOneBoxPerSession)
{
    Rig rig;
    testsupport::RefusingPort refusing;
    rig.script.other = [&](const QByteArray &line) {
        if (line == "PASV")
            return FtpAnswer::lines(pasv(refusing.port()));
        if (line.startsWith("RETR"))
            return FtpAnswer::lines("425 No data connection\r\n");
        return FtpAnswer();
    };
    QList<platform::Dialogs::Request> shown;
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &r) {
        shown << r;
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
    });
    ASSERT_TRUE(rig.login());
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(rig.session.run([&] { return rig.session.socket.DownloadFile(QStringLiteral("f.bin"), QString(), false, false); }));
        ASSERT_TRUE(testsupport::deliverQueued());
    }
    platform::Dialogs::setTestResponder({});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].message, QStringLiteral("Publishing error"));
    EXPECT_TRUE(shown[0].explanation.contains(QStringLiteral("Orvanta could not connect to port %1").arg(refusing.port())));
    // The 425 of the broken transfer reached no later command.
    ASSERT_TRUE(rig.session.run([&] { return rig.session.socket.GetDirectory(); }));
}

} // namespace
