// The spy report window driven as a user drives it, over real spy projects, with the static page view.
#include <tests/spy/SpyProject.h>
#include <tests/support/HiddenArm.h>
#include <tests/support/ProcessMemory.h>
#include <tests/support/QueryProcesses.h>
#include <tests/support/SmallDisk.h>

#include <spy/reportsui/WNDAskReportName.h>
#include <spy/reportsui/WNDSpyReports.h>
#include <spy/reportsui/WNDSummerizer.h>

#include <foundation/PreferenceKeys.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/TransportManager.h>
#include <foundation/TransportableString.h>
#include <platform/MainThread.h>
#include <platform/SQLiteDatabase.h>
#include <platform/ui/Label.h>
#include <platform/ui/Listbox.h>
#include <platform/text.h>
#include <spy/filtersui/WNDFilterWindow.h>
#include <spy/filtersui/cLibraryListbox.h>
#include <ui/AddRemoveButtons.h>
#include <ui/EnhancedControls.h>
#include <ui/MegaListbox.h>
#include <ui/SpellCheckEditField.h>
#include <ui/TigerButton.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QDeadlineTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// What the name sheet gets: the text typed, then Return (or Cancel when null).
void answerName(const char *name)
{
    // The runner is only stored here and answers the sheet when a later step of the test opens it,
    // so answerName must come before that step. A failed assertion inside it leaves the runner,
    // not the test.
    platform::Window::setModalRunner([name](platform::Window &sheet) {
        auto *ask = dynamic_cast<WNDAskReportName *>(&sheet);
        ASSERT_NE(ask, nullptr);
        EXPECT_TRUE(ask->txtName->Text().isEmpty());
        // Null and "" are different answers: null presses Cancel, while "" types nothing and still
        // confirms with Return.
        if (!name) {
            QTest::mouseClick(ask->PushButton2, Qt::LeftButton);
            return;
        }
        QTest::keyClicks(ask->txtName, QString::fromUtf8(name));
        QTest::keyClick(ask->txtName, Qt::Key_Return);
    });
}

// A new section in the filter editor: URL contains `value`, showing the URL, under that name.
void answerEditor(const QString &name, const QString &value, bool ok = true)
{
    // Name and value are captured by copy, because the runner is called after answerEditor has
    // returned.
    platform::Window::setModalRunner([=](platform::Window &sheet) {
        auto *editor = dynamic_cast<WNDFilterWindow *>(&sheet);
        ASSERT_NE(editor, nullptr);
        if (!ok) {
            QTest::mouseClick(editor->PushButton2, Qt::LeftButton);
            return;
        }
        QTest::mouseClick(editor->BevelButton1, Qt::LeftButton); // URL to the shown columns
        // The entry is found by its text and not by a fixed index, so the order of the popup's
        // entries does not matter.
        for (int i = 0; i < editor->popType(0)->ListCount(); ++i)
            if (editor->popType(0)->List(i) == QLatin1String("Contains"))
                editor->popType(0)->setListIndex(i);
        editor->txtContent(0)->setText(value);
        editor->txtFilterName->setText(name);
        QTest::mouseClick(editor->PushButton1, Qt::LeftButton);
    });
}

using testsupport::queryProcesses;

// A condition whose one long row runs a straight line of calls, far past any time limit of a test.
QString straightRun(int terms)
{
    // In each term substr(url, 1, 0) is empty, so the title is searched for "z". A title of
    // 16,000,000 "t" is read to its end, gives 0 and makes the term true, so AND goes on to the
    // next one. With 900 terms that is 14.4 billion characters for one row.
    QStringList calls;
    for (int i = 0; i < terms; ++i)
        calls << QStringLiteral("instr(title, 'z' || substr(url, 1, 0)) = 0");
    return calls.join(QStringLiteral(" AND "));
}

class ReportWindowTest : public SpyProject
{
protected:
    void SetUp() override
    {
        // The base class goes first because m_db, used below for projectA and the links, is its
        // database.
        SpyProject::SetUp();
        FilterDetails::RegisterDecoder();
        ReportTemplate::RegisterDecoder();
        // The deleter does nothing, since m_db stays the owner. The window can hold and drop its
        // share without deleting the project. In return, the share does not keep the project
        // alive.
        projectA = std::shared_ptr<DBAnalyze>(m_db.get(), [](DBAnalyze *) {});
        // Two links on a.example and one on b.example: the counts in the tests, such as 2 for "A
        // links" and 3 for "example", come from these.
        addUrl({{QStringLiteral("url"), QStringLiteral("http://a.example/1")}});
        addUrl({{QStringLiteral("url"), QStringLiteral("http://a.example/2")}});
        addUrl({{QStringLiteral("url"), QStringLiteral("http://b.example/1")}});
    }
    void TearDown() override
    {
        // The runner goes first, because it may hold references to locals of a test that has
        // already ended.
        platform::Window::setModalRunner({});
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<platform::Window *>(w))
                w->close();
        // Windows that are deleted later are deleted here, before the base class takes its project
        // down, because projectA would not keep the project alive for them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SpyProject::TearDown();
    }

    WNDSpyReports &open(const std::shared_ptr<DBAnalyze> &db)
    {
        // There is one report window at a time: while it stands, a second call hands the project
        // to the same window and returns it again.
        WNDSpyReports *window = WNDSpyReports::Instance();
        window->ShowMe(db);
        // EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and this
        // method has to return a window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }
    // Waits for the page the window builds off the main thread.
    static void built(WNDSpyReports &w)
    {
        // Returns at once when no build is running, so it can also follow a step that starts none.
        // The limit is two minutes.
        EXPECT_TRUE(platform::waitUntil([&w] { return !w.building(); }, QDeadlineTimer(120000)));
    }
    static void pressAdd(WNDSpyReports &w)
    {
        // Add and remove are two halves of one control and are told apart by where the click
        // lands: x = 10 adds, x = 33 removes.
        QTest::mouseClick(w.AddRemoveButtons1, Qt::LeftButton, {}, QPoint(10, 10));
        built(w);
    }
    // No wait here, because removing a section starts no build.
    static void pressRemove(WNDSpyReports &w) { QTest::mouseClick(w.AddRemoveButtons1, Qt::LeftButton, {}, QPoint(33, 10)); }
    static QPoint rowPoint(WNDSpyReports &w, int row)
    {
        // A row past the last one gives a point in the empty area below the list, which the double
        // click test uses with row 5.
        return {40, w.LSTFilters->HeaderHeight() + row * w.LSTFilters->GetRowHeight() + 5};
    }
    static QStringList titles(WNDSpyReports &w)
    {
        QStringList out;
        for (int r = 0; r < w.LSTFilters->ListCount(); ++r)
            out << w.LSTFilters->Cell(r, 0);
        return out;
    }
    static QStringList popup(WNDSpyReports &w)
    {
        QStringList out;
        // Disabled entries are marked, so one comparison checks both the order of the popup and
        // what can be chosen. With n templates, the first stands at row 2, Save at row 3 + n and
        // Save As at row 4 + n.
        for (int r = 0; r < w.popTemplates->ListCount(); ++r)
            out << w.popTemplates->List(r) + (w.popTemplates->RowEnabled(r) ? QString() : QStringLiteral(" (off)"));
        return out;
    }
    static int headings(const QString &page, const QString &title)
    {
        // The title has to fill the line between the heading tags, so the same text in a cell or
        // within a longer title is not counted.
        return page.count(QStringLiteral("<h1>") + platform::EndOfLine() + title + platform::EndOfLine() + QStringLiteral("</h1>"));
    }
    static ReportTemplatePtr storedTemplate(const QString &name, const QStringList &sections)
    {
        auto item = std::make_shared<ReportTemplate>();
        item->ReportName = name;
        // Each text serves as the section's name and as the text its URLs must contain:
        // "a.example" becomes the condition url LIKE '%a.example%'.
        for (const QString &s : sections)
            item->AddFilter(std::make_shared<FilterDetails>(s, true, QStringList{QStringLiteral("url")},
                                                            QStringLiteral("url  LIKE '%") + s + QStringLiteral("%'")));
        return item;
    }

    std::shared_ptr<DBAnalyze> projectA;
};

} // namespace

TEST_F(ReportWindowTest, SectionsComeFromTheEditorAndRebuildOnlyOnOk)
{
    WNDSpyReports &w = open(projectA);
    EXPECT_EQ(w.Title(), QStringLiteral("Reports"));
    // The style sheet separates its lines with carriage returns and the edit field gives line
    // feeds, so one is replaced before comparing.
    EXPECT_EQ(w.txtStyledText->Text(), QString(SpyReport::DefaultStyleSheet()).replace(u'\r', u'\n'));
    EXPECT_TRUE(w.pageSource().isEmpty());
    EXPECT_TRUE(w.AddRemoveButtons1->AddEnabled());
    EXPECT_FALSE(w.AddRemoveButtons1->RemoveEnabled());

    // A cancelled editor must leave no row and start no build. The page is still empty afterwards.
    answerEditor(QStringLiteral("Cancelled"), QStringLiteral("a.example"), false);
    pressAdd(w);
    EXPECT_EQ(w.LSTFilters->ListCount(), 0);
    EXPECT_TRUE(w.pageSource().isEmpty());

    answerEditor(QStringLiteral("A links"), QStringLiteral("a.example"));
    pressAdd(w);
    answerEditor(QStringLiteral("B links"), QStringLiteral("b.example"));
    pressAdd(w);
    EXPECT_EQ(titles(w), (QStringList{QStringLiteral("A links"), QStringLiteral("B links")}));
    EXPECT_EQ(w.LSTFilters->ListIndex(), -1);
    EXPECT_EQ(headings(w.pageSource(), QStringLiteral("A links")), 1);
    EXPECT_EQ(headings(w.pageSource(), QStringLiteral("B links")), 1);
    // Each link stands once, under the section it matches: the two a.example links under "A links"
    // and none of them under "B links".
    EXPECT_EQ(w.pageSource().count(QStringLiteral("http://a.example/")), 2);

    // Selecting enables remove; removing leaves the page as it was until the next rebuild.
    QTest::mouseClick(w.LSTFilters->viewport(), Qt::LeftButton, {}, rowPoint(w, 0));
    EXPECT_TRUE(w.AddRemoveButtons1->RemoveEnabled());
    pressRemove(w);
    EXPECT_EQ(titles(w), QStringList{QStringLiteral("B links")});
    // The row is gone but its heading is still on the page, since only a build changes the page.
    EXPECT_EQ(headings(w.pageSource(), QStringLiteral("A links")), 1);
    // A style-sheet edit shows at the next rebuild only.
    w.txtStyledText->setText(QStringLiteral("h1 {color: red;}"));
    EXPECT_FALSE(w.pageSource().contains(QStringLiteral("color: red")));
}

TEST_F(ReportWindowTest, EditingASectionRenamesItsRowAndHeadingAndADoubleClickBelowDoesNothing)
{
    WNDSpyReports &w = open(projectA);
    answerEditor(QStringLiteral("A links"), QStringLiteral("a.example"));
    pressAdd(w);
    bool shown = false;
    platform::Window::setModalRunner([&shown](platform::Window &) { shown = true; });
    // The list has one row, so row 5 is empty space. The runner would set the flag if any sheet
    // opened.
    QTest::mouseDClick(w.LSTFilters->viewport(), Qt::LeftButton, {}, rowPoint(w, 5));
    EXPECT_FALSE(shown);

    platform::Window::setModalRunner([](platform::Window &sheet) {
        // The cast to a reference throws when another kind of sheet comes up, so the steps below
        // run on the filter editor only.
        auto &editor = dynamic_cast<WNDFilterWindow &>(sheet);
        // The editor opens with the text the section was made with, read back from the section and
        // not typed again.
        EXPECT_EQ(editor.txtContent(0)->Text(), QStringLiteral("a.example"));
        editor.txtContent(0)->setText(QStringLiteral("b.example"));
        editor.txtFilterName->setText(QStringLiteral("Only B"));
        QTest::mouseClick(editor.PushButton1, Qt::LeftButton);
    });
    QTest::mouseClick(w.LSTFilters->viewport(), Qt::LeftButton, {}, rowPoint(w, 0));
    QTest::mouseDClick(w.LSTFilters->viewport(), Qt::LeftButton, {}, rowPoint(w, 0));
    built(w);
    // One title means that the edited section took the place of the old one and was not added
    // beside it.
    EXPECT_EQ(titles(w), QStringList{QStringLiteral("Only B")});
    EXPECT_EQ(headings(w.pageSource(), QStringLiteral("Only B")), 1);
    EXPECT_FALSE(w.pageSource().contains(QStringLiteral("http://a.example/")));
}

TEST_F(ReportWindowTest, ShowMeFromAnotherProjectKeepsSectionsAndReadsThatProjectNext)
{
    WNDSpyReports &w = open(projectA);
    answerEditor(QStringLiteral("Example"), QStringLiteral("example"));
    pressAdd(w);
    const QString pageA = w.pageSource();
    EXPECT_EQ(pageA.count(QStringLiteral("example/")), 3);

    // Declared before projectB, so that the test gives up its share of the project before the
    // folder is removed.
    QTemporaryDir other;
    auto projectB = std::make_shared<DBAnalyze>();
    projectB->NewDB(QStringLiteral("b.orvp"), platform::FolderItem(other.path()));
    projectB->SQLExecute(QStringLiteral("INSERT INTO urls (url) VALUES (?)"), {QStringLiteral("http://z.example/")});
    WNDSpyReports &again = open(projectB);
    EXPECT_EQ(&again, &w);
    EXPECT_EQ(titles(w), QStringList{QStringLiteral("Example")});
    // Handing over another project builds nothing: the page still shows the links of the first
    // one.
    EXPECT_EQ(w.pageSource(), pageA);
    answerEditor(QStringLiteral("Z"), QStringLiteral("z.example"));
    pressAdd(w);
    // The new build reads the second project for the old section too. Its one link matches
    // "example" and "z.example", which makes 2, and the first project's three links are gone.
    EXPECT_EQ(w.pageSource().count(QStringLiteral("example/")), 2); // z under both sections
    w.close();
}

TEST_F(ReportWindowTest, ADragReordersTheSectionsForTheNextRebuild)
{
    WNDSpyReports &w = open(projectA);
    answerEditor(QStringLiteral("A"), QStringLiteral("a.example"));
    pressAdd(w);
    answerEditor(QStringLiteral("B"), QStringLiteral("b.example"));
    pressAdd(w);
    const QString before = w.pageSource();
    QWidget *rows = w.LSTFilters->viewport();
    QTest::mousePress(rows, Qt::LeftButton, {}, rowPoint(w, 1));
    QTest::mouseMove(rows, rowPoint(w, 1) - QPoint(0, 8));
    QTest::mouseMove(rows, rowPoint(w, 0));
    QTest::mouseRelease(rows, Qt::LeftButton, {}, rowPoint(w, 0));
    EXPECT_EQ(titles(w), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    // The drag changes the order in the list and nothing on the page, where a.example still comes
    // first.
    EXPECT_EQ(w.pageSource(), before);
    EXPECT_LT(w.pageSource().indexOf(QStringLiteral("a.example")), w.pageSource().indexOf(QStringLiteral("b.example")));
    // Nothing in the window has asked for a build since the drag, so the test starts one itself to
    // see the new order.
    w.CreateReport();
    built(w);
    EXPECT_GT(w.pageSource().indexOf(QStringLiteral("a.example")), w.pageSource().indexOf(QStringLiteral("b.example")));
}

TEST_F(ReportWindowTest, ClosingForgetsSectionsStyleAndPage)
{
    WNDSpyReports &w = open(projectA);
    answerEditor(QStringLiteral("A"), QStringLiteral("a.example"));
    pressAdd(w);
    w.txtStyledText->setText(QStringLiteral("x"));
    w.close();
    WNDSpyReports &fresh = open(projectA);
    // After a close, Instance() makes a new window, so none of the typed style, the sections or
    // the page can carry over.
    EXPECT_NE(&fresh, &w);
    EXPECT_EQ(fresh.LSTFilters->ListCount(), 0);
    EXPECT_EQ(fresh.txtStyledText->Text(), QString(SpyReport::DefaultStyleSheet()).replace(u'\r', u'\n'));
    EXPECT_TRUE(fresh.pageSource().isEmpty());
}

// Escape closes the window as Close (Ctrl+W) does, wherever the focus stands.
TEST_F(ReportWindowTest, EscapeClosesTheWindowAsCloseDoesWhereverTheFocusStands)
{
    const struct
    {
        const char *name;
        // A function and not a widget, because every round opens a new window and its widgets
        // exist only then.
        QWidget *(*focus)(WNDSpyReports &);
    } cases[] = {
        {"the window", [](WNDSpyReports &w) -> QWidget * { return &w; }},
        {"the style sheet", [](WNDSpyReports &w) -> QWidget * { return w.txtStyledText; }},
        {"the section list", [](WNDSpyReports &w) -> QWidget * { return w.LSTFilters->viewport(); }},
        {"the page", [](WNDSpyReports &w) -> QWidget * { return w.HTMLViewer1(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WNDSpyReports &w = open(projectA);
        answerEditor(QStringLiteral("A"), QStringLiteral("a.example"));
        pressAdd(w);
        w.activateWindow();
        QWidget *target = c.focus(w);
        target->setFocus();
        // The key is sent to the focused widget itself, so each widget must pass Escape on to the
        // window and not keep it.
        QTest::keyClick(target, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(WNDSpyReports::hasInstance());
        // When a round has failed and the window still stands, it is closed here so that the next
        // round starts with a new one.
        if (WNDSpyReports::hasInstance())
            WNDSpyReports::Instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ReportWindowTest, PopupWithoutTemplatesOffersOnlySaveAs)
{
    WNDSpyReports &w = open(projectA);
    // The two separators enclose the block of templates and stand side by side when it is empty.
    // Save, Rename and Delete need a chosen template, so they are off.
    EXPECT_EQ(popup(w), (QStringList{QStringLiteral("Custom"), QStringLiteral("-"), QStringLiteral("-"),
                                     QStringLiteral("Save (off)"), QStringLiteral("Save As..."), QStringLiteral("Rename (off)"),
                                     QStringLiteral("Delete (off)")}));
    EXPECT_EQ(w.popTemplates->ListIndex(), 0);
    w.close();
    const auto stored = std::dynamic_pointer_cast<TransportableArray>(Preferences::ObjectValue(QStringLiteral("ReportTemplates")));
    ASSERT_TRUE(stored);
    // Closing without templates still writes the list: an empty array is stored, not nothing.
    EXPECT_EQ(stored->Count(), 0);
}

TEST_F(ReportWindowTest, SaveAsStoresTheSectionsAndIsWrittenAtClose)
{
    WNDSpyReports &w = open(projectA);
    answerEditor(QStringLiteral("A"), QStringLiteral("a.example"));
    pressAdd(w);
    answerEditor(QStringLiteral("B"), QStringLiteral("b.example"));
    pressAdd(w);
    answerName("Links");
    // Without templates, Save As is at row 4. Afterwards the new template takes row 2, which is
    // selected, and the commands move down by one.
    w.chooseTemplateRow(4);
    EXPECT_EQ(popup(w), (QStringList{QStringLiteral("Custom"), QStringLiteral("-"), QStringLiteral("Links"), QStringLiteral("-"),
                                     QStringLiteral("Save"), QStringLiteral("Save As..."), QStringLiteral("Rename"),
                                     QStringLiteral("Delete")}));
    EXPECT_EQ(w.popTemplates->ListIndex(), 2);
    const ReportTemplatePtr saved = w.popupTemplates().value(0);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->filterCount(), 2);
    EXPECT_EQ(saved->GetFilter(1)->Name, QStringLiteral("B"));
    // The window held no header or footer, and Save As leaves both null rather than storing empty
    // ones.
    EXPECT_EQ(saved->Header, nullptr);
    EXPECT_EQ(saved->Footer, nullptr);
    w.close();
    // The preference is read after the close, because that is when the window writes its
    // templates.
    const TransportableItemPtr value = Preferences::ObjectValue(QStringLiteral("ReportTemplates"));
    ASSERT_TRUE(value);
    const QByteArray xml = TransportManager::SaveUtf8(*value);
    EXPECT_TRUE(xml.contains("<ReportName>TGlua3M=</ReportName>")) << xml.constData();
}

TEST_F(ReportWindowTest, CancelledSaveAsSelectsTheRowChosenBefore)
{
    // One stored template moves Save As from row 4 to row 5.
    ReportTemplates::Save({storedTemplate(QStringLiteral("Kept"), {QStringLiteral("a.example")})});
    WNDSpyReports &w = open(projectA);
    answerName(nullptr);
    w.chooseTemplateRow(5); // Save As... from Custom
    EXPECT_EQ(w.popTemplates->ListIndex(), 0);
    w.chooseTemplateRow(2);
    answerName("");
    w.chooseTemplateRow(5); // Save As... from the template, OK with no name
    // OK with an empty name counts as a cancel: the selection returns to the template's row, not
    // to Custom and not to the command.
    EXPECT_EQ(w.popTemplates->ListIndex(), 2);
    EXPECT_EQ(w.popupTemplates().size(), 1);
}

TEST_F(ReportWindowTest, TemplatesAreAppliedByTheirRowEvenWhenNamedLikeACommand)
{
    // The popup now has "Save" at rows 2 and 5 and "Delete" at rows 3 and 8. Choosing by text
    // would confuse template and command, so the row has to decide.
    const ReportTemplatePtr save = storedTemplate(QStringLiteral("Save"), {QStringLiteral("a.example"), QStringLiteral("b.example")});
    save->Header = std::make_shared<StyledText>(StyledText{QStringLiteral("{\\rtf1 Head}")});
    ReportTemplates::Save({save, storedTemplate(QStringLiteral("Delete"), {QStringLiteral("b.example")})});
    WNDSpyReports &w = open(projectA);
    // Applying a template replaces the list, so this section must be gone afterwards.
    answerEditor(QStringLiteral("Dropped"), QStringLiteral("example"));
    pressAdd(w);
    w.chooseTemplateRow(2);
    built(w);
    EXPECT_EQ(titles(w), (QStringList{QStringLiteral("a.example"), QStringLiteral("b.example")}));
    // Pointers are compared here: the current template is the very object that was saved, not a
    // copy of it.
    EXPECT_EQ(w.CurrentReportTemplate, save);
    // The boxes follow the template: it has a header, so that box is on, and no footer, so the
    // other is off.
    EXPECT_TRUE(w.chkUseHeader->Value());
    EXPECT_FALSE(w.chkUseFooter->Value());
    EXPECT_EQ(headings(w.pageSource(), QStringLiteral("b.example")), 1);
    EXPECT_EQ(popup(w).mid(5), (QStringList{QStringLiteral("Save"), QStringLiteral("Save As..."), QStringLiteral("Rename"),
                                            QStringLiteral("Delete")}));
    // The list holds copies: editing a section leaves the template's own filter alone.
    w.LSTFilters->CellTag(0, 0).value<FilterDetailsPtr>()->Name = QStringLiteral("changed");
    EXPECT_EQ(save->GetFilter(0)->Name, QStringLiteral("a.example"));
    // The header box rebuilds the page while a header is held.
    w.txtStyledText->setText(QStringLiteral("h1 {color: red;}"));
    QTest::mouseClick(w.chkUseHeader, Qt::LeftButton);
    built(w);
    EXPECT_TRUE(w.pageSource().contains(QStringLiteral("color: red")));

    // The list changes at once, so no wait for the page is needed. Two templates afterwards show
    // that the Delete command was not run.
    w.chooseTemplateRow(3); // "Delete", the template
    EXPECT_EQ(titles(w), QStringList{QStringLiteral("b.example")});
    EXPECT_EQ(w.popupTemplates().size(), 2);
}

TEST_F(ReportWindowTest, SaveSharesTheListsSectionsAndCopiesTheHeldHeader)
{
    const ReportTemplatePtr item = storedTemplate(QStringLiteral("T"), {QStringLiteral("a.example")});
    item->Header = std::make_shared<StyledText>(StyledText{QStringLiteral("{\\rtf1 Head}")});
    ReportTemplates::Save({item});
    WNDSpyReports &w = open(projectA);
    w.chooseTemplateRow(2);
    answerEditor(QStringLiteral("Added"), QStringLiteral("b.example"));
    pressAdd(w);
    // With one template the rows are Custom, separator, T, separator, Save, so Save is row 4.
    w.chooseTemplateRow(4); // Save
    EXPECT_EQ(w.popTemplates->ListIndex(), 2);
    ASSERT_EQ(item->filterCount(), 2);
    // Equal pointers: the saved template holds the same filter object as the row in the list,
    // unlike after applying a template, when the list holds copies.
    EXPECT_EQ(item->GetFilter(1), w.LSTFilters->CellTag(1, 0).value<FilterDetailsPtr>());
    ASSERT_TRUE(item->Header);
    // The header, in contrast, is copied: another object with the same text, so template and
    // window do not share one.
    EXPECT_NE(item->Header, w.header());
    EXPECT_EQ(item->Header->RTF, QStringLiteral("{\\rtf1 Head}"));
    EXPECT_EQ(item->Footer, nullptr);
}

TEST_F(ReportWindowTest, ShowMeAgainKeepsOneBlockAndTheTemplatesSavedMeanwhile)
{
    WNDSpyReports &w = open(projectA);
    answerName("Links");
    w.chooseTemplateRow(4);
    open(projectA);
    // A second ShowMe fills the popup again without doubling the block of templates. The new one
    // was not yet written at a close and is still there. Save is off because no template is chosen
    // now.
    EXPECT_EQ(popup(w), (QStringList{QStringLiteral("Custom"), QStringLiteral("-"), QStringLiteral("Links"), QStringLiteral("-"),
                                     QStringLiteral("Save (off)"), QStringLiteral("Save As..."), QStringLiteral("Rename (off)"),
                                     QStringLiteral("Delete (off)")}));
    w.close();
    EXPECT_EQ(ReportTemplates::Load().size(), 1);
}

TEST_F(ReportWindowTest, DeleteAsksAndRenameTakesOnlyANonEmptyName)
{
    ReportTemplates::Save({storedTemplate(QStringLiteral("One"), {}), storedTemplate(QStringLiteral("Two"), {})});
    WNDSpyReports &w = open(projectA);
    w.chooseTemplateRow(3);
    answerName("");
    // The commands are counted from the end, as their rows depend on the number of templates:
    // Rename is last but one and Delete is last.
    w.chooseTemplateRow(w.popTemplates->ListCount() - 2); // Rename, empty
    EXPECT_EQ(w.popTemplates->List(3), QStringLiteral("Two"));
    // An empty name changes nothing, and the selection goes back from the command to the
    // template's row.
    EXPECT_EQ(w.popTemplates->ListIndex(), 3);
    answerName("Zwei");
    w.chooseTemplateRow(w.popTemplates->ListCount() - 2);
    EXPECT_EQ(w.popTemplates->List(3), QStringLiteral("Zwei"));
    EXPECT_EQ(w.popupTemplates().value(1)->ReportName, QStringLiteral("Zwei"));

    // Cancel keeps both templates but moves the selection to Custom, so a template has to be
    // chosen again before the next Delete.
    m_answers = {platform::Dialogs::Button::Cancel};
    w.chooseTemplateRow(w.popTemplates->ListCount() - 1);
    EXPECT_EQ(w.popupTemplates().size(), 2);
    EXPECT_EQ(w.popTemplates->ListIndex(), 0);
    ASSERT_FALSE(m_asked.empty());
    EXPECT_EQ(m_asked.back().message, QStringLiteral("Are you sure you want to permanently delete this report template?"));
    w.chooseTemplateRow(2);
    m_answers = {platform::Dialogs::Button::Action};
    w.chooseTemplateRow(w.popTemplates->ListCount() - 1);
    ASSERT_EQ(w.popupTemplates().size(), 1);
    // "One" at row 2 was deleted, so the renamed template moves up to index 0.
    EXPECT_EQ(w.popupTemplates().value(0)->ReportName, QStringLiteral("Zwei"));
    EXPECT_EQ(w.popTemplates->ListIndex(), 0);
}

TEST_F(ReportWindowTest, ADamagedSectionEntryIsSkippedWithALogLine)
{
    const ReportTemplatePtr item = storedTemplate(QStringLiteral("Odd"), {QStringLiteral("a.example")});
    // The entry of a wrong type stands between two good ones, which shows that reading goes on
    // after it. The log counts sections from 1, so this one is section 2.
    item->AddFilter(std::make_shared<TransportableString>(QStringLiteral("not a filter")));
    item->AddFilter(std::make_shared<FilterDetails>(QStringLiteral("b.example"), true, QStringList{QStringLiteral("url")},
                                                    QStringLiteral("url  LIKE '%b.example%'")));
    ReportTemplates::Save({item});
    WNDSpyReports &w = open(projectA);
    w.chooseTemplateRow(2);
    EXPECT_EQ(titles(w), (QStringList{QStringLiteral("a.example"), QStringLiteral("b.example")}));
    EXPECT_TRUE(RuntimeExceptionPlus::GetDebugLog().contains(QStringLiteral("section 2 could not be read")));
}

TEST_F(ReportWindowTest, UntitledOpensTheOneSummaryTable)
{
    WNDSpyReports &w = open(projectA);
    QTest::mouseClick(w.PushButton2, Qt::LeftButton);
    ASSERT_TRUE(WNDSummerizer::hasInstance());
    WNDSummerizer *table = WNDSummerizer::Instance();
    EXPECT_EQ(table->Title(), QStringLiteral("Create Summary Table"));
    platform::Listbox *list = table->LSTSummaryTable();
    ASSERT_EQ(list->ListCount(), 1);
    EXPECT_EQ(list->ColumnCount(), 4);
    EXPECT_EQ(list->CellType(0, 0), platform::Listbox::TypeEditable);
    EXPECT_NE(list->CellType(0, 1), platform::Listbox::TypeEditable);
    // Filling a cell of the one row turns remove on. The changes of selection below turn it off
    // again, with the row selected as well as with none.
    list->setCell(0, 0, QStringLiteral("typed"));
    EXPECT_TRUE(table->AddRemoveButtons1()->RemoveEnabled());
    // The second click brings back the same window with the typed text still in it, and does not
    // make a new table.
    QTest::mouseClick(w.PushButton2, Qt::LeftButton);
    EXPECT_EQ(WNDSummerizer::Instance(), table);
    EXPECT_EQ(list->Cell(0, 0), QStringLiteral("typed"));
    list->setListIndex(0);
    EXPECT_FALSE(table->AddRemoveButtons1()->RemoveEnabled());
    EXPECT_TRUE(table->AddRemoveButtons1()->AddEnabled());
    list->setListIndex(-1);
    EXPECT_FALSE(table->AddRemoveButtons1()->RemoveEnabled());
}


// A section whose condition copies a 16 MB title 127 times, built while a change of the project is pending: the
// change is committed first and the section runs in its process, which is stopped at its memory bound; the page
// holds the other sections, and the window's memory grows by less than 300 MiB.
TEST_F(ReportWindowTest, AHungrySectionBuiltWithAChangePendingTakesNoMemoryOfTheWindows)
{
    addUrl({{QStringLiteral("url"), QStringLiteral("http://long.example/")}, {QStringLiteral("title"), QString(16000000, QLatin1Char('t'))}});
    // The long link is committed now, so that the link added further down is the only pending
    // change when the build starts.
    ASSERT_TRUE(m_db->CommitDB());
    QStringList copies;
    // Each copy gets its own number at the end, so no two arguments are equal. With several
    // arguments SQLite's max() works on one row and needs all of them at once: 127 times 16 MB,
    // about 2 GB.
    for (int k = 0; k < 127; ++k)
        copies << QStringLiteral("upper(title) || '%1'").arg(k);
    const ReportTemplatePtr hungry = storedTemplate(QStringLiteral("Hungry"), {QStringLiteral("a.example")});
    hungry->AddFilter(std::make_shared<FilterDetails>(QStringLiteral("Copies"), true, QStringList{QStringLiteral("url")},
                                                      QStringLiteral("length(max(%1)) > 0").arg(copies.join(QLatin1Char(',')))));
    ReportTemplates::Save({hungry});
    m_db->setInHibitMsgBox(true);
    WNDSpyReports &w = open(projectA);
    addUrl({{QStringLiteral("url"), QStringLiteral("http://a.example/pending")}}); // not committed yet

    // The peak is reset right before the measurement, because it would otherwise still hold what
    // making and storing the title took.
    testsupport::resetPeakMemory();
    // VmRSS is the memory in use now and VmHWM the highest since the reset. Their difference is
    // what the build added at its worst moment, in kB, so 300 * 1024 stands for 300 MiB.
    const qint64 before = testsupport::statusKb("VmRSS:");
    w.chooseTemplateRow(2);
    built(w);
    // Both sections stay in the list. Being stopped costs a section its place on the page, not its
    // row.
    EXPECT_EQ(titles(w), (QStringList{QStringLiteral("a.example"), QStringLiteral("Copies")}));
    EXPECT_TRUE(w.pageSource().contains(QStringLiteral("http://a.example/pending"))) << "the pending change was committed first";
    EXPECT_EQ(headings(w.pageSource(), QStringLiteral("Copies")), 0);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(testsupport::statusKb("VmHWM:") - before, 300 * 1024); // 2,067 MiB when it ran on the window's connection
#else
    (void)before;
#endif
    // The code tells that the statement was interrupted from outside and did not end with an error
    // of its own.
    EXPECT_EQ(m_db->LastErrorCode(), SQLITE_INTERRUPT);
}

// A section whose condition closes the statement's parenthesis to add 40 rows of 16 MB is refused in words before it
// runs and left out of the page, and so is one whose column list names no column; a section listing a column many
// times over shows it once, and the window's memory stays where it was.
TEST_F(ReportWindowTest, ASectionThatIsNotOneExpressionIsRefusedInWordsAndColumnsAreTheTablesOnce)
{
    const ReportTemplatePtr stored = storedTemplate(QStringLiteral("Stored"), {QStringLiteral("a.example")});
    // Placed between parentheses, this text closes the first with "0)" and opens the last with
    // "(1", so the whole statement would be balanced. Only a check of the condition by itself can
    // tell.
    stored->AddFilter(std::make_shared<FilterDetails>(
        QStringLiteral("Added"), true, QStringList{QStringLiteral("url")},
        QStringLiteral("0) UNION ALL SELECT 1, printf('%.*c',16000000,'x') FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                       "SELECT x+1 FROM c LIMIT 40) SELECT x FROM c) WHERE (1")));
    // The same arm hidden behind a parameter in each spelling, fitting the section's urlid and url.
    const QStringList arms = testsupport::hiddenArms(QStringLiteral("1, "));
    for (const QString &arm : arms)
        stored->AddFilter(std::make_shared<FilterDetails>(QStringLiteral("Hidden ") + arm.left(1), true,
                                                          QStringList{QStringLiteral("url")}, arm));
    // Its condition is sound and matches a link, so the column list alone is the reason for
    // leaving it out.
    stored->AddFilter(std::make_shared<FilterDetails>(QStringLiteral("Nothing shown"), true,
                                                      QStringList{QStringLiteral("noSuchColumn"), QStringLiteral("1 FROM urls --")},
                                                      QStringLiteral("url LIKE '%b.example%'")));
    QStringList urls;
    // The name is written in capitals and repeated 1,999 times. It must be matched to the column
    // url and give a single column.
    for (int i = 0; i < 1999; ++i)
        urls << QStringLiteral("URL");
    stored->AddFilter(std::make_shared<FilterDetails>(QStringLiteral("Once"), true, urls, QStringLiteral("url LIKE '%b.example%'")));
    ReportTemplates::Save({stored});
    WNDSpyReports &w = open(projectA);
    // Emptied so that the texts collected below come from this build alone.
    m_asked.clear();
    testsupport::resetPeakMemory();
    const qint64 before = testsupport::statusKb("VmRSS:");
    w.chooseTemplateRow(2);
    built(w);
    ASSERT_EQ(titles(w), (QStringList{QStringLiteral("a.example"), QStringLiteral("Added"), QStringLiteral("Hidden @"),
                                      QStringLiteral("Hidden $"), QStringLiteral("Hidden :"), QStringLiteral("Hidden #"),
                                      QStringLiteral("Nothing shown"), QStringLiteral("Once")}));
    const QString page = w.pageSource();
    EXPECT_EQ(headings(page, QStringLiteral("a.example")), 1);
    EXPECT_EQ(headings(page, QStringLiteral("Added")), 0);
    for (const QString &arm : arms)
        EXPECT_EQ(headings(page, QStringLiteral("Hidden ") + arm.left(1)), 0);
    EXPECT_EQ(headings(page, QStringLiteral("Nothing shown")), 0);
    EXPECT_EQ(headings(page, QStringLiteral("Once")), 1);
    // Two sections ask for b.example, but the one without a valid column is left out, so the link
    // stands on the page once.
    EXPECT_EQ(page.count(QStringLiteral("http://b.example/1")), 1);
    EXPECT_EQ(page.count(QStringLiteral("<th nowrap='nowrap'>")), 4) << "each section its number and its one column";
    EXPECT_FALSE(page.contains(QStringLiteral("xxxxxxxx")));
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(testsupport::statusKb("VmHWM:") - before, 300 * 1024);
#else
    (void)before;
#endif
    QStringList told;
    // The texts of all boxes are joined, so the checks hold whether the refusals come in one box
    // or in several.
    for (const platform::Dialogs::Request &asked : m_asked)
        told << asked.message + asked.explanation;
    const QString all = told.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("Its condition is not one expression: it closes a parenthesis it did not open.")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Its column list names no column of the links table."))) << all.toStdString();
    for (const QString &arm : arms)
        EXPECT_TRUE(all.contains(testsupport::hiddenArmRefusal(arm))) << all.toStdString();
}

// Three sections whose one row each works far past the time limit: the window goes on answering (a timer fires, a
// key is typed) while they run, and Stop or the close box ends the build at once, its process with it.
TEST_F(ReportWindowTest, ThreeSlowSectionsLeaveTheWindowAnsweringAndStopOrTheCloseBoxEndsThemAtOnce)
{
    // The 16,000,000 characters are what makes straightRun slow; the three short links would pass
    // through it at once.
    addUrl({{QStringLiteral("url"), QStringLiteral("http://long.example/")}, {QStringLiteral("title"), QString(16000000, QLatin1Char('t'))}});
    ASSERT_TRUE(m_db->CommitDB());
    const ReportTemplatePtr slow = storedTemplate(QStringLiteral("Slow"), {});
    for (const char *title : {"First", "Second", "Third"})
        slow->AddFilter(std::make_shared<FilterDetails>(QString::fromLatin1(title), true, QStringList{QStringLiteral("url")},
                                                        straightRun(900)));
    ReportTemplates::Save({slow});
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "the close box" : "Stop");
        WNDSpyReports &w = open(projectA);
        QElapsedTimer clock;
        clock.start();
        w.chooseTemplateRow(2);
        // Choosing the row has to return while the sections are still running. Run in this call,
        // the first one alone would take far longer than two seconds.
        EXPECT_LT(clock.elapsed(), 2000) << "the sections ran on the main thread";
        ASSERT_TRUE(w.building());
        EXPECT_TRUE(w.buildStatus->isVisible());
        EXPECT_TRUE(w.lblBuildStatus->text().startsWith(QStringLiteral("Building the report")));
        // One process for three sections: they run one after another. Waiting for it makes sure
        // that the stop below ends a section that is really running.
        EXPECT_TRUE(platform::waitUntil([] { return queryProcesses().size() == 1; }, QDeadlineTimer(30000)));

        clock.restart();
        bool fired = false;
        // The timer fires only if events are handled during the build, and waitUntil gives them
        // the chance.
        QTimer::singleShot(20, &w, [&fired] { fired = true; });
        EXPECT_TRUE(platform::waitUntil([&fired] { return fired; }, QDeadlineTimer(30000)));
        EXPECT_LT(clock.elapsed(), 2000);
        QTest::keyClicks(w.txtStyledText, QStringLiteral("typed"));
        EXPECT_TRUE(w.txtStyledText->Text().contains(QStringLiteral("typed")));
        // Checked again, because a build that had ended by itself would make the stop below
        // meaningless.
        ASSERT_TRUE(w.building());

        // The clock starts again here, so the two seconds cover the stop or the close alone.
        clock.restart();
        if (closeBox) {
            w.close();
            // After the close the test no longer touches w and asks the class instead, as the
            // window may be on its way out.
            EXPECT_FALSE(WNDSpyReports::hasInstance());
        } else {
            QTest::mouseClick(w.btnStopBuild, Qt::LeftButton);
            EXPECT_FALSE(w.building());
            EXPECT_FALSE(w.buildStatus->isVisible());
            EXPECT_TRUE(w.pageSource().isEmpty()); // the page shown before stays
        }
        EXPECT_LT(clock.elapsed(), 2000);
        // There is no waiting here: the process must be gone by the time the click or the close
        // returns.
        EXPECT_TRUE(queryProcesses().isEmpty());
        EXPECT_TRUE(m_asked.empty()) << "a stop is no failure";
        if (!closeBox)
            w.close();
        // The closed window is deleted before the next round opens one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Sections that fail each in their own way, among one that works: one box names every failed one with its cause,
// and the page holds the working one.
TEST_F(ReportWindowTest, EveryFailedSectionIsToldInOneBoxAndTheOthersMakeThePage)
{
    addUrl({{QStringLiteral("url"), QStringLiteral("http://long.example/")}, {QStringLiteral("title"), QString(16000000, QLatin1Char('t'))}});
    ASSERT_TRUE(m_db->CommitDB());
    // With this limit the third section is stopped instead of running through its 900 terms.
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 1000);
    const ReportTemplatePtr mixed = storedTemplate(QStringLiteral("Mixed"), {QStringLiteral("a.example")});
    // Three causes at three stages: a condition SQLite cannot parse, a name it cannot find, and a
    // statement that starts but runs too long.
    const std::pair<const char *, QString> failing[] = {
        {"Unreadable", QStringLiteral("url LIKE")},
        {"No such column", QStringLiteral("nosuchcolumn > 1")},
        {"Past its limit", straightRun(900)},
    };
    for (const auto &[title, sql] : failing)
        mixed->AddFilter(std::make_shared<FilterDetails>(QString::fromLatin1(title), true, QStringList{QStringLiteral("url")}, sql));
    ReportTemplates::Save({mixed});
    WNDSpyReports &w = open(projectA);
    w.chooseTemplateRow(2);
    built(w);
    EXPECT_EQ(headings(w.pageSource(), QStringLiteral("a.example")), 1);
    // A failed section leaves no heading either, so the one heading belongs to a.example.
    EXPECT_EQ(w.pageSource().count(QStringLiteral("<h1>")), 1);
    ASSERT_EQ(m_asked.size(), 1u);
    const platform::Dialogs::Request &box = m_asked.front();
    // The number counts the failed sections only, 3 of the 4 in the template.
    EXPECT_EQ(box.message, QStringLiteral("3 sections of the report could not be built."));
    // Each failed section is named in curly quotes, followed by a colon and its cause.
    for (const auto &[title, sql] : failing)
        EXPECT_TRUE(box.explanation.contains(QStringLiteral("\u201C%1\u201D: ").arg(QString::fromLatin1(title)))) << box.explanation.toStdString();
    EXPECT_TRUE(box.explanation.contains(QStringLiteral("nosuchcolumn"))) << box.explanation.toStdString();
    EXPECT_FALSE(w.building());
}

// A report asked for while changes wait on a full disk: the commit before it fails, the changes stay pending, the page
// shows the file without them and the one box says so; once space is back the next commit writes them all. So too past
// the connection's memory bound (400 titles of 200 kB as the connection holds them).
TEST_F(ReportWindowTest, AReportOnAFullDiskKeepsThePendingChangesAndSaysItWasBuiltWithoutThem)
{
    const struct
    {
        const char *name;
        int titleLength;
        qint64 diskBytes;
    } cases[] = {
        {"small", 600, 2 * 1024 * 1024},
        {"past the memory bound", 100000, 96 << 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_asked.clear();
        // Each case gets its own disk, declared before the project so that it outlives it. Where
        // no such disk can be made, the whole test is skipped, the second case included.
        SmallDisk disk(c.diskBytes);
        if (!disk.ok())
            GTEST_SKIP() << disk.why().toStdString();
        auto project = std::make_shared<DBAnalyze>();
        project->NewDB(QStringLiteral("full.orvp"), platform::FolderItem(disk.path()));
        ASSERT_EQ(project->LastErrorCode(), 0);
        // This link is committed while there is still room. It is what the page can show later.
        ASSERT_TRUE(project->SQLExecute(QStringLiteral("INSERT INTO urls (url) VALUES ('http://saved.example/')")));
        ASSERT_TRUE(project->CommitDB());
        const QString title(c.titleLength, QLatin1Char('p'));
        // These links stay in the open transaction. They come to 400 x 600 = 240,000 characters in
        // the first case and 400 x 100,000 = 40,000,000 in the second.
        for (int i = 0; i < 400; ++i)
            ASSERT_TRUE(project->SQLExecute(QStringLiteral("INSERT INTO urls (url, title) VALUES (?, ?)"),
                                            {QStringLiteral("http://pending.example/%1").arg(i), title}));
        // The disk is filled after the inserts, so the inserts succeed and the first thing to fail
        // is the commit before the report.
        disk.fillLeaving(0);

        WNDSpyReports &w = open(project);
        // The section is put into the list directly, without the editor, so CreateReport has to be
        // called by hand.
        w.AddFilterToList(FilterDetails(QStringLiteral("All"), true, {QStringLiteral("url")}, QStringLiteral("url  LIKE '%example%'")));
        w.CreateReport();
        built(w);
        EXPECT_TRUE(w.pageSource().contains(QStringLiteral("http://saved.example/")));
        // The condition matches the pending links too. They are missing because the section reads
        // the file, which the failed commit never reached.
        EXPECT_FALSE(w.pageSource().contains(QStringLiteral("http://pending.example/")));
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(m_asked.front().message, QStringLiteral("The report was built without the project's latest changes."));
        EXPECT_TRUE(m_asked.front().explanation.contains(QStringLiteral("disk is full"))) << m_asked.front().explanation.toStdString();
        EXPECT_TRUE(m_asked.front().explanation.contains(QStringLiteral("They are kept and written at the next save")))
            << m_asked.front().explanation.toStdString();
        // The transaction is still open, so the failed commit did not roll the changes back.
        EXPECT_TRUE(project->LinksDb()->InTransaction());
        w.close();
        // The window goes now, together with its share of the project, so that the reset below can
        // drop the last one and close the database.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        EXPECT_TRUE(project->CommitDB());
        project.reset();
        // A second connection reads the file itself, so the count shows what reached the disk and
        // not what the first connection held in memory.
        platform::SQLiteDatabase other;
        other.SetDatabaseFile(disk.filePath(QStringLiteral("full.orvp")));
        ASSERT_TRUE(other.Connect());
        const std::unique_ptr<platform::RecordSet> rs
            = other.SQLSelect(QStringLiteral("SELECT count(*) FROM urls WHERE url LIKE 'http://pending.example/%'"));
        ASSERT_TRUE(rs);
        // IdxField counts from 1, so this is the first and only column. All 400 links are there:
        // none was lost to the failed commit.
        EXPECT_EQ(rs->IdxField(1).IntegerValue(), 400);
    }
}
