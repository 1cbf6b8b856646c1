// The preferences window driven as a user does, offscreen: panes and heights, the stored options and
// folders, the site profiles editor with its rule sheet, and what the settings hold after closing.
#include <prefs/ui/WNDPreferences.h>

#include <prefs/SiteProfile.h>

#include <foundation/FileCommands.h>
#include <foundation/Preferences.h>
#include <foundation/TransportManager.h>
#include <foundation/TransportableDictionary.h>
#include <foundation/myResources.h>
#include <platform/Desktop.h>
#include <platform/ScriptedDialogs.h>
#include <tests/support/TempHome.h>
#include <tests/support/Unprivileged.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// Opens the preferences window, works it with synthetic clicks and keys, and compares both what
// its widgets show and what the settings store holds. The fixture empties the store around the
// tests and counts beeps, so a test that needs stored profiles or folders puts them in before
// opening the window. Options and profiles reach the store when the window closes, so those checks
// follow closeWindow; a chosen folder is stored at once and is checked while the window is still
// up. A stored state is proved by opening a new window on it or by loading the profiles back.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Points in the coordinates of an add/remove button pair: x 10 lands on the add half, x 34 on the
// remove half. A new layout of that control needs new points here.
const QPoint kAdd(10, 12);
const QPoint kRemove(34, 12);

// Gives the tests an empty store, a beep counter and helpers that aim at widgets by position.
// There is one window instance at a time, so a pointer from open() is good only until
// closeWindow().
class WNDPreferencesTest : public ::testing::Test
{
protected:
    // Runs once before the first test, because the registration belongs to the process and not to
    // one store.
    static void SetUpTestSuite() { SiteProfiles::RegisterDecoders(); }
    void SetUp() override
    {
        // Drops what an earlier test left in memory before the test setup is laid on top.
        Preferences::Reset();
        Preferences::TestSetup();
        // The handler captures this fixture, so it must not outlive it; TearDown replaces it.
        platform::Desktop::setBeepHandler([this] { ++beeps; });
    }
    void TearDown() override
    {
        // The window goes first because closing it writes to the store. After the reset, that
        // write would put this test's values into the store just emptied.
        closeWindow();
        platform::Desktop::setBeepHandler({});
        Preferences::Reset();
    }

    // Creates the window when there is none, otherwise shows the pane in the existing one.
    static WNDPreferences *open(int pane)
    {
        WNDPreferences *window = WNDPreferences::Instance();
        window->Show(pane);
        return window;
    }
    static void closeWindow()
    {
        // Instance() would create a window just to close it, so its existence is checked first.
        // That also makes a second call harmless, as when a test has closed the window and
        // TearDown runs.
        if (WNDPreferences::hasInstance()) {
            WNDPreferences::Instance()->close();
            // A deferred delete waits for an event loop that a test body does not return to.
            // Delivering it here makes the old window go now, so that the next open() builds a new
            // one from the store.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static void click(QWidget *widget, QPoint at) { QTest::mouseClick(widget, Qt::LeftButton, {}, at); }
    static void clickRow(MegaListbox *list, int row, int x = 40)
    {
        // Rows are 22 high below the heading and 11 reaches the middle: row 0 is hit at heading +
        // 11, row 1 at heading + 33. This holds only while the list is not scrolled.
        click(list->viewport(), QPoint(x, platform::Listbox::HeadingHeight + 22 * row + 11));
    }
    // The assertion inside leaves only this helper, not the test that called it; the caller's next
    // check then runs without the click.
    static void clickItem(WNDPreferences *window, platform::ToolButton *item)
    {
        // Asks the toolbar for the button it made for the action, so the click goes through the
        // same widget a user hits.
        QWidget *button = window->TBPreferences1->widgetForAction(item->action());
        ASSERT_NE(button, nullptr);
        click(button, button->rect().center());
    }
    // Collects the names of the checked items from their actions. Comparing with a list of one
    // name proves both that this item is pressed and that no other is.
    static QStringList pushed(WNDPreferences *window)
    {
        QStringList names;
        for (int i = 0; i < window->TBPreferences1->Count(); ++i)
            if (window->TBPreferences1->Item(i)->action()->isChecked())
                names << window->TBPreferences1->Item(i)->Name;
        return names;
    }
    // Types into the open cell editor and ends with Return. An assertion needs a void function, so
    // a missing editor is reported through the result: empty on success, a marker text otherwise.
    static QString typeName(MegaListbox *list, const QString &text)
    {
        platform::TextField *editor = list->ActiveCell();
        if (!editor)
            return QStringLiteral("<no editor>");
        // The editor opens on a new row with its text selected, so the typing replaces the offered
        // name and is not added to it.
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        return QString();
    }
    // Gives the stored profiles as XML, or an empty string when the key is absent. Comparing whole
    // texts checks the order and nesting as well as the values.
    static QString storedProfilesXml()
    {
        const TransportableItemPtr value = Preferences::ObjectValue(QStringLiteral("Site_Profiles"));
        return value ? TransportManager::Save(*value) : QString();
    }
    // Adds a rule through the sheet: the popups' positions and the text typed, then OK.
    void addRule(WNDPreferences *window, int filter, int condition, const QString &text)
    {
        click(window->AddRemoveButtons2, kAdd);
        // The click returns while the sheet is still up, so the sheet can be filled in from here.
        WNDFilterRules *sheet = window->filterDialog();
        ASSERT_NE(sheet, nullptr);
        // Filter positions are 0 File Name, 1 Parent Directory, 2 Full URL; conditions are 0 is, 1
        // contains. The filter must be set before the typing: with File Name still chosen, the
        // slashes of "/cart/" would be refused as they are typed.
        sheet->popFilter->setListIndex(filter);
        sheet->popCondition->setListIndex(condition);
        QTest::keyClicks(sheet->txtCondition, text);
        click(sheet->OKBut, sheet->OKBut->rect().center());
        // OK takes the sheet down, so the pointer to it is not used after this.
        EXPECT_EQ(window->filterDialog(), nullptr);
    }

    TempHome home;
    int beeps = 0;
};

} // namespace

TEST_F(WNDPreferencesTest, EachPaneFitsTheHeightWithOneItemPressed)
{
    WNDPreferences *window = open(0);
    EXPECT_EQ(window->Title(), QStringLiteral("Preferences"));
    EXPECT_EQ(window->width(), 630);
    EXPECT_EQ(window->contentHeight(), 179);
    EXPECT_EQ(pushed(window), QStringList(QStringLiteral("TBGeneral")));
    // Remembered from before the height changes, to show that the window grows and shrinks at its
    // bottom edge.
    const QPoint corner = window->pos();
    const struct
    {
        int pane;
        int height;
        // The last column is the toolbar item expected to be pressed. Pane 2 comes twice in a row
        // to check that showing the current pane again changes nothing.
        const char *item;
    } panes[] = {{1, 528, "TBDownloading"}, {2, 226, "TBFTP"}, {2, 226, "TBFTP"}, {0, 179, "TBGeneral"}};
    for (const auto &p : panes) {
        window->Show(p.pane);
        EXPECT_EQ(window->currentPane(), p.pane);
        EXPECT_EQ(window->contentHeight(), p.height) << p.pane;
        // The content height leaves out the toolbar, so the whole window is the toolbar plus the
        // pane, for example toolbar + 528 for pane 1.
        EXPECT_EQ(window->height(), window->TBPreferences1->height() + p.height);
        EXPECT_EQ(window->width(), 630);
        EXPECT_EQ(window->pos(), corner) << "the top edge stays";
        EXPECT_EQ(pushed(window), QStringList(QString::fromLatin1(p.item)));
    }
    // The toolbar items do the same, also the item of the pane already shown.
    for (platform::ToolButton *item : {window->TBPreferences1->TBFTP, window->TBPreferences1->TBDownloading, window->TBPreferences1->TBDownloading}) {
        // The items are toggles, and a second click on a pressed toggle would normally release it.
        // The repeated Downloading click checks that its item stays pressed.
        clickItem(window, item);
        EXPECT_EQ(pushed(window), QStringList(item->Name));
    }
    EXPECT_EQ(window->contentHeight(), 528);
    EXPECT_EQ(window->PagePanel1->currentIndex(), 1);
}

TEST_F(WNDPreferencesTest, AnEmptyStoreOpenedAndClosedWritesTheDefaultsButNoFolder)
{
    WNDPreferences *window = open(0);
    // These are the defaults for missing keys: only the update check is on.
    EXPECT_TRUE(window->chkCheckforUpdateOnOpen->Value());
    EXPECT_FALSE(window->chkGetFullPageSize->Value());
    EXPECT_FALSE(window->chkFTPWebpageFilesOnly->Value());
    EXPECT_EQ(window->LSTProfiles->ListCount(), 0);
    const platform::FolderItem websites = myResources::GetDefaultDownloadedWebsiteFolder();
    const platform::FolderItem ftp = myResources::GetDefaultFTPWebsiteFolder();
    ASSERT_TRUE(websites.IsFolder());
    ASSERT_TRUE(ftp.IsFolder());
    EXPECT_EQ(window->lblWebsiteDirLocation->Text(), FileCommands::GetDisplayPath(websites));
    EXPECT_TRUE(window->lblWebsiteDirLocation->Text().endsWith(QLatin1String("Downloaded Websites/")));
    EXPECT_EQ(window->lblFTPDirLocation->Text(), FileCommands::GetDisplayPath(ftp));
    closeWindow();

    const auto store = Preferences::MyDict();
    // The fallback passed is the opposite of the expected value, so a key that was never written
    // fails the check and cannot pass by its default.
    EXPECT_TRUE(Preferences::BooleanValue(QStringLiteral("Check_Version"), false));
    EXPECT_TRUE(store->HasKey(QStringLiteral("Get_Full_Page_Size")));
    EXPECT_FALSE(Preferences::BooleanValue(QStringLiteral("Get_Full_Page_Size"), true));
    EXPECT_FALSE(Preferences::BooleanValue(QStringLiteral("FTP_Web_Page_Files_Only"), true));
    // The empty list is stored as an empty dictionary, which is different from no key at all.
    EXPECT_EQ(storedProfilesXml(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TransportableItem><dictionary/></TransportableItem>\n"));
    // A folder shown only by default is not written; the key appears when a folder is chosen.
    EXPECT_FALSE(store->HasKey(QStringLiteral("Website_dir_location")));
    EXPECT_FALSE(store->HasKey(QStringLiteral("FTP_dir_location")));
}

TEST_F(WNDPreferencesTest, ChangedOptionsAreStoredWhenTheWindowCloses)
{
    WNDPreferences *window = open(0);
    // The point (8, 10) lies on the box at the left end of the control. The clicks turn the three
    // defaults around: false, true, false become true, false, true.
    click(window->chkGetFullPageSize, QPoint(8, 10));
    click(window->chkCheckforUpdateOnOpen, QPoint(8, 10));
    // The FTP box lies on pane 2, which has to be showing for the click.
    window->Show(2);
    click(window->chkFTPWebpageFilesOnly, QPoint(8, 10));
    EXPECT_FALSE(Preferences::MyDict()->HasKey(QStringLiteral("Get_Full_Page_Size"))) << "nothing stored before closing";
    closeWindow();
    EXPECT_TRUE(Preferences::BooleanValue(QStringLiteral("Get_Full_Page_Size"), false));
    EXPECT_FALSE(Preferences::BooleanValue(QStringLiteral("Check_Version"), true));
    EXPECT_TRUE(Preferences::BooleanValue(QStringLiteral("FTP_Web_Page_Files_Only"), false));
    // This is a new window, so its boxes can only show what the store held.
    window = open(2);
    EXPECT_TRUE(window->chkFTPWebpageFilesOnly->Value());
    EXPECT_FALSE(window->chkCheckforUpdateOnOpen->Value());
}

// Closing the window writes the settings file at once, so that a crash or a kill before the quit keeps
// what was set; a settings file the start could not read is never written over.
TEST_F(WNDPreferencesTest, ClosingTheWindowWritesTheSettingsFile)
{
    // A privileged user reads a file whatever its permissions, so the unreadable case needs an
    // ordinary one. When the helper returns false, this process makes no checks.
    if (!runHereUnprivileged())
        return;
    const QString file = Preferences::GetPreferencesFile().NativePath();
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "read at start" : "unreadable at start");
        // The first round starts with no file at all, and Load() still has to return true: a
        // missing file is not an unreadable one.
        QFile::remove(file);
        if (!readable) {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("<the user's own>");
            old.close();
            // Permissions are taken away only after the text is written and the file closed.
            old.setPermissions({});
        }
        // Starts again from nothing, so that the outcome of this round's Load() decides whether
        // closing may write.
        Preferences::Reset();
        platform::ScriptedDialogs told; // the unreadable file's message
        EXPECT_EQ(Preferences::Load(), readable);
        WNDPreferences *window = open(0);
        click(window->chkGetFullPageSize, QPoint(8, 10));
        closeWindow();
        if (!readable) {
            // The test needs to read the file itself, so the permissions come back once the window
            // has closed and had its chance to write.
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile kept(file);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("<the user's own>"));
            continue;
        }
        // Empties the memory, so that the value read below can only come from the file.
        Preferences::Reset();
        ASSERT_TRUE(Preferences::Load());
        EXPECT_TRUE(Preferences::BooleanValue(QStringLiteral("Get_Full_Page_Size"), false)) << "not in the file";
    }
}

TEST_F(WNDPreferencesTest, AChosenFolderIsStoredAtOnce)
{
    const QString chosen = home.path() + QStringLiteral("/My Sites");
    QDir().mkpath(chosen);
    WNDPreferences *window = open(1);
    {
        platform::ScriptedDialogs dialogs;
        // One answer is queued for the first chooser. The second click finds none left, which
        // counts as a cancel.
        dialogs.answer(platform::FolderItem(chosen));
        click(window->PushButton1, window->PushButton1->rect().center());
        ASSERT_EQ(dialogs.count(), 1);
        EXPECT_EQ(dialogs.last().kind, platform::Dialogs::Kind::ChooseFolder);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("Select a location to save downloaded websites to..."));
        // Cancelled: nothing changes.
        window->Show(2);
        const QString before = window->lblFTPDirLocation->Text();
        click(window->PushButton2, window->PushButton2->rect().center());
        EXPECT_EQ(window->lblFTPDirLocation->Text(), before);
    }
    // Read before the window closes, since a folder does not wait for closing as the options do.
    EXPECT_EQ(Preferences::FolderItemValue(QStringLiteral("Website_dir_location"), {}).NativePath(), chosen);
    EXPECT_EQ(window->lblWebsiteDirLocation->Text(), FileCommands::GetDisplayPath(platform::FolderItem(chosen)));
    EXPECT_EQ(window->lblWebsiteDirLocation->toolTip(), window->lblWebsiteDirLocation->Text());
    // The cancelled chooser leaves the key absent, not set to the default folder on display.
    EXPECT_FALSE(Preferences::MyDict()->HasKey(QStringLiteral("FTP_dir_location")));
    // Closing and opening again checks that the closing write leaves the chosen folder alone.
    closeWindow();
    window = open(1);
    EXPECT_EQ(window->lblWebsiteDirLocation->Text(), FileCommands::GetDisplayPath(platform::FolderItem(chosen)));
}

TEST_F(WNDPreferencesTest, EachChooserStartsAtTheFolderShownBesideIt)
{
    const QString stored = home.path() + QStringLiteral("/Stored Sites");
    const QString chosen = home.path() + QStringLiteral("/Chosen Sites");
    const QString elsewhere = home.path() + QStringLiteral("/Elsewhere");
    for (const QString &path : {stored, chosen, elsewhere})
        QDir().mkpath(path);
    // Stored before the window opens, so that its label shows this folder from the start.
    Preferences::setFolderItemValue(QStringLiteral("Website_dir_location"), platform::FolderItem(stored));
    WNDPreferences *window = open(1);
    platform::ScriptedDialogs dialogs;
    // Queues the answer, presses the button and returns the folder the chooser started at. An
    // empty folder item as the answer stands for a cancel.
    const auto choose = [&](QPushButton *button, const platform::FolderItem &answer) {
        dialogs.answer(answer);
        click(button, button->rect().center());
        return dialogs.last().startFolder.NativePath();
    };
    // Another chooser of the run ended elsewhere first: the buttons still start at their own folders.
    dialogs.answer(platform::FolderItem(elsewhere));
    // Opened directly and not by a button of the window; it is the first of the four choosers
    // counted at the end.
    ASSERT_FALSE(platform::Dialogs::chooseFolder().isNull());
    EXPECT_EQ(choose(window->PushButton1, platform::FolderItem(chosen)), stored);
    EXPECT_EQ(choose(window->PushButton1, platform::FolderItem()), chosen) << "the folder chosen last is shown";
    window->Show(2);
    EXPECT_EQ(choose(window->PushButton2, platform::FolderItem()), myResources::GetDefaultFTPWebsiteFolder().NativePath())
        << "the default folder shown";
    EXPECT_EQ(dialogs.count(), 4);
}

TEST_F(WNDPreferencesTest, TheEditorStoresProfilesThatReadBackTheSame)
{
    WNDPreferences *window = open(1);
    // With no profile selected there is nothing to hold a rule or a default file name.
    EXPECT_FALSE(window->AddRemoveButtons2->AddEnabled());
    EXPECT_FALSE(window->txtSiteDefaultFileName->isEnabled());

    click(window->AddRemoveButtons1, kAdd);
    ASSERT_NE(window->LSTProfiles->ActiveCell(), nullptr);
    EXPECT_EQ(window->LSTProfiles->ActiveCell()->selectedText(), QStringLiteral("New Profile 1"));
    // The name has characters that XML must escape, to check that it survives as a key.
    EXPECT_EQ(typeName(window->LSTProfiles, QStringLiteral("Shop & <Co>")), QString());
    click(window->AddRemoveButtons1, kAdd);
    EXPECT_EQ(typeName(window->LSTProfiles, QStringLiteral("Blog")), QString());
    click(window->AddRemoveButtons1, kAdd);
    EXPECT_EQ(typeName(window->LSTProfiles, QStringLiteral("Later")), QString());
    ASSERT_EQ(window->LSTProfiles->ListCount(), 3);

    clickRow(window->LSTProfiles, 0);
    EXPECT_EQ(window->LSTProfiles->ListIndex(), 0);
    EXPECT_TRUE(window->AddRemoveButtons2->AddEnabled());
    EXPECT_FALSE(window->txtSiteDefaultFileName->isEnabled()) << "never stored: the field stays disabled";
    // Becomes "Parent Directory contains 'images'"; the next one, with filter 2, becomes "Full URL
    // contains '/cart/'".
    addRule(window, 1, 1, QStringLiteral("images"));
    addRule(window, 2, 1, QStringLiteral("/cart/"));
    ASSERT_EQ(window->LSTFileFilters->ListCount(), 2);
    EXPECT_EQ(window->LSTFileFilters->Cell(0, 1), QStringLiteral("Parent Directory contains 'images'"));
    EXPECT_EQ(window->LSTFileFilters->Cell(1, 1), QStringLiteral("Full URL contains '/cart/'"));
    click(window->AddRemoveButtons3, kAdd);
    EXPECT_EQ(typeName(window->LSTVariables, QStringLiteral("sessionid")), QString());
    EXPECT_EQ(window->LSTVariables->Cell(0, 1), QStringLiteral("sessionid"));

    // Leaving the profile stores it; coming back shows it with the field and box enabled. Blog, selected in
    // between, receives what the disabled field and box show.
    clickRow(window->LSTProfiles, 1);
    EXPECT_EQ(window->LSTFileFilters->ListCount(), 0);
    clickRow(window->LSTProfiles, 0);
    EXPECT_EQ(window->LSTFileFilters->ListCount(), 2);
    ASSERT_TRUE(window->txtSiteDefaultFileName->isEnabled());
    // Selects the old name so that the typing replaces it.
    window->txtSiteDefaultFileName->selectAll();
    QTest::keyClicks(window->txtSiteDefaultFileName, QStringLiteral("start.html"));
    click(window->chkRelinkFiles, QPoint(8, 10));
    // The new file name and the cleared box were set after the last change of row, so closing has
    // to store the profile still selected.
    closeWindow();

    // The profiles stand in list order. Shop has its two rules and the edited name with relinking
    // off; Blog has the values that the disabled controls showed; Later was never selected and
    // stays an empty dictionary.
    const QString golden = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TransportableItem><dictionary>"
        "<item><key>Shop &amp; &lt;Co&gt;</key><dictionary><item><key>SiteFilters</key><dictionary>"
        "<item><key>SiteFilters</key><array>"
        "<FileFilter><Condition>1</Condition><ConditionText>images</ConditionText><Filter>1</Filter></FileFilter>"
        "<FileFilter><Condition>1</Condition><ConditionText>/cart/</ConditionText><Filter>2</Filter></FileFilter></array></item>"
        "<item><key>Variables</key><array><string>sessionid</string></array></item>"
        "<item><key>defaultFileName</key><string>start.html</string></item>"
        "<item><key>relinkFiles</key><boolean>0</boolean></item>"
        "</dictionary></item></dictionary></item>"
        "<item><key>Blog</key><dictionary><item><key>SiteFilters</key><dictionary>"
        "<item><key>SiteFilters</key><array/></item><item><key>Variables</key><array/></item>"
        "<item><key>defaultFileName</key><string>index.html</string></item>"
        "<item><key>relinkFiles</key><boolean>1</boolean></item>"
        "</dictionary></item></dictionary></item>"
        "<item><key>Later</key><dictionary/></item>"
        "</dictionary></TransportableItem>\n");
    EXPECT_EQ(storedProfilesXml(), golden);

    // Reopened: the same rows, and closing again without a change stores the same text.
    window = open(1);
    ASSERT_EQ(window->LSTProfiles->ListCount(), 3);
    EXPECT_EQ(window->LSTProfiles->Cell(0, 0), QStringLiteral("Shop & <Co>"));
    clickRow(window->LSTProfiles, 0);
    EXPECT_EQ(window->LSTFileFilters->Cell(1, 1), QStringLiteral("Full URL contains '/cart/'"));
    EXPECT_EQ(window->LSTVariables->Cell(0, 1), QStringLiteral("sessionid"));
    EXPECT_EQ(window->txtSiteDefaultFileName->Text(), QStringLiteral("start.html"));
    EXPECT_FALSE(window->chkRelinkFiles->Value());
    clickRow(window->LSTProfiles, 1);
    EXPECT_TRUE(window->txtSiteDefaultFileName->isEnabled());
    EXPECT_EQ(window->txtSiteDefaultFileName->Text(), QStringLiteral("index.html"));
    closeWindow();
    // Both rows were selected in the new window and so written again; equal text shows that
    // reading and writing lose nothing.
    EXPECT_EQ(storedProfilesXml(), golden);
    const auto profiles = SiteProfiles::Load();
    ASSERT_EQ(profiles.size(), 3);
    // The rule says "images" and the folder in the address is "Images", so matching ignores case.
    EXPECT_TRUE(profiles[0].excludesURL(QStringLiteral("http://shop.example/Images/a.png")));
    // A profile counts as stored once it has settings: Blog got them by being selected, Later has
    // only its name.
    EXPECT_TRUE(profiles[1].stored);
    EXPECT_FALSE(profiles[2].stored);
}

TEST_F(WNDPreferencesTest, RemovingAProfileLeavesItsNeighbourAsStored)
{
    auto table = std::make_shared<TransportableDictionary>();
    for (const char *name : {"A", "B", "C"}) {
        auto entry = std::make_shared<TransportableDictionary>();
        // The settings sit one level down, under SiteFilters in the profile's entry. The rule's
        // numbers are filter 2 and condition 1, so B shows "Full URL contains 'only-B'".
        entry->setValue(QStringLiteral("SiteFilters"),
                        SiteProfiles::MakeSettings({std::make_shared<FileFilter>(2, 1, QStringLiteral("only-%1").arg(QLatin1String(name)))}, {},
                                                   QStringLiteral("index.html"), true));
        table->setValue(QString::fromLatin1(name), entry);
    }
    Preferences::setObjectValue(QStringLiteral("Site_Profiles"), table);
    WNDPreferences *window = open(1);
    clickRow(window->LSTProfiles, 0);
    addRule(window, 0, 0, QStringLiteral("draft.html")); // A's working copy changes
    // A has a rule not yet stored when it goes. B moves up to row 0 and takes the selection, and
    // A's working copy must not be written under B's name.
    click(window->AddRemoveButtons1, kRemove);
    ASSERT_EQ(window->LSTProfiles->ListCount(), 2);
    EXPECT_EQ(window->LSTProfiles->ListIndex(), 0);
    EXPECT_EQ(window->LSTProfiles->Cell(0, 0), QStringLiteral("B"));
    ASSERT_EQ(window->LSTFileFilters->ListCount(), 1) << "B shows its own rule";
    EXPECT_EQ(window->LSTFileFilters->Cell(0, 1), QStringLiteral("Full URL contains 'only-B'"));
    // The last row removed: the row above takes the selection; the only row removed: all cleared.
    clickRow(window->LSTProfiles, 1);
    click(window->AddRemoveButtons1, kRemove);
    EXPECT_EQ(window->LSTProfiles->ListIndex(), 0);
    EXPECT_EQ(window->LSTFileFilters->Cell(0, 1), QStringLiteral("Full URL contains 'only-B'"));
    click(window->AddRemoveButtons1, kRemove);
    EXPECT_EQ(window->LSTProfiles->ListCount(), 0);
    EXPECT_FALSE(window->AddRemoveButtons2->AddEnabled());
    EXPECT_FALSE(window->txtSiteDefaultFileName->isEnabled());
    EXPECT_EQ(beeps, 0);
    // With no row left, the button only beeps; the count goes from 0 to 1.
    click(window->AddRemoveButtons1, kRemove);
    EXPECT_EQ(beeps, 1) << "nothing selected";
    closeWindow();
    EXPECT_TRUE(SiteProfiles::Load().isEmpty());
}

// The window closes straight after the removal, so this checks what closing writes for the row
// that took the selection, where the test before reads the lists on screen.
TEST_F(WNDPreferencesTest, RemovingAProfileKeepsTheNextProfilesRules)
{
    auto table = std::make_shared<TransportableDictionary>();
    for (const char *name : {"A", "B"}) {
        auto entry = std::make_shared<TransportableDictionary>();
        entry->setValue(QStringLiteral("SiteFilters"),
                        SiteProfiles::MakeSettings({std::make_shared<FileFilter>(2, 1, QString::fromLatin1(name))}, {}, QString(), true));
        table->setValue(QString::fromLatin1(name), entry);
    }
    Preferences::setObjectValue(QStringLiteral("Site_Profiles"), table);
    WNDPreferences *window = open(1);
    clickRow(window->LSTProfiles, 0);
    click(window->AddRemoveButtons1, kRemove);
    closeWindow();
    const auto profiles = SiteProfiles::Load();
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0].name, QStringLiteral("B"));
    ASSERT_EQ(profiles[0].filters.size(), 1u);
    EXPECT_EQ(profiles[0].filters[0]->ConditionText, QStringLiteral("B"));
}

TEST_F(WNDPreferencesTest, ProfileNamesStayUnique)
{
    WNDPreferences *window = open(1);
    for (const char *name : {"Shop", "New Profile 2", "Blog"}) {
        click(window->AddRemoveButtons1, kAdd);
        // The second name typed takes a number that the automatic names would use later.
        typeName(window->LSTProfiles, QString::fromLatin1(name));
    }
    // Three rows, "New Profile 2" among them: the first free number is 1.
    click(window->AddRemoveButtons1, kAdd);
    EXPECT_EQ(window->LSTProfiles->Cell(3, 0), QStringLiteral("New Profile 1"));
    // Return without typing accepts the offered name, so 1 and 2 are both taken and the next free
    // number is 3.
    QTest::keyClick(window->LSTProfiles->ActiveCell(), Qt::Key_Return);
    click(window->AddRemoveButtons1, kAdd);
    EXPECT_EQ(window->LSTProfiles->Cell(4, 0), QStringLiteral("New Profile 3"));
    {
        platform::ScriptedDialogs dialogs;
        // Differs from "Shop" only in case, which still counts as the same name. The scripted
        // dialogs catch the message it brings.
        typeName(window->LSTProfiles, QStringLiteral("SHOP"));
        EXPECT_EQ(dialogs.count(), 1);
    }
    EXPECT_EQ(window->LSTProfiles->Cell(4, 0), QStringLiteral("New Profile 3")) << "the old name comes back";
    EXPECT_EQ(beeps, 1);
    closeWindow();
    EXPECT_EQ(SiteProfiles::Load().size(), 5) << "closing drops no profile";
}

TEST_F(WNDPreferencesTest, TheDefaultFileNameIsOneFileName)
{
    auto table = std::make_shared<TransportableDictionary>();
    auto entry = std::make_shared<TransportableDictionary>();
    // Settings are stored beforehand because the file name field stays disabled for a profile that
    // has none.
    entry->setValue(QStringLiteral("SiteFilters"), SiteProfiles::MakeSettings({}, {}, QStringLiteral("index.html"), true));
    table->setValue(QStringLiteral("Docs"), entry);
    Preferences::setObjectValue(QStringLiteral("Site_Profiles"), table);
    WNDPreferences *window = open(1);
    clickRow(window->LSTProfiles, 0);
    window->txtSiteDefaultFileName->selectAll();
    // The text typed is a/b\c.html. The slash and the backslash are each dropped with a beep,
    // which leaves abc.html and two beeps.
    QTest::keyClicks(window->txtSiteDefaultFileName, QStringLiteral("a/b\\c.html"));
    EXPECT_EQ(window->txtSiteDefaultFileName->Text(), QStringLiteral("abc.html"));
    EXPECT_EQ(beeps, 2);
    closeWindow();
    // value(0) gives an empty profile if the list is empty, so a lost profile fails the comparison
    // and does not crash.
    EXPECT_EQ(SiteProfiles::Load().value(0).defaultFileName, QStringLiteral("abc.html"));
}

TEST_F(WNDPreferencesTest, TheRuleSheetRefusesSlashesInNames)
{
    auto table = std::make_shared<TransportableDictionary>();
    // An empty entry is enough here: rules can be added to a profile that has no settings yet.
    table->setValue(QStringLiteral("Docs"), std::make_shared<TransportableDictionary>());
    Preferences::setObjectValue(QStringLiteral("Site_Profiles"), table);
    WNDPreferences *window = open(1);
    clickRow(window->LSTProfiles, 0);

    // A new rule confirmed at once adds nothing.
    click(window->AddRemoveButtons2, kAdd);
    ASSERT_NE(window->filterDialog(), nullptr);
    EXPECT_EQ(window->filterDialog()->windowTitle(), QStringLiteral("New Filter"));
    EXPECT_EQ(window->filterDialog()->size(), QSize(508, 153));
    EXPECT_TRUE(window->filterDialog()->OKBut->isEnabled());
    // Return in the text field acts as OK. A rule without text is dropped, though OK is enabled.
    QTest::keyClick(window->filterDialog()->txtCondition, Qt::Key_Return);
    EXPECT_EQ(window->filterDialog(), nullptr);
    EXPECT_EQ(window->LSTFileFilters->ListCount(), 0);

    // Under File Name the slash is refused with one beep and the message.
    click(window->AddRemoveButtons2, kAdd);
    // Asked for again at every opening and not kept from the last sheet, which is gone once
    // answered.
    WNDFilterRules *sheet = window->filterDialog();
    {
        platform::ScriptedDialogs dialogs;
        // The message comes up in the middle of the typing: the slash is dropped and the b after
        // it still arrives, giving "ab".
        QTest::keyClicks(sheet->txtCondition, QStringLiteral("a/b"));
        ASSERT_EQ(dialogs.count(), 1);
        EXPECT_EQ(dialogs.last().message, QStringLiteral("Do not use slashes (/) when specifying folder or file names."));
        EXPECT_EQ(dialogs.last().explanation, QStringLiteral("Just enter the name of the folder or file."));
    }
    EXPECT_EQ(sheet->txtCondition->Text(), QStringLiteral("ab"));
    EXPECT_EQ(beeps, 1);
    QTest::keyClick(sheet->txtCondition, Qt::Key_Return);
    EXPECT_EQ(window->LSTFileFilters->Cell(0, 1), QStringLiteral("File Name is 'ab'"));

    // Full URL keeps slashes; switched to Parent Folder before OK, they are removed.
    click(window->AddRemoveButtons2, kAdd);
    sheet = window->filterDialog();
    sheet->popFilter->setListIndex(2);
    QTest::keyClicks(sheet->txtCondition, QStringLiteral("/img/"));
    EXPECT_EQ(sheet->txtCondition->Text(), QStringLiteral("/img/"));
    // The text is already there when the filter changes, so the check on typed characters cannot
    // catch it; OK has to clean "/img/" down to "img".
    sheet->popFilter->setListIndex(1);
    click(sheet->OKBut, sheet->OKBut->rect().center());
    EXPECT_EQ(window->LSTFileFilters->Cell(1, 1), QStringLiteral("Parent Directory is 'img'"));

    // Editing: the sheet shows the rule; Escape leaves it unchanged, OK writes into the same rule object.
    const FileFilterPtr rule = window->LSTFileFilters->CellTag(1, 1).value<FileFilterPtr>();
    ASSERT_TRUE(rule);
    window->LSTFileFilters->setListIndex(1);
    // Aims at the middle of row 1, which is 22 + 11 below the heading.
    QTest::mouseDClick(window->LSTFileFilters->viewport(), Qt::LeftButton, {}, QPoint(80, platform::Listbox::HeadingHeight + 22 + 11));
    sheet = window->filterDialog();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->popFilter->ListIndex(), 1);
    EXPECT_EQ(sheet->txtCondition->Text(), QStringLiteral("img"));
    QTest::keyClick(sheet->txtCondition, Qt::Key_Escape);
    EXPECT_EQ(window->filterDialog(), nullptr);
    EXPECT_EQ(rule->ConditionText, QStringLiteral("img"));
    // Calls the handler directly; it edits the selected row, still row 1 from above.
    window->LSTFileFilters_DoubleClick();
    sheet = window->filterDialog();
    sheet->popCondition->setListIndex(1);
    sheet->txtCondition->selectAll();
    QTest::keyClicks(sheet->txtCondition, QStringLiteral("media"));
    QTest::keyClick(sheet->txtCondition, Qt::Key_Return);
    EXPECT_EQ(rule->ConditionText, QStringLiteral("media"));
    EXPECT_EQ(window->LSTFileFilters->Cell(1, 1), QStringLiteral("Parent Directory contains 'media'"));

    // A double-click with no rule selected does nothing.
    window->LSTFileFilters->setListIndex(-1);
    window->LSTFileFilters_DoubleClick();
    EXPECT_EQ(window->filterDialog(), nullptr);
}

TEST_F(WNDPreferencesTest, NamesStillBeingTypedAreKeptWhenTheWindowCloses)
{
    WNDPreferences *window = open(1);
    click(window->AddRemoveButtons1, kAdd);
    QTest::keyClick(window->LSTProfiles->ActiveCell(), Qt::Key_Return);
    clickRow(window->LSTProfiles, 0);
    click(window->AddRemoveButtons3, kAdd);
    ASSERT_NE(window->LSTVariables->ActiveCell(), nullptr);
    QTest::keyClicks(window->LSTVariables->ActiveCell(), QStringLiteral("lang"));
    // The variable's editor is still open with "lang" in it when another profile is added. The
    // text has to be taken into the first profile and not lost.
    click(window->AddRemoveButtons1, kAdd);
    // No Return follows, so it is the closing of the window that has to accept "Docs".
    QTest::keyClicks(window->LSTProfiles->ActiveCell(), QStringLiteral("Docs"));
    closeWindow();
    const auto profiles = SiteProfiles::Load();
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(profiles[0].variables, QStringList(QStringLiteral("lang")));
    EXPECT_EQ(profiles[1].name, QStringLiteral("Docs"));
}

TEST_F(WNDPreferencesTest, TheToolbarShowsDoubleSizePicturesAboveScaleOne)
{
    // The toolbar stands alone here, without a window, so the scale can be given by hand and does
    // not depend on the screen.
    TBPreferences bar;
    for (platform::ToolButton *item : {bar.TBGeneral, bar.TBDownloading, bar.TBFTP}) {
        ASSERT_FALSE(item->Icon.isNull()) << item->Name.toStdString();
        EXPECT_EQ(item->Icon.width(), 32);
        EXPECT_TRUE(item->isToggle());
    }
    EXPECT_TRUE(bar.TBGeneral->Pushed);
    EXPECT_FALSE(bar.TBDownloading->Pushed);
    bar.useScaledIcons(1);
    EXPECT_EQ(bar.TBFTP->Icon.width(), 32);
    bar.useScaledIcons(2);
    for (platform::ToolButton *item : {bar.TBGeneral, bar.TBDownloading, bar.TBFTP}) {
        EXPECT_EQ(item->Icon.width(), 64) << item->Name.toStdString();
        // A picture 64 pixels wide at ratio 2 still takes up 32 units, so the toolbar keeps its
        // size.
        EXPECT_EQ(item->Icon.devicePixelRatio(), 2);
    }
    // The pixel at (40, 40) lies outside a 32-pixel picture. Comparing it with the source shows
    // that this item got its own large picture.
    EXPECT_EQ(bar.TBDownloading->Icon.pixel(40, 40), TBPreferences::picture(QStringLiteral("globe downlaod64.png")).pixel(40, 40));
}

// A quit while the rule sheet waits is refused before any window closes: the sheet is answered first.
TEST_F(WNDPreferencesTest, AQuitWhileTheRuleSheetIsUpClosesNothing)
{
    auto table = std::make_shared<TransportableDictionary>();
    table->setValue(QStringLiteral("Docs"), std::make_shared<TransportableDictionary>());
    Preferences::setObjectValue(QStringLiteral("Site_Profiles"), table);
    WNDPreferences *window = open(1);
    clickRow(window->LSTProfiles, 0);
    click(window->AddRemoveButtons2, kAdd);
    ASSERT_NE(window->filterDialog(), nullptr);
    // False means the quit was refused. Window and sheet must both still be there and visible
    // afterwards.
    EXPECT_FALSE(platform::Window::quitApplication());
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(window->filterDialog(), nullptr);
    EXPECT_TRUE(window->filterDialog()->isVisible());
    // Answers the sheet so that TearDown can close the window with nothing waiting.
    QTest::keyClick(window->filterDialog()->txtCondition, Qt::Key_Escape);
}
