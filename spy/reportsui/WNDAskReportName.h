#pragma once

#include <platform/ui/Window.h>

#include <QString>

class QPushButton;
class SpellCheckEditField;
class cAppIcon;
namespace platform {
class Label;
}

// The sheet that asks for a report template's name, for "Save As..." and "Rename" alike. OK sets
// ReportName to the field's text as typed and hides the sheet; Cancel only hides it. One shared instance,
// which the report window closes after each use, so every use starts empty.
class WNDAskReportName final : public platform::Window
{
    Q_OBJECT

public:
    static WNDAskReportName *Instance();
    static bool hasInstance();

    explicit WNDAskReportName(QWidget *parent = nullptr);
    ~WNDAskReportName() override;

    // Shows the sheet modally within parent and returns when it is hidden.
    void ShowMe(QWidget *parent);

    QString ReportName;

    cAppIcon *cAppIcon1 = nullptr;
    platform::Label *StaticText1 = nullptr;
    SpellCheckEditField *txtName = nullptr;
    QPushButton *PushButton2 = nullptr; // Cancel
    QPushButton *PushButton1 = nullptr; // OK

    void PushButton1_Action();
    void PushButton2_Action();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
