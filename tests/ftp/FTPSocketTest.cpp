/*
 * Drives an FTPSocket against scripted servers on the local machine and checks the commands that
 * arrived, the signals that were emitted and the state the socket ended in. A script function maps
 * a command line to an answer; loginScript is the base, and scripts such as tlsScript handle a few
 * lines and pass the rest on to it. Events turns signals into strings, so a test can compare their
 * order too. A typical test builds server, socket and Events, logs in, waits for ended, clears the
 * log and runs the operation under test. Later tests add certificate questions and listings over a
 * data connection.
 */
#include <ftp/FTPSocket.h>
#include <ftp/ManagementActions.h>

#include <foundation/RuntimeExceptionPlus.h>

#include <tests/support/LocalHttpServer.h>
#include <tests/support/ScriptedFtpServer.h>

#include <gtest/gtest.h>

using testsupport::FtpAnswer;
using testsupport::ScriptedFtpServer;
using testsupport::waitUntil;

namespace {

// Every event of a session, in order.
struct Events {
    // One string per signal, its name first and then its code or values, for example
    // "protocolError 421".
    QStringList log;
    // The last response carried by loginFailed or protocolError. The other signals leave it as it
    // was, so it means something only once one of these two is in the log.
    FTPResponse failure;
    bool ended = false;   // logged in, failed, timed out or closed by an error

    // The lambdas hold this pointer, so an Events must stay at the address where it was built. It
    // has to exist before Login is called, or early signals would be missing from the log.
    explicit Events(FTPSocket &s)
    {
        QObject::connect(&s, &FTPSocket::loggedIn, [this] { log << QStringLiteral("loggedIn"); ended = true; });
        QObject::connect(&s, &FTPSocket::loginFailed, [this](const FTPResponse &r) {
            log << QStringLiteral("loginFailed %1").arg(r.Code());
            failure = r;
            ended = true;
        });
        // Does not set ended, because it can come from one failed command in a session that goes
        // on. Tests that provoke it after the login wait on IsIdle or IsConnected instead.
        QObject::connect(&s, &FTPSocket::protocolError, [this](const FTPResponse &r) {
            log << QStringLiteral("protocolError %1").arg(r.Code());
            failure = r;
        });
        QObject::connect(&s, &FTPSocket::timedOut, [this](const QString &, const FTPResponse &) {
            log << QStringLiteral("timedOut");
            ended = true;
        });
        QObject::connect(&s, &FTPSocket::tcpError, [this](int code) {
            log << QStringLiteral("tcpError %1").arg(code);
            ended = true;
        });
        QObject::connect(&s, &FTPSocket::certificateRejected, [this](const QString &host, int, const QByteArray &digest, const QString &) {
            log << QStringLiteral("certificateRejected %1 %2").arg(host).arg(digest.size());
        });
        // Neither this signal nor disconnected sets ended. After a wrong password disconnected
        // comes before loginFailed, so a wait that stopped there would end before the verdict is
        // logged.
        QObject::connect(&s, &FTPSocket::operationCompleted, [this](FTPObject *) { log << QStringLiteral("completed"); });
        QObject::connect(&s, &FTPSocket::disconnected, [this] { log << QStringLiteral("disconnected"); });
    }
};

// A server that logs bob in (password s3cret) and answers PWD with /home/bob.
FtpAnswer loginScript(const QByteArray &line)
{
    if (line == "USER bob")
        return FtpAnswer::lines("331 Password please\r\n");
    // A reply of two lines: the dash after the first 230 says that more follows, and the space
    // after the second marks the end.
    if (line == "PASS s3cret")
        return FtpAnswer::lines("230-Welcome\r\n230 Logged in\r\n");
    // Has to come after the exact match above, since the right password also starts with PASS.
    if (line.startsWith("PASS"))
        return FtpAnswer::lines("530 Login incorrect\r\n");
    if (line == "PWD")
        return FtpAnswer::lines("257 \"/home/bob\" is current\r\n");
    if (line == "CWD /www")
        return FtpAnswer::lines("250 OK\r\n");
    if (line == "NOOP")
        return FtpAnswer::lines("200 NOOP ok\r\n");
    // The first flag starts TLS after the answer, the second closes the connection after it. QUIT
    // is answered and then hung up on.
    if (line == "QUIT")
        return FtpAnswer{{"221 Bye\r\n"}, false, true};
    // FEAT ends up here in the plain script. The socket takes the 500 as "no features" and goes on
    // to PWD without sending OPTS UTF8 ON.
    return FtpAnswer::lines("500 Unknown\r\n");
}

// Only starts the login. The outcome arrives later as signals, so callers wait for events.ended.
void login(FTPSocket &socket, const ScriptedFtpServer &server, const QString &password = QStringLiteral("s3cret"))
{
    socket.Login(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("bob"), password);
}

TEST(FTPSocketTest, LogsInThroughAMultiLineGreetingAndKeepsThePasswordOutOfTheLog)
{
    // The log is static, so text left by an earlier test has to go first; a password in it would
    // fail the check at the end.
    RuntimeExceptionPlus::ClearDebugLog();
    // The two pieces split a line: "220-" ends the first and "the server" continues it. " 123
    // still text" has digits but starts with a space, so it does not end the reply; "220 Ready"
    // does, with the same code followed by a space.
    ScriptedFtpServer server({"220-Welcome to\r\n220-", "the server\r\n 123 still text\r\n220 Ready\r\n"}, loginScript);
    FTPSocket socket;
    Events events(socket);
    login(socket, server);
    ASSERT_TRUE(waitUntil([&] { return events.ended; }));
    EXPECT_EQ(events.log, QStringList{QStringLiteral("loggedIn")} << QStringLiteral("completed"));
    EXPECT_TRUE(socket.LoggedIn());
    EXPECT_EQ(socket.CurrentDirectory(), QStringLiteral("/home/bob"));
    EXPECT_EQ(server.commands(), (QList<QByteArray>{"USER bob", "PASS s3cret", "FEAT", "PWD"}));
    EXPECT_FALSE(RuntimeExceptionPlus::GetDebugLog().contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(socket.UTF8()) << "FEAT refused: Latin-1";
}

TEST(FTPSocketTest, AWrongPasswordFailsAndClosesTheSession)
{
    ScriptedFtpServer server({"220 Ready\r\n"}, loginScript);
    FTPSocket socket;
    Events events(socket);
    login(socket, server, QStringLiteral("wrong"));
    ASSERT_TRUE(waitUntil([&] { return events.ended; }));
    // The connection is already closed when loginFailed is emitted, so a handler cannot count on
    // sending anything over it. The script does not hang up after its 530; the socket does the
    // closing.
    EXPECT_EQ(events.log, (QStringList{QStringLiteral("disconnected"), QStringLiteral("loginFailed 530"), QStringLiteral("completed")}));
    EXPECT_FALSE(socket.LoggedIn());
    EXPECT_FALSE(socket.IsConnected());
}

TEST(FTPSocketTest, ServiceClosingAndBrokenRepliesEndTheLogin)
{
    struct Row {
        QList<QByteArray> greeting;
        QString expected;
    };
    // The second greeting opens a multi-line reply with 71,680 characters of text and never sends
    // the closing "220 " line. The socket has to give up on it rather than go on collecting. Its
    // code 0 marks a failure without a complete server reply behind it, while the first row
    // carries the server's own 421.
    const Row rows[] = {
        {{"421 Too many users\r\n"}, QStringLiteral("loginFailed 421")},
        {{"220-" + QByteArray(70 * 1024, 'x') + "\r\n"}, QStringLiteral("loginFailed 0")},
    };
    for (const Row &r : rows) {
        ScriptedFtpServer server(r.greeting, loginScript);
        FTPSocket socket;
        Events events(socket);
        login(socket, server);
        ASSERT_TRUE(waitUntil([&] { return events.ended; }));
        EXPECT_TRUE(events.log.contains(r.expected)) << events.log.join(u',').toStdString();
        // Whether a QUIT still reaches the server is left open. What matters is that no USER was
        // sent.
        EXPECT_TRUE(server.commands().isEmpty() || server.commands() == QList<QByteArray>{"QUIT"});
        EXPECT_FALSE(socket.IsConnected());
    }
}

TEST(FTPSocketTest, ASilentServerTimesOut)
{
    // There is no greeting and each line gets an empty answer, so nothing but the socket's own
    // timeout can end this login.
    ScriptedFtpServer server({}, [](const QByteArray &) { return FtpAnswer(); });
    FTPSocket socket;
    socket.SetTimeout(1);
    Events events(socket);
    login(socket, server);
    ASSERT_TRUE(waitUntil([&] { return events.ended; }));
    EXPECT_EQ(events.log.last(), QStringLiteral("timedOut"));
    EXPECT_FALSE(socket.IsConnected());
}

// Sends one command and ends at its reply, failing unless it is 2xx.
class OneCommand : public FTPAction
{
public:
    explicit OneCommand(FTPCommandPtr c) : m_c(std::move(c)) { SetName(QStringLiteral("ONE")); }

protected:
    FTPCommandPtr SendCommand(FTPStatus &, QString &) override { return m_c; }
    bool GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &r, FTPCommandPtr &, QString &) override
    {
        // The first digit of the reply decides: 250 / 100 is 2 and passes, 421 / 100 is 4 and
        // fails, and a code of 0 fails as well. Returning false then ends the action without a
        // further command.
        SetFailed(r.Code() / 100 != 2);
        return false;
    }

private:
    FTPCommandPtr m_c;
};

TEST(FTPSocketTest, ActionsRunOneAtATimeAndADirectoryChangeIsFollowedByPWD)
{
    ScriptedFtpServer server({"220 Ready\r\n"}, [](const QByteArray &line) {
        if (line == "PWD")
            return FtpAnswer::lines("257 \"/www\"\r\n");
        return loginScript(line);
    });
    FTPSocket socket;
    Events events(socket);
    EXPECT_FALSE(socket.Perform(std::make_shared<OneCommand>(std::make_shared<FTPCommand>(QStringLiteral("NOOP"), false))))
        << "not logged in";
    login(socket, server);
    ASSERT_TRUE(waitUntil([&] { return events.ended; }));
    ASSERT_TRUE(socket.LoggedIn());
    events.log.clear();

    auto cwd = std::make_shared<OneCommand>(std::make_shared<FTPCommand>(QStringLiteral("CWD"), QStringLiteral("/www")));
    ASSERT_TRUE(socket.Perform(cwd));
    EXPECT_FALSE(socket.Perform(std::make_shared<OneCommand>(std::make_shared<FTPCommand>(QStringLiteral("NOOP"), false))))
        << "busy";
    // The socket counts as busy until its own PWD has been answered too, so this one wait covers
    // both commands.
    ASSERT_TRUE(waitUntil([&] { return socket.IsIdle(); }));
    EXPECT_FALSE(cwd->Failed());
    EXPECT_EQ(cwd->LastResponse().Code(), 250) << "the action sees the CWD reply";
    EXPECT_EQ(socket.CurrentDirectory(), QStringLiteral("/www")) << "after the socket's own PWD";
    // mid(4) skips USER, PASS, FEAT and PWD of the login. The PWD seen here was sent by the socket
    // itself. The NOOP refused as busy is absent, which shows that a refused action is dropped and
    // not queued.
    EXPECT_EQ(server.commands().mid(4), (QList<QByteArray>{"CWD /www", "PWD"}));

    // A parameter with a line break: nothing is sent, the action fails.
    auto evil = std::make_shared<OneCommand>(std::make_shared<FTPCommand>(QStringLiteral("CWD"), QStringLiteral("x\r\nDELE y")));
    // Taken before the refused command. If any part of "CWD x" or "DELE y" had gone out, it would
    // stand in front of NOOP in the last check.
    const qsizetype sent = server.commands().size();
    // Perform still returns true: the action starts and fails afterwards. The protocolError has
    // code 0 because no server reply is involved.
    ASSERT_TRUE(socket.Perform(evil));
    ASSERT_TRUE(waitUntil([&] { return socket.IsIdle(); }));
    EXPECT_TRUE(evil->Failed());
    EXPECT_TRUE(events.log.contains(QStringLiteral("protocolError 0")));
    // The next command proves the server saw nothing of it.
    auto noop = std::make_shared<OneCommand>(std::make_shared<FTPCommand>(QStringLiteral("NOOP"), false));
    ASSERT_TRUE(socket.Perform(noop));
    ASSERT_TRUE(waitUntil([&] { return socket.IsIdle(); }));
    EXPECT_EQ(server.commands().mid(sent), QList<QByteArray>{"NOOP"});
}

TEST(FTPSocketTest, UTF8IsNegotiatedWhenOfferedAndANameTheSessionCannotHoldIsNeverSent)
{
    const QString name = QStringLiteral("/d/\u4e2d\u6587.html"); // two Chinese letters: "?" each in Latin-1
    struct Row {
        const char *name;
        QByteArray features;   // the answer to FEAT
        QByteArray opts;       // the answer to OPTS UTF8 ON
        QList<QByteArray> login;
        bool utf8;
    };
    // OPTS UTF8 ON is expected only where the FEAT answer lists UTF8, and the session uses UTF-8
    // only if that OPTS is accepted. A feature list without UTF8 and a 502 both lead straight to
    // PWD with Latin-1.
    const Row rows[] = {
        {"offered and accepted", "211-Features:\r\n MDTM\r\n UTF8\r\n SIZE\r\n211 End\r\n", "200 Always in UTF8 mode.\r\n",
         {"USER bob", "PASS s3cret", "FEAT", "OPTS UTF8 ON", "PWD"}, true},
        {"offered, refused", "211-Features:\r\n UTF8\r\n211 End\r\n", "501 Option not understood.\r\n",
         {"USER bob", "PASS s3cret", "FEAT", "OPTS UTF8 ON", "PWD"}, false},
        {"not offered", "211-Features:\r\n MDTM\r\n LANG EN\r\n211 End\r\n", "",
         {"USER bob", "PASS s3cret", "FEAT", "PWD"}, false},
        {"no FEAT", "502 Command not implemented.\r\n", "", {"USER bob", "PASS s3cret", "FEAT", "PWD"}, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Captures r by reference, which holds because the server lives no longer than this pass
        // of the loop.
        ScriptedFtpServer server({"220 Ready\r\n"}, [&](const QByteArray &line) {
            if (line == "FEAT")
                return FtpAnswer::lines(r.features);
            if (line == "OPTS UTF8 ON")
                return FtpAnswer::lines(r.opts);
            if (line.startsWith("DELE "))
                return FtpAnswer::lines("250 Deleted\r\n");
            // All rows get the same three bytes. Read as UTF-8 they are the single character
            // U+65E5; read as Latin-1 they become U+00E6, U+0097 and U+00A5. CurrentDirectory
            // therefore shows which encoding the socket applied.
            if (line == "PWD")
                return FtpAnswer::lines("257 \"/d/\xe6\x97\xa5\" is current\r\n"); // a UTF-8 folder name
            return loginScript(line);
        });
        FTPSocket socket;
        Events events(socket);
        login(socket, server);
        ASSERT_TRUE(waitUntil([&] { return events.ended; }));
        ASSERT_TRUE(socket.LoggedIn());
        EXPECT_EQ(server.commands(), r.login);
        EXPECT_EQ(socket.UTF8(), r.utf8);
        EXPECT_EQ(socket.CurrentDirectory(), r.utf8 ? QStringLiteral("/d/\u65e5") : QStringLiteral("/d/\u00e6\u0097\u00a5"))
            << "the PWD after OPTS is read in the session's encoding";
        events.log.clear();
        const qsizetype sent = server.commands().size();
        // True in both cases, as it only says that the operation was started. A name that Latin-1
        // cannot hold is refused afterwards, through protocolError.
        ASSERT_TRUE(socket.Delete(name, false));
        ASSERT_TRUE(waitUntil([&] { return socket.IsIdle(); }));
        if (r.utf8) {
            EXPECT_EQ(server.commands().mid(sent), QList<QByteArray>{"DELE " + name.toUtf8()});
            EXPECT_FALSE(events.log.contains(QStringLiteral("protocolError 0")));
        } else {
            EXPECT_EQ(server.commands().size(), sent) << "nothing sent, no DELE /d/??.html";
            EXPECT_TRUE(events.log.contains(QStringLiteral("protocolError 0")));
            EXPECT_TRUE(events.failure.Message().contains(QStringLiteral("Latin-1"))) << events.failure.Text().toStdString();
            EXPECT_TRUE(events.failure.Message().contains(name));
        }
    }
}

TEST(FTPSocketTest, ARefusedRawCommandIsLoggedWithItsLineBreaksEscaped)
{
    ScriptedFtpServer server({"220 Ready\r\n"}, loginScript);
    FTPSocket socket;
    Events events(socket);
    login(socket, server);
    ASSERT_TRUE(waitUntil([&] { return events.ended; }));
    events.log.clear();
    RuntimeExceptionPlus::ClearDebugLog();
    const qsizetype sent = server.commands().size();
    // SendCommand accepts the text and returns true; the refusal comes later as a signal, as it
    // does with Perform.
    ASSERT_TRUE(socket.SendCommand(QStringLiteral("NOOP\r\nDELE index.html")));
    ASSERT_TRUE(waitUntil([&] { return socket.IsIdle(); }));
    EXPECT_EQ(server.commands().size(), sent);
    EXPECT_TRUE(events.log.contains(QStringLiteral("protocolError 0")));
    EXPECT_FALSE(events.failure.Message().contains(u'\r') || events.failure.Message().contains(u'\n'));
    const QString log = RuntimeExceptionPlus::GetDebugLog();
    // The text is cut at its first space, so "NOOP\r\nDELE" counts as the command and "index.html"
    // as its parameter. The doubled backslashes here make the test look for a visible backslash
    // and letter, not for a real line break.
    EXPECT_TRUE(log.contains(QStringLiteral("the parameter of NOOP\\r\\nDELE holds a line break"))) << log.toStdString();
    EXPECT_FALSE(log.contains(u'\r')) << log.toStdString();
    // Rules out a line break directly before DELE rather than any line break, so the log remains
    // free to put its own entries on separate lines.
    EXPECT_FALSE(log.contains(QStringLiteral("\nDELE"))) << "a log line that looks like a command of its own";
}

TEST(FTPSocketTest, A421WhileBusyFailsTheActionAndDisconnects)
{
    ScriptedFtpServer server({"220 Ready\r\n"}, [](const QByteArray &line) {
        if (line == "NOOP")
            return FtpAnswer{{"421 Shutting down\r\n"}, false, true};
        return loginScript(line);
    });
    FTPSocket socket;
    Events events(socket);
    login(socket, server);
    ASSERT_TRUE(waitUntil([&] { return events.ended; }));
    events.log.clear();
    ASSERT_TRUE(socket.Perform(std::make_shared<OneCommand>(std::make_shared<FTPCommand>(QStringLiteral("NOOP"), false))));
    // ended is still true from the login and would end the wait at once, so the test waits for the
    // connection to close.
    ASSERT_TRUE(waitUntil([&] { return !socket.IsConnected(); }));
    // The socket closes first and reports afterwards, so a protocolError handler already sees
    // IsConnected as false. The busy action still gets its completed, as the last event.
    EXPECT_EQ(events.log, (QStringList{QStringLiteral("disconnected"), QStringLiteral("protocolError 421"), QStringLiteral("completed")}));
}

// Explicit TLS: AUTH TLS, then the handshake, then the rest; a certificate nobody trusts stops the login
// before the user name leaves.
FtpAnswer tlsScript(const QByteArray &line)
{
    // The server switches to TLS after the 234, so the reply itself still travels unencrypted and
    // what follows does not.
    if (line == "AUTH TLS")
        return FtpAnswer{{"234 Go ahead\r\n"}, true, false};
    if (line == "PBSZ 0" || line == "PROT P")
        return FtpAnswer::lines("200 OK\r\n");
    return loginScript(line);
}

TEST(FTPSocketTest, ExplicitTLSTrustedOrNot)
{
    const auto cert = testsupport::makeCertificate(QStringLiteral("ftp-tls"));
    ASSERT_TRUE(cert.valid);
    // Filled in by the rejected login in the next block and used further down as the trusted
    // certificate, so the two parts have to run in this order.
    QByteArray digest;
    {
        ScriptedFtpServer server({"220 Ready\r\n"}, tlsScript);
        server.setCertificate(cert.certFile, cert.keyFile);
        FTPSocket socket;
        socket.SetExplicitTLS(true);
        Events events(socket);
        QObject::connect(&socket, &FTPSocket::certificateRejected,
                         [&](const QString &, int, const QByteArray &d, const QString &) { digest = d; });
        login(socket, server);
        ASSERT_TRUE(waitUntil([&] { return events.ended; }));
        // 32 is the length of a SHA-256 digest in bytes.
        EXPECT_TRUE(events.log.contains(QStringLiteral("certificateRejected 127.0.0.1 32"))) << events.log.join(u',').toStdString();
        EXPECT_EQ(events.log.last(), QStringLiteral("tcpError 101"));
        EXPECT_EQ(server.commands(), QList<QByteArray>{"AUTH TLS"}) << "no USER before the certificate is trusted";
    }
    // The same certificate is trusted in two ways, as an authority file and by its digest alone.
    // Each pass has its own server and socket, so no trust setting carries over and the command
    // list starts empty.
    for (bool byAuthority : {true, false}) {
        ScriptedFtpServer server({"220 Ready\r\n"}, tlsScript);
        server.setCertificate(cert.certFile, cert.keyFile);
        FTPSocket socket;
        socket.SetExplicitTLS(true);
        if (byAuthority)
            socket.SetCertificateAuthorityFile(cert.certFile);
        else
            socket.SetTrustedCertificate(digest);
        Events events(socket);
        login(socket, server);
        ASSERT_TRUE(waitUntil([&] { return events.ended; }));
        // loggedIn has to be the first entry; a certificateRejected in front of it would show that
        // the trust setting was not applied.
        EXPECT_EQ(events.log.value(0), QStringLiteral("loggedIn")) << events.log.join(u',').toStdString();
        EXPECT_TRUE(socket.IsEncrypted());
        EXPECT_EQ(server.commands(), (QList<QByteArray>{"AUTH TLS", "PBSZ 0", "PROT P", "USER bob", "PASS s3cret", "FEAT", "PWD"}));
    }
}

TEST(FTPSocketTest, ReLoginKeepsTheCredentials)
{
    ScriptedFtpServer server({"220 Ready\r\n"}, loginScript);
    FTPSocket socket;
    Events events(socket);
    login(socket, server);
    ASSERT_TRUE(waitUntil([&] { return events.ended; }));
    // Still true from the first login. Without the reset the wait below would return before the
    // second login has finished.
    events.ended = false;
    socket.ReLogin();
    ASSERT_TRUE(waitUntil([&] { return events.ended; }));
    EXPECT_TRUE(socket.LoggedIn());
    EXPECT_EQ(server.connections(), 2);
    // ReLogin takes no arguments, so the second PASS can only come from what the socket kept.
    EXPECT_EQ(server.commands().count("PASS s3cret"), 2);
}

// Reruns the login on another server at the first event that reaches the socket once its connection is
// gone: the old connection's drop is then still on its way, as when a user presses Upload again the
// moment a run ends.
struct RerunBeforeTheDrop : QObject {
    FTPSocket &socket;
    quint16 port;
    bool armed = false;
    bool rerun = false;
    // An event filter sees the socket's events before the socket does, which is what lets the new
    // Login get ahead of the queued drop.
    RerunBeforeTheDrop(FTPSocket &s, quint16 p) : socket(s), port(p) { s.installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        // MetaCall is the event by which Qt delivers queued signals and slot calls. Together with
        // a closed connection it marks the moment when the drop has happened but may not have been
        // handled yet.
        if (armed && e->type() == QEvent::MetaCall && !socket.IsConnected()) {
            // Cleared before Login, so that events handled from here on cannot start another one.
            armed = false;
            rerun = true;
            socket.Login(QStringLiteral("127.0.0.1"), port, QStringLiteral("bob"), QStringLiteral("s3cret"));
        }
        // Returning false passes the event on to the socket, so the old connection's news still
        // arrives, now after the new Login has begun.
        return false;
    }
};

TEST(FTPSocketTest, ALateDropOfTheOldConnectionNeverReachesTheNextLogin)
{
    ScriptedFtpServer first({"220 Ready\r\n"}, [](const QByteArray &line) {
        if (line == "NOOP")
            return FtpAnswer{{"200 OK\r\n"}, false, true};
        return loginScript(line);
    });
    ScriptedFtpServer second({"220 Ready\r\n"}, loginScript);
    FTPSocket socket;
    Events events(socket);
    login(socket, first);
    ASSERT_TRUE(waitUntil([&] { return events.ended; }));
    RerunBeforeTheDrop rerun(socket, second.port());
    auto noop = std::make_shared<OneCommand>(std::make_shared<FTPCommand>(QStringLiteral("NOOP"), false));
    // Arms the filter when the NOOP completes. The second login emits operationCompleted as well,
    // but rerun is true by then, so no third login is started.
    QObject::connect(&socket, &FTPSocket::operationCompleted, &rerun, [&] { rerun.armed = !rerun.rerun; });
    events.log.clear();
    events.ended = false;
    ASSERT_TRUE(socket.Perform(noop));
    ASSERT_TRUE(waitUntil([&] { return events.ended; }));
    EXPECT_TRUE(rerun.rerun);
    // There is one disconnected, for the first connection. Had the late drop been taken for the
    // new one, a second disconnected or an error would stand here instead of a plain login.
    EXPECT_EQ(events.log, (QStringList{QStringLiteral("completed"), QStringLiteral("disconnected"), QStringLiteral("loggedIn"),
                                       QStringLiteral("completed")}))
        << events.log.join(u',').toStdString();
    EXPECT_TRUE(socket.LoggedIn());
    EXPECT_EQ(second.commands(), (QList<QByteArray>{"USER bob", "PASS s3cret", "FEAT", "PWD"}));
}

} // namespace

namespace {

TEST(FTPSocketTest, AReplyWhileIdleIsDroppedAndEventsFollowTheAction)
{
    ScriptedFtpServer server({"220 Ready\r\n"}, [](const QByteArray &line) {
        if (line == "NOOP")
            return FtpAnswer::lines("200 OK\r\n550 stale\r\n"); // the second reply belongs to nothing
        if (line == "MKD new")
            return FtpAnswer::lines("257 \"new\" created\r\n");
        return loginScript(line);
    });
    FTPSocket socket;
    Events events(socket);
    QString created;
    QObject::connect(&socket, &FTPSocket::directoryCreated, [&](const QString &path) { created = path; });
    login(socket, server);
    ASSERT_TRUE(waitUntil([&] { return events.ended; }));
    events.log.clear();
    auto noop = std::make_shared<OneCommand>(std::make_shared<FTPCommand>(QStringLiteral("NOOP"), false));
    ASSERT_TRUE(socket.Perform(noop));
    ASSERT_TRUE(waitUntil([&] { return socket.IsIdle(); }));
    auto make = std::make_shared<MakeAction>(QStringLiteral("new"));
    ASSERT_TRUE(socket.Perform(make));
    ASSERT_TRUE(waitUntil([&] { return socket.IsIdle(); }));
    EXPECT_FALSE(noop->Failed());
    EXPECT_FALSE(make->Failed());
    EXPECT_EQ(make->LastResponse().Code(), 257) << "the stale 550 was not taken for the MKD's reply";
    // The server's reply says only "new". The signal carries that name joined to the current
    // directory, which came from the PWD of the login.
    EXPECT_EQ(created, QStringLiteral("/home/bob/new"));
    EXPECT_EQ(events.log, (QStringList{QStringLiteral("completed"), QStringLiteral("completed")}))
        << "the stale reply ended nothing a second time";
}

} // namespace

#include <ftp/FTPCertificateTrust.h>
#include <platform/Dialogs.h>

namespace {

TEST(FTPSocketTest, TheUserDecidesAboutAnUnverifiedCertificateAndTrustIsRemembered)
{
    const auto cert = testsupport::makeCertificate(QStringLiteral("ftp-tls"));
    ASSERT_TRUE(cert.valid);
    ScriptedFtpServer server({"220 Ready\r\n"}, tlsScript);
    server.setCertificate(cert.certFile, cert.keyFile);
    // Trust is stored by host and port outside the socket. A decision left over for this port
    // would suppress the first question.
    FTPCertificateTrust::Forget(QStringLiteral("127.0.0.1"), server.port());
    QList<platform::Dialogs::Request> asked;
    platform::Dialogs::Button answer = platform::Dialogs::Button::Cancel;
    // Stands in for the user. answer is captured by reference, so setting it before an attempt
    // chooses the button for that attempt, and asked counts the questions.
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &r) {
        asked << r;
        platform::Dialogs::Response response;
        response.button = answer;
        return response;
    });
    // Each attempt has a new socket, so a remembered decision must come from the stored trust and
    // not from the socket.
    auto attempt = [&] {
        FTPSocket socket;
        socket.SetExplicitTLS(true);
        socket.SetAskAboutCertificates(true);
        Events events(socket);
        login(socket, server);
        EXPECT_TRUE(waitUntil([&] { return events.ended; }));
        return events.log.contains(QStringLiteral("loggedIn"));
    };

    EXPECT_FALSE(attempt()) << "Cancel";
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].message.contains(QStringLiteral("127.0.0.1:%1").arg(server.port())));
    // Computed from the certificate file, not from the connection, so a match shows that the
    // question is about the certificate this server was given.
    const QString fingerprint = FTPCertificateTrust::Fingerprint(QSslCertificate::fromPath(cert.certFile).value(0).digest(QCryptographicHash::Sha256));
    EXPECT_TRUE(asked[0].explanation.contains(fingerprint));
    EXPECT_EQ(server.commands().count("USER bob"), 0);

    answer = platform::Dialogs::Button::Action;
    EXPECT_TRUE(attempt()) << "Trust";
    EXPECT_EQ(asked.size(), 2);
    // The count runs over all attempts on this server: none from the cancelled one, one from this.
    EXPECT_EQ(server.commands().count("USER bob"), 1);

    EXPECT_TRUE(attempt()) << "remembered";
    EXPECT_EQ(asked.size(), 2) << "not asked again";

    // Another certificate on the same host and port asks again.
    const auto other = testsupport::makeCertificate(QStringLiteral("ftp-tls-2"));
    server.setCertificate(other.certFile, other.keyFile);
    answer = platform::Dialogs::Button::Cancel;
    EXPECT_FALSE(attempt());
    EXPECT_EQ(asked.size(), 3);
    // The responder refers to local variables of this test, so it has to be removed before they go
    // out of scope.
    platform::Dialogs::setTestResponder({});
    FTPCertificateTrust::Forget(QStringLiteral("127.0.0.1"), server.port());
}

} // namespace

#include <ftp/ListAction.h>

namespace {

// A data listener on 127.0.0.1 that the control script announces in its 227 reply.
struct DataListener {
    QTcpServer server;
    // Null until the client connects, which the tests use as the sign that the data connection has
    // arrived. The socket belongs to server and must not be deleted here.
    QTcpSocket *accepted = nullptr;
    DataListener()
    {
        // No port is given, so the system picks a free one and pasvReply reads it back.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] { accepted = server.nextPendingConnection(); });
    }
    // A 227 reply splits the port into high and low byte: 50000 / 256 is 195 and 50000 % 256 is
    // 80, which gives "195,80". The host is inserted unchanged, so it must already be written with
    // commas.
    QByteArray pasvReply(const char *host) const
    {
        return QByteArray("227 Entering Passive Mode (") + host + "," + QByteArray::number(server.serverPort() / 256) + ","
            + QByteArray::number(server.serverPort() % 256) + ")\r\n";
    }
};

// What remains of a listing after its socket is gone: shared pointers to the action and the
// listing, and a copy of the log. listing stays null if listReceived was not emitted.
struct ListRun {
    std::shared_ptr<ListAction> action;
    QStringList log;
    std::shared_ptr<FTPListing> listing;
};

ListRun listWith(ScriptedFtpServer &server)
{
    ListRun run;
    FTPSocket socket;
    Events events(socket);
    login(socket, server);
    EXPECT_TRUE(waitUntil([&] { return events.ended; }));
    events.log.clear();
    QObject::connect(&socket, &FTPSocket::listReceived, [&](const std::shared_ptr<FTPListing> &l, bool) { run.listing = l; });
    run.action = std::make_shared<ListAction>(QString(), false);
    EXPECT_TRUE(socket.Perform(run.action));
    // A lost connection ends the wait too, so a broken session does not have to run into the time
    // limit.
    EXPECT_TRUE(waitUntil([&] { return socket.IsIdle() || !socket.IsConnected(); }));
    run.log = events.log;
    return run;
}

TEST(FTPSocketTest, ListingsWhicheverComesFirstAndDataOnlyFromTheControlPeer)
{
    const QByteArray listing = "-rw-r--r-- 1 a b 5 Jan 1 2009 index.html\r\n";
    for (bool replyFirst : {true, false}) {
        SCOPED_TRACE(replyFirst ? "226 first" : "data first");
        DataListener data;
        ScriptedFtpServer *control = nullptr;
        bool listSeen = false;
        // Answers LIST once both it and the data connection have arrived, in whatever order.
        auto serve = [&]() -> QByteArray {
            QTcpSocket *d = data.accepted;
            if (replyFirst) {
                // The data leaves after the 226.
                QTimer::singleShot(0, d, [d, listing] { d->write(listing); d->disconnectFromHost(); });
                return "150 Here\r\n226 Done\r\n";
            }
            // Data first: the 226 is sent only when the data connection has closed, so the whole
            // listing is on its way before the final reply.
            QObject::connect(d, &QTcpSocket::disconnected, d, [&control] { control->send("226 Done\r\n"); });
            d->write(listing);
            // Qt sends the bytes still waiting before it closes, so the listing just written is
            // not cut off.
            d->disconnectFromHost();
            return "150 Here\r\n";
        };
        ScriptedFtpServer server({"220 Ready\r\n"}, [&](const QByteArray &line) {
            if (line == "TYPE A")
                return FtpAnswer::lines("200 Type set\r\n");
            if (line == "PASV")
                return FtpAnswer::lines(data.pasvReply("10,0,0,5")); // a host the client must not dial
            if (line == "LIST") {
                listSeen = true;
                // Without a data connection the empty answer leaves LIST open, and the
                // newConnection handler below replies later. Whichever of the two arrives second
                // calls serve, so it runs once.
                return data.accepted ? FtpAnswer::lines(serve()) : FtpAnswer();
            }
            return loginScript(line);
        });
        control = &server;
        // Qt calls slots in the order of their connection. DataListener connected its own first,
        // so accepted is already set when serve reads it.
        QObject::connect(&data.server, &QTcpServer::newConnection, [&] {
            if (listSeen)
                control->send(serve());
        });
        const ListRun run = listWith(server);
        ASSERT_TRUE(data.accepted) << "the data connection goes to 127.0.0.1, not 10.0.0.5";
        EXPECT_FALSE(run.action->Failed()) << run.action->LastResponse().Text().toStdString();
        ASSERT_TRUE(run.listing) << run.log.join(u',').toStdString();
        ASSERT_EQ(run.listing->Count(), 1);
        EXPECT_EQ(run.listing->Item(0)->Name(), QStringLiteral("index.html"));
    }
}

TEST(FTPSocketTest, ARefusedTypeOrPassiveModeFailsTheListing)
{
    for (const char *refused : {"TYPE A", "PASV"}) {
        ScriptedFtpServer server({"220 Ready\r\n"}, [&](const QByteArray &line) {
            // Has to come before the TYPE A answer below, or the 200 would hide the refusal in the
            // first pass. In the second pass TYPE A succeeds and PASV is the one that fails.
            if (line == refused)
                return FtpAnswer::lines("504 Not here\r\n");
            if (line == "TYPE A")
                return FtpAnswer::lines("200 Type set\r\n");
            return loginScript(line);
        });
        const ListRun run = listWith(server);
        EXPECT_TRUE(run.action->Failed()) << refused;
        EXPECT_EQ(run.log, (QStringList{QStringLiteral("protocolError 504"), QStringLiteral("completed")})) << refused;
        EXPECT_FALSE(server.commands().contains("LIST")) << refused;
    }
}

} // namespace
