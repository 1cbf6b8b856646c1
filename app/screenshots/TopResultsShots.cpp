// The top results sheet and the keyword-research lists' scenes, on a project over the PostgreSQL
// documentation (a few generated pages without it). The project and the engines live in temporary
// databases; no request is sent: the check is shown as a user sees it mid-way, its progress set.
#include "Screenshots.h"

#include <analysis/HTMLPageParser.h>
#include <analysis/cMultiPageAnalysis.h>
#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <foundation/messenger.h>
#include <platform/Date.h>
#include <research/ListSEResults.h>
#include <research/listStats.h>
#include <research/scriptsui/cLSTgroups.h>
#include <research/topresultsui/WNDUpdateSEResults.h>
#include <ui/MegaListbox.h>
#include <ui/WindowHelpers.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString kDocs = QStringLiteral("/usr/share/doc/postgresql-doc-15/html");

// Stands in for the window that would receive the sheet's messages: each one is dropped and
// reported as handled.
class NoAnswer : public messenger
{
public:
    bool SendMessage(const QString &, const QVariant &) override { return true; }
};

// Sets up the project, the engines and the open sheet, and takes them down again. Member order
// matters: dir comes first and is destroyed last, after the two databases whose files lie in it.
struct TopResultsScene
{
    QTemporaryDir dir;
    DBAnalyze db;
    DBInternal engines;
    // Read by the initializer, before the constructor body replaces the global, so the destructor
    // can put the same database back.
    DBInternal *previous = DBGlobals::MyDB();
    NoAnswer answer;
    QWidget parent;
    WNDUpdateSEResults *window = nullptr;

    TopResultsScene()
    {
        // Without the installed documentation the pages are written to a folder inside dir, which
        // goes away with the scene.
        QString site = kDocs;
        if (!QDir(kDocs).exists()) {
            site = dir.filePath(QStringLiteral("site"));
            QDir().mkpath(site);
        }
        db.NewDB(QStringLiteral("postgresql-docs.orvp"), platform::FolderItem(dir.path()));
        db.setInHibitMsgBox(true);
        db.SetWebsiteFolder(platform::FolderItem(site));
        const QList<std::pair<QString, QString>> pages = {
            {"sql-select.html", "sql select, select statement, postgresql select, where clause"},
            {"tutorial-join.html", "sql join, inner join, outer join"},
            {"indexes-types.html", "postgresql index, b-tree index, gin index"},
            {"plpgsql.html", "plpgsql, stored procedure"},
            {"backup.html", "postgresql backup, pg_dump"},
        };
        // Holds the id of the first page, sql-select.html; the test in the loop keeps later pages
        // from replacing it. The sheet is opened for this page.
        qint64 first = -1;
        for (const auto &[name, keywords] : pages) {
            const QString path = QDir(site).filePath(name);
            if (!QFile::exists(path)) {
                QFile f(path);
                if (f.open(QIODevice::WriteOnly))
                    f.write("<html><head><title>PostgreSQL</title></head><body></body></html>");
            }
            platform::Date stored;
            const qint64 id = db.ourSiteAddURL(platform::FolderItem(path), platform::Date::now(), true, stored);
            if (first < 0)
                first = id;
            // Adding a page may already have stored keywords from its own HTML. They are removed
            // first, so each page has exactly the one list given above, whether it is a real page
            // or a generated one.
            db.SQLExecute(QStringLiteral("DELETE FROM meta WHERE urlid=? AND name='keywords'"), {id});
            db.SQLExecute(QStringLiteral("INSERT INTO meta (urlid,name,caption) VALUES (?,'keywords',?)"), {id, keywords});
        }
        db.CommitDB();

        engines.NewDB(QStringLiteral("Orvanta"), platform::FolderItem(dir.path()));
        engines.setInHibitMsgBox(true);
        // Nine engines in five countries. The scenes find engines and country groups by these
        // texts, so a name changed here must be changed there too.
        const QList<std::pair<const char *, const char *>> list = {
            {"Google US", "United States"}, {"Bing US", "United States"}, {"Yahoo US", "United States"},
            {"Google UK", "United Kingdom"}, {"Bing UK", "United Kingdom"}, {"Google DE", "Germany"},
            {"Bing DE", "Germany"},         {"Google CA", "Canada"},         {"Google AU", "Australia"},
        };
        // All engines share one loopback address, so even a query that did start would not leave
        // the machine.
        for (const auto &[name, country] : list)
            engines.SQLExecute(QStringLiteral("INSERT INTO searchengines (name,url,country,parsecode,type) VALUES (?,?,?,?,?)"),
                               {QString::fromLatin1(name), QStringLiteral("http://127.0.0.1/search?q=[^0]"),
                                QString::fromLatin1(country), QStringLiteral("<a href=\"([^\"]*)\">(.*?)</a>"),
                                QStringLiteral("keyword")});
        engines.CommitDB();
        // The sheet is handed only the project; the engines reach it through this global, which
        // therefore has to be switched before the window is made.
        DBGlobals::SetMyDB(&engines);

        parent.resize(900, 700);
        window = WNDUpdateSEResults::Instance();
        // The keyword is the first one of the page passed as first, so page and keyword belong
        // together.
        window->ShowMe(answer, first, db, QStringLiteral("sql select"), nullptr);
        window->move(40, 40);
    }
    ~TopResultsScene()
    {
        // The window goes first: it was given references to db and answer, which are destroyed
        // after this body. Its deferred deletion is forced here, because nothing else would run it
        // before then.
        if (window) {
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Put back only once the window is gone, and before engines is destroyed, so the global
        // never points to a dead database.
        DBGlobals::SetMyDB(previous);
    }
};

// Ticks the named engines, as the user's clicks would.
void tick(cLSTgroups &list, const QStringList &names)
{
    // Engines are selected by the database id kept in the tag of the first cell, not by row
    // number, since row numbers change as groups open and close. The names must be ones the
    // constructor inserted; a missing name is not checked for.
    QList<qint64> ids;
    for (const QString &name : names)
        ids << list.CellTag(list.getRowByText(name, 0), 0).toString().toLongLong();
    list.SelectRows(ids);
}

QImage sheet()
{
    TopResultsScene scene;
    cLSTgroups &list = *scene.window->LSTSearchEngines;
    tick(list, {QStringLiteral("Google US"), QStringLiteral("Bing US"), QStringLiteral("Google UK")});
    // Closing a group takes its engines out of the rows, so each row is looked up again right
    // before it is used instead of being remembered.
    list.setExpanded(list.getRowByText(QStringLiteral("Canada"), 0), false);
    list.setExpanded(list.getRowByText(QStringLiteral("Australia"), 0), false);
    list.setListIndex(list.getRowByText(QStringLiteral("Google UK"), 0));
    scene.window->LSTKeywords->setListIndex(0);
    // The button is set directly, so the picture does not depend on whether the sheet would enable
    // it for this selection.
    scene.window->PBCheckNow->setEnabled(true);
    showActive(*scene.window);
    return scene.window->grab().toImage();
}

QImage sheetChecking()
{
    TopResultsScene scene;
    cLSTgroups &list = *scene.window->LSTSearchEngines;
    tick(list, {QStringLiteral("Google US"), QStringLiteral("Google DE"), QStringLiteral("Bing DE")});
    // Four of six fills two thirds of the bar. Both numbers are written by hand; they are not
    // worked out from the three ticked engines, and no check is running.
    scene.window->PBStatus->setMaximum(6);
    scene.window->PBStatus->setValue(4);
    scene.window->PBCheckNow->setEnabled(false);
    showActive(*scene.window);
    return scene.window->grab().toImage();
}

QImage rankingList()
{
    GLobals::LoadResources();
    QWidget frame;
    frame.setFixedSize(760, 300);
    frame.setAutoFillBackground(true);
    // The frame owns the list as its child and deletes it on return. The list leaves a margin of
    // 10 points on each side: 740 of 760 wide, 280 of 300 high.
    auto *list = new ListSEResults(&frame);
    list->setGeometry(10, 10, 740, 280);
    list->setColumnCount(5);
    // The fixed columns take 490 points, which leaves about 250 for the title in the last one. The
    // number of entries must match the five columns.
    list->setColumnWidths(QStringLiteral("270,70,80,70,*"));
    list->setHasHeading(true);
    const QStringList headings = {"URL", "Rank", "Last Rank", "Change", "Title"};
    for (int i = 0; i < headings.size(); ++i)
        list->setHeading(i, headings.at(i));
    list->setDefaultRowHeight(22);
    list->setSelectionType(1);
    list->AddRow(QStringLiteral("sql select"));
    // Marks row 0 as the keyword's heading, so the results below start at row 1.
    list->setCellTag(0, 0, QStringLiteral("<h>"));
    // Url, rank, last rank, change, title. The change is last rank minus rank: from 4 to 2 is 2, a
    // rise; from 2 to 3 is -1, a fall. It is typed in, not computed, so the three must be kept in
    // step. Blank texts bring out the markers for missing values.
    const QList<QStringList> rows = {
        {"https://www.postgresql.org/docs/current/sql-select.html", "1", "1", "0", "PostgreSQL: Documentation: SELECT"},
        {"https://www.w3schools.com/sql/sql_select.asp", "2", "4", "2", "SQL SELECT Statement"},
        {"https://learn.microsoft.com/sql/t-sql/queries/select", "3", "2", "-1", "SELECT (Transact-SQL)"},
        {"https://www.postgresqltutorial.com/postgresql-select/", "4", "", "", "PostgreSQL SELECT"},
        {"https://en.wikipedia.org/wiki/Select_(SQL)", "5", "3", "-2", "Select (SQL) - Wikipedia"},
        {"https://www.sqlshack.com/sql-select-basics/", "6", "9", "3", ""},
    };
    for (const QStringList &row : rows) {
        // AddResult fills the first column itself, so the loop starts at column 1 and writes to
        // the row just added.
        list->AddResult(row.at(0));
        for (int c = 1; c < row.size(); ++c)
            list->setCell(list->LastIndex(), c, row.at(c));
    }
    // Counted with the heading row: row 2 is the second result, whose title turns bold, and row 5
    // the fifth, whose title turns italic.
    list->setCellTag(2, 4, QStringLiteral("<b>"));
    list->setCellTag(5, 4, QStringLiteral("<i>"));
    list->setSelected(2, true);
    list->setSelected(3, true);
    showActive(frame);
    list->setFocus();
    // Set by hand as well, so the list counts as focused even where the platform does not activate
    // the window. The events are then handled before the grab.
    list->HasFocus = true;
    QCoreApplication::processEvents();
    return frame.grab().toImage();
}

// No row is added: the empty list itself is the subject, and its message is drawn in place of
// rows.
QImage emptyRankingList()
{
    QWidget frame;
    frame.setFixedSize(760, 120);
    frame.setAutoFillBackground(true);
    auto *list = new ListSEResults(&frame);
    list->setGeometry(10, 10, 740, 100);
    list->setColumnCount(3);
    list->setColumnWidths(QStringLiteral("400,80,*"));
    list->setHasHeading(true);
    list->setHeading(0, QStringLiteral("URL"));
    list->setHeading(1, QStringLiteral("Rank"));
    list->setHeading(2, QStringLiteral("Title"));
    list->setDefaultRowHeight(22);
    showActive(frame);
    return frame.grab().toImage();
}

QImage statsList()
{
    QWidget frame;
    frame.setFixedSize(760, 240);
    frame.setAutoFillBackground(true);
    auto *list = new listStats(&frame);
    list->setGeometry(10, 10, 740, 220);
    list->setHasHeading(true);
    list->setDefaultRowHeight(22);
    list->UseAlternateRows = true;
    // No project file is opened: the comparison needs a database to be constructed, but its pages
    // are put in directly below. Declared first, so it outlives the comparison.
    DBAnalyze db;
    cMultiPageAnalysis comparison(db, {});
    const QList<std::tuple<const char *, int, double, double>> pages = {
        {"PostgreSQL: Documentation: 15: SELECT", 1, 0.2, 100},
        {"SQL SELECT Statement", 1, 0.25, 75},
        {"SELECT (Transact-SQL) - SQL Server", 1, 0.166667, 100},
    };
    for (const auto &[title, count, density, prominence] : pages) {
        // Nothing is parsed: only the title and its figures are filled in, the part of a page this
        // list is meant to show.
        auto page = std::make_shared<HTMLPageParser>();
        htmlTitle t;
        t.title = QString::fromUtf8(title);
        t.Count = count;
        t.Density = density;
        t.Prominence = prominence;
        page->Title = t;
        comparison.urlInfo.push_back(page);
    }
    // Title is left untouched and only the address is set, which makes the list fall back to the
    // address for this fourth row.
    auto untitled = std::make_shared<HTMLPageParser>();
    untitled->URL = QStringLiteral("https://www.sqlshack.com/sql-select-basics/");
    comparison.urlInfo.push_back(untitled);
    list->ShowStatsFor(comparison);
    // Row 1 is the second page only while every row is still closed, so this comes after the list
    // is filled and before anything else is opened.
    list->setExpanded(1, true);
    showActive(frame);
    return frame.grab().toImage();
}

} // namespace

// Each entry pairs a name and description with a function that builds its own data from scratch,
// so the scenes can run in any order. The sheets take their width from the window's own constant,
// the lists from their 760 point frames.
QList<ScreenshotScene> topResultsScenes()
{
    return {
        {QStringLiteral("top-results-sheet"),
         QStringLiteral("The Update Search Engine Results sheet on the PostgreSQL documentation project: the project's keywords "
                        "with the page's own ticked, the engines under their country groups (two collapsed), Get Results "
                        "enabled."),
         sheet, WNDUpdateSEResults::kDesignWidth},
        {QStringLiteral("top-results-sheet-checking"),
         QStringLiteral("The same sheet during a check: four of six queries done, Get Results disabled until it ends."),
         sheetChecking, WNDUpdateSEResults::kDesignWidth},
        {QStringLiteral("ranking-results-list"),
         QStringLiteral("The ranking results list: the keyword's heading row, rank and last-rank badges, change badges (green "
                        "rise, red fall, grey \"-\"), \"N/A\" and \"no value\" for empty cells, go-to arrows, bold and italic "
                        "cells, two rows selected."),
         rankingList, 760},
        {QStringLiteral("ranking-results-list-empty"),
         QStringLiteral("The ranking results list with no keyword selected: the engraved \"Select a Keyword\"."),
         emptyRankingList, 760},
        {QStringLiteral("title-stats-list"),
         QStringLiteral("The title statistics list: one row per compared page (the URL for a page without a title), the "
                        "second page opened to its count, density and prominence."),
         statsList, 760},
    };
}
