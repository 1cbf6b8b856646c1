// The window over the real engine: loading the fixture site, the toolbar and hidden buttons, the menu
// commands, the close prompt.
#include "WindowFixture.h"

#include <local/reportsui/WNDReports.h>
#include <local/sitesettingsui/WNDSiteSettings.h>
#include <platform/Localization.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Screens.h>
#include <tests/support/RealChooser.h>

#include <foundation/messagenames.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QScopeGuard>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <sys/stat.h>

using Button = platform::Dialogs::Button;

TEST_F(WindowFixture, LoadingShowsTheSiteRowExpandedAndEnablesTheList)
{
    EXPECT_FALSE(window->LSTWebPages->isEnabled());
    ASSERT_TRUE(openProject());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Local Analysis: site[*]"));
    EXPECT_EQ(rows(), QStringList({QStringLiteral("0:site"), QStringLiteral("1:about.html"), QStringLiteral("1:articles"),
                                   QStringLiteral("1:contact.html"), QStringLiteral("1:images"),
                                   QStringLiteral("1:index.html"), QStringLiteral("1:menu.html")}));
    EXPECT_EQ(window->LSTWebPages->ListIndex(), 0);
    EXPECT_TRUE(window->LSTWebPages->Expanded(0));
    EXPECT_TRUE(window->btnApplyAll->isEnabled());
    EXPECT_FALSE(window->isWindowModified());
    // The walk entered all eight pages and the expansion of the site row its four again; the iWeb page
    // was repaired in place.
    EXPECT_EQ(window->project().validIDs().size(), 12);
    EXPECT_TRUE(readFile(sitePath(QStringLiteral("articles/journal.html"))).contains("<h1>Baker's journal</h1>"));
    // The row buttons count the page's keywords; rows without a page show 0.
    EXPECT_EQ(window->LSTWebPages_GetButtonCaption(rowOf(QStringLiteral("index.html"))), QStringLiteral("3"));
    EXPECT_EQ(window->LSTWebPages_GetButtonCaption(rowOf(QStringLiteral("about.html"))), QStringLiteral("0"));
    EXPECT_EQ(window->LSTWebPages_GetButtonCaption(0), QStringLiteral("0"));
    // Expanding the folder row enters its pages again.
    window->LSTWebPages->setExpanded(rowOf(QStringLiteral("articles")), true);
    EXPECT_NE(rowOf(QStringLiteral("sourdough.html")), -1);
    EXPECT_EQ(window->project().validIDs().size(), 16);
}

// A named pipe with a page's name: the window's load ends (without a writer the pipe would hang it and the
// window) and names it once, as the walk and the site row's expansion both meet it.
TEST_F(WindowFixture, APipeWithAPagesNameIsNamedOnceAndTheLoadEnds)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(sitePath(QStringLiteral("pipe.html"))).constData(), 0600), 0);
    platform::ScriptedDialogs dialogs;
    ASSERT_TRUE(openProject());
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Some files of your website were not read."));
    EXPECT_EQ(dialogs.last().explanation,
              QStringLiteral("These files of the site folder were not read:\n") + sitePath(QStringLiteral("pipe.html"))
                  + QStringLiteral(": it is not a regular file (a named pipe, a device or a socket)"));
    EXPECT_NE(rowOf(QStringLiteral("index.html")), -1);
}

TEST_F(WindowFixture, ToolbarItemsInOrderAndDispatchedByCaption)
{
    TBLocalAnalysis &bar = *window->TBLocalAnalysis1;
    QStringList items;
    for (int i = 0; i < bar.Count(); ++i)
        items << (bar.Item(i)->isSpace() ? QStringLiteral("<space>") : bar.Item(i)->Caption);
    EXPECT_EQ(items, QStringList({QStringLiteral("Projects"), QStringLiteral("<space>"), QStringLiteral("Suggest Keywords"),
                                  QStringLiteral("Get Competitors"), QStringLiteral("<space>"), QStringLiteral("Site Settings"),
                                  QStringLiteral("Publish"), QStringLiteral("Help")}));
    for (int i : {0, 2, 3, 5, 6, 7})
        EXPECT_FALSE(bar.Item(i)->Icon.isNull()) << i;

    QStringList opened;
    LocalWindowOpeners &open = LocalWindowOpeners::instance();
    open.projects = [&](messenger &m) { opened << (&m == window.get() ? QStringLiteral("projects") : QString()); };
    open.keywordSuggest = [&](qint64 id, DBAnalyze &, messenger &) { opened << QStringLiteral("suggest %1").arg(id); };
    open.publish = [&](const platform::FolderItem &folder, messenger &) { opened << QStringLiteral("publish ") + folder.Name(); };
    open.showInWeb = [&](const QString &url, const QString &message) { opened << url + u'|' + message; };
    ASSERT_TRUE(openProject());
    platform::ScriptedDialogs dialogs;

    bar.TBOpen->action()->trigger();
    bar.ToolItem2->action()->trigger();
    bar.ToolItem8->action()->trigger();
    EXPECT_EQ(opened, QStringList({QStringLiteral("projects"), QStringLiteral("publish site"),
                                   window->HelpAddress() + u'|'}));
    EXPECT_TRUE(window->HelpAddress().endsWith(
        QStringLiteral("?utm_source=Orvanta&utm_medium=localtoolbar&utm_campaign=videos")));
    Preferences::setStringValue(QString::fromLatin1(WNDAnalysisLocal::kHelpAddressKey), QStringLiteral("https://help.test/v"));
    EXPECT_EQ(window->HelpAddress(), QStringLiteral("https://help.test/v"));

    // Suggest Keywords needs a page: with the site row, or no row, the two-part message and no window.
    opened.clear();
    for (int row : {0, -1}) {
        window->LSTWebPages->setListIndex(row);
        bar.ToolItem6->action()->trigger();
        EXPECT_EQ(dialogs.last().message, QStringLiteral("Please select a web page."));
        EXPECT_EQ(dialogs.last().explanation,
                  QStringLiteral("Select a web page then press this button to get keywords for it."));
    }
    EXPECT_EQ(dialogs.count(), 2);
    window->LSTWebPages->setListIndex(rowOf(QStringLiteral("index.html")));
    bar.ToolItem6->action()->trigger();
    EXPECT_EQ(opened, QStringList({QStringLiteral("suggest %1").arg(window->SelectedPageId())}));
    EXPECT_GT(window->SelectedPageId(), 0);

    // A caption that names no command does nothing.
    platform::ToolButton stray;
    stray.Caption = QStringLiteral("Untitled");
    window->TBLocalAnalysis1_Action(stray);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(dialogs.count(), 2);
}

TEST_F(WindowFixture, SiteSettingsAndReportsOpenOnTheProjectAndLetGoOfItOnClose)
{
    ASSERT_TRUE(openProject());
    EXPECT_TRUE(window->PushButton1->isVisible()); // Reports is the window's own
    EXPECT_FALSE(window->PushButton2->isVisible()); // SEO Details waits for the application's opener
    DBAnalyze *db = window->project().Database();

    window->TBLocalAnalysis1->ToolItem3->action()->trigger();
    ASSERT_TRUE(WNDSiteSettings::hasInstance());
    EXPECT_EQ(WNDSiteSettings::Instance()->cDB.get(), db);
    EXPECT_EQ(WNDSiteSettings::Instance()->SiteFolder.NativePath(), platform::FolderItem(sitePath()).NativePath());
    QTest::mouseClick(window->PushButton1, Qt::LeftButton);
    ASSERT_TRUE(WNDReports::hasInstance());
    EXPECT_TRUE(WNDReports::Instance()->isVisible());
    EXPECT_EQ(WNDReports::Instance()->cDB.get(), db);

    // The engine's re-download without a domain sends the user to the site settings too.
    WNDSiteSettings::Instance()->close();
    platform::ScriptedDialogs dialogs;
    window->LSTWebPages->setListIndex(rowOf(QStringLiteral("index.html")));
    window->_FileDownloadSelectedWebPages_Action();
    EXPECT_TRUE(dialogs.last().message.startsWith(QStringLiteral("Please enter a domain")));
    ASSERT_TRUE(WNDSiteSettings::hasInstance());
    EXPECT_TRUE(WNDSiteSettings::Instance()->isVisible());

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(WNDSiteSettings::hasInstance() && WNDSiteSettings::Instance()->isVisible());
    EXPECT_FALSE(WNDReports::hasInstance() && WNDReports::Instance()->cDB);
}

// Two projects open: Site Settings opened from the first names it, and follows the second's window when
// that comes to the front (the window it names, its folder the one Update writes into).
TEST_F(WindowFixture, SiteSettingsFollowTheProjectWhoseWindowComesToTheFront)
{
    ASSERT_TRUE(openProject());
    QTemporaryDir second;
    copyTree(QStringLiteral(ORVANTA_FIXTURES "/localsite"), second.filePath(QStringLiteral("bakery")));
    {
        DBAnalyze db;
        db.NewDB(QStringLiteral("bakery.orvp"), platform::FolderItem(second.path()));
        db.SetWebsiteFolder(platform::FolderItem(second.filePath(QStringLiteral("bakery"))));
        db.SaveDB();
    }
    auto other = std::make_unique<WNDAnalysisLocal>();
    other->show();
    QSignalSpy loaded(other.get(), &WNDAnalysisLocal::siteLoaded);
    other->SendMessage(QStringLiteral("Load_Local_Project"), QVariant::fromValue(platform::FolderItem(second.filePath(QStringLiteral("bakery.orvp")))));
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(30000));

    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->TBLocalAnalysis1->ToolItem3->action()->trigger();
    ASSERT_TRUE(WNDSiteSettings::hasInstance());
    const QPointer<WNDSiteSettings> settings = WNDSiteSettings::Instance();
    EXPECT_TRUE(settings->Title().endsWith(QStringLiteral(" \u2013 site"))) << settings->Title().toStdString();

    QApplication::setActiveWindow(other.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return settings && settings->cDB.get() == other->project().Database(); }));
    EXPECT_TRUE(settings->Title().endsWith(QStringLiteral(" \u2013 bakery"))) << settings->Title().toStdString();
    EXPECT_EQ(settings->SiteFolder.NativePath(), platform::FolderItem(second.filePath(QStringLiteral("bakery"))).NativePath());
    EXPECT_TRUE(settings->isVisible());

    // The project it names closes, and the settings with it.
    other->close();
    EXPECT_FALSE(settings && settings->isVisible());
}

// A page marked unsaved the way an edit marks it.
static void markUnsaved(WNDAnalysisLocal &window, int row)
{
    window.LSTWebPages->setListIndex(row);
    window.project().SetDocumentUnsaved();
}

TEST_F(WindowFixture, ClosePromptChoices)
{
    struct Case
    {
        Button choice;
        bool closes;
    };
    for (const Case &c : {Case{Button::Cancel, false}, Case{Button::Alternate, true}, Case{Button::Action, true}}) {
        SCOPED_TRACE(int(c.choice));
        window = std::make_unique<WNDAnalysisLocal>();
        ASSERT_TRUE(openProject());
        const QByteArray before = readFile(sitePath(QStringLiteral("index.html")));
        markUnsaved(*window, rowOf(QStringLiteral("index.html")));
        ASSERT_TRUE(window->isWindowModified());
        platform::ScriptedDialogs dialogs;
        dialogs.answer(c.choice);
        window->close();
        ASSERT_GE(dialogs.count(), 1);
        const platform::Dialogs::Request prompt = dialogs.requests().first();
        EXPECT_EQ(prompt.message, QStringLiteral("Would you like to apply your SEO changes to your website?"));
        EXPECT_EQ(prompt.actionCaption, QStringLiteral("&Apply All"));
        EXPECT_EQ(prompt.alternateCaption, QStringLiteral("&Don't Apply"));
        EXPECT_EQ(prompt.cancelCaption, QStringLiteral("&Cancel"));
        EXPECT_EQ(prompt.icon, platform::Dialogs::Icon::Caution);
        // Apply All with no stored edits (the panes were never filled, so nothing is taken from them) ends
        // at once, says there was nothing to apply and closes the window after its message.
        if (c.choice == Button::Action) {
            EXPECT_EQ(dialogs.last().message, QStringLiteral("There are no changes to apply."));
            EXPECT_TRUE(testsupport::waitUntil([&] { return !window->isVisible(); }));
        }
        EXPECT_EQ(!window->isVisible(), c.closes);
        EXPECT_EQ(readFile(sitePath(QStringLiteral("index.html"))), before);
    }

    // Without unsaved pages nothing is asked.
    window = std::make_unique<WNDAnalysisLocal>();
    ASSERT_TRUE(openProject());
    platform::ScriptedDialogs dialogs;
    window->close();
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowFixture, CloseIsRefusedWhileApplyAllRuns)
{
    ASSERT_TRUE(openProject());
    const int row = rowOf(QStringLiteral("index.html"));
    const qint64 id = window->LSTWebPages->GetWebPageId(row);
    // A stored title edit: the page has a value before the edit, so Apply All writes it.
    window->project().Database()->SetTitleForUrl(id, QStringLiteral("A new title"));
    window->project().Database()->CommitDB();
    markUnsaved(*window, row);

    platform::ScriptedDialogs dialogs;
    dialogs.answer(Button::Action); // the prompt's Apply All starts the run
    window->close();
    ASSERT_TRUE(window->project().ApplyAllRunning());
    EXPECT_TRUE(window->project().shouldClose);
    // Asked again while it runs: refused with its message, and the run no longer closes the window.
    window->close();
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Your website is currently being updated."));
    EXPECT_EQ(dialogs.last().explanation, QStringLiteral("Cancel the update in order to close this window."));
    EXPECT_FALSE(window->project().shouldClose);
    EXPECT_TRUE(window->isVisible());

    ASSERT_TRUE(testsupport::waitUntil([&] {
        if (auto *timer = window->project().applyAllTimer())
            timer->fire();
        return !window->project().ApplyAllRunning();
    }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(readFile(sitePath(QStringLiteral("index.html"))).contains("<title>A new title</title>"));
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(WindowFixture, CopyAndPasteOfKeywordsFollowTheFocus)
{
    ASSERT_TRUE(openProject());
    QApplication::setActiveWindow(window.get());
    window->LSTWebPages->setListIndex(rowOf(QStringLiteral("about.html")));
    window->LSTWebPages->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->LSTWebPages->hasFocus(); }, 5000));
    // Copy is the keyword list's only: with the page list focused the command goes on elsewhere.
    EXPECT_FALSE(window->MenuCommand(QStringLiteral("EditCopy")));
    QGuiApplication::clipboard()->setText(QStringLiteral("rye\nspelt\noats"));
    EXPECT_TRUE(window->MenuCommand(QStringLiteral("EditPaste")));
    EXPECT_EQ(window->LStkeywords->GetColumnAsArray(0),
              QStringList({QStringLiteral("rye"), QStringLiteral("spelt"), QStringLiteral("oats")}));
    EXPECT_TRUE(window->btnApply->isEnabled());

    window->LStkeywords->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->LStkeywords->hasFocus(); }, 5000));
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(window->MenuCommand(QStringLiteral("EditCopy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("rye\nspelt\noats"));
    // Neither list focused: Paste is not this window's.
    window->LStkeywords->clearFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window->LStkeywords->hasFocus(); }, 5000));
    EXPECT_FALSE(window->MenuCommand(QStringLiteral("EditPaste")));
}

TEST_F(WindowFixture, PagesChangedOutsideWithSavedTagsBringUpTheSavedTagsDialog)
{
    ASSERT_TRUE(openProject());
    EXPECT_EQ(window->savedTagsDialog(), nullptr);
    DBAnalyze &db = *window->project().Database();
    const qint64 id = window->LSTWebPages->GetWebPageId(rowOf(QStringLiteral("index.html")));
    db.SetTitleForUrl(id, QStringLiteral("Stored title"));
    db.SQLExecute(QStringLiteral("UPDATE ourWebsite SET modifiedOutside=1 WHERE urlid=?"), {id});
    db.CommitDB();
    window->close();

    window = std::make_unique<WNDAnalysisLocal>();
    ASSERT_TRUE(openProject());
    ASSERT_NE(window->savedTagsDialog(), nullptr);
    EXPECT_TRUE(window->savedTagsDialog()->isVisible());
}

TEST_F(WindowFixture, ALocalisedCaptionStillOpensItsCommand)
{
    QTemporaryDir tables;
    QFile table(tables.filePath(QStringLiteral("de.tsv")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("mLocalization.kProjects\tProjekte\nkCommonStrings.kHelp\tHilfe\n");
    table.close();
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de")));
    platform::setLocalizationFolder(tables.path());
    window = std::make_unique<WNDAnalysisLocal>();
    QStringList opened;
    LocalWindowOpeners::instance().projects = [&](messenger &) { opened << QStringLiteral("projects"); };
    LocalWindowOpeners::instance().showInWeb = [&](const QString &, const QString &) { opened << QStringLiteral("help"); };
    EXPECT_EQ(window->TBLocalAnalysis1->TBOpen->Caption, QStringLiteral("Projekte"));
    EXPECT_EQ(window->TBLocalAnalysis1->ToolItem8->Caption, QStringLiteral("Hilfe"));
    window->TBLocalAnalysis1->TBOpen->action()->trigger();
    window->TBLocalAnalysis1->ToolItem8->action()->trigger();
    platform::setLocalizationFolder({});
    QLocale::setDefault(before);
    EXPECT_EQ(opened, QStringList({QStringLiteral("projects"), QStringLiteral("help")}));
}

TEST_F(WindowFixture, ActivationRenamesNewGroupToNewKeyword)
{
    auto root = std::make_unique<platform::MenuItem>();
    platform::MenuItem &file = root->Append(QStringLiteral("File"));
    file.setName(QStringLiteral("FileMenu"));
    platform::MenuItem &newGroup = file.Append(QStringLiteral("New Group"));
    newGroup.setName(QStringLiteral("FileNewGroup"));
    platform::MenuBar::instance().install(std::move(root));
    ASSERT_EQ(platform::MenuBar::instance().item(QStringLiteral("FileNewGroup"))->Text(), QStringLiteral("New Group"));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->isActiveWindow(); }, 5000));
    EXPECT_EQ(platform::MenuBar::instance().item(QStringLiteral("FileNewGroup"))->Text(), QStringLiteral("New Keyword"));
}

namespace {

TEST_F(WindowFixture, TheNextWindowOpensWithTheFrameTheLastOneHad)
{
    // A screen the frame fits on (the offscreen one is 800 x 600; a frame too large for it would be fitted).
    platform::setScreenSource([] { return QList<platform::ScreenInfo>{{0, 0, 1600, 1000, 0, 0, 1600, 1000}}; });
    const auto screens = qScopeGuard([] { platform::setScreenSource({}); });
    window->show();
    window->move(120, 90);
    window->resize(1300, 700);
    window.reset(); // the application quits with the window open
    window = std::make_unique<WNDAnalysisLocal>();
    window->show();
    EXPECT_EQ(window->pos(), QPoint(120, 90));
    EXPECT_EQ(window->size(), QSize(1300, 700));
    EXPECT_EQ(window->content()->height(), 700 - window->content()->y());
}

} // namespace

// The scripts box may be up when the window is closed from code (a quit, a run that ends): the window stays
// until the box is answered and the updater is opened, and goes after that.
TEST_F(WindowFixture, AWindowClosedUnderTheScriptsBoxGoesOnlyAfterTheAnswer)
{
    ASSERT_TRUE(openProject());
    bool updaterOpened = false;
    LocalWindowOpeners::instance().scriptUpdater = [&] { updaterOpened = true; };
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<WNDAnalysisLocal> w = window.release();
    QStringList asked;
    bool thereAtTheAnswer = false;
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &request) {
        asked << request.message;
        if (w)
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        thereAtTheAnswer = !w.isNull();
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
    });
    w->SendMessage(QString(MessageNames::kUpdateSearchEngineScripts), QString());
    platform::Dialogs::setTestResponder({});
    EXPECT_EQ(asked, QStringList{QStringLiteral("You need to update your search engine scripts.")});
    EXPECT_TRUE(thereAtTheAnswer);
    EXPECT_TRUE(updaterOpened);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }));
}

// The site settings window's boxes are real ones, modal to it alone: the user closes the project's window
// while one waits (which closes the site settings too), then presses OK. Neither window is deleted under the
// box, and both are gone afterwards.
class SiteSettingsBoxFixture : public WindowFixture
{
protected:
    WNDSiteSettings *openSettings()
    {
        if (!openProject())
            return nullptr;
        window->setAttribute(Qt::WA_DeleteOnClose);
        local = window.release();
        local->TBLocalAnalysis1->ToolItem3->action()->trigger();
        settings = WNDSiteSettings::hasInstance() ? WNDSiteSettings::Instance() : nullptr;
        return settings;
    }
    static void clickTab(WNDSiteSettings &w, int index) { QTest::mouseClick(w.Tabs1, Qt::LeftButton, {}, QPoint(26 * index + 13, 11)); }

    // Once the real box is up: the user closes the project's window, the box's loop deletes what it may,
    // and the user presses OK if the box still stands.
    void closeTheProjectUnderTheBox()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_timer.stop();
            boxText = box->text();
            local->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            boxStood = box && box->isVisible();
            settingsStood = !settings.isNull();
            if (box)
                QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
        });
        m_timer.start();
    }
    bool bothGone()
    {
        return testsupport::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return local.isNull() && settings.isNull();
        });
    }

    QPointer<WNDAnalysisLocal> local;
    QPointer<WNDSiteSettings> settings;
    QString boxText;
    bool boxStood = false;
    bool settingsStood = false;

private:
    QTimer m_timer;
};

TEST_F(SiteSettingsBoxFixture, TheProjectClosedUnderAFailedUpdatesBoxLeavesNoWindowBehind)
{
    // robots.txt leads out of the site folder: Update refuses to write it and says so.
    const QString outside = m_dir.filePath(QStringLiteral("robots.txt"));
    QFile(outside).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(outside, sitePath(QStringLiteral("robots.txt"))));
    WNDSiteSettings *shown = openSettings();
    ASSERT_NE(shown, nullptr);
    clickTab(*shown, 1);
    QTest::mouseClick(shown->AddRemoveButtons1, Qt::LeftButton, {}, QPoint(10, 12));
    closeTheProjectUnderTheBox();
    QTest::mouseClick(shown->PBUpdate, Qt::LeftButton, {}, QPoint(50, 11));
    EXPECT_EQ(boxText, QStringLiteral("Some of your site settings could not be saved."));
    EXPECT_TRUE(boxStood);
    EXPECT_TRUE(settingsStood);
    EXPECT_TRUE(bothGone());
}

TEST_F(SiteSettingsBoxFixture, TheProjectClosedUnderTheBoxAtTheEndOfApplyToEntireSiteLeavesNoWindowBehind)
{
    WNDSiteSettings *shown = openSettings();
    ASSERT_NE(shown, nullptr);
    // The project refuses one page's new stored text, as a full disk would: the end of the run tells it.
    DBAnalyze *db = local->project().Database();
    db->setInHibitMsgBox(true);
    ASSERT_TRUE(db->SQLExecute(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON ourWebsite WHEN NEW.url "
                                              "LIKE '%about.html' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    clickTab(*shown, 3);
    shown->txtFooterCode->setPlainText(QStringLiteral("<p>(c)</p>"));
    QTest::mouseClick(shown->PBApplytoSite, Qt::LeftButton, {}, QPoint(60, 11));
    ASSERT_TRUE(testsupport::waitUntil([shown] { return !shown->applier().isRunning(); }));
    closeTheProjectUnderTheBox();
    shown->applier().timer().fire();
    EXPECT_EQ(boxText, QStringLiteral("The pages were written, but the project could not record them all."));
    EXPECT_TRUE(boxStood);
    EXPECT_TRUE(settingsStood);
    EXPECT_TRUE(bothGone());
}

// The favicon chooser waits, the project's window is closed (and the site settings with it), then the user
// picks a damaged icon: nothing more is read or asked for the closed window.
TEST_F(SiteSettingsBoxFixture, TheProjectClosedUnderTheFaviconChooserAsksNothingMore)
{
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.ico"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0\xff\xff\xff\x7f\x16\0\0\0", 22));
    }
    WNDSiteSettings *shown = openSettings();
    ASSERT_NE(shown, nullptr);
    bool chooserStood = false;
    const testsupport::RealChooserAnswer answer(damaged, [&](QFileDialog &chooser) {
        const QPointer<QFileDialog> guard = &chooser;
        local->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        chooserStood = guard && !settings.isNull();
    });
    QTest::mouseClick(shown->PBSelectFavicon, Qt::LeftButton, {}, QPoint(100, 11));
    EXPECT_TRUE(answer.answered());
    EXPECT_FALSE(answer.cancelled()) << "the chooser refused the answer";
    EXPECT_TRUE(chooserStood);
    EXPECT_TRUE(answer.boxes().isEmpty()) << answer.boxes().join(u'|').toStdString();
    EXPECT_TRUE(bothGone());
}

// Reports finds no site folder and says so over its own window; the project's window is closed meanwhile
// (it closes Reports too), then the user answers: the code after the box goes on in a window that stands.
TEST_F(SiteSettingsBoxFixture, TheProjectClosedUnderTheReportsBoxLeavesNoWindowBehind)
{
    ASSERT_TRUE(openProject());
    window->setAttribute(Qt::WA_DeleteOnClose);
    local = window.release();
    ASSERT_TRUE(QDir().rename(sitePath(), sitePath() + QStringLiteral("-moved")));
    closeTheProjectUnderTheBox();
    QTest::mouseClick(local->PushButton1, Qt::LeftButton);
    EXPECT_EQ(boxText, QStringLiteral("Your website folder could not be found."));
    EXPECT_TRUE(boxStood);
    EXPECT_TRUE(bothGone());
    EXPECT_TRUE(!WNDReports::hasInstance() || !WNDReports::Instance()->isVisible());
}

// The darkest grey of a control as the screen shows it: the window's pixels as last painted (the
// offscreen platform keeps them). A drawn button's caption is dark when enabled, grey when disabled.
static int darkestOnScreen(QWidget &control)
{
    QWidget *window = control.window();
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QImage area = shot.copy(QRect(control.mapTo(window, QPoint(0, 0)) * ratio, control.size() * ratio));
    int darkest = 255;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            darkest = std::min(darkest, qGray(area.pixel(x, y)));
    return darkest;
}

TEST_F(WindowFixture, ApplyAllLooksEnabledOnceTheWindowIsActiveAgain)
{
    ASSERT_TRUE(openProject());
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(window->btnApplyAll->isEnabled());
    constexpr int kGreyCaption = 0x84;
    ASSERT_TRUE(testsupport::waitUntil([&] { return darkestOnScreen(*window->btnApplyAll) < kGreyCaption - 0x20; }, 5000));
    // Another window in front for a moment (a sheet, a message), then this one is active again.
    {
        platform::Window other;
        other.Show();
        QApplication::setActiveWindow(&other);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        // Painted meanwhile (the page list loads, the panes fill): the inactive window's grey.
        window->btnApplyAll->update();
        ASSERT_TRUE(testsupport::waitUntil([&] { return darkestOnScreen(*window->btnApplyAll) >= kGreyCaption; }, 5000));
    }
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(testsupport::waitUntil([&] { return darkestOnScreen(*window->btnApplyAll) < kGreyCaption - 0x20; }, 5000))
        << "Apply All still drawn grey";
}
