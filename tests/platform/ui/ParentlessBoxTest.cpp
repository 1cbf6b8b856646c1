// A box asked for without a window, shown for real under a window manager: it opens over the window the
// user is in, not at the screen's middle.
#include <platform/Dialogs.h>
#include <platform/ui/WidgetServices.h>
#include <tests/support/WindowManagerDisplay.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

TEST(ParentlessBox, OpensOverTheActiveWindow)
{
    if (!runHereUnderWindowManager())
        return;
    platform::installWidgetServices();
    // Away from the screen's middle (the display is 1440x900).
    QWidget window;
    window.setWindowTitle(QStringLiteral("Owner"));
    window.setGeometry(40, 60, 480, 360);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000));

    // The box answers itself once the manager has shown it; its frame is kept for the check.
    QRect boxFrame;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        boxFrame = box->frameGeometry();
        box->accept();
    });
    poll.start(50);
    platform::Dialogs::messageBox(QStringLiteral("A note without a window"), QStringLiteral("It belongs to the window in front."));
    poll.stop();

    ASSERT_TRUE(boxFrame.isValid()) << "the box was never shown";
    EXPECT_TRUE(window.frameGeometry().contains(boxFrame.center()))
        << "box centred at " << boxFrame.center().x() << ',' << boxFrame.center().y() << ", window at "
        << window.frameGeometry().x() << ',' << window.frameGeometry().y();
}
