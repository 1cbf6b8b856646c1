// The off-page details window's screenshot scenes, on a project over the PostgreSQL documentation (a
// small generated site without it): the sheet before Start, and mid-run with each page's status. The
// project database lives in a temporary folder; the documentation is only read. No request is sent:
// the mid-run scene shows the statuses a run writes, set directly.
#include "Screenshots.h"

#include <db/DBAnalyze.h>
#include <platform/Date.h>
#include <spy/detailsui/WNDGetOffPageDetails.h>
#include <ui/MegaListbox.h>
#include <ui/TigerButton.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

// Builds a throwaway project database over a folder of HTML pages, opens the off-page details
// window on it and grabs pictures of it in three states. Each scene function creates its own
// DetailsScene, whose constructor fills the database and shows the window; the function then
// writes statuses into the list and labels where its state needs them, and grabs. The window is
// fetched through Instance() and not constructed here, so the destructor must close it before the
// scene's database goes away.
const QString kDocs = QStringLiteral("/usr/share/doc/postgresql-doc-15/html");

struct DetailsScene
{
    // Declared before db, so destroyed after it: the database object is gone before the folder
    // that holds its file is removed.
    QTemporaryDir dir;
    DBAnalyze db;
    // Fetched in the constructor and closed, not deleted, in the destructor.
    WNDGetOffPageDetails *window = nullptr;

    // The order counts: the pages must exist on disk before they are added, and the adds are
    // committed before ShowMe() gets the database, so the window opens on a filled project.
    DetailsScene()
    {
        QString site = kDocs;
        QStringList names;
        if (QDir(kDocs).exists()) {
            // Sorted by name, so the pages that follow the familiar ones come in the same order in
            // each run over the same folder.
            names = QDir(kDocs).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        } else {
            site = dir.filePath(QStringLiteral("site"));
            QDir().mkpath(site);
            names = {"index.html", "tutorial.html", "tutorial-start.html", "sql-select.html", "sql-createtable.html",
                     "datatype-numeric.html", "functions-string.html", "indexes-types.html", "plpgsql.html"};
            // The files must really be written, because the loop below skips a name with no file
            // behind it.
            for (const QString &name : names) {
                QFile f(QDir(site).filePath(name));
                if (f.open(QIODevice::WriteOnly))
                    f.write("<html><head><title>PostgreSQL</title></head><body></body></html>");
            }
        }
        db.NewDB(QStringLiteral("postgresql-docs.orvp"), platform::FolderItem(dir.path()));
        db.setInHibitMsgBox(true);
        db.SetWebsiteFolder(platform::FolderItem(site));
        db.SetDomainName(QStringLiteral("www.postgresql.org/docs/15"));
        // The pages a reader opens first, so the list shows familiar names.
        const QStringList first = {"index.html", "tutorial.html", "tutorial-start.html", "sql-select.html",
                                   "sql-createtable.html", "datatype-numeric.html", "functions-string.html",
                                   "indexes-types.html", "plpgsql.html", "admin.html", "backup.html", "wal.html"};
        int added = 0;
        // Names in first occur again in names, so one path can be offered to ourSiteAddURL()
        // twice.
        for (const QString &name : first + names) {
            // The cap counts pages added, not names tried: a missing file, or an add that returns
            // 0 or less, takes up none of the 60 places.
            if (added >= 60)
                break;
            const QString path = QDir(site).filePath(name);
            // In the generated site admin.html, backup.html and wal.html do not exist, so those
            // three of the first list drop out here.
            if (!QFile::exists(path))
                continue;
            platform::Date stored;
            if (db.ourSiteAddURL(platform::FolderItem(path), platform::Date::now(), true, stored) > 0)
                ++added;
        }
        db.CommitDB();
        window = WNDGetOffPageDetails::Instance();
        window->ShowMe(db, nullptr);
        window->move(40, 40);
    }
    ~DetailsScene()
    {
        if (window) {
            window->close();
            // Should closing schedule the window for deletion with deleteLater(), that deletion is
            // carried out here, while db is still alive; members are destroyed only after this
            // body ends.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QImage grab()
    {
        showActive(*window);
        return window->grab().toImage();
    }
};

QImage beforeStart()
{
    DetailsScene scene;
    return scene.grab();
}

QImage midRun()
{
    DetailsScene scene;
    MegaListbox *list = scene.window->LSTWebpageFiles();
    const char *statuses[] = {"Done", "Done", "404", "Could not connect", "Facebook Info", "Website details",
                              "PageRankURL", "Tags", "Starting..."};
    // Stops at the shorter of the two: a list with five rows shows the first five statuses, while
    // rows past the ninth keep what they had.
    for (int row = 0; row < list->ListCount() && row < int(std::size(statuses)); ++row)
        list->setCell(row, 2, QString::fromLatin1(statuses[row]));
    scene.window->txtstatus()->setText(QStringLiteral("Getting link details"));
    // No run is there to switch the buttons, so it is done by hand: Start off, Stop on.
    scene.window->PushButton2()->setEnabled(false);
    scene.window->TigerButton1()->setEnabled(true);
    list->setListIndex(4);
    showActive(*scene.window);
    list->setFocus();
    QCoreApplication::processEvents();
    // Grabs directly, since scene.grab() would activate the window again after the focus has gone
    // to the list.
    return scene.window->grab().toImage();
}

// The end of a run whose outside services could not be reached: each row counts the failed lookups, the status names them.
QImage failedLookups()
{
    // The buttons stay as ShowMe() left them, as after a run that has ended.
    DetailsScene scene;
    MegaListbox *list = scene.window->LSTWebpageFiles();
    for (int row = 0; row < list->ListCount(); ++row)
        list->setCell(row, 2, row == 2 ? QStringLiteral("Could not connect")
                                       : QStringLiteral("5 lookups failed"));
    scene.window->txtstatus()->setText(QStringLiteral("Done. Failed lookups: Delicious, PageRank, Google +1, Facebook, DMOZ, Alexa"));
    return scene.grab();
}

} // namespace

// Building this list opens nothing; a database and window come into being only when an entry's
// function is called.
QList<ScreenshotScene> offPageDetailsScenes()
{
    return {
        {QStringLiteral("offpage-details-before-start"),
         QStringLiteral("The SEO Details sheet on the PostgreSQL documentation project before Start: the domain, the numbered "
                        "pages with their page icon and relative paths, Stop (disabled: nothing runs), Cancel and Start."),
         beforeStart, 489},
        {QStringLiteral("offpage-details-mid-run"),
         QStringLiteral("The same sheet mid-run: the site's facts gathered, five pages in flight with the request each is on, "
                        "finished pages \"Done\", one that answered 404, one whose server took no connection (\"Could not connect\"); "
                        "the status says \"Getting link details\" until the last row is settled; Start disabled and Stop enabled until the run ends."),
         midRun, 489},
        {QStringLiteral("offpage-details-failed-lookups"),
         QStringLiteral("The sheet after a run whose outside services took no connection: the pages answered, so each row counts "
                        "the lookups that failed instead of \"Done\", one page that took no connection says so, and the status "
                        "names every failed lookup; Stop is disabled again."),
         failedLookups, 489},
    };
}
