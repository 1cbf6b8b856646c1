#include "Control.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "Events.h"
#include "MenuItem.h"
#include "Window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialog>
#include <QThread>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>

namespace platform {

void MenuTarget::AddMenuHandler(const QString &name, std::function<bool()> handler)
{
    AddMenuHandler(name, [handler = std::move(handler)](int) { return handler && handler(); });
}

void MenuTarget::AddMenuHandler(const QString &name, std::function<bool(int index)> handler)
{
    m_menuHandlers.insert(name.toLower(), std::move(handler));
}

bool MenuTarget::HasMenuHandler(const QString &name) const
{
    return m_menuHandlers.contains(name.toLower());
}

bool MenuTarget::MenuCommand(const QString &name, int index)
{
    const auto found = m_menuHandlers.constFind(name.toLower());
    if (found != m_menuHandlers.constEnd() && *found) {
        const auto handler = *found; // a handler may bind or unbind others while it runs
        return handler(index);
    }
    return MenuAction(name);
}

namespace {

QList<QPointer<Window>> &windowOrder() // front first; main thread only
{
    static QList<QPointer<Window>> order;
    return order;
}

} // namespace

Control::Control(QWidget *self) : m_self(self)
{
    if (Window *w = window())
        w->registerControl(this);
}

Control::~Control()
{
    if (Window *w = window())
        w->unregisterControl(this);
}

Window *Control::window() const
{
    for (QWidget *parent = m_self->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto *w = qobject_cast<Window *>(parent))
            return w;
    return nullptr;
}

void Control::runOpen()
{
    if (m_open)
        return;
    m_open = true;
    Open();
}

void Control::runClose()
{
    if (!m_open || m_closed)
        return;
    m_closed = true;
    Close();
}

bool Control::Active() const
{
    return m_self->isActiveWindow();
}

void Control::Open()
{
    fire(onOpen);
}

void Control::Close()
{
    fire(onClose);
}

Window::Window(Frame frame, QWidget *parent)
    : QWidget(parent, parent ? Qt::Dialog : Qt::Window), m_frame(frame), m_minimizeButton(frame == Document),
      m_maximizeButton(frame == Document)
{
    if (frame == Modal || frame == MovableModal || frame == Sheet)
        setWindowModality(Qt::ApplicationModal);
    if (frame == Floating || frame == Drawer)
        setWindowFlag(Qt::Tool);
    if (frame == GlobalFloating)
        setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    if (frame == PlainBox)
        setWindowFlag(Qt::FramelessWindowHint);
    // The application's keys in every window, as in the windows that show the menu bar: Close (a window's
    // own handler replaces this one) and Quit among them. A modal window answers its own buttons only.
    if (windowModality() == Qt::NonModal) {
        AddMenuHandler(QStringLiteral("FileClose"), [this] {
            close();
            return true;
        });
        MenuBar::instance().attach(this, false);
    }
}

Window::~Window()
{
    windowOrder().removeAll(QPointer<Window>(this));
}

QString Window::Title() const
{
    const QString raw = windowTitle();
    static const QString placeholder = QStringLiteral("[*]");
    QString shown;
    shown.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size();) {
        if (raw.mid(i, 3) != placeholder) {
            shown += raw.at(i++);
        } else if (raw.mid(i + 3, 3) == placeholder) {
            shown += placeholder;
            i += 6;
        } else {
            i += 3;
        }
    }
    return shown;
}

void Window::Show()
{
    // Brought to the front means restored too: show() leaves a minimised window minimised, and without a
    // taskbar nothing else gets it back. Only the minimised bit goes, so a maximised window stays so.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    // The offscreen platform cannot raise and says so on every call; the order below is ours anyway.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        raise();
    activateWindow();
    comeToFront();
}

namespace {
Window::ModalRunner &modalRunner()
{
    static Window::ModalRunner runner;
    return runner;
}
} // namespace

void Window::setModalRunner(ModalRunner runner)
{
    modalRunner() = std::move(runner);
}

void Window::ShowModalWithin(QWidget *parent)
{
    if (QWidget *owner = parent ? parent->window() : nullptr) {
        // Centred over the owner's window, near its top, as a sheet comes down from the title bar.
        const QRect area = owner->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + 22);
        setWindowModality(Qt::WindowModal);
    } else {
        setWindowModality(Qt::ApplicationModal);
    }
    Show();
    if (modalRunner()) {
        const ModalRunner runner = modalRunner(); // the runner may show a sheet of its own
        runner(*this);
        hide();
        return;
    }
    QEventLoop loop;
    QPointer<Window> self(this);
    auto stop = [&loop, self] {
        if (!self || !self->isVisible())
            loop.quit();
    };
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &loop, stop);
    watch.start();
    m_modalLoop = &loop;
    loop.exec();
    if (self)
        self->m_modalLoop = nullptr;
}

void Window::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_modalLoop)
        m_modalLoop->quit();
}

QList<Window *> Window::frontToBack()
{
    QList<Window *> windows;
    for (const QPointer<Window> &w : windowOrder())
        if (w)
            windows.append(w.data());
    return windows;
}

void Window::comeToFront()
{
    if (m_closed)
        return;
    QList<QPointer<Window>> &order = windowOrder();
    order.removeAll(QPointer<Window>(this));
    order.prepend(QPointer<Window>(this));
}

namespace {
bool s_quitAgreed = false;
bool s_quitAsking = false;       // a quit's questions are up
bool s_withoutAsking = false;    // a quit nobody answers is under way, for good
bool s_withoutAskingRuns = false; // its run waits for the outermost loop
bool s_sessionEndAgreed = false; // the session manager's end was agreed to: its quit asks nothing again

// QCoreApplication::quit closes the windows before the loop ends, each through its close event.
void closeWindowsAndQuit()
{
    s_quitAgreed = true;
    QCoreApplication::quit();
    s_quitAgreed = false;
}

// A box waiting on the user, answered as its Cancel answers it: rejected, or, when it takes no rejection
// (a progress sheet that only its owner closes), its Cancel button pressed.
void cancelBox(QWidget *box)
{
    if (auto *dialog = qobject_cast<QDialog *>(box)) {
        dialog->reject();
        if (!box->isVisible())
            return;
        for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && button->isEnabled() && button->text().remove(u'&') == QLatin1String("Cancel")) {
                button->click();
                return;
            }
        }
        return;
    }
    box->close();
}

bool aBoxWaits()
{
    const QList<QWidget *> widgets = QApplication::topLevelWidgets();
    return std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget *w) { return w->isVisible() && w->isModal(); });
}

// The quit without asking runs from the outermost loop, once every box waiting on the user has been
// answered as its Cancel answers it and has gone (the code after a box then runs as after Cancel). A box
// that stays or keeps coming is waited for a few seconds at most; then the windows close all the same.
void quitFromOutermostLoop(int triesLeft)
{
    QList<QPointer<QWidget>> boxes; // answering one may end another
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isModal())
            boxes.append(widget);
    for (const QPointer<QWidget> &box : std::as_const(boxes))
        if (box && box->isVisible())
            cancelBox(box);
    if ((QThread::currentThread()->loopLevel() > 1 || s_quitAsking || aBoxWaits()) && triesLeft > 0) {
        QTimer::singleShot(20, QCoreApplication::instance(), [triesLeft] { quitFromOutermostLoop(triesLeft - 1); });
        return;
    }
    s_withoutAskingRuns = false;
    closeWindowsAndQuit();
}
} // namespace

// Every shown window asked, front to back, whether the application may quit; true when none refused.
// A quit without asking that comes meanwhile (a box's loop delivers it) overrules a refusal.
bool Window::everyWindowAgrees()
{
    if (s_withoutAsking)
        return true;
    QList<QPointer<Window>> windows;
    for (Window *window : frontToBack())
        windows.append(window);
    s_quitAsking = true;
    const auto asked = qScopeGuard([] { s_quitAsking = false; });
    for (const QPointer<Window> &window : std::as_const(windows)) {
        if (s_withoutAsking)
            return true;
        if (window && window->isVisible() && window->CancelQuit())
            return s_withoutAsking;
    }
    return true;
}

bool Window::quitApplication()
{
    // A second quit while the first one's questions wait (a box's loop) is the same quit: the answers decide.
    if (s_quitAsking)
        return false;
    if (!everyWindowAgrees())
        return false;
    closeWindowsAndQuit();
    return true;
}

void Window::quitWithoutAsking()
{
    s_withoutAsking = true;
    if (s_withoutAskingRuns)
        return;
    s_withoutAskingRuns = true;
    quitFromOutermostLoop(150);
}

bool Window::quittingWithoutAsking()
{
    return s_withoutAsking;
}

bool Window::agreeToEndSession(bool mayAsk)
{
    if (mayAsk && (s_quitAsking || !everyWindowAgrees()))
        return false;
    s_sessionEndAgreed = true;
    return true;
}

bool Window::sessionEndAgreed()
{
    return s_sessionEndAgreed;
}

bool Window::quitAgreed()
{
    return s_quitAgreed;
}

bool Window::closingQuits() const
{
    if (!QGuiApplication::quitOnLastWindowClosed())
        return false;
    // Qt's rule for the last window: a shown top-level window that quits on close and is no secondary
    // window (one with a transient parent) or tool tip.
    for (QWidget *other : QApplication::topLevelWidgets()) {
        if (other == this || !other->isVisible() || !other->testAttribute(Qt::WA_QuitOnClose))
            continue;
        const QWindow *native = other->windowHandle();
        if (native != nullptr && native->transientParent() == nullptr && native->type() != Qt::ToolTip)
            return false;
    }
    return true;
}

bool Window::event(QEvent *event)
{
    // Qt replaces a shown window's native window when a view that needs another kind of surface joins
    // it (the report view does as it first loads); the new one starts in the normal state, and the
    // manager would map it so. The window's own state goes to it before it is mapped.
    if (event->type() == QEvent::WinIdChange) {
        const Qt::WindowStates kept = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
        if (QWindow *native = windowHandle(); native != nullptr && native->handle() != nullptr && kept
            && (native->windowStates() & kept) != kept)
            native->setWindowStates(windowState() & ~Qt::WindowActive);
    }
    return QWidget::event(event);
}

void Window::keyPressEvent(QKeyEvent *event)
{
    // As a dialog's: an Escape that no control took closes the window through its close path.
    if (m_closesOnEscape && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Window::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        comeToFront();
    QWidget::changeEvent(event);
}

void Window::registerControl(Control *control)
{
    if (!m_controls.contains(control))
        m_controls.append(control);
}

void Window::unregisterControl(Control *control)
{
    m_controls.removeAll(control);
}

void Window::runOpen()
{
    if (m_open)
        return;
    m_open = true;
    for (Control *control : QList<Control *>(m_controls))
        control->runOpen();
    Open();
}

void Window::Open()
{
    fire(onOpen);
}

void Window::Close()
{
    fire(onClose);
}

void Window::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        m_closed = false; // shown again after a close: listed again
        comeToFront();
    }
    runOpen();
    QWidget::showEvent(event);
}

void Window::closeEvent(QCloseEvent *event)
{
    Close();
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        m_closed = true;
        windowOrder().removeAll(QPointer<Window>(this));
    }
}

} // namespace platform
