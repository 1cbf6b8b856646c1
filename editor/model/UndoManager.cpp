/*
 * Replays text edits backwards and forwards through two stacks. An edit enters by Push; Undo and
 * Redo run the top action through undoOne, which moves it to the other stack along with its
 * serial. Actions change the text through a weakly held owner and do nothing once that owner is
 * gone. Comparing the serial on top of the undo stack with the one noted at the last save tells
 * whether the text is dirty.
 */
#include "UndoManager.h"

#include <algorithm>

namespace {

int clampCaret(const iUndoOwner &owner, int value) { return std::min(owner.TextLength(), std::max(0, value)); }

} // namespace

UndoableReplace::UndoableReplace(std::weak_ptr<iUndoOwner> owner, int offset, const QString &originalText,
                                 const QString &text, int oldCaretPos, int eventID)
    : m_owner(std::move(owner)), m_oldCaretPos(oldCaretPos), m_offset(offset), m_text(text), m_originalText(originalText)
{
    setEventID(eventID);
}

void UndoableReplace::Undo()
{
    if (auto owner = m_owner.lock()) {
        // The range now holds m_text, so that length is taken out: "cat" at 5 replaced by "horse"
        // is undone by replacing 5 characters with "cat".
        owner->Replace(m_offset, int(m_text.size()), m_originalText, -1);
        owner->setSelStart(clampCaret(*owner, m_oldCaretPos));
    }
}

void UndoableReplace::Redo()
{
    if (auto owner = m_owner.lock()) {
        owner->Replace(m_offset, int(m_originalText.size()), m_text, -1);
        owner->setSelStart(clampCaret(*owner, owner->CaretPos()));
    }
}

UndoableDelete::UndoableDelete(std::weak_ptr<iUndoOwner> owner, int offset, const QString &text, int oldCaretPos,
                               int eventID)
    : m_oldCaretPos(oldCaretPos), m_offset(offset), m_text(text), m_owner(std::move(owner))
{
    setEventID(eventID);
}

void UndoableDelete::Undo()
{
    if (auto owner = m_owner.lock()) {
        owner->Insert(m_offset, m_text);
        owner->setSelStart(clampCaret(*owner, m_oldCaretPos));
    }
}

void UndoableDelete::Redo()
{
    if (auto owner = m_owner.lock()) {
        owner->Remove(m_offset, int(m_text.size()), true);
        owner->setSelStart(clampCaret(*owner, owner->CaretPos()));
    }
}

void UndoManager::refreshMenus() const
{
    if (onMenuRefresh)
        onMenuRefresh();
}

void UndoManager::Push(ActionPtr action)
{
    // Replaying an action edits the text, and an edit pushed during that must not become a new
    // step.
    if (m_undoing || !action)
        return;
    addActionToUndoStack(std::move(action));
    m_redoStack.clear();
    refreshMenus();
}

void UndoManager::addActionToUndoStack(ActionPtr action)
{
    // A redone action keeps its serial, so redoing back to the saved state is clean again.
    const std::uint64_t serial = m_pendingSerial ? m_pendingSerial : m_nextSerial++;
    // Cleared at once, or the next fresh action would take over this serial and could pass for the
    // saved state.
    m_pendingSerial = 0;
    m_undoStack.push_back({std::move(action), serial});
    ++m_undoValue;
}

void UndoManager::addActionToRedoStack(ActionPtr action)
{
    const std::uint64_t serial = m_pendingSerial;
    m_pendingSerial = 0;
    m_redoStack.push_back({std::move(action), serial});
    --m_undoValue;
}

void UndoManager::Undo()
{
    if (CanUndo())
        Undo(m_undoStack.back().action->EventID());
}

void UndoManager::Redo()
{
    if (CanRedo())
        Redo(m_redoStack.back().action->EventID());
}

// One pass: runs the top action's Undo (Redo) first and moves it to the other stack only when that did not
// throw, so the stacks always describe the text.
bool UndoManager::undoOne(int eventID, bool redo)
{
    std::vector<Entry> &from = redo ? m_redoStack : m_undoStack;
    if (from.empty() || from.back().action->EventID() != eventID)
        return false;
    // The copy keeps the action alive past pop_back.
    const Entry entry = from.back();
    // Clears the flag on a throw too; otherwise Push would go on dropping edits.
    struct Guard
    {
        bool &flag;
        ~Guard() { flag = false; }
    } guard{m_undoing};
    m_undoing = true;
    if (redo)
        entry.action->Redo();
    else
        entry.action->Undo();
    from.pop_back();
    m_pendingSerial = entry.serial;
    if (redo)
        addActionToUndoStack(entry.action);
    else
        addActionToRedoStack(entry.action);
    return true;
}

void UndoManager::Undo(int eventID)
{
    if (!CanUndo())
        return;
    for (;;) {
        const bool done = undoOne(eventID, false);
        refreshMenus();
        // Id 0 marks a single edit, so one pass is enough; otherwise passes repeat until the top
        // action has another id.
        if (!done || eventID == 0 || !CanUndo())
            break;
    }
}

void UndoManager::Redo(int eventID)
{
    if (!CanRedo())
        return;
    for (;;) {
        const bool done = undoOne(eventID, true);
        refreshMenus();
        if (!done || eventID == 0 || !CanRedo())
            break;
    }
}

void UndoManager::Reset()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_undoValue = 0;
    m_undoing = false;
    m_savedSerial = 0;
    refreshMenus();
}

// Saved with serial 2 on top, undoing leaves 1 and is dirty, redoing brings 2 back; a new edit
// instead gets 3 and stays dirty.
bool UndoManager::isDirty() const { return topSerial() != m_savedSerial; }

void UndoManager::ResetDirtyFlag()
{
    m_undoValue = 0;
    m_savedSerial = topSerial();
}
