/*
 * Turns key presses into caret moves and edits, and keeps indentation in step with them.
 * keyPressEvent() maps four navigation keys to codes and calls KeyDown(), which lets a listener
 * take the key before HandleKeyDown() acts on it. Typed text goes in through Insert() or
 * Replace(), after which a new line or the closing line of a block is indented. m_ignoreRepaint is
 * held during such work and has to be released on each way out. CurrentEventID and typing carry
 * over from key to key and decide which edits share an id.
 */
#include "CustomEditField.h"

#include <editor/model/TextLine.h>

#include <platform/Ticks.h>
#include <platform/ui/Events.h>
#include <platform/ui/Keys.h>

#include <QKeyEvent>

using platform::fire;

namespace {
// Keys the framework passes as control characters but Qt gives no text for.
constexpr char16_t KeyHome = 1, KeyEnd = 4, KeyPageUp = 11, KeyPageDown = 12;
const QString OpenBrackets = QStringLiteral("([{");
const QString CloseBrackets = QStringLiteral(")]}");
} // namespace

void CustomEditField::keyPressEvent(QKeyEvent *event)
{
    char16_t code = 0;
    switch (event->key()) {
    case Qt::Key_Home:
        code = KeyHome;
        break;
    case Qt::Key_End:
        code = KeyEnd;
        break;
    case Qt::Key_PageUp:
        code = KeyPageUp;
        break;
    case Qt::Key_PageDown:
        code = KeyPageDown;
        break;
    default:
        Canvas::keyPressEvent(event);
        return;
    }
    // Built from this event's modifiers and alive until KeyDown() returns; HandleKeyDown() asks
    // the platform, not the event, for Shift and the command key.
    const platform::EventModifiers held(event->modifiers());
    if (!KeyDown(QString(QChar(code))))
        event->ignore();
}

bool CustomEditField::KeyDown(const QString &key)
{
    if (fire(onKeyDown, key)) {
        Redraw();
        return true;
    }
    if (m_caretBlinker)
        m_caretBlinker->Reset();
    return HandleKeyDown(key);
}

bool CustomEditField::HandleKeyDown(const QString &key)
{
    if (key.isEmpty())
        return false;
    m_ignoreRepaint = true;
    const char16_t code = key[0].unicode();
    const int now = platform::Ticks();
    const bool ctrl = platform::commandKey();
    auto finish = [this] {
        // A hovered block outline follows the caret.
        if (m_mouseOverBlock)
            CreateMouseOverBlockHighlight(m_caretLine);
        m_ignoreRepaint = false;
        Redraw();
        return true;
    };
    if (code == platform::Key::Backspace || code == platform::Key::Delete) {
        // Deletions in a row keep one id until 180 ticks after its start: begun at 1000, a key at
        // 1180 still belongs to it, one at 1181 gets a new id. Switching from typing to deleting
        // also starts one.
        if (typing || CurrentEventID == 0 || CurrentEventID + 180 < now)
            CurrentEventID = now;
        typing = false;
        DeleteChars(code == platform::Key::Delete);
        updateDesiredColumn(-1);
        return finish();
    }
    switch (code) {
    case platform::Key::Left:
        // Zero makes the next edit take a new id, so edits on either side of a caret move stay
        // apart.
        CurrentEventID = 0;
        moveCaretLeft();
        return finish();
    case platform::Key::Right:
        CurrentEventID = 0;
        moveCaretRight();
        return finish();
    case platform::Key::Up:
        CurrentEventID = 0;
        moveCaretUp();
        return finish();
    case platform::Key::Down:
        CurrentEventID = 0;
        moveCaretDown();
        return finish();
    case KeyPageUp:
        PageUp();
        return finish();
    case KeyPageDown:
        PageDown();
        return finish();
    case KeyHome:
    case KeyEnd: {
        // Linux forms: Home/End go to the line's ends, Ctrl+Home/End to the text's; Shift extends.
        CurrentEventID = 0;
        int target = 0;
        if (ctrl) {
            target = code == KeyHome ? 0 : TextLength();
        } else if (const TextLinePtr line = lines().getLine(m_caretLine)) {
            // length() counts the line's delimiter, so End stops before it: offset 20, length 6
            // and a delimiter of 1 give 25.
            target = code == KeyHome ? line->offset() : line->offset() + line->length() - line->delimiterLength;
        }
        if (platform::shiftKey()) {
            const int anchor = m_caretPos;
            changeSelection(std::min(anchor, target), std::abs(target - anchor), false);
            ViewToCharPos(target);
        } else {
            changeSelection(target, 0, false);
        }
        updateDesiredColumn(-1);
        return finish();
    }
    default:
        break;
    }
    if (EnableAutocomplete && onShouldTriggerAutocomplete) {
        const bool exist = fetchAutocompleteOptions();
        // Asked before the key is inserted; if the callback agrees, completion takes the key's
        // place and the insertion below is skipped.
        if (onShouldTriggerAutocomplete(key, exist)) {
            AutocompleteManual();
            return finish();
        }
    }
    // These keys are not typed as text. finish() is bypassed, so the repaint flag is cleared by
    // hand, and false tells the caller that the key was not used.
    if (ctrl || platform::controlKey() || code == 16 || code == platform::Key::Escape) {
        m_ignoreRepaint = false;
        return false;
    }
    if (!typing || CurrentEventID == 0 || CurrentEventID + 180 < now)
        CurrentEventID = now;
    typing = true;
    QString text = key;
    bool closed = false;
    if (m_selLength < 1) {
        // The position in one bracket string gives the partner in the other: "[" is at 1, as is
        // "]". The size test is needed because indexOf() would also match a longer key such as
        // "([".
        const int bracket = int(OpenBrackets.indexOf(key));
        if (AutoCloseBrackets && key.size() == 1 && bracket >= 0) {
            text += CloseBrackets[bracket];
            closed = true;
        }
        Insert(m_selStart, text);
    } else {
        Replace(m_selStart, m_selLength, key, -1);
    }
    if (!m_readOnly) {
        // Steps back between the two brackets; this relies on Insert() leaving the caret behind
        // both.
        if (closed)
            setCaretPos(m_caretPos - 1);
        const bool newline = key.size() == 1 && (code == platform::Key::Return || code == platform::Key::Enter);
        if (AutoIndentNewLines && newline) {
            const int lineIndex = lines().getLineNumberForOffset(m_caretPos, 0);
            if (IndentNewLine(lineIndex, lines().getLine(lineIndex), true) > 0)
                InvalidateLine(lineIndex);
        } else if (AutoIndentNewLines && m_syntaxDefinition) {
            const TextLinePtr line = lines().getLine(m_caretLine);
            if (line && line->isBlockEnd && IndentBlockEndLine(m_caretLine, true) > 0)
                InvalidateLine(m_caretLine);
        }
        updateDesiredColumn(-1);
    }
    return finish();
}

QString CustomEditField::indentationOf(const TextLine &line)
{
    QString indent;
    const int end = line.offset() + line.length() - line.delimiterLength;
    for (int i = line.offset(); i < end; ++i) {
        const QChar c(TextStorage().charAt(i));
        if (c != u' ' && c != u'\t')
            break;
        indent += c;
    }
    return indent;
}

// A positive count adds that many tabs, a negative one takes that many characters off the end: two
// tabs become three with 1 and one with -1. Without a syntax definition the previous line's
// indentation is returned as it is.
QString CustomEditField::adjustedIndentation(const TextLine &previous)
{
    QString indent = indentationOf(previous);
    if (m_syntaxDefinition) {
        const QString text = TextStorage().getText(previous.offset(), previous.length());
        const int n = m_syntaxDefinition->isBlockStart(text);
        if (n > 0)
            indent += QString(n, u'\t');
        else if (n < 0)
            indent.chop(std::min<qsizetype>(-n, indent.size()));
    }
    return indent;
}

int CustomEditField::IndentNewLine(int lineIndex, const TextLinePtr &line, bool moveCaret)
{
    if (!AutoIndentNewLines || m_readOnly || !line)
        return 0;
    const TextLinePtr previous = lines().getLine(lineIndex - 1);
    if (!previous || lineIndex < 1)
        return 0;
    const QString indent = adjustedIndentation(*previous);
    if (indent.isEmpty())
        return 0;
    // Saved before Replace(), which may move the caret; at 30 with an indent of 2 it ends at 32.
    const int caret = m_caretPos;
    const QString text = TextStorage().getText(line->offset(), line->length());
    Replace(line->offset(), line->length(), indent + text, -1);
    if (moveCaret)
        changeSelection(caret + int(indent.size()), 0, false);
    return int(indent.size());
}

int CustomEditField::IndentBlockEndLine(int lineIndex, bool moveCaret)
{
    if (!AutoIndentNewLines || m_readOnly || !m_syntaxDefinition)
        return 0;
    const TextLinePtr line = lines().getLine(lineIndex);
    if (!line)
        return 0;
    const QString text = TextStorage().getText(line->offset(), line->length());
    if (!m_syntaxDefinition->isBlockEnd(text))
        return 0;
    const TextLinePtr opening = lines().getLine(lines().previousBlockStartLine(lineIndex, false));
    if (!opening)
        return 0;
    const QString want = indentationOf(*opening);
    const QString have = indentationOf(*line);
    if (want == have)
        return 0;
    const int caret = m_caretPos;
    // Only the leading whitespace is exchanged, and the caret shifts by the difference: going from
    // two tabs to one moves it from 50 to 49.
    Replace(line->offset(), line->length(), want + text.mid(have.size()), -1);
    if (moveCaret)
        changeSelection(std::max(0, caret + int(want.size()) - int(have.size())), 0, false);
    return int(want.size());
}

int CustomEditField::ReindentLine(int lineIndex)
{
    const TextLinePtr previous = lines().getLine(lineIndex - 1);
    TextLinePtr line = lines().getLine(lineIndex);
    if (!previous || !line || lineIndex < 1)
        return 0;
    const QString own = indentationOf(*line);
    if (!own.isEmpty())
        Replace(line->offset(), int(own.size()), QString(), -1);
    // Fetched again because the removal has changed the line's length.
    line = lines().getLine(lineIndex);
    const QString indent = adjustedIndentation(*lines().getLine(lineIndex - 1));
    if (indent.isEmpty() || !line)
        return 0;
    Replace(line->offset(), line->length(), indent + TextStorage().getText(line->offset(), line->length()), -1);
    return int(indent.size());
}

void CustomEditField::ReindentText()
{
    m_ignoreRepaint = true;
    const int count = lines().Count();
    for (int i = 1; i < count; ++i)
        ReindentLine(i);
    m_ignoreRepaint = false;
    InvalidateAllLines();
    Redraw();
}
