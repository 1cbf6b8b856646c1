// The Reports window driven as a user does: a project shown, a report made into a recording viewer.
#include <local/reportsui/WNDReports.h>
#include <tests/local/reportsui/ReportsProject.h>

#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <platform/ScriptedDialogs.h>
#include <tests/support/TempHome.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Stands in for the real viewer and keeps each page it is told to load. The record is static
// because the window owns the viewer: tests can read it without reaching the object, but it
// outlives each window, so SetUp has to clear the pages.
class RecordingViewer final : public ReportViewer
{
public:
    // The widget belongs to its Qt parent, which deletes it. The viewer keeps a plain pointer and
    // must not delete it as well.
    explicit RecordingViewer(QWidget *parent) : m_widget(new QWidget(parent)) {}
    QWidget *widget() override { return m_widget; }
    void LoadPage(const QString &html, const platform::FolderItem &baseFolder) override
    {
        pages << html;
        base = baseFolder;
    }
    static inline QStringList pages;
    static inline platform::FolderItem base;

private:
    QWidget *m_widget;
};

class WNDReportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordingViewer::pages.clear();
        // The factory is in place before a test first asks for the window, so that the window gets
        // a recording viewer.
        setReportViewerFactory([](QWidget *parent) { return std::make_unique<RecordingViewer>(parent); });
        makeReportsProject(home.path(), site, db);
    }
    void TearDown() override
    {
        // Instance() would create a window just to close it, hence the question first.
        if (WNDReports::hasInstance())
            WNDReports::Instance()->close();
        // Closing leaves the window to a deferred delete, and no event loop runs between tests to
        // carry it out. Without this call the window would live on into the next test with the old
        // project.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setReportViewerFactory({});
    }

    // Members are destroyed in reverse order, so the project is released before the home folder it
    // lies in.
    TempHome home;
    QString site;
    std::shared_ptr<DBAnalyze> db;
};

} // namespace

TEST_F(WNDReportsTest, CreateSiteReportLoadsTheSitePageWithTheCoverAndTheResourceFolder)
{
    WNDReports *window = WNDReports::Instance();
    ASSERT_TRUE(window->ShowME(db));
    EXPECT_EQ(window->Title(), QStringLiteral("Reports"));
    // The domain field is filled from the project, not typed by the test; the cover's "For:" line
    // below depends on it.
    EXPECT_EQ(window->txtDomain->Text(), QStringLiteral("example.com"));
    EXPECT_EQ(window->popReportType->ListCount(), 2);
    // Without a point the click would go to the middle of the widget. This one lands near the left
    // edge, where a check box draws its box.
    QTest::mouseClick(window->chkIncludeCoverPage, Qt::LeftButton, {}, QPoint(5, 10));
    window->txtReportTitle->setFocus();
    QTest::keyClicks(window->txtReportTitle, QStringLiteral("Spring <audit>"));
    QTest::mouseClick(window->PushButton1, Qt::LeftButton);
    ASSERT_EQ(RecordingViewer::pages.size(), 1);
    const QString &html = RecordingViewer::pages[0];
    EXPECT_TRUE(html.contains(QStringLiteral("<h1>Spring &lt;audit&gt;</h1>"))) << "the title is escaped";
    EXPECT_TRUE(html.contains(QStringLiteral("For: example.com")));
    EXPECT_TRUE(html.contains(QStringLiteral("id='siteoverview'")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</div></body></html>")));
    // The page names its images by relative paths, so the viewer needs a folder to resolve them
    // against.
    EXPECT_FALSE(RecordingViewer::base.isNull());

    // Again, as the page analysis: a second page replaces the first.
    window->popReportType->setListIndex(1);
    QTest::mouseClick(window->PushButton1, Qt::LeftButton);
    ASSERT_EQ(RecordingViewer::pages.size(), 2);
    EXPECT_FALSE(RecordingViewer::pages[1].contains(QStringLiteral("id='siteoverview'")));
}

// robots.txt a link to /dev/zero and .htaccess a named pipe: the site report reads neither (it would read
// without end or hang) and names both in its site overview.
TEST_F(WNDReportsTest, TheSiteReportNamesRobotsAndHtaccessItDidNotRead)
{
    const QString robots = site + QStringLiteral("/robots.txt");
    const QString htaccess = site + QStringLiteral("/.htaccess");
    // Making a link or a pipe fails where the name already exists, so any such file goes first.
    // Removing one that is not there does no harm.
    QFile::remove(robots);
    QFile::remove(htaccess);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), robots));
    // Mode 0600 lets the owner read the pipe, so it is passed over for its kind and not for lack
    // of permission.
    ASSERT_EQ(::mkfifo(QFile::encodeName(htaccess).constData(), 0600), 0);
    WNDReports *window = WNDReports::Instance();
    ASSERT_TRUE(window->ShowME(db));
    QTest::mouseClick(window->PushButton1, Qt::LeftButton);
    ASSERT_EQ(RecordingViewer::pages.size(), 1);
    const QString &html = RecordingViewer::pages[0];
    // The message carries the full path, which tells the two files apart although the reason is
    // the same.
    for (const QString &path : {robots, htaccess})
        EXPECT_TRUE(html.contains(path + QStringLiteral(" was not read: it is not a regular file (a named pipe, a device or a socket)")))
            << path.toStdString();
}

// The site overview's prominent pages are the site's own, each with every link to it wherever it stands (a link
// relative to its page's folder leads into that folder), most linked first by that number; links to files the
// folder does not hold list nothing.
TEST_F(WNDReportsTest, TheProminentPagesAreTheSitesOwnByTheirNumberOfLinks)
{
    struct Page
    {
        const char *path;
        QByteArray links; // the body's anchors
    };
    const auto anchors = [](const char *href, int times) {
        QByteArray html;
        for (int i = 0; i < times; ++i)
            html += QByteArray("<a href=\"") + href + "\">x</a>";
        return html;
    };
    // about.html gets 2 from the home page, 1 from itself and 1 through "../", making 4.
    // docs/about.html gets 3 from its folder's index and 1 from its own full address, also 4: the
    // www host counts as the project's domain. index.html gets 1 by name and 1 as "/", and
    // docs/index.html 1 as "docs/". The 9 and 5 links to absent files would lead the table if they
    // were counted.
    const Page pages[] = {
        {"index.html", anchors("about.html", 2) + anchors("docs/", 1) + anchors("missing.html", 9)},
        {"about.html", anchors("index.html", 1) + anchors("/about.html", 1)},
        {"docs/index.html", anchors("about.html", 3) + anchors("../about.html", 1) + anchors("gone/page.html", 5)},
        {"docs/about.html", anchors("/", 1) + anchors("http://www.example.com/docs/about.html", 1)},
    };
    for (const Page &page : pages) {
        const QString path = site + u'/' + QLatin1String(page.path);
        // Needed for the pages under docs, since opening a file for writing does not create its
        // folder. The fixture's index.html is replaced.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QByteArray html = "<html><head><title>Page</title></head><body>" + page.links + "</body></html>";
        out.write(html);
        out.close();
        const platform::FolderItem file(path);
        platform::Date stored;
        // The page is registered first because its links are stored under the id this returns; an
        // id of 0 or less means there is none.
        const qint64 id = db->ourSiteAddURL(file, platform::Date::now(), true, stored);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(mAnalyze::AddPageToDB(html, *db, id, file, QStringLiteral("example.com")));
    }
    WNDReports *window = WNDReports::Instance();
    ASSERT_TRUE(window->ShowME(db));
    QTest::mouseClick(window->PushButton1, Qt::LeftButton);
    ASSERT_EQ(RecordingViewer::pages.size(), 1);
    const QString &html = RecordingViewer::pages[0];
    QStringList rows;
    // Requiring digits in the second cell picks out the page and count rows and leaves the
    // suggestion rows aside.
    const QRegularExpression row(QStringLiteral("<td>([^<]*)</td><td>(\\d+)</td>"));
    for (auto it = row.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        rows << m.captured(1) + u'=' + m.captured(2);
    }
    // The home page appears as index.html, while the index of a subfolder keeps its folder in
    // front, so the two cannot be confused.
    EXPECT_EQ(rows, (QStringList{"about.html=4", "docs/about.html=4", "index.html=2", "docs/index.html=1"}));
}

TEST_F(WNDReportsTest, AProjectWithoutItsFolderGetsTheMessageAndNoWindow)
{
    // Must exist before ShowME, so that the message is recorded here instead of opening a box that
    // waits for a user.
    platform::ScriptedDialogs dialogs;
    ASSERT_TRUE(QDir(site).removeRecursively());
    WNDReports *window = WNDReports::Instance();
    EXPECT_FALSE(window->ShowME(db));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Your website folder could not be found."));
    // The refused window is also removed by a deferred delete. Once this has run, `window` points
    // to a destroyed object and must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(WNDReports::hasInstance());
}

TEST_F(WNDReportsTest, TabWalksTheControlsInTheWindowsOrderAndAllShareOneTextSize)
{
    WNDReports *window = WNDReports::Instance();
    ASSERT_TRUE(window->ShowME(db));
    window->activateWindow();
    // Keyboard focus exists just in the active window. Without it focusWidget() could be null and
    // the key presses below would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A plain QWidget takes no focus by default, so Tab would pass the recording viewer by.
    // Starting from it, the last stop, makes the first Tab wrap round to the report type and the
    // loop cover the full circle.
    window->HTMLPreview()->widget()->setFocusPolicy(Qt::StrongFocus);
    window->HTMLPreview()->widget()->setFocus();
    const QList<QWidget *> expected{window->popReportType, window->popKeywords,         window->PushButton1,
                                    window->txtReportTitle, window->PushButton2,        window->chkIncludeCoverPage,
                                    window->txtDomain,      window->HTMLPreview()->widget()};
    for (QWidget *next : expected) {
        // The key goes to whichever widget has the focus now, so one wrong stop can make the later
        // ones fail as well; the first failure is the one to look at.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    // fontInfo() describes the font really in use, and pixels compare equally whether a size was
    // set in points or pixels.
    const int size = window->popReportType->fontInfo().pixelSize();
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The viewer shows a page with its own text sizes, so its widget is left out. The inner
        // parts of the other controls are not visited either, as the search stops at direct
        // children.
        if (child == window->HTMLPreview()->widget())
            continue;
        EXPECT_EQ(child->fontInfo().pixelSize(), size) << child->metaObject()->className();
    }
}

TEST_F(WNDReportsTest, TheReportTypeShowsItsWholeName)
{
    WNDReports *window = WNDReports::Instance();
    ASSERT_TRUE(window->ShowME(db));
    platform::PopupMenu &type = *window->popReportType;
    type.setFocus();
    // Down on the closed menu moves from the first row to the second, the longer name this test is
    // about.
    QTest::keyClick(&type, Qt::Key_Down);
    ASSERT_EQ(type.Text(), QStringLiteral("Page by Page Analysis"));
    // Wide enough for its longest row (Qt's own measure, arrow and margins included), and clear of the button.
    EXPECT_GE(type.width(), type.sizeHint().width());
    // right() is the last column inside the menu, so the two may touch but not share a column.
    EXPECT_LT(type.geometry().right(), window->PushButton1->geometry().left());
    EXPECT_FALSE(type.geometry().intersects(window->PushButton1->geometry()));
}
