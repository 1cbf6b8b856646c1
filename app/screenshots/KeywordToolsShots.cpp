// The keyword tools' screenshot scenes on the PostgreSQL documentation project (a small generated page
// without it): the competitor download sheet closed and open with a run's log, and the keyword
// suggestion window after Suggest on the SELECT reference page. No request is sent: the sheet shows
// the lines a run writes, set directly.
#include "Screenshots.h"

#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <foundation/messenger.h>
#include <platform/Dialogs.h>
#include <platform/ui/PopupMenu.h>
#include <research/competitorsui/WNDDownloadingTopSites.h>
#include <research/suggestui/WNDKeywordSuggest.h>
#include <ui/MegaListbox.h>

#include <QCoreApplication>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// The local folder the reference page is read from. kSite is just text for the log lines; nothing
// is opened through it.
const QString kDocs = QStringLiteral("/usr/share/doc/postgresql-doc-15/html");
const QString kSite = QStringLiteral("https://www.postgresql.org/docs/15/");

// Plays the downloader's part by calling the sheet's log method directly, then takes the picture
// with the log closed or open. The sheet is a local object, so it is gone on return and needs no
// deferred deletion.
QImage downloadSheet(bool open)
{
    WNDDownloadingTopSites sheet;
    sheet.move(40, 40);
    const QStringList pages{QStringLiteral("sql-select.html"), QStringLiteral("queries-overview.html"),
                            QStringLiteral("tutorial-select.html")};
    for (const QString &page : pages) {
        sheet.downloadSocket_updateLog(QStringLiteral("Downloading: ") + kSite + page + QStringLiteral(": 200"));
        sheet.downloadSocket_updateLog(QStringLiteral("Getting XML Sitemap file: https://www.postgresql.org/sitemap.xml"));
    }
    sheet.downloadSocket_updateLog(QStringLiteral("Downloading: https://wiki.postgresql.org/wiki/SELECT: 301"));
    sheet.downloadSocket_updateLog(QStringLiteral("Redirecting too: https://wiki.postgresql.org/wiki/Select"));
    // The maximum goes before the value, as a progress bar refuses values beyond its range. Three
    // of ten matches the three pages logged above.
    sheet.ProgressBar1->setMaximum(10);
    sheet.ProgressBar1->setValue(3);
    showActive(sheet);
    // Clicking the triangle runs the sheet's own opening code, as a user's click would. It follows
    // showActive so that the sheet opens from its shown state, and the events handled next let the
    // new size take effect before the grab.
    if (open)
        sheet.DisclosureTriangle1->click();
    QCoreApplication::processEvents();
    return sheet.grab().toImage();
}

// Accepts each message with true and does nothing further with it.
struct NoReceiver final : messenger
{
    bool SendMessage(const QString &, const QVariant &) override { return true; }
};

// Builds a one-page project, opens the suggestion window on that page, presses Suggest and ticks
// one proposal. The folder is declared before the database, so the database is destroyed first,
// while its folder still exists.
QImage suggestWindow()
{
    mAnalyze::LoadStopWords();
    QTemporaryDir dir;
    DBAnalyze db;
    db.NewDB(QStringLiteral("postgresql-docs.orvp"), platform::FolderItem(dir.path()));
    db.setInHibitMsgBox(true);
    QByteArray html;
    QFile page(kDocs + QStringLiteral("/sql-select.html"));
    // Without the installed manual a short built-in page takes over. It repeats SELECT and rows so
    // that phrase counting still has something to propose.
    if (page.open(QIODevice::ReadOnly))
        html = page.readAll();
    else
        html = "<html><head><title>SELECT</title></head><body><p>SELECT retrieves rows from zero or more tables. "
               "SELECT rows from a table; SELECT DISTINCT rows; SELECT rows with a WHERE clause; the SELECT list "
               "names the output columns of the rows.</p></body></html>";
    db.SQLExecute(QStringLiteral("INSERT INTO ourWebsite (url) VALUES(?)"), {QStringLiteral("sql-select.html")});
    // Has to be read before the next INSERT, which would replace the last row id. The same id ties
    // the body text and the keywords to the page and tells ShowMe which page to open.
    const qint64 id = db.LastRowID();
    db.SQLExecute(QStringLiteral("INSERT INTO body (urlid, content) VALUES(?, ?)"), {id, QString::fromUtf8(html)});
    db.UpdateMetaTagByType(id, QStringLiteral("keywords"), QStringLiteral("sql select,select query,postgresql"));
    NoReceiver receiver;
    WNDKeywordSuggest *window = WNDKeywordSuggest::Instance();
    window->setGeometry(40, 40, WNDKeywordSuggest::kMinimumWidth, WNDKeywordSuggest::kMinimumHeight);
    window->ShowMe(id, db, receiver);
    // List positions count from zero: position 1 stands for two words and position 2 for three,
    // giving the range of 2 to 3 words the caption mentions.
    window->popMinWords->setListIndex(1);
    window->popMaxWords->setListIndex(2);
    // Installed just around the click: a dialog raised by Suggest gets a default answer instead of
    // waiting for a user, and the responder is removed straight afterwards.
    platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) { return platform::Dialogs::Response{}; });
    window->PushButton1->click();
    platform::Dialogs::setTestResponder({});
    // The user has checked one proposal.
    const int chosen = qMax(0, window->LStkeywords->IndexOf(QStringLiteral("select all distinct "), 1, 0));
    // chosen is the row of the phrase looked up in column 0. When the lookup gives a negative
    // result, qMax turns it into 0 and the first row is ticked instead.
    window->LStkeywords->setCellCheck(chosen, 0, true);
    window->LStkeywords->setListIndex(chosen);
    showActive(*window);
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    // Closing and then delivering the posted deletion removes the shared window while db and
    // receiver, which it was given, are still alive. The image has already been taken.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return image;
}

} // namespace

// The two sheet entries wrap downloadSheet in lambdas because a scene takes no arguments: false
// gives the closed sheet and true the open one.
QList<ScreenshotScene> keywordToolsScenes()
{
    return {
        {QStringLiteral("competitor-download-closed"),
         QStringLiteral("The competitor download sheet three pages into a run of ten: the application icon, the message, "
                        "the bar, the closed \"More Details\" triangle and Cancel."),
         [] { return downloadSheet(false); }, WNDDownloadingTopSites::kWidth},
        {QStringLiteral("competitor-download-open"),
         QStringLiteral("The same sheet with the triangle open: the downloader's log, newest line in view (pages, sitemaps, a "
                        "redirect being followed)."),
         [] { return downloadSheet(true); }, WNDDownloadingTopSites::kWidth},
        {QStringLiteral("keyword-suggest"),
         QStringLiteral("Suggest Keywords on the SELECT reference page of the PostgreSQL documentation after Suggest (2 to 3 "
                        "words): the page's stored keywords checked, the proposed phrases unchecked, one checked by the user."),
         suggestWindow, WNDKeywordSuggest::kMinimumWidth},
    };
}
