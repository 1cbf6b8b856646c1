/*
 * Turns Qt key events into one-character texts and answers which modifier keys are held. While an
 * EventModifiers lives, the modifier tests read the keys it was given; otherwise they ask the
 * keyboard. Each one saves the state it finds and puts it back when it goes, so handling one event
 * inside another works as long as they end in reverse order.
 */
#include "Keys.h"

#include <QGuiApplication>

namespace platform {

QString keyText(const QKeyEvent &event)
{
    // Named keys are matched before the event's text is used, since arrows have no text and Enter
    // and Return can share one.
    switch (event.key()) {
    case Qt::Key_Enter:
        return QString(QChar(Key::Enter));
    case Qt::Key_Return:
        return QString(QChar(Key::Return));
    case Qt::Key_Backspace:
        return QString(QChar(Key::Backspace));
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QString(QChar(Key::Tab));
    case Qt::Key_Escape:
        return QString(QChar(Key::Escape));
    case Qt::Key_Left:
        return QString(QChar(Key::Left));
    case Qt::Key_Right:
        return QString(QChar(Key::Right));
    case Qt::Key_Up:
        return QString(QChar(Key::Up));
    case Qt::Key_Down:
        return QString(QChar(Key::Down));
    case Qt::Key_Delete:
        return QString(QChar(Key::Delete));
    default:
        break;
    }
    const QString text = event.text();
    // Only the first UTF-16 unit is kept; a key without text, such as Shift alone, gives an empty
    // string.
    return text.isEmpty() ? QString() : text.left(1);
}

namespace {

bool s_inEvent = false; // main thread only
Qt::KeyboardModifiers s_eventModifiers;

Qt::KeyboardModifiers modifiers()
{
    // The keyboard may have changed since the event was queued, so the event's own keys come
    // first.
    return s_inEvent ? s_eventModifiers : QGuiApplication::queryKeyboardModifiers();
}

} // namespace

bool shiftKey()
{
    return modifiers().testFlag(Qt::ShiftModifier);
}

bool commandKey()
{
    return modifiers().testFlag(Qt::ControlModifier);
}

bool optionKey()
{
    return modifiers().testFlag(Qt::AltModifier);
}

bool controlKey()
{
    return modifiers().testFlag(Qt::MetaModifier);
}

EventModifiers::EventModifiers(Qt::KeyboardModifiers modifiers)
    : m_previous(s_eventModifiers), m_hadPrevious(s_inEvent)
{
    s_inEvent = true;
    s_eventModifiers = modifiers;
}

EventModifiers::~EventModifiers()
{
    s_inEvent = m_hadPrevious;
    s_eventModifiers = m_previous;
}

} // namespace platform
