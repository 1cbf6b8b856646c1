#pragma once

#include <platform/ui/Label.h>
#include <platform/ui/Window.h>

#include <QPointer>

class QProgressBar;
class QPushButton;
class SessionWin;

// The sheet over the remote-folder picker that shows what its connection does: a bold task line, a
// detail line, a bar with a byte count, and Abort (also Escape), which hands the abort back to the picker.
// A window-modal dialog on Linux; shown without blocking, so the connection's events go on.
class ProgressWin final : public platform::Window
{
    Q_OBJECT

public:
    explicit ProgressWin(QWidget *parent = nullptr);

    // Attaches the sheet to the picker and shows it.
    void Set(SessionWin *picker);
    // The two lines; shows the sheet again when hidden. Nothing once the sheet was closed.
    void Update(const QString &task, const QString &detail);
    // Bytes of a total (a total below the bytes: size unknown, the bar runs without end).
    void Transfer(double bytes, double total, double unused = 0);
    // Hides the sheet and empties it for the next report.
    void Hide();

    platform::Label *TaskField = nullptr;
    platform::Label *ProgressField = nullptr;
    QProgressBar *TransferBar = nullptr;
    platform::Label *TransferDetails = nullptr;
    QPushButton *AbortButton = nullptr;

    SessionWin *picker() const { return m_parent.data(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void AbortButton_Action();
    void showSheet();

    QPointer<SessionWin> m_parent;
    bool m_closed = false;
};

// One failure over a window: the caution icon, a bold title, the message and OK (Return, Enter and
// Escape press it). Made for each failure; it deletes itself when closed.
class ErrorWin final : public platform::Window
{
    Q_OBJECT

public:
    explicit ErrorWin(QWidget *parent = nullptr);

    // Fills the title and the message and shows the sheet over the window.
    void Set(QWidget *window, const QString &title, const QString &message);

    QWidget *IconCanvas = nullptr;
    QPushButton *OKButton = nullptr;
    platform::Label *TitleField = nullptr;
    platform::Label *MessageField = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
