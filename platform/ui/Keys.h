#pragma once

#include <QKeyEvent>
#include <QString>

namespace platform {

// Keys as the framework hands them to key events: one-character texts. Return 13, Enter 3, Backspace 8,
// Tab 9 (Shift-Tab too), Escape 27, arrows left 28, right 29, up 30, down 31, Delete 127; printable keys
// are their text. Command is Ctrl on Linux.
namespace Key {
inline constexpr char16_t Enter = 3, Backspace = 8, Tab = 9, Return = 13, Escape = 27, Left = 28, Right = 29,
                          Up = 30, Down = 31, Delete = 127;
}

QString keyText(const QKeyEvent &event);

// The modifier state at this moment (the framework's Keyboard.AsyncShiftKey and its kin): the keys
// held with the input event being handled, or else the keyboard's state.
bool shiftKey();
bool commandKey(); // Ctrl on Linux
bool optionKey();  // Alt
bool controlKey(); // the Meta key: what a Mac keyboard's Control key is on a Linux one

// Held by a control while it handles an input event, so that the modifier tests see that event's keys.
class EventModifiers final
{
public:
    explicit EventModifiers(Qt::KeyboardModifiers modifiers);
    ~EventModifiers();
    EventModifiers(const EventModifiers &) = delete;
    EventModifiers &operator=(const EventModifiers &) = delete;

private:
    Qt::KeyboardModifiers m_previous;
    bool m_hadPrevious;
};

} // namespace platform
