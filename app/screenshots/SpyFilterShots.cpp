// The screenshot mode's scenes of the spy filter controls, each alone over a generated spy project of
// 2,000 URLs: the filter editor sheet, the groups source list, the count list and the pie chart.
#include "Screenshots.h"

#include <spy/filters/SpyQuery.h>
#include <spy/filtersui/WNDFilterWindow.h>
#include <spy/filtersui/cGraphCanvas.h>
#include <spy/filtersui/cLSTAnalyze.h>
#include <spy/filtersui/cLibraryListbox.h>

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <platform/Date.h>
#include <platform/MainThread.h>
#include <platform/FolderItem.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A spy project of 2,000 backlink URLs with the values a finished scan leaves, and five groups.
class SceneProject
{
public:
    SceneProject()
    {
        db.NewDB(QStringLiteral("competitor.orvp"), platform::FolderItem(m_dir.path()));
        QRandomGenerator random(39);
        const QStringList hosts = {QStringLiteral("gardenforum"), QStringLiteral("seedswap"), QStringLiteral("urbanroots"),
                                   QStringLiteral("plantdoctor"), QStringLiteral("compostclub"), QStringLiteral("greenthumb"),
                                   QStringLiteral("bloomdaily"), QStringLiteral("allotment-life")};
        const QStringList tlds = {QStringLiteral("com"), QStringLiteral("de"), QStringLiteral("co.uk"), QStringLiteral("fr"),
                                  QStringLiteral("org"), QStringLiteral("nl"), QStringLiteral("es")};
        // Per cent of the URLs by country, so the count list and the pie have a few large values and a tail.
        const std::pair<const char *, int> countries[] = {{"United States", 30}, {"Germany", 20}, {"United Kingdom", 15},
                                                          {"France", 10},        {"Netherlands", 8}, {"Österreich", 4},
                                                          {"Spain", 4},          {"Canada", 3},      {"Japan", 3},
                                                          {"Iceland", 3}};
        auto country = [&random, &countries]() {
            int pick = random.bounded(100);
            for (const auto &[name, share] : countries) {
                if (pick < share)
                    return QString::fromUtf8(name);
                pick -= share;
            }
            return QStringLiteral("Iceland");
        };
        const QStringList anchors = {QStringLiteral("tomato seeds"), QStringLiteral("heirloom tomatoes"),
                                     QStringLiteral("organic compost"), QStringLiteral("raised beds"), QStringLiteral("click here"),
                                     QStringLiteral("garden tools"), QStringLiteral("www.greenleaf-supply.com")};
        db.BeginTransaction();
        for (int i = 0; i < 2000; ++i) {
            const QString host = hosts.at(random.bounded(hosts.size())) + QString::number(i % 97);
            const QString tld = tlds.at(random.bounded(tlds.size()));
            const QString domain = host + QLatin1Char('.') + tld;
            const platform::Date checked(2026, 12, 1 + random.bounded(19), 10, random.bounded(60));
            db.SQLExecute(QStringLiteral("INSERT INTO urls (url, domain, tld, title, country, pageRank, alexaRank, "
                                         "linksToOriginalSite, anchorToOriginalSite, dateChecked, seName) "
                                         "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                          {QStringLiteral("http://www.") + domain + QStringLiteral("/posts/") + QString::number(i),
                           domain, tld, QStringLiteral("Growing tomatoes, part %1").arg(i % 40),
                           country(), random.bounded(8),
                           10000 + random.bounded(900000), random.bounded(4) != 0, anchors.at(random.bounded(anchors.size())),
                           checked.SQLDateTime(), QStringLiteral("Google US")});
        }
        db.CommitDB();
        const struct
        {
            const char *name;
            const char *sql;
            const char *columns;
        } groups[] = {
            {"Outreach targets", "", "url,title,pageRank"},
            {"Strong pages", "pageRank  > 4", "url,pageRank,alexaRank"},
            {"German links", "country  = 'Germany'", "url,domain,country"},
            {"Checked this week", "dateChecked >= date( 'now', '-7 days' )AND dateChecked<= date('now')", "url,dateChecked"},
            {"Competitor partners", "", "url,domain"},
        };
        for (const auto &g : groups)
            db.GroupInsert(QString::fromUtf8(g.name), QString::fromUtf8(g.sql), QString::fromUtf8(g.columns));
        for (qint64 url = 1; url <= 120; ++url)
            db.GroupAddDomainToGroup(url * 7, 1);
        for (qint64 url = 1; url <= 37; ++url)
            db.GroupAddDomainToGroup(url * 11, 5);
    }

    QTemporaryDir m_dir;
    DBAnalyze db;
};

QImage editorScene()
{
    WNDFilterWindow editor;
    editor.EditFilter(QStringLiteral("title  LIKE '%tomato%' AND dateChecked >= date( 'now', '-14 days' )AND "
                                     "dateChecked<= date('now') AND linksToOriginalSite  = 1"),
                      QStringLiteral("url,title,pageRank,dateChecked"), QStringLiteral("country"),
                      QStringLiteral("Fresh tomato links"));
    editor.LSTColumns->setListIndex(3);
    showActive(editor);
    editor.txtContent(0)->setFocus();
    settle();
    return editor.grab().toImage();
}

QImage groupsScene()
{
    SceneProject project;
    QWidget host;
    host.resize(220, 200);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *list = new cLibraryListbox(&host);
    list->onGetDb = [&project] { return &project.db; };
    layout->addWidget(list);
    showActive(host);
    platform::waitUntil([list] { return !list->CountsPending(); }, QDeadlineTimer(30000)); // the badges
    list->setListIndex(2);
    list->setFocus();
    settle();
    return host.grab().toImage();
}

QImage countScene()
{
    SceneProject project;
    QWidget host;
    host.resize(330, 230);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *list = new cLSTAnalyze(&host);
    list->onGetDB = [&project] { return &project.db; };
    list->UseAlternateRows = true;
    layout->addWidget(list);
    showActive(host);
    list->setColumnWidths(QStringLiteral("130,200"));
    list->setSortedColumn(1);
    list->Analyze(QStringLiteral("Country"), SpyQuery(nullptr));
    list->setListIndex(1);
    list->setFocus();
    settle();
    return host.grab().toImage();
}

QImage pieScene()
{
    SceneProject project;
    cGraphCanvas graph;
    graph.resize(300, 250); // room for the radius of 100 and the pulled-out slice
    // The five largest countries and "Other" for the rest, as the analysis panel charts them.
    cLSTAnalyze counts;
    counts.onGetDB = [&project] { return &project.db; };
    counts.setSortedColumn(1);
    counts.Analyze(QStringLiteral("Country"), SpyQuery(nullptr));
    QStringList labels;
    QList<double> values;
    double other = 0;
    for (int row = 0; row < counts.ListCount(); ++row) {
        if (row < 6) {
            labels << counts.Cell(row, 0);
            values << counts.Cell(row, 1).toDouble();
        } else {
            other += counts.Cell(row, 1).toDouble();
        }
    }
    labels << QStringLiteral("Other");
    values << other;
    showActive(graph);
    graph.RenderGraph(labels, values, QStringLiteral("Country"), labels.value(1));
    settle();
    return graph.grab().toImage();
}

} // namespace

QList<ScreenshotScene> spyFilterScenes()
{
    // The application's open handler builds the catalogue; the screenshot mode may come first.
    if (mSPY::DBColumns().isEmpty()) {
        mSPY::CreateHeadingMaps();
        mSPY::CreateListBoxChangeArrows();
    }
    return {
        {QStringLiteral("spy-filter-editor"),
         QStringLiteral("The filter editor sheet editing a smart group: \"Title contains tomato\", \"Date Checked was in the last 14 "
                        "days\" and \"Links Back: Yes\", all of which must hold; four columns to show, grouped by Country."),
         editorScene, 614},
        {QStringLiteral("spy-groups-list"),
         QStringLiteral("The groups source list of a 2,000-URL spy project: the Library, two plain and three smart groups, each with "
                        "its count; \"Strong pages\" selected."),
         groupsScene, 220},
        {QStringLiteral("spy-count-list"),
         QStringLiteral("The count list of the column Country over the whole project, largest first, with each count's share as "
                        "text and as a bar; the second row picked."),
         countScene, 330},
        {QStringLiteral("spy-pie-chart"),
         QStringLiteral("The pie of the six largest countries and Other, Germany pulled out; the slice under 6 per cent (Österreich) "
                        "has its share on the rim."),
         pieScene, 300},
    };
}
