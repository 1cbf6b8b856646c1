// File > Download Selected Web Pages... with every page failed: 40,000 pages of a site whose server refuses each
// connection, through the real "Update Webpage" sheet and its box naming the pages not replaced. Measured: the whole
// run (the sheet shown to its message) and the list of pages not replaced alone, which the box's main-thread stretch
// is made of.
//
//   download_selected_bench [--pages N] [--rounds N] [--peer BINARY] [--emit]
//
// With --peer, the same bench built from another commit runs in turns with this one (--emit makes it print its
// medians) and one ratio line is printed per measure, ours over the peer's.
#include <acquire/ui/WNDUpdateWebPage.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/messagenames.h>
#include <foundation/messenger.h>
#include <platform/ui/Application.h>
#include <platform/FolderItem.h>
#include <platform/ScriptedDialogs.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Times
{
    double run = 0;  // seconds, the sheet shown to "Selected Pages Updated"
    double list = 0; // seconds, the pages not replaced listed once
};

// The sheet's caller: told once when the run has ended.
struct Caller final : messenger
{
    bool SendMessage(const QString &name, const QVariant &) override
    {
        if (MessageNames::matches(name, MessageNames::kSelectedPagesUpdated))
            done = true;
        return true;
    }
    bool done = false;
};

Times runOnce(int pages, int port, const QString &folder)
{
    QStringList urls;
    QList<platform::FolderItem> files;
    const QString site = QStringLiteral("http://127.0.0.1:%1").arg(port);
    for (int i = 0; i < pages; ++i) {
        const QString name = QStringLiteral("page%1.html").arg(i);
        urls << site + u'/' + name;
        files << platform::FolderItem(folder + u'/' + name);
    }
    platform::ScriptedDialogs dialogs; // the box answered OK
    Caller caller;
    Times times;
    QElapsedTimer timer;
    timer.start();
    auto *sheet = new WNDUpdateWebPage;
    sheet->UpdateURLS(&caller, site, urls, files);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (caller.done)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    times.run = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    const QStringList failed = sheet->notReplaced();
    times.list = double(timer.nsecsElapsed()) / 1e9;
    if (failed.size() != pages)
        std::fprintf(stderr, "expected %d pages not replaced, got %lld\n", pages, static_cast<long long>(failed.size()));
    WNDUpdateWebPage::closeCurrent();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The peer's medians, from its --emit lines.
bool runPeer(const QString &binary, int pages, Times &peer)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(binary, {QStringLiteral("--emit"), QStringLiteral("--rounds"), QStringLiteral("1"),
                           QStringLiteral("--pages"), QString::number(pages)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return false;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("emit: run "))
            peer.run = line.mid(10).toDouble();
        else if (line.startsWith("emit: list "))
            peer.list = line.mid(11).toDouble();
    }
    return peer.run > 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QStringLiteral("/tmp/download-selected-bench-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    platform::Application app(argc, argv);
    int pages = 40000;
    int rounds = 3;
    bool emitOnly = false;
    QString peerBinary;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pages") && i + 1 < args.size())
            pages = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--peer") && i + 1 < args.size())
            peerBinary = args.at(++i);
        else if (args.at(i) == QLatin1String("--emit"))
            emitOnly = true;
    }
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlDispatchInterval), 0);
    int port = 0;
    {
        // A port just closed: every connection to it is refused.
        QTcpServer listener;
        if (!listener.listen(QHostAddress::LocalHost))
            return 1;
        port = listener.serverPort();
    }
    const QString folder = home.path() + QStringLiteral("/site");
    std::vector<double> runs, lists, peerRuns, peerLists;
    for (int round = 0; round < rounds; ++round) {
        const Times ours = runOnce(pages, port, folder);
        runs.push_back(ours.run);
        lists.push_back(ours.list);
        if (!peerBinary.isEmpty()) {
            Times peer;
            if (!runPeer(peerBinary, pages, peer)) {
                std::printf("the peer %s did not run\n", qPrintable(peerBinary));
                return 1;
            }
            peerRuns.push_back(peer.run);
            peerLists.push_back(peer.list);
        }
    }
    if (emitOnly) {
        std::printf("emit: run %.6f\nemit: list %.6f\n", median(runs), median(lists));
        return 0;
    }
    std::printf("Download Selected, %d pages refused, median of %d\n", pages, rounds);
    std::printf("ours: whole run %.3f s, list of pages not replaced %.4f s\n", median(runs), median(lists));
    if (peerBinary.isEmpty())
        return 0;
    std::printf("peer: whole run %.3f s, list of pages not replaced %.4f s\n", median(peerRuns), median(peerLists));
    std::printf("ratio: download-selected-%d-whole-run %.3f\n", pages, median(runs) / median(peerRuns));
    std::printf("ratio: download-selected-%d-not-replaced-list %.4f\n", pages, median(lists) / median(peerLists));
    return 0;
}
