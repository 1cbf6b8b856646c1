#pragma once

#include <platform/Desktop.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Speech.h>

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

// Carries out an edit command (all but Undo, which the control's own history takes) on a control seen
// through `edits`: readOnly(), masked() (a password: nothing leaves it), text(), selection(),
// select(at, length), replaceSelection(text), selectAll().
template <typename Edits>
void runEdit(Command command, Edits &&edits)
{
    switch (command) {
    case Command::Cut:
        if (!edits.readOnly() && !edits.masked()) {
            platform::Desktop::SetClipboardText(edits.selection());
            edits.replaceSelection(QString());
        }
        break;
    case Command::Copy:
        if (!edits.masked())
            platform::Desktop::SetClipboardText(edits.selection());
        break;
    case Command::Paste:
        if (!edits.readOnly())
            edits.replaceSelection(platform::Desktop::ClipboardText());
        break;
    case Command::Delete:
        if (!edits.readOnly())
            edits.replaceSelection(QString());
        break;
    case Command::SelectAll:
        edits.selectAll();
        break;
    case Command::StartSpeaking: {
        const QString selected = edits.selection();
        platform::Speech::Speak(selected.isEmpty() ? edits.text() : selected);
        break;
    }
    case Command::StopSpeaking:
        platform::Speech::Stop();
        break;
    case Command::Undo:
    case Command::None:
        break;
    }
}

// Replaces the first (or every) occurrence of `find`, letter case aside, as a user's selection and typing
// would; a replacement is never searched again.
template <typename Edits>
void replaceText(Edits &&edits, const QString &find, const QString &replacement, bool all)
{
    if (edits.readOnly() || find.isEmpty())
        return;
    qsizetype from = 0;
    do {
        const qsizetype at = edits.text().indexOf(find, from, Qt::CaseInsensitive);
        if (at < 0)
            return;
        edits.select(int(at), int(find.size()));
        edits.replaceSelection(replacement);
        from = at + replacement.size();
    } while (all);
}

} // namespace UndoPopup
