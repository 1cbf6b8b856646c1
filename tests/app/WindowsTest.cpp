/*
 * Drives the start window, the web addresses and the About window in process, through the menu
 * items, mouse clicks and keys, and checks geometry, texts and which addresses went out. Addresses
 * leave by one process-wide handler in platform::Desktop; a test either swaps it for a recorder or
 * a refusal, or leaves it alone and puts a script of its own in front on PATH. Dialogs are
 * answered by a ScriptedDialogs object that must exist, with its answer queued, before the call
 * that asks. Windows that close are deleted by a posted event, so the tests flush those events
 * before they look for the window again.
 */
#include "ShellFixture.h"

#include <app/MenuBar1.h>
#include <platform/Desktop.h>
#include <platform/ScriptedDialogs.h>
#include <platform/ui/Label.h>
#include <ui/IconCanvases.h>
#include <ui/cBeginButton.h>
#include <foundation/AppIdentity.h>
#include <tests/support/LocalHttpServer.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

namespace {

// Captures what the application asks the desktop to open.
struct OpenedURLs
{
    // In the order asked for, duplicates kept, so a test can compare the whole list and catch an
    // extra opening.
    QStringList urls;
    OpenedURLs()
    {
        // The handler holds this object's address, so the object has to stay in place until its
        // destructor takes the handler off. Returning true reports the address as opened.
        platform::Desktop::setOpenURLHandler([this](const QString &url) {
            urls << url;
            return true;
        });
    }
    // An empty handler ends the capture; left in place it would write into a destroyed list on the
    // next opening.
    ~OpenedURLs() { platform::Desktop::setOpenURLHandler({}); }
};

// Centred on the main screen, to a point or two (QRect's centre rounds down).
bool centred(const QWidget *window)
{
    // Both centres are in screen coordinates. The available geometry leaves out panels and docks,
    // so this is the centre of the usable area, not of the whole screen.
    const QPoint offset = window->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    return std::abs(offset.x()) <= 2 && std::abs(offset.y()) <= 2;
}

TEST_F(ShellTest, TheStartWindowIsOneFixedCentredInstanceThatManagerBringsBack)
{
    WNDBegin *start = WNDBegin::instance();
    EXPECT_EQ(WNDBegin::instance(), start);
    EXPECT_TRUE(start->isVisible());
    EXPECT_EQ(start->Title(), QStringLiteral("Manager"));
    EXPECT_EQ(start->width(), 702);
    // The content height is measured below contentTop(), so whatever takes the strip above it does
    // not change the expected 467.
    EXPECT_EQ(start->height() - start->contentTop(), 467);
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(start->minimumSize(), start->maximumSize());
    EXPECT_FALSE(start->MinimizeButton() || start->MaximizeButton());
    EXPECT_EQ(start->Canvas1->geometry(), QRect(0, start->contentTop(), 702, 447));
    // The three tiles are 82 high and start 94 apart (153, 247, 341), which leaves gaps of 12; 147
    // + 408 + 147 makes the full width of 702. Their rectangles carry no contentTop(), unlike the
    // canvas's.
    EXPECT_EQ(start->cBeginButton1->geometry(), QRect(147, 153, 408, 82));
    EXPECT_EQ(start->cBeginButton2->geometry(), QRect(147, 247, 408, 82));
    EXPECT_EQ(start->cBeginButton3->geometry(), QRect(147, 341, 408, 82));
    EXPECT_EQ(start->cRetinaCanvas1->geometry(), QRect(121, 14, 449, 127));
    EXPECT_EQ(start->bottomBorder(), 21);
    EXPECT_TRUE(centred(start));

    // Window > Manager with the window open: the same window, in front.
    BorderWindow other;
    // Another window has to be active first, or the start window would be in front already and the
    // menu item would prove nothing.
    other.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(bar().choose(item("WindowManager")));
    EXPECT_EQ(WNDBegin::existing(), start);
    // value(0) gives null on an empty list, so the check fails there instead of reading out of
    // range.
    EXPECT_EQ(platform::Window::frontToBack().value(0), start);

    // Closed with its close box, it is gone; Manager builds a new one, centred again.
    start->move(10, 10);
    // Moved off centre first, so that a window that came back at its last place would fail the
    // centred check below.
    start->close();
    // A deletion posted by the close waits for an event loop that does not run here; this carries
    // it out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WNDBegin::existing(), nullptr);
    EXPECT_TRUE(bar().choose(item("WindowManager")));
    ASSERT_NE(WNDBegin::existing(), nullptr);
    EXPECT_TRUE(WNDBegin::existing()->isVisible());
    EXPECT_TRUE(centred(WNDBegin::existing()));
}

TEST_F(ShellTest, ATileOpensItsTargetOnlyWhenPressedAndReleasedInside)
{
    OpenedURLs opened;
    QStringList shown;
    // Both callbacks write to the local list by reference; Clear() further down unregisters them
    // while the list still exists.
    ShellWindows::Register(QString::fromLatin1(ShellWindows::kLocalDocuments), [&] { shown << QStringLiteral("local"); });
    ShellWindows::Register(QString::fromLatin1(ShellWindows::kSpyProjects), [&] { shown << QStringLiteral("spy"); });
    WNDBegin *start = WNDBegin::instance();
    start->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(start));
    for (cBeginButton *tile : {start->cBeginButton1, start->cBeginButton2, start->cBeginButton3}) {
        // Each tile gets one whole click, then a press that is released elsewhere. Only the first
        // may count, hence one entry per tile in the lists below.
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(200, 40));
        QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(200, 40));
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(200, 40));
        // The tile is 82 high, so y = 120 lies 38 below its edge while x stays within it.
        QTest::mouseMove(tile, QPoint(200, 120));
        QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(200, 120)); // released outside: nothing
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("local"), QStringLiteral("spy")}));
    EXPECT_EQ(opened.urls, QStringList{App::VideoTutorialsURL()});
    // The address is also spelled out, since comparing with App::VideoTutorialsURL() alone would
    // let a change in that function pass.
    EXPECT_EQ(opened.urls.value(0), QStringLiteral("https://www.orvanta.example/orvantavideos.php?utm_source=Orvanta"
                                                   "&utm_medium=software&utm_campaign=videos"));
    EXPECT_EQ(WNDBegin::existing(), start); // the start window stays open

    // With no project list registered the tile opens nothing.
    ShellWindows::Clear();
    QTest::mouseClick(start->cBeginButton1, Qt::LeftButton, {}, QPoint(200, 40));
    // Still the two entries from before: the click on the first tile added none.
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(ShellTest, TheVideoTutorialsTileSaysSoWhenNoBrowserTakesTheAddress)
{
    // xdg-open stands for the desktop's opener: one that finds no browser, one that opens it.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    // PATH belongs to the whole process, so the old value is kept and put back at the end for the
    // tests that follow.
    const QByteArray path = qgetenv("PATH");
    // In front of the old entries, so the lookup finds the script before an installed xdg-open,
    // while the script can still use the system's commands.
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
    const auto opener = [&](const QByteArray &script) {
        QFile file(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!/bin/sh\n" + script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    platform::ScriptedDialogs user;
    WNDBegin *start = WNDBegin::instance();
    start->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(start));
    // One that opens it: the press is done, nothing is said.
    opener("echo \"$1\" > \"$0.url\"\n");
    QTest::mouseClick(start->cBeginButton3, Qt::LeftButton, {}, QPoint(200, 40));
    // The script writes its first argument to its own path plus ".url", so the file's appearance
    // shows that it ran. The contents are read only at the end of the test.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(bin.filePath(QStringLiteral("xdg-open.url"))); }));
    // One that finds no browser (xdg-open's 3): told, with the address. The message of the press before
    // would have come first.
    opener("exit 3\n");
    QTest::mouseClick(start->cBeginButton3, Qt::LeftButton, {}, QPoint(200, 40));
    // The opener is a separate process and its exit code comes back later, so the message has to
    // be waited for.
    ASSERT_TRUE(testsupport::waitUntil([&] { return user.count() > 0; }));
    ASSERT_EQ(user.count(), 1);
    EXPECT_EQ(user.last().message, QStringLiteral("The address could not be opened."));
    EXPECT_TRUE(user.last().explanation.contains(App::VideoTutorialsURL())) << user.last().explanation.toStdString();
    QFile written(bin.filePath(QStringLiteral("xdg-open.url")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // echo ends the line with a newline, which trimmed() removes. The second script writes
    // nothing, so this is still the address of the first press.
    EXPECT_EQ(written.readAll().trimmed(), App::VideoTutorialsURL().toUtf8());
    qputenv("PATH", path);
}

TEST_F(ShellTest, ShowInWebAsksAboutTheWholeAddressAndOpensItOnYes)
{
    OpenedURLs opened;
    platform::ScriptedDialogs user;
    const QString url = QStringLiteral("https://help.example/page?topic=robots&lang=en");
    // Queued before the call, because ShowInWeb asks its question while it runs.
    user.answer(platform::Dialogs::Button::Cancel);
    app->ShowInWeb(url, {});
    user.answer(platform::Dialogs::Button::Action);
    app->ShowInWeb(url, QStringLiteral("Open ^0 now? (^0)"));
    user.answer(platform::Dialogs::Button::Action);
    app->ShowInWeb(url, QStringLiteral("No placeholder here."));
    ASSERT_EQ(user.count(), 3);
    EXPECT_EQ(user.requests()[0].message, QStringLiteral("Would You Like to Open the following URL in your Web browser?"));
    EXPECT_EQ(user.requests()[0].explanation, QStringLiteral("Would you like to open, ") + url + QStringLiteral(" in your web browser?"));
    // Only the first ^0 is replaced; the second stays in the text as written.
    EXPECT_EQ(user.requests()[1].explanation, QStringLiteral("Open ") + url + QStringLiteral(" now? (^0)"));
    EXPECT_EQ(user.requests()[2].explanation, QStringLiteral("No placeholder here."));
    // Three questions but two openings: Cancel opened nothing. The address keeps its & and its
    // query whole.
    EXPECT_EQ(opened.urls, (QStringList{url, url}));
}

TEST_F(ShellTest, VideoTutorialsOpensAtOnceOnTheWebHostSetting)
{
    OpenedURLs opened;
    // The host's closing slash and the page name join with a single slash in the expected address.
    Preferences::setStringValue(QStringLiteral("Web_Host"), QStringLiteral("http://127.0.0.1:8080/"));
    EXPECT_TRUE(bar().choose(item("WindowVideoTutorials")));
    // A value that is no web address is passed over and the built-in host is used, as the second
    // expected address shows.
    Preferences::setStringValue(QStringLiteral("Web_Host"), QStringLiteral("javascript:alert(1)"));
    EXPECT_TRUE(bar().choose(item("WindowVideoTutorials")));
    Preferences::setStringValue(QStringLiteral("Web_Host"), QStringLiteral("https://other.example/path"));
    // The version list keeps its built-in host even while Web_Host names another one.
    EXPECT_EQ(App::VersionListURL(), QStringLiteral("https://www.orvanta.example/pads/orvantaPAD.plist"));
    EXPECT_EQ(opened.urls, (QStringList{QStringLiteral("http://127.0.0.1:8080/orvantavideos.php?utm_source=Orvanta&utm_medium=software&utm_campaign=videos"),
                                        QStringLiteral("https://www.orvanta.example/orvantavideos.php?utm_source=Orvanta&utm_medium=software&utm_campaign=videos")}));
}

TEST_F(ShellTest, AboutHasItsTwoLayouts)
{
    EXPECT_TRUE(bar().choose(item("HelpAboutOrvanta")));
    AboutWindow *about = AboutWindow::existing();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    EXPECT_EQ(about->size(), QSize(284, 220));
    EXPECT_FALSE(about->EditAppCredits()->isVisible());
    EXPECT_EQ(about->StatAppCopyright()->y(), 132);
    EXPECT_EQ(about->StatAppName()->text(), QStringLiteral("Orvanta"));
    EXPECT_EQ(about->StatAppVersion()->text(), QStringLiteral("Version ") + QStringLiteral(ORVANTA_TEST_VERSION));
    EXPECT_EQ(about->StatAppCopyright()->text(), AboutWindow::Notice());
    EXPECT_FALSE(AboutWindow::Notice().isEmpty());
    // 110 + 64 + 110 is the window's width of 284, so the icon is centred.
    EXPECT_EQ(about->cAppIcon1()->geometry(), QRect(110, 10, 64, 64));

    about->Show(true);
    EXPECT_EQ(AboutWindow::instance(), about);
    EXPECT_EQ(about->size(), QSize(284, 326));
    EXPECT_TRUE(about->EditAppCredits()->isVisible());
    EXPECT_EQ(about->EditAppCredits()->geometry(), QRect(0, 132, 284, 136));
    EXPECT_EQ(about->StatAppCopyright()->y(), 280);
    EXPECT_EQ(about->EditAppCredits()->toPlainText(), AboutWindow::kAppCredits());

    // Ctrl+W (File > Close) closes it, and the next About makes a new one.
    bar().enableItems();
    EXPECT_TRUE(item("FileClose").Enabled());
    QTest::keyClick(about, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AboutWindow::existing(), nullptr);

    // The credits keep a margin from the box's edge; Escape closes the window too.
    about = AboutWindow::instance();
    about->Show(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    EXPECT_GE(about->EditAppCredits()->document()->documentMargin(), 6);
    about->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    // Sent to the widget that holds the focus, as a real key would be, so Escape has to work from
    // inside the credits text too.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : about, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AboutWindow::existing(), nullptr);
}

TEST_F(ShellTest, AnAddressNoBrowserTakesIsToldWithTheAddress)
{
    platform::Desktop::setOpenURLHandler([](const QString &) { return false; });
    platform::ScriptedDialogs dialogs;
    dialogs.answer(platform::Dialogs::Button::Action); // Yes, open it
    app->ShowInWeb(QStringLiteral("https://www.orvanta.example/forum/"));
    // Taken off before the checks, since a failing ASSERT leaves the function at once and the
    // refusing handler would stay for later tests.
    platform::Desktop::setOpenURLHandler({});
    // The first dialog is the question answered with Yes, the second the message that the opening
    // failed.
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("The address could not be opened."));
    EXPECT_TRUE(dialogs.last().explanation.contains(QStringLiteral("https://www.orvanta.example/forum/")));
}

// The runs of a credits text: text, bold, italic, pixel size (0 = the area's own).
QString runs(QTextEdit &area)
{
    QStringList out;
    // QFontInfo gives the size in pixels even where the font was set in points, so it can be
    // compared with a fragment's pixel size.
    const int own = QFontInfo(area.document()->defaultFont()).pixelSize();
    // Qt keeps neighbouring text of one format in one fragment, so a bracket in the result marks a
    // change of format. Blocks are joined with nothing between them.
    for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // 0 when the fragment sets no pixel size.
            const int size = format.intProperty(QTextFormat::FontPixelSize);
            // The texts go into one arg() call, which replaces in a single pass, so a %1 inside
            // the credits is not taken for a placeholder.
            out << QStringLiteral("[%1%2%3%4]").arg(fragment.text(), format.fontWeight() == QFont::Bold ? QStringLiteral(" b") : QString(),
                                                    format.fontItalic() ? QStringLiteral(" i") : QString(),
                                                    size > 0 && size != own ? QStringLiteral(" ") + QString::number(size) : QString());
        }
    return out.join(QString());
}

TEST(AboutCredits, TagsStyleTheTextFromTheirPlaceOn)
{
    struct Case
    {
        const char *text;
        bool tags;
        const char *expected;
    };
    // Tag names match in either case, unknown tags vanish, and a < that starts no tag stays as
    // text. A closing font tag goes back to the size before it: after 20 and 14, c is 20 again,
    // and the last closing tag leaves d at 20 too. In "x </font>y" the runs split because their
    // formats differ, though neither shows a style.
    const Case cases[] = {
        {"<b>Title</b> rest", true, "[Title b][ rest]"},
        {"<B>Title</B> rest", true, "[Title b][ rest]"},
        {"a <i>b</i> c", true, "[a ][b i][ c]"},
        {"x <font size=\"14\">big</font> y", true, "[x ][big 14][ y]"},
        {"x </font>y", true, "[x ][y]"},
        {"<font size=\"20\">a<font size=\"14\">b</font>c</font>d", true, "[a 20][b 14][cd 20]"},
        {"keep <blink>this</blink> plain", true, "[keep this plain]"},
        {"no tags at all", true, "[no tags at all]"},
        {"<b>bold</b> and 3 < 4 stays", true, "[bold b][ and 3 < 4 stays]"},
        {"1 < 2", true, "[1 < 2]"},
        {"<b>shown</b> as written", false, "[<b>shown</b> as written]"},
    };
    // One area serves all the cases, so each call must also replace the text and styles left by
    // the case before.
    QTextEdit area;
    area.document()->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), -1));
    QFont font = area.document()->defaultFont();
    // A fixed size of 13 differs from the 14 and 20 in the cases; an equal size would be left out
    // by runs().
    font.setPixelSize(13);
    area.document()->setDefaultFont(font);
    for (const Case &c : cases) {
        AboutWindow::SetCreditsFieldText(area, QString::fromUtf8(c.text), c.tags);
        EXPECT_EQ(runs(area), QString::fromUtf8(c.expected)) << c.text;
        // The text has to be shown from its top with nothing selected, whatever the filling did
        // with the cursor.
        EXPECT_EQ(area.textCursor().position(), 0);
        EXPECT_FALSE(area.textCursor().hasSelection());
    }
}

} // namespace
