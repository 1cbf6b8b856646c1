// The application's keys in the windows that show no menu bar: Close (Ctrl+W) and Escape close Reports,
// Preferences and the script update window through their close path, Ctrl+, opens Preferences from them, and
// Quit (Ctrl+Q) asks every window first, as File > Quit does.
#include "ShellFixture.h"

#include <tests/support/ChildRun.h>
#include <tests/support/RunningLoop.h>

#include <local/reportsui/WNDReports.h>
#include <platform/ui/Application.h>
#include <prefs/ui/WNDPreferences.h>
#include <research/scriptsui/WNDUpdateSearchEngines.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string_view>

namespace {

struct Opened
{
    const char *name;
    std::function<QWidget *()> open;
    std::function<QWidget *(QWidget &)> field; // a control that has the keyboard, or the window
};

const Opened kWindows[] = {
    {"Reports",
     [] {
         WNDReports *reports = WNDReports::Instance();
         reports->Show();
         return static_cast<QWidget *>(reports);
     },
     [](QWidget &w) { return static_cast<QWidget *>(static_cast<WNDReports &>(w).txtReportTitle); }},
    {"Preferences",
     [] {
         platform::MenuBar &bar = platform::MenuBar::instance();
         bar.enableItems();
         bar.choose(*bar.item(QStringLiteral("EditPreferences")));
         return static_cast<QWidget *>(WNDPreferences::Instance());
     },
     [](QWidget &w) { return &w; }},
    // A QDialog, not a platform window, yet not modal: it answers the keys too.
    {"Update Search Engines",
     [] {
         platform::MenuBar &bar = platform::MenuBar::instance();
         bar.enableItems();
         bar.choose(*bar.item(QStringLiteral("HelpUpdateSearchEngineScripts")));
         return static_cast<QWidget *>(WNDUpdateSearchEngines::existing());
     },
     [](QWidget &w) { return static_cast<QWidget *>(static_cast<WNDUpdateSearchEngines &>(w).PBUpdate); }},
};

// The window in front with the keyboard, as after a click on it.
QPointer<QWidget> activated(const Opened &opened)
{
    QPointer<QWidget> window = opened.open();
    if (!window)
        return window;
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    opened.field(*window)->setFocus();
    return window;
}

// A window that refuses to quit, as one with unsaved work whose user cancels.
class Refusing final : public platform::Window
{
protected:
    bool CancelQuit() override { return true; }
};

// Ctrl+Q in the running loop (a quit ends only a running loop), which ends right after the key when the
// quit was refused.
void pressQuit()
{
    testsupport::inRunningLoop([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier); });
}

// Ctrl+Q in the window: refused while another window refuses, every window open; then it quits.
void quitsFrom(const Opened &opened)
{
    auto refusing = std::make_unique<Refusing>();
    refusing->Show();
    QPointer<QWidget> window = activated(opened);
    ASSERT_TRUE(window);
    pressQuit();
    EXPECT_TRUE(window && window->isVisible()) << "a window that refuses keeps every window open";
    EXPECT_TRUE(refusing->isVisible());
    refusing.reset();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    opened.field(*window)->setFocus();
    pressQuit();
    EXPECT_TRUE(!window || !window->isVisible()) << "the quit closed it";
}

} // namespace

TEST_F(ShellTest, CloseAndEscapeCloseTheWindowsWithoutABar)
{
    const struct
    {
        const char *key;
        Qt::Key code;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Ctrl+W", Qt::Key_W, Qt::ControlModifier}, {"Escape", Qt::Key_Escape, Qt::NoModifier}};
    for (const Opened &opened : kWindows) {
        for (const auto &key : keys) {
            SCOPED_TRACE(std::string(opened.name) + " " + key.key);
            QPointer<QWidget> window = activated(opened);
            ASSERT_TRUE(window);
            QTest::keyClick(QApplication::focusWidget(), key.code, key.modifiers);
            EXPECT_TRUE(!window || !window->isVisible()) << "still open";
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(window.isNull()) << "closed windows of theirs go";
        }
    }
}

// Ctrl+, in a window without a bar opens Preferences over it, and that window stays open.
TEST_F(ShellTest, PreferencesOpensFromTheWindowsWithoutABar)
{
    for (const Opened &opened : kWindows) {
        if (std::string_view(opened.name) == "Preferences")
            continue;
        SCOPED_TRACE(opened.name);
        QPointer<QWidget> window = activated(opened);
        ASSERT_TRUE(window);
        ASSERT_FALSE(WNDPreferences::hasInstance());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(WNDPreferences::hasInstance()) << "no Preferences";
        EXPECT_TRUE(WNDPreferences::Instance()->isVisible());
        EXPECT_TRUE(window && window->isVisible());
        WNDPreferences::Instance()->close(); // it goes as it closes
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A quit ends the application's loop for good: each in a fresh copy of the program.
TEST_F(ShellTest, QuitFromReportsAsksEveryWindowFirst)
{
    if (runHereInOwnProcess())
        quitsFrom(kWindows[0]);
}

TEST_F(ShellTest, QuitFromPreferencesAsksEveryWindowFirst)
{
    if (runHereInOwnProcess())
        quitsFrom(kWindows[1]);
}

TEST_F(ShellTest, QuitFromTheScriptUpdateWindowAsksEveryWindowFirst)
{
    if (runHereInOwnProcess())
        quitsFrom(kWindows[2]);
}
