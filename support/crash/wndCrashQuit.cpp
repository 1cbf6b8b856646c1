/*
 * Lays out a small fixed-size modal window with an icon, two texts and two buttons, and keeps the
 * user's answer in iChoice. Each button sets the answer before it closes the window, so the answer
 * is settled by the time anything reacts to the close. The controls are children of the window and
 * Qt deletes them with it, so the destructor has nothing to do.
 */
#include "wndCrashQuit.h"

#include "CrashTexts.h"

#include <platform/Fonts.h>
#include <platform/ui/Label.h>
#include <ui/IconCanvases.h>

#include <QPushButton>

wndCrashQuit::wndCrashQuit() : WindowMenuWindow(MovableModal)
{
    setWindowTitle(QString());
    // CustomizeWindowHint drops the default title bar controls and only the title is asked for
    // again, so no close button is requested.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(475, 140);
    setFont(platform::Font(QStringLiteral("System"))); // every control the system font unless it says otherwise

    cvsAppIcon = new cAppIconAnySize(this);
    cvsAppIcon->setGeometry(20, 14, 64, 64);
    cvsAppIcon->setFocusPolicy(Qt::NoFocus);

    lblBigBoldInfo = new platform::Label(this);
    lblBigBoldInfo->setGeometry(96, 12, 359, 48); // three lines of the bold system font
    lblBigBoldInfo->setFont(platform::Font(QStringLiteral("System"), 0, true));
    lblBigBoldInfo->setWordWrap(true);
    lblBigBoldInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblBigBoldInfo->setText(kTesselConstants::This_program_may_have_be());

    lblSmallInfo = new platform::Label(this);
    lblSmallInfo->setGeometry(96, 62, 359, 30);
    lblSmallInfo->setFont(platform::Font(QStringLiteral("SmallSystem")));
    lblSmallInfo->setWordWrap(true);
    lblSmallInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblSmallInfo->setText(kTesselConstants::Choosing_to_leave_the_pr());

    btnForceQuit = new QPushButton(kTesselConstants::Force_Quit(), this);
    // The right edge is 354 + 101 = 455, the same as that of the texts (96 + 359), which leaves a
    // margin of 20. Keep Open ends at 342, 12 before this button.
    btnForceQuit->setGeometry(354, 100, 101, 20);
    btnKeepOpen = new QPushButton(kTesselConstants::Keep_Open(), this);
    btnKeepOpen->setGeometry(241, 100, 101, 20);
    // Return presses a dialog's default button, and an auto-default button can become the default
    // by taking the focus, so both flags are cleared.
    for (QPushButton *button : {btnForceQuit, btnKeepOpen}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(btnForceQuit, btnKeepOpen);
    connect(btnForceQuit, &QPushButton::clicked, this, [this] { btnForceQuit_Action(); });
    connect(btnKeepOpen, &QPushButton::clicked, this, [this] { btnKeepOpen_Action(); });
}

wndCrashQuit::~wndCrashQuit() = default;

void wndCrashQuit::btnForceQuit_Action()
{
    iChoice = 1;
    close();
}

void wndCrashQuit::btnKeepOpen_Action()
{
    iChoice = 0;
    close();
}
