// The new-project wizard: the tiles and their pages, the domain field, the folder chooser, Next, and the
// download panes' completions through a fake pane.
#include "ProjectListFixture.h"

#include <db/DBAnalyze.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextField.h>
#include <ui/cBeginButton.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

// A download pane as the wizard sees one.
struct FakePane final : SiteDownloadPane
{
    // The page becomes the widget's Qt parent and deletes it, so the pane keeps a plain pointer
    // that must not be used once the page is gone.
    explicit FakePane(QWidget *page) : m_widget(new QWidget(page)) {}
    QWidget *widget() override { return m_widget; }
    void prepare() override { ++prepared; }
    QWidget *m_widget;
    int prepared = 0;
};

// The tests drive the window's own widgets with mouse and key events, so focus moves as it does
// for a user. That matters because the domain field is tidied when the focus leaves it.
class Wizard : public ProjectListTest
{
protected:
    // The click lands 100 to the right and 40 down from the tile's top left corner, not in its
    // centre, so a tile smaller than that would be missed.
    static void pressTile(cBeginButton &tile) { QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(100, 40)); }
    // Selecting the old text first lets the typed text replace it; otherwise a second call would
    // add to what is there. The focus stays in the field afterwards, so the text is still as typed
    // when this returns.
    static void typeDomain(WNDLocalDocuments &window, const QString &typed)
    {
        window.txtDomain->setFocus();
        window.txtDomain->selectAll();
        QTest::keyClicks(window.txtDomain, typed);
    }
    // Reads the name back through a database object of its own, so the answer comes from the
    // project file and not from what a window still holds in memory.
    static QString domainOf(const platform::FolderItem &file)
    {
        DBAnalyze db;
        db.NewDB(file);
        return db.GetDomainName();
    }
};

TEST_F(Wizard, TheLocalFolderRoadCreatesTheProjectAndOpensIt)
{
    platform::ScriptedDialogs user;
    WNDLocalDocuments &window = showList();
    // A widget reports the focus only while its window is active, so the focus checks below depend
    // on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pressTile(*window.cBeginButton1);
    EXPECT_EQ(window.PagePanel1->currentIndex(), 1);
    EXPECT_TRUE(window.PBNext->isVisible());
    EXPECT_FALSE(window.PBNext->isEnabled()); // no row was selected
    EXPECT_TRUE(window.txtDomain->hasFocus());
    EXPECT_TRUE(window.txtPath->Text().isEmpty());

    typeDomain(window, QStringLiteral("HTTPS://WWW.Blue-Widgets.example/"));
    QTest::keyClick(window.txtDomain, Qt::Key_Return); // Return does not press Next
    EXPECT_EQ(window.PagePanel1->currentIndex(), 1);
    QTest::keyClick(window.txtDomain, Qt::Key_Tab);
    EXPECT_EQ(window.txtDomain->Text(), QStringLiteral("Blue-Widgets.example/"));

    // A cancelled chooser changes nothing; a chosen folder is kept and enables Next.
    QTest::mouseClick(window.PushButton3, Qt::LeftButton);
    EXPECT_TRUE(window.localSiteFolder.isNull());
    EXPECT_FALSE(window.PBNext->isEnabled());
    user.answer(site());
    QTest::mouseClick(window.PushButton3, Qt::LeftButton);
    EXPECT_EQ(user.last().kind, platform::Dialogs::Kind::ChooseFolder);
    EXPECT_EQ(user.last().title, QStringLiteral("Select your local website folder..."));
    EXPECT_EQ(window.txtPath->Text(), site().URLPath());
    // The single scripted answer is used up, so this chooser counts as cancelled. It must not
    // clear the folder chosen before.
    QTest::mouseClick(window.PushButton3, Qt::LeftButton); // cancelled again
    EXPECT_EQ(window.localSiteFolder, site());
    EXPECT_EQ(window.txtPath->Text(), site().URLPath());
    ASSERT_TRUE(window.PBNext->isEnabled());

    QTest::mouseClick(window.PBNext, Qt::LeftButton);
    // The slash still seen in the field is gone from the file name, and from the domain stored in
    // the project.
    const platform::FolderItem file(projectPath(QStringLiteral("Blue-Widgets.example.orvp")));
    ASSERT_TRUE(file.Exists());
    EXPECT_EQ(ProjectFiles::ReadSiteFolder(file), site());
    EXPECT_EQ(domainOf(file), QStringLiteral("Blue-Widgets.example"));
    ASSERT_EQ(analysisWindows().size(), 1);
    EXPECT_TRUE(analysisWindows().first()->project().isDBOpened(file));
    settle();
    EXPECT_EQ(WNDLocalDocuments::existing(), nullptr);
}

TEST_F(Wizard, NextNormalisesTheFieldStillBeingTypedAndASecondProjectGetsANumber)
{
    // This project takes the plain name, so the one made below has to become "example.com1.orvp".
    makeProject(QStringLiteral("example.com"), site());
    platform::ScriptedDialogs user;
    WNDLocalDocuments &window = showList();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    clickRow(*window.LSTProjects, 0); // a selected row brings Next enabled onto the page
    pressTile(*window.cBeginButton1);
    EXPECT_TRUE(window.PBNext->isEnabled());
    user.answer(site());
    QTest::mouseClick(window.PushButton3, Qt::LeftButton);
    typeDomain(window, QStringLiteral("http://www.example.com"));
    // If the focus had already left, the field would have been tidied by that, and the test would
    // say nothing about Next.
    ASSERT_TRUE(window.txtDomain->hasFocus());
    window.PBNext->click();
    EXPECT_TRUE(QFile::exists(projectPath(QStringLiteral("example.com1.orvp"))));
    // The number belongs to the file name only; the domain inside the project stays without it.
    EXPECT_EQ(domainOf(platform::FolderItem(projectPath(QStringLiteral("example.com1.orvp")))), QStringLiteral("example.com"));
}

TEST_F(Wizard, AnEmptyDomainCreatesNothingAndLeavesNextDisabled)
{
    platform::ScriptedDialogs user;
    WNDLocalDocuments &window = showList();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pressTile(*window.cBeginButton1);
    user.answer(site());
    QTest::mouseClick(window.PushButton3, Qt::LeftButton);
    // The first two are prefixes with no name behind them; the third, used as a file name, would
    // lead out of the projects folder.
    for (const QString &typed : {QStringLiteral("www."), QStringLiteral("https://"), QStringLiteral("../x")}) {
        typeDomain(window, typed);
        // Each refused try leaves Next disabled, and click() does nothing on a disabled button.
        // Without this line the later rounds would pass without trying their text.
        window.PBNext->setEnabled(true);
        window.PBNext->click();
        EXPECT_FALSE(window.PBNext->isEnabled()) << typed.toStdString();
        EXPECT_EQ(window.PagePanel1->currentIndex(), 1);
    }
    EXPECT_TRUE(QDir(projects.NativePath()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(home.dataPath() + QStringLiteral("/Orvanta")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(user.count(), 1); // the chooser only: an empty name says nothing
    EXPECT_EQ(WNDLocalDocuments::existing(), &window);
}

TEST_F(Wizard, ACompletedDownloadCreatesAndOpensTheProjectWithoutAClick)
{
    FakePane *crawl = nullptr;
    FakePane *ftp = nullptr;
    // The factories must be in place before showList(), because the window asks for its panes
    // while it is being built. The first makes the crawl pane, the second the FTP pane. The window
    // takes ownership, and the plain pointers let the test reach the panes.
    WNDLocalDocuments::setPaneFactories(
        [&](QWidget *page) {
            auto pane = std::make_unique<FakePane>(page);
            crawl = pane.get();
            return pane;
        },
        [&](QWidget *page) {
            auto pane = std::make_unique<FakePane>(page);
            ftp = pane.get();
            return pane;
        });
    WNDLocalDocuments *window = &showList();
    ASSERT_TRUE(crawl && ftp);
    EXPECT_TRUE(window->cBeginButton2->isEnabled());
    EXPECT_TRUE(window->cBeginButton3->isEnabled());
    pressTile(*window->cBeginButton3);
    EXPECT_EQ(window->PagePanel1->currentIndex(), 2);
    EXPECT_EQ(crawl->prepared, 1);
    EXPECT_EQ(crawl->widget()->parentWidget(), window->PagePanel1->widget(2));
    EXPECT_TRUE(window->PBNext->isVisible());
    window->PBNext->setEnabled(true);
    window->PBNext->click(); // before the crawl completed: nothing to name the project after
    EXPECT_TRUE(QDir(projects.NativePath()).entryList(QDir::Files).isEmpty());

    // Calling onDone stands for the end of a download: it hands over the name and the site folder,
    // and the project follows without Next.
    crawl->onDone(QStringLiteral("crawled.example"), site());
    EXPECT_TRUE(QFile::exists(projectPath(QStringLiteral("crawled.example.orvp"))));
    EXPECT_EQ(analysisWindows().size(), 1);
    settle();
    EXPECT_EQ(WNDLocalDocuments::existing(), nullptr);

    // The FTP pane's field may hold a whole address: the project is named after its bare host.
    window = &showList();
    // The new window has called the factories again, so crawl and ftp now point to its panes and
    // the count of prepare() calls starts from zero.
    pressTile(*window->cBeginButton2);
    EXPECT_EQ(window->PagePanel1->currentIndex(), 3);
    EXPECT_EQ(ftp->prepared, 1);
    ftp->onDone(QStringLiteral("https://www.Mirror.example/htdocs"), site());
    EXPECT_TRUE(QFile::exists(projectPath(QStringLiteral("Mirror.example.orvp"))));
    EXPECT_EQ(analysisWindows().size(), 2); // a new window for each project
}

} // namespace
