#pragma once

#include <platform/ui/Label.h>
#include <platform/ui/PopupMenu.h>
#include <platform/ui/TextField.h>

#include <QDialog>

class cAppIcon;
class QPushButton;

// Edits the three values of one file filter rule, as a sheet of the preferences window: which part of a
// page's address is tested (popFilter), how (popCondition) and the text (txtCondition). It never touches
// a rule: the owner copies the values in, opens it, and reads OK and the controls once it has finished.
// OK and Cancel only hide it; Return presses OK while it is enabled, Escape presses Cancel.
class WNDFilterRules final : public QDialog
{
    Q_OBJECT

public:
    explicit WNDFilterRules(QWidget *parent = nullptr);
    ~WNDFilterRules() override;

    bool OK = false; // true once confirmed with OK

    platform::PopupMenu *popFilter = nullptr;    // File Name, Parent Folder, Full URL
    platform::Label *StaticText1 = nullptr;
    platform::Label *StaticText2 = nullptr;
    platform::PopupMenu *popCondition = nullptr; // is, contains
    platform::TextField *txtCondition = nullptr;
    QPushButton *OKBut = nullptr;
    QPushButton *PushButton2 = nullptr;
    platform::Label *StaticText3 = nullptr;
    cAppIcon *cAppIcon1 = nullptr;

    void txtCondition_TextChange();
    // True refuses the key: "/" while File Name or Parent Folder is chosen, with a beep and a message.
    bool txtCondition_KeyDown(const QString &key);
    void OKBut_Action();
    void PushButton2_Action();

protected:
    void reject() override; // Escape is Cancel
};
