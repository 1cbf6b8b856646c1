#pragma once

#include "Control.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QEventLoop;

namespace platform {

// The framework's window: bounds (Left/Top of the content, Width, Height), Title, frame kind, and the
// controls placed in it in creation order. When first shown it opens every control in that order, then
// raises its own Open.
class Window : public QWidget, public MenuTarget
{
    Q_OBJECT

public:
    enum Frame : int {
        Document = 0, MovableModal = 1, Modal = 2, Floating = 3, PlainBox = 4, GlobalFloating = 7, Sheet = 8, Drawer = 10
    };

    explicit Window(Frame frame = Document, QWidget *parent = nullptr);
    ~Window() override;

    // The title as the title bar shows it: Qt's modified-mark placeholder "[*]" left out ("[*][*]" is a
    // literal "[*]"), so the Window menu and every other reader never show it.
    QString Title() const;
    void setTitle(const QString &title) { setWindowTitle(title); }
    Frame frame() const { return m_frame; }
    int Left() const { return geometry().x(); }
    int Top() const { return geometry().y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void setBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

    // The title-bar buttons (a document window has both); Minimize and Zoom ask them.
    bool MinimizeButton() const { return m_minimizeButton; }
    void setMinimizeButton(bool on) { m_minimizeButton = on; }
    bool MaximizeButton() const { return m_maximizeButton; }
    void setMaximizeButton(bool on) { m_maximizeButton = on; }
    // Shows the window, restores it when minimised (keeping it maximised) and brings it to the front.
    void Show();
    // Shows the window as a sheet, modal over parent's window, and returns when it hides (its OK or
    // Cancel hides it). A nested event loop serves the sheet meanwhile; while a test's runner is set,
    // the runner gets the shown window instead and drives it, and the window is hidden after it.
    void ShowModalWithin(QWidget *parent);
    using ModalRunner = std::function<void(Window &sheet)>;
    static void setModalRunner(ModalRunner runner);

    // Escape that no control takes closes the window, as a dialog's does (off unless set).
    void setClosesOnEscape(bool on) { m_closesOnEscape = on; }

    // True once the window was closed: it has no native window any more.
    bool isClosed() const { return m_closed; }

    // Quits the application as File > Quit does: every shown window is asked first, front to back
    // (CancelQuit), and only when none refuses are the windows closed and the event loop ended. False
    // when one refused (then no window was closed), or while an earlier call still asks.
    // Every quit comes here: the application object sends a quit that did not (the session manager's
    // end, the one after the last window's close) through it.
    static bool quitApplication();
    // Quits as quitApplication does, but asks nobody: for SIGTERM (a logout, a shutdown), where no one
    // can answer. Every box waiting on the user is closed as its Cancel closes it (a quit's question
    // among them), and once those have returned the windows close as for an agreed quit, each ending
    // its work as Stop does. For good: the application is ending (one that comes before the event loop
    // runs is done as the loop starts).
    static void quitWithoutAsking();
    // True once quitWithoutAsking was called: nobody is there to answer a box.
    static bool quittingWithoutAsking();
    // For the session manager's end of the session: with `mayAsk`, every shown window is asked as
    // quitApplication asks, and none is closed; true when none refused. Then (and without `mayAsk`,
    // where nobody may be asked) the quit that ends the session asks nothing again.
    static bool agreeToEndSession(bool mayAsk);
    // Whether the session's end was agreed to (agreeToEndSession).
    static bool sessionEndAgreed();
    // True while the windows close for a quit that every window agreed to: a close asks nothing again.
    static bool quitAgreed();
    // No other shown window keeps the application running: closing this one ends it.
    bool closingQuits() const;

    // The application's windows front to back (index 0 the frontmost): the order of last activation or
    // Show, kept from a window's first showing until it closes.
    static QList<Window *> frontToBack();

    // The controls in creation order (a control registers itself when made inside the window).
    QList<Control *> controls() const { return m_controls; }
    void registerControl(Control *control);
    void unregisterControl(Control *control);
    bool isOpen() const { return m_open; }
    void runOpen();

    std::function<void()> onOpen;
    std::function<void()> onClose;

protected:
    // Asked before a quit closes any window: true refuses the quit (the user cancelled, or the window
    // cannot close now and has said why).
    virtual bool CancelQuit() { return false; }
    virtual void Open();
    virtual void Close();
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void comeToFront();
    static bool everyWindowAgrees();

    Frame m_frame;
    bool m_minimizeButton;
    bool m_maximizeButton;
    bool m_closed = false;
    bool m_closesOnEscape = false;
    QList<Control *> m_controls;
    bool m_open = false;
    QEventLoop *m_modalLoop = nullptr;
};

} // namespace platform
