#pragma once

#include "UndoHistory.h"
#include "UndoPopup.h"

#include <platform/ui/TextArea.h>

#include <functional>
#include <memory>

// A text area with its own undo history (snapshots grouped by a 500 ms single-shot timer that each
// change restarts), Qt's own undo switched off; an Action event for Return and Enter and for a trailing
// line end while MultiLine is off; the Select All, Undo and Speech commands while it has the focus; a
// popup menu (ShowPopup, also on a contextual click) and find-and-replace through the selection.
// Main thread only.
class TextAreaUndo : public platform::TextArea, public undoMessenger
{
    Q_OBJECT

public:
    explicit TextAreaUndo(QWidget *parent = nullptr);
    ~TextAreaUndo() override;

    bool HasFocus = false;
    bool MultiLine = true;
    bool ReadOnly() const { return isReadOnly(); }
    void setReadOnly(bool on) { QPlainTextEdit::setReadOnly(on); }

    void ShowPopup();
    // The popup as it would be shown now.
    std::unique_ptr<platform::MenuItem> PopupMenu() const;
    // Carries out a popup command as the chosen item would.
    void RunPopupCommand(UndoPopup::Command command);
    void StyleReplace(const QString &find, const QString &replacement);
    void StyleReplaceAll(const QString &find, const QString &replacement);
    void ResetHistory() {}
    bool sendMessage(const QString &name, const QVariant &value) override;

    const UndoHistory &history() const { return m_history; }
    TMRUndoTimer *undoTimer() const { return myUndoTimer.get(); }

    // Raised for Return or Enter (single-line) and when a trailing line end was removed.
    std::function<void()> onAction;
    std::function<void()> onEnableMenuItems;

    void EnableMenuItems() override;

protected:
    void Open() override;
    void Close() override;
    void TextChange() override;
    bool KeyDown(const QString &key) override;
    void GotFocus() override;
    void LostFocus() override;
    virtual void Action();
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void UndoAction() { m_history.undo(); }
    void dropTimer();

    UndoHistory m_history;
    std::unique_ptr<TMRUndoTimer> myUndoTimer;
    bool m_removingLineEnd = false;
};
