// The competitor spy window over a generated spy project of 100,000 URLs with all 28 columns filled,
// offscreen, the real window.
//
// results_load: selecting the Library until the result list is filled (the count list's analysis
// included), against the sqlite3 command running the statements our side ran (recorded with their
// bound values, bench/Comparison.h; output to /dev/null). Three rounds in turn, medians compared.
// The frame cases time from the event to the painted rows and divide by a 16 ms frame: the first
// paint after a load (it fetches the visible rows' previous values), and a sort by "Incoming Links"
// (integer) and by "Title" (text), each with its repaint. Last, a drop of 1,000 rows onto a plain
// group (1,001 drag items' worth of ids), which must take under 100 ms.
// Build with -DORVANTA_BENCH=ON; not run by CI. ORVANTA_BENCH_URLS sets the URL count (100000).
#include "Comparison.h"

#include <spy/window/SpyResults.h>
#include <spy/window/SpySampleProject.h>
#include <spy/windowui/WNDSEOSpy.h>

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <platform/FolderItem.h>
#include <platform/MainThread.h>
#include <ui/WindowHelpers.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRounds = 3;

int urlCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ORVANTA_BENCH_URLS", &ok);
    return ok && n > 0 ? n : 100000;
}

double frame(const std::function<void()> &work, WNDSEOSpy &window)
{
    QElapsedTimer timer;
    timer.start();
    work();
    window.LSTResults->viewport()->repaint();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    mSPY::CreateHeadingMaps();
    mSPY::CreateListBoxChangeArrows();
    GLobals::LoadResources();
    bench::StatementRecorder::instance().install();

    QTemporaryDir dir;
    auto db = std::make_shared<DBAnalyze>();
    db->NewDB(QStringLiteral("spy.orvp"), platform::FolderItem(dir.path()));
    db->setInHibitMsgBox(true);
    const QString file = dir.filePath(QStringLiteral("spy.orvp"));
    SpySampleProject::fill(*db, urlCount(), 7, QDateTime::currentDateTime(), SpySampleProject::isoCountries());
    if (db->LastErrorCode() != 0)
        qFatal("could not make the spy project");
    std::printf("%d URLs, 28 columns\n", urlCount());

    WNDSEOSpy window(db);
    window.resize(1200, 800);
    window.Show();
    QApplication::processEvents();

    // Selecting the Library: the analysis and the results, as a click does, until both lists are filled (they are
    // read off the main thread).
    auto select = [&] {
        window.LSTGroups->RelistSelectedGroup();
        platform::waitUntil([&] { return !window.isReading(); }, QDeadlineTimer(60000));
    };
    bench::StatementRecorder::instance().start();
    select();
    bench::StatementRecorder::instance().stop();
    const QString script = dir.filePath(QStringLiteral("results_load.sql"));
    bench::StatementRecorder::instance().saveReplay(script);
    std::printf("results_load: %lld statements recorded, %d rows\n",
                static_cast<long long>(bench::StatementRecorder::instance().count()), window.LSTResults->ListCount());
    const bench::Medians m = bench::interleaved(
        "results_load", kRounds, [&] { return bench::timeHere(select); },
        [&] { return bench::timeCommand(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), file}, script); });
    bench::printRatio("results_load", m.ours, m.peer);
    std::printf("  (at most 2)\n");

    std::vector<double> first, integer, text;
    const int incoming = window.LSTResults->GetColumnFromHeader(QStringLiteral("Incoming Links"));
    const int title = window.LSTResults->GetColumnFromHeader(QStringLiteral("Title"));
    for (int i = 0; i < kRounds; ++i) {
        window.LSTResults->setSortedColumn(-1);
        select();
        first.push_back(frame([] {}, window));
        integer.push_back(frame([&] { window.LSTResults->PressHeader(incoming); }, window));
        text.push_back(frame([&] { window.LSTResults->PressHeader(title); }, window));
    }
    std::printf("previous values asked while painting: %d\n", window.LSTResults->previousValueQueries());
    bench::printRatio("results_first_paint_frame", bench::median(first), 0.016);
    std::printf("  (at most 1)\n");
    bench::printRatio("results_sort_integer_frame", bench::median(integer), 0.016);
    std::printf("  (at most 1)\n");
    bench::printRatio("results_sort_text_frame", bench::median(text), 0.016);
    std::printf("  (at most 1)\n");

    // A drop of 1,000 rows: the ids of the S + 1 drag items, each added once in one transaction.
    const int plain = 1;
    QString ids;
    for (int r = 0; r < 1000; ++r)
        ids += QString::number(window.LSTResults->GetID(r)) + QLatin1Char(',');
    platform::DragItem item;
    item.addRawData(QStringLiteral("QDRG"), ids.toUtf8());
    QElapsedTimer timer;
    timer.start();
    window.LSTGroups_DroppedOnRow(plain, item);
    std::printf("drop_1000_rows: %.1f ms (under 100; the groups list's recount on its repaint included)\n",
                double(timer.nsecsElapsed()) / 1e6);
    // The membership rows alone, onto the other plain group.
    timer.restart();
    const int added = SpyResults::addToGroup(*db, window.LSTGroups->GetGroupID(4), SpyResults::parseDragIds(ids));
    std::printf("drop_1000_rows_store: %.1f ms, %d rows added\n", double(timer.nsecsElapsed()) / 1e6, added);
    return 0;
}
