/*
 * Drives a SpellCheckEditField as a user would, by selecting text, right-clicking, typing and
 * running menu commands, and checks the menus, the resulting text and the personal word list on
 * disk. MenuUser stands in for the person at the contextual menu: it records what was offered and
 * returns the item named in choose. The checker, the handlers, the spelling panel and the menu bar
 * are shared by the whole process, so SpellField resets the first three around its tests. Calling
 * resetShared() makes the next use build a new checker, so it has to follow a change to the
 * dictionary folders or the word list.
 */
#include <ui/SpellCheckEditField.h>
#include <ui/SpellChecker.h>
#include <ui/SpellingPanel.h>

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/Desktop.h>
#include <platform/SafeFile.h>
#include <platform/ui/Window.h>
#include <tests/support/TempHome.h>

#include <gtest/gtest.h>

#include <cerrno>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// What the user saw in the last contextual menu: texts, disabled ones as "(text)", submenus as "text>".
struct MenuUser
{
    QStringList shown;
    // Compared with the plain text of an item, without the brackets or ">" that shown adds.
    QString choose; // the text to pick; empty dismisses

    MenuUser()
    {
        // The chooser is one for the whole process and captures this, so a MenuUser must stay
        // where it was built, and its destructor has to take the chooser out again.
        platform::MenuItem::setChooser([this](platform::MenuItem &menu, QPoint) -> platform::MenuItem * {
            // Cleared when a menu opens, not when one closes, so shown keeps the last menu until
            // another appears.
            shown.clear();
            platform::MenuItem *picked = nullptr;
            for (int i = 0; i < menu.Count(); ++i) {
                platform::MenuItem *item = menu.Item(i);
                QString text = item->Enabled() ? item->Text() : QStringLiteral("(%1)").arg(item->Text());
                if (item->Count() > 0)
                    text += QLatin1Char('>');
                shown << text;
                if (!choose.isEmpty() && item->Text() == choose)
                    picked = item;
                // Submenu items are looked at only while nothing has matched, so a match on the
                // top level wins over one of the same text below it. If nothing matches, picked
                // stays null, which dismisses the menu.
                for (int j = 0; j < item->Count() && picked == nullptr && !choose.isEmpty(); ++j)
                    if (item->Item(j)->Text() == choose)
                        picked = item->Item(j);
            }
            return picked;
        });
    }
    ~MenuUser() { platform::MenuItem::setChooser({}); }
};

class SpellField : public ::testing::Test
{
protected:
    SpellField()
    {
        // The members are already built here, so home is in place before a new checker can look
        // for its word list.
        SpellChecker::resetShared();
        // Fixes the answer to whether a dictionary application exists, so the menus do not depend
        // on the machine that runs the tests.
        SpellCheckEditField::setDictionaryHandlerProbe([] { return true; });
        // Catches addresses in opened instead of starting a browser. Returning true reports them
        // as handled.
        platform::Desktop::setOpenURLHandler([this](const QString &url) {
            opened << url;
            return true;
        });
        window.setBounds(100, 100, 500, 300);
        field = make(10, 10);
        window.show();
    }
    ~SpellField() override
    {
        // This handler captures this and has to go before opened is destroyed, which happens after
        // the body of the destructor.
        platform::Desktop::setOpenURLHandler({});
        SpellCheckEditField::setDictionaryHandlerProbe({});
        SpellChecker::setDictionaryFolders({});
        SpellChecker::resetShared();
        SpellingPanel::reset();
    }

    SpellCheckEditField *make(int x, int y)
    {
        auto *f = new SpellCheckEditField(&window);
        f->setGeometry(x, y, 400, 80);
        // Needed for fields made after window.show(): Qt does not show a child that is added to a
        // visible parent by itself.
        f->show();
        return f;
    }

    // Selects text[start, start + length) and right-clicks, as the user does.
    QStringList rightClick(SpellCheckEditField *f, int start, int length, const QString &choose = {})
    {
        f->setSelStart(start);
        f->setSelLength(length);
        menus.choose = choose;
        // The click lands at a fixed point whatever is selected, so the menu has to follow the
        // selection and not the word under the pointer.
        QTest::mouseClick(f->viewport(), Qt::RightButton, {}, QPoint(30, 10));
        return menus.shown;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    TempHome home;
    MenuUser menus;
    QStringList opened;
    platform::Window window;
    SpellCheckEditField *field = nullptr;
};

TEST_F(SpellField, TheMenuFollowsTheSelection)
{
    int mouseDowns = 0;
    // The comma operator counts the press and then returns false.
    field->onMouseDown = [&mouseDowns](int, int) { return ++mouseDowns, false; };
    field->setText(QStringLiteral("Hello wrld of nonsense xqzvbnmwq"));
    EXPECT_EQ(rightClick(field, 0, 0), QStringList({"(Cut)", "(Copy)", "Paste", "-", "Spelling>"}));
    EXPECT_EQ(mouseDowns, 0);
    EXPECT_EQ(field->SelLength(), 0); // the click moved nothing
    // Ten characters take in "Hello wrld". One of the two words is wrong, yet no guesses appear:
    // they are offered for a single word only.
    EXPECT_EQ(rightClick(field, 0, 10),
              QStringList({"Search in Google", "-", "Look Up in Dictionary", "-", "Cut", "Copy", "Paste", "-", "Spelling>"}));
    EXPECT_EQ(rightClick(field, 0, 5), QStringList({"Search in Google", "-", "Look Up in Dictionary", "-", "Cut", "Copy",
                                                    "Paste", "-", "Spelling>"})); // spelt right: no guesses

    const QStringList misspelt = rightClick(field, 6, 4);
    // The number of guesses depends on the dictionary, so the fixed part of the menu is found
    // through this entry. The separator is just before it at ignoreAt - 1, and the guesses fill 0
    // to ignoreAt - 2; an index above 1 therefore means at least one guess.
    const qsizetype ignoreAt = misspelt.indexOf(QStringLiteral("Ignore Spelling"));
    ASSERT_GT(ignoreAt, 1);
    EXPECT_TRUE(misspelt.mid(0, ignoreAt - 1).contains(QStringLiteral("world")));
    EXPECT_EQ(misspelt.mid(ignoreAt - 1, 5),
              QStringList({"-", "Ignore Spelling", "Learn Spelling", "-", "Search in Google"}));

    const QStringList nonsense = rightClick(field, 23, 9);
    EXPECT_EQ(nonsense.mid(0, 5), QStringList({"(No Guesses Found)", "-", "Ignore Spelling", "Learn Spelling", "-"}));

    SpellCheckEditField::setDictionaryHandlerProbe([] { return false; });
    EXPECT_FALSE(rightClick(field, 0, 10).contains(QStringLiteral("Look Up in Dictionary")));
    QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
    // Still just one after the right-clicks above: only the left press reached onMouseDown.
    EXPECT_EQ(mouseDowns, 1);
}

TEST_F(SpellField, GuessesCutAndTheAddresses)
{
    field->setText(QStringLiteral("Say helo there"));
    rightClick(field, 4, 4, QStringLiteral("hello"));
    EXPECT_EQ(field->Text(), QStringLiteral("Say hello there"));

    rightClick(field, 4, 5, QStringLiteral("Cut"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));
    // Cut takes the word alone, so the spaces on both sides remain and stand next to each other.
    EXPECT_EQ(field->Text(), QStringLiteral("Say  there"));
    EXPECT_EQ(field->SelLength(), 0);

    // The ampersand has to arrive as %26. Left as it is, it would end the query parameter and the
    // search would be for "a b" only.
    field->setText(QStringLiteral("a b&c"));
    rightClick(field, 0, 5, QStringLiteral("Search in Google"));
    rightClick(field, 2, 1, QStringLiteral("Look Up in Dictionary"));
    EXPECT_EQ(opened, QStringList({"https://www.google.com/search?&q=a%20b%26c", "dict:///b"}));
}

TEST_F(SpellField, CheckSpellingWrapsAndIgnoreHoldsInOneFieldOnly)
{
    field->setText(QStringLiteral("Thiss line is fine and\nthe next has a wrng word"));
    // Position 30 is inside "next" on the second line. "wrng" starts at 38 and is found first, and
    // "Thiss" at 0 only after the search has wrapped.
    field->setSelStart(30);
    EXPECT_TRUE(field->MenuAction(QStringLiteral("SpellingCheckSpelling")));
    EXPECT_EQ(field->SelText(), QStringLiteral("wrng"));
    field->FindNextMisspelling();
    EXPECT_EQ(field->SelText(), QStringLiteral("Thiss")); // wrapped to the start
    EXPECT_EQ(field->SelStart(), 0);

    // A second field with the same text shows that ignoring a word is kept per field: it still
    // stops at "Thiss" after the first field has begun to skip it.
    SpellCheckEditField *other = make(10, 120);
    other->setText(field->Text());
    rightClick(field, 0, 5, QStringLiteral("Ignore Spelling"));
    EXPECT_EQ(field->IgnoreList(), QStringList({"Thiss"}));
    field->setSelStart(0);
    field->FindNextMisspelling();
    EXPECT_EQ(field->SelText(), QStringLiteral("wrng"));
    field->FindNextMisspelling();
    EXPECT_EQ(field->SelText(), QStringLiteral("wrng")); // the only one left
    other->setSelStart(10);
    other->FindNextMisspelling();
    EXPECT_EQ(other->SelText(), QStringLiteral("wrng"));
    other->FindNextMisspelling();
    EXPECT_EQ(other->SelText(), QStringLiteral("Thiss"));

    // With nothing misspelt, the search must leave the selection as it was, here "good" at 4 to 7.
    field->setText(QStringLiteral("All good here"));
    field->setSelStart(4);
    field->setSelLength(4);
    field->FindNextMisspelling();
    EXPECT_EQ(field->SelStart(), 4);
    EXPECT_EQ(field->SelLength(), 4);
}

TEST_F(SpellField, LearnedWordsSurviveARestart)
{
    field->setText(QStringLiteral("Zorplexa"));
    rightClick(field, 0, 8, QStringLiteral("Learn Spelling"));
    EXPECT_TRUE(field->isSpeltCorrectly(QStringLiteral("Zorplexa")));
    // Stands in for the restart: the words held in memory go, so the next field can know
    // "Zorplexa" only from the file.
    SpellChecker::resetShared();
    SpellCheckEditField *later = make(10, 120);
    EXPECT_TRUE(later->isSpeltCorrectly(QStringLiteral("Zorplexa")));
    EXPECT_FALSE(later->isSpeltCorrectly(QStringLiteral("Zorplexb")));
    QFile list(SpellChecker::personalWordListPath());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // One word to a line, with a line break after the last one too.
    EXPECT_EQ(list.readAll(), QByteArray("Zorplexa\n"));
}

TEST_F(SpellField, AListThatCannotBeReadIsNeverWrittenOver)
{
    // A directory at the path of the list makes opening it as a file fail. The reset comes after
    // it, so that the new checker meets the obstacle when it loads.
    ASSERT_TRUE(QDir().mkpath(SpellChecker::personalWordListPath())); // in the way, unreadable as a file
    SpellChecker::resetShared();
    // False reports that the word was not saved. It is still accepted in memory, and the directory
    // is neither removed nor replaced.
    EXPECT_FALSE(SpellChecker::shared().learn(QStringLiteral("Zorplexa")));
    EXPECT_TRUE(SpellChecker::shared().check(QStringLiteral("Zorplexa"))); // for this run
    EXPECT_TRUE(QFileInfo(SpellChecker::personalWordListPath()).isDir());
}

TEST_F(SpellField, AFailedSaveOfTheListKeepsTheOldListAndIsLogged)
{
    field->setText(QStringLiteral("Zorplexa"));
    rightClick(field, 0, 8, QStringLiteral("Learn Spelling"));
    QFile list(SpellChecker::personalWordListPath());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray before = list.readAll();
    list.close();
    // Emptied here so that the message found below can only come from the failing save.
    RuntimeExceptionPlus::ClearDebugLog();
    // Makes the sync step of a save fail with EIO. The old list has to survive that, so it may not
    // be overwritten before the new content has been synced.
    platform::injectFileFaults(platform::FaultSync, EIO, QStringLiteral(".words.txt"));
    EXPECT_FALSE(SpellChecker::shared().learn(QStringLiteral("Quibbleroo")));
    // Taken out before the list is read again, so that the fault cannot reach later file work.
    platform::clearFileFaults();
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), before);
    EXPECT_TRUE(RuntimeExceptionPlus::GetDebugLog().contains(QStringLiteral("input/output error")));
}

TEST_F(SpellField, CountsAndTheChangeEvents)
{
    QStringList events;
    field->onUpdateTextCount = [&events](int characters, int words) {
        events << QStringLiteral("count %1 %2").arg(characters).arg(words);
    };
    field->onTextChange = [&events] { events << QStringLiteral("change"); };
    field->SetTextNoTextChange(QStringLiteral("Hello brave new world"));
    // Setting text this way reports the count, 21 characters and 4 words, but no change.
    EXPECT_EQ(events, QStringList({"count 21 4"}));
    events.clear();
    field->setFocus();
    field->setSelStart(21);
    QTest::keyClicks(field, QStringLiteral(" ok"));
    // A space adds a character and no word, "o" starts the fifth word and "k" makes it longer. The
    // count comes before the change event, so a change handler can rely on it.
    EXPECT_EQ(events, QStringList({"count 22 4", "change", "count 23 5", "change", "count 24 5", "change"}));
    field->SetTextNoTextChange(QString());
    EXPECT_EQ(events.last(), QStringLiteral("count 0 0"));

    // Counted around each change, the words always come out as a whole count would give them.
    field->setText(QStringLiteral("one two  three\nfour-five don't 42"));
    field->setSelStart(7);
    QTest::keyClick(field, Qt::Key_Backspace); // "one tw  three..."
    field->setSelStart(3);
    QTest::keyClick(field, Qt::Key_Delete);     // "onetw  three..."
    // Position 9 is inside "three", between "h" and "r", so the insertion splits a word at both of
    // its ends.
    field->setSelStart(9);
    field->setSelText(QStringLiteral("x y z\n"));
    field->setSelStart(0);
    // With the whole text selected, the first key replaces everything and the count has to fall to
    // that of a single letter.
    field->setSelLength(static_cast<int>(field->Text().size()));
    QTest::keyClicks(field, QStringLiteral("ab c"));
    // Filtered because the last event is a "change"; the final text "ab c" should give 4
    // characters and 2 words.
    EXPECT_EQ(events.filter(QStringLiteral("count")).last(),
              QStringLiteral("count %1 %2").arg(field->Text().size()).arg(SpellChecker::countWords(field->Text())));
}

TEST_F(SpellField, IncrementalCountMatchesAWholeCount)
{
    // No count can be -1, so a callback that does not come is noticed at the first edit.
    int words = -1;
    field->onUpdateTextCount = [&words](int, int w) { words = w; };
    field->setText(QStringLiteral("Alpha beta, gamma.\nDelta's epsilon"));
    struct Edit
    {
        int start;
        int length;
        // The edits hit word boundaries, where counting only around a change is easiest to get
        // wrong. The first removes the space at 5 and joins two words into "Alphabeta"; the fifth
        // replaces 3 to 22, from inside the first word to inside "Delta's".
        const char *text;
    } const edits[] = {{5, 1, ""}, {0, 0, "x"}, {11, 0, " "}, {12, 6, "a.b c"}, {3, 20, "\n\n"}, {0, 0, "—"}, {2, 0, "9"}};
    for (const Edit &e : edits) {
        field->setSelStart(e.start);
        field->setSelLength(e.length);
        // Decoded as UTF-8 because the dash takes several bytes but is one character in the field.
        field->setSelText(QString::fromUtf8(e.text));
        EXPECT_EQ(words, SpellChecker::countWords(field->Text())) << field->Text().toStdString();
    }
}

// The Edit menu's spelling items, as the application's menu bar holds them.
void addSpellingMenu()
{
    platform::MenuBar &bar = platform::MenuBar::instance();
    // The menu bar outlives a single test, and two tests call this function, so a second call must
    // not append the items again.
    if (bar.item(QStringLiteral("EditSpelling")) != nullptr)
        return;
    platform::MenuItem &spelling = bar.item(QStringLiteral("EditMenu"))->Append(QStringLiteral("Spelling..."));
    spelling.setName(QStringLiteral("EditSpelling"));
    spelling.Append(std::make_unique<SpellingMenuItem>());
}

TEST_F(SpellField, TheEditMenusSpellingCommandsReachTheFocusedField)
{
    addSpellingMenu();
    field->setText(QStringLiteral("Fine words and one wrng"));
    // The commands go to the field with the focus, and enableItems() looks at the state at that
    // moment, so activation and focus come first.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    platform::MenuBar &bar = platform::MenuBar::instance();
    bar.enableItems();
    EXPECT_TRUE(bar.item(QStringLiteral("SpellingCheckSpelling"))->Enabled());
    EXPECT_TRUE(bar.runCommand(QStringLiteral("SpellingCheckSpelling")));
    EXPECT_EQ(field->SelText(), QStringLiteral("wrng"));
    EXPECT_TRUE(bar.runCommand(QStringLiteral("EditSpelling")));
}

TEST_F(SpellField, LongTextsAreSearchedAndCountedWhole)
{
    // "garden " is 7 characters, so 3000 of them put "wrng" at 21000; the words are 3000 + 1 + 10
    // = 3011.
    QString text = QStringLiteral("garden ").repeated(3000) + QStringLiteral("wrng ") + QStringLiteral("tools ").repeated(10);
    EXPECT_EQ(SpellChecker::countWords(text), 3011);
    field->setText(text);
    field->setSelStart(100);
    field->FindNextMisspelling();
    EXPECT_EQ(field->SelStart(), 21000);
    EXPECT_EQ(field->SelText(), QStringLiteral("wrng"));
    // This is past "wrng", which ends at 21003, so only correct words follow and the search has to
    // start again from 0.
    field->setSelStart(21010);
    field->FindNextMisspelling(); // wraps through every piece before it
    EXPECT_EQ(field->SelStart(), 21000);
}

TEST_F(SpellField, ThePanelShowsTheWordAndChangesIt)
{
    field->setText(QStringLiteral("A speling test"));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    // Checked with ASSERT because the panel works on this target; without it the steps below would
    // say nothing about the field.
    ASSERT_EQ(CocoaSpellChecker::SpellCheckingTarget(), field);
    EXPECT_TRUE(field->MenuAction(QStringLiteral("SpellingSpelling")));
    SpellingPanel &panel = SpellingPanel::shared();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.word(), QStringLiteral("speling"));
    EXPECT_TRUE(panel.guesses().contains(QStringLiteral("spelling")));
    // Change puts in the text of this box, and only the word shown in the panel is replaced.
    panel.replacement()->setText(QStringLiteral("spelling"));
    QTest::mouseClick(panel.changeButton(), Qt::LeftButton);
    EXPECT_EQ(field->Text(), QStringLiteral("A spelling test"));
}

TEST(SpellFieldWithoutDictionary, APlainTextField)
{
    // An empty folder leaves the checker without a dictionary. The folders are set before the
    // reset, so that the next checker looks there.
    QTemporaryDir empty;
    SpellChecker::setDictionaryFolders({empty.path()});
    SpellChecker::resetShared();
    MenuUser menus;
    platform::Window window;
    auto *field = new SpellCheckEditField(&window);
    field->setText(QStringLiteral("wrng"));
    window.show();
    field->setSelStart(0);
    field->setSelLength(4);
    QTest::mouseClick(field->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    // "wrng" is selected, but without a dictionary there are no guesses and no Ignore or Learn
    // entries before the search item.
    EXPECT_EQ(menus.shown.mid(0, 1), QStringList({"Search in Google"}));
    EXPECT_EQ(menus.shown.last(), QStringLiteral("(Spelling)>"));
    EXPECT_TRUE(RuntimeExceptionPlus::GetDebugLog().contains(QStringLiteral("no Hunspell dictionary")));
    addSpellingMenu();
    field->EnableMenuItems();
    EXPECT_FALSE(platform::MenuBar::instance().item(QStringLiteral("SpellingCheckSpelling"))->Enabled());
    field->FindNextMisspelling();
    // The search leaves the selection alone when there is nothing to check with.
    EXPECT_EQ(field->SelLength(), 4);
    // No fixture cleans up here, so the default folders and a fresh checker are put back by hand
    // for the tests that follow.
    SpellChecker::setDictionaryFolders({});
    SpellChecker::resetShared();
}

} // namespace
