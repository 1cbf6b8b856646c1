// Against vsftpd: names in the session's encoding (UTF-8 when the server offers it, else Latin-1 and
// nothing it cannot hold), and the caps on what a listing or a download into memory may bring.
#include "FtpSession.h"

#include <ftp/FTPListing.h>

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>

#include <tests/support/Vsftpd.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using testsupport::Vsftpd;

namespace {

// A failed ASSERT returns from this helper only, so the calling test is marked failed but runs on.
// The parent folder must already exist, which is why the tests below make "d" first. The file is
// closed, and its bytes are on disk, when f goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A setting for one test; back to its default afterwards.
struct Setting {
    // Kept so that the destructor resets the same preference the constructor changed.
    QString key;
    Setting(const char *name, int value) : key(QString::fromLatin1(name)) { Preferences::setIntegerValue(key, value); }
    // Writes 0 and not the value found at construction. The last part of the caps test relies on 0
    // standing for the default, and a nested Setting on the same key would not bring back the
    // outer one.
    ~Setting() { Preferences::setIntegerValue(key, 0); }
};

// Both characters lie outside Latin-1, so only a session that sends names as UTF-8 can transmit
// this one.
const QString kChinese = QStringLiteral("\u4e2d\u6587.html");

TEST(VsftpdNamesTest, UTF8WhenTheServerOffersIt)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    // This extra configuration line is what separates the two names tests: the server below starts
    // without it, and there UTF8() is expected to stay false.
    Vsftpd server({}, {}, QStringLiteral("utf8_filesystem=YES\n"));
    ASSERT_TRUE(server.started());
    QDir(server.rootPath()).mkpath(QStringLiteral("d"));
    FtpSession s;
    ASSERT_TRUE(s.login(server.port()));
    EXPECT_TRUE(s.socket.UTF8());
    EXPECT_TRUE(server.log().contains("OPTS UTF8 ON"));
    const QString remote = s.socket.CurrentDirectory() + QStringLiteral("/d/") + kChinese;

    // The three escaped bytes are the UTF-8 form of U+4E2D. They belong to the file's content; the
    // encoding under test is that of the name in remote.
    ASSERT_TRUE(s.run([&] { return s.socket.UploadData("<p>\xe4\xb8\xad</p>\n", remote, true, false); }))
        << s.failure.Text().toStdString();
    EXPECT_TRUE(QFileInfo::exists(server.rootPath() + QStringLiteral("/d/") + kChinese)) << "the name as the user wrote it";

    std::shared_ptr<FTPListing> listing;
    QObject::connect(&s.socket, &FTPSocket::listReceived, [&](const std::shared_ptr<FTPListing> &l, bool) { listing = l; });
    ASSERT_TRUE(s.run([&] { return s.socket.ListFiles(s.socket.CurrentDirectory() + QStringLiteral("/d"), false); }));
    ASSERT_TRUE(listing);
    // An ASSERT, because Item(0) on the next line needs an entry to exist.
    ASSERT_EQ(listing->Count(), 1);
    EXPECT_EQ(listing->Item(0)->Name(), kChinese);

    ASSERT_TRUE(s.run([&] { return s.socket.Delete(remote, false); })) << s.failure.Text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(server.rootPath() + QStringLiteral("/d/") + kChinese));
}

TEST(VsftpdNamesTest, WithoutUTF8ANameLatin1CannotHoldIsRefusedAndNothingIsSent)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server;
    ASSERT_TRUE(server.started());
    QDir(server.rootPath()).mkpath(QStringLiteral("d"));
    // Written straight to the server's disk, since the session could not upload under this name.
    writeFile(server.rootPath() + QStringLiteral("/d/") + kChinese, "keep");
    // What "DELE /d/??.html" would have deleted.
    writeFile(server.rootPath() + QStringLiteral("/d/??.html"), "keep too");
    FtpSession s;
    ASSERT_TRUE(s.login(server.port()));
    EXPECT_FALSE(s.socket.UTF8());
    EXPECT_FALSE(server.log().contains("OPTS UTF8"));
    const QString remote = s.socket.CurrentDirectory() + QStringLiteral("/d/") + kChinese;

    EXPECT_FALSE(s.run([&] { return s.socket.Delete(remote, false); }));
    // Code 0 means no server reply is behind the failure: the socket refused the name itself. A
    // refusal by the server would carry its reply code, such as 550.
    EXPECT_EQ(s.failure.Code(), 0);
    EXPECT_TRUE(s.failure.Message().contains(QStringLiteral("Latin-1"))) << s.failure.Text().toStdString();
    EXPECT_TRUE(QFileInfo::exists(server.rootPath() + QStringLiteral("/d/") + kChinese));
    EXPECT_TRUE(QFileInfo::exists(server.rootPath() + QStringLiteral("/d/??.html")));
    // Has to be checked before the second delete, which succeeds and so puts its own DELE in this
    // log.
    EXPECT_FALSE(server.log().contains("DELE"));

    // A name Latin-1 holds goes as before.
    writeFile(server.rootPath() + QStringLiteral("/d/page one.html"), "x");
    ASSERT_TRUE(s.run([&] { return s.socket.Delete(s.socket.CurrentDirectory() + QStringLiteral("/d/page one.html"), false); }))
        << s.failure.Text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(server.rootPath() + QStringLiteral("/d/page one.html")));
}

TEST(VsftpdBoundsTest, AListingOrADownloadIntoMemoryBeyondItsCapFails)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server;
    ASSERT_TRUE(server.started());
    // With big.bin the root holds 31 entries, over the cap of 20 set below. The listing also
    // passes the 1000-byte cap as soon as its lines average 33 bytes, since 31 * 33 = 1023.
    for (int i = 0; i < 30; ++i)
        writeFile(server.rootPath() + QStringLiteral("/page%1.html").arg(i), "x");
    writeFile(server.rootPath() + QStringLiteral("/big.bin"), QByteArray(8 * 1024, 'b'));
    FtpSession s;
    ASSERT_TRUE(s.login(server.port()));
    std::shared_ptr<FTPListing> listing;
    // listing stays null until a listing is delivered, so the checks for null below also show that
    // no partial listing was handed out by a failed run.
    QObject::connect(&s.socket, &FTPSocket::listReceived, [&](const std::shared_ptr<FTPListing> &l, bool) { listing = l; });
    QByteArray got;
    QObject::connect(&s.socket, &FTPSocket::fileComplete,
                     [&](const QString &, const QString &, const QByteArray &data, bool, bool, bool, bool) { got = data; });

    {
        // The object needs a name to live until the closing brace. An unnamed temporary would
        // reset the preference at the end of this statement, before ListFiles runs.
        const Setting entries(PreferenceKeys::kFTPMaxListingEntries, 20);
        EXPECT_FALSE(s.run([&] { return s.socket.ListFiles(false); }));
        EXPECT_FALSE(listing);
        EXPECT_TRUE(s.failure.Message().contains(QStringLiteral("holds more than 20 entries"))) << s.failure.Text().toStdString();
    }
    {
        const Setting bytes(PreferenceKeys::kFTPMaxMemoryBytes, 1000);
        // The entry cap is back at its default here, so only the byte cap can stop this listing.
        EXPECT_FALSE(s.run([&] { return s.socket.ListFiles(false); }));
        EXPECT_FALSE(listing);
        EXPECT_TRUE(s.failure.Message().contains(QStringLiteral("the listing is larger than 1,000B"))) << s.failure.Text().toStdString();
        // With an empty local path the data goes to memory and arrives through fileComplete.
        // big.bin has 8192 bytes against a cap of 1000, and got must stay empty and not hold the
        // first part.
        EXPECT_FALSE(s.run([&] { return s.socket.DownloadFile(QStringLiteral("big.bin"), QString(), false, false); }));
        EXPECT_TRUE(got.isEmpty());
        EXPECT_TRUE(s.failure.Message().contains(QStringLiteral("\"big.bin\" is larger than"))) << s.failure.Text().toStdString();
    }
    // With the defaults, both go through on the same session.
    ASSERT_TRUE(s.run([&] { return s.socket.ListFiles(false); })) << s.failure.Text().toStdString();
    ASSERT_TRUE(listing);
    // The 30 pages and big.bin; entries for "." and ".." would make the count wrong.
    EXPECT_EQ(listing->Count(), 31);
    ASSERT_TRUE(s.run([&] { return s.socket.DownloadFile(QStringLiteral("big.bin"), QString(), false, false); }))
        << s.failure.Text().toStdString();
    EXPECT_EQ(got, QByteArray(8 * 1024, 'b'));
}

} // namespace
