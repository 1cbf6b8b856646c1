/*
 * Moves single files and whole trees between the local disk and a local vsftpd, and compares the
 * bytes on both sides. Each test starts its own server, logs in through an FtpSession and gives
 * run() a lambda that starts one socket operation; run() tells whether it succeeded, and the
 * session's events and failure explain a bad result. Tests that need progress or in-memory data
 * connect to the socket's signals before the operation starts. The tree and large download tests
 * repeat for each Mode, and connection settings are made before login.
 */
#include "FtpSession.h"

#include <tests/support/Vsftpd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using testsupport::Vsftpd;

namespace {

// Creates missing parent folders, which makeTree relies on: writing "deep/big.bin" also makes
// "deep".
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from an empty one, which gives an empty
    // array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The same seed gives the same bytes, so a failure can be repeated. Values run from 0 to 255 and
// so include zero bytes, CR and LF, which an unwanted text conversion would damage.
QByteArray noise(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = static_cast<char>(random.bounded(256));
    return bytes;
}

// Three levels: an empty file, blanks and non-ASCII names, text and a binary file of several blocks.
void makeTree(const QString &root)
{
    writeFile(root + QStringLiteral("/empty.bin"), {});
    writeFile(root + QStringLiteral("/index.html"), "<p>one\ntwo\n</p>\n");
    writeFile(root + QStringLiteral("/two  blanks.txt"), "a\nb\n");
    writeFile(root + QStringLiteral("/caf\u00e9/\u00fcber.txt"), "\u00fc\n");
    writeFile(root + QStringLiteral("/caf\u00e9/deep/big.bin"), noise(350 * 1024, 7));
    // Made separately, because writeFile creates only the folders that hold a file. A transfer
    // that walks files alone would lose this one.
    QDir().mkpath(root + QStringLiteral("/caf\u00e9/deep/empty folder"));
}

// Compares names and contents at every depth. A file or folder found on one side only counts as a
// difference, which covers the empty folder too. diff's output goes to report for the failure
// message.
bool sameTrees(const QString &a, const QString &b, QString *report)
{
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-r"), a, b});
    diff.waitForFinished(60000);
    *report = QString::fromUtf8(diff.readAllStandardOutput());
    return diff.exitStatus() == QProcess::NormalExit && diff.exitCode() == 0;
}

struct Mode {
    // Becomes the last part of the test's name, so it must be unique within a suite and hold only
    // letters, digits and underscores.
    const char *name;
    bool passive;
    bool tls;
};

class VsftpdTransferTest : public ::testing::TestWithParam<Mode>
{
};

TEST_P(VsftpdTransferTest, ATreeGoesUpAndComesBackAndIsDeleted)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    const Mode mode = GetParam();
    const auto cert = Vsftpd::certificate();
    ASSERT_TRUE(cert.valid);
    // Empty paths start the server without a certificate, for the clear-text modes.
    Vsftpd server(mode.tls ? cert.certFile : QString(), mode.tls ? cert.keyFile : QString());
    ASSERT_TRUE(server.started());
    QTemporaryDir local;
    const QString source = local.filePath(QStringLiteral("source"));
    const QString back = local.filePath(QStringLiteral("back"));
    makeTree(source);

    FtpSession s;
    // All four settings come before login: the encryption is negotiated there, ahead of the user
    // name.
    s.socket.SetUTF8(true);
    s.socket.SetUsePassive(mode.passive);
    s.socket.SetExplicitTLS(mode.tls);
    s.socket.SetCertificateAuthorityFile(cert.certFile);
    ASSERT_TRUE(s.login(server.port())) << s.socket.ErrorText().toStdString();
    const QString start = s.socket.CurrentDirectory(); // vsftpd without a chroot shows the real path

    ASSERT_TRUE(s.run([&] { return s.socket.UploadFolder(source, QStringLiteral("site"), false, false); }))
        << s.events.join(u',').toStdString() << " " << s.failure.Text().toStdString();
    EXPECT_TRUE(s.events.contains(QStringLiteral("directoryComplete")));
    // Read from the server's disk, because a round trip alone would also pass if neither direction
    // converted anything. Three line ends turn 16 bytes into 19.
    EXPECT_EQ(readFile(server.rootPath() + QStringLiteral("/site/index.html")), "<p>one\r\ntwo\r\n</p>\r\n")
        << "text goes as CR LF";

    ASSERT_TRUE(s.run([&] { return s.socket.DownloadDirectory(QStringLiteral("site"), back, false, false); }))
        << s.events.join(u',').toStdString() << " " << s.failure.Text().toStdString();
    QString report;
    EXPECT_TRUE(sameTrees(source, back, &report)) << report.toStdString();
    // The delete below names "site" relative to the current directory, so it also depends on this.
    EXPECT_EQ(s.socket.CurrentDirectory(), start) << "back where it started";

    ASSERT_TRUE(s.run([&] { return s.socket.Delete(QStringLiteral("site"), true); }))
        << s.events.join(u',').toStdString() << " " << s.failure.Text().toStdString();
    EXPECT_TRUE(s.events.contains(QStringLiteral("deleteSuccess 1")));
    EXPECT_FALSE(QFileInfo::exists(server.rootPath() + QStringLiteral("/site")));
    // The client may see success where vsftpd notes a failed transfer, for instance when a data
    // connection ends badly. The log gives the server's view.
    if (mode.tls) {
        EXPECT_TRUE(server.log().contains("PROT P"));
        EXPECT_FALSE(server.log().contains("FAIL"));
    }
}

// The third argument turns each Mode's name into the suffix, so a run is listed as
// Modes/VsftpdTransferTest with /passive, /active or /ftps at its end. The TLS mode is passive
// too.
INSTANTIATE_TEST_SUITE_P(Modes, VsftpdTransferTest,
                         ::testing::Values(Mode{"passive", true, false}, Mode{"active", false, false},
                                           Mode{"ftps", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Many times the socket's read limit, not a multiple of it, so the server has closed while most of the
// file still waits to be read (and, over TLS, to be decrypted): into a file, into memory, and as text
// whose CR LF pairs fall across reads.
class VsftpdLargeDownloadTest : public ::testing::TestWithParam<Mode>
{
};

// Fetches one binary file twice, to disk and to memory, and then a text file whose expected local
// form is built next to the server's form.
TEST_P(VsftpdLargeDownloadTest, ComesWholeIntoAFileIntoMemoryAndAsText)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    const Mode mode = GetParam();
    const auto cert = Vsftpd::certificate();
    ASSERT_TRUE(cert.valid);
    Vsftpd server(mode.tls ? cert.certFile : QString(), mode.tls ? cert.keyFile : QString());
    ASSERT_TRUE(server.started());
    // 9 * 1048576 + 12345 = 9449529 bytes.
    const QByteArray big = noise(9 * 1024 * 1024 + 12345, 5);
    writeFile(server.rootPath() + QStringLiteral("/big.bin"), big);
    QByteArray text, expected;
    // Builds just over 3 MiB of lines. Their growing numbers vary the line length, so the CR LF
    // pairs do not keep to one position within the blocks read.
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + (i % 7 == 0 ? " with a lone \r inside" : "");
        text += line + "\r\n";
        expected += line + "\n";
    }
    text += "\r"; // a CR at the very end stands for itself
    expected += "\r";
    writeFile(server.rootPath() + QStringLiteral("/page.txt"), text);

    FtpSession s;
    s.socket.SetUsePassive(mode.passive);
    s.socket.SetExplicitTLS(mode.tls);
    s.socket.SetCertificateAuthorityFile(cert.certFile);
    ASSERT_TRUE(s.login(server.port())) << s.socket.ErrorText().toStdString();
    // moved adds up the single steps, last keeps the running total the socket reports. Both must
    // equal the file size, which shows that no block is counted twice or left out.
    qint64 moved = 0, last = 0;
    QObject::connect(&s.socket, &FTPSocket::transferProgress, [&](qint64 transferred, qint64, qint64 step) {
        moved += step;
        last = transferred;
    });
    QByteArray inMemory;
    QObject::connect(&s.socket, &FTPSocket::fileComplete,
                     [&](const QString &, const QString &, const QByteArray &data, bool, bool, bool, bool) { inMemory = data; });
    QTemporaryDir local;

    const QString file = local.filePath(QStringLiteral("big.bin"));
    ASSERT_TRUE(s.run([&] { return s.socket.DownloadFile(QStringLiteral("big.bin"), file, true, false); }))
        << s.events.join(u',').toStdString() << " " << s.failure.Text().toStdString();
    // Compared inside EXPECT_TRUE so that a failure prints two sizes and not 9 MiB of bytes.
    EXPECT_TRUE(readFile(file) == big) << "size " << QFileInfo(file).size() << " of " << big.size();
    EXPECT_EQ(moved, big.size());
    EXPECT_EQ(last, big.size());

    // Given an offset in place of a local path, this form delivers the data through fileComplete.
    // Offset 0 asks for the whole file.
    ASSERT_TRUE(s.run([&] { return s.socket.ResumeDownload(QStringLiteral("big.bin"), 0, true, false); }))
        << s.events.join(u',').toStdString() << " " << s.failure.Text().toStdString();
    EXPECT_TRUE(inMemory == big) << "size " << inMemory.size() << " of " << big.size();

    const QString page = local.filePath(QStringLiteral("page.txt"));
    // With the last argument true, CR LF on the server becomes LF in the local file; the binary
    // download above passes false there.
    ASSERT_TRUE(s.run([&] { return s.socket.DownloadFile(QStringLiteral("page.txt"), page, true, true); }))
        << s.events.join(u',').toStdString() << " " << s.failure.Text().toStdString();
    EXPECT_TRUE(readFile(page) == expected) << "size " << QFileInfo(page).size() << " of " << expected.size();
    if (mode.tls) {
        EXPECT_FALSE(server.log().contains("FAIL"));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, VsftpdLargeDownloadTest,
                         ::testing::Values(Mode{"passive", true, false}, Mode{"active", false, false},
                                           Mode{"ftps", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(VsftpdResumeTest, ResumesPastFourGiBAndMovesOnlyTheRest)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server;
    ASSERT_TRUE(server.started());
    QTemporaryDir local;
    // 4294967296 + 5 = 4294967301. An offset cut to 32 bits would become 5, so the small addend
    // makes such a loss visible in the REST command and in the byte counts.
    const qint64 past = (qint64(1) << 32) + 5;
    // Sparse files: the remote one 10 bytes longer than the local part.
    const QString remote = server.rootPath() + QStringLiteral("/huge.bin");
    {
        QFile f(remote);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Growing the file by resize leaves a hole that reads as zeros, so the test need not write
        // 4 GiB. Only the ten digits after it are real data.
        ASSERT_TRUE(f.resize(past));
        f.seek(past);
        f.write("0123456789");
    }
    const QString part = local.filePath(QStringLiteral("huge.bin"));
    {
        QFile f(part);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(past));
    }
    FtpSession s;
    ASSERT_TRUE(s.login(server.port()));
    qint64 moved = 0, total = 0, last = 0;
    QObject::connect(&s.socket, &FTPSocket::transferProgress, [&](qint64 transferred, qint64 of, qint64 step) {
        moved += step;
        total = of;
        last = transferred;
    });
    // No offset is passed: it has to come from the size of the local part.
    ASSERT_TRUE(s.run([&] { return s.socket.ResumeDownload(QStringLiteral("huge.bin"), part, false, false); }))
        << s.failure.Text().toStdString();
    // Steps count only what was moved now, whereas the running total and the full size include the
    // part already there: 10 against 4294967311.
    EXPECT_EQ(moved, 10);
    EXPECT_EQ(last, past + 10);
    EXPECT_EQ(total, past + 10);
    EXPECT_EQ(QFileInfo(part).size(), past + 10);
    EXPECT_TRUE(server.log().contains("REST 4294967301"));
    QFile f(part);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Checks the position as well as the content: the digits must start exactly where the old part
    // ended.
    f.seek(past);
    EXPECT_EQ(f.readAll(), "0123456789");
    f.close();

    // And up: APPE after the server's part, from the same offset of the local file.
    {
        QFile g(part);
        // ReadWrite keeps the existing content; WriteOnly alone would truncate the file.
        ASSERT_TRUE(g.open(QIODevice::ReadWrite));
        g.seek(past + 10);
        g.write("abcdefghij");
    }
    // The progress handler is still connected and would add to the 10 from the download.
    moved = 0;
    ASSERT_TRUE(s.run([&] { return s.socket.ResumeUpload(part, QStringLiteral("huge.bin"), false, false); }))
        << s.failure.Text().toStdString();
    EXPECT_EQ(moved, 10);
    // The local file is ten bytes longer than the server's, so exactly those are appended:
    // 4294967311 + 10 = 4294967321.
    EXPECT_EQ(QFileInfo(remote).size(), past + 20);
}

// Takes one local file through a missing source, an abort and a failing write. After each, the old
// content must still be there, so a download may replace its target only once it is complete.
TEST(VsftpdDownloadTest, AFailedAbortedOrTooLargeDownloadLeavesTheOldFile)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server;
    ASSERT_TRUE(server.started());
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("keep.bin"));
    const QByteArray old = "the old file";
    writeFile(target, old);
    writeFile(server.rootPath() + QStringLiteral("/big.bin"), noise(3 * 1024 * 1024, 3));
    writeFile(server.rootPath() + QStringLiteral("/zero.bin"), {});
    FtpSession s;
    ASSERT_TRUE(s.login(server.port()));

    EXPECT_FALSE(s.run([&] { return s.socket.DownloadFile(QStringLiteral("missing.bin"), target, false, false); }));
    // The server's own reply for a file it cannot provide, so this failure comes after the command
    // was sent.
    EXPECT_EQ(s.failure.Code(), 550);
    EXPECT_EQ(readFile(target), old);

    // Aborted at its first progress.
    QMetaObject::Connection abortAtFirst = QObject::connect(&s.socket, &FTPSocket::transferProgress,
                                                            [&](qint64, qint64, qint64) { s.socket.Abort(); });
    // Forgets the events of the earlier download, so that the wait sees this abort's result.
    s.events.clear();
    // Started without run(), because the end awaited here is the abort's and not the download's.
    ASSERT_TRUE(s.socket.DownloadFile(QStringLiteral("big.bin"), target, false, false));
    ASSERT_TRUE(testsupport::waitUntil([&] { return s.events.contains(QStringLiteral("abortSuccess")); }));
    // The abort's success and the socket's return to idle are waited for separately, since the
    // next download needs a socket that is free.
    ASSERT_TRUE(testsupport::waitUntil([&] { return s.socket.IsIdle(); }));
    // Left connected, the handler would abort the later downloads of big.bin as well.
    QObject::disconnect(abortAtFirst);
    EXPECT_EQ(readFile(target), old);
    // The session goes on, and the abort's late reply reached nothing.
    ASSERT_TRUE(s.run([&] { return s.socket.DownloadFile(QStringLiteral("zero.bin"), target, false, false); }))
        << s.failure.Text().toStdString();
    EXPECT_TRUE(QFileInfo::exists(target));
    // No data block ever arrives for such a file, so creating it cannot depend on the first write.
    // The old content must be gone too.
    EXPECT_EQ(QFileInfo(target).size(), 0) << "a 0-byte file is still created";

    // A file size limit: the write fails, and so does the action.
    writeFile(target, old);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the download can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    // 1 MiB against a file of 3 MiB, so the write fails midway and not at the start. Only the soft
    // limit is lowered, which lets the process raise it again afterwards.
    small.rlim_cur = 1024 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = s.run([&] { return s.socket.DownloadFile(QStringLiteral("big.bin"), target, false, false); });
    // Restored straight after the run, since the limit covers every file this process writes,
    // including those of later tests.
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(ok) << s.events.join(u',').toStdString();
    EXPECT_TRUE(s.ended) << "ended, not timed out";
    EXPECT_TRUE(s.failure.Message().contains(QStringLiteral("could not write"))) << s.failure.Text().toStdString();
    EXPECT_EQ(readFile(target), old);
    // Hidden files are included because a temporary file may have a name that starts with a dot.
    const QStringList leftovers = QDir(local.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(leftovers, QStringList{QStringLiteral("keep.bin")}) << "no temporary file stays";
    // The same download works once the limit is lifted, so the failed write left the session
    // usable.
    ASSERT_TRUE(s.run([&] { return s.socket.DownloadFile(QStringLiteral("big.bin"), target, false, false); }));
    EXPECT_EQ(readFile(target), readFile(server.rootPath() + QStringLiteral("/big.bin")));
}

TEST(VsftpdUploadTest, AnUnreadableSourceFailsAndInMemoryTransfersWork)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server;
    ASSERT_TRUE(server.started());
    QTemporaryDir local;
    FtpSession s;
    ASSERT_TRUE(s.login(server.port()));
    // gone.bin is never created, so the failure arises on the local side, yet the log line awaited
    // below shows that the server had already begun an upload.
    EXPECT_FALSE(s.run([&] { return s.socket.UploadFile(local.filePath(QStringLiteral("gone.bin")), QStringLiteral("gone.bin"), false, false); }));
    EXPECT_TRUE(s.failure.Message().contains(QStringLiteral("could not read"))) << s.failure.Text().toStdString();
    // Polled, because the server is another process and may write its log after the client has
    // reported the failure.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.log().contains("FAIL UPLOAD"); }))
        << "the reset tells the server the upload is broken";

    const QByteArray data = noise(250 * 1024, 11);
    // This form takes the directory and the file name as separate arguments.
    ASSERT_TRUE(s.run([&] { return s.socket.UploadData(data, s.socket.CurrentDirectory(), QStringLiteral("mem.bin"), false, false); }));
    EXPECT_EQ(readFile(server.rootPath() + QStringLiteral("/mem.bin")), data);
    QByteArray got;
    QObject::connect(&s.socket, &FTPSocket::fileComplete,
                     [&](const QString &, const QString &, const QByteArray &d, bool, bool, bool, bool) { got = d; });
    ASSERT_TRUE(s.run([&] { return s.socket.ResumeDownload(QStringLiteral("mem.bin"), 1000, false, false); }))
        << s.events.join(u',').toStdString() << " " << s.failure.Text().toStdString();
    // Of 256000 bytes the first 1000 are skipped, so 255000 arrive. The result starts at the
    // offset, with no padding for the skipped part.
    EXPECT_EQ(got, data.mid(1000));
}

} // namespace
