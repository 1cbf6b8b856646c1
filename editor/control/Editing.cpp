/*
 * Carries out edits, the clipboard commands, undo and saving. Replace and Remove are the paths by
 * which text changes here, and each keeps the buffer, the undo stack and the line table in step
 * before it fires its event, so that handlers see a consistent document. Undo and Redo hold back
 * repaints until afterUndoStep has finished. The dirty marks on lines go when the text is saved or
 * when an undo or redo returns to the saved state.
 */
#include "CustomEditField.h"

#include <editor/model/TextLine.h>

#include <platform/ui/Events.h>
#include <platform/ui/Keys.h>
#include <platform/SafeFile.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QStringConverter>

using platform::fire;

// Puts text in place of a range and leaves the caret after it. An offset outside the text throws,
// while the length is cut to fit: at offset 8 of 10 characters, a length of 5 becomes 2.
void CustomEditField::Replace(int offset, int length, const QString &text, int eventID)
{
    if (m_readOnly) {
        beep();
        return;
    }
    // Checked before anything is recorded, so a refused edit leaves no undo action behind.
    if (offset < 0 || offset > TextLength())
        throw std::out_of_range("Replace: offset outside the text");
    length = std::clamp(length, 0, TextLength() - offset);
    QString newText = text;
    // A lone character with code 13 or 3 becomes the document's own line ending; longer text goes
    // in unchanged.
    if (text.size() == 1 && (text[0] == QChar(13) || text[0] == QChar(3)))
        newText = lines().lineEnding;
    if (eventID < 0)
        eventID = CurrentEventID;
    // Read before the buffer changes, since the undo record has to hold the replaced text.
    const QString oldText = TextStorage().getText(offset, length);
    UndoMgr().Push(std::make_shared<UndoableReplace>(m_undoAdapter, offset, oldText, newText, m_caretPos, eventID));
    TextStorage().replace(offset, length, newText);
    lines().replace(offset, length, newText);
    markChangedLines(offset, int(newText.size()));
    Highlight();
    changeSelection(offset + int(newText.size()), 0, false);
    // Skipped while undoing, where afterUndoStep raises the text change once for the whole step.
    if (!UndoMgr().isUndoing()) {
        HandleTextChanged();
        fire(onTextInserted, offset, newText);
        if (newText.size() <= 1 && IsBlockChar(newText) && HighlightMatchingBrackets) {
            if (QStringLiteral(")]}").contains(newText))
                HighlightOpeningBlock(newText, offset);
            else
                HighlightClosingBlock(newText, offset);
        }
    }
}

// The line table makes new line objects for an edit that splits or joins lines; the changed mark goes on
// every line the edit's text now covers.
void CustomEditField::markChangedLines(int offset, int length)
{
    LineManager &lm = lines();
    const int first = lm.getLineNumberForOffset(offset, 0);
    const int last = lm.getLineNumberForOffset(offset + length, 0);
    for (int i = std::max(first, 0); i <= last; ++i)
        if (const TextLinePtr line = lm.getLine(i))
            line->isDirty = true;
}

// Unlike Replace, this ignores a range that starts outside the text. The undo record is pushed
// only after the buffer has accepted the removal, so a failed one leaves nothing to undo.
void CustomEditField::Remove(int offset, int length, bool moveCaret)
{
    if (m_readOnly) {
        beep();
        return;
    }
    if (length <= 0 || offset < 0 || offset >= TextLength())
        return;
    length = std::min(length, TextLength() - offset);
    const QString removed = TextStorage().getText(offset, length);
    if (!TextStorage().remove(offset, length))
        return;
    UndoMgr().Push(std::make_shared<UndoableDelete>(m_undoAdapter, offset, removed, m_caretPos, CurrentEventID));
    lines().remove(offset, length);
    markChangedLines(offset, 0);
    // Raised once the buffer, the undo stack and the line table agree.
    fire(onTextRemoved, offset, removed);
    Highlight();
    // moveCaret suits text removed just before the selection: deleting the character at 9 with the
    // caret at 10 puts the caret at 9. Otherwise the selection moves only when it would start past
    // the end.
    if (moveCaret)
        changeSelection(m_selStart - length, 0, false);
    else if (m_selStart > TextLength())
        changeSelection(TextLength(), 0, false);
    HandleTextChanged();
}

void CustomEditField::DeleteChars(bool forward)
{
    if (m_lines) {
        const TextLinePtr line = lines().getLine(m_caretLine);
        if (line && line->HasPlaceholders() && m_selLength == 0) {
            // A placeholder next to the caret is first selected, and the selection branch below
            // then deletes it whole.
            const int column = m_caretPos + (forward ? 1 : -1) - line->offset();
            if (auto p = line->PlaceholderForOffset(column))
                changeSelection(line->offset() + p->offset(), p->length(), false);
        }
    }
    if (m_selLength >= 1) {
        Replace(m_selStart, m_selLength, QString(), -1);
        return;
    }
    // Ctrl is the word modifier on Linux.
    const bool word = platform::commandKey() || platform::optionKey();
    if (forward) {
        if (m_caretPos >= TextLength())
            return;
        // The word form removes up to the position found: from caret 4 to 9 is 5 characters.
        Remove(m_selStart, word ? nextNonAlpha(m_caretPos) - m_caretPos : 1, false);
    } else {
        if (m_caretPos <= 0)
            return;
        if (word) {
            const int caret = m_caretPos;
            const int start = previousNonAlpha(caret);
            Remove(m_selStart - (caret - start), caret - start, true);
        } else {
            Remove(m_selStart - 1, 1, true);
        }
    }
}

QString CustomEditField::SelText() const
{
    return m_storage ? m_storage->getText(m_selStart, m_selLength) : QString();
}

void CustomEditField::setSelText(const QString &text)
{
    // The -1 makes Replace read this field, so the undo record carries 0 and not an ID left by an
    // earlier edit.
    CurrentEventID = 0;
    Replace(m_selStart, m_selLength, text, -1);
}

void CustomEditField::SelectAll()
{
    changeSelection(0, TextLength(), false);
    Redraw();
}

void CustomEditField::Copy()
{
    // With nothing selected the clipboard keeps its content.
    if (m_selLength != 0)
        QGuiApplication::clipboard()->setText(SelText());
}

void CustomEditField::Paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    setSelText(text);
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::Undo()
{
    // Stays set until afterUndoStep clears it, so the two must be called as a pair.
    m_ignoreRepaint = true;
    UndoMgr().Undo();
    afterUndoStep();
}

void CustomEditField::Redo()
{
    m_ignoreRepaint = true;
    UndoMgr().Redo();
    afterUndoStep();
}

// What an undo and a redo both end with: the caret reported, the text's change raised, the dirty marks
// gone at the save point, one repaint.
void CustomEditField::afterUndoStep()
{
    if (const TextLinePtr line = lines().getLine(m_caretLine); line && onSelChanged)
        onSelChanged(m_caretLine + 1, m_selStart - line->offset(), m_selLength);
    HandleTextChanged();
    // The Redraw inside ClearDirtyLines has no effect here because repaints are still held back;
    // the one below does the work.
    if (!UndoMgr().isDirty())
        ClearDirtyLines();
    m_ignoreRepaint = false;
    Redraw();
}

void CustomEditField::ResetUndo()
{
    UndoMgr().Reset();
    ClearDirtyLines();
}

void CustomEditField::ClearDirtyLines()
{
    lines().clearDirtyLines();
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::HandleTextChanged()
{
    // These ranges are held as offsets and would cover other characters once the text has changed.
    if (ClearHighlightedRangesOnTextChange && m_highlightedRanges.SelectionCount() > 0) {
        m_highlightedRanges.Clear();
        InvalidateAllLines();
    }
    fire(onTextChanged);
}

// An empty encoding name means UTF-8. An empty path, an unknown encoding or a failed write returns
// false and leaves the dirty state alone.
bool CustomEditField::Save(const QString &path, const QString &encoding)
{
    if (path.isEmpty())
        return false;
    QByteArray bytes;
    if (encoding.isEmpty()) {
        bytes = Text().toUtf8();
    } else {
        auto enc = QStringConverter::encodingForName(encoding.toUtf8().constData());
        if (!enc)
            return false;
        QStringEncoder encoder(*enc);
        bytes = encoder.encode(Text());
    }
    // Through a symbolic link to the file it names, as an editor saves.
    if (!platform::SafeFile::writeAll(platform::linkTargetOrSelf(path), bytes))
        return false;
    // Reached only after a successful write. It makes this the saved state that afterUndoStep
    // checks for.
    UndoMgr().ResetDirtyFlag();
    ClearDirtyLines();
    return true;
}
