// Against python3-pyftpdlib on 127.0.0.1 (the Debian interpreter, which has the package): password
// logins, its own listing format, FTPS with PROT P.
#include "FtpSession.h"

#include <tests/support/Pyftpd.h>
#include <tests/support/Vsftpd.h>

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::Pyftpd;

TEST(PyftpdlibTest, APasswordLoginListsTransfersAndAWrongOneGets530)
{
    if (!Pyftpd::available())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "ftps" : "plain");
        // The client sockets are given this certificate file in both rounds, but the server gets
        // the pointer only in the TLS round. The object is declared before the server so that it
        // outlives it.
        const auto cert = testsupport::Vsftpd::certificate();
        Pyftpd server(tls ? &cert : nullptr);
        ASSERT_TRUE(server.started());
        QDir(server.root()).mkdir(QStringLiteral("www"));
        {
            // The inner block closes the file, which writes its bytes out, before the server is
            // asked to list or send it.
            QFile f(server.root() + QStringLiteral("/www/page one.html"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<p>x</p>\r\n");
        }
        {
            // The wrong password gets a session of its own, so the good login below starts from
            // nothing. Checking for 530 shows that the server turned the password down, and that
            // the attempt did not already break at the connection or the TLS handshake.
            FtpSession wrong;
            wrong.socket.SetExplicitTLS(tls);
            wrong.socket.SetCertificateAuthorityFile(cert.certFile);
            EXPECT_FALSE(wrong.login(server.port(), QStringLiteral("bob"), QStringLiteral("nope")));
            EXPECT_EQ(wrong.failure.Code(), 530);
        }
        FtpSession s;
        s.socket.SetExplicitTLS(tls);
        s.socket.SetCertificateAuthorityFile(cert.certFile);
        ASSERT_TRUE(s.login(server.port(), QStringLiteral("bob"), QStringLiteral("s3cret"))) << s.socket.ErrorText().toStdString();
        EXPECT_EQ(s.socket.CurrentDirectory(), QStringLiteral("/"));
        std::shared_ptr<FTPListing> listing;
        QObject::connect(&s.socket, &FTPSocket::listReceived, [&](const std::shared_ptr<FTPListing> &l, bool) { listing = l; });
        ASSERT_TRUE(s.run([&] { return s.socket.ListFiles(QStringLiteral("/www"), false); })) << s.failure.Text().toStdString();
        ASSERT_TRUE(listing);
        ASSERT_EQ(listing->Count(), 1);
        EXPECT_EQ(listing->Item(0)->Name(), QStringLiteral("page one.html"));
        EXPECT_EQ(listing->Item(0)->Path(), QStringLiteral("/www/page one.html"));
        // The size is that of the file on the server: 8 characters of markup plus CR LF make 10,
        // while the copy downloaded as text below has 9.
        EXPECT_EQ(listing->Item(0)->Size(), 10);

        QTemporaryDir local;
        // The remote name has a space, so listing and download together show that it survives
        // parsing and goes back out in one piece.
        const QString file = local.filePath(QStringLiteral("p.html"));
        ASSERT_TRUE(s.run([&] { return s.socket.DownloadFile(QStringLiteral("/www/page one.html"), file, false, false); }))
            << s.failure.Text().toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "<p>x</p>\n") << "text mode: LF on disk";
        // Sends the copy that was just downloaded, with its LF line ends, so this round covers the
        // conversion in the other direction.
        ASSERT_TRUE(s.run([&] { return s.socket.UploadFile(file, QStringLiteral("/www"), QStringLiteral("back.html"), false, false); }));
        QFile up(server.root() + QStringLiteral("/www/back.html"));
        ASSERT_TRUE(up.open(QIODevice::ReadOnly));
        EXPECT_EQ(up.readAll(), "<p>x</p>\n") << "sent as CR LF, which this server stores in its own line ends";
        // The check goes through the server's own folder on disk, so it does not rest on the reply
        // alone.
        ASSERT_TRUE(s.run([&] { return s.socket.Rename(QStringLiteral("/www/back.html"), QStringLiteral("/www/moved.html")); }));
        EXPECT_TRUE(QFile::exists(server.root() + QStringLiteral("/www/moved.html")));
    }
}

} // namespace
