#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What an undoable edit needs of the editor control that made it. The control hands actions a weak
// pointer to its own adapter object, so an action outliving the control does nothing.
class iUndoOwner
{
public:
    virtual ~iUndoOwner() = default;
    virtual void Replace(int offset, int length, const QString &text, int eventID) = 0;
    virtual void Insert(int offset, const QString &text) = 0;
    virtual void Remove(int offset, int length, bool moveCaret) = 0;
    virtual int TextLength() const = 0;
    virtual int CaretPos() const = 0;
    virtual void setSelStart(int offset) = 0;
};

class UndoableAction
{
public:
    virtual ~UndoableAction() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    int EventID() const { return m_eventDesc; }
    void setEventID(int id) { m_eventDesc = id; }

protected:
    int m_eventDesc = 0;
};

// A range replaced by a text (insertions and deletions of a selection).
class UndoableReplace : public UndoableAction
{
public:
    UndoableReplace(std::weak_ptr<iUndoOwner> owner, int offset, const QString &originalText, const QString &text,
                    int oldCaretPos, int eventID);
    void Undo() override;
    void Redo() override;

protected:
    std::weak_ptr<iUndoOwner> m_owner;
    int m_oldCaretPos;
    int m_offset;
    QString m_text;
    QString m_originalText;
};

// A range removed by the deletion keys or the removing half of a drag-and-drop move.
class UndoableDelete : public UndoableAction
{
public:
    UndoableDelete(std::weak_ptr<iUndoOwner> owner, int offset, const QString &text, int oldCaretPos, int eventID);
    void Undo() override;
    void Redo() override;

protected:
    int m_oldCaretPos;
    int m_offset;
    QString m_text;
    std::weak_ptr<iUndoOwner> m_owner;
};

// The undo and redo stacks of one control. Consecutive actions with one non-zero event id are one step.
// Dirty is "the action on top of the undo stack is not the one that was on top at the last save".
class UndoManager
{
public:
    using ActionPtr = std::shared_ptr<UndoableAction>;

    // Dropped while undoing or redoing; empties the redo stack.
    void Push(ActionPtr action);
    void Undo();
    void Redo();
    void Undo(int eventID);
    void Redo(int eventID);
    void Reset();
    bool CanUndo() const { return !m_undoStack.empty(); }
    bool CanRedo() const { return !m_redoStack.empty(); }
    bool isDirty() const;
    // Marks the current state as saved.
    void ResetDirtyFlag();
    bool isUndoing() const { return m_undoing; }
    // Pushes minus undos since the last reset, kept for the statistics; isDirty does not use it.
    int UndoValue() const { return m_undoValue; }

    // Asked to refresh the enabled state of menu items after each change of the stacks.
    std::function<void()> onMenuRefresh;

protected:
    void addActionToUndoStack(ActionPtr action);
    void addActionToRedoStack(ActionPtr action);

private:
    struct Entry
    {
        ActionPtr action;
        std::uint64_t serial; // identifies the action as a save point
    };
    bool undoOne(int eventID, bool redo);
    std::uint64_t topSerial() const { return m_undoStack.empty() ? 0 : m_undoStack.back().serial; }
    void refreshMenus() const;

    std::vector<Entry> m_undoStack;
    std::vector<Entry> m_redoStack;
    bool m_undoing = false;
    int m_undoValue = 0;
    std::uint64_t m_nextSerial = 1;
    std::uint64_t m_savedSerial = 0; // 0: the empty undo stack
    std::uint64_t m_pendingSerial = 0;
};
