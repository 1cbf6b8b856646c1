/*
 * Wraps QPlainTextEdit so that its signals and events arrive as overridable methods, whose base
 * versions fire the matching std::function members. Keys and mouse presses are offered to those
 * methods first and reach QPlainTextEdit only when they return false. Selection setters work on a
 * copy of the text cursor, which takes effect through setTextCursor(). A mouse press leaves its
 * outcome in m_pressHandled for the context menu event that may follow.
 */
#include "TextArea.h"

#include "Events.h"
#include "Keys.h"

#include <platform/Fonts.h>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace platform {

TextArea::TextArea(QWidget *parent) : QPlainTextEdit(parent), Control(this)
{
    // The framework's text area starts in the system font, as its labels do.
    setFont(Font(QStringLiteral("System")));
    connect(this, &QPlainTextEdit::textChanged, this, [this] { TextChange(); });
    connect(this, &QPlainTextEdit::selectionChanged, this, [this] { SelChange(); });
}

TextArea::~TextArea()
{
    runClose();
}

QString TextArea::Text() const
{
    // toPlainText() turns no-break spaces into spaces: the text would no longer be the one shown.
    QString text = document()->toRawText();
    // One character replaces one, so indexes into this string still match the cursor's positions.
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

void TextArea::setText(const QString &text)
{
    setPlainText(text);
}

int TextArea::SelStart() const
{
    return textCursor().selectionStart();
}

void TextArea::setSelStart(int start)
{
    QTextCursor cursor = textCursor();
    // characterCount() includes the closing paragraph separator: "abc" counts 4, so the last
    // position is 3, and an empty text allows only 0.
    cursor.setPosition(qBound(0, start, document()->characterCount() - 1));
    setTextCursor(cursor);
}

int TextArea::SelLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TextArea::setSelLength(int length)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int last = document()->characterCount() - 1;
    cursor.setPosition(start);
    // The call before dropped the old selection and set the anchor; this one moves only the free
    // end. In "hello" with start 3, a length of 10 stops at 5, and a negative one selects nothing.
    cursor.setPosition(qBound(start, start + length, last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QString TextArea::SelText() const
{
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void TextArea::setSelText(const QString &text)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
}

int TextArea::ScrollPosition() const
{
    return firstVisibleBlock().blockNumber();
}

void TextArea::setScrollPosition(int line)
{
    // The vertical scroll bar counts layout lines: add up those of the blocks above the line's block.
    int value = 0;
    int block = 0;
    for (QTextBlock it = document()->begin(); it.isValid() && block < line; it = it.next(), ++block)
        value += qMax(1, it.lineCount());
    verticalScrollBar()->setValue(value);
}

int TextArea::LineNumAtCharPos(int position) const
{
    // A position past the end finds no valid block, and the result is then -1.
    return document()->findBlock(qMax(0, position)).blockNumber();
}

void TextArea::TextChange()
{
    fire(onTextChange);
}

void TextArea::GotFocus()
{
    fire(onGotFocus);
}

void TextArea::LostFocus()
{
    fire(onLostFocus);
}

void TextArea::SelChange()
{
    fire(onSelChange);
}

bool TextArea::KeyDown(const QString &key)
{
    return fire(onKeyDown, key);
}

bool TextArea::MouseDown(int x, int y)
{
    return fire(onMouseDown, x, y);
}

void TextArea::keyPressEvent(QKeyEvent *event)
{
    const EventModifiers held(event->modifiers());
    if (KeyDown(keyText(*event)))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void TextArea::mousePressEvent(QMouseEvent *event)
{
    const EventModifiers held(event->modifiers());
    // Cleared again right after MouseDown, so isContextualClick() holds only while a right press
    // is being handled.
    m_contextual = event->button() == Qt::RightButton;
    if (m_contextual)
        setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    m_pressHandled = MouseDown(at.x(), at.y());
    m_contextual = false;
    if (m_pressHandled) {
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void TextArea::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu asked for by the keyboard has no press behind it, so an earlier handled press must
    // not suppress it.
    if (event->reason() == QContextMenuEvent::Mouse && m_pressHandled) {
        event->accept();
        return;
    }
    QPlainTextEdit::contextMenuEvent(event);
}

void TextArea::focusInEvent(QFocusEvent *event)
{
    GotFocus();
    QPlainTextEdit::focusInEvent(event);
}

void TextArea::focusOutEvent(QFocusEvent *event)
{
    LostFocus();
    QPlainTextEdit::focusOutEvent(event);
}

void TextArea::showEvent(QShowEvent *event)
{
    runOpen();
    QPlainTextEdit::showEvent(event);
}

} // namespace platform
