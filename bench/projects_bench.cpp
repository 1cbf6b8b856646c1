// The project list and the wizard, offscreen:
//   next:      the wizard's Next on a copy of the libstdc++ manual (libstdc++-12-doc: 3,907 pages) until the
//              new analysis window reports siteLoaded (project created, window made, site loaded, its site
//              report built into a stand-in view), against the engine's own load of the same tree
//              (bench/LocalLoad.h, a window without widgets, the site report built)
//   selection: a row selection in a list of 500 project files (the site folder read and shown), against a
//              bare sqlite3 C-API read of "siteDir" from the same files; and the time the list takes to open
// Both sides of a comparison run in turns (ORVANTA_BENCH_ROUNDS, default 3), medians compared. Build with
// -DORVANTA_BENCH=ON; not run by CI. The projects live in a temporary data folder.
#include "LocalLoad.h"

#include <acquire/ProjectFiles.h>
#include <acquire/ui/WNDLocalDocuments.h>
#include <foundation/myResources.h>
#include <local/window/WNDAnalysisLocal.h>
#include <platform/ui/Application.h>
#include <platform/ui/TextField.h>
#include <ui/MegaListbox.h>
#include <ui/WindowHelpers.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct StandInReport final : QWidget, ReportView
{
    using QWidget::QWidget;
    void LoadPage(const QString &html, const platform::FolderItem &) override { bytes = html.size(); }
    void ExecuteJavaScript(const QString &) override {}
    qsizetype bytes = 0;
};

void closeAnalysisWindows()
{
    QList<QPointer<WNDAnalysisLocal>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *local = qobject_cast<WNDAnalysisLocal *>(widget))
            windows << local;
    for (const QPointer<WNDAnalysisLocal> &window : windows)
        if (window) {
            window->project().CloseDB();
            delete window.data();
        }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Next on the local-folder page, from the press until the new window's site has loaded.
bench::Timing wizardNext(const QString &site)
{
    WNDLocalDocuments *list = WNDLocalDocuments::instance();
    list->ShowME(nullptr);
    list->cBeginButton1_Action();
    list->txtDomain->setText(QStringLiteral("gcc.gnu.org"));
    list->localSiteFolder = platform::FolderItem(site);
    list->PBNext->setEnabled(true);
    bool loaded = false;
    QMetaObject::Connection watch;
    const bench::Timing t = bench::timeHere([&] {
        list->PBNext->click();
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *local = qobject_cast<WNDAnalysisLocal *>(widget))
                watch = QObject::connect(local, &WNDAnalysisLocal::siteLoaded, [&loaded] { loaded = true; });
        platform::waitUntil([&] { return loaded; }, QDeadlineTimer(600000));
    });
    QObject::disconnect(watch);
    if (!loaded)
        std::fprintf(stderr, "the wizard's project did not load\n");
    closeAnalysisWindows();
    delete WNDLocalDocuments::existing();
    return t;
}

QString bareSiteDir(const QString &path)
{
    sqlite3 *db = nullptr;
    QString value;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT keyvalue FROM options WHERE key = 'siteDir'", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    qputenv("XDG_DATA_HOME", QDir(work.path()).filePath(QStringLiteral("data")).toUtf8());
    platform::Application app(argc, argv);
    mAnalyze::LoadnonHTMLFileExtensions();
    mAnalyze::LoadStopWords();
    myResources::loadMeaningLessWords();
    GLobals::LoadResources();
    WNDAnalysisLocal::setReportViewFactory([](QWidget *parent) { return new StandInReport(parent); });
    const int rounds = bench::rounds();
    const QString site = bench::copyManual(work);
    if (site.isEmpty())
        return 1;
    const QStringList files = bench::htmlFiles(site, true);
    std::printf("tree: %lld pages\n", qint64(files.size()));
    bench::cat(files); // warm the cache for both sides

    std::vector<std::pair<std::string, double>> ratios;
    int round = 0;
    const bench::Medians next = bench::interleaved(
        "next", rounds, [&] { return wizardNext(site); },
        [&] {
            const QString dir = QDir(work.path()).filePath(QStringLiteral("p%1").arg(++round));
            QDir().mkpath(dir);
            bench::makeProject(dir, site);
            int pages = 0;
            return bench::openProject(dir, true, &pages);
        });
    ratios.emplace_back("wizard next vs engine load", next.peer > 0 ? next.ours / next.peer : 0);
    // Where the difference lies: the analysis window by itself (its real progress sheet, its page list)
    // on a fresh project, against the same engine load.
    const bench::Medians window = bench::interleaved(
        "analysis window alone", rounds,
        [&] {
            const QString dir = QDir(work.path()).filePath(QStringLiteral("w%1").arg(++round));
            QDir().mkpath(dir);
            bench::makeProject(dir, site);
            auto *local = new WNDAnalysisLocal;
            local->setAttribute(Qt::WA_DeleteOnClose);
            local->Show();
            bool loaded = false;
            QObject::connect(local, &WNDAnalysisLocal::siteLoaded, [&loaded] { loaded = true; });
            const bench::Timing t = bench::timeHere([&] {
                local->SendMessage(QStringLiteral("Load_Local_Project"),
                                   QVariant::fromValue(platform::FolderItem(QDir(dir).filePath(QStringLiteral("bench.orvp")))));
                platform::waitUntil([&] { return loaded; }, QDeadlineTimer(600000));
            });
            closeAnalysisWindows();
            return t;
        },
        [&] {
            const QString dir = QDir(work.path()).filePath(QStringLiteral("p%1").arg(++round));
            QDir().mkpath(dir);
            bench::makeProject(dir, site);
            int pages = 0;
            return bench::openProject(dir, true, &pages);
        });
    std::printf("the analysis window alone against the engine load: %.2f\n",
                window.peer > 0 ? window.ours / window.peer : 0);

    // 500 project files (the wizard's ones move out of the way first).
    const platform::FolderItem projects = myResources::GetAppSupportFolder();
    for (const platform::FolderItem &file : ProjectFiles::List(projects))
        QFile::remove(file.NativePath());
    QStringList paths;
    QElapsedTimer creating;
    creating.start();
    for (int i = 0; i < 500; ++i) {
        platform::FolderItem file;
        ProjectFiles::Create(projects, QStringLiteral("site%1.example").arg(i, 3, 10, QLatin1Char('0')),
                             platform::FolderItem(site), file);
        paths << file.NativePath();
    }
    std::printf("a project file is created in %.1f ms (mean of 500)\n", double(creating.nsecsElapsed()) / 1e6 / 500);
    std::vector<double> opens;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        WNDLocalDocuments *list = WNDLocalDocuments::instance();
        list->ShowME(nullptr);
        QCoreApplication::processEvents(); // its first paint
        opens.push_back(double(t.nsecsElapsed()) / 1e6);
        delete list;
    }
    std::sort(opens.begin(), opens.end());
    std::printf("list of %lld projects opens in %.1f ms (median of %zu)\n", qint64(paths.size()), opens[opens.size() / 2],
                opens.size());

    WNDLocalDocuments *list = WNDLocalDocuments::instance();
    list->ShowME(nullptr);
    MegaListbox &rows = *list->LSTProjects;
    const bench::Medians selection = bench::interleaved(
        "selection of 500 rows", rounds,
        [&] {
            return bench::timeHere([&] {
                for (int row = 0; row < rows.ListCount(); ++row)
                    rows.setListIndex(row);
            });
        },
        [&] {
            return bench::timeHere([&] {
                int found = 0;
                for (const QString &path : paths)
                    found += bareSiteDir(path).isEmpty() ? 0 : 1;
                if (found != paths.size())
                    std::fprintf(stderr, "bare read found %d folders\n", found);
            });
        });
    ratios.emplace_back("row selection vs bare sqlite3 read", selection.peer > 0 ? selection.ours / selection.peer : 0);
    delete list;
    for (const auto &[what, value] : ratios)
        std::printf("ratio: %s %.2f\n", what.c_str(), value);
    return 0;
}
