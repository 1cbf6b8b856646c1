// The undo history, its grouping timer and the undo text controls.
#include <support/crash/GlobalMethods.h>
#include <platform/ui/Speech.h>
#include <support/crash/TextAreaUndo.h>
#include <support/crash/TextFieldUndo.h>
#include <support/crash/UndoHistory.h>

#include <platform/Desktop.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

namespace {

// A history over a plain string, with the steps of a test written as a script.
struct Scripted {
    // Stands in for a control's contents. The history reads and writes it only through the
    // functions given to the constructor.
    QString text;
    bool readOnly = false;
    // The starting value -1 means that the history hasn't placed the insertion point yet.
    int selStart = -1;
    // Its functions capture this object's address, so a Scripted must stay where it was made and
    // not be copied.
    UndoHistory history;
    explicit Scripted(bool redo)
        : history({[this] { return text; }, [this](const QString &t) { text = t; }, [this] { return readOnly; },
                   [this](int p) { selStart = p; }},
                  redo)
    {
    }
    // "=T" sets the text, "r" records (a timer tick), "u" undo, "R" redo.
    void run(const QStringList &steps)
    {
        // Setting a text doesn't record it; without a following "r" the history never sees it. A
        // step that matches none of the forms is skipped without an error.
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1Char('=')))
                text = step.mid(1);
            else if (step == QLatin1String("r"))
                history.record();
            else if (step == QLatin1String("u"))
                history.undo();
            else if (step == QLatin1String("R"))
                history.redo();
        }
    }
};

TEST(UndoHistory, StepsUndoAndRedo)
{
    // After the steps have run, text is what the control shows, and the two lists are the
    // histories with the oldest entry first.
    struct Case {
        const char *name;
        bool redo;
        bool readOnly;
        QStringList steps;
        QString text;
        QStringList undo;
        QStringList redoList;
    };
    // The last undo entry is the text on show. From T1, T2, T3 one undo removes T3 and puts back
    // T2, leaving T1, T2; a second leaves T1 and the redo list T3, T2. Redo takes from the end of
    // that list, so T2 comes back before T3, and a third redo finds nothing. The first entry is
    // never removed, so undo stops at T1.
    const Case cases[] = {
        {"new: undo does nothing, an empty text is no entry", true, false, {"r", "u"}, "", {}, {}},
        {"one entry: undo does nothing", true, false, {"=T1", "r", "u"}, "T1", {"T1"}, {}},
        {"three entries, one undo", false, false, {"=T1", "r", "=T2", "r", "=T3", "r", "u"}, "T2", {"T1", "T2"}, {}},
        {"three entries, three undos", false, false, {"=T1", "r", "=T2", "r", "=T3", "r", "u", "u", "u"}, "T1", {"T1"}, {}},
        {"field: two undos fill the redo history", true, false, {"=T1", "r", "=T2", "r", "=T3", "r", "u", "u"}, "T1",
         {"T1"}, {"T3", "T2"}},
        {"field: redo, redo, redo", true, false, {"=T1", "r", "=T2", "r", "=T3", "r", "u", "u", "R", "R", "R"}, "T3",
         {"T1", "T2", "T3"}, {}},
        {"field: a new step empties the redo history", true, false, {"=T1", "r", "=T2", "r", "u", "=T4", "r"}, "T4",
         {"T1", "T4"}, {}},
        {"two ticks without a change record once", false, false, {"=T1", "r", "r"}, "T1", {"T1"}, {}},
        {"a change of letter case alone is no step", false, false, {"=abc", "r", "=ABC", "r"}, "ABC", {"abc"}, {}},
        {"read-only: undo changes nothing", true, true, {"=T1", "r", "=T2", "r", "u"}, "T2", {"T1", "T2"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scripted s(c.redo);
        // Set before the steps run. Recording still works on a read-only text, as the last case
        // shows; only undo is refused.
        s.readOnly = c.readOnly;
        s.run(c.steps);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.history.undoString(), c.undo);
        EXPECT_EQ(s.history.redoString(), c.redoList);
    }
}

TEST(UndoHistory, UndoPutsTheInsertionPointAtTheEnd)
{
    Scripted s(false);
    s.run({"=first", "r", "=second one", "r", "u"});
    // "first" has five characters, so 5 is the position after its last one.
    EXPECT_EQ(s.selStart, 5);
}

// Notes the name of each message and returns false, so the timer tests can count what a tick
// sends.
class Recorder final : public undoMessenger
{
public:
    bool sendMessage(const QString &name, const QVariant &) override
    {
        names.append(name);
        return false;
    }
    QStringList names;
};

TEST(UndoTimer, TickSendsOneMessageAndWithoutMessengerSwitchesOff)
{
    Recorder recorder;
    TMRUndoTimer timer(&recorder);
    timer.setMode(platform::Timer::ModeMultiple);
    // Ticks are fired by hand, so the test needs neither an event loop nor real time.
    timer.fire();
    EXPECT_EQ(recorder.names, QStringList({"undoAction"}));
    // Without a messenger the tick has nowhere to report. It turns the timer off, and the recorder
    // still holds just the one message from before.
    timer.myMessenger = nullptr;
    timer.fire();
    EXPECT_EQ(timer.Mode(), platform::Timer::ModeOff);
    EXPECT_EQ(recorder.names.size(), 1);
}

// Typing restarts the grouping timer, so its tick records what was typed and undo has something to restore.
TEST(UndoControls, TypingIsRecordedAndUndoneThroughTheEditMenuAndTheKeyboard)
{
    TextFieldUndo field;
    field.show();
    field.setFocus();
    // The timer rests until something is typed, so an untouched field causes no ticks.
    EXPECT_FALSE(field.undoTimer()->isCounting());
    QTest::keyClicks(&field, "one");
    EXPECT_TRUE(field.undoTimer()->isCounting());
    EXPECT_EQ(field.undoTimer()->Mode(), platform::Timer::ModeSingle);
    EXPECT_EQ(field.undoTimer()->Period(), 500);
    // Takes the place of a pause of 500 ms after the last key, which ends the group: "one" becomes
    // a single step, not three.
    field.undoTimer()->fire();
    QTest::keyClicks(&field, " two");
    field.undoTimer()->fire();
    // Each entry is the whole text at the tick, not the letters added since the last one.
    EXPECT_EQ(field.history().undoString(), QStringList({"one", "one two"}));

    EXPECT_TRUE(field.MenuCommand(QStringLiteral("EditUndo")));
    EXPECT_EQ(field.Text(), QStringLiteral("one"));
    EXPECT_FALSE(field.undoTimer()->isCounting()); // undo's own change starts no step
    EXPECT_TRUE(field.MenuCommand(QStringLiteral("EditRedo")));
    EXPECT_EQ(field.Text(), QStringLiteral("one two"));
    // The redo has put "one two" back into the undo history, so the keyboard finds the same step
    // again.
    QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field.Text(), QStringLiteral("one"));

    TextAreaUndo area;
    area.show();
    area.setFocus();
    QTest::keyClicks(&area, "abc");
    area.undoTimer()->fire();
    QTest::keyClicks(&area, "def");
    area.undoTimer()->fire();
    QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(area.Text(), QStringLiteral("abc"));
    // Qt's own undo is off, so Ctrl+Z can't work on a second history that knows nothing of these
    // groups.
    EXPECT_FALSE(area.isUndoRedoEnabled());
    // Only "abc" is left in the history, and the first entry can't be undone.
    EXPECT_TRUE(area.MenuCommand(QStringLiteral("EditUndo"))); // handled even with nothing to undo
}

TEST(UndoControls, LineEndRule)
{
    // Here, actions is how often onAction must run while the text is being set.
    struct Case {
        const char *name;
        QString set;
        QString text;
        int actions;
    };
    // At most one line end is removed, and removing it raises the action once. CR LF counts as
    // one, so "word\r\n" becomes "word", while "word\n\n" keeps its first line end. Without a line
    // end there is no action.
    const Case cases[] = {
        {"CR LF", QStringLiteral("word\r\n"), QStringLiteral("word"), 1},
        {"CR", QStringLiteral("word\r"), QStringLiteral("word"), 1},
        {"LF, one only", QStringLiteral("word\n\n"), QStringLiteral("word\n"), 1},
        {"none", QStringLiteral("word"), QStringLiteral("word"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextFieldUndo field;
        int actions = 0;
        field.onAction = [&] { ++actions; };
        field.setText(c.set);
        // A QLineEdit keeps what is set; the rule takes one line end off whatever reached it.
        EXPECT_EQ(field.Text(), c.text);
        EXPECT_EQ(actions, c.actions);

        TextAreaUndo single;
        // Must be off before the text is set, because the rule is applied as the text changes.
        single.MultiLine = false;
        int areaActions = 0;
        single.onAction = [&] { ++areaActions; };
        single.setText(QStringLiteral("word\n"));
        EXPECT_EQ(single.Text(), QStringLiteral("word"));
        // The insertion point ends up behind the four letters that are left.
        EXPECT_EQ(single.SelStart(), 4);
        EXPECT_EQ(areaActions, 1);
    }
    // A multi-line area keeps line ends as ordinary text: neither setting one nor typing Return
    // raises the action.
    TextAreaUndo multi;
    int multiActions = 0;
    multi.onAction = [&] { ++multiActions; };
    multi.setText(QStringLiteral("word\n"));
    multi.show();
    multi.setFocus();
    QTest::keyClick(&multi, Qt::Key_Return);
    EXPECT_EQ(multiActions, 0);
    EXPECT_TRUE(multi.Text().endsWith(QLatin1String("\n")));
}

TEST(UndoControls, ReturnRaisesActionFieldWithholdsTheKeySingleLineAreaPassesIt)
{
    TextFieldUndo field;
    int fieldActions = 0;
    QStringList fieldKeys;
    field.onAction = [&] { ++fieldActions; };
    // Returning false leaves the key to the field, so A is typed as usual. Return never gets here,
    // which is why the list ends up with "a" alone.
    field.onKeyDown = [&](const QString &key) {
        fieldKeys.append(key);
        return false;
    };
    field.show();
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_Return);
    QTest::keyClick(&field, Qt::Key_A);
    EXPECT_EQ(fieldActions, 1);
    EXPECT_EQ(fieldKeys, QStringList({"a"}));

    TextAreaUndo area;
    area.MultiLine = false;
    int areaActions = 0;
    QStringList areaKeys;
    area.onAction = [&] { ++areaActions; };
    // Unlike the field, a single-line area raises the action and still passes Return on, as "\r".
    area.onKeyDown = [&](const QString &key) {
        areaKeys.append(key);
        return true; // consumed: no line end is inserted
    };
    area.show();
    area.setFocus();
    QTest::keyClick(&area, Qt::Key_Return);
    EXPECT_EQ(areaActions, 1);
    EXPECT_EQ(areaKeys, QStringList({"\r"}));
}

TEST(UndoControls, LosingTheFocusCollapsesTheSelection)
{
    // Owns both fields through Qt's parent link, so they are deleted with it.
    QWidget host;
    auto *field = new TextFieldUndo(&host);
    auto *other = new TextFieldUndo(&host);
    other->move(0, 40);
    host.show();
    // Focus changes reach the widgets only in an active window, and the collapse depends on the
    // focus-out event.
    QApplication::setActiveWindow(&host);
    field->setText(QStringLiteral("hello world"));
    field->setFocus();
    // Selects five characters from position 2. When the focus goes, the start stays at 2 and only
    // the length drops to 0.
    field->setSelection(2, 5);
    EXPECT_TRUE(field->HasFocus);
    other->setFocus();
    EXPECT_FALSE(field->HasFocus);
    EXPECT_EQ(field->SelLength(), 0);
    EXPECT_EQ(field->SelStart(), 2);
}

// Lists the enabled commands of a menu, going down into submenus. A submenu's own title is left
// out whatever its state, so "Speech" never appears but its two commands can.
QStringList enabledTexts(const platform::MenuItem &menu)
{
    QStringList texts;
    for (int i = 0; i < menu.Count(); ++i) {
        const platform::MenuItem *item = menu.Item(i);
        if (item->isSeparator())
            continue;
        if (item->Count() > 0)
            texts += enabledTexts(*item);
        else if (item->Enabled())
            texts.append(item->Text());
    }
    return texts;
}

TEST(UndoControls, PopupMenuStates)
{
    // The clipboard holds text, so a disabled Paste in these cases is due to the control and not
    // to an empty clipboard.
    platform::Desktop::setClipboardHandler({[] { return QStringLiteral("clip"); }, [](const QString &) {}});
    TextAreaUndo area;
    area.setReadOnly(true);
    const auto emptyReadOnly = area.PopupMenu();
    QStringList all;
    for (int i = 0; i < emptyReadOnly->Count(); ++i)
        all.append(emptyReadOnly->Item(i)->Text());
    // The top level only, in order and with separators as "-". The positions matter, since the
    // scripted menus in the next test choose by index.
    EXPECT_EQ(all, QStringList({"&Undo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select &All", "-", "Speech"}));
    // With no text there is nothing to select or speak, and read-only rules out the editing
    // commands; stopping speech needs neither.
    EXPECT_EQ(enabledTexts(*emptyReadOnly), QStringList({"Stop Speaking"}));

    struct Case {
        const char *name;
        bool password;
        bool readOnly;
        bool selectAll;
        QStringList enabled;
    };
    // A password field never offers Cut or Copy, even with a selection, as they would put the
    // hidden text on the clipboard. Read-only also removes Paste and Delete, and Select All is off
    // when everything is already selected.
    const Case cases[] = {
        {"password, some selected", true, false, false, {"Paste", "Delete", "Select &All", "Start Speaking", "Stop Speaking"}},
        {"password, read-only", true, true, false, {"Select &All", "Start Speaking", "Stop Speaking"}},
        {"all selected", false, false, true, {"Cut", "Copy", "Paste", "Delete", "Start Speaking", "Stop Speaking"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextFieldUndo field;
        field.setText(QStringLiteral("secret"));
        field.setPassword(c.password);
        field.setReadOnly(c.readOnly);
        // The partial selection covers two of the six letters, so Select All still has something
        // to add.
        if (c.selectAll)
            field.selectAll();
        else
            field.setSelection(1, 2);
        const auto menu = field.PopupMenu();
        EXPECT_EQ(menu->Item(0)->Text(), QStringLiteral("Cut")); // the field's menu has no Undo
        EXPECT_EQ(enabledTexts(*menu), c.enabled);
    }
    platform::Desktop::setClipboardHandler({});
}

TEST(UndoControls, ChosenPopupItemsAct)
{
    QString clipboard;
    // Both functions work on the local string, so they are removed at the end of the test, before
    // that string goes away.
    platform::Desktop::setClipboardHandler({[&] { return clipboard; }, [&](const QString &t) { clipboard = t; }});
    QStringList spoken;
    platform::Speech::setSpeakerForTests([&](const QString &text) { spoken.append(text); });
    TextAreaUndo area;
    area.setText(QStringLiteral("hello world"));
    // Position 6 with length 5 covers "world" and leaves the space in front of it.
    area.setSelStart(6);
    area.setSelLength(5);
    platform::ScriptedMenus menus;
    // Counts separators too: 0 is Undo, 1 the separator, 2 Cut, 3 Copy and 4 Paste.
    menus.choose(2); // Cut
    area.ShowPopup();
    EXPECT_EQ(clipboard, QStringLiteral("world"));
    EXPECT_EQ(area.Text(), QStringLiteral("hello "));
    menus.choose(4); // Paste
    area.ShowPopup();
    // The cut left the insertion point where "world" had been, so pasting restores the original
    // text.
    EXPECT_EQ(area.Text(), QStringLiteral("hello world"));
    // Nothing is selected after the paste, so the whole text is spoken.
    area.RunPopupCommand(UndoPopup::Command::StartSpeaking);
    area.RunPopupCommand(UndoPopup::Command::StopSpeaking);
    EXPECT_EQ(spoken, QStringList({"hello world", ""})); // an empty text only stops
    platform::Speech::setSpeakerForTests({});
    platform::Desktop::setClipboardHandler({});
}

TEST(UndoControls, FindAndReplace)
{
    struct Case {
        const char *name;
        bool all;
        bool readOnly;
        QString text, find, replacement, expected;
    };
    // Matching ignores letter case, and text just inserted isn't searched again: each of the three
    // letters in "aaa" becomes "aa", which gives six, where a fresh search from the start would
    // never end. An empty search text or a read-only control leaves the text as it was.
    const Case cases[] = {
        {"a over aaa gives six", true, false, "aaa", "a", "aa", "aaaaaa"},
        {"every letter case", true, false, "Cat cat CAT", "cat", "dog", "dog dog dog"},
        {"first only", false, false, "cat cat", "CAT", "dog", "dog cat"},
        {"absent", false, false, "cat", "bird", "dog", "cat"},
        {"read-only", true, true, "cat", "cat", "dog", "cat"},
        {"empty find text does nothing", true, false, "cat", "", "x", "cat"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextAreaUndo area;
        area.setText(c.text);
        // Set after the text, so that the control holds something the replacement could have
        // changed.
        area.setReadOnly(c.readOnly);
        TextFieldUndo field;
        field.setText(c.text);
        field.setReadOnly(c.readOnly);
        if (c.all) {
            area.StyleReplaceAll(c.find, c.replacement);
            field.StyleReplaceAll(c.find, c.replacement);
        } else {
            area.StyleReplace(c.find, c.replacement);
            field.StyleReplace(c.find, c.replacement);
        }
        EXPECT_EQ(area.Text(), c.expected);
        EXPECT_EQ(field.Text(), c.expected);
    }
}

TEST(UndoControls, AppendZorpSetsAutomaticEnablingLast)
{
    platform::MenuItem root;
    // The item is asked to be disabled and to have automatic enabling at the same time. Both must
    // hold afterwards, so switching automatic enabling on may not enable the item again.
    GlobalMethods::AppendZorp(root, QStringLiteral("Item"), QStringLiteral("tag"), false, nullptr, true,
                              QStringLiteral("name"), true);
    GlobalMethods::AddSeparatorZorp(root);
    // ASSERT, since the lines below use Item(0) and Item(1).
    ASSERT_EQ(root.Count(), 2);
    const platform::MenuItem *item = root.Item(0);
    EXPECT_EQ(item->Text(), QStringLiteral("Item"));
    EXPECT_EQ(item->Tag().toString(), QStringLiteral("tag"));
    EXPECT_FALSE(item->Enabled());
    EXPECT_TRUE(item->Checked());
    EXPECT_TRUE(item->AutoEnable());
    EXPECT_EQ(item->Name(), QStringLiteral("name"));
    EXPECT_TRUE(root.Item(1)->isSeparator());
    // A separator must not be enabled, or it could be taken for a command that can be chosen.
    EXPECT_FALSE(root.Item(1)->Enabled());
}

} // namespace
