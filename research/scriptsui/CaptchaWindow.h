#pragma once

#include <platform/InternetHeaders.h>
#include <platform/ui/Canvas.h>
#include <platform/ui/Label.h>
#include <platform/ui/ProgressWheel.h>
#include <platform/ui/TextField.h>

#include <QDialog>
#include <QImage>
#include <QTimer>

class cAppIcon;
class QPushButton;

// The layout and texts both captcha windows share: 556 x 252, no close button, Skip and Go, the
// picture in CVCaptcha. Window-modal and never run in a loop of its own: the window hides itself
// with done(OK), and its caller listens for QDialog::finished. Neither button takes Return or Escape.
class CaptchaWindow : public QDialog
{
    Q_OBJECT

public:
    explicit CaptchaWindow(QWidget *parent = nullptr);
    ~CaptchaWindow() override;

    bool OK = false; // the answer was accepted

    QPushButton *PushButton1 = nullptr; // Skip
    platform::Canvas *CVCaptcha = nullptr;
    platform::TextField *TextField1 = nullptr;
    QPushButton *PBGo = nullptr;
    cAppIcon *cAppIcon1 = nullptr;
    platform::Label *Label1 = nullptr;
    platform::Label *Label2 = nullptr;
    platform::ProgressWheel *ProgressWheel1 = nullptr;
    QTimer TMRCloseWindow;     // hides the window 500 ms after an accepted answer

    // The picture CVCaptcha shows at its top-left corner, not scaled; a null image shows nothing.
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

    static QString IncorrectMessage();   // headline and explanation joined by two line ends
    void showMessage(const QString &text);

protected:
    void reject() override {} // Escape presses neither button
    virtual void Skip();
    virtual void Go() = 0;
    // Shows the window, modal to its parent window, and returns at once.
    void present();
    void finishShowing();

private:
    QImage m_picture;
};
