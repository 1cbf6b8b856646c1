#pragma once

#include "UpdateOffer.h"

#include <ui/WindowMenuWindow.h>

class QPlainTextEdit;
class QPushButton;
class cAppIconAnySize;
namespace platform {
class Label;
}

// Tells the user that a newer version exists and offers Install Update, Remind Me Later and Skip This
// Version. Not modal; at most one at a time (instance()), deleted when closed. Main thread.
class WNDCheckNew final : public WindowMenuWindow
{
    Q_OBJECT

public:
    // The open dialog, or a new one, which shows itself.
    static WNDCheckNew *instance();
    static WNDCheckNew *existing();
    ~WNDCheckNew() override;

    void NewVersion(const UpdateOffer &offer, bool force);
    // Whether Install Update can do its work: a build without the release key offers only the product page.
    static bool canInstall();

    cAppIconAnySize *Canvas1 = nullptr;
    platform::Label *StaticText1 = nullptr;
    platform::Label *TxtINfo = nullptr;
    platform::Label *s1 = nullptr;
    QPlainTextEdit *EditField1 = nullptr;
    platform::Label *Label1 = nullptr;
    QPushButton *PBSkipThisVersion = nullptr;
    QPushButton *PBRemindMeLater = nullptr;
    QPushButton *PBGetUpdate = nullptr;

    void PBGetUpdate_Action();
    void PBRemindMeLater_Action();
    void PBSkipThisVersion_Action();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    WNDCheckNew();
    void layoutControls();

    UpdateOffer m_offer;
};
