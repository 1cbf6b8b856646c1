// The gather-links sheet's screenshot scenes, on a spy project of a gardening forum's competitors: the
// set-up page with the project's fixed URL, the backlink scan under way, and link-details mode. The
// project and the engine list live in temporary databases; no request is sent: the scenes show the rows
// and statuses a run writes, set directly, and the link-details run is stopped before its first dispatch.
#include "Screenshots.h"

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <foundation/messenger.h>
#include <platform/Dialogs.h>
#include <spy/gatherui/WNDGatherLinks.h>
#include <ui/Labels.h>
#include <ui/MegaListbox.h>
#include <ui/WindowHelpers.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

// Every message is dropped and answered with false, since a scene has nothing that could react to
// one.
struct NullMessenger : messenger
{
    bool SendMessage(const QString &, const QVariant &) override { return false; }
};

// Ten addresses, read by index: scanning() lists them all and linkDetails() takes the first six.
// The status arrays in both functions pair with them by position, so adding, removing or
// reordering an entry here means changing those arrays too.
const char *const kFound[] = {
    "http://www.gardenweb.com/forums/tomatoes/seed-starting.html", "http://seedswap.de/tausch/tomaten",
    "http://blog.urbanharvest.org/2026/03/heirloom-varieties/",    "http://www.allotment-uk.net/viewtopic.php?t=4411",
    "http://tomatofest.com/links.html",                            "http://growveg.co.uk/guides/tomato-blight",
    "http://forum.permies.com/t/72310/seed-saving",                "http://www.reddit-gardening.example/r/tomatoes",
    "http://smallfarms.cornell.edu/resources/seed-sources/",       "http://www.motherearthnews.com/organic-gardening/tomatoes",
};

// Prepares what the window needs before a scene calls ShowMe, and undoes it afterwards. Two
// settings reach beyond the object, the dialog responder and the DBGlobals pointer, and the
// destructor resets both. The temporary folder is declared first so that it is destroyed last,
// after the databases created inside it.
struct GatherScene
{
    QTemporaryDir dir;
    DBInternal engines;
    // Read by the member initializer, before the constructor body installs this scene's own
    // database, so the destructor can put the earlier pointer back.
    DBInternal *previous = DBGlobals::MyDB();
    std::shared_ptr<DBAnalyze> db = std::make_shared<DBAnalyze>();
    NullMessenger listener;
    // The window is the shared instance, not owned here. A QPointer turns null when its object is
    // deleted, which is what the destructor tests before closing it.
    QPointer<WNDGatherLinks> window;

    explicit GatherScene(const QString &fixedURL)
    {
        // A picture answers no dialog (the country list may be missing where the mode runs).
        platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) { return platform::Dialogs::Response{}; });
        engines.NewDB(QStringLiteral("Orvanta"), platform::FolderItem(dir.path()));
        // Leaves the table with exactly the thirteen rows inserted below, whatever the new
        // database started with.
        engines.SQLExecute(QStringLiteral("DELETE FROM searchengines"));
        const QStringList rows = {"Alexa US|United States", "Blekko|United States", "Open Site Explorer|United States",
                                  "Google US|United States", "Google UK|United Kingdom", "Google DE|Germany",
                                  "Google FR|France", "Google CA|Canada", "Google AU|Australia", "Google ES|Spain",
                                  "Google IT|Italy", "Google NL|Netherlands", "Google SE|Sweden"};
        // Each entry is name and country joined by a bar: "Google UK|United Kingdom" binds "Google
        // UK" to name and "United Kingdom" to country.
        for (const QString &row : rows) {
            engines.SQLExecute(QStringLiteral("INSERT INTO searchengines (name,country,type,url,parsecode) VALUES(?,?,'backlink','','')"),
                               {row.section(u'|', 0, 0), row.section(u'|', 1, 1)});
        }
        engines.CommitDB();
        // The global pointer now refers to a member of this object, so it must be put back before
        // the scene is destroyed.
        DBGlobals::SetMyDB(&engines);
        db->NewDB(QStringLiteral("gardenforum-competitors.orvp"), platform::FolderItem(dir.path()));
        db->setInHibitMsgBox(true);
        // linkDetails() passes an empty string, and the project then gets no baclink_url option at
        // all.
        if (!fixedURL.isEmpty())
            db->AddOption(QStringLiteral("baclink_url"), fixedURL);
        // Fetched last, once the global database and the project are ready, so a window created
        // here already finds this scene's engine list.
        window = WNDGatherLinks::Instance();
    }
    ~GatherScene()
    {
        if (window) {
            window->close();
            // A deletion that close() merely posts would otherwise wait for the event loop.
            // Delivering it here removes the window while the databases and the listener it was
            // given still exist; they are destroyed after this body ends.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Must happen before the member engines is destroyed, or the global pointer would dangle.
        DBGlobals::SetMyDB(previous);
        platform::Dialogs::setTestResponder({});
    }
    // Needs a ShowMe call first, as the scenes do. Handling the pending events after showing lets
    // layout and resizing settle before the widget is drawn into the image.
    QImage grab()
    {
        window->move(40, 40);
        showActive(*window);
        QCoreApplication::processEvents();
        return window->grab().toImage();
    }
};

QImage setUpPage()
{
    GatherScene scene(QStringLiteral("http://www.gardenforum.com/"));
    scene.window->ShowMe(scene.db, nullptr, std::nullopt, scene.listener);
    return scene.grab();
}

// Opens the sheet as setUpPage() does, then puts it by hand into the state a scan would reach:
// page, size, rows, bar and labels.
QImage scanning()
{
    GatherScene scene(QStringLiteral("http://www.gardenforum.com/"));
    scene.window->ShowMe(scene.db, nullptr, std::nullopt, scene.listener);
    WNDGatherLinks *w = scene.window;
    // What the scan shows some forty seconds in, at 470 points high.
    w->PagePanel1()->setCurrentIndex(1);
    w->setFixedSize(WNDGatherLinks::kDesignWidth, WNDGatherLinks::kScanHeight);
    w->PBOk()->setEnabled(false);
    MegaListbox *list = w->LSTProgress();
    const char *statuses[] = {"Done", "Done", "Done", "404", "Done", "Facebook Info", "Website details", "PageRankURL",
                              "Tags", "Starting..."};
    // The bound comes from kFound, so statuses needs at least as many entries; both have ten. Row
    // 3, the allotment-uk page, is the one that gets "404".
    for (int i = 0; i < int(std::size(kFound)); ++i)
        list->AddRow(QString::fromLatin1(kFound[i]), QString::fromLatin1(statuses[i]));
    // QProgressBar ignores a value outside its range, so the maximum goes first: 181 would not fit
    // Qt's default range of 0 to 100. The bar ends at 181/440, about 41 percent.
    w->PbStatus()->setMaximum(440);
    w->PbStatus()->setValue(181);
    w->txtNumLinks()->setMax(list->ListCount());
    // Five finished pages are the four "Done" rows plus the one that answered 404; the other five
    // rows still show a step in progress.
    w->txtNumLinks()->setCurrentCount(5);
    w->txtStatus()->setText(QStringLiteral("Getting Links..."));
    w->txtElapsedTime()->setText(QStringLiteral("0:41"));
    w->txtRemaingTime()->setText(QStringLiteral("4:19"));
    return scene.grab();
}

QImage linkDetails()
{
    // Braces are needed: with round brackets, scene(QString()) would be parsed as the declaration
    // of a function.
    GatherScene scene{QString()};
    QList<URLListItem> items;
    for (int i = 0; i < 6; ++i) {
        URLListItem item;
        item.URL = QString::fromLatin1(kFound[i]);
        // Made-up ids from 1 to 6; this scene inserts no rows for them in the project.
        item.URLID = i + 1;
        items << item;
    }
    // Passing a list instead of std::nullopt is what sets this call apart from the other two
    // scenes and opens the link-details mode.
    scene.window->ShowMe(scene.db, nullptr, items, scene.listener);
    // A picture, not a run: nothing is fetched.
    scene.window->Run().Stop();
    WNDGatherLinks *w = scene.window;
    MegaListbox *list = w->LSTProgress();
    const char *statuses[] = {"Done", "Alexa", "Website details", "Tags", "Starting...", ""};
    // The list supplies the bound, so it must not have more rows than statuses has entries: six,
    // one for each item passed to ShowMe. The last row's status is left blank.
    for (int row = 0; row < list->ListCount(); ++row)
        list->setCell(row, 1, QString::fromLatin1(statuses[row]));
    w->txtNumLinks()->setCurrentCount(1);
    w->PbStatus()->setValue(1);
    w->txtElapsedTime()->setText(QStringLiteral("0:07"));
    w->txtRemaingTime()->setText(QStringLiteral("0:12"));
    return scene.grab();
}

} // namespace

// Names the scene functions without calling them, so windows and databases come into being when a
// picture is made, not when the list is.
QList<ScreenshotScene> gatherLinksScenes()
{
    return {
        {QStringLiteral("gather-links-setup"),
         QStringLiteral("The Gather Links sheet on a spy project whose backlink URL is fixed: the URL stands as a label in the "
                        "field's place, with the help text, the number of links (100) and the script-update button."),
         setUpPage, 519},
        {QStringLiteral("gather-links-scan"),
         QStringLiteral("The backlink scan under way, the sheet 470 points high: elapsed and remaining time, the progress bar "
                        "toward 440, Stop, the found pages with each one's current step (one answered 404), 5 of 10 done."),
         scanning, 519},
        {QStringLiteral("gather-links-details"),
         QStringLiteral("Link-details mode over six URLs chosen in the spy window: the progress page at the design height, "
                        "each URL's step, one done; OK disabled while the run goes."),
         linkDetails, 519},
    };
}
