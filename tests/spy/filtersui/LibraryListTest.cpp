#include "../SpyProject.h"

#include <spy/filters/GroupFailure.h>
#include <spy/filters/SpyQuery.h>
#include <spy/filtersui/WNDFilterWindow.h>
#include <spy/filtersui/cLibraryListbox.h>

#include <tests/support/ChildRun.h>
#include <tests/support/HiddenArm.h>
#include <tests/support/LocalHttpServer.h>
#include <tests/support/ProcessMemory.h>
#include <tests/support/QueryProcesses.h>
#include <tests/support/SQLiteProbe.h>

#include <platform/QueryMemory.h>
#include <platform/ui/TextField.h>
#include <platform/ui/Window.h>

#include <foundation/PreferenceKeys.h>

#include <QApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <signal.h>

namespace {

class LibraryListTest : public SpyProject
{
protected:
    void SetUp() override
    {
        SpyProject::SetUp();
        for (int i = 0; i < 10; ++i)
            addUrl({{QStringLiteral("url"), QStringLiteral("http://u%1.example/").arg(i)}, {QStringLiteral("pageRank"), i}});
        ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Friends"), {}, QStringLiteral("url")));
        m_plain = m_db->LastRowID();
        m_db->GroupAddDomainToGroup(1, m_plain);
        m_db->GroupAddDomainToGroup(2, m_plain);
        m_db->GroupAddDomainToGroup(3, m_plain);
        ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Strong"), QStringLiteral("pageRank  > 6"), QStringLiteral("url,pageRank")));
        m_smart = m_db->LastRowID();
        m_db->CommitDB();
        open();
    }
    void TearDown() override
    {
        m_list.reset();
        platform::Window::setModalRunner({});
        SpyProject::TearDown();
    }

    void open()
    {
        m_list = std::make_unique<cLibraryListbox>();
        m_list->resize(200, 300);
        m_list->onGetDb = [this] { return m_db.get(); };
        m_list->onGroupSelected = [this](FilterDetailsPtr g) { m_selected.push_back(g ? g->Name : QStringLiteral("<library>")); };
        m_list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_list.get()));
    }
    // Waits until the counts asked for are known.
    bool counted() { return testsupport::waitUntil([this] { return !m_list->CountsPending(); }, 20000); }
    void clickRow(int row)
    {
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(60, row * m_list->GetRowHeight() + 5));
    }
    QStringList names()
    {
        QStringList out;
        for (int r = 0; r < m_list->ListCount(); ++r)
            out << m_list->Cell(r, 0);
        return out;
    }

    qint64 m_plain = 0, m_smart = 0;
    std::unique_ptr<cLibraryListbox> m_list;
    std::vector<QString> m_selected;
};

TEST_F(LibraryListTest, RowsAndBadgesCountEachKindOfGroup)
{
    ASSERT_TRUE(counted());
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Library"), QStringLiteral("Friends"), QStringLiteral("Strong")}));
    EXPECT_EQ(m_list->GetCountForGroup(0), QStringLiteral("10"));
    EXPECT_EQ(m_list->GetCountForGroup(1), QStringLiteral("3"));
    EXPECT_EQ(m_list->GetCountForGroup(2), QStringLiteral("3"));
    EXPECT_TRUE(m_list->isSmartGroup(2));
    EXPECT_FALSE(m_list->isSmartGroup(1));
    EXPECT_EQ(m_list->GetGroupID(0), -1);
    EXPECT_EQ(m_list->GetGroupID(2), m_smart);

    // Counts are kept until they are marked stale; they count what the file holds.
    addUrl({{QStringLiteral("url"), QStringLiteral("http://new.example/")}, {QStringLiteral("pageRank"), 9}});
    m_db->CommitDB();
    EXPECT_EQ(m_list->GetCountForGroup(2), QStringLiteral("3"));
    m_list->GroupCountNeedsUpdate();
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_list->GetCountForGroup(2), QStringLiteral("4"));
    EXPECT_EQ(m_list->GetCountForGroup(0), QStringLiteral("11"));

    // A drop onto the plain group recounts that group alone.
    m_db->GroupAddDomainToGroup(4, m_plain);
    addUrl({{QStringLiteral("url"), QStringLiteral("http://newer.example/")}, {QStringLiteral("pageRank"), 8}});
    m_db->CommitDB();
    m_list->GroupCountNeedsUpdate(m_plain);
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_list->GetCountForGroup(1), QStringLiteral("4"));
    EXPECT_EQ(m_list->GetCountForGroup(2), QStringLiteral("4"));
    EXPECT_EQ(m_list->GetCountForGroup(0), QStringLiteral("11"));

    clickRow(2);
    clickRow(0);
    EXPECT_EQ(m_selected, (std::vector<QString>{QStringLiteral("Strong"), QStringLiteral("<library>")}));

    // The old group texts.
    EXPECT_EQ(m_list->GetGroupCountSQL(2), QStringLiteral("SELECT count(urlid) FROM urls WHERE pageRank  > 6"));
    EXPECT_EQ(m_list->GetSQLForGroup(m_list->GetGroup(2).get()),
              QStringLiteral("SELECT urlid,url,pageRank FROM urls WHERE (pageRank  > 6)"));
}

TEST_F(LibraryListTest, ReturnRenamesWithTypingAndTheNameIsStored)
{
    clickRow(1);
    QTest::keyClick(m_list->viewport(), Qt::Key_Return);
    platform::TextField *editor = m_list->ActiveCell();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedText(), QStringLiteral("Friends"));
    QTest::keyClicks(editor, QStringLiteral("Family"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(m_list->Cell(1, 0), QStringLiteral("Family"));
    EXPECT_EQ(m_list->GetGroup(1)->Name, QStringLiteral("Family"));
    EXPECT_EQ(value(QStringLiteral("SELECT groupName FROM groups WHERE groupid=?"), {m_plain}).toString(), QStringLiteral("Family"));

    // Return on the Library does nothing.
    clickRow(0);
    QTest::keyClick(m_list->viewport(), Qt::Key_Return);
    EXPECT_EQ(m_list->ActiveCell(), nullptr);
}

TEST_F(LibraryListTest, DeleteAsksAndRemovesTheGroupWithItsMembers)
{
    clickRow(1);
    m_answers.push_back(platform::Dialogs::Button::Cancel);
    QTest::keyClick(m_list->viewport(), Qt::Key_Backspace);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, QStringLiteral("Are you sure you want to delete the selected group?"));
    EXPECT_EQ(m_list->ListCount(), 3);

    QTest::keyClick(m_list->viewport(), Qt::Key_Backspace);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Library"), QStringLiteral("Strong")}));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM groupRelations")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM groups WHERE groupid=?"), {m_plain}).toInt(), 0);
    EXPECT_EQ(m_list->ListIndex(), 1); // the row that took its place

    // The Library is never removed.
    clickRow(0);
    m_list->RemoveSelectedGroup();
    EXPECT_EQ(m_list->ListCount(), 2);
    EXPECT_EQ(m_asked.size(), 2u);
}

TEST_F(LibraryListTest, AGroupIsListedOnlyOnceStoredAndTheOrderIsKeptAfterClose)
{
    auto fresh = std::make_shared<FilterDetails>(QStringLiteral("Fresh"), false, QStringList{}, QString());
    ASSERT_TRUE(m_list->AddGroup(fresh, true));
    EXPECT_GT(fresh->ID, 0);
    EXPECT_EQ(m_list->ListCount(), 4);

    EXPECT_FALSE(m_list->MoveRow(0, 2));
    EXPECT_FALSE(m_list->MoveRow(3, 0));
    // Dragging "Fresh" (row 3) up onto row 1; dragging the Library, or a row onto it, moves nothing.
    auto drag = [this](int from, int to) {
        const int rh = m_list->GetRowHeight();
        QTest::mousePress(m_list->viewport(), Qt::LeftButton, {}, QPoint(60, from * rh + 5));
        QTest::mouseMove(m_list->viewport(), QPoint(60, (from + to) * rh / 2 + 5));
        QTest::mouseMove(m_list->viewport(), QPoint(60, to * rh + 5));
        QTest::mouseRelease(m_list->viewport(), Qt::LeftButton, {}, QPoint(60, to * rh + 5));
    };
    drag(0, 2);
    drag(2, 0);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Library"), QStringLiteral("Friends"), QStringLiteral("Strong"),
                                     QStringLiteral("Fresh")}));
    drag(3, 1);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Library"), QStringLiteral("Fresh"), QStringLiteral("Friends"),
                                     QStringLiteral("Strong")}));
    m_list->close();
    m_list.reset();
    open();
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Library"), QStringLiteral("Fresh"), QStringLiteral("Friends"),
                                     QStringLiteral("Strong")}));

    // A failed insert lists nothing.
    m_db->setInHibitMsgBox(true);
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON groups BEGIN SELECT RAISE(ABORT, 'no'); END")));
    m_db->CommitDB();
    auto refused = std::make_shared<FilterDetails>(QStringLiteral("Refused"), false, QStringList{}, QString());
    EXPECT_FALSE(m_list->AddGroup(refused, true));
    EXPECT_EQ(m_list->ListCount(), 4);
    EXPECT_EQ(refused->ID, 0);
}

TEST_F(LibraryListTest, ResultRowsHighlightPlainGroupsOnly)
{
    platform::DragItem rows;
    rows.addText(QStringLiteral("1,2,"));
    rows.addRawData(QStringLiteral("QDRG"), QByteArray("1,2,"));
    platform::DragItem text;
    text.addText(QStringLiteral("1,2,"));
    struct Case
    {
        int row;
        platform::DragItem *item;
        bool refused;
    };
    const Case cases[] = {{1, &rows, false}, {2, &rows, true}, {0, &rows, true}, {-1, &rows, true}, {1, &text, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // The list's own answer, as a drag over the row asks it.
        EXPECT_EQ(m_list->PreventHighlightOnDragOver(c.row, *c.item), c.refused);
    }
}

TEST_F(LibraryListTest, EditingASmartGroupStoresNameConditionAndColumns)
{
    platform::Window::setModalRunner([](platform::Window &sheet) {
        auto &editor = dynamic_cast<WNDFilterWindow &>(sheet);
        EXPECT_EQ(editor.txtContent(0)->Text(), QStringLiteral("6"));
        editor.txtContent(0)->setText(QStringLiteral("8"));
        editor.txtFilterName->setText(QStringLiteral("Stronger"));
        QTest::mouseClick(editor.PushButton1, Qt::LeftButton);
    });
    clickRow(2);
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(60, 2 * m_list->GetRowHeight() + 5));
    EXPECT_EQ(m_list->Cell(2, 0), QStringLiteral("Stronger"));
    EXPECT_EQ(m_list->GetGroup(2)->SQL, QStringLiteral("pageRank  > 8"));
    EXPECT_EQ(value(QStringLiteral("SELECT groupSql FROM groups WHERE groupid=?"), {m_smart}).toString(),
              QStringLiteral("pageRank  > 8"));
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_list->GetCountForGroup(2), QStringLiteral("1"));
    EXPECT_EQ(m_selected.back(), QStringLiteral("Stronger"));
}

TEST_F(LibraryListTest, AConditionReadInPartStaysStoredUnlessOkIsPressed)
{
    const QString foreign = QStringLiteral("pageRank  > 6 OR length(url) > 200");
    m_list->GetGroup(2)->SQL = foreign;
    platform::Window::setModalRunner([](platform::Window &sheet) {
        auto &editor = dynamic_cast<WNDFilterWindow &>(sheet);
        EXPECT_EQ(editor.rowCount(), 1);
        QTest::mouseClick(editor.PushButton2, Qt::LeftButton);
    });
    m_list->EditFilter(2);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(m_asked[0].explanation.contains(QStringLiteral("length(url) > 200")));
    EXPECT_EQ(m_asked[0].parent, m_list.get()) << "over the window that opens the editor, which is not shown yet";
    EXPECT_EQ(m_list->GetGroup(2)->SQL, foreign);
    // It runs as stored, under the read-only authorizer, and counts what the text says.
    EXPECT_TRUE(SpyQuery(m_list->GetGroup(2).get()).isStored());
    m_list->GroupCountNeedsUpdate();
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_list->GetCountForGroup(2), QStringLiteral("3"));
}

} // namespace

// A stored condition that cannot be counted runs when the list opens, off the main thread and not in a paint:
// its badge shows "?", the failure is told once the counts are known, naming the group and its cause in words,
// and paints and recounts neither run it nor tell it again. A changed condition is counted.
TEST_F(LibraryListTest, AGroupThatCannotBeCountedShowsUnknownAndIsToldOnce)
{
    ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Broken"), QStringLiteral("pageRank <<< 3"), QStringLiteral("url")));
    m_db->CommitDB();
    m_list.reset();
    m_asked.clear();
    open();
    ASSERT_EQ(m_list->ListCount(), 4);
    ASSERT_TRUE(counted());
    ASSERT_TRUE(testsupport::deliverQueued());
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, QStringLiteral("The group \u201CBroken\u201D could not be counted."));
    EXPECT_TRUE(m_asked[0].explanation.startsWith(QStringLiteral("SQLite cannot read its query: near \"<\": syntax error.")))
        << m_asked[0].explanation.toStdString();
    EXPECT_TRUE(m_asked[0].explanation.contains(QStringLiteral("pageRank <<< 3"))) << m_asked[0].explanation.toStdString();
    EXPECT_FALSE(m_asked[0].explanation.contains(QStringLiteral("SELECT"))) << "the statement is the program's own";
    EXPECT_EQ(m_asked[0].parent, m_list.get());
    EXPECT_EQ(m_list->GetCountForGroup(3), QStringLiteral("?"));
    EXPECT_EQ(m_list->GetCountForGroup(2), QStringLiteral("3"));

    for (int i = 0; i < 3; ++i) {
        m_list->viewport()->repaint();
        m_list->GroupCountNeedsUpdate();
        EXPECT_EQ(m_list->GetCountForGroup(3), QStringLiteral("?")) << "not asked again";
    }
    ASSERT_TRUE(counted());
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_list->GetCountForGroup(3), QStringLiteral("?"));

    m_list->UpdateGroup(m_list->GetGroup(3), 3, QStringLiteral("pageRank  < 3"), QStringLiteral("url"), QStringLiteral("Weak"));
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_list->GetCountForGroup(3), QStringLiteral("3"));
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(m_asked.size(), 1u);
}

// Groups whose conditions work up to their time limit: the list shows at once with its badges waiting, and takes
// clicks while they are counted; the counts show as they come, and the failures are told in one box.
TEST_F(LibraryListTest, OpensAtOnceAndAnswersWhileSlowGroupsAreCounted)
{
    // Each stops at its limit, a tenth of a second or so late.
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 800);
    for (int i = 10; i < 400; ++i)
        addUrl({{QStringLiteral("url"), QStringLiteral("http://u%1.example/").arg(i)}, {QStringLiteral("pageRank"), 0}});
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Slow %1").arg(i),
                                      QStringLiteral("length(printf('%.*c', 4000000 + (pageRank % 2) + %1, 'x')) > 0").arg(i),
                                      QStringLiteral("url")));
    m_db->CommitDB();
    m_list.reset();
    m_asked.clear();
    open();
    ASSERT_EQ(m_list->ListCount(), 8);
    EXPECT_TRUE(m_list->CountsPending()) << "the list is shown before its slow counts are known";
    EXPECT_EQ(m_list->GetCountForGroup(3), QStringLiteral("\u2026"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_list->GetCountForGroup(0) == QLatin1String("400"); }, 5000));
    clickRow(2);
    EXPECT_EQ(m_selected, std::vector<QString>{QStringLiteral("Strong")});
    EXPECT_TRUE(m_list->CountsPending()) << "the click was taken while the slow groups were counted";

    ASSERT_TRUE(counted());
    ASSERT_TRUE(testsupport::deliverQueued());
    for (int row = 3; row < 8; ++row)
        EXPECT_EQ(m_list->GetCountForGroup(row), QStringLiteral("?"));
    EXPECT_EQ(m_list->GetCountForGroup(2), QStringLiteral("3"));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, QStringLiteral("5 groups could not be counted."));
    EXPECT_TRUE(m_asked[0].explanation.contains(QStringLiteral("It asked for too much work and was stopped.")))
        << m_asked[0].explanation.toStdString();
}

// A group that failed is remembered with its condition in the project: the next open, by this program or a
// later one, neither runs it nor tells it again, until its condition changes.
TEST_F(LibraryListTest, AFailedGroupIsNotRunAgainAtTheNextOpen)
{
    ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Broken"), QStringLiteral("pageRank <<< 3"), QStringLiteral("url")));
    m_db->CommitDB();
    m_list.reset();
    open();
    ASSERT_TRUE(counted());
    ASSERT_TRUE(testsupport::deliverQueued());
    ASSERT_EQ(m_asked.size(), 1u);

    for (const bool sameProgram : {true, false}) {
        SCOPED_TRACE(sameProgram);
        m_list->close();
        m_list.reset();
        if (!sameProgram) {
            // A fresh start: the project read again from its file.
            const platform::FolderItem file = m_db->DataBaseFile();
            m_db.reset();
            m_db = std::make_unique<DBAnalyze>();
            m_db->NewDB(file);
            ASSERT_EQ(m_db->LastErrorCode(), 0);
        }
        m_asked.clear();
        open();
        EXPECT_EQ(m_list->GetCountForGroup(3), QStringLiteral("?")) << "not asked for";
        ASSERT_TRUE(counted());
        ASSERT_TRUE(testsupport::deliverQueued());
        EXPECT_TRUE(m_asked.empty()) << "not run, so not told";
        EXPECT_EQ(m_list->KnownFailure(m_list->GetGroup(3).get()).left(28), QStringLiteral("SQLite cannot read its query"));
    }

    // Changed in the file (by an older copy, say): counted again.
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("UPDATE groups SET groupSql='pageRank  < 3' WHERE groupName='Broken'")));
    m_db->CommitDB();
    m_list->close();
    m_list.reset();
    open();
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_list->GetCountForGroup(3), QStringLiteral("3"));
    EXPECT_TRUE(m_list->KnownFailure(m_list->GetGroup(3).get()).isEmpty());
}


// A condition that closes the statement's parenthesis and adds rows of its own (40 of 16 MB), hides that arm behind a
// parameter in any spelling, or holds a "?" that would take a narrowing's value, is refused in words before it runs,
// as the window opens, and remembered as its own failure; ones whose ") UNION ALL", "--", "@a(" stand in literals,
// comments and a subquery, or that hold a CASE, are counted true.
TEST_F(LibraryListTest, AConditionThatIsNotOneExpressionIsRefusedInWordsAndRemembered)
{
    struct Refused
    {
        QString condition;
        QString cause;
    };
    std::vector<Refused> refused{
        {QStringLiteral("0) UNION ALL SELECT printf('%.*c',16000000,'x') FROM (WITH RECURSIVE c(x) AS "
                        "(SELECT 1 UNION ALL SELECT x+1 FROM c LIMIT 40) SELECT x FROM c) WHERE (1"),
         QStringLiteral("Its condition is not one expression: it closes a parenthesis it did not open.")},
        {QStringLiteral("pageRank >= 0 AND (? IS NULL OR 1)"),
         QStringLiteral("Its condition is not one expression: it holds a parameter (?), and a stored condition carries "
                        "no values.")}};
    for (const QString &arm : testsupport::hiddenArms())
        refused.push_back({arm, testsupport::hiddenArmRefusal(arm)});
    std::vector<qint64> ids;
    for (std::size_t i = 0; i < refused.size(); ++i) {
        ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Added%1").arg(i), refused[i].condition, QStringLiteral("url")));
        ids.push_back(m_db->LastRowID());
    }
    const std::pair<QString, QString> honest[] = {
        {QStringLiteral("url != ') UNION ALL SELECT 1 -- ' AND urlid IN (SELECT urlid FROM urls WHERE pageRank > 7 UNION "
                        "ALL SELECT 1)"),
         QStringLiteral("3")},
        {QStringLiteral("url = '@a(/*)' OR CASE WHEN pageRank > 7 THEN 1 ELSE 0 END /* ) UNION @a( */ -- ?\n"),
         QStringLiteral("2")},
    };
    for (std::size_t i = 0; i < std::size(honest); ++i)
        ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Honest%1").arg(i), honest[i].first, QStringLiteral("url")));
    m_db->CommitDB();
    m_list.reset();
    m_asked.clear();
    testsupport::resetPeakMemory();
    const qint64 before = testsupport::statusKb("VmRSS:");
    open();
    ASSERT_TRUE(counted());
    ASSERT_TRUE(testsupport::deliverQueued());
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(testsupport::statusKb("VmHWM:") - before, 300 * 1024);
#else
    (void)before;
#endif
    const auto rowOf = [this](const QString &name) { return int(names().indexOf(name)); };
    for (std::size_t i = 0; i < std::size(honest); ++i)
        EXPECT_EQ(m_list->GetCountForGroup(rowOf(QStringLiteral("Honest%1").arg(i))), honest[i].second) << i;
    // One box names them all, each with its cause and its condition.
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, QStringLiteral("%1 groups could not be counted.").arg(refused.size()));
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i].condition.left(8).toStdString());
        const int row = rowOf(QStringLiteral("Added%1").arg(i));
        EXPECT_EQ(m_list->GetCountForGroup(row), QStringLiteral("?"));
        EXPECT_TRUE(m_asked[0].explanation.contains(QStringLiteral("\u201CAdded%1\u201D: ").arg(i) + refused[i].cause
                                                    + QStringLiteral("\n\nIts condition: ") + refused[i].condition))
            << m_asked[0].explanation.toStdString();
        EXPECT_EQ(m_list->KnownFailure(m_list->GetGroup(row).get()), refused[i].cause);
        EXPECT_FALSE(m_db->GetOption(QStringLiteral("groupFailure_%1").arg(ids[i])).isEmpty());
    }

    // Remembered as a syntax error is: neither run nor told at the next open or a recount.
    m_list->close();
    m_list.reset();
    m_asked.clear();
    open();
    m_list->GroupCountNeedsUpdate();
    ASSERT_TRUE(counted());
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(m_asked.empty());
    for (std::size_t i = 0; i < refused.size(); ++i) {
        const int row = rowOf(QStringLiteral("Added%1").arg(i));
        EXPECT_EQ(m_list->GetCountForGroup(row), QStringLiteral("?"));
        EXPECT_EQ(m_list->KnownFailure(m_list->GetGroup(row).get()), refused[i].cause);
    }
}

// A commit of the project while a count reads the file for far longer than the busy time-out (a slow condition
// under a long limit): the count is stopped for it, so the commit is written without a box, and the count comes
// after it, counting what was committed.
TEST_F(LibraryListTest, ACommitDuringASlowCountIsWrittenAndTheCountStillComes)
{
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 30 * 60 * 1000);
    // Rows of pageRank -1 each pad their URL to 4 MB, some milliseconds a row: thousands take far longer than the
    // busy time-out.
    QList<qint64> slow;
    for (int i = 0; i < 3000; ++i)
        slow << addUrl({{QStringLiteral("url"), QStringLiteral("http://slow%1.example/").arg(i)}, {QStringLiteral("pageRank"), -1}});
    ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Slow"), QStringLiteral("pageRank < 0 AND length(printf('%4000000s', url)) > 0"),
                                  QStringLiteral("url")));
    ASSERT_TRUE(m_db->CommitDB());
    m_list.reset();
    open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_list->GetCountForGroup(2) == QLatin1String("3"); }, 10000));
    const QString path = m_db->DataBaseFile().NativePath();
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::fileIsLocked(path); }, 10000)) << "the slow group is being counted";
    ASSERT_EQ(m_list->GetCountForGroup(3), QStringLiteral("\u2026"));

    // All but three fast now.
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("UPDATE urls SET pageRank = 0 WHERE urlid >= ?"), {slow.at(3)}));
    EXPECT_TRUE(m_db->CommitDB());
    EXPECT_TRUE(m_asked.empty()) << m_asked.front().explanation.toStdString();
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_list->GetCountForGroup(3), QStringLiteral("3"));
    EXPECT_EQ(m_list->GetCountForGroup(0), QStringLiteral("3010"));
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(m_asked.empty());
}

// A group stopped at its time limit is remembered apart from a condition SQLite cannot read: with the limit, so
// that it is run again under another limit and at a recount, while the broken one stays unrun until it changes.
// What earlier versions stored (a stop at the limit kept like the condition's own failure) reads the same way.
TEST_F(LibraryListTest, AGroupStoppedAtItsLimitRunsAgainUnderAnotherLimitAndAtARecount)
{
    const QString limitKey = QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit);
    Preferences::setIntegerValue(limitKey, 1); // each row pads its URL to 4 MB: far over a millisecond
    ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Slow"), QStringLiteral("length(printf('%4000000s', url)) > 0"),
                                  QStringLiteral("url")));
    const qint64 slowId = m_db->LastRowID();
    ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Broken"), QStringLiteral("pageRank <<< 3"), QStringLiteral("url")));
    const qint64 brokenId = m_db->LastRowID();
    m_db->CommitDB();
    const int slow = 3, broken = 4;
    auto reopen = [this] {
        if (m_list)
            m_list->close();
        m_list.reset();
        m_asked.clear();
        open();
    };
    auto known = [this](int row) { return !m_list->KnownFailure(m_list->GetGroup(row).get()).isEmpty(); };
    auto stored = [this](qint64 id) {
        return QJsonDocument::fromJson(m_db->GetOption(QStringLiteral("groupFailure_%1").arg(id)).toUtf8()).object();
    };

    reopen();
    ASSERT_TRUE(counted());
    ASSERT_TRUE(testsupport::deliverQueued());
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, QStringLiteral("2 groups could not be counted."));
    EXPECT_TRUE(known(slow));
    EXPECT_TRUE(known(broken));
    EXPECT_EQ(stored(slowId).value(QLatin1String("timeLimit")).toInteger(), 1);
    EXPECT_FALSE(stored(brokenId).contains(QLatin1String("timeLimit")));

    // Under the same limit neither runs at the next open.
    reopen();
    EXPECT_EQ(m_list->GetCountForGroup(slow), QStringLiteral("?")) << "not asked for";
    EXPECT_EQ(m_list->GetCountForGroup(broken), QStringLiteral("?"));
    ASSERT_TRUE(counted());
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(m_asked.empty());

    // A recount runs the one stopped at its limit (stopped again here, and told), not the broken one.
    m_list->GroupCountNeedsUpdate();
    EXPECT_EQ(m_list->GetCountForGroup(slow), QStringLiteral("\u2026"));
    EXPECT_EQ(m_list->GetCountForGroup(broken), QStringLiteral("?"));
    ASSERT_TRUE(counted());
    ASSERT_TRUE(testsupport::deliverQueued());
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, QStringLiteral("The group \u201CSlow\u201D could not be counted."));

    // Under a raised limit it runs, and counts.
    Preferences::setIntegerValue(limitKey, 30 * 60 * 1000);
    EXPECT_FALSE(known(slow)) << "told under another limit";
    EXPECT_TRUE(known(broken));
    reopen();
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_list->GetCountForGroup(slow), QStringLiteral("10"));
    EXPECT_EQ(m_list->GetCountForGroup(broken), QStringLiteral("?"));
    EXPECT_TRUE(stored(slowId).isEmpty());
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(m_asked.empty());

    // As earlier versions kept them: the stop at the limit runs again, the broken condition does not.
    const struct
    {
        qint64 id;
        const char *condition;
        const char *cause;
    } earlier[] = {{slowId, "length(printf('%4000000s', url)) > 0",
                    "It asked for too much work and was stopped. The query was stopped after 5426 ms, the time limit for SQL "
                    "read from a file."},
                   {brokenId, "pageRank <<< 3", "SQLite cannot read its query: near \"<\": syntax error."}};
    for (const auto &e : earlier) {
        QJsonObject failure;
        failure.insert(QLatin1String("condition"), QString::fromLatin1(e.condition));
        failure.insert(QLatin1String("columns"), QStringLiteral("url"));
        failure.insert(QLatin1String("cause"), QString::fromLatin1(e.cause));
        m_db->AddOption(QStringLiteral("groupFailure_%1").arg(e.id), QString::fromUtf8(QJsonDocument(failure).toJson()));
    }
    reopen();
    EXPECT_EQ(m_list->GetCountForGroup(slow), QStringLiteral("\u2026"));
    EXPECT_EQ(m_list->GetCountForGroup(broken), QStringLiteral("?"));
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_list->GetCountForGroup(slow), QStringLiteral("10"));
    EXPECT_TRUE(known(broken));
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(m_asked.empty());
}

// A group that takes a second or more to count, while the project commits a change every 300 ms for far longer than
// the group's time limit: each commit is written at once and without a box, and the count still arrives (a number,
// or "?" as a limit's stop) within about its own time and its limit.
TEST_F(LibraryListTest, ACountArrivesWhileCommitsKeepComing)
{
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 3000);
    for (int i = 0; i < 300; ++i)
        addUrl({{QStringLiteral("url"), QStringLiteral("http://slow%1.example/").arg(i)}, {QStringLiteral("pageRank"), -1}});
    ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Slow"), QStringLiteral("pageRank < 0 AND length(printf('%4000000s', url)) > 0"),
                                  QStringLiteral("url")));
    ASSERT_TRUE(m_db->CommitDB());
    m_list.reset();
    QElapsedTimer timer;
    timer.start();
    open();
    qint64 slowestCommit = 0;
    QTimer commits;
    commits.setInterval(300);
    QObject::connect(&commits, &QTimer::timeout, [&] {
        if (timer.elapsed() > 12000)
            return commits.stop();
        ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("UPDATE urls SET incomingLinks = incomingLinks + 1 WHERE urlid = 1")));
        QElapsedTimer commit;
        commit.start();
        EXPECT_TRUE(m_db->CommitDB());
        slowestCommit = qMax(slowestCommit, commit.elapsed());
    });
    commits.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_list->GetCountForGroup(3) != QStringLiteral("\u2026"); }, 20000));
    EXPECT_LT(timer.elapsed(), 8000);
    EXPECT_TRUE(m_list->GetCountForGroup(3) == QLatin1String("300") || m_list->GetCountForGroup(3) == QLatin1String("?"))
        << m_list->GetCountForGroup(3).toStdString();
    commits.stop();
    EXPECT_LT(slowestCommit, 1500);
    ASSERT_TRUE(testsupport::deliverQueued());
    for (const platform::Dialogs::Request &told : m_asked)
        EXPECT_FALSE(told.explanation.contains(QStringLiteral("locked"))) << told.explanation.toStdString();
}

// What a failed statement of a group leaves in the project, by its cause: only the condition's own failure and a stop at
// its limit are remembered (not run again at the next open under the same limit); a process ended from outside (a
// logout's SIGTERM or SIGHUP, another program's SIGKILL) and a statement that commits kept from finishing say nothing of
// the condition, and the next open counts the group again.
TEST_F(LibraryListTest, OnlyTheConditionsOwnFailureIsRemembered)
{
    int givenUpCode = 0;
    QString givenUp;
    ASSERT_TRUE(CommitPause::givenUp(1, std::chrono::steady_clock::now() - std::chrono::seconds(1), givenUpCode, givenUp));
    const struct
    {
        int code;
        QString message;
        bool remembered;
    } cases[] = {
        {SQLITE_ERROR, QStringLiteral("near \"<\": syntax error"), true},
        {SQLITE_INTERRUPT, QStringLiteral("The query was stopped after 10000 ms, the time limit for SQL read from a file"), true},
        {SQLITE_INTERRUPT, QStringLiteral("The process for SQL read from a file was ended from outside (signal 15: Terminated)"), false},
        {SQLITE_INTERRUPT, QStringLiteral("The process for SQL read from a file was ended from outside (signal 1: Hangup)"), false},
        {SQLITE_INTERRUPT, QStringLiteral("The process for SQL read from a file was ended from outside (signal 9: Killed)"), false},
        {SQLITE_INTERRUPT, QStringLiteral("The process for SQL read from a file was ended from outside (held stopped past its "
                                          "time limit, as by SIGSTOP)"), false},
        {SQLITE_INTERRUPT, QStringLiteral("The query was stopped when it needed more than 1024 MiB of memory, the memory limit "
                                          "for SQL read from a file"), true},
        {SQLITE_INTERRUPT, platform::QueryMemory::HeldByOthersMessage(qint64(900) << 20, qint64(1) << 30), false},
        {givenUpCode, givenUp, false},
    };
    const int strong = 2;
    ASSERT_TRUE(counted());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const QString cause = m_list->GroupFailed(m_list->GetGroup(strong).get(), c.code, c.message);
        EXPECT_EQ(cause, spyfilters::failureCause(c.code, c.message));
        EXPECT_EQ(m_list->KnownFailure(m_list->GetGroup(strong).get()).isEmpty(), !c.remembered);
        m_list->close();
        m_list.reset();
        EXPECT_EQ(m_db->GetOption(QStringLiteral("groupFailure_%1").arg(m_smart)).isEmpty(), !c.remembered);
        open();
        EXPECT_EQ(m_list->GetCountForGroup(strong), c.remembered ? QStringLiteral("?") : QStringLiteral("\u2026"));
        ASSERT_TRUE(counted());
        EXPECT_EQ(m_list->GetCountForGroup(strong), c.remembered ? QStringLiteral("?") : QStringLiteral("3"));
        m_list->GroupRan(m_list->GetGroup(strong).get()); // forgotten for the next case
        ASSERT_TRUE(counted());
    }
}

// Commits every 100 ms against a count that takes far longer than that: it is given up once they have kept it from
// finishing for its time limit, shows "?" and says why, but is not remembered as a limit's stop; the next open counts it.
TEST_F(LibraryListTest, ACountGivenUpForCommitsIsCountedAgainAtTheNextOpen)
{
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 2000);
    QList<qint64> slow;
    for (int i = 0; i < 3000; ++i)
        slow << addUrl({{QStringLiteral("url"), QStringLiteral("http://slow%1.example/").arg(i)}, {QStringLiteral("pageRank"), -1}});
    ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Slow"), QStringLiteral("pageRank < 0 AND length(printf('%4000000s', url)) > 0"),
                                  QStringLiteral("url")));
    const qint64 slowId = m_db->LastRowID();
    ASSERT_TRUE(m_db->CommitDB());
    m_list.reset();
    m_asked.clear();
    open();
    QTimer commits;
    commits.setInterval(100);
    QObject::connect(&commits, &QTimer::timeout, [&] {
        ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("UPDATE urls SET incomingLinks = incomingLinks + 1 WHERE urlid = 1")));
        EXPECT_TRUE(m_db->CommitDB());
    });
    commits.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_list->GetCountForGroup(3) != QStringLiteral("\u2026"); }, 30000));
    commits.stop();
    EXPECT_EQ(m_list->GetCountForGroup(3), QStringLiteral("?"));
    ASSERT_TRUE(testsupport::deliverQueued());
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(m_asked[0].explanation.startsWith(QStringLiteral("The project's changes kept it from finishing")))
        << m_asked[0].explanation.toStdString();
    EXPECT_TRUE(m_list->KnownFailure(m_list->GetGroup(3).get()).isEmpty());

    // All but three fast now: the next open asks again and counts them.
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("UPDATE urls SET pageRank = 0 WHERE urlid >= ?"), {slow.at(3)}));
    ASSERT_TRUE(m_db->CommitDB());
    m_list->close();
    m_list.reset();
    EXPECT_TRUE(m_db->GetOption(QStringLiteral("groupFailure_%1").arg(slowId)).isEmpty());
    open();
    EXPECT_EQ(m_list->GetCountForGroup(3), QStringLiteral("\u2026"));
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_list->GetCountForGroup(3), QStringLiteral("3"));
}

namespace {
// A box that the quit's Cancel does not answer: the quit waits for it (a few seconds at most) before it closes the
// windows.
class StubbornBox final : public QDialog
{
public:
    void reject() override
    {
        if (platform::Window::quitAgreed())
            QDialog::reject();
    }
};
} // namespace

// A logout signals every process of the session: the application begins its quit while the query process running a
// count ends at SIGTERM, and the window's read of a group fails meanwhile. Whatever comes back during the quit is
// shown, but not saved into the project as the group's failure.
TEST_F(LibraryListTest, NothingIsRememberedDuringTheApplicationsQuit)
{
    if (!runHereInOwnProcess())
        return;
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 60000);
    ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Endless"),
                                  QStringLiteral("(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 4000000000) "
                                                 "SELECT count(*) FROM c) > 0"),
                                  QStringLiteral("url")));
    const qint64 endlessId = m_db->LastRowID();
    ASSERT_TRUE(m_db->CommitDB());
    m_list.reset();
    open();
    const int strong = 2, endless = 3;
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_list->GetCountForGroup(strong) == QLatin1String("3"); }));
    ASSERT_TRUE(testsupport::waitUntil([] { return !testsupport::queryProcesses().isEmpty(); }));
    ASSERT_EQ(m_list->GetCountForGroup(endless), QStringLiteral("\u2026"));

    StubbornBox box;
    box.setModal(true);
    box.show();
    platform::Window::quitWithoutAsking();
    for (const pid_t pid : testsupport::queryProcesses())
        ::kill(pid, SIGTERM);
    ASSERT_TRUE(counted());
    EXPECT_EQ(m_list->GroupFailed(m_list->GetGroup(strong).get(), SQLITE_ERROR, QStringLiteral("near \"<\": syntax error")),
              QStringLiteral("SQLite cannot read its query: near \"<\": syntax error."));
    EXPECT_TRUE(box.isVisible()) << "the quit still waits";
    EXPECT_EQ(m_list->GetCountForGroup(endless), QStringLiteral("?"));
    for (const int row : {strong, endless})
        EXPECT_TRUE(m_list->KnownFailure(m_list->GetGroup(row).get()).isEmpty()) << row;
    // Closed, as the quit closes it, the list writes what it holds into the project.
    m_list.reset();
    for (const qint64 id : {m_smart, endlessId})
        EXPECT_TRUE(m_db->GetOption(QStringLiteral("groupFailure_%1").arg(id)).isEmpty()) << id;
}
