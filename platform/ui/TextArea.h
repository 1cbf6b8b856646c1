#pragma once

#include "Control.h"

#include <QPlainTextEdit>

#include <functional>

namespace platform {

// The framework's multi-line text field over QPlainTextEdit: Text, SelStart, SelLength, SelText,
// ScrollPosition (the top line), and the events TextChange, GotFocus, LostFocus, SelChange, KeyDown
// (True = consumed) and MouseDown (True = handled: the press goes no further, a contextual one shows no
// menu of its own). Positions count characters of Text, whose lines end with LF.
class TextArea : public QPlainTextEdit, public Control
{
    Q_OBJECT

public:
    explicit TextArea(QWidget *parent = nullptr);
    ~TextArea() override;

    QString Text() const;
    void setText(const QString &text);
    int SelStart() const;
    void setSelStart(int start); // leaves nothing selected
    int SelLength() const;
    void setSelLength(int length);
    QString SelText() const;
    void setSelText(const QString &text); // replaces the selection, as typing would
    int ScrollPosition() const;
    void setScrollPosition(int line);
    int LineNumAtCharPos(int position) const;
    void Copy() { copy(); }
    void Paste() { paste(); }
    // Whether the press being handled is a contextual click (the right button).
    bool isContextualClick() const { return m_contextual; }

    std::function<void()> onTextChange;
    std::function<void()> onGotFocus;
    std::function<void()> onLostFocus;
    std::function<void()> onSelChange;
    std::function<bool(const QString &key)> onKeyDown;
    std::function<bool(int x, int y)> onMouseDown;

protected:
    virtual void TextChange();
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void SelChange();
    virtual bool KeyDown(const QString &key);
    virtual bool MouseDown(int x, int y);

    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_contextual = false;
    bool m_pressHandled = false; // the last press was handled: its context menu event is swallowed
};

} // namespace platform
