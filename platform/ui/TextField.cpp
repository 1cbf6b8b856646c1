/*
 * Adapts QLineEdit to selection by start and length, and offers each key press to KeyDown before
 * the line edit acts on it. Start and length are clamped to the text, so callers may pass values
 * outside it.
 */
#include "TextField.h"

#include "Events.h"
#include "Keys.h"

#include <platform/Fonts.h>

#include <QKeyEvent>

namespace platform {

TextField::TextField(QWidget *parent) : QLineEdit(parent), Control(this)
{
    // The label beside a field and the field share one text size.
    setFont(Font(QStringLiteral("System")));
}

int TextField::SelStart() const
{
    // selectionStart() is -1 when nothing is selected, so the cursor stands in.
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void TextField::setSelStart(int start)
{
    setCursorPosition(qBound(0, start, static_cast<int>(text().size())));
}

void TextField::setSelLength(int length)
{
    const int start = SelStart();
    // In "hello" with start 3, a length of 10 is cut to 2.
    setSelection(start, qBound(0, length, static_cast<int>(text().size()) - start));
}

bool TextField::KeyDown(const QString &key)
{
    return fire(onKeyDown, key);
}

void TextField::keyPressEvent(QKeyEvent *event)
{
    const EventModifiers held(event->modifiers());
    if (KeyDown(keyText(*event)))
        return;
    QLineEdit::keyPressEvent(event);
}

bool TextField::event(QEvent *event)
{
    // Tab reaches KeyDown instead of moving the focus.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // QWidget::event() would use these keys to change the focus before keyPressEvent() saw
        // them.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TextField::showEvent(QShowEvent *event)
{
    runOpen();
    QLineEdit::showEvent(event);
}

} // namespace platform
