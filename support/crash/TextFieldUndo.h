#pragma once

#include "UndoHistory.h"
#include "UndoPopup.h"

#include <platform/ui/TextField.h>

#include <functional>
#include <memory>

// A one-line text field with its own undo and redo history (the same grouping as TextAreaUndo), Qt's own
// undo switched off; Return and Enter raise Action instead of reaching the owner's KeyDown; a trailing
// line end in a set or pasted text is removed and raises Action. Edit > Undo and Edit > Redo go to its
// history while it has the focus. Main thread only.
class TextFieldUndo : public platform::TextField, public undoMessenger
{
    Q_OBJECT

public:
    explicit TextFieldUndo(QWidget *parent = nullptr);
    ~TextFieldUndo() override;

    bool HasFocus = false;
    bool ReadOnly() const { return isReadOnly(); }
    bool Password() const { return echoMode() != QLineEdit::Normal; }
    void setPassword(bool on) { setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); }

    void ShowPopup();
    std::unique_ptr<platform::MenuItem> PopupMenu() const;
    void RunPopupCommand(UndoPopup::Command command);
    void StyleReplace(const QString &find, const QString &replacement);
    void StyleReplaceAll(const QString &find, const QString &replacement);
    void ResetHistory() {}
    void AddUndoAction() { m_history.addUndoAction(); }
    bool sendMessage(const QString &name, const QVariant &value) override;

    const UndoHistory &history() const { return m_history; }
    TMRUndoTimer *undoTimer() const { return myUndoTimer.get(); }

    std::function<void()> onTextChange;
    std::function<void()> onGotFocus;
    std::function<void()> onLostFocus;
    std::function<void()> onAction;
    std::function<void()> onEnableMenuItems;

    void EnableMenuItems() override;

protected:
    void Open() override;
    void Close() override;
    virtual void TextChange();
    bool KeyDown(const QString &key) override;
    virtual void Action();
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void UndoAction() { m_history.undo(); }
    void RedoAction() { m_history.redo(); }
    void dropTimer();

    UndoHistory m_history;
    std::unique_ptr<TMRUndoTimer> myUndoTimer;
    bool m_removingLineEnd = false;
};
