#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace platform {

class Window;

// Where menu commands go: the focused control first, then its window (see MenuBar).
class MenuTarget
{
public:
    virtual ~MenuTarget() = default;
    // Called while the menu bar is brought up to date; enable the items this target handles.
    virtual void EnableMenuItems() {}
    // A chosen item, by name; true when handled.
    virtual bool MenuAction(const QString &name) { return false; }
};

// What every framework control shares: its window, and the Open event, raised once before the control
// is first shown (a window opens its controls in creation order, then itself).
class Control : public MenuTarget
{
public:
    explicit Control(QWidget *self);
    virtual ~Control();
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    QWidget *widget() const { return m_self; }
    Window *window() const;
    bool isOpen() const { return m_open; }
    // Opens the control now unless it already is; a window calls it, a control without one opens when shown.
    void runOpen();
    // Whether the control's window is the active window (offscreen: the window was activated).
    bool Active() const;

    std::function<void()> onOpen;
    std::function<void()> onClose;

protected:
    virtual void Open();
    virtual void Close();
    void runClose();

private:
    QWidget *m_self;
    bool m_open = false;
    bool m_closed = false;
};

} // namespace platform
