// The FTP client against vsftpd on loopback (plain, passive, binary), compared with lftp on the same
// server and files: a generated tree (2,000 files of 1-32 KB in 50 folders, fixed seed) down and up,
// and one 500 MB file down (against lftp and curl) and up. Fresh targets on /tmp, removed after each
// round; median of 3 (5 with --big), warm caches. The tree also goes down through the new-project
// mirror (DownloadQueue), against the same lftp mirror ("ratio: mirror_vs_lftp"). Our side runs in a logged-in session, the peers as
// whole processes (their start and login included). Also the listing parser over 1,000,000 lines (10%
// invalid).
//   ftp_bench [--small | --listing | --get | --big]   (--small: 200 files and 20 MB; --listing: the
//   parser only; --get: the big download alone, for a profiler; --big: the big download against lftp
//   and curl only)
#include "Comparison.h"

#include <acquire/DownloadQueue.h>
#include <ftp/FTPListing.h>
#include <ftp/FTPSocket.h>
#include <platform/ui/Application.h>
#include <tests/support/Vsftpd.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double median3(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double curlGet(int port, const QString &remote, const QString &target)
{
    const bench::Timing t = bench::timeCommand(
        QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), target,
                                 QStringLiteral("ftp://127.0.0.1:%1/%2").arg(port).arg(remote)});
    return t.wall > 0 && QFileInfo(target).exists() ? t.wall : -1;
}

void makeTree(const QString &root, int files)
{
    QRandomGenerator random(42);
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/d%1").arg(i % 50);
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/f%1.bin").arg(i));
        f.open(QIODevice::WriteOnly);
        QByteArray bytes(1024 + int(random.bounded(31 * 1024)), Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(256));
        f.write(bytes);
    }
}

// One logged-in session for every row of ours. Each row starts in the login folder, untimed: a row that
// ends elsewhere (the mirror and a failed tree transfer leave the session in a subfolder) would otherwise
// send the next row's relative names to the wrong folder.
struct Session {
    FTPSocket socket;
    QString root;
    bool ended = false;
    bool failed = false;
    explicit Session(int port)
    {
        QObject::connect(&socket, &FTPSocket::operationCompleted, [this](FTPObject *) { ended = true; });
        QObject::connect(&socket, &FTPSocket::protocolError, [this](const FTPResponse &) { failed = true; });
        QObject::connect(&socket, &FTPSocket::loggedIn, [this] { ended = true; });
        socket.Login(QStringLiteral("127.0.0.1"), port, QString(), QString());
        testsupport::waitUntil([this] { return ended; }, 30000);
        root = socket.CurrentDirectory();
    }
    bool toRoot()
    {
        if (socket.CurrentDirectory() == root)
            return true;   // ChangeDirectory would complete at once, with no operationCompleted
        ended = failed = false;
        if (!socket.ChangeDirectory(root))
            return false;
        testsupport::waitUntil([this] { return ended; }, 30000);
        return !failed && socket.CurrentDirectory() == root;
    }
    double run(const std::function<bool()> &start)
    {
        if (!toRoot()) {
            std::printf("could not return to %s\n", qPrintable(root));
            return -1;
        }
        ended = failed = false;
        QElapsedTimer t;
        t.start();
        if (!start())
            return -1;
        testsupport::waitUntil([this] { return ended; }, 600000);
        return failed ? -1 : double(t.nsecsElapsed()) / 1e9;
    }
};

double lftp(int port, const QString &script)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("lftp"), {QStringLiteral("-p"), QString::number(port), QStringLiteral("-e"),
                                     QStringLiteral("set ftp:passive-mode on; set net:max-retries 1; ") + script + QStringLiteral("; quit"),
                                     QStringLiteral("-u"), QStringLiteral("anonymous,"), QStringLiteral("127.0.0.1")});
    p.waitForFinished(600000);
    return p.exitCode() == 0 ? double(t.nsecsElapsed()) / 1e9 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    const bool small = argc > 1 && QByteArray(argv[1]) == "--small";
    const int files = small ? 200 : 2000;
    const bool bigOnly = argc > 1 && QByteArray(argv[1]) == "--big";
    const qint64 bigSize = small ? 20 * 1024 * 1024 : qint64(500) * 1024 * 1024;

    {   // Listing parser.
        QString text;
        for (int i = 0; i < 1000000; ++i)
            text += i % 10 == 9 ? QStringLiteral("garbage line %1\r\n").arg(i)
                                : QStringLiteral("-rw-r--r--    1 1000     1000        %1 Mar 03 12:00 file%2.html\r\n").arg(i).arg(i);
        const bench::Timing t = bench::timeHere([&] { FTPListing listing(QStringLiteral("/"), text); });
        std::printf("listing: %.0f lines/s\n", 1000000 / t.wall);
    }

    if (argc > 1 && QByteArray(argv[1]) == "--listing")
        return 0;
    testsupport::Vsftpd server;
    if (!server.started()) {
        std::printf("vsftpd did not start\n");
        return 1;
    }
    QTemporaryDir work;
    if (!bigOnly)
        makeTree(server.rootPath() + QStringLiteral("/tree"), files);
    {
        QFile big(server.rootPath() + QStringLiteral("/big.bin"));
        big.open(QIODevice::WriteOnly);
        QRandomGenerator random(1);
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (char &c : block)
            c = char(random.bounded(256));
        for (qint64 i = 0; i < bigSize; i += block.size())
            big.write(block);
    }
    Session s(server.port());
    const QString &login = s.root;
    if (argc > 1 && QByteArray(argv[1]) == "--get") {
        // The big download alone, for a profiler.
        for (int round = 0; round < 5; ++round)
            std::printf("get: %.3f s\n", s.run([&] { return s.socket.DownloadFile(QStringLiteral("big.bin"), work.filePath(QStringLiteral("g")), true, false); }));
        return 0;
    }
    const double mb = double(bigSize) / 1048576.0;
    auto line = [&](const char *what, const std::vector<double> &ours, const std::vector<double> &peer, double units,
                    const char *unit, const char *peerName = "lftp") {
        const double o = median3(ours), p = median3(peer);
        std::printf("%s: ours %.2f s (%.1f %s), %s %.2f s (%.1f %s)\n", what, o, units / o, unit, peerName, p, units / p, unit);
        std::printf("ratio: %s %.3f\n", what, o / p);
    };
    // One round of the big download: ours, lftp's and curl's, each into a fresh file removed after.
    std::vector<double> oursGet, peerGet, curlGets;
    auto bigRound = [&](int round, bool keepOurs) {
        const QString bigOurs = work.filePath(QStringLiteral("big%1").arg(round));
        oursGet.push_back(s.run([&] { return s.socket.DownloadFile(QStringLiteral("big.bin"), bigOurs, true, false); }));
        if (QFileInfo(bigOurs).size() != bigSize)
            oursGet.back() = -1;
        const QString lftpTarget = work.filePath(QStringLiteral("lbig%1").arg(round));
        peerGet.push_back(lftp(server.port(), QStringLiteral("get big.bin -o ") + lftpTarget));
        QFile::remove(lftpTarget);
        const QString curlTarget = work.filePath(QStringLiteral("cbig%1").arg(round));
        curlGets.push_back(curlGet(server.port(), QStringLiteral("big.bin"), curlTarget));
        QFile::remove(curlTarget);
        if (!keepOurs)
            QFile::remove(bigOurs);
        return bigOurs;
    };
    if (bigOnly) {
        for (int round = 0; round < 5; ++round) {
            bigRound(round, false);
            std::printf("round %d: ours %.3f s, lftp %.3f s, curl %.3f s\n", round, oursGet.back(), peerGet.back(), curlGets.back());
        }
        line("big file vs lftp", oursGet, peerGet, mb, "MB/s");
        line("big file vs curl", oursGet, curlGets, mb, "MB/s", "curl");
        return 0;
    }
    std::vector<double> oursDown, peerDown, oursUp, peerUp, oursPut, peerPut, oursMirror;
    for (int round = 0; round < 3; ++round) {
        const QString target = work.filePath(QStringLiteral("down%1").arg(round));
        // The new-project mirror (DownloadQueue) over the same tree, into a fresh folder removed after. The
        // tree is named from the login folder, so the run does not depend on where the session was left.
        const QString mirrorTarget = work.filePath(QStringLiteral("mirror%1").arg(round));
        auto queue = std::make_shared<DownloadQueue>();
        oursMirror.push_back(s.run([&] {
            return queue->DownloadItems(login + QStringLiteral("/tree"), mirrorTarget)
                   && s.socket.Perform(std::static_pointer_cast<FTPSequence>(queue));
        }));
        if (queue->HasMajorError() || queue->FilesDownloaded() < files)
            oursMirror.back() = -1;
        QDir(mirrorTarget).removeRecursively();
        oursDown.push_back(s.run([&] { return s.socket.DownloadDirectory(QStringLiteral("tree"), target, true, false); }));
        const QString peerTarget = work.filePath(QStringLiteral("peer%1").arg(round));
        peerDown.push_back(lftp(server.port(), QStringLiteral("mirror --parallel=1 tree ") + peerTarget));
        oursUp.push_back(s.run([&] { return s.socket.UploadFolder(target, QStringLiteral("up%1").arg(round), true, false); }));
        peerUp.push_back(lftp(server.port(), QStringLiteral("mirror -R --parallel=1 %1 peerup%2").arg(peerTarget).arg(round)));
        const QString bigOurs = bigRound(round, true);
        oursPut.push_back(s.run([&] { return s.socket.UploadFile(bigOurs, QStringLiteral("bigup%1").arg(round), true, false); }));
        peerPut.push_back(lftp(server.port(), QStringLiteral("put %1 -o lbigup%2").arg(bigOurs).arg(round)));
        QFile::remove(bigOurs);
        for (const QString &up : {QStringLiteral("/bigup%1"), QStringLiteral("/lbigup%1")})
            QFile::remove(server.rootPath() + up.arg(round));
    }
    line("tree_download", oursDown, peerDown, files, "files/s");
    line("mirror_vs_lftp", oursMirror, peerDown, files, "files/s");
    line("tree_upload", oursUp, peerUp, files, "files/s");
    line("big file vs lftp", oursGet, peerGet, mb, "MB/s");
    line("big file vs curl", oursGet, curlGets, mb, "MB/s", "curl");
    line("big_put", oursPut, peerPut, mb, "MB/s");

    // FTPS (PROT P, session reuse), for information: no target.
    const auto cert = testsupport::Vsftpd::certificate();
    testsupport::Vsftpd secure(cert.certFile, cert.keyFile);
    if (!cert.valid || !secure.started())
        return 0;
    QFile::copy(server.rootPath() + QStringLiteral("/big.bin"), secure.rootPath() + QStringLiteral("/big.bin"));
    FTPSocket tls;
    bool done = false, bad = false;
    QObject::connect(&tls, &FTPSocket::operationCompleted, [&](FTPObject *) { done = true; });
    QObject::connect(&tls, &FTPSocket::loggedIn, [&] { done = true; });
    QObject::connect(&tls, &FTPSocket::protocolError, [&](const FTPResponse &) { bad = true; });
    tls.SetExplicitTLS(true);
    tls.SetCertificateAuthorityFile(cert.certFile);
    tls.Login(QStringLiteral("127.0.0.1"), secure.port(), QString(), QString());
    testsupport::waitUntil([&] { return done; }, 30000);
    auto timed = [&](const std::function<bool()> &start) {
        done = bad = false;
        QElapsedTimer t;
        t.start();
        if (!start())
            return -1.0;
        testsupport::waitUntil([&] { return done; }, 600000);
        return bad ? -1.0 : double(t.nsecsElapsed()) / 1e9;
    };
    auto lftps = [&](const QString &script) {
        return lftp(secure.port(), QStringLiteral("set ftp:ssl-force true; set ftp:ssl-protect-data true; "
                                                  "set ssl:verify-certificate no; ") + script);
    };
    std::vector<double> tGet, tPut, lGet, lPut;
    for (int round = 0; round < 3; ++round) {
        const QString file = work.filePath(QStringLiteral("tls%1").arg(round));
        tGet.push_back(timed([&] { return tls.DownloadFile(QStringLiteral("big.bin"), file, true, false); }));
        lGet.push_back(lftps(QStringLiteral("get big.bin -o ") + work.filePath(QStringLiteral("ltls%1").arg(round))));
        tPut.push_back(timed([&] { return tls.UploadFile(file, QStringLiteral("tlsup%1").arg(round), true, false); }));
        lPut.push_back(lftps(QStringLiteral("put %1 -o ltlsup%2").arg(file).arg(round)));
        QFile::remove(file);
        QFile::remove(work.filePath(QStringLiteral("ltls%1").arg(round)));
    }
    line("ftps_big_get", tGet, lGet, mb, "MB/s");
    line("ftps_big_put", tPut, lPut, mb, "MB/s");
    return 0;
}
