#include "../SpyProject.h"

#include <spy/openers/SpyWindowOpeners.h>
#include <spy/windowui/WNDSEOSpy.h>
#include <tests/support/HiddenArm.h>
#include <tests/support/LocalHttpServer.h>
#include <tests/support/ProcessMemory.h>
#include <tests/support/QueryProcesses.h>
#include <tests/support/SmallDisk.h>

#include <foundation/PreferenceKeys.h>
#include <foundation/StringFunctions.h>
#include <platform/Desktop.h>
#include <platform/QueryMemory.h>
#include <platform/QueryProcess.h>
#include <platform/SQLiteDatabase.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Toolbar.h>
#include <ui/TBCocoaSearchField.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <limits>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

// The View menu as the application fills it at start.
void installViewMenus()
{
    auto root = std::make_unique<platform::MenuItem>();
    platform::MenuItem &file = root->Append(QStringLiteral("File"));
    file.setName(QStringLiteral("FileMenu"));
    file.Append(QStringLiteral("New Group")).setName(QStringLiteral("FileNewGroup"));
    file.Append(QStringLiteral("As CSV...")).setName(QStringLiteral("ExportCSV"));
    platform::MenuItem &view = root->Append(QStringLiteral("View"));
    view.setName(QStringLiteral("ViewMenu"));
    platform::MenuItem &analyze = view.Append(QStringLiteral("Analyze"));
    analyze.setName(QStringLiteral("ViewAnalyze"));
    const QStringList analyses = QStringLiteral("IP,Domain,URL PageRank,Domain PageRank,Links Back,Anchor Link,Anchor Text,"
                                                "Top Level Domain,Country,DMOZ Listing,Social Tags,FaceBook Likes,"
                                                "Facebook Shares,XML Sitemap,Search Engine,Status")
                                     .split(QLatin1Char(','));
    for (int i = 0; i < analyses.size(); ++i) {
        platform::MenuItem &item = analyze.Append(analyses[i]);
        item.setName(QStringLiteral("AnalyzeAnalyze"));
        item.setIndex(i);
    }
    platform::MenuItem &columns = view.Append(QStringLiteral("Columns"));
    columns.setName(QStringLiteral("ViewColumns"));
    for (int i = 0; i < mSPY::HeaderNames().size(); ++i) {
        platform::MenuItem &item = columns.Append(mSPY::HeaderNames()[i], mSPY::DBColumns()[i]);
        item.setName(QStringLiteral("ColumnsColumns"));
        item.setIndex(i);
    }
    platform::MenuBar::instance().install(std::move(root));
}

// The mouse position is the bar's own: after each step the bar has moved, so a drag by d is a move of
// d relative to where the press was, less what the bar moved already.
void dragBy(QWidget &bar, int dx, int dy)
{
    const QPoint start(bar.width() / 2, bar.height() / 2);
    QTest::mousePress(&bar, Qt::LeftButton, {}, start);
    const QPoint origin = bar.pos();
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) {
        const QPoint moved = bar.pos() - origin;
        QTest::mouseMove(&bar, start + QPoint(dx * i / steps, dy * i / steps) - moved);
    }
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, start);
}

struct GatherCall
{
    std::optional<QList<URLListItem>> urls;
    messenger *window = nullptr;
};

// A project of 300 URLs (Incoming Links 0..299, every third in Germany) and six groups: three plain,
// three smart; fake openers record what the window hands them.
class SpyWindowTest : public SpyProject
{
protected:
    void SetUp() override
    {
        SpyProject::SetUp();
        installViewMenus();
        m_db->BeginTransaction();
        for (int i = 0; i < 300; ++i)
            addUrl({{QStringLiteral("url"), QStringLiteral("http://site%1.example/page").arg(i)},
                    {QStringLiteral("incomingLinks"), i},
                    {QStringLiteral("pre_incomingLinks"), i % 2 ? i - 1 : i},
                    {QStringLiteral("title"), QStringLiteral("Title %1").arg(QChar(u'A' + i % 26))},
                    {QStringLiteral("country"), i % 3 == 0 ? QStringLiteral("Germany") : QStringLiteral("France")}});
        m_db->CommitDB();
        for (const auto &[name, sql] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"Plain A", ""}, {"Plain B", ""}, {"Plain C", ""},
                 {"Germans", "country  = 'Germany'"}, {"Big", "incomingLinks  > 250"}, {"Tens", "url  LIKE '%site1%'"}})
            ASSERT_TRUE(m_db->GroupInsert(QString::fromLatin1(name), QString::fromLatin1(sql), QStringLiteral("url,incomingLinks,title")));
        m_db->CommitDB();
        m_shared = std::shared_ptr<DBAnalyze>(std::move(m_db));
        SpyWindowOpeners &open = SpyWindowOpeners::instance();
        open.gatherLinks = [this](std::shared_ptr<DBAnalyze>, QWidget *, std::optional<QList<URLListItem>> urls,
                                  messenger &window) { m_gather.push_back({urls, &window}); };
        open.reports = [this](std::shared_ptr<DBAnalyze>, QWidget *) { ++m_reports; };
    }
    void TearDown() override
    {
        m_window.reset();
        SpyWindowOpeners::instance() = SpyWindowOpeners();
        m_db = nullptr;
        m_shared.reset();
        SpyProject::TearDown();
    }
    DBAnalyze &db() { return *m_shared; }

    void open()
    {
        m_window = std::make_unique<WNDSEOSpy>(m_shared);
        m_window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->LSTResults->ListCount() > 0; }, 5000));
        ASSERT_TRUE(listed());
    }
    // Waits until the groups list's counts are known.
    bool counted()
    {
        return testsupport::waitUntil([this] { return !m_window->LSTGroups->CountsPending(); }, 20000);
    }
    // Waits until every group but the one named has its count, so that the count process works on that one now.
    bool countedAllBut(const QString &name)
    {
        return testsupport::waitUntil([&] {
            for (int r = 0; r < m_window->LSTGroups->ListCount(); ++r)
                if (m_window->LSTGroups->GetGroup(r) && m_window->LSTGroups->GetGroup(r)->Name != name
                    && m_window->LSTGroups->GetCountForGroup(r) == QStringLiteral("\u2026"))
                    return false;
            return true;
        });
    }
    // Signals each query process once it works in its statement (it has used more CPU time than a start takes: one
    // signalled in its start would fail as not started), until the counts and the selection's reads have ended.
    bool signalEachAtWork(int signal)
    {
        QList<pid_t> signalled;
        return testsupport::waitUntil([&] {
            for (const pid_t pid : testsupport::queryProcesses())
                if (!signalled.contains(pid) && testsupport::processCpuMs(pid) >= 300) {
                    ::kill(pid, signal);
                    signalled << pid;
                }
            return !m_window->LSTGroups->CountsPending() && !m_window->isReading();
        }, 30000);
    }
    // Waits until the selection's reads have filled the lists.
    bool listed()
    {
        return testsupport::waitUntil([this] { return !m_window->isReading(); }, 20000);
    }
    // The click alone: the group's rows are read off the main thread.
    void pressGroup(int row)
    {
        QTest::mouseClick(m_window->LSTGroups->viewport(), Qt::LeftButton, {},
                          QPoint(60, row * m_window->LSTGroups->GetRowHeight() + 5));
    }
    void clickGroup(int row)
    {
        pressGroup(row);
        ASSERT_TRUE(listed());
    }
    int groupRow(const QString &name)
    {
        for (int r = 0; r < m_window->LSTGroups->ListCount(); ++r)
            if (m_window->LSTGroups->GetGroup(r) && m_window->LSTGroups->GetGroup(r)->Name == name)
                return r;
        return -1;
    }
    QStringList column(const QString &heading)
    {
        QStringList out;
        const int c = m_window->LSTResults->GetColumnFromHeader(heading);
        for (int r = 0; c >= 0 && r < m_window->LSTResults->ListCount(); ++r)
            out << m_window->LSTResults->Cell(r, c);
        return out;
    }
    void search(const QString &text)
    {
        TBCocoaSearchField *field = m_window->searchField();
        field->selectAll();
        QTest::keyClicks(field, text);
        if (text.isEmpty())
            field->clear();
        field->typingPause().fire();
        ASSERT_TRUE(listed());
    }

    std::shared_ptr<DBAnalyze> m_shared;
    std::unique_ptr<WNDSEOSpy> m_window;
    std::vector<GatherCall> m_gather;
    int m_reports = 0;
};

TEST_F(SpyWindowTest, OpensOnTheLibraryWithEveryUrl)
{
    // Another window named the shared item for itself; activation names it back.
    platform::MenuBar::instance().item(QStringLiteral("FileNewGroup"))->setText(QStringLiteral("New Keyword"));
    open();
    m_window->activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->isActiveWindow(); }, 5000));
    EXPECT_EQ(platform::MenuBar::instance().item(QStringLiteral("FileNewGroup"))->Text(), QStringLiteral("New Group"));
    EXPECT_EQ(m_window->Title(), QStringLiteral("Off Page Optimizations: spy")); // an unregistered project by its file
    EXPECT_EQ(m_window->LSTGroups->ListIndex(), 0);
    EXPECT_EQ(m_window->LSTResults->ListCount(), 300);
    EXPECT_EQ(m_window->LSTResults->ColumnCount(), 28);
    EXPECT_EQ(m_window->LSTResults->Heading(0), QStringLiteral("URL"));
    EXPECT_EQ(m_window->LSTResults->ColumnWidthActual(0), 250);
    EXPECT_EQ(m_window->LSTResults->GetID(0), 1);
    EXPECT_EQ(m_window->LSTResults->GetRowWithID(300), 299);
    EXPECT_EQ(m_window->LSTResults->GetRowWithID(999), -1);
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(0), QStringLiteral("300"));
    EXPECT_TRUE(m_gather.empty()) << "a project with URLs opens no scan";
    // The toolbar: Get Links, a space, Update Links, then Reports.
    EXPECT_EQ(m_window->TBMain1->Item(2)->Name, QStringLiteral("TIUpdate"));
    EXPECT_EQ(m_window->TBMain1->Item(3)->Name, QStringLiteral("tlreports"));
    m_window->tlreports->action()->trigger();
    EXPECT_EQ(m_reports, 1);
}

TEST_F(SpyWindowTest, AnEmptyProjectOpensItsFirstScan)
{
    db().SQLExecute(QStringLiteral("DELETE FROM urls"));
    db().CommitDB();
    m_window = std::make_unique<WNDSEOSpy>(m_shared);
    m_window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_gather.empty(); }, 5000));
    ASSERT_EQ(m_gather.size(), 1u);
    EXPECT_FALSE(m_gather[0].urls.has_value());
    EXPECT_EQ(m_window->LSTGroups->ListIndex(), 0);
}

TEST_F(SpyWindowTest, SmartGroupSearchAndNoProject)
{
    open();
    clickGroup(groupRow(QStringLiteral("Big")));
    EXPECT_EQ(m_window->LSTResults->ListCount(), 49);
    EXPECT_EQ(m_window->LSTResults->ColumnCount(), 3);
    EXPECT_TRUE(column(QStringLiteral("URL")).contains(QStringLiteral("http://site299.example/page")));

    // The search narrows the selected group; a quote is only text.
    search(QStringLiteral("site29"));
    EXPECT_EQ(column(QStringLiteral("URL")).size(), 10); // 290..299
    search(QStringLiteral("' OR 1=1 --"));
    EXPECT_EQ(m_window->LSTResults->ListCount(), 0);
    search(QString());
    EXPECT_EQ(m_window->LSTResults->ListCount(), 49);

    clickGroup(0);
    search(QStringLiteral("site1_"));
    EXPECT_EQ(m_window->LSTResults->ListCount(), 111); // "_" is a wildcard: site1., site10..site199

    // Without a project a selection and a scan only say so.
    WNDSEOSpy none(nullptr);
    m_asked.clear();
    none.mGroupSelected(nullptr);
    none.ScanLinks();
    ASSERT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_asked[0].message, QStringLiteral("Please create a new profile or open an existing one."));
    EXPECT_EQ(m_asked[1].message, QStringLiteral("No project is currently opened."));
    EXPECT_TRUE(m_gather.empty());
}

TEST_F(SpyWindowTest, SortingKeepsIdsAndReloadsResort)
{
    open();
    clickGroup(groupRow(QStringLiteral("Tens")));
    ResultsList &list = *m_window->LSTResults;
    const int incoming = list.GetColumnFromHeader(QStringLiteral("Incoming Links"));
    list.PressHeader(incoming);
    // Ascending on an integer column: the largest first.
    EXPECT_EQ(list.Cell(0, incoming), QStringLiteral("199"));
    EXPECT_EQ(list.Cell(list.ListCount() - 1, incoming), QStringLiteral("1"));
    for (int r = 0; r < list.ListCount(); ++r)
        ASSERT_EQ(list.GetID(r), list.Cell(r, incoming).toLongLong() + 1);
    // A text column sorts A to Z.
    const int title = list.GetColumnFromHeader(QStringLiteral("Title"));
    list.PressHeader(title);
    EXPECT_LE(list.Cell(0, title), list.Cell(list.ListCount() - 1, title));
    // A reload sorts on the same heading again.
    search(QStringLiteral("site1"));
    EXPECT_EQ(list.SortedColumn(), list.GetColumnFromHeader(QStringLiteral("Title")));
    EXPECT_LE(list.Cell(0, title), list.Cell(list.ListCount() - 1, title));
}

TEST_F(SpyWindowTest, ChangeArrowsAndPreviousValuesAreFetchedOnce)
{
    db().SQLExecute(QStringLiteral("UPDATE urls SET alexaRank=900, pre_alexaRank=1200, facebookLikes=900, "
                                   "pre_facebookLikes=1200, socialTags=1234567, pre_socialTags=-1 WHERE urlid=1"));
    db().CommitDB();
    open();
    ResultsList &list = *m_window->LSTResults;
    EXPECT_EQ(list.changeDirection(0, list.GetColumnFromHeader(QStringLiteral("Alexa Rank"))), 1);
    EXPECT_EQ(list.changeDirection(0, list.GetColumnFromHeader(QStringLiteral("Facebook Likes"))), -1);
    const int social = list.GetColumnFromHeader(QStringLiteral("Social Tags"));
    EXPECT_EQ(list.changeDirection(0, social), 0);
    EXPECT_EQ(list.displayText(0, social), QStringLiteral("1,234,567"));
    const int queries = list.previousValueQueries();
    list.changeDirection(0, social);
    list.repaint();
    list.repaint();
    EXPECT_EQ(list.previousValueQueries() - queries, 0) << "painting again asks for nothing";
    // Painting asks once for the rows on view, all their history columns in one statement.
    EXPECT_LE(list.previousValueQueries(), 3);
    list.setScrollPosition(200);
    list.repaint();
    EXPECT_LE(list.previousValueQueries(), 4);
}

// Whether the cell's area holds a pixel of that colour, in the list's own drawing.
bool cellHas(ResultsList &list, int row, int column, QRgb colour)
{
    const QImage shot = list.viewport()->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const int left = list.ColumnLeft(column) - list.ScrollPositionX();
    const int top = (row - list.ScrollPosition()) * list.GetRowHeight();
    for (int y = int(top * ratio); y < int((top + list.GetRowHeight()) * ratio) && y < shot.height(); ++y)
        for (int x = int(left * ratio); x < int((left + list.ColumnWidthActual(column)) * ratio) && x < shot.width(); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

TEST_F(SpyWindowTest, ArrowsAndTheEmptyListAreDrawn)
{
    db().SQLExecute(QStringLiteral("UPDATE urls SET alexaRank=900, pre_alexaRank=1200, facebookLikes=900, "
                                   "pre_facebookLikes=1200, socialTags=5, pre_socialTags=-1 WHERE urlid=1"));
    db().CommitDB();
    Preferences::setStringValue(QStringLiteral("Default_Columns"), QStringLiteral("url,alexaRank,facebookLikes,socialTags"));
    open();
    ResultsList &list = *m_window->LSTResults;
    constexpr QRgb green = 0x11EE11, red = 0xEE1111;
    EXPECT_TRUE(cellHas(list, 0, 1, green));
    EXPECT_FALSE(cellHas(list, 0, 1, red));
    EXPECT_TRUE(cellHas(list, 0, 2, red));
    EXPECT_FALSE(cellHas(list, 0, 2, green));
    EXPECT_FALSE(cellHas(list, 0, 3, red) || cellHas(list, 0, 3, green));
    // An empty list says so in its first cell.
    search(QStringLiteral("no-such-address"));
    ASSERT_EQ(list.ListCount(), 0);
    const QImage empty = list.viewport()->grab().toImage();
    bool dark = false;
    for (int y = 0; y < int(22 * empty.devicePixelRatio()) && !dark; ++y)
        for (int x = 0; x < int(200 * empty.devicePixelRatio()) && !dark; ++x)
            dark = qGray(empty.pixel(x, y)) < 60;
    EXPECT_TRUE(dark) << "\"No Rank Data Found\" is drawn";
}

TEST_F(SpyWindowTest, DraggedRowsJoinAPlainGroupOnce)
{
    open();
    ResultsList &list = *m_window->LSTResults;
    for (int row : {3, 5, 8})
        list.setSelected(row, true);
    platform::DragItem item;
    ASSERT_TRUE(m_window->LSTResults_DragRow(item, 3));
    EXPECT_EQ(QString::fromUtf8(item.RawData(QStringLiteral("QDRG"))), QStringLiteral("4,6,9,"));
    EXPECT_FALSE(item.dragPicture().isNull());
    const int plain = groupRow(QStringLiteral("Plain B"));
    // As the drag carries it: the list's MIME data, read back by the drop target.
    QMimeData mime;
    item.writeRawData(mime);
    platform::DragItem dropped(mime);
    m_window->LSTGroups_DroppedOnRow(plain, dropped);
    m_window->LSTGroups_DroppedOnRow(plain, item);
    const qint64 id = m_window->LSTGroups->GetGroupID(plain);
    std::unique_ptr<platform::RecordSet> rs
        = db().SQLSelect(QStringLiteral("SELECT urlid FROM groupRelations WHERE groupId=? ORDER BY urlid"), {id});
    EXPECT_EQ(ids(std::move(rs)), (QList<qint64>{4, 6, 9}));
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(plain), QStringLiteral("3"));
    // The Library, a smart group and no row take nothing.
    for (int row : {0, groupRow(QStringLiteral("Big")), -1})
        m_window->LSTGroups_DroppedOnRow(row, item);
    EXPECT_EQ(db().SQLSelect(QStringLiteral("SELECT count(*) FROM groupRelations"))->IdxField(1).IntegerValue(), 3);
    // Twenty-five rows: the globe.
    for (int row = 0; row < 25; ++row)
        list.setSelected(row, true);
    platform::DragItem many;
    ASSERT_TRUE(m_window->LSTResults_DragRow(many, 0));
    EXPECT_TRUE(QString::fromUtf8(many.RawData(QStringLiteral("QDRG"))).startsWith(QStringLiteral("1,2,3,")));
}

TEST_F(SpyWindowTest, UpdateLinksHandsTheSelectedRowsInListOrder)
{
    open();
    ResultsList &list = *m_window->LSTResults;
    for (int row : {20, 5, 9})
        list.setSelected(row, true);
    m_window->TBMain1->TIUpdate->action()->trigger();
    ASSERT_EQ(m_gather.size(), 1u);
    ASSERT_TRUE(m_gather[0].urls.has_value());
    const QList<URLListItem> &urls = *m_gather[0].urls;
    ASSERT_EQ(urls.size(), 3);
    EXPECT_EQ(urls[0].URLID, 6);
    EXPECT_EQ(urls[0].URL, QStringLiteral("http://site5.example/page"));
    EXPECT_EQ(urls[2].URLID, 21);

    // With the URL column hidden the URLs still come from the project, by id.
    m_window->ColumnsColumns_Action(0);
    ASSERT_TRUE(listed());
    ASSERT_LT(list.GetColumnFromHeader(QStringLiteral("URL")), 0);
    list.setSelected(1, true);
    m_window->ScanSelectedURLS();
    ASSERT_EQ(m_gather.size(), 2u);
    EXPECT_EQ(m_gather[1].urls->at(0).URL, QStringLiteral("http://site1.example/page"));

    // Nothing selected: every row; an empty list: an empty list, not none.
    list.setListIndex(-1);
    m_window->ScanSelectedURLS();
    EXPECT_EQ(m_gather.back().urls->size(), 300);
    search(QStringLiteral("nothing-like-this"));
    m_window->ScanSelectedURLS();
    ASSERT_TRUE(m_gather.back().urls.has_value());
    EXPECT_TRUE(m_gather.back().urls->isEmpty());
}

TEST_F(SpyWindowTest, CheckDoneSelectsTheLibraryAndReachesNothingAfterClose)
{
    open();
    m_window->ScanLinks();
    ASSERT_EQ(m_gather.size(), 1u);
    messenger *kept = m_gather[0].window;
    clickGroup(groupRow(QStringLiteral("Germans")));
    EXPECT_EQ(m_window->LSTResults->ListCount(), 100);
    db().SQLExecute(QStringLiteral("INSERT INTO urls (url, country) VALUES ('http://late.example/', 'Germany')"));
    db().CommitDB();
    kept->SendMessage(QStringLiteral("CHECK-DONE"), QString());
    ASSERT_TRUE(listed());
    EXPECT_EQ(m_window->LSTGroups->ListIndex(), 0);
    EXPECT_EQ(m_window->LSTResults->ListCount(), 301);
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(groupRow(QStringLiteral("Germans"))), QStringLiteral("101"));
    EXPECT_FALSE(kept->SendMessage(QStringLiteral("db-created"), QStringLiteral("x")));
    m_window.reset();
    EXPECT_FALSE(kept->SendMessage(QStringLiteral("check-done"), QString()));
}

// A project whose smart group cannot be counted (a syntax error, a value past the length cap, a condition past
// its time limit) opens: no paint runs the count or opens a box. The badge shows the count as unknown, the
// failure is told once, naming the group, and the window goes on working.
TEST_F(SpyWindowTest, AGroupThatCannotBeCountedIsToldOnceAndTheWindowWorks)
{
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 200);
    const char *const conditions[] = {"pageRank <<< 3", "length(printf('%20000000s', title)) > 0",
                                      "length(printf('%.*c', 4000000 + (incomingLinks % 2), 'x')) > 0"};
    for (const char *text : conditions) {
        SCOPED_TRACE(text);
        const QString condition = QString::fromLatin1(text);
        ASSERT_TRUE(db().GroupInsert(QStringLiteral("Broken"), condition, QStringLiteral("url")));
        const qint64 broken = db().LastRowID();
        db().CommitDB();
        m_asked.clear();
        open();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !m_asked.empty(); }));
        ASSERT_TRUE(counted());
        for (int i = 0; i < 3; ++i) {
            m_window->LSTGroups->viewport()->repaint();
            (void)m_window->grab();
        }
        ASSERT_TRUE(testsupport::deliverQueued());
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_TRUE(m_asked[0].message.contains(QStringLiteral("\u201CBroken\u201D"))) << m_asked[0].message.toStdString();
        EXPECT_TRUE(m_asked[0].explanation.contains(condition)) << m_asked[0].explanation.toStdString();
        EXPECT_EQ(m_asked[0].parent, m_window.get());
        EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(groupRow(QStringLiteral("Broken"))), QStringLiteral("?"));
        EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(0), QStringLiteral("300"));
        EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(groupRow(QStringLiteral("Big"))), QStringLiteral("49"));

        clickGroup(groupRow(QStringLiteral("Big")));
        EXPECT_EQ(m_window->LSTResults->ListCount(), 49);
        m_window->SendMessage(QStringLiteral("check-done"), QString()); // recounts, and lists the Library
        ASSERT_TRUE(listed());
        EXPECT_EQ(m_window->LSTResults->ListCount(), 300);
        m_window->LSTGroups->viewport()->repaint();
        ASSERT_TRUE(counted());
        ASSERT_TRUE(testsupport::deliverQueued());
        // The recount runs again only the one stopped at its limit (which may run under a lighter load), and so
        // tells it again; the condition's own failures stay unrun.
        const bool stoppedAtLimit = condition.contains(QLatin1String("%.*c"));
        EXPECT_EQ(m_asked.size(), stoppedAtLimit ? 2u : 1u);

        m_window.reset();
        ASSERT_TRUE(db().GroupDeleteWithRelations(broken));
    }
}

TEST_F(SpyWindowTest, GoToArrowOpensOnlyWebAddressesAndKeepsTheSelection)
{
    db().SQLExecute(QStringLiteral("UPDATE urls SET url='javascript:alert(1)' WHERE urlid=2"));
    db().CommitDB();
    open();
    QStringList opened;
    int beeps = 0;
    platform::Desktop::setOpenURLHandler([&](const QString &url) { opened << url; return true; });
    platform::Desktop::setBeepHandler([&] { ++beeps; });
    ResultsList &list = *m_window->LSTResults;
    list.setListIndex(5);
    const int right = list.ColumnWidthActual(0);
    const int rowHeight = list.GetRowHeight();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(right - 10, rowHeight / 2));
    EXPECT_EQ(list.ListIndex(), 5) << "a click on the arrow leaves the selection";
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://site0.example/page")});
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(right - 10, rowHeight + rowHeight / 2));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(beeps, 1);
    // Elsewhere in the cell the click selects and opens nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(40, rowHeight / 2));
    EXPECT_EQ(list.ListIndex(), 0);
    EXPECT_EQ(opened.size(), 1);
    platform::Desktop::setOpenURLHandler({});
    platform::Desktop::setBeepHandler({});
}

TEST_F(SpyWindowTest, ColumnsMenuAndHeaderDragsAreStoredPerGroup)
{
    open();
    ResultsList &list = *m_window->LSTResults;
    // View > Columns on the Library: "Default_Columns".
    m_window->EnableMenuItems();
    platform::MenuItem *title = platform::MenuBar::instance().member(QStringLiteral("ColumnsColumns"), 6);
    EXPECT_TRUE(title->Checked());
    m_window->ColumnsColumns_Action(6);
    ASSERT_TRUE(listed());
    EXPECT_LT(list.GetColumnFromHeader(QStringLiteral("Title")), 0);
    EXPECT_FALSE(Preferences::StringValue(QStringLiteral("Default_Columns"), {}).contains(QStringLiteral("title")));
    m_window->EnableMenuItems();
    EXPECT_FALSE(title->Checked());

    // A smart group: its own columns, added in catalogue order.
    clickGroup(groupRow(QStringLiteral("Big")));
    m_window->ColumnsColumns_Action(21); // Domain
    ASSERT_TRUE(listed());
    QStringList headings;
    for (int c = 0; c < list.ColumnCount(); ++c)
        headings << list.Heading(c);
    EXPECT_EQ(headings, (QStringList{QStringLiteral("URL"), QStringLiteral("Incoming Links"), QStringLiteral("Title"),
                                     QStringLiteral("Domain")}));
    const qint64 id = m_window->LSTGroups->GetSelectedGroupID();
    EXPECT_EQ(db().GroupsGetColumns(id).section(QLatin1Char(','), 1), QStringLiteral("url,incomingLinks,title,domain"));

    // A heading dragged left past the middle of the column before it swaps them; stored in groups.columns.
    const int w0 = list.ColumnWidthActual(0);
    m_window->cListHeaders1_ColumnStartDrag(1);
    EXPECT_TRUE(m_window->Canvas1->isVisible());
    EXPECT_EQ(list.DraggingColumn(), 1);
    const int hl = m_window->cListHeaders1->x();
    m_window->cListHeaders1_ColumnDragging(w0 / 2, w0 / 2 - 20, 1, w0);
    EXPECT_EQ(list.Heading(0), QStringLiteral("Incoming Links"));
    EXPECT_EQ(m_window->OverColumn(), 0);
    m_window->cListHeaders1_ColumnEndDrag(1);
    EXPECT_FALSE(m_window->Canvas1->isVisible());
    EXPECT_EQ(m_window->OverColumn(), -1);
    EXPECT_EQ(db().GroupsGetColumns(id).section(QLatin1Char(','), 1), QStringLiteral("incomingLinks,url,title,domain"));
    for (int r = 0; r < list.ListCount(); ++r)
        ASSERT_EQ(list.GetID(r), list.Cell(r, 0).toLongLong() + 1);
    Q_UNUSED(hl);
    EXPECT_FALSE(Preferences::StringValue(QStringLiteral("Default_Columns"), {}).startsWith(QStringLiteral("incoming")));

    // Past the bar's right end the list scrolls right, by half of how far the column's edge lies beyond it.
    clickGroup(0);
    const int before = list.ScrollPositionX();
    const int barWidth = m_window->cListHeaders1->width();
    m_window->cListHeaders1_ColumnStartDrag(2);
    m_window->cListHeaders1_ColumnDragging(barWidth + 5, barWidth - 50, 2, list.ColumnLeft(2));
    EXPECT_EQ(list.ScrollPositionX(), before + std::abs((barWidth - 50 + m_window->Canvas1->width() - barWidth) / 2));
    m_window->cListHeaders1_ColumnEndDrag(2);
}

TEST_F(SpyWindowTest, ChecksFollowTheFrontmostWindow)
{
    open();
    auto second = std::make_unique<WNDSEOSpy>(m_shared);
    second->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    second->AnalyzeAnalyze_Action(1); // Domain
    second->EnableMenuItems();
    platform::MenuBar &bar = platform::MenuBar::instance();
    EXPECT_TRUE(bar.member(QStringLiteral("AnalyzeAnalyze"), 1)->Checked());
    EXPECT_FALSE(bar.member(QStringLiteral("AnalyzeAnalyze"), 6)->Checked());
    m_window->EnableMenuItems();
    EXPECT_TRUE(bar.member(QStringLiteral("AnalyzeAnalyze"), 6)->Checked()); // "Anchor Text"
    EXPECT_FALSE(bar.member(QStringLiteral("AnalyzeAnalyze"), 1)->Checked());
    // The same project is found open; another file is not.
    EXPECT_TRUE(m_window->isDBOpened(db()));
    EXPECT_EQ(WNDSEOSpy::OpenProject(m_shared), WNDSEOSpy::openWindows().first());
}

TEST_F(SpyWindowTest, ResizingSharesTheHeightAndWidthAsDesigned)
{
    open();
    const int chrome = m_window->height() - m_window->content()->height();
    ASSERT_EQ(m_window->content()->height(), WNDSEOSpy::kDesignHeight);
    // Shrinking: the results down to 150 first, then the analysis panel.
    for (int h = WNDSEOSpy::kDesignHeight; h >= WNDSEOSpy::kMinimumHeight; h -= 7)
        m_window->resize(m_window->width(), h + chrome);
    EXPECT_LE(m_window->LSTResults->height(), 150);
    EXPECT_GE(m_window->LSTResults->height(), 143);
    EXPECT_LT(m_window->LSTAnalyze->height(), 175);
    EXPECT_EQ(m_window->LSTResults->y() + m_window->LSTResults->height(), m_window->content()->height() - 30);
    // Growing again goes to the results.
    const int analysis = m_window->LSTAnalyze->height();
    m_window->resize(m_window->width(), m_window->height() + 40);
    EXPECT_EQ(m_window->LSTAnalyze->height(), analysis);
    EXPECT_GE(m_window->LSTResults->height(), 183);
    // Narrowing: the analysis list down to 200, then the chart.
    for (int w = WNDSEOSpy::kDesignWidth; w >= WNDSEOSpy::kMinimumWidth; w -= 9)
        m_window->resize(w, m_window->height());
    EXPECT_LE(m_window->LSTAnalyze->width(), 200);
    EXPECT_GE(m_window->LSTAnalyze->width(), 191);
    EXPECT_LT(m_window->GraphCan->width(), 270);
    EXPECT_EQ(m_window->GraphCan->x() + m_window->GraphCan->width(), m_window->content()->width());
}

TEST_F(SpyWindowTest, SplitBarsKeepTheirLimits)
{
    open();
    WNDSEOSpy &w = *m_window;
    const int contentHeight = w.content()->height();
    dragBy(*w.Splitter1, 0, -400);
    EXPECT_EQ(w.Splitter1->y(), 150);
    dragBy(*w.Splitter1, 0, 600);
    EXPECT_EQ(w.Splitter1->y() + w.Splitter1->height(), contentHeight - 150);
    // Splitter3 keeps the count list at least 150 wide after its first step.
    dragBy(*w.Splitter3, -20, 0);
    EXPECT_EQ(w.Splitter3->x(), 600);
    dragBy(*w.Splitter3, -900, 0);
    EXPECT_EQ(w.Splitter3->x(), w.LSTGroups->x() + w.LSTGroups->width() + 150);
    // Splitter2: its limit becomes a quarter of the window's width once it has moved.
    dragBy(*w.Splitter2, 30, 0);
    EXPECT_EQ(w.Splitter2->x(), 226);
    EXPECT_EQ(w.Splitter2->Maximum, int(w.width() - w.width() * 3.0 / 4.0));
    dragBy(*w.Splitter2, 900, 0);
    EXPECT_LE(w.Splitter2->x() + w.Splitter2->width(), w.width() - w.Splitter2->Maximum);
}

TEST_F(SpyWindowTest, GroupButtonsAndNewGroups)
{
    open();
    const int rows = m_window->LSTGroups->ListCount();
    QTest::mouseClick(m_window->CBAdd1, Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_EQ(m_window->LSTGroups->ListCount(), rows + 1);
    const FilterDetailsPtr added = m_window->LSTGroups->GetGroup(rows);
    EXPECT_EQ(added->Name, QStringLiteral("New Group7"));
    EXPECT_TRUE(added->SQL.isEmpty());
    EXPECT_GT(added->ID, 0);
    EXPECT_EQ(m_window->LSTGroups->ListIndex(), 0) << "the new row is not selected";
    // The filter editor cancelled: no group.
    platform::Window::setModalRunner([](platform::Window &sheet) { sheet.hide(); });
    QTest::mouseClick(m_window->CBAdd1, Qt::LeftButton, Qt::AltModifier, QPoint(8, 8));
    platform::Window::setModalRunner({});
    EXPECT_EQ(m_window->LSTGroups->ListCount(), rows + 1);
    // Remove takes the selected group.
    m_window->LSTGroups->setListIndex(rows);
    QTest::mouseClick(m_window->CBRemove, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(m_window->LSTGroups->ListCount(), rows);
}

TEST_F(SpyWindowTest, HeaderMenuIsACopyOfViewColumns)
{
    open();
    platform::ScriptedMenus menus;
    menus.choose(21); // Domain, shown: hidden afterwards
    m_window->cListHeaders1_ConstructContextualMenu(10, 5);
    ASSERT_TRUE(listed());
    ASSERT_EQ(menus.shown(), 1);
    EXPECT_EQ(menus.lastTexts().size(), 28);
    EXPECT_LT(m_window->LSTResults->GetColumnFromHeader(QStringLiteral("Domain")), 0);
    EXPECT_EQ(m_window->LSTResults->ColumnCount(), 27);
    menus.choose(21);
    m_window->cListHeaders1_ConstructContextualMenu(10, 5);
    ASSERT_TRUE(listed());
    EXPECT_GE(m_window->LSTResults->GetColumnFromHeader(QStringLiteral("Domain")), 0);
}

TEST_F(SpyWindowTest, GeometryAndWidthsAreStoredAtClose)
{
    Preferences::setIntegerValue(QStringLiteral("WNDSpy_Top"), 80);
    Preferences::setIntegerValue(QStringLiteral("WNDSpy_Left"), 90);
    open();
    EXPECT_EQ(m_window->content()->height(), 406);
    EXPECT_EQ(m_window->width(), 632);
    m_window->close();
    const QStringList widths = Preferences::StringValue(QStringLiteral("Default_Column_Widths"), {}).split(QLatin1Char(','));
    EXPECT_EQ(widths.size(), 28);
    EXPECT_EQ(widths.first(), QStringLiteral("250"));
    EXPECT_EQ(Preferences::IntegerValue(QStringLiteral("WNDSpy_Width"), 0), 632);
}

} // namespace

TEST_F(SpyWindowTest, AClickOnAHeadingSortsByItAndASecondReverses)
{
    open();
    clickGroup(groupRow(QStringLiteral("Big")));
    ResultsList &list = *m_window->LSTResults;
    QWidget *bar = m_window->cListHeaders1;
    auto click = [&](int column) {
        const QPoint at(list.ColumnLeft(column) - list.ScrollPositionX() + list.ColumnWidthActual(column) / 2,
                        bar->height() / 2);
        QTest::mouseMove(bar, at);
        QTest::mouseClick(bar, Qt::LeftButton, {}, at);
    };
    struct Case
    {
        const char *heading;
        QString first; // the top cell after one click, and after a second
        QString firstReversed;
    };
    const Case cases[] = {
        {"URL", QStringLiteral("http://site251.example/page"), QStringLiteral("http://site299.example/page")},
        {"Incoming Links", QStringLiteral("299"), QStringLiteral("251")},
        {"Title", QStringLiteral("Title A"), QStringLiteral("Title Z")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.heading);
        const int column = list.GetColumnFromHeader(QString::fromLatin1(c.heading));
        ASSERT_GE(column, 0);
        click(column);
        EXPECT_EQ(list.SortedColumn(), column);
        EXPECT_EQ(list.Cell(0, column), c.first);
        click(column);
        EXPECT_EQ(list.SortedColumn(), column);
        EXPECT_EQ(list.Cell(0, column), c.firstReversed);
        for (int r = 0; r < list.ListCount(); ++r)
            ASSERT_EQ(list.GetID(r), list.Cell(r, list.GetColumnFromHeader(QStringLiteral("Incoming Links"))).toLongLong() + 1);
    }
}

namespace {

// Selecting a smart group whose statements fail (a syntax error, a value past the length cap, a condition past its
// time limit, a column list naming no column): one box, in words, naming the group and the cause, and the result
// list says the group could not be run instead of reading as an empty group. Every selection tells it once; a group
// known to fail is not run again.
TEST_F(SpyWindowTest, SelectingAFailingGroupTellsItOnceInWordsAndTheListSaysSo)
{
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 200);
    struct Case
    {
        const char *condition;
        const char *columns;
        const char *cause; // how the explanation begins
    };
    const Case cases[] = {
        {"pageRank <<< 3", "url", "SQLite cannot read its query: near \"<\": syntax error."},
        {"length(printf('%20000000s', title)) > 0", "url", "Its condition makes a value longer than"},
        {"length(printf('%.*c', 4000000 + (incomingLinks % 2), 'x')) > 0", "url", "It asked for too much work and was stopped."},
        {"incomingLinks  > 250) OR (1", "url", "Its condition is not one expression: it closes a parenthesis it did not open."},
        {"incomingLinks  > 250; --", "url", "Its condition is not one expression: it ends the statement"},
        // A parameter would take the value of the search's or the picks' own binds.
        {"pageRank >= 0 AND (? IS NULL OR 1)", "url", "Its condition is not one expression: it holds a parameter (?)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        ASSERT_TRUE(db().GroupInsert(QStringLiteral("Broken"), QString::fromLatin1(c.condition), QString::fromLatin1(c.columns)));
        const qint64 broken = db().LastRowID();
        db().CommitDB();
        open();
        ASSERT_TRUE(counted());
        ASSERT_TRUE(testsupport::deliverQueued());
        const int row = groupRow(QStringLiteral("Broken"));
        for (int selection = 0; selection < 2; ++selection) {
            SCOPED_TRACE(selection);
            m_asked.clear();
            clickGroup(row);
            ASSERT_TRUE(testsupport::deliverQueued());
            ASSERT_EQ(m_asked.size(), 1u);
            EXPECT_EQ(m_asked[0].message, QStringLiteral("The group \u201CBroken\u201D could not be run."));
            EXPECT_TRUE(m_asked[0].explanation.startsWith(QString::fromUtf8(c.cause))) << m_asked[0].explanation.toStdString();
            EXPECT_TRUE(m_asked[0].explanation.contains(QString::fromLatin1(c.condition)));
            EXPECT_FALSE(m_asked[0].explanation.contains(QStringLiteral("Error: "))) << m_asked[0].explanation.toStdString();
            EXPECT_FALSE(m_asked[0].explanation.contains(QStringLiteral("SELECT"))) << m_asked[0].explanation.toStdString();
            EXPECT_EQ(m_asked[0].parent, m_window.get());
            EXPECT_EQ(m_window->LSTResults->ListCount(), 0);
            EXPECT_EQ(m_window->LSTResults->emptyText(), QStringLiteral("This group could not be run."));
            EXPECT_EQ(m_window->LSTAnalyze->ListCount(), 0);
            EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(row), QStringLiteral("?"));
            // The search and the count list's picks reload it without telling it again.
            search(QStringLiteral("site1"));
            ASSERT_TRUE(testsupport::deliverQueued());
            EXPECT_EQ(m_asked.size(), 1u);
            search(QString());
            clickGroup(groupRow(QStringLiteral("Big")));
            EXPECT_EQ(m_window->LSTResults->ListCount(), 49);
            EXPECT_EQ(m_window->LSTResults->emptyText(), QStringLiteral("No Rank Data Found"));
        }
        m_window.reset();
        ASSERT_TRUE(db().GroupDeleteWithRelations(broken));
        db().CommitDB();
    }
}

// A condition that closes the statement's parenthesis to add 40 rows of 16 MB, or hides that arm behind a parameter
// in any spelling, is refused in words before it runs: in the groups list as the window opens and again at a click,
// remembered as its own failure, and the window's memory stays where it was.
TEST_F(SpyWindowTest, AConditionThatAddsRowsIsRefusedInWordsAtTheOpenAndAtAClick)
{
    struct Case
    {
        QString condition;
        QString refusal;
    };
    std::vector<Case> cases{
        {QStringLiteral("0) UNION ALL SELECT 1, 'x', printf('%.*c',16000000,'x') FROM (WITH RECURSIVE c(x) AS "
                        "(SELECT 1 UNION ALL SELECT x+1 FROM c LIMIT 40) SELECT x FROM c) WHERE (1"),
         QStringLiteral("Its condition is not one expression: it closes a parenthesis it did not open.")}};
    // The arms fit the read of urlid, url and title.
    for (const QString &arm : testsupport::hiddenArms(QStringLiteral("1, 'x', ")))
        cases.push_back({arm, testsupport::hiddenArmRefusal(arm)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition.left(8).toStdString());
        ASSERT_TRUE(db().GroupInsert(QStringLiteral("Added"), c.condition, QStringLiteral("url,title")));
        const qint64 added = db().LastRowID();
        db().CommitDB();
        m_asked.clear();
        testsupport::resetPeakMemory();
        const qint64 before = testsupport::statusKb("VmRSS:");
        open();
        ASSERT_TRUE(counted());
        ASSERT_TRUE(testsupport::deliverQueued());
        const int row = groupRow(QStringLiteral("Added"));
        EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(row), QStringLiteral("?"));
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(m_asked[0].message, QStringLiteral("The group \u201CAdded\u201D could not be counted."));
        EXPECT_TRUE(m_asked[0].explanation.startsWith(c.refusal)) << m_asked[0].explanation.toStdString();
        EXPECT_EQ(m_window->LSTGroups->KnownFailure(m_window->LSTGroups->GetGroup(row).get()), c.refusal);

        m_asked.clear();
        clickGroup(row);
        ASSERT_TRUE(testsupport::deliverQueued());
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(m_asked[0].message, QStringLiteral("The group \u201CAdded\u201D could not be run."));
        EXPECT_TRUE(m_asked[0].explanation.startsWith(c.refusal)) << m_asked[0].explanation.toStdString();
        EXPECT_EQ(m_window->LSTResults->ListCount(), 0);
        EXPECT_EQ(m_window->LSTResults->emptyText(), QStringLiteral("This group could not be run."));
        EXPECT_EQ(m_window->LSTAnalyze->ListCount(), 0);
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(testsupport::statusKb("VmHWM:") - before, 300 * 1024);
#else
        (void)before;
#endif
        clickGroup(groupRow(QStringLiteral("Big")));
        EXPECT_EQ(m_window->LSTResults->ListCount(), 49);
        m_window.reset();
        ASSERT_TRUE(db().GroupDeleteWithRelations(added));
        db().CommitDB();
    }
}

// A stored column list names catalogue columns, each once: a name 1,999 times over, one that is no column and one
// with SQL in it are read as the table's columns once each, in the catalogue's spelling, over every row.
TEST_F(SpyWindowTest, AStoredColumnListIsReadAsTheTablesColumnsOnceEach)
{
    QStringList titles;
    for (int i = 0; i < 1999; ++i)
        titles << (i % 3 ? QStringLiteral("title") : QStringLiteral("TITLE"));
    struct Case
    {
        QString columns;
        QStringList headings;
    };
    const Case cases[] = {
        {titles.join(QLatin1Char(',')), {QStringLiteral("Title")}},
        {QStringLiteral("url,noSuchColumn,Country,url FROM urls; DELETE FROM urls; --,(SELECT group_concat(groupSql) FROM "
                        "groups),COUNTRY"),
         {QStringLiteral("URL"), QStringLiteral("Country")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.columns.left(60).toStdString());
        ASSERT_TRUE(db().GroupInsert(QStringLiteral("Columns"), QStringLiteral("incomingLinks >= 0"), c.columns));
        const qint64 id = db().LastRowID();
        db().CommitDB();
        open();
        ASSERT_TRUE(counted());
        const int row = groupRow(QStringLiteral("Columns"));
        EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(row), QStringLiteral("300"));
        clickGroup(row);
        ASSERT_TRUE(testsupport::deliverQueued());
        EXPECT_TRUE(m_asked.empty());
        QStringList headings;
        for (int col = 0; col < m_window->LSTResults->ColumnCount(); ++col)
            headings << m_window->LSTResults->Heading(col);
        EXPECT_EQ(headings, c.headings);
        EXPECT_EQ(m_window->LSTResults->ListCount(), 300);
        m_window.reset();
        ASSERT_TRUE(db().GroupDeleteWithRelations(id));
        db().CommitDB();
    }
    EXPECT_EQ(db().SQLSelect(QStringLiteral("SELECT count(*) FROM urls"))->IdxField(1).IntegerValue(), 300);
}

// Groups whose counts work up to their time limit: the window shows at once, and a click lists a group while
// they are counted.
TEST_F(SpyWindowTest, TheWindowShowsAtOnceAndAnswersWhileSlowGroupsAreCounted)
{
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 800);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(db().GroupInsert(QStringLiteral("Slow %1").arg(i),
                                     QStringLiteral("length(printf('%.*c', 4000000 + (incomingLinks % 2) + %1, 'x')) > 0").arg(i),
                                     QStringLiteral("url")));
    db().CommitDB();
    open();
    EXPECT_TRUE(m_window->LSTGroups->CountsPending()) << "shown before the slow counts are known";
    clickGroup(groupRow(QStringLiteral("Big")));
    EXPECT_EQ(m_window->LSTResults->ListCount(), 49);
    EXPECT_TRUE(m_window->LSTGroups->CountsPending()) << "the click was taken while the slow groups were counted";
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(groupRow(QStringLiteral("Slow 4"))), QStringLiteral("?"));
    EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(groupRow(QStringLiteral("Big"))), QStringLiteral("49"));
}

// A smart group whose every row makes its condition build a 4 MB text once for each row at or after it: some 45,000
// texts, minutes of work on any machine, under a time limit of two minutes.
void insertSlowGroup(DBAnalyze &db, const QString &name, const QString &narrowing = {})
{
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 120000);
    ASSERT_TRUE(db.GroupInsert(name,
                               narrowing + QStringLiteral("(SELECT count(*) FROM urls AS a WHERE a.urlid >= urls.urlid AND "
                                                          "length(printf('%.*c', 4000000 + (a.incomingLinks % 2), 'x')) > 0) > 0"),
                               QStringLiteral("url,incomingLinks")));
    db.CommitDB();
}

// Selecting a slow group returns at once: the result list says it is being read and the window answers meanwhile.
// Its rows come when they are read; choosing another group stops the read, and the other group's rows come at once.
TEST_F(SpyWindowTest, ASlowGroupIsReadOffTheMainThreadAndAnotherChoiceStopsIt)
{
    insertSlowGroup(db(), QStringLiteral("Slow"));
    // The same work over the last five rows only: seconds.
    insertSlowGroup(db(), QStringLiteral("Last five"), QStringLiteral("urls.urlid > 295 AND "));
    open();
    ResultsList &list = *m_window->LSTResults;

    pressGroup(groupRow(QStringLiteral("Last five")));
    EXPECT_TRUE(m_window->isReading());
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.emptyText(), WNDSEOSpy::readingText());
    list.repaint(); // drawn from what the list holds: no query, no box
    ASSERT_TRUE(listed());
    EXPECT_EQ(list.ListCount(), 5);
    EXPECT_EQ(list.ColumnCount(), 2);
    EXPECT_EQ(list.emptyText(), QStringLiteral("No Rank Data Found"));

    pressGroup(groupRow(QStringLiteral("Slow")));
    EXPECT_EQ(list.emptyText(), WNDSEOSpy::readingText());
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->reader()->stepping(); }));
    bool fired = false;
    QTimer::singleShot(0, m_window.get(), [&fired] { fired = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return fired; }));
    EXPECT_TRUE(m_window->isReading()) << "the timer fired while the slow group was read";
    EXPECT_EQ(m_window->LSTGroups->GetSelectedGroup()->Name, QStringLiteral("Slow"));
    platform::MenuBar &bar = platform::MenuBar::instance();
    bar.enableItems();
    EXPECT_FALSE(bar.item(QStringLiteral("ExportCSV"))->Enabled()) << "an export would write the empty list";
    // A second click is taken meanwhile; the slow read gives way to it (it would hold the reader for minutes).
    clickGroup(groupRow(QStringLiteral("Big")));
    EXPECT_EQ(list.ListCount(), 49);
    EXPECT_EQ(list.ColumnCount(), 3);
    bar.enableItems();
    EXPECT_TRUE(bar.item(QStringLiteral("ExportCSV"))->Enabled());
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(m_asked.empty()) << "a stopped read is no failure of its group";
}

// Closing the window while a slow group is read stops the read: the window does not wait out its time limit.
TEST_F(SpyWindowTest, ClosingTheWindowStopsTheRunningRead)
{
    insertSlowGroup(db(), QStringLiteral("Slow"));
    open();
    pressGroup(groupRow(QStringLiteral("Slow")));
    ASSERT_TRUE(m_window->isReading());
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->reader()->stepping(); }));
    QElapsedTimer closing;
    closing.start();
    EXPECT_TRUE(m_window->close());
    m_window.reset();
    EXPECT_LT(closing.elapsed(), 60000) << "the close waited for the read's time limit of two minutes";
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(m_asked.empty());
}

// A commit of the project while a slow group is read, its read lock held far past the busy time-out: the read is
// stopped for it, so the commit is written without a box, and the read starts again after it.
// The window's close writes the groups' order and commits what is pending. The chooser keeps the project open after
// the window and its end would lose what the close could not write, so on a full disk the close and a quit are
// refused, one box each saying why; a close once space is back writes it all. The order alone fails at its first
// statement; beside a change left pending (a commit that met the full disk before) it fails at the commit.
TEST_F(SpyWindowTest, AWindowClosedOnAFullDiskStaysOpenWithItsChangesUntilACloseCanWriteThem)
{
    for (const bool leftPending : {false, true}) {
        SCOPED_TRACE(leftPending ? "beside a change left pending" : "the order alone");
        SmallDisk disk(4 << 20);
        if (!disk.ok()) {
            GTEST_SKIP() << disk.why().toStdString();
        }
        m_db = std::make_unique<DBAnalyze>();
        m_db->NewDB(QStringLiteral("spy.orvp"), platform::FolderItem(disk.path()));
        ASSERT_EQ(m_db->LastErrorCode(), 0);
        const qint64 url = addUrl({{QStringLiteral("url"), QStringLiteral("http://one.example/")}});
        for (const char *name : {"First", "Second", "Third"})
            ASSERT_TRUE(m_db->GroupInsert(QString::fromLatin1(name), {}, QStringLiteral("url")));
        ASSERT_TRUE(m_db->CommitDB());
        m_shared = std::shared_ptr<DBAnalyze>(std::move(m_db));
        open();
        if (leftPending) {
            ASSERT_TRUE(db().SQLExecute(QStringLiteral("UPDATE urls SET title = 'Kept' WHERE urlid = ?"), {url}));
        }
        disk.fillLeaving(0);
        ASSERT_TRUE(m_window->LSTGroups->MoveRow(groupRow(QStringLiteral("Third")), 1)); // as dragging it there
        m_asked.clear();

        EXPECT_FALSE(m_window->close());
        EXPECT_TRUE(m_window->isVisible());
        disk.fillLeaving(0); // what the failed writes gave back
        EXPECT_FALSE(platform::Window::quitApplication());
        EXPECT_TRUE(m_window->isVisible());
        ASSERT_EQ(m_asked.size(), 2u) << "one box for each";
        for (const platform::Dialogs::Request &box : m_asked)
            EXPECT_TRUE(box.explanation.contains(QStringLiteral("because the disk is full"))) << box.explanation.toStdString();
        EXPECT_EQ(db().HasPendingChanges(), leftPending);

        ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        EXPECT_TRUE(m_window->close());
        m_window.reset();
        EXPECT_FALSE(db().HasPendingChanges());
        EXPECT_EQ(m_asked.size(), 2u);
        m_shared.reset();
        platform::SQLiteDatabase file;
        file.SetDatabaseFile(disk.filePath(QStringLiteral("spy.orvp")));
        ASSERT_TRUE(file.Connect());
        std::unique_ptr<platform::RecordSet> rs = file.SQLSelect(QStringLiteral(
            "SELECT (SELECT group_concat(groupName, ',') FROM (SELECT groupName FROM groups ORDER BY sortOrder)),"
            " (SELECT title FROM urls WHERE urlid = ?)"), {url});
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->IdxField(1).StringValue(), QStringLiteral("Third,First,Second"));
        EXPECT_EQ(rs->IdxField(2).StringValue() == QLatin1String("Kept"), leftPending) << rs->IdxField(2).StringValue().toStdString();
    }
}

TEST_F(SpyWindowTest, ACommitDuringASlowReadIsWrittenAndTheReadGoesOn)
{
    insertSlowGroup(db(), QStringLiteral("Slow"));
    open();
    pressGroup(groupRow(QStringLiteral("Slow")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->reader()->stepping(); }));
    ASSERT_TRUE(db().SQLExecute(QStringLiteral("UPDATE urls SET incomingLinks = incomingLinks + 1 WHERE urlid = 251")));
    EXPECT_TRUE(db().CommitDB());
    EXPECT_TRUE(m_asked.empty()) << m_asked.front().message.toStdString();
    EXPECT_TRUE(m_window->isReading()) << "the read was handed over as done or failed";
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->reader()->stepping(); })) << "read again";
    clickGroup(groupRow(QStringLiteral("Big")));
    EXPECT_EQ(m_window->LSTResults->ListCount(), 50) << "the committed change (250 links to 251) is read";
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(m_asked.empty());
}

// A failed read of previous values leaves them unknown (no arrow), and they are read again once it succeeds.
TEST_F(SpyWindowTest, PreviousValuesThatCouldNotBeReadStayUnknown)
{
    db().SQLExecute(QStringLiteral("UPDATE urls SET facebookLikes=900, pre_facebookLikes=1200 WHERE urlid=251"));
    db().CommitDB();
    Preferences::setStringValue(QStringLiteral("Default_Columns"), QStringLiteral("url,facebookLikes"));
    open();
    ASSERT_TRUE(counted());
    ResultsList &list = *m_window->LSTResults;
    const int likes = list.GetColumnFromHeader(QStringLiteral("Facebook Likes"));
    const int row = list.GetRowWithID(251);
    ASSERT_GE(likes, 0);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(db().SQLExecute(QStringLiteral("ALTER TABLE urls RENAME COLUMN pre_facebookLikes TO pre_hidden")));
    db().CommitDB();
    m_asked.clear();
    EXPECT_EQ(list.changeDirection(row, likes), 0) << "unknown, not \"went up\" from 0";
    list.setScrollPosition(row);
    list.repaint();
    constexpr QRgb green = 0x11EE11, red = 0xEE1111;
    EXPECT_FALSE(cellHas(list, row, likes, green) || cellHas(list, row, likes, red)) << "no arrow while unknown";
    EXPECT_TRUE(m_asked.empty()) << "a paint opens no box";
    ASSERT_TRUE(db().SQLExecute(QStringLiteral("ALTER TABLE urls RENAME COLUMN pre_hidden TO pre_facebookLikes")));
    db().CommitDB();
    EXPECT_EQ(list.changeDirection(row, likes), -1);
    list.repaint();
    EXPECT_TRUE(cellHas(list, row, likes, red));
}

} // namespace

// Widths stored squeezed below their headings (a window closes with them so, and stores them): every column opens
// as wide as the header bar needs to draw its heading uncut beside the sort arrow, keeps that as its least width
// (a resize stops there, a column dragged elsewhere takes it along) and after a reload, and is stored so.
TEST_F(SpyWindowTest, EveryColumnStaysAsWideAsItsHeading)
{
    Preferences::setStringValue(QStringLiteral("Default_Columns"), QStringLiteral("url,domain,alexaRank,incomingLinks,outboundLinks"));
    Preferences::setStringValue(QStringLiteral("Default_Column_Widths"), QStringLiteral("50,50,50,50,50"));
    open();
    ResultsList &list = *m_window->LSTResults;
    // As the bar cuts a heading: the width less its margins, the sort arrow's room and the cell's offset.
    auto uncut = [&](int c, int width) {
        const int room = width - 10 - 12 - list.ColumnAlignmentOffset(c);
        return StringFunctions::TruncString(list.Heading(c), room, false, QStringLiteral("SmallSystem"), 0) == list.Heading(c);
    };
    auto headingsWhole = [&](const char *when) {
        SCOPED_TRACE(when);
        for (int c = 0; c < list.ColumnCount(); ++c) {
            SCOPED_TRACE(list.Heading(c).toStdString());
            EXPECT_TRUE(uncut(c, list.ColumnWidthActual(c))) << list.ColumnWidthActual(c);
            EXPECT_TRUE(uncut(c, list.MinWidthActual(c))) << list.MinWidthActual(c);
            EXPECT_GE(list.MinWidthActual(c), 50);
        }
    };
    headingsWhole("restored");
    // The catalogue's own width of a heading not shown before is kept to as well ("Facebook Shares": 75).
    m_window->EnableMenuItems();
    m_window->ColumnsColumns_Action(13);
    ASSERT_TRUE(listed());
    ASSERT_GE(list.GetColumnFromHeader(QStringLiteral("Facebook Shares")), 0);
    headingsWhole("reloaded");
    const QString second = list.Heading(1);
    const int w0 = list.ColumnWidthActual(0);
    m_window->cListHeaders1_ColumnStartDrag(1);
    m_window->cListHeaders1_ColumnDragging(w0 / 2, w0 / 2 - 20, 1, w0);
    m_window->cListHeaders1_ColumnEndDrag(1);
    ASSERT_EQ(list.Heading(0), second);
    headingsWhole("dragged");

    m_window->close();
    const QStringList widths = Preferences::StringValue(QStringLiteral("Default_Column_Widths"), {}).split(QLatin1Char(','));
    ASSERT_EQ(widths.size(), list.ColumnCount());
    for (int c = 0; c < list.ColumnCount(); ++c)
        EXPECT_TRUE(uncut(c, widths[c].toInt())) << list.Heading(c).toStdString();
}

namespace {



// A urls row with a title of its own (a long one).
void addUrlTo(DBAnalyze &db, const QString &title)
{
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("INSERT INTO urls (url, title, incomingLinks) VALUES ('http://long.example/', ?, 0)"),
                              {title}));
}

// The long title copied count times at once, as arguments of one call.
QString titleCopies(int count)
{
    QStringList copies;
    for (int k = 0; k < count; ++k)
        copies << QStringLiteral("upper(title) || '%1'").arg(k);
    return copies.join(QLatin1Char(','));
}

// The long title's row and "Parse", an honest group that holds 24 copies of it at once (some 370 MiB of the 1 GiB
// bound) and counts 301; the Library lists no title, whose read is no stored SQL's.
void addHeavyHonestGroup(DBAnalyze &db)
{
    Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kDefaultColumns), QStringLiteral("url,incomingLinks"));
    addUrlTo(db, QString(16000000, QLatin1Char('y')));
    ASSERT_TRUE(db.GroupInsert(QStringLiteral("Parse"), QStringLiteral("length(max(%1)) > 0").arg(titleCopies(24)), QStringLiteral("url")));
    db.CommitDB();
}

// A condition whose one row runs a long straight line of calls that SQLite looks at no interrupt between.
QString straightRun(int terms)
{
    QStringList calls;
    for (int i = 0; i < terms; ++i)
        calls << QStringLiteral("instr(title, 'z' || substr(url, 1, 0)) = 0");
    return calls.join(QStringLiteral(" AND "));
}

// A condition that only its time limit or a stop ends: its first row builds 4 MB texts without end, each in a few
// steps of SQLite's, so that the step limit too lies minutes of work away.
QString endlessCondition()
{
    return QStringLiteral("(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                          "WHERE length(printf('%.*c', 4000000 + x % 2, 'x')) > 0) SELECT count(*) FROM c) > 0");
}

} // namespace

// One row's straight run of calls (a 16 MB title, 400 calls a row) under the default ten-second limit, counted and read
// at once: a commit meanwhile is written without a box and at once, and the window closes at once.
TEST_F(SpyWindowTest, OneRowsStraightRunOfCallsHoldsNeitherACommitNorTheClose)
{
    addUrlTo(db(), QString(16000000, QLatin1Char('y')));
    ASSERT_TRUE(db().GroupInsert(QStringLiteral("Run"), straightRun(400), QStringLiteral("url,title")));
    db().CommitDB();
    open();
    pressGroup(groupRow(QStringLiteral("Run")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->reader()->stepping(); }));
    ASSERT_TRUE(m_window->LSTGroups->CountsPending());

    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(db().SQLExecute(QStringLiteral("UPDATE urls SET incomingLinks = 7 WHERE urlid = 1")));
    EXPECT_TRUE(db().CommitDB());
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_TRUE(m_asked.empty()) << m_asked.front().message.toStdString();

    ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->reader()->stepping(); })) << "read again";
    timer.restart();
    EXPECT_TRUE(m_window->close());
    m_window.reset();
    EXPECT_LT(timer.elapsed(), 500);
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(m_asked.empty());
}

// What stored conditions take is their process's, whatever the shape, never the window's: a count and a read of
// conditions that copy a 16 MB title 127 times at once, and a condition of 15 MB to parse. Each is stopped in words
// (a limit's failure); the window's memory grows by less than 300 MiB.
TEST_F(SpyWindowTest, AHungryConditionsMemoryIsItsProcesssNeverTheWindows)
{
    // The Library lists no title: its own read of the long one is no stored SQL's.
    Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kDefaultColumns), QStringLiteral("url,incomingLinks"));
    addUrlTo(db(), QString(16000000, QLatin1Char('y')));
    QStringList copies;
    for (int k = 0; k < 127; ++k)
        copies << QStringLiteral("upper(title) || '%1'").arg(k);
    ASSERT_TRUE(db().GroupInsert(QStringLiteral("Copies"), QStringLiteral("length(max(%1)) > 0").arg(copies.join(QLatin1Char(','))),
                                 QStringLiteral("url")));
    ASSERT_TRUE(db().GroupInsert(QStringLiteral("Copies too"),
                                 QStringLiteral("length(max(%1)) > 1").arg(copies.join(QLatin1Char(','))), QStringLiteral("url")));
    QString parse = QStringLiteral("urlid + 0 IN (0");
    for (int k = 1; k < 2000000; ++k)
        parse += QLatin1Char(',') + QString::number(k);
    parse += QLatin1Char(')');
    ASSERT_TRUE(db().GroupInsert(QStringLiteral("Parse"), parse, QStringLiteral("url")));
    parse.clear();
    db().CommitDB();
    testsupport::resetPeakMemory();
    const qint64 before = testsupport::statusKb("VmRSS:");
    open();
    pressGroup(groupRow(QStringLiteral("Copies too")));
    // Each hungry one fills a gigabyte in its process before it is stopped: room for a loaded machine.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !m_window->LSTGroups->CountsPending() && !m_window->isReading(); }, 120000));
    EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(groupRow(QStringLiteral("Copies"))), QStringLiteral("?"));
    // The window's processes share one bound: a parse counted while a hungry read took the rest may have been
    // stopped in the words of the others' hold. Counted again alone, it answers.
    const int parseRow = groupRow(QStringLiteral("Parse"));
    if (m_window->LSTGroups->GetCountForGroup(parseRow) != QLatin1String("301"))
        m_window->LSTGroups->GroupCountNeedsUpdate(m_window->LSTGroups->GetGroupID(parseRow));
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_window->LSTGroups->GetCountForGroup(parseRow) == QLatin1String("301"); }, 120000))
        << m_window->LSTGroups->GetCountForGroup(parseRow).toStdString();
    clickGroup(groupRow(QStringLiteral("Parse")));
    EXPECT_EQ(m_window->LSTResults->ListCount(), 301);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(testsupport::statusKb("VmHWM:") - before, 300 * 1024);
#else
    (void)before;
#endif
    ASSERT_TRUE(testsupport::deliverQueued());
    ASSERT_FALSE(m_asked.empty());
    for (const platform::Dialogs::Request &told : m_asked)
        EXPECT_TRUE(told.explanation.contains(QStringLiteral("needed more than"))
                    || told.explanation.contains(QLatin1String(platform::QueryMemory::kHeldByOthers)))
            << told.explanation.toStdString();
    EXPECT_TRUE(m_window->LSTGroups->KnownFailure(m_window->LSTGroups->GetGroup(parseRow).get()).isEmpty());
}

// Whatever a query process sends, a group's read keeps no more in the window than the project file can honestly
// give: rows without end, a batch of 16 million NULLs and texts of 16 million characters without end from a
// stand-in are refused in words as the condition's own failure, an end of 512 MiB is no answer; each is told once,
// naming the group, and remembered ("?"), and the window's memory stays within the bound of the answer's kind.
TEST_F(SpyWindowTest, AnAnswerPastWhatTheFileCanGiveIsTheGroupsOwnFailure)
{
    const testsupport::EnvironmentGuard program("ORVANTA_QUERY_PROGRAM", ORVANTA_FAKE_QUERY_PROGRAM);
    const qint64 bound = platform::QueryProcess::AnswerBound(db().DataBaseFile().NativePath());
    const qint64 characters = platform::QueryProcess::PayloadBound(db().DataBaseFile().NativePath());
    const struct
    {
        const char *mode;
        const char *told;
        qint64 most;
    } cases[] = {{"endless-rows", "its answer would take more than", bound},
                 {"null-frame", "its answer would take more than", bound},
                 {"endless-texts", "its answer would take more than", characters},
                 {"huge-end", "answered what is no answer", bound}};
    for (const auto &c : cases)
        ASSERT_TRUE(db().GroupInsert(QString::fromLatin1(c.mode), QStringLiteral("incomingLinks  > 250"), QStringLiteral("url")));
    db().CommitDB();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        const QString name = QString::fromLatin1(c.mode);
        const testsupport::EnvironmentGuard mode("ORVANTA_FAKE_QUERY", c.mode);
        m_asked.clear();
        open();
        ASSERT_TRUE(counted());
        const qint64 before = testsupport::statusKb("VmRSS:");
        testsupport::resetPeakMemory();
        pressGroup(groupRow(name));
        ASSERT_TRUE(listed());
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(testsupport::statusKb("VmHWM:") - before, (c.most >> 10) + 64 * 1024);
#else
        (void)before;
#endif
        ASSERT_TRUE(testsupport::waitUntil([&] { return !m_asked.empty(); }));
        ASSERT_TRUE(testsupport::deliverQueued());
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_TRUE(m_asked[0].message.contains(QChar(0x201C) + name + QChar(0x201D))) << m_asked[0].message.toStdString();
        EXPECT_TRUE(m_asked[0].explanation.startsWith(QStringLiteral("The condition could not be run: ")))
            << m_asked[0].explanation.toStdString();
        EXPECT_TRUE(m_asked[0].explanation.contains(QString::fromLatin1(c.told))) << m_asked[0].explanation.toStdString();
        EXPECT_EQ(m_window->LSTResults->ListCount(), 0);
        EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(groupRow(name)), QStringLiteral("?"));
        EXPECT_FALSE(m_window->LSTGroups->KnownFailure(m_window->LSTGroups->GetGroup(groupRow(name)).get()).isEmpty());
        m_window.reset();
    }
}

// The count and the read of one window share the bound: with the count of one hungry condition frozen while it
// holds a good part of it, the read of another gets only the rest and is stopped in words that say the others held
// it (not remembered), the window's query processes together within about the bound; let go, the count is stopped
// in the words of its own limit, and remembered.
TEST_F(SpyWindowTest, TheCountAndTheReadOfAWindowShareOneMemoryBound)
{
    Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kDefaultColumns), QStringLiteral("url,incomingLinks"));
    addUrlTo(db(), QString(16000000, QLatin1Char('y')));
    QStringList copies;
    for (int k = 0; k < 127; ++k)
        copies << QStringLiteral("upper(title) || '%1'").arg(k);
    for (const char *name : {"Copies", "Copies too"})
        ASSERT_TRUE(db().GroupInsert(QString::fromLatin1(name), QStringLiteral("length(max(%1)) > 0").arg(copies.join(QLatin1Char(','))),
                                     QStringLiteral("url")));
    db().CommitDB();
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 120000);
    const QString file = db().DataBaseFile().NativePath();
    open();
    // Frozen while it holds about a third of the bound (it fills the rest within a second or so): watched from a
    // thread of its own, so that a busy main thread does not let it fill more first.
    QList<pid_t> counting;
    std::atomic<bool> frozen = false;
    std::thread freezer([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (platform::QueryMemory::Charged(file) < (qint64(320) << 20) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        counting = testsupport::queryProcesses();
        for (const pid_t pid : counting)
            ::kill(pid, SIGSTOP);
        frozen = true;
    });
    const bool froze = testsupport::waitUntil([&] { return frozen.load(); }, 70000);
    freezer.join();
    ASSERT_TRUE(froze);
    ASSERT_GE(platform::QueryMemory::Charged(file), qint64(320) << 20);
    // The processes' peaks summed while the read runs: its process may end with its failure.
    qint64 together = 0;
    pressGroup(groupRow(QStringLiteral("Copies too")));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        qint64 sum = 0;
        for (const pid_t pid : testsupport::queryProcesses())
            sum += std::max<qint64>(testsupport::statusKb("VmHWM:", pid), 0);
        together = std::max(together, sum);
        return !m_window->isReading();
    }, 60000));
    EXPECT_EQ(m_window->LSTResults->emptyText(), QStringLiteral("This group could not be run."));
    ASSERT_TRUE(testsupport::deliverQueued());
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(m_asked.front().explanation.contains(QStringLiteral("the project's other queries held the memory it needed")))
        << m_asked.front().explanation.toStdString();
    EXPECT_TRUE(m_window->LSTGroups->KnownFailure(m_window->LSTGroups->GetGroup(groupRow(QStringLiteral("Copies too"))).get()).isEmpty());
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(together, (1024 + 128) * 1024) << together << " kB";
#endif
    for (const pid_t pid : counting)
        ::kill(pid, SIGCONT);
    ASSERT_TRUE(testsupport::waitUntil([this] { return !m_window->LSTGroups->CountsPending(); }, 120000));
    const FilterDetailsPtr frozenGroup = m_window->LSTGroups->GetGroup(groupRow(QStringLiteral("Copies")));
    EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(groupRow(QStringLiteral("Copies"))), QStringLiteral("?"));
    EXPECT_TRUE(m_window->LSTGroups->KnownFailure(frozenGroup.get()).contains(QStringLiteral("needed more than 1024 MiB")))
        << m_window->LSTGroups->KnownFailure(frozenGroup.get()).toStdString();
    ASSERT_TRUE(testsupport::deliverQueued());
    ASSERT_GE(m_asked.size(), 2u);
    for (std::size_t i = 1; i < m_asked.size(); ++i)
        EXPECT_TRUE(m_asked[i].explanation.contains(QStringLiteral("needed more than"))) << m_asked[i].explanation.toStdString();
}

// An honest group beside a hungry query of the same file (another window's, frozen while it holds most of the
// bound) is stopped, counted and read, in words that say the others held the memory, and is not remembered; the
// hungry one, let go, fails by its own limit, and at the next open the group is counted and read whole.
TEST_F(SpyWindowTest, AGroupStoppedWhileOthersHeldTheMemoryIsNotRememberedAndRunsAgain)
{
    addHeavyHonestGroup(db());
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 60000);
    const QString file = db().DataBaseFile().NativePath();
    open();
    const int parse = groupRow(QStringLiteral("Parse"));
    ASSERT_TRUE(counted());
    ASSERT_EQ(m_window->LSTGroups->GetCountForGroup(parse), QStringLiteral("301")) << "alone, it answers";
    QStringList made;
    for (int k = 1; k <= 127; ++k)
        made << QStringLiteral("printf('%.*c', %1, 'a')").arg(16777216 - k);
    platform::QueryProcess hungry(file);
    std::future<platform::QueryProcess::Result> held = std::async(std::launch::async, [&] {
        return hungry.Select(QStringLiteral("SELECT count(*) FROM urls WHERE length(max(%1)) > 0").arg(made.join(QLatin1Char(','))), {}, 0);
    });
    while (platform::QueryMemory::Charged(file) < (qint64(700) << 20))
        ASSERT_NE(held.wait_for(std::chrono::milliseconds(1)), std::future_status::ready) << "stopped before it held the bound";
    ASSERT_EQ(::kill(hungry.ProcessId(), SIGSTOP), 0);

    m_window->LSTGroups->GroupCountNeedsUpdate(m_window->LSTGroups->GetGroupID(parse));
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(parse), QStringLiteral("?"));
    clickGroup(parse);
    EXPECT_EQ(m_window->LSTResults->ListCount(), 0);
    ASSERT_TRUE(testsupport::deliverQueued());
    ASSERT_EQ(m_asked.size(), 2u) << "the count and the read";
    for (const platform::Dialogs::Request &told : m_asked)
        EXPECT_TRUE(told.explanation.contains(QStringLiteral("the project's other queries held the memory it needed"))
                    && told.explanation.contains(QStringLiteral("runs again")))
            << told.message.toStdString() << ": " << told.explanation.toStdString();
    EXPECT_TRUE(m_window->LSTGroups->KnownFailure(m_window->LSTGroups->GetGroup(parse).get()).isEmpty());

    ASSERT_EQ(::kill(hungry.ProcessId(), SIGCONT), 0);
    const platform::QueryProcess::Result own = held.get();
    EXPECT_TRUE(own.message.startsWith(QLatin1String("The query was stopped when it needed more than 1024 MiB"))) << own.message.toStdString();
    m_window->close();
    m_window.reset();
    m_asked.clear();
    open();
    EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(parse), QStringLiteral("\u2026")) << "asked again at the open";
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(parse), QStringLiteral("301"));
    clickGroup(parse);
    EXPECT_EQ(m_window->LSTResults->ListCount(), 301);
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(m_asked.empty()) << m_asked.front().explanation.toStdString();
}

// In one window: an honest group counted while the window's read of a hungry one holds most of
// the bound (frozen there) is held back, shows "?" and is not remembered; once the read ends (by its own limit) the
// group is counted again without a word from the user.
TEST_F(SpyWindowTest, ACountHeldBackByTheWindowsReadIsCountedAgainWhenTheReadEnds)
{
    addHeavyHonestGroup(db());
    ASSERT_TRUE(db().GroupInsert(QStringLiteral("Copies"), QStringLiteral("length(max(%1)) > 0").arg(titleCopies(127)),
                                 QStringLiteral("url")));
    db().CommitDB();
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 60000);
    const QString file = db().DataBaseFile().NativePath();
    open();
    const int parse = groupRow(QStringLiteral("Parse"));
    ASSERT_TRUE(testsupport::waitUntil([this] { return !m_window->LSTGroups->CountsPending(); }, 60000));
    ASSERT_EQ(m_window->LSTGroups->GetCountForGroup(parse), QStringLiteral("301"));
    ASSERT_TRUE(testsupport::deliverQueued());
    m_asked.clear(); // the count of Copies, past the bound alone
    // Remembered with the time limit it ran under: under another, Copies is read again.
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 59000);
    const QList<pid_t> idle = testsupport::queryProcesses();
    pressGroup(groupRow(QStringLiteral("Copies")));
    // Frozen from a thread of its own while the window's loop runs.
    std::atomic<pid_t> reading = -1;
    std::atomic<bool> frozen = false;
    std::thread freezer([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (platform::QueryMemory::Charged(file) < (qint64(700) << 20) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const pid_t pid : testsupport::queryProcesses())
            if (!idle.contains(pid) && ::kill(pid, SIGSTOP) == 0)
                reading = pid;
        frozen = true;
    });
    const bool froze = testsupport::waitUntil([&] { return frozen.load(); }, 70000);
    freezer.join();
    ASSERT_TRUE(froze);
    ASSERT_GT(reading, 0);
    ASSERT_GE(platform::QueryMemory::Charged(file), qint64(700) << 20);
    m_window->LSTGroups->GroupCountNeedsUpdate(m_window->LSTGroups->GetGroupID(parse));
    ASSERT_TRUE(testsupport::waitUntil([this] { return !m_window->LSTGroups->CountsPending(); }, 60000));
    EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(parse), QStringLiteral("?"));
    EXPECT_TRUE(m_window->LSTGroups->KnownFailure(m_window->LSTGroups->GetGroup(parse).get()).isEmpty());
    ::kill(reading, SIGCONT);
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->LSTGroups->GetCountForGroup(parse) == QLatin1String("301"); }, 60000))
        << m_window->LSTGroups->GetCountForGroup(parse).toStdString();
    ASSERT_TRUE(testsupport::deliverQueued());
    ASSERT_EQ(m_asked.size(), 2u) << "the held-back count and the read";
    EXPECT_TRUE(m_asked.front().explanation.contains(QStringLiteral("the project's other queries held the memory it needed")))
        << m_asked.front().explanation.toStdString();
    EXPECT_TRUE(m_asked.back().explanation.contains(QStringLiteral("needed more than 1024 MiB"))) << m_asked.back().explanation.toStdString();
}

// No slot of the file's shared bound is trusted: beside one whose process claims more than the bound, the largest
// charge or a negative one, the window counts and reads a group that needs a good part of the bound.
TEST_F(SpyWindowTest, ALyingSlotOfTheSharedBoundStopsNoHonestGroup)
{
    addHeavyHonestGroup(db());
    for (const std::int64_t lie : {std::int64_t(1) << 40, std::numeric_limits<std::int64_t>::max(), -(std::int64_t(1) << 40)}) {
        SCOPED_TRACE(lie);
        testsupport::LyingSlot liar(db().DataBaseFile().NativePath());
        ASSERT_TRUE(liar.mapped());
        liar.write(lie);
        open();
        ASSERT_TRUE(counted());
        const int parse = groupRow(QStringLiteral("Parse"));
        EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(parse), QStringLiteral("301"));
        clickGroup(parse);
        EXPECT_EQ(m_window->LSTResults->ListCount(), 301);
        ASSERT_TRUE(testsupport::deliverQueued());
        EXPECT_TRUE(m_asked.empty()) << m_asked.front().explanation.toStdString();
        m_window->close();
        m_window.reset();
    }
}

// A pattern as deep as SQLite takes recurses in its process, with room for it: counted. A process that crashes on
// a condition all the same (killed here by the signal a stack overflow raises) is told as a condition that could not
// be run, and the window goes on, its next read in a new process.
TEST_F(SpyWindowTest, AConditionThatCrashesItsProcessIsToldAndTheWindowGoesOn)
{
    QString deep = QStringLiteral("title LIKE '");
    for (int i = 0; i < 24999; ++i)
        deep += QStringLiteral("%a");
    deep += QLatin1Char('\'');
    ASSERT_TRUE(db().GroupInsert(QStringLiteral("Deep"), deep, QStringLiteral("url")));
    addUrlTo(db(), QString(16000000, QLatin1Char('y')));
    ASSERT_TRUE(db().GroupInsert(QStringLiteral("Run"), straightRun(400), QStringLiteral("url")));
    db().CommitDB();
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 60000);
    open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->LSTGroups->GetCountForGroup(groupRow(QStringLiteral("Deep"))) == QLatin1String("0"); }, 20000));
    pressGroup(groupRow(QStringLiteral("Run")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->reader()->stepping(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::queryProcesses().size() >= 2; })) << "a count and a read";
    for (const pid_t pid : testsupport::queryProcesses())
        ::kill(pid, SIGSEGV);
    ASSERT_TRUE(counted());
    ASSERT_TRUE(listed());
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(groupRow(QStringLiteral("Run"))), QStringLiteral("?"));
    EXPECT_EQ(m_window->LSTResults->emptyText(), QStringLiteral("This group could not be run."));
    ASSERT_FALSE(m_asked.empty());
    for (const platform::Dialogs::Request &told : m_asked)
        EXPECT_TRUE(told.explanation.contains(QStringLiteral("The condition could not be run")))
            << told.message.toStdString() << ": " << told.explanation.toStdString();
    clickGroup(groupRow(QStringLiteral("Big")));
    EXPECT_EQ(m_window->LSTResults->ListCount(), 49);
}

// Both processes killed outright (kill -9, as the system does when memory runs short) while a group is counted and
// read: told as stopped from outside, not as the condition's doing; a commit right after is written at once without a box
// (no lock of theirs is left to wait for), and the next count runs in a new process and counts what was committed.
TEST_F(SpyWindowTest, ProcessesKilledMidCountAndMidReadLeaveTheCommitAndTheNextCountWhole)
{
    ASSERT_TRUE(db().GroupInsert(QStringLiteral("Run"), endlessCondition(), QStringLiteral("url")));
    db().CommitDB();
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 60000);
    open();
    ASSERT_TRUE(countedAllBut(QStringLiteral("Run")));
    ASSERT_EQ(m_window->LSTGroups->GetCountForGroup(groupRow(QStringLiteral("Run"))), QStringLiteral("\u2026"));
    pressGroup(groupRow(QStringLiteral("Run")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->reader()->stepping(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::queryProcesses().size() >= 2; })) << "a count and a read";
    ASSERT_TRUE(signalEachAtWork(SIGKILL));
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(groupRow(QStringLiteral("Run"))), QStringLiteral("?"));
    ASSERT_FALSE(m_asked.empty());
    for (const platform::Dialogs::Request &told : m_asked)
        EXPECT_TRUE(told.explanation.contains(QStringLiteral("It was stopped from outside Orvanta before it finished")))
            << told.message.toStdString() << ": " << told.explanation.toStdString();
    EXPECT_TRUE(m_window->LSTGroups->KnownFailure(m_window->LSTGroups->GetGroup(groupRow(QStringLiteral("Run"))).get()).isEmpty());
    m_asked.clear();

    // No busy time-out: a lock still held on the file fails the change or its commit at once, rather than being waited out.
    db().LinksDb()->SetBusyTimeout(0);
    ASSERT_TRUE(db().SQLExecute(QStringLiteral("UPDATE urls SET incomingLinks = 999 WHERE urlid = 1")));
    EXPECT_TRUE(db().CommitDB());
    db().LinksDb()->SetBusyTimeout(platform::SQLiteDatabase::kDefaultBusyTimeout);
    const int big = groupRow(QStringLiteral("Big"));
    m_window->LSTGroups->GroupCountNeedsUpdate(m_window->LSTGroups->GetGroupID(big));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->LSTGroups->GetCountForGroup(big) == QLatin1String("50"); }, 20000))
        << m_window->LSTGroups->GetCountForGroup(big).toStdString();
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(m_asked.empty()) << m_asked.front().message.toStdString();
}

// A logout or a shutdown signals every process of the session: the processes that count and read a group,
// ended so mid-count and mid-read, are told as stopped from outside, not as the condition's doing. Nothing is
// remembered: the count shows "?" now and is asked again at the next open.
TEST_F(SpyWindowTest, ASignalFromOutsideMidCountAndMidReadIsAStopAndTheGroupIsCountedAgain)
{
    ASSERT_TRUE(db().GroupInsert(QStringLiteral("Run"), endlessCondition(), QStringLiteral("url")));
    db().CommitDB();
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 60000);
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        m_asked.clear();
        open();
        const int run = groupRow(QStringLiteral("Run"));
        ASSERT_EQ(m_window->LSTGroups->GetCountForGroup(run), QStringLiteral("\u2026")) << "asked for at the open";
        ASSERT_TRUE(countedAllBut(QStringLiteral("Run")));
        ASSERT_EQ(m_window->LSTGroups->GetCountForGroup(run), QStringLiteral("\u2026")) << "counted until its limit or a stop";
        pressGroup(run);
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->reader()->stepping(); }));
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::queryProcesses().size() >= 2; })) << "a count and a read";
        ASSERT_TRUE(signalEachAtWork(signal));
        ASSERT_TRUE(testsupport::deliverQueued());
        EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(run), QStringLiteral("?"));
        ASSERT_EQ(m_asked.size(), 2u) << "the count and the read";
        for (const platform::Dialogs::Request &told : m_asked)
            EXPECT_TRUE(told.explanation.contains(QStringLiteral("It was stopped from outside Orvanta before it finished")))
                << told.message.toStdString() << ": " << told.explanation.toStdString();
        EXPECT_TRUE(m_window->LSTGroups->KnownFailure(m_window->LSTGroups->GetGroup(run).get()).isEmpty());
        m_window->close();
        m_window.reset();
    }
}

// A count whose process is held stopped from outside (SIGSTOP) does none of the work its time limit charges: when
// the limit passes it is told as stopped from outside, not as the condition's limit, nothing is remembered, and the
// next open counts it again. So too when it is let go before the limit's end, too late to do half its work: it wakes
// past its limit, held up, not slow.
TEST_F(SpyWindowTest, ACountHeldStoppedPastItsLimitIsAStopAndIsCountedAgain)
{
    addUrlTo(db(), QString(16000000, QLatin1Char('y')));
    ASSERT_TRUE(db().GroupInsert(QStringLiteral("Run"), straightRun(400), QStringLiteral("url")));
    db().CommitDB();
    // Room for the stop to land inside the limit on a loaded machine.
    constexpr int kLimitMs = 4000;
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), kLimitMs);
    for (const bool letGo : {false, true}) {
        SCOPED_TRACE(letGo ? "let go before the limit's end" : "held past the limit");
        m_asked.clear();
        open();
        const int run = groupRow(QStringLiteral("Run"));
        // The other groups first, so that the stop lands in the count of Run.
        ASSERT_TRUE(countedAllBut(QStringLiteral("Run")));
        ASSERT_EQ(m_window->LSTGroups->GetCountForGroup(run), QStringLiteral("\u2026"));
        const QList<pid_t> counting = testsupport::queryProcesses();
        ASSERT_FALSE(counting.isEmpty());
        for (const pid_t pid : counting)
            ::kill(pid, SIGSTOP);
        if (letGo) {
            // Stopped for three quarters of the limit: the count's own work stays well below half of it.
            QElapsedTimer stopped;
            stopped.start();
            ASSERT_TRUE(testsupport::waitUntil([&] { return stopped.hasExpired(kLimitMs * 3 / 4); }, kLimitMs));
            for (const pid_t pid : counting)
                ::kill(pid, SIGCONT);
        }
        ASSERT_TRUE(counted());
        ASSERT_TRUE(testsupport::deliverQueued());
        EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(run), QStringLiteral("?"));
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_TRUE(m_asked.front().explanation.contains(QStringLiteral("It was stopped from outside Orvanta before it finished")))
            << m_asked.front().explanation.toStdString();
        EXPECT_TRUE(m_window->LSTGroups->KnownFailure(m_window->LSTGroups->GetGroup(run).get()).isEmpty());
        m_window->close();
        m_window.reset();
        for (const pid_t pid : counting)
            ::kill(pid, SIGCONT); // any left idle
        open();
        EXPECT_EQ(m_window->LSTGroups->GetCountForGroup(groupRow(QStringLiteral("Run"))), QStringLiteral("\u2026")) << "asked again at the open";
        m_window->close(); // before that count meets its limit and is remembered
        m_window.reset();
    }
}
