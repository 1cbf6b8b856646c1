#pragma once

#include <ui/WindowMenuWindow.h>

#include <QList>

class HTTPSocketZorp;
class QPushButton;
class QTabWidget;
class TextAreaUndo;
class TextFieldUndo;
class cAppIconAnySize;
namespace platform {
class InternetHeaders;
class Label;
class ProgressWheel;
}

// The crash reporter: the report, the user's name, e-mail and what they were doing, and the two ways out:
// Submit Report (a POST to the crash server carrying exactly what the window shows, the mail client when
// that fails) and Dismiss (the hidden cancel button: Escape), which closes the window and sends nothing.
// Made hidden for each crash; it closes (and deletes itself) after an accepted report or a dismissal.
class wndCrashReporter final : public WindowMenuWindow
{
    Q_OBJECT

public:
    // The settings: where reports go (an http address, scheme and host), the address of the mail fallback.
    static constexpr char kServerKey[] = "CrashReporter_Server";
    static constexpr char kSupportEmailKey[] = "CrashReporter_SupportEmail";
    static constexpr char kNameKey[] = "CrashReporter_Name";
    static constexpr char kEmailKey[] = "CrashReporter_Email";
    // A silent server ends the submission as an error after this long.
    static constexpr int kIdleTimeoutMs = 30000;

    wndCrashReporter();
    ~wndCrashReporter() override;

    static QString ServerAddress();
    static QString SupportAddress();

    cAppIconAnySize *cvsAppIcon = nullptr;
    HTTPSocketZorp *sktReport = nullptr;
    platform::Label *lblBigBoldInfo = nullptr;
    platform::Label *lblSmallInfo = nullptr;
    QTabWidget *tabCrashReporter = nullptr;
    QList<platform::Label *> lblSmallBoldInfo;
    TextFieldUndo *txtName = nullptr;
    TextFieldUndo *txtEMail = nullptr;
    TextAreaUndo *txtActivity = nullptr;
    platform::Label *lblSmallBlueInfo1 = nullptr;
    TextAreaUndo *txtCrashReport = nullptr;
    QPushButton *btnQuit = nullptr;
    platform::ProgressWheel *arwBusy = nullptr;
    QPushButton *btnSubmitReport = nullptr;

    bool dismissPressed() const { return m_dismissPressed; }
    // Shows the report made of `crashText` and the program's state now; what Submit sends is what is shown.
    void SetCrashText(const QString &crashText);

    void btnQuit_Action();
    void btnSubmitReport_Action();

protected:
    void OpenEvent() override;
    void Close() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SendCrashReport(bool byMail);
    void sktReport_PageReceived(int status, const QByteArray &content);
    void sktReport_Error(int code);
    void setBusy(bool busy);

    bool m_dismissPressed = false;
};
