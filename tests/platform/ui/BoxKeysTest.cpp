// A box of a window, shown for real under a window manager: the keys stay with it after a click on the window,
// and one asked before the manager placed its window stands over the window once placed.
#include <platform/Dialogs.h>
#include <platform/ui/WidgetServices.h>
#include <tests/support/WindowManagerDisplay.h>
#include <tests/support/XPointer.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The window's press asks, once the press is handled, as the spy window tells a group's failure.
class AskingWindow final : public QWidget
{
public:
    std::optional<platform::Dialogs::Button> answer;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        QWidget::mousePressEvent(event);
        if (answer)
            return;
        QMetaObject::invokeMethod(this, [this] {
            answer = platform::Dialogs::messageBox(QStringLiteral("The group could not be run."),
                                                   QStringLiteral("It took more steps than allowed."),
                                                   platform::Dialogs::Icon::Caution, QStringLiteral("OK"),
                                                   QStringLiteral("Cancel"), this);
        }, Qt::QueuedConnection);
    }
};

QMessageBox *shownBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->windowHandle() && box->windowHandle()->isExposed() ? box : nullptr;
}

// User input is handled meanwhile, as the press must be.
bool waitFor(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

TEST(BoxKeys, ReturnAndEscapeAnswerTheBoxOfAClickedWindow)
{
    if (!runHereUnderWindowManager())
        return;
    platform::installWidgetServices();
    XPointer pointer;
    ASSERT_TRUE(pointer.ready()) << "no XTEST on the display";
    const struct
    {
        const char *name;
        Qt::Key key;
        bool clickWhileAsked; // a second click on the window while the box waits
        platform::Dialogs::Button answer;
    } cases[] = {{"Return after the asking click", Qt::Key_Return, false, platform::Dialogs::Button::Action},
                 {"Escape after the asking click", Qt::Key_Escape, false, platform::Dialogs::Button::Cancel},
                 {"Return after a click while asked", Qt::Key_Return, true, platform::Dialogs::Button::Action},
                 {"Escape after a click while asked", Qt::Key_Escape, true, platform::Dialogs::Button::Cancel}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AskingWindow window;
        window.setWindowTitle(QStringLiteral("Owner"));
        window.setGeometry(40, 60, 640, 480);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000));
        // Framed by the manager: the window stands where the pointer will be.
        ASSERT_TRUE(waitFor([&] { return window.frameGeometry() != window.geometry(); }, 10000));
        // Away from the box, which stands over the window's middle. The box's own loop runs from the press on:
        // the steps are driven from a timer.
        const QPoint corner = window.mapToGlobal(QPoint(20, window.height() - 20));
        int step = 0;
        bool keysWithTheBox = false;
        QDeadlineTimer keysDeadline;
        QTimer drive;
        QObject::connect(&drive, &QTimer::timeout, [&] {
            QMessageBox *box = shownBox();
            if (!box)
                return;
            if (step == 0) {
                pointer.button(corner, false);
                if (c.clickWhileAsked) {
                    pointer.button(corner, true);
                    pointer.button(corner, false);
                }
                keysDeadline = QDeadlineTimer(3000);
                step = 1;
            } else if (step == 1) {
                if (QGuiApplication::focusWindow() == box->windowHandle()) {
                    keysWithTheBox = true;
                    step = 2;
                    // The keyboard's key goes to the window that has the keys.
                    QTest::keyClick(box->windowHandle(), c.key);
                } else if (keysDeadline.hasExpired()) {
                    step = 2;
                    box->done(-1);
                }
            }
        });
        drive.start(50);
        ASSERT_TRUE(pointer.button(corner, true));
        ASSERT_TRUE(waitFor([&] { return window.answer.has_value(); }, 20000)) << "no box, or it stayed";
        drive.stop();
        EXPECT_TRUE(keysWithTheBox) << "the keys are not with the box";
        EXPECT_EQ(window.answer, c.answer);
    }
}

// A box asked for as its window opens, before the window manager has placed that window (the first scan's
// question as a new spy window shows), stands over the window where the manager put it, not at the screen's
// upper left.
TEST(BoxKeys, ABoxAskedAsItsWindowOpensStandsOverItOncePlaced)
{
    if (!runHereUnderWindowManager())
        return;
    platform::installWidgetServices();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Owner"));
    window.resize(600, 400); // placed by the manager
    QRect boxFrame;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox *box = shownBox();
        if (!box || !window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        poll.stop();
        waitFor([&] { return window.frameGeometry().contains(box->frameGeometry().center()); }, 3000);
        boxFrame = box->frameGeometry();
        box->accept();
    });
    poll.start(50);
    QTimer::singleShot(0, &window, [&] {
        platform::Dialogs::messageBox(QStringLiteral("Please update your search engine scripts"),
                                      QStringLiteral("Click OK to update your search engine scripts."),
                                      platform::Dialogs::Icon::Note, QStringLiteral("OK"), {}, &window);
    });
    window.show();
    ASSERT_TRUE(waitFor([&] { return boxFrame.isValid(); }, 15000)) << "no box";
    EXPECT_TRUE(window.frameGeometry().contains(boxFrame.center()))
        << "box centred at " << boxFrame.center().x() << ',' << boxFrame.center().y() << ", window at "
        << window.frameGeometry().x() << ',' << window.frameGeometry().y();
}
