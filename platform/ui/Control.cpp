#include "Control.h"

#include "Events.h"
#include "Window.h"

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

Window::Window(Frame frame, QWidget *parent) : QWidget(parent, parent ? Qt::Dialog : Qt::Window), m_frame(frame)
{
    if (frame == Modal || frame == MovableModal || frame == Sheet)
        setWindowModality(Qt::ApplicationModal);
    if (frame == Floating)
        setWindowFlag(Qt::Tool);
    if (frame == PlainBox)
        setWindowFlag(Qt::FramelessWindowHint);
}

Window::~Window() = default;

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
    runOpen();
    QWidget::showEvent(event);
}

void Window::closeEvent(QCloseEvent *event)
{
    Close();
    QWidget::closeEvent(event);
}

} // namespace platform
