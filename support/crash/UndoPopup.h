#pragma once

#include <platform/ui/MenuItem.h>

#include <QString>

#include <memory>

class QWidget;

// The popup menu of the undo text controls, as a menu model: Undo (the area only), Cut, Copy, Paste,
// Delete, Select All and the Speech submenu, each enabled by the control's state as it stands.
namespace UndoPopup {

struct State {
    bool withUndo = false;      // the area's menu starts with Undo and a separator
    bool canUndo = false;       // at least two recorded texts
    bool readOnly = false;
    bool password = false;      // the field's masked input: no Cut, no Copy
    int selectionLength = 0;
    int textLength = 0;
    bool clipboardHasText = false;
};

std::unique_ptr<platform::MenuItem> build(const State &state);

// What the chosen item asks for, told by its text in the menu's order.
enum class Command { None, Undo, Cut, Copy, Paste, Delete, SelectAll, StartSpeaking, StopSpeaking };
Command commandOf(const QString &itemText);

} // namespace UndoPopup
