// A box of a window, shown for real under a window manager: whether it came from a click in that window (as a
// group's failure does) or the user clicks that window while it waits, the keys stay with the box, so Return
// and Escape answer it.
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
