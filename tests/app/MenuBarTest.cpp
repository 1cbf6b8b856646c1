/*
 * Checks the main menu bar: its tree of items, which of them are enabled, and where a chosen
 * command goes. A command travels from the focused control to its window and then to the
 * application, and stops at the first handler that returns true; enableItems switches on the items
 * that somebody along this chain can take. The tests that rely on focus wait until their window is
 * active before they enable items or send keys. A window gets the shortcuts once the bar has been
 * attached to it.
 */
#include "ShellFixture.h"

#include <app/MenuBar1.h>
#include <support/crash/GlobalMethods.h>
#include <support/crash/TextAreaUndo.h>
#include <support/crash/wndCrashQuit.h>
#include <support/crash/wndCrashReporter.h>
#include <tests/support/LocalHttpServer.h>
#include <platform/ui/Speech.h>
#include <ui/WindowMenuWindow.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using platform::MenuItem;

// One line per item: depth, name, caption, shortcut as this platform reads it, role.
void dump(MenuItem &item, int depth, QStringList &out)
{
    // Walks depth first, writing an item before its children, so the lines come out in menu order
    // with two spaces for each level.
    for (int i = 0; i < item.Count(); ++i) {
        MenuItem *child = item.Item(i);
        out << QStringLiteral("%1%2|%3|%4|%5")
                   .arg(QString(depth * 2, QLatin1Char(' ')), child->Name(), child->Text(),
                        child->shortcutSequence().toString(QKeySequence::PortableText))
                   .arg(int(child->role()));
        dump(*child, depth + 1, out);
    }
}

// The bar as designed, with Ctrl for Cmd and Alt for Option. Roles: 0 none, 1 About, 2 Preferences,
// 3 Quit, 4 application-specific.
const char *const kBar = R"(FileMenu|&File||0
  FileNewGroup|New Group|Ctrl+N|0
  FileNewSmartGroup|New Smart Group|Ctrl+Shift+N|0
  UntitledSeparator2|-||0
  FileScanforbacklinks|Check for Backlinks...||0
  FileUpdateBacklinks|Update Backlinks...||0
  UntitledSeparator11|-||0
  FileDownloadSelectedWebPages|Download Selected Web Pages...||0
  UntitledSeparator9|-||0
  FileImport|Import...||0
    ImportCSV|CSV...||0
    ImportTextFile|Text File...||0
  UntitledSeparator|-||0
  FileExport|Export||0
    ExportXML|As XML...|Ctrl+E|0
    ExportCSV|As CSV...|Ctrl+Shift+E|0
    ExportTSV|As TSV...|Ctrl+Alt+E|0
  UntitledSeparator0|-||0
  FilePageSetup|Page Setup|Ctrl+Shift+P|0
  FilePrint|Print|Ctrl+P|0
  UntitledSeparator1|-||0
  FileClose|Close|Ctrl+W|0
  FileQuit|&Quit|Ctrl+Q|3
EditMenu|&Edit||0
  EditUndo|&Undo|Ctrl+Z|0
  EditRedo|Redo|Ctrl+Shift+Z|0
  UntitledMenu1|-||0
  EditCut|Cu&t|Ctrl+X|0
  EditCopy|&Copy|Ctrl+C|0
  EditPaste|&Paste|Ctrl+V|0
  EditClear|&Delete||0
  EditSelectAll|Select &All|Ctrl+A|0
  UntitledMenu0|-||0
  EditFind|Find||0
    FindFind|Find...|Ctrl+F|0
    FindFindAgain|Find Again...|Ctrl+G|0
    FindFindPrevious|Find Previous...|Ctrl+D|0
    FindUseSelectionForFind|Use Selection For Find||0
    FindScrollToSelection|Scroll To Selection|Ctrl+J|0
  EditSpelling|Spelling...||0
    SpellingSpelling|Spelling...|Ctrl+:|0
    SpellingCheckSpelling|Check Spelling|Ctrl+;|0
    SpellingCheckSpellingasYouType|Check Spelling as You Type||0
  EditSpeech|Speech||0
    SpeechStartSpeaking|Start Speaking||0
    SpeechStopSpeaking|Stop Speaking||0
  UntitledSeparator3|-||0
  EditPreferences|Preferences...|Ctrl+,|2
  EditSpecialCharacters|Special Characters...|Ctrl+Shift+T|0
ViewMenu|View||0
  ViewAnalyze|Analyze||0
    AnalyzeAnalyze|Analyze||0
  ViewColumns|Columns||0
    ColumnsColumns|Columns||0
WindowMenu|Window||0
  WindowMinimize|Minimize||0
  WindowZoom|Zoom||0
  UntitledSeparator7|-||0
  WindowManager|Manager|Ctrl+0|0
  WindowAnalyseWebsite|Analyze Website|Ctrl+1|0
  WindowCompetitorAnalysis|Competitor Analysis|Ctrl+2|0
  WindowVideoTutorials|Video Tutorials|Ctrl+3|0
  UntitledSeparator10|-||0
  WindowGatherWindows|Gather Windows||0
  WindowBringAllToFront|Bring All To Front||0
  UntitledSeparator8|-||0
  UntitledItem|Untitled||0
HelpMenu|Help||0
  HelpAboutOrvanta|About Orvanta||1
  UntitledSeparator5|-||4
  HelpUpdateSearchEngineScripts|Update Search Engine Scripts...||4
  HelpCheckForUpdate|Check For Update...||4
  UntitledSeparator4|-||4)";

TEST(MenuBar1, TheTreeIsTheDesignsWithThisPlatformsShortcutsAndRoles)
{
    // Builds a separate bar owned by this test, so items switched by enableItems elsewhere do not
    // disturb the check.
    const std::unique_ptr<MenuItem> bar = MenuBar1::Constructor();
    QStringList lines;
    dump(*bar, 0, lines);
    EXPECT_EQ(lines.join(QLatin1Char('\n')), QString::fromLatin1(kBar));
    // Member 0 of each array carries index 0; every item starts enabled with AutoEnable on.
    EXPECT_EQ(bar->FindMember(QStringLiteral("AnalyzeAnalyze"), 0)->Index(), 0);
    EXPECT_EQ(bar->FindMember(QStringLiteral("columnscolumns"), 0)->Index(), 0);
    EXPECT_EQ(bar->FindMember(QStringLiteral("ColumnsColumns"), 1), nullptr);
    // The list grows while it is walked, which visits the tree level by level. It is indexed
    // instead of iterated because push_back may move the storage. The root itself is not checked.
    std::vector<MenuItem *> all{bar.get()};
    for (size_t i = 0; i < all.size(); ++i)
        for (int k = 0; k < all[i]->Count(); ++k) {
            all.push_back(all[i]->Item(k));
            EXPECT_TRUE(all.back()->AutoEnable() && all.back()->Enabled()) << qPrintable(all.back()->Name());
        }
}

// A name that the bar does not hold and an array index that is not there both give a null pointer,
// so callers have to allow for it.
TEST_F(ShellTest, AccessorsFindItemsIgnoringCaseAndGiveNilForMissingOnes)
{
    EXPECT_EQ(FileClose(), bar().item(QStringLiteral("fileclose")));
    EXPECT_EQ(FileClose()->Text(), QStringLiteral("Close"));
    EXPECT_EQ(EditSelectAll()->Name(), QStringLiteral("EditSelectAll"));
    EXPECT_EQ(WindowMenu()->Text(), QStringLiteral("Window"));
    EXPECT_NE(FileNewGroup(), nullptr);
    EXPECT_NE(WindowZoom(), nullptr);
    EXPECT_EQ(AnalyzeAnalyze(0)->Text(), QStringLiteral("Analyze"));
    EXPECT_EQ(AnalyzeAnalyze(1), nullptr);
    EXPECT_EQ(bar().item(QStringLiteral("FileCloseWindow")), nullptr);
    EXPECT_EQ(bar().item(QStringLiteral("WindowNextWindow")), nullptr);
    // The new member takes the next index, here 1 after the designed 0, and sits under the same
    // parent. FileClose is no array, so asking for a member of it gives null.
    MenuItem *added = MenuBar1::AddArrayMember(QStringLiteral("ColumnsColumns"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Index(), 1);
    EXPECT_EQ(ColumnsColumns(1), added);
    EXPECT_EQ(added->Parent(), ColumnsColumns(0)->Parent());
    EXPECT_EQ(MenuBar1::AddArrayMember(QStringLiteral("FileClose")), nullptr);
}

// A control and a window that answer some commands, recording what reached them.
class FakeField : public platform::Canvas
{
public:
    using Canvas::Canvas;
};

class FakeWindow : public platform::Window
{
public:
    // One list for control and window keeps the order in which they were asked.
    QStringList log;
};

// Enabling asks only whether somebody binds the command, while running depends on the answer: a
// handler that returns false passes the command on. EditCopy is therefore enabled and goes through
// control and window, whereas EditPaste ends at the control and the window logs nothing.
TEST_F(ShellTest, TheFirstHandlerOfTheChainThatAnswersWinsAndUnansweredItemsAreDisabled)
{
    FakeWindow window;
    auto *control = new FakeField(&window);
    control->setFocusPolicy(Qt::StrongFocus);
    control->AddMenuHandler(QStringLiteral("EditCopy"), [&] { window.log << QStringLiteral("control copy"); return false; });
    control->AddMenuHandler(QStringLiteral("EditPaste"), [&] { window.log << QStringLiteral("control paste"); return true; });
    // The name differs in letter case from the item's, yet the handler is found.
    window.AddMenuHandler(QStringLiteral("editcopy"), [&] { window.log << QStringLiteral("window copy"); return true; });
    window.AddMenuHandler(QStringLiteral("EditPaste"), [&] { window.log << QStringLiteral("window paste"); return true; });
    window.AddMenuHandler(QStringLiteral("HelpAboutOrvanta"), [&] { window.log << QStringLiteral("window about"); return false; });
    window.show();
    window.activateWindow();
    control->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The state is worked out for the focus at this moment, so the call is repeated after anything
    // that can change it.
    bar().enableItems();
    EXPECT_TRUE(item("EditCopy").Enabled());
    EXPECT_TRUE(item("EditPaste").Enabled());
    EXPECT_FALSE(item("EditCut").Enabled());      // nobody binds it
    EXPECT_FALSE(item("FilePrint").Enabled());
    EXPECT_FALSE(item("FindUseSelectionForFind").Enabled());
    EXPECT_FALSE(item("EditFind").Enabled());     // a submenu of disabled items
    EXPECT_TRUE(item("FileQuit").Enabled());      // acts by itself
    EXPECT_TRUE(item("HelpAboutOrvanta").Enabled());
    EXPECT_TRUE(item("WindowVideoTutorials").Enabled());
    EXPECT_TRUE(item("EditPreferences").Enabled()); // the preferences window registers at start
    EXPECT_TRUE(item("WindowAnalyseWebsite").Enabled()); // the project list is registered at start
    EXPECT_TRUE(item("HelpCheckForUpdate").Enabled()); // the updater answers it
    EXPECT_FALSE(item("EditCut").action()->isEnabled()); // the Qt action follows

    EXPECT_TRUE(bar().choose(item("EditCopy")));
    EXPECT_TRUE(bar().choose(item("EditPaste")));
    EXPECT_FALSE(bar().runCommand(QStringLiteral("EditCut")));
    EXPECT_EQ(window.log, (QStringList{QStringLiteral("control copy"), QStringLiteral("window copy"),
                                       QStringLiteral("control paste")}));

    // The window passes, so the application's handler answers: the About window opens.
    window.log.clear();
    EXPECT_TRUE(bar().choose(item("HelpAboutOrvanta")));
    EXPECT_EQ(window.log, QStringList{QStringLiteral("window about")});
    ASSERT_NE(AboutWindow::existing(), nullptr);
    EXPECT_TRUE(AboutWindow::existing()->isVisible());

    ShellWindows::Register(QString::fromLatin1(ShellWindows::kPreferences), [] {});
    bar().enableItems();
    EXPECT_TRUE(item("EditPreferences").Enabled());
}

TEST_F(ShellTest, AQtTextFieldAnswersTheEditCommandsItself)
{
    platform::Window window;
    auto *field = new QLineEdit(&window);
    field->setText(QStringLiteral("blue widgets"));
    window.show();
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    bar().enableItems();
    EXPECT_TRUE(item("EditSelectAll").Enabled());
    // setText clears the undo history of a QLineEdit, so there is nothing to undo yet.
    EXPECT_FALSE(item("EditUndo").Enabled());
    EXPECT_TRUE(bar().choose(item("EditSelectAll")));
    EXPECT_EQ(field->selectedText(), QStringLiteral("blue widgets"));
    // Empties the whole field because the step before selected all of it.
    EXPECT_TRUE(bar().choose(item("EditClear")));
    EXPECT_EQ(field->text(), QString());
}

// Edit > Speech speaks the focused field's selection, else its whole text; off without a field (and, on a
// system without a speech engine, always off).
TEST_F(ShellTest, SpeechSpeaksTheFocusedFieldsSelectionOrItsText)
{
    QStringList spoken;
    // Swaps the speech output for a recorder, so nothing is spoken aloud and the texts can be
    // compared.
    platform::Speech::setSpeakerForTests([&](const QString &text) { spoken << text; });
    platform::Window window;
    // The button gives the focus a place to go that is not a text field.
    auto *button = new QPushButton(QStringLiteral("Go"), &window);
    auto *field = new QLineEdit(&window);
    field->move(0, 40);
    field->setText(QStringLiteral("blue widgets"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    bar().enableItems();
    EXPECT_FALSE(item("SpeechStartSpeaking").Enabled()) << "no text field has the focus";
    field->setFocus();
    bar().enableItems();
    ASSERT_TRUE(item("SpeechStartSpeaking").Enabled());
    EXPECT_TRUE(bar().choose(item("SpeechStartSpeaking")));
    // Starts at character 5, counted from 0, and spans 7, which is "widgets".
    field->setSelection(5, 7);
    EXPECT_TRUE(bar().choose(item("SpeechStartSpeaking")));
    EXPECT_TRUE(bar().choose(item("SpeechStopSpeaking")));
    // The recorder refers to the local list, so it has to be gone before that list is destroyed.
    // Stopping is recorded as an empty text, hence the third entry below.
    platform::Speech::setSpeakerForTests({});
    EXPECT_EQ(spoken, (QStringList{QStringLiteral("blue widgets"), QStringLiteral("widgets"), QString()}));
}

// The Mac-only items in their Linux form: Speech shown where the system can speak, the character palette absent.
TEST_F(ShellTest, MacOnlyItemsAreShownOnlyWhereTheyWork)
{
    EXPECT_EQ(item("EditSpeech").Visible(), platform::Speech::Available());
    EXPECT_FALSE(item("EditSpecialCharacters").Visible());
    EXPECT_TRUE(item("WindowZoom").Visible());
    QMenu *edit = nullptr;
    platform::Window window;
    platform::MenuBar::instance().attach(&window, true);
    // Titles can carry an ampersand for the access key, which is taken out before comparing.
    for (QMenu *menu : window.findChildren<QMenu *>())
        if (menu->title().remove(u'&') == QLatin1String("Edit"))
            edit = menu;
    ASSERT_NE(edit, nullptr);
    // Emitted by hand, so that whatever the menu does on opening runs without popping it up.
    emit edit->aboutToShow();
    for (QAction *action : edit->actions()) {
        if (action->text().startsWith(QLatin1String("Special Characters"))) {
            EXPECT_FALSE(action->isVisible());
        }
    }
}

// The window commands go by the window in front: with the start window there, Close, Minimize and
// Zoom are off, while Manager stays on.
TEST_F(ShellTest, CloseIsOffWithTheStartWindowInFrontAndCtrlWLeavesItOpen)
{
    WNDBegin *start = WNDBegin::instance();
    start->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(start));
    bar().enableItems();
    EXPECT_FALSE(item("FileClose").Enabled());
    EXPECT_FALSE(item("WindowMinimize").Enabled());
    EXPECT_FALSE(item("WindowZoom").Enabled());
    EXPECT_TRUE(item("WindowManager").Enabled());
    QTest::keyClick(start, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(start->isVisible());
    // Even if the command arrives, by either spelling, the start window stays open and calls it handled.
    EXPECT_TRUE(bar().runCommand(QStringLiteral("FileClose")));
    EXPECT_TRUE(bar().runCommand(QStringLiteral("fileclose")));
    EXPECT_EQ(WNDBegin::existing(), start);
    EXPECT_TRUE(start->isVisible());

    // A border window in front gets Close back, and Ctrl+W closes it.
    BorderWindow other;
    other.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    bar().enableItems();
    EXPECT_TRUE(item("FileClose").Enabled());
    EXPECT_TRUE(item("WindowMinimize").Enabled());
    // Attached before the key is sent, since the shortcut belongs to the actions on this window.
    platform::MenuBar::instance().attach(&other, false);
    QTest::keyClick(&other, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(other.isVisible());
}

// One key press must run the handler exactly once. If a second enabled action had the same keys,
// Qt would treat the shortcut as ambiguous, trigger neither of them, and exports would stay 0.
TEST_F(ShellTest, AShortcutReachesOnlyAnEnabledItemAndCtrlShiftEBelongsToExportAsCSV)
{
    FakeWindow window;
    int exports = 0;
    window.AddMenuHandler(QStringLiteral("ExportCSV"), [&] { ++exports; return true; });
    platform::MenuBar::instance().attach(&window, false);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(exports, 1);
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier); // Print: nobody answers, nothing happens
    EXPECT_EQ(exports, 1);
}

// The local analysis window and the spy window set File > New Group's caption when they become active.
class CaptionWindow : public platform::Window
{
public:
    explicit CaptionWindow(QString caption) : m_caption(std::move(caption)) {}

protected:
    // Qt sends ActivationChange both when a window gains and when it loses activation. Without the
    // isActiveWindow() test the window being left would set its caption too and could overwrite
    // that of the new one. The base class handles the event first.
    void changeEvent(QEvent *event) override
    {
        platform::Window::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && isActiveWindow())
            FileNewGroup()->setText(m_caption);
    }

private:
    QString m_caption;
};

TEST_F(ShellTest, NewGroupsCaptionFollowsTheWindowActivatedLast)
{
    CaptionWindow local(QStringLiteral("New Keyword"));
    CaptionWindow spy(QStringLiteral("New Group"));
    using Order = std::pair<CaptionWindow *, CaptionWindow *>;
    // Both orders are run, so the result cannot come from the order of construction: after local
    // then spy the caption is "New Group", after spy then local it is "New Keyword".
    for (const Order &order : {Order{&local, &spy}, Order{&spy, &local}}) {
        for (CaptionWindow *window : {order.first, order.second}) {
            window->show();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        }
        // Refreshing the enabled state must leave the caption alone. The check reads the Qt
        // action, which is what the user sees.
        bar().enableItems();
        EXPECT_EQ(FileNewGroup()->action()->text(), order.second == &spy ? QStringLiteral("New Group") : QStringLiteral("New Keyword"));
    }
}

// The exception must not end the program: it leads to the report window, then to the question
// whether to quit, and the window stays open.
TEST_F(ShellTest, AThrowingHandlerReachesTheCrashReporterOnce)
{
    // Were a dismissed report sent, it would go to a loopback port that refuses it.
    testsupport::RefusingPort refusing;
    Preferences::setStringValue(QString::fromLatin1(wndCrashReporter::kServerKey),
                                QStringLiteral("http://127.0.0.1:") + QString::number(refusing.port()));
    QStringList shown;
    QString crashText;
    // The hook is told of each window as it is shown. It notes the class at once but leaves the
    // answer to a zero timer, so that keys and clicks are sent from the event loop and not from
    // within the showing itself.
    GlobalMethods::setShownHook([&](QWidget *w) {
        shown.append(QString::fromLatin1(w->metaObject()->className()));
        // Turns null if the window is deleted before the timer fires, and the casts below then
        // give null as well.
        QPointer<QWidget> shownWindow(w);
        QTimer::singleShot(0, w, [&crashText, shownWindow] {
            if (auto *reporter = qobject_cast<wndCrashReporter *>(shownWindow.data())) {
                crashText = reporter->txtCrashReport->Text();
                QTest::keyClick(reporter, Qt::Key_Escape);
            } else if (auto *quit = qobject_cast<wndCrashQuit *>(shownWindow.data())) {
                QTest::mouseClick(quit->btnKeepOpen, Qt::LeftButton);
            }
        });
    });
    FakeWindow window;
    window.AddMenuHandler(QStringLiteral("FilePrint"), []() -> bool { throw platform::RuntimeException(QStringLiteral("printer on fire")); });
    platform::MenuBar::instance().attach(&window, false);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    // The hook captures locals by reference, so it is taken out before they go.
    GlobalMethods::setShownHook({});
    // One entry each, in this order, shows that the exception was reported once and that the quit
    // question came after the report.
    EXPECT_EQ(shown, QStringList({"wndCrashReporter", "wndCrashQuit"}));
    EXPECT_TRUE(crashText.contains(QStringLiteral("Error Message: printer on fire"))) << crashText.toStdString();
    EXPECT_FALSE(GlobalMethods::appCrashed);
    EXPECT_TRUE(window.isVisible());
    // A closed report window may be deleted only when events are processed, so its absence is
    // polled for instead of checked at once.
    EXPECT_TRUE(testsupport::waitUntil([] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<wndCrashReporter *>(w))
                return false;
        return true;
    }));
}

} // namespace
