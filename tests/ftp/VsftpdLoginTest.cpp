/*
 * Logs in to a local vsftpd with a bare FTPSocket, in clear text and over explicit TLS, and then
 * reads one directory through a ListAction. Each test starts its own server, lets watch() connect
 * the socket's signals to an Outcome, calls Login and waits until a final signal sets ended.
 * watch() has to come before Login so that no signal is missed. What the client reports is then
 * compared with the commands found in the server's log, which gathers all sessions of that test.
 */
#include <ftp/FTPCertificateTrust.h>
#include <ftp/FTPSocket.h>
#include <platform/Dialogs.h>

#include <tests/support/Vsftpd.h>

#include <gtest/gtest.h>

using testsupport::Vsftpd;
using testsupport::waitUntil;

namespace {

// Separates "finished" from "succeeded": any final signal sets ended, but only loggedIn sets both
// flags. tcpError stays 0 unless the connection itself failed.
struct Outcome {
    bool loggedIn = false;
    bool ended = false;
    int tcpError = 0;
    QByteArray rejectedDigest;
};

void watch(FTPSocket &socket, Outcome &o)
{
    QObject::connect(&socket, &FTPSocket::loggedIn, [&o] { o.loggedIn = o.ended = true; });
    QObject::connect(&socket, &FTPSocket::loginFailed, [&o](const FTPResponse &) { o.ended = true; });
    QObject::connect(&socket, &FTPSocket::timedOut, [&o](const QString &, const FTPResponse &) { o.ended = true; });
    QObject::connect(&socket, &FTPSocket::tcpError, [&o](int code) { o.tcpError = code; o.ended = true; });
    // Does not set ended, because a rejection is followed by tcpError, which ends the attempt. The
    // digest is therefore already stored when the wait returns.
    QObject::connect(&socket, &FTPSocket::certificateRejected,
                     [&o](const QString &, int, const QByteArray &digest, const QString &) { o.rejectedDigest = digest; });
}

TEST(VsftpdLoginTest, AnonymousInClearText)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server;
    ASSERT_TRUE(server.started());
    FTPSocket socket;
    Outcome o;
    watch(socket, o);
    socket.Login(QStringLiteral("127.0.0.1"), server.port(), QString(), QString());
    // Waits for ended and not for loggedIn, so a refused login fails the next check at once and
    // does not use up the 30 seconds.
    ASSERT_TRUE(waitUntil([&] { return o.ended; }, 30000));
    EXPECT_TRUE(o.loggedIn);
    // The empty user name given to Login has to reach the server as "anonymous".
    EXPECT_TRUE(server.log().contains("USER anonymous"));
}

TEST(VsftpdLoginTest, ExplicitTLSAsksBeforeTheUserNameAndTakesATrustedCertificate)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    const auto cert = Vsftpd::certificate();
    ASSERT_TRUE(cert.valid);
    Vsftpd server(cert.certFile, cert.keyFile);
    ASSERT_TRUE(server.started());
    {   // Self-signed, shown to the user, who answers Cancel: refused, and vsftpd never saw a user name.
        int asked = 0;
        // Answers in place of the user, so the test cannot hang on a dialog, and counts how often
        // it was asked.
        platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &) {
            ++asked;
            return platform::Dialogs::Response{platform::Dialogs::Button::Cancel, {}};
        });
        // Clears any trust remembered for this host and port, which could otherwise settle the
        // question without a dialog and leave asked at 0.
        FTPCertificateTrust::Forget(QStringLiteral("127.0.0.1"), server.port());
        FTPSocket socket;
        socket.SetExplicitTLS(true);
        socket.SetAskAboutCertificates(true);
        Outcome o;
        watch(socket, o);
        socket.Login(QStringLiteral("127.0.0.1"), server.port(), QString(), QString());
        ASSERT_TRUE(waitUntil([&] { return o.ended; }, 30000));
        EXPECT_FALSE(o.loggedIn);
        // A refused certificate ends as a connection error and not as loginFailed, since the login
        // never began.
        EXPECT_EQ(o.tcpError, platform::TCPSocket::kOpenConnectionError);
        // 32 bytes is the length of a SHA-256 digest, the same kind that SetTrustedCertificate is
        // given below.
        EXPECT_EQ(o.rejectedDigest.size(), 32);
        // Only meaningful before the loop below, whose logins send USER to this same server.
        EXPECT_FALSE(server.log().contains("USER"));
        EXPECT_EQ(asked, 1);
        // The responder holds a reference to asked, so it is removed before asked goes out of
        // scope.
        platform::Dialogs::setTestResponder({});
    }
    // The two ways to accept the certificate without a question. It is self-signed, so its own
    // file can serve as the authority; otherwise its digest alone is named as trusted. Each pass
    // uses a fresh socket, so one setting cannot help the other.
    for (bool byAuthority : {true, false}) {
        FTPSocket socket;
        socket.SetExplicitTLS(true);
        if (byAuthority)
            socket.SetCertificateAuthorityFile(cert.certFile);
        else
            socket.SetTrustedCertificate(QSslCertificate::fromPath(cert.certFile).value(0).digest(QCryptographicHash::Sha256));
        Outcome o;
        watch(socket, o);
        socket.Login(QStringLiteral("127.0.0.1"), server.port(), QString(), QString());
        ASSERT_TRUE(waitUntil([&] { return o.ended; }, 30000));
        EXPECT_TRUE(o.loggedIn) << socket.ErrorText().toStdString();
        EXPECT_TRUE(socket.IsEncrypted());
    }
    // PROT P asks for encrypted data connections. IsEncrypted() was asked of the socket, while
    // this shows what the server received.
    EXPECT_TRUE(server.log().contains("PROT P"));
}

} // namespace

#include <ftp/ListAction.h>

#include <QDir>

namespace {

TEST(VsftpdListTest, APassiveListingInClearText)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server;
    ASSERT_TRUE(server.started());
    QDir root(server.rootPath());
    // Two blanks in a row would be lost if a listing line were simply split at white space, and
    // the accented name shows a wrong encoding at once.
    for (const QString &name : {QStringLiteral("index.html"), QStringLiteral("two  blanks.txt"), QStringLiteral("caf\u00e9.txt")}) {
        QFile f(root.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12345");
    }
    ASSERT_TRUE(root.mkdir(QStringLiteral("pics")));

    FTPSocket socket;
    // This server runs without the UTF-8 option, so the socket has to be told. The accented letter
    // is two bytes in UTF-8, c3 a9, and would be read as two characters in Latin-1.
    socket.SetUTF8(true);
    Outcome o;
    watch(socket, o);
    socket.Login(QStringLiteral("127.0.0.1"), server.port(), QString(), QString());
    ASSERT_TRUE(waitUntil([&] { return o.ended; }, 30000));
    ASSERT_TRUE(o.loggedIn);

    std::shared_ptr<FTPListing> listing;
    bool done = false;
    QObject::connect(&socket, &FTPSocket::listReceived, [&](const std::shared_ptr<FTPListing> &l, bool) { listing = l; });
    // Says only that the action is over, so whether it worked is asked of the action itself, which
    // the shared pointer keeps at hand for that.
    QObject::connect(&socket, &FTPSocket::operationCompleted, [&](FTPObject *) { done = true; });
    auto action = std::make_shared<ListAction>(QString(), false);
    ASSERT_TRUE(socket.Perform(action));
    ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
    ASSERT_FALSE(action->Failed()) << action->LastResponse().Text().toStdString();
    ASSERT_TRUE(listing);
    QStringList names;
    // A slash marks directories, so one comparison of names checks the entry types too: "pics"
    // must come out as "pics/".
    for (int i = 0; i < listing->Count(); ++i)
        names << listing->Item(i)->Name() + (listing->Item(i)->IsDirectory() ? QStringLiteral("/") : QString());
    // Makes the comparison independent of the order in which the server lists its files.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("caf\u00e9.txt"), QStringLiteral("index.html"), QStringLiteral("pics/"),
                                  QStringLiteral("two  blanks.txt")}));
    EXPECT_TRUE(server.log().contains("TYPE A"));
    EXPECT_TRUE(server.log().contains("PASV"));
}

} // namespace
