// The spy project chooser's opening, offscreen: the window made and shown, its list loaded with 100 spy
// projects (each project database opened, as the list holds them open), against the sqlite3 command
// opening each of the same files and reading its schema (".open" and ".schema" in one run). Both sides in
// turns (ORVANTA_BENCH_ROUNDS, default 3), medians compared, the files warm. Build with -DORVANTA_BENCH=ON;
// not run by CI. The projects and the application database live in a temporary data folder.
#include "Comparison.h"

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <platform/ui/Application.h>
#include <spy/projects/SpyProjectStore.h>
#include <spy/projectsui/ProjectsList.h>
#include <spy/projectsui/WNDSpyProjects.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kProjects = 100;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    qputenv("XDG_DATA_HOME", QDir(work.path()).filePath(QStringLiteral("data")).toUtf8());
    platform::Application app(argc, argv);
    bench::StatementRecorder::instance().install();
    auto registry = std::make_unique<DBInternal>();
    registry->CreateSupportDB(QStringLiteral("Orvanta"));
    DBGlobals::SetMyDB(registry.get());

    QByteArray script;
    const SpyProjectStore store(registry.get());
    for (int i = 0; i < kProjects; ++i) {
        const SpyProjectStore::Creation made = store.Create();
        if (made.outcome != SpyProjectStore::Outcome::Created) {
            std::fprintf(stderr, "project %d could not be made\n", i);
            return 1;
        }
        const QString path = made.project.db->DataBaseFile().NativePath();
        script += ".open \"" + path.toUtf8() + "\"\n.schema\n";
    }
    std::printf("projects: %d\n", kProjects);

    const int asked = qEnvironmentVariableIntValue("ORVANTA_BENCH_ROUNDS");
    int rows = 0;
    const bench::Medians open = bench::interleaved(
        "chooser open", asked > 0 ? asked : 3,
        [&] {
            const bench::Timing t = bench::timeHere([&] {
                WNDSpyProjects *window = WNDSpyProjects::instance();
                window->Show();
                QCoreApplication::processEvents();
                rows = window->LSTProjects->ListCount();
            });
            // Closing (the order saved, the databases let go, each writing its options) is not compared.
            const bench::Timing closing = bench::timeHere([] {
                delete WNDSpyProjects::existing();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            });
            std::printf("chooser close: %.3f s\n", closing.wall);
            return t;
        },
        [&] { return bench::timeCommand(QStringLiteral("sqlite3"), {QStringLiteral("-batch")}, {}, script); });
    std::printf("rows listed: %d\n", rows);
    // Where the time lies: the projects' databases opened without the window, and the statements they run.
    bench::StatementRecorder::instance().start();
    std::vector<SpyProject> loaded;
    const bench::Timing load = bench::timeHere([&] { loaded = store.Load(); });
    rows = int(loaded.size());
    loaded.clear(); // their closing is not timed either
    bench::StatementRecorder::instance().stop();
    std::printf("databases alone: %.3f s, %lld statements for %d projects\n", load.wall,
                bench::StatementRecorder::instance().count(), rows);
    if (qEnvironmentVariableIsSet("ORVANTA_BENCH_SCRIPT"))
        bench::StatementRecorder::instance().save(qEnvironmentVariable("ORVANTA_BENCH_SCRIPT"));
    DBGlobals::SetMyDB(nullptr);
    registry.reset();
    bench::printRatio("chooser_open_100", open.ours, open.peer);
    return rows == kProjects ? 0 : 1;
}
