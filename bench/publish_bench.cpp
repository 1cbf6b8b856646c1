// Publishing runs against vsftpd on loopback, compared with lftp's reverse mirror on the same server and
// files: the ftp benchmark's tree (2,000 files of 1-32 KB in 50 folders, fixed seed), dated a day back.
//   publish-full      into an empty folder            lftp mirror -R
//   publish-changes   20 files edited since            lftp mirror -R --only-newer
//   publish-nochange  nothing edited                   lftp mirror -R --only-newer
//   publish-recorded  nothing edited, every file kept only by the record (dated ahead of the server's
//                     clock, as a file sent within the minute of its change lists older than its copy):
//                     the run that confirms each file by MDTM once its minute has passed, a minute after
//                     the upload, then the runs after it (median of 3), with their MDTM counts
// Each round publishes into fresh folders; median of 3. Both sides are whole runs (login, listings, the
// clock-offset marker on ours), lftp as a process (--parallel=1). In publish-changes both must store
// exactly the 20 files: the server's protocol log is counted. Ours stores each file under a temporary
// name and renames it, two round trips more per file.
// Also the comparison of one remote listing with its local folder (10,000 and 20,000 files, every one
// as new remotely, so each is asked about and skipped), which must take at most 20 ms at 10,000.
//   publish_bench [--small | --listing]   (--small: 200 files in 20 folders; --listing: the comparison only)
#include "Comparison.h"

#include <ftp/FTPListing.h>
#include <ftp/FTPResponse.h>
#include <ftp/publish/FTPSync.h>
#include <ftp/publish/PublishRecord.h>
#include <ftp/publish/PublishRules.h>
#include <platform/ui/Application.h>
#include <tests/support/Vsftpd.h>

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

double median3(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void makeTree(const QString &root, int files, int folders)
{
    QRandomGenerator random(42);
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/d%1").arg(i % folders);
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/f%1.bin").arg(i));
        f.open(QIODevice::WriteOnly);
        QByteArray bytes(1024 + int(random.bounded(31 * 1024)), Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(256));
        f.write(bytes);
    }
}

void ageTree(const QString &root, const char *when = "1 day ago")
{
    QProcess::execute(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-exec"), QStringLiteral("touch"),
                                               QStringLiteral("-d"), QString::fromLatin1(when), QStringLiteral("{}"), QStringLiteral("+")});
}

// How many of each command vsftpd logged between two offsets of its log, as "VERB n" pairs.
QString commandCounts(const QByteArray &log, qsizetype from, qsizetype to)
{
    std::map<QString, int> counts;
    static const QRegularExpression line(QStringLiteral("FTP command: Client \"[^\"]*\", \"([A-Z]+)"));
    auto it = line.globalMatch(QString::fromUtf8(log.mid(from, to - from)));
    while (it.hasNext())
        ++counts[it.next().captured(1)];
    QStringList out;
    for (const auto &[verb, n] : counts)
        out << QStringLiteral("%1 %2").arg(verb).arg(n);
    return out.join(QStringLiteral(", "));
}

// The STOR commands vsftpd logged after `from` bytes of its log.
QStringList stores(const QByteArray &log, qsizetype from)
{
    QStringList out;
    static const QRegularExpression line(QStringLiteral("FTP command: Client \"[^\"]*\", \"(STOR [^\"]*)\""));
    auto it = line.globalMatch(QString::fromUtf8(log.mid(from)));
    while (it.hasNext()) {
        const QString c = it.next().captured(1);
        if (!c.startsWith(QLatin1String("STOR .wd")))
            out << c;
    }
    return out;
}

// The MDTM commands vsftpd logged after `from` bytes of its log.
qsizetype modifyTimes(const QByteArray &log, qsizetype from)
{
    return QString::fromUtf8(log.mid(from)).count(QStringLiteral("\", \"MDTM "));
}

// A whole run; with a record, wired as the publishing window wires it.
double ours(int port, const QString &site, const QString &remote, PublishRecord *record = nullptr)
{
    FTPSync sync;
    sync.SetPreventPublishFile([](const platform::FolderItem &file, const FTPListItem &entry) { return PublishRules::ShouldSkip(file, &entry); });
    if (record) {
        sync.SetRecordedTime([record](const platform::FolderItem &file, const FTPListItem &entry) { return record->KeptCopy(file, entry); });
        sync.SetFilePublished([record](const PublishedFile &sent) { record->Remember(sent); });
        sync.SetServerTimeConfirmed([record](const ConfirmedCopy &copy) { record->Confirmed(copy); });
    }
    bool ended = false, finished = false;
    QObject::connect(&sync, &FTPSync::done, [&](bool f) {
        ended = true;
        finished = f;
    });
    QObject::connect(&sync, &FTPSync::publishLoginFailed, [&] { ended = true; });
    QObject::connect(&sync, &FTPSync::runDisconnected, [&] { ended = true; });
    QObject::connect(&sync, &FTPSync::updateStatus, [&](const QString &s) {
        if (s.startsWith(QLatin1String("Protocol Error: ")))
            ended = true;
    });
    QElapsedTimer t;
    t.start();
    sync.SyncFolders(remote, platform::FolderItem(site), QStringLiteral("127.0.0.1"), QString(), QString(), false, port);
    testsupport::waitUntil([&] { return ended; }, 600000);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    sync.DisconnectFromServer();
    return finished ? seconds : -1;
}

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

// The queue with its listing step reachable: the comparison runs without a server.
struct ListingProbe : UploadQueue
{
    using UploadQueue::ListReceived;
    using UploadQueue::ProtocolError;
};

struct SkipEverything : MessageSender
{
    bool answerAtOnce = false; // true: every file is left out without the skip rule's look at it
    bool SendMessage(const QString &name, const PublishValue &value, const PublishValue &extra) override
    {
        if (name != QLatin1String("PreventPublishFile"))
            return false;
        if (answerAtOnce)
            return true;
        const auto *file = std::get_if<platform::FolderItem>(&value);
        const auto *entry = std::get_if<std::shared_ptr<FTPListItem>>(&extra);
        return file && entry && *entry && PublishRules::ShouldSkip(*file, entry->get());
    }
};

// Processor milliseconds to compare a listing of n entries with a folder of the same n files (best of 5).
double compareListing(const QString &work, int n, bool answerAtOnce = false)
{
    const QString folder = work + QStringLiteral("/listing%1").arg(n);
    QDir().mkpath(folder);
    QString text;
    for (int i = 0; i < n; ++i) {
        QFile f(folder + QStringLiteral("/page%1.html").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write("<p>x</p>\n");
        text += QStringLiteral("-rw-r--r--    1 1000     1000            9 Jan 01  2030 page%1.html\r\n").arg(i);
    }
    ageTree(folder);
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto listing = std::make_shared<FTPListing>(QStringLiteral("/site/"), text);
        SkipEverything sender;
        sender.answerAtOnce = answerAtOnce;
        ListingProbe queue;
        queue.UploadItems(QStringLiteral("/site/"), platform::FolderItem(folder), &sender, true);
        queue.ProtocolError(FTPResponse(550, QStringLiteral("exists"), false)); // the folder exists: it is listed
        const bench::Timing t = bench::timeHere([&] { queue.ListReceived(listing, true); });
        best = std::min(best, t.cpu * 1000); // processor time: the machine may be busy with other work
    }
    QDir(folder).removeRecursively();
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    const bool small = argc > 1 && QByteArray(argv[1]) == "--small";
    const int files = small ? 200 : 2000;
    const int folders = small ? 20 : 50;
    constexpr int kEdited = 20;

    {
        QTemporaryDir listingWork;
        const double n = compareListing(listingWork.path(), 10000);
        const double twice = compareListing(listingWork.path(), 20000);
        std::printf("listing-compare: %.1f ms for 10,000 entries (target 20), %.1f ms for 20,000\n", n, twice);
        std::printf("listing-compare without the skip rule's stat: %.1f ms for 10,000 entries\n",
                    compareListing(listingWork.path(), 10000, true));
        std::printf("ratio: listing-compare %.3f\n", twice / n);
    }
    if (argc > 1 && QByteArray(argv[1]) == "--listing")
        return 0;
    testsupport::Vsftpd server;
    if (!server.started()) {
        std::printf("vsftpd did not start\n");
        return 1;
    }
    QTemporaryDir work;
    const QString site = work.filePath(QStringLiteral("site"));
    makeTree(site, files, folders);
    ageTree(site);

    auto line = [](const char *what, const std::vector<double> &o, const std::vector<double> &p, int count) {
        const double a = median3(o), b = median3(p);
        std::printf("%s: ours %.2f s, lftp %.2f s (%d files)\n", what, a, b, count);
        std::printf("ratio: %s %.3f\n", what, a / b);
    };
    std::vector<double> oursFull, peerFull, oursChanges, peerChanges, oursNone, peerNone;
    bool countsHeld = true;
    for (int round = 0; round < 3; ++round) {
        const QString mine = QStringLiteral("full%1").arg(round);
        const QString theirs = QStringLiteral("peer%1").arg(round);
        QDir(server.rootPath()).mkpath(mine);
        const qsizetype start = server.log().size();
        oursFull.push_back(ours(server.port(), site, server.rootPath() + u'/' + mine));
        const qsizetype middle = server.log().size();
        peerFull.push_back(lftp(server.port(), QStringLiteral("mirror -R --parallel=1 %1 %2").arg(site, theirs)));
        if (round == 0) {
            const QByteArray log = server.log();
            std::printf("publish-full commands: ours %s\n                       lftp %s\n", qPrintable(commandCounts(log, start, middle)),
                        qPrintable(commandCounts(log, middle, log.size())));
        }

        // Both copies as if published yesterday, an hour after the site's files were last changed (listings
        // show minutes: seconds apart would read as older); then 20 files edited, and longer.
        ageTree(server.rootPath() + u'/' + mine, "23 hours ago");
        ageTree(server.rootPath() + u'/' + theirs, "23 hours ago");
        for (int i = 0; i < kEdited; ++i) {
            const int n = (round * kEdited + i * 97) % files;
            QFile f(site + QStringLiteral("/d%1/f%2.bin").arg(n % folders).arg(n));
            f.open(QIODevice::Append);
            f.write(QByteArray("edited ") + QByteArray::number(round));
            f.close();
            // Edited a little before the run: listings give minutes, so a page edited in the minute of its
            // upload would read as newer than its remote copy on the next run, on both sides.
            QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2 minutes ago"), f.fileName()});
        }
        qsizetype mark = server.log().size();
        oursChanges.push_back(ours(server.port(), site, server.rootPath() + u'/' + mine));
        const qsizetype between = server.log().size();
        peerChanges.push_back(lftp(server.port(), QStringLiteral("mirror -R --only-newer --parallel=1 %1 %2").arg(site, theirs)));
        const qsizetype oursStored = stores(server.log().left(between), mark).size();
        const qsizetype peerStored = stores(server.log(), between).size();
        if (oursStored != kEdited || peerStored != kEdited) {
            countsHeld = false;
            std::printf("round %d: publish-changes stored ours %lld, lftp %lld files (expected %d)\n", round, static_cast<long long>(oursStored),
                        static_cast<long long>(peerStored), kEdited);
        }

        mark = server.log().size();
        oursNone.push_back(ours(server.port(), site, server.rootPath() + u'/' + mine));
        peerNone.push_back(lftp(server.port(), QStringLiteral("mirror -R --only-newer --parallel=1 %1 %2").arg(site, theirs)));
        if (const QStringList stored = stores(server.log(), mark); !stored.isEmpty()) {
            countsHeld = false;
            std::printf("round %d: publish-nochange stored %lld files, first %s\n", round, static_cast<long long>(stored.size()),
                        qPrintable(stored.first()));
        }
        // The edited files are older again for the next round, and the finished folders go.
        ageTree(site);
        QDir(server.rootPath() + u'/' + mine).removeRecursively();
        QDir(server.rootPath() + u'/' + theirs).removeRecursively();
    }
    line("publish-full", oursFull, peerFull, files);
    line("publish-changes", oursChanges, peerChanges, kEdited);
    line("publish-nochange", oursNone, peerNone, 0);

    {
        // Every file dated a day ahead: only the record leaves it out.
        ageTree(site, "tomorrow");
        QDir(server.rootPath()).mkpath(QStringLiteral("recorded"));
        const QString remote = server.rootPath() + QStringLiteral("/recorded");
        PublishRecord record;
        qsizetype mark = server.log().size();
        const double sent = ours(server.port(), site, remote, &record);
        const qsizetype sentAsked = modifyTimes(server.log(), mark);
        // Past every file's minute on the server's clock, with the record's margin.
        QThread::sleep(63);
        mark = server.log().size();
        const double confirming = ours(server.port(), site, remote, &record);
        const qsizetype confirmingAsked = modifyTimes(server.log(), mark);
        std::vector<double> after;
        mark = server.log().size();
        for (int round = 0; round < 3; ++round)
            after.push_back(ours(server.port(), site, remote, &record));
        const qsizetype afterAsked = modifyTimes(server.log(), mark);
        if (stores(server.log(), mark).size() != 0)
            countsHeld = false;
        std::printf("publish-recorded: sent %.2f s (MDTM %lld), confirming run %.2f s (MDTM %lld), runs after %.2f s (MDTM %lld in 3)\n",
                    sent, static_cast<long long>(sentAsked), confirming, static_cast<long long>(confirmingAsked), median3(after),
                    static_cast<long long>(afterAsked));
        ageTree(site);
    }
    std::printf("stored counts %s\n", countsHeld ? "as expected" : "DIFFER");
    return countsHeld ? 0 : 1;
}
