// The updater's verification and download against the standard tools, over a 200 MB archive:
//   ratio: update-verify    our digest and Ed25519 check against `openssl dgst -sha256` plus `openssl pkeyutl -verify`
//   ratio: update-download  the updater's download (the file, and its SHA-256 as it arrives) against the same
//                           work by the tools: `curl -o` then `openssl dgst -sha256` of the file (OpenSSL's
//                           digest on both sides; coreutils' sha256sum is several times slower)
//   ratio: update-transfer  the download alone (no digest) against `curl -o`
// The downloads fetch from the same Python http.server on 127.0.0.1. Medians of alternating rounds; at most
// 1.1 is the aim.
//   update_bench [--ours]   (--ours: our download with its digest, five times, for a profiler)
#include "Comparison.h"

#include <foundation/TimeOutSocket.h>
#include <platform/CooperativeLock.h>
#include <platform/FolderItem.h>
#include <platform/MainThread.h>
#include <platform/ui/Application.h>
#include <support/updater/UpdateVerifier.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

// Comes to 200 * 1,048,576 = 209,715,200 bytes. main writes the archive in 1 MiB blocks, so this
// has to stay a whole number of them; download() compares its progress total with the same figure.
constexpr qint64 kArchiveBytes = qint64(200) << 20;
// Rounds for each comparison, and also the number of downloads that --ours makes.
constexpr int kRounds = 5;

// One download of url into file with the updater's settings; the running digest's hex when `digest`.
QString download(const QString &url, const QString &file, bool digest)
{
    // The socket works through signals, so this function connects its handlers, starts the request
    // and then waits until one of them sets done. The handlers capture locals by reference, which
    // is why the wait has to happen here.
    TimeOutSocket socket;
    UpdateVerifier::RunningDigest running;
    bool done = false;
    if (digest)
        socket.SetBodyReader([&running](const char *data, qsizetype length) { running.add(data, length); });
    socket.SetReceiveProgressData(false);
    // Each report overwrites this value instead of adding to it, so it ends as the last received
    // count.
    qint64 shown = 0; // what a progress bar would show
    QObject::connect(&socket, &HTTPSocketZorp::progressReceived, [&](qint64 received, qint64, const QByteArray &) { shown = received; });
    QObject::connect(&socket, &HTTPSocketZorp::downloadCompleted,
                     [&](const QString &, int, const platform::InternetHeaders &, const platform::FolderItem &) { done = true; });
    // An error also ends the wait; otherwise a failed request would sit out the full deadline
    // below.
    QObject::connect(&socket, &HTTPSocketZorp::errorOccurred, [&](int) { done = true; });
    socket.Get(url, platform::FolderItem(file), 5000);
    platform::waitUntil([&] { return done; }, QDeadlineTimer(600000));
    // The last report must equal the archive size exactly. A mismatch, as after an error or a
    // timeout, is only printed, and the round still counts.
    if (shown != kArchiveBytes)
        std::fprintf(stderr, "the progress events did not add up\n");
    return digest ? running.hex() : QString();
}

// True only if the program started, ended within two minutes and returned 0, so a tool that is not
// installed gives false as well.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Listening without a port number lets the system choose a free one. The probe closes on return,
// which releases the port for the Python server.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The server needs a moment after its process starts. A refused connection fails at once, so 200
// tries with 50 ms pauses last about 10 s; if every try also used its 100 ms, 30 s.
bool waitForPort(quint16 port)
{
    for (int i = 0; i < 200; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(100))
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform name when the application object is built, so this has to come first.
    // A value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    const bool oursOnly = argc > 1 && QByteArray(argv[1]) == "--ours";
    platform::CooperativeLock::Locked hold;
    // Removed with all its contents when main returns, early returns included. It holds up to
    // three copies of the archive, about 600 MB.
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString archive = root + "/serve/update.zip";
    QDir().mkpath(root + "/serve");
    {
        // The block closes the file, so all data is written out before the digest is taken.
        QFile out(archive);
        out.open(QIODevice::WriteOnly);
        // Left uninitialized because each pass fills all of it: 1,048,576 / 4 = 262,144 random
        // 32-bit values, 200 times over.
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 written = 0; written < kArchiveBytes; written += block.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            out.write(block);
        }
    }
    if (!run("openssl", {"genpkey", "-algorithm", "ed25519", "-out", root + "/key.pem"})
        || !run("openssl", {"pkey", "-in", root + "/key.pem", "-pubout", "-out", root + "/pub.pem"})) {
        std::fprintf(stderr, "needs openssl\n");
        return 1;
    }
    const QByteArray publicKey = readAll(root + "/pub.pem");
    // Taken once; it is the expected value for the verification and for each digested download.
    const QString digest = UpdateVerifier::fileDigest(archive);
    {
        // Closed at the end of the block, before openssl reads it. The version and digest used
        // here must match those given to verify below.
        QFile msg(root + "/msg.txt");
        msg.open(QIODevice::WriteOnly);
        msg.write(UpdateVerifier::signedText("9.9", digest));
    }
    // Ed25519 signs the message itself and not a digest of it, hence -rawin here and in the peer's
    // check.
    run("openssl", {"pkeyutl", "-sign", "-rawin", "-inkey", root + "/key.pem", "-in", root + "/msg.txt", "-out", root + "/sig.bin"});
    const QString signature = QString::fromLatin1(readAll(root + "/sig.bin").toBase64());

    // With --ours this stays empty, and that path returns before the ratios are printed.
    const bench::Medians verify = oursOnly ? bench::Medians{} : bench::interleaved(
        "update-verify", kRounds,
        [&] {
            return bench::timeHere([&] {
                if (!UpdateVerifier::verify("9.9", UpdateVerifier::fileDigest(archive), digest, signature, publicKey))
                    std::fprintf(stderr, "verification failed\n");
            });
        },
        [&] {
            const bench::Timing a = bench::timeCommand("openssl", {"dgst", "-sha256", archive});
            const bench::Timing b = bench::timeCommand("openssl", {"pkeyutl", "-verify", "-rawin", "-pubin", "-inkey",
                                                                    root + "/pub.pem", "-in", root + "/msg.txt", "-sigfile",
                                                                    root + "/sig.bin"});
            // The tools run one after the other, so their wall times add up: 0.40 s and 0.01 s
            // give 0.41 s.
            return bench::Timing{a.wall + b.wall, 0};
        });

    const quint16 port = freePort();
    QProcess server;
    // Only the serve folder is published; the downloaded copies go beside it, not into it.
    server.start("python3", {"-m", "http.server", "--bind", "127.0.0.1", QString::number(port), "--directory", root + "/serve"});
    if (!waitForPort(port)) {
        std::fprintf(stderr, "needs python3's http.server\n");
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/update.zip").arg(port);
    if (oursOnly) {
        for (int i = 0; i < kRounds; ++i) {
            QFile::remove(root + "/ours.zip"); // outside the timing, as the peer's is
            const bench::Timing t = bench::timeHere([&] {
                if (download(url, root + "/ours.zip", true) != digest)
                    std::fprintf(stderr, "the running digest differs\n");
            });
            std::printf("download: %.3f s (cpu %.3f s)\n", t.wall, t.cpu);
        }
        // The server would never exit by itself, so it is killed before the wait.
        server.kill();
        server.waitForFinished();
        return 0;
    }
    const bench::Medians hashed = bench::interleaved(
        "update-download", kRounds,
        [&] {
            QFile::remove(root + "/ours.zip");
            return bench::timeHere([&] {
                if (download(url, root + "/ours.zip", true) != digest)
                    std::fprintf(stderr, "the running digest differs\n");
            });
        },
        [&] {
            QFile::remove(root + "/curl.zip");
            const bench::Timing a = bench::timeCommand("curl", {"-s", "-o", root + "/curl.zip", url});
            const bench::Timing b = bench::timeCommand("openssl", {"dgst", "-sha256", root + "/curl.zip"});
            return bench::Timing{a.wall + b.wall, 0};
        });
    const bench::Medians transfer = bench::interleaved(
        "update-transfer", kRounds,
        [&] {
            QFile::remove(root + "/ours.zip");
            // No digest is asked for, so the progress total is the only check on this transfer.
            return bench::timeHere([&] { download(url, root + "/ours.zip", false); });
        },
        [&] {
            QFile::remove(root + "/curl.zip");
            return bench::timeCommand("curl", {"-s", "-o", root + "/curl.zip", url});
        });
    server.kill();
    server.waitForFinished();
    // Ours over the tools, so below 1 means ours is faster: 0.33 s against 0.30 s prints 1.100.
    std::printf("ratio: update-verify %.3f\n", verify.ours / verify.peer);
    std::printf("ratio: update-download %.3f\n", hashed.ours / hashed.peer);
    std::printf("ratio: update-transfer %.3f\n", transfer.ours / transfer.peer);
    return 0;
}
