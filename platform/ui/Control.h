#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

namespace platform {

class Window;

// Where menu commands go: the focused control first, then its window, then the application (see
// MenuBar). A target binds handlers by item name (letter case ignored); an item that a target of the
// chain has bound is enabled by the menu bar's update. A target may also answer in MenuAction and
// enable its items itself in EnableMenuItems.
class MenuTarget
{
public:
    virtual ~MenuTarget() = default;
    // Called while the menu bar is brought up to date; enable the items this target handles.
    virtual void EnableMenuItems() {}
    // A chosen item, by name, that no bound handler took; true when handled.
    virtual bool MenuAction(const QString &name) { return false; }

    // Binds a handler to an item name; the handler of an item array gets the member's index (-1 for a
    // plain item). Answers true when it dealt with the command.
    void AddMenuHandler(const QString &name, std::function<bool()> handler);
    void AddMenuHandler(const QString &name, std::function<bool(int index)> handler);
    bool HasMenuHandler(const QString &name) const;
    // The bound handler when there is one, else MenuAction.
    bool MenuCommand(const QString &name, int index = -1);

private:
    QHash<QString, std::function<bool(int)>> m_menuHandlers; // keyed by the lower-case name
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
