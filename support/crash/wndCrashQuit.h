#pragma once

#include <ui/WindowMenuWindow.h>

class QPushButton;
namespace platform {
class Label;
}
class cAppIconAnySize;

// After a crash report: quit at once or keep the program running. The answer is iChoice (1 Force Quit,
// 0 Keep Open, also when closed any other way); neither button answers Return or Escape.
class wndCrashQuit final : public WindowMenuWindow
{
    Q_OBJECT

public:
    wndCrashQuit();
    ~wndCrashQuit() override;

    int iChoice = 0;

    cAppIconAnySize *cvsAppIcon = nullptr;
    platform::Label *lblBigBoldInfo = nullptr;
    platform::Label *lblSmallInfo = nullptr;
    QPushButton *btnForceQuit = nullptr;
    QPushButton *btnKeepOpen = nullptr;

private:
    void btnForceQuit_Action();
    void btnKeepOpen_Action();
};
