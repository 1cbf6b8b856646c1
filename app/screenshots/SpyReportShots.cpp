// The screenshot mode's scenes of the spy report: the report window over a generated spy project of 2,000
// URLs with three sections in the page view and the template popup open, the template name sheet, and the
// summary table window.
#include "Screenshots.h"

#include <spy/reportsui/WNDAskReportName.h>
#include <spy/reportsui/WNDSpyReports.h>
#include <spy/reportsui/WNDSummerizer.h>

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <foundation/Preferences.h>
#include <platform/Fonts.h>
#include <platform/FolderItem.h>
#include <platform/ui/Listbox.h>
#include <ui/MegaListbox.h>
#include <ui/SpellCheckEditField.h>
#include <ui/TigerButton.h>
#ifdef ORVANTA_WEB_REPORT_VIEW
#include <ui/htmlviewer/HTMLViewer.h>
#endif

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Handling one event can post others, so the queue is emptied three times to let showing, layout
// and painting follow one another. Work on other threads is not waited for here; waitForBuild does
// that.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A competitor's backlinks as a finished scan leaves them.
std::shared_ptr<DBAnalyze> makeProject(const QTemporaryDir &dir)
{
    auto db = std::make_shared<DBAnalyze>();
    db->NewDB(QStringLiteral("competitor.orvp"), platform::FolderItem(dir.path()));
    // The fixed seed repeats the same draws on each run, so pictures stay comparable; adding or
    // removing a draw below shifts the values of all rows after it.
    QRandomGenerator random(15);
    const QStringList hosts = {QStringLiteral("gardenforum"), QStringLiteral("seedswap"), QStringLiteral("urbanroots"),
                               QStringLiteral("plantdoctor"), QStringLiteral("compostclub"), QStringLiteral("bloomdaily")};
    const QStringList tlds = {QStringLiteral("com"), QStringLiteral("de"), QStringLiteral("co.uk"), QStringLiteral("org")};
    const QStringList countries = {QStringLiteral("United States"), QStringLiteral("Germany"), QStringLiteral("United Kingdom"),
                                   QStringLiteral("France"), QStringLiteral("Österreich")};
    const QStringList titles = {QStringLiteral("Growing tomatoes in pots"), QStringLiteral("Compost & soil: a primer"),
                                QStringLiteral("Raised beds for beginners"), QStringLiteral("Heirloom tomato seeds swap"),
                                QStringLiteral("Pruning roses in <winter>")};
    // One transaction spans the 2,000 inserts; otherwise SQLite would commit each row on its own,
    // which is far slower.
    db->BeginTransaction();
    for (int i = 0; i < 2000; ++i) {
        // For i = 60 the number is 7, as in gardenforum7.de. At most 6 * 53 * 4 = 1,272 domains
        // exist, so domains repeat, while the i that ends each url keeps the urls distinct.
        const QString domain = hosts.at(random.bounded(hosts.size())) + QString::number(i % 53) + QLatin1Char('.')
                               + tlds.at(random.bounded(tlds.size()));
        // Strong pages are rare, as they are on the web.
        const int pick = random.bounded(1000);
        // A pick of 0 to 5 gives rank 7 (about 12 rows), 6 to 39 gives 5 or 6 (about 68), the rest
        // 0 to 4. The sections rely on these bands: one asks for ranks above 6, another for
        // exactly 6.
        const int rank = pick < 6 ? 7 : pick < 40 ? 5 + random.bounded(2) : random.bounded(5);
        // The first four countries share nine tenths of the rows; Österreich, at index 4, gets
        // about 200, the ones "Links from Austria" finds.
        db->SQLExecute(QStringLiteral("INSERT INTO urls (url, domain, title, country, pageRank, alexaRank) VALUES (?,?,?,?,?,?)"),
                       {QStringLiteral("http://www.") + domain + QStringLiteral("/posts/") + QString::number(i), domain,
                        titles.at(random.bounded(titles.size())), countries.at(random.bounded(100) < 90 ? random.bounded(4) : 4),
                        rank, 10000 + random.bounded(900000)});
    }
    db->CommitDB();
    return db;
}

// The page is built off the main thread: the scene shows it once it is in.
void waitForBuild(const WNDSpyReports &window)
{
    // After 60 seconds the wait ends without an error and the caller goes on with whatever the
    // window shows.
    const QDeadlineTimer deadline(60000);
    while (window.building() && !deadline.hasExpired()) {
        // A short nested event loop, not a sleep: what the build sends to the main thread is only
        // handled while events run here.
        QEventLoop pause;
        QTimer::singleShot(10, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

// The columns are split at bare commas, so a space after a comma would become part of a name. Name
// and condition are read as UTF-8 because one section holds "Österreich"; the column names are
// plain ASCII.
FilterDetails section(const char *name, const char *sql, const char *columns)
{
    return FilterDetails(QString::fromUtf8(name), true, QString::fromLatin1(columns).split(QLatin1Char(',')), QString::fromUtf8(sql));
}

#ifdef ORVANTA_WEB_REPORT_VIEW
// Tells a painted page from a blank one: true once a sampled pixel differs from the top left one.
// Every second pixel of every second row is enough for text and tables. A null image has no rows
// and gives false.
bool varied(const QImage &image)
{
    const QRgb first = image.isNull() ? 0 : image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}
#endif

// The report window over the project, its three sections listed and the last one selected.
WNDSpyReports *withSections(const std::shared_ptr<DBAnalyze> &db)
{
    // The caller does not own the returned window: it closes it and flushes its deletion. The
    // heading maps must be filled before this is called.
    WNDSpyReports *window = WNDSpyReports::Instance();
    window->ShowMe(db);
    window->AddFilterToList(section("Strong pages", "pageRank  > 6", "url,pageRank,alexaRank"));
    window->AddFilterToList(section("Tomato articles", "title  LIKE '%tomato%' AND pageRank  = 6", "url,title"));
    window->AddFilterToList(section("Links from Austria", "country  = 'Österreich'", "url,domain,country"));
    window->LSTFilters->setListIndex(2);
    return window;
}

// 959 points wide: shown whole, scaled to the screenshots' 760 points.
QImage scaledShot(const QImage &full)
{
    // The grab is measured in device pixels: at a ratio of 2 the target is 1,520 pixels, which the
    // ratio set below turns back into 760 points.
    const qreal scale = full.devicePixelRatio();
    QImage shot = full.scaledToWidth(qRound(760 * scale), Qt::SmoothTransformation);
    shot.setDevicePixelRatio(scale);
    return shot;
}

QImage reportWindowBuilding()
{
    if (mSPY::DBColumns().isEmpty())
        mSPY::CreateHeadingMaps();
    // Declared before db, so it is destroyed after it: the folder is removed only when this
    // function has let go of the project file.
    QTemporaryDir dir;
    const std::shared_ptr<DBAnalyze> db = makeProject(dir);
    WNDSpyReports *window = withSections(db);
    settle();
    window->CreateReport();
    // Grabbed before the event loop runs again: no section's rows can have come in, so the status line shows.
    const QImage full = window->grab().toImage();
    window->close();
    // processEvents does not run deferred deletions, so they are delivered here, while the project
    // and its folder still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return scaledShot(full);
}

QImage reportWindow()
{
    if (mSPY::DBColumns().isEmpty())
        mSPY::CreateHeadingMaps();
    QTemporaryDir dir;
    const std::shared_ptr<DBAnalyze> db = makeProject(dir);
    // Two saved templates for the popup.
    auto monthly = std::make_shared<ReportTemplate>();
    monthly->ReportName = QStringLiteral("Monthly overview");
    auto outreach = std::make_shared<ReportTemplate>();
    outreach->ReportName = QStringLiteral("Outreach targets");
    // Saved before the window opens, so that the popup has them to list.
    ReportTemplates::Save({monthly, outreach});

    WNDSpyReports *window = withSections(db);
#ifdef ORVANTA_WEB_REPORT_VIEW
    // Connected before CreateReport, so a page that completes early is not missed. The flag is a
    // local captured by reference and must outlive the view's signals.
    bool loaded = false;
    auto *web = dynamic_cast<HTMLViewer *>(window->HTMLViewer1());
    if (web)
        QObject::connect(web, &HTMLViewer::documentComplete, web, [&loaded](bool) { loaded = true; });
    window->CreateReport();
    waitForBuild(*window);
    // The page paints in pieces after it has loaded: wait until three grabs in a row are the same picture.
    const QDeadlineTimer deadline(60000);
    QImage previous;
    int steady = 0;
    while (web != nullptr && !deadline.hasExpired() && steady < 3) {
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
        const QImage now = web->grab().toImage();
        // A grab counts only if the page has loaded, is not one flat colour and equals the grab
        // before; any other result restarts the count. The first has nothing to match, so at least
        // four are taken.
        steady = loaded && varied(now) && now == previous ? steady + 1 : 0;
        previous = now;
    }
    if (web != nullptr && !varied(web->grab().toImage()))
        fprintf(stderr, "orvanta: the spy report view showed nothing\n");
#else
    window->CreateReport();
    waitForBuild(*window);
#endif
    settle();
    // The popup open: the menu a user sees, drawn where it opens.
    const OpenedMenu menu = captureOpenedMenu(*window, [window] {
        // sendEvent delivers the press before it returns; the point lies inside the popup and is
        // also given in screen coordinates, as a real click would have it.
        const QPoint inside(20, 8);
        QMouseEvent press(QEvent::MouseButtonPress, inside, window->popTemplates->mapToGlobal(inside), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->popTemplates, &press);
    });
    // The menu is laid over the window at full size, so both are then scaled by the same factor.
    const QImage full = withMenu(window->grab().toImage(), menu);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return scaledShot(full);
}

QImage nameSheet()
{
    WNDAskReportName sheet;
    sheet.txtName->setText(QStringLiteral("Monthly backlinks – Österreich"));
    sheet.show();
    sheet.activateWindow();
    sheet.txtName->setFocus();
    // Selected after the text is set, since setting the text clears a selection, and with the
    // focus already requested so that it is drawn as active.
    sheet.txtName->selectAll();
    settle();
    return sheet.grab().toImage();
}

QImage summaryTable()
{
    WNDSummerizer window;
    window.show();
    window.activateWindow();
    window.LSTSummaryTable()->setCell(0, 0, QStringLiteral("Links by country"));
    settle();
    return window.grab().toImage();
}

} // namespace

// The functions are stored, not called: no window or project exists until a scene is run. The
// first two already return pictures scaled to 760 points.
QList<ScreenshotScene> spyReportScenes()
{
    return {
        {QStringLiteral("spy-reports"),
         QStringLiteral("The spy report window (959 points wide, scaled to 760) over a 2,000-URL spy project: three sections "
                        "(\"Links from Austria\" selected), their tables in the page view with the default style sheet, and the "
                        "template popup open with two saved templates (Save, Rename and Delete off while Custom is chosen)."),
         reportWindow},
        {QStringLiteral("spy-reports-building"),
         QStringLiteral("The spy report window (scaled to 760) just after a build began over the same project and sections: "
                        "the status line over the still empty page view, with its Stop button."),
         reportWindowBuilding},
        {QStringLiteral("spy-report-name"),
         QStringLiteral("The template name sheet that \"Save As...\" and \"Rename\" show, a name typed and selected."), nameSheet,
         451},
        {QStringLiteral("spy-summary-table"),
         QStringLiteral("The \"Create Summary Table\" window from the report window's \"Untitled\": one row whose first cell "
                        "holds a typed text, and the add/remove pair."),
         summaryTable, 600},
    };
}
