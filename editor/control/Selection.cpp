/*
 * Turns pixels into text offsets and back, and keeps the one selection and caret that the keyboard
 * moves and SelectLine share. Points go through CharPosAtXY and offsetForXPos, offsets through
 * XYAtCharPos. The caret moves work out a new start and length and pass them to changeSelection,
 * which clamps them, steers them off hidden lines, delimiters and placeholders, stores them and
 * fires the events. While a selection grows, m_caretPos stays at its fixed end, and the moves tell
 * from it which end to shift. With folding on, rows count visible lines only, while line indexes
 * count all.
 */
#include "CustomEditField.h"

#include <editor/model/TextLine.h>

#include <platform/ui/Events.h>
#include <platform/ui/Graphics.h>
#include <platform/ui/Keys.h>

#include <cmath>

using platform::fire;

int CustomEditField::rowOfLine(int line)
{
    return m_enableLineFoldings ? lines().getNumberOfVisibleLinesUpToLine(line) : line;
}

int CustomEditField::lineOfRow(int row)
{
    return m_enableLineFoldings ? lines().getNumberOfLinesNeededToView(row) : row;
}

// Returns an offset in the whole text, or -1 when there is no line to hit. With a row height of 16
// and scroll position 10, y = 40 gives (40 + 160) / 16 = 12.5, hence row 12. Points above the
// first row count as row 0.
int CustomEditField::CharPosAtXY(int x, int y)
{
    const int th = TextHeight();
    int row = int(std::floor((double(y) + double(m_scrollPosition) * th) / th));
    row = std::max(row, 0);
    row = std::min(row, lines().Count() - 1);
    if (row < 0)
        return -1;
    const TextLinePtr line = lines().getLine(lineOfRow(row));
    if (!line)
        return -1;
    return offsetForXPos(*line, x + m_scrollPositionX - m_leftMarginOffset - LineNumOffset());
}

float CustomEditField::XposForOffset(const TextLine &line, int offset)
{
    return const_cast<TextLine &>(line).TextWidth(TextStorage(), tmpGraphics(), m_displayInvisible,
                                                  offset - line.offset());
}

int CustomEditField::offsetForXPos(TextLine &line, int x)
{
    const int t = std::max(x, 0);
    const auto seg = line.LocalSegmentForXPos(t);
    const int i0 = seg ? seg->offset() : 0;
    platform::Graphics &g = tmpGraphics();
    int column = line.length();
    // The caret does not rest inside a placeholder. A drop goes before or after it, depending on
    // the half that is hit; otherwise its middle is returned, from which changeSelection can find
    // the placeholder and select it whole.
    if (auto p = std::dynamic_pointer_cast<TextPlaceholder>(seg)) {
        if (m_dragging) {
            const int px = int(line.TextWidth(TextStorage(), g, m_displayInvisible, i0));
            column = t < px + p->width / 2 ? i0 : i0 + p->length();
        } else {
            column = i0 + p->length() / 2;
        }
    } else if (int fast = wordColumnAt(line, t); fast >= 0) {
        column = fast;
    } else {
        // Widths grow with i, so the first i reaching t is found by bisection: a click on a long line
        // measures a logarithmic number of prefixes (the segment's cached widths may predate a paint).
        int lo = 0, hi = line.length();
        if (int(line.TextWidth(TextStorage(), g, m_displayInvisible, hi)) < t) {
            column = line.length();
        } else {
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (int(line.TextWidth(TextStorage(), g, m_displayInvisible, mid)) >= t)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            // lo is now the shortest prefix at least t wide, and the nearer side of its last
            // character wins. With characters 8 wide, t = 19 gives i = 3 and w = 24; 19 < 24 - 4,
            // so the column is 2, while t = 21 gives 3.
            const int i = lo;
            const int w = int(line.TextWidth(TextStorage(), g, m_displayInvisible, i));
            const QString ch = line.CharToDisplayAt(TextStorage(), std::max(i - 1, 0), m_displayInvisible);
            if (seg) {
                g.setBold(seg->bold);
                g.setItalic(seg->italic);
                g.setUnderline(seg->underline);
            }
            const int cw = int(g.StringWidth(ch));
            column = t < w - cw / 2.0 ? std::max(i - 1, 0) : i;
            tmpGraphics();
        }
    }
    return line.offset() + std::min(column, line.length() - line.delimiterLength);
}

void CustomEditField::XYAtCharPos(int offset, int &x, int &y)
{
    XYAtCharPos(offset, lines().getLineNumberForOffset(offset, 0), x, y);
}

// y is the bottom edge of the row, from which PaintCaret draws upwards. If the line does not
// exist, x and y keep the caller's values, so they must be set beforehand.
void CustomEditField::XYAtCharPos(int offset, int line, int &x, int &y)
{
    const TextLinePtr tl = lines().getLine(line);
    if (!tl)
        return;
    const int top = (rowOfLine(line) - m_scrollPosition) * TextHeight();
    x = int(double(m_leftMarginOffset + LineNumOffset() - m_scrollPositionX) + XposForOffset(*tl, offset));
    y = top + TextHeight();
}

int CustomEditField::CharPosAtLineNum(int line)
{
    const TextLinePtr tl = lines().getLine(line);
    return tl ? tl->offset() : -1;
}

void CustomEditField::SelectLine(int line, bool redraw)
{
    if (line < 0 || line >= lines().Count()) {
        beep();
        return;
    }
    TextLinePtr tl = lines().getLine(line);
    // Revealed first, because changeSelection moves a start that lies on a hidden line to a
    // visible one.
    if (!tl->visible)
        lines().revealLine(line);
    changeSelection(tl->offset(), tl->length() - tl->delimiterLength, false);
    if (redraw)
        Redraw();
}

// start and length are a request; what is stored can differ. A negative length reaches back from
// start: 10 with -3 becomes 7 with 3. Asking for the selection already held does nothing and fires
// no event. The later corrections compare with oldStart and oldLength to learn which end moved and
// which way.
void CustomEditField::changeSelection(int start, int length, bool byDoubleClick)
{
    if (start == m_selStart && length == m_selLength)
        return;
    const int oldStart = m_selStart;
    const int oldLength = m_selLength;
    const int textLength = TextLength();
    if (length < 0) {
        start += length;
        length = -length;
    }
    start = std::clamp(start, 0, textLength);
    if (start + length > textLength)
        length = textLength - start;

    LineManager &lm = lines();
    int L = lm.getLineNumberForOffset(start, 0);
    TextLinePtr TL = lm.getLine(L);

    if (m_enableLineFoldings) {
        bool applied = false;
        // The start has landed in a fold: it goes on to the next visible line in the direction of
        // travel, at the desired column, and length is recomputed so that the old end stays put.
        if (start != oldStart && L != m_caretLine && TL && !TL->visible) {
            applied = true;
            const int V = start > oldStart ? lm.nextVisibleLine(L) : lm.previousVisibleLine(L);
            if (const TextLinePtr vl = lm.getLine(V)) {
                L = V;
                TL = vl;
                start = offsetForXPos(*TL, caretDesiredColumn());
                if (length > 0)
                    length = std::max(0, oldStart + oldLength - start);
            }
        }
        if (!applied && length > 0 && length != oldLength) {
            int E = lm.getLineNumberForOffset(start + length, 0);
            const TextLinePtr el = lm.getLine(E);
            if (el && !el->visible) {
                E = length > oldLength ? lm.nextVisibleLine(E) : lm.previousVisibleLine(E);
                if (const TextLinePtr e2 = lm.getLine(E))
                    length = std::max(0, offsetForXPos(*e2, caretDesiredColumn()) - start);
            }
        }
    }

    // start lies within the line's delimiter. For a line at 0 with length 12 and a delimiter of 2,
    // moving from 10 to 11 goes on to 12, and moving from 12 to 11 goes back to 10.
    if (TL && start > TL->offset() + TL->length() - TL->delimiterLength) {
        start = start > oldStart ? TL->offset() + TL->length() : TL->offset() + TL->length() - TL->delimiterLength;
        start = std::min(start, textLength);
        if (start + length > textLength)
            length = textLength - start;
        L = lm.getLineNumberForOffset(start, 0);
        TL = lm.getLine(L);
    }

    std::shared_ptr<TextPlaceholder> P;
    if (TL && TL->HasPlaceholders()) {
        if (start != oldStart) {
            if (auto p = TL->PlaceholderForOffset(start - TL->offset())) {
                if (length != 0) {
                    // A placeholder is taken in or left out whole. The 1 is the character by which
                    // the caller already moved the edge: with a placeholder at 5 of length 4 and a
                    // selection from 5 to 20, shift-right asks for start 6, length 14 and gets
                    // start 9, length 11, so the end stays at 20.
                    if (start > oldStart) {
                        start = TL->offset() + p->offset() + p->length();
                        length = std::max(0, length + 1 - p->length());
                    } else {
                        start = TL->offset() + p->offset();
                        length = length + p->length() - 1;
                    }
                } else {
                    // An empty selection that lands in a placeholder selects it, and P keeps it
                    // for onPlaceholderSelected below.
                    start = TL->offset() + p->offset();
                    length = p->length();
                    P = p;
                }
            }
        } else {
            // Here the end moved instead: with start at 0 and that same placeholder, growing to
            // length 6 gives 9, and shrinking from 9 to 8 gives 5.
            const int e = start + length;
            const TextLinePtr el = lm.getLine(lm.getLineNumberForOffset(e, 0));
            if (el) {
                if (auto p = el->PlaceholderForOffset(e - el->offset())) {
                    if (length < oldLength)
                        length = std::max(length - p->length() + 1, 0);
                    else if (length > oldLength)
                        length = length + p->length() - 1;
                }
            }
        }
        length = std::min(length, textLength - start);
    }

    m_selStart = start;
    m_selLength = length;
    // The caret follows only when the selection is empty or no longer touches it. In a growing
    // selection it stays as the anchor: from caret 10, shift-right twice gives start 10, length 2
    // and the caret still at 10.
    if (length == 0 || m_caretPos < start || m_caretPos > start + length) {
        if (L != m_caretLine) {
            InvalidateLine(m_caretLine);
            m_caretLine = std::max(0, lm.getLineNumberForOffset(start, 0));
        }
        m_caretPos = start;
        ViewToCharPos(m_caretLine, m_caretPos);
    }
    enableBlinker(length == 0);
    // Nothing is reported while an undo is running. The line is counted from 1, the column from 0.
    if (!m_undo || !m_undo->isUndoing()) {
        fire(onSelChanged, L + 1, TL ? start - TL->offset() : start, length);
        if (P && TL && onPlaceholderSelected) {
            const QString label = TextStorage().getText(TL->offset() + P->textRange.offset(), P->textRange.length());
            onPlaceholderSelected(label, L, TL, P, byDoubleClick);
        }
    }
    // m_trailingSuggestion is emptied whenever the selection collapses, and AutocompleteEOL runs
    // only with the caret at the end of the line's text.
    if (length <= 0 && EnableAutocomplete && TL) {
        m_trailingSuggestion.clear();
        if (m_caretPos == TL->offset() + TL->length() - TL->delimiterLength)
            AutocompleteEOL();
        InvalidateLine(m_caretLine);
    }
}

// moveCaretUp and moveCaretDown do not call this, so passing through a short line does not lose
// the column; the sideways moves set it anew. A negative offset stands for the caret.
void CustomEditField::updateDesiredColumn(int offset)
{
    if (!m_lines || m_lines->Count() == 0)
        return;
    m_desiredColumnCharPos = offset < 0 ? m_caretPos : offset;
}

// The search starts one past offset, so a word move makes progress even from a space. In "foo bar"
// 0 gives 3, and 3 gives 7, the text's length.
int CustomEditField::nextNonAlpha(int offset)
{
    const int n = TextLength();
    for (int i = offset + 1; i < n; ++i)
        if (!IsAlpha(QChar(TextStorage().charAt(i))))
            return i;
    return n;
}

int CustomEditField::previousNonAlpha(int offset)
{
    for (int i = offset - 1; i >= 1; --i)
        if (!IsAlpha(QChar(TextStorage().charAt(i - 1))))
            return i;
    return 0;
}

void CustomEditField::enableBlinker(bool on)
{
    if (!m_caretBlinker)
        return;
    if (on && !m_readOnly) {
        m_caretBlinker->setMode(platform::Timer::ModeMultiple);
        // PaintCaret draws when it finds this true, so the caret shows at the next paint after a
        // move rather than a blink later.
        m_caretState = true;
    } else {
        m_caretBlinker->setMode(platform::Timer::ModeOff);
        m_caretState = false;
    }
}

void CustomEditField::PaintCaret(int offset, platform::Graphics &g)
{
    if (!m_hasFocus && !s_dragSource)
        return;
    if (m_selLength != 0 && !m_dragTextSelection && !s_dragSource)
        return;
    const bool wasShown = m_caretState;
    m_caretState = !m_caretState;
    if (!wasShown)
        return;
    int x = -1, y = -1;
    if (offset == m_caretPos)
        XYAtCharPos(offset, m_caretLine, x, y);
    else
        XYAtCharPos(offset, x, y);
    x = int(x / m_scale);
    y = int(y / m_scale);
    if (x < 0 || y < 0)
        return;
    g.setForeColor(m_caretColor);
    if (m_thickInsertionPoint)
        g.setPenWidth(2);
    g.DrawLine(x - 1, y - 1, x - 1, y - int(TextHeight() / m_scale) + 1);
    g.setPenWidth(1);
}

// Linux forms: Home/End (here Ctrl+Left/Right of the Mac's Command) take the line's ends, Ctrl takes
// the word moves the Mac gives Option.
void CustomEditField::moveCaretLeft()
{
    const bool shift = platform::shiftKey();
    const bool word = platform::commandKey() || platform::optionKey();
    if (!shift) {
        if (m_selLength > 0) {
            changeSelection(m_selStart, 0, false);
        } else {
            const int target = word ? previousNonAlpha(m_selStart) : m_selStart - 1;
            changeSelection(target, 0, false);
            ViewToCharPos(m_caretLine, m_caretPos);
            checkBracketAt(m_caretPos);
        }
    } else {
        // m_caretPos is the fixed end, so a caret before the selection's end means that the end is
        // moving.
        const bool movingEnd = m_caretPos < m_selStart + m_selLength;
        const int M = movingEnd ? m_selStart + m_selLength : m_selStart;
        if (word) {
            const int p = previousNonAlpha(M);
            // The length may be negative. With the caret at 10 and the end at 14, p = 12 asks for
            // 12 with -2, stored as 10 with 2; p = 6 crosses the anchor and asks for 6 with 4.
            changeSelection(p, m_caretPos - p, false);
            ViewToCharPos(p);
        } else if (movingEnd) {
            changeSelection(m_selStart, m_selLength - 1, false);
            ViewToCharPos(m_selStart + m_selLength);
        } else {
            changeSelection(m_selStart - 1, m_selLength + 1, false);
            ViewToCharPos(m_selStart);
        }
    }
    updateDesiredColumn(m_caretPos);
}

void CustomEditField::moveCaretRight()
{
    const bool shift = platform::shiftKey();
    const bool word = platform::commandKey() || platform::optionKey();
    if (!shift) {
        if (m_selLength > 0) {
            changeSelection(m_selStart + m_selLength, 0, false);
        } else {
            const int target = word ? nextNonAlpha(m_selStart) : m_selStart + 1;
            // Called before the move here and after it in moveCaretLeft, so that a single step
            // passes the offset of the character stepped over: 5, both from 5 to 6 and from 6 to
            // 5.
            checkBracketAt(m_caretPos);
            changeSelection(target, 0, false);
            ViewToCharPos(m_caretLine, m_caretPos);
        }
    } else {
        const bool movingStart = m_caretPos > m_selStart;
        const int M = movingStart ? m_selStart : m_selStart + m_selLength;
        if (word) {
            const int p = nextNonAlpha(M);
            changeSelection(p, m_caretPos - p, false);
            ViewToCharPos(p);
        } else if (movingStart) {
            changeSelection(m_selStart + 1, m_selLength - 1, false);
            ViewToCharPos(m_selStart);
        } else {
            changeSelection(m_selStart, m_selLength + 1, false);
            ViewToCharPos(m_selStart + m_selLength);
        }
    }
    updateDesiredColumn(m_caretPos);
}

void CustomEditField::moveCaretUp()
{
    const bool shift = platform::shiftKey();
    if (!shift && m_selLength > 0) {
        changeSelection(m_selStart, 0, false);
        return;
    }
    LineManager &lm = lines();
    int h = m_selStart < m_caretPos ? lm.getLineNumberForOffset(m_selStart, 0)
                                    : lm.getLineNumberForOffset(m_selStart + m_selLength, 0);
    h = m_enableLineFoldings ? rowOfLine(h) : h;
    int target = 0;
    h -= 1;
    if (h < 0) {
        h = 0;
        target = 0;
    } else {
        target = offsetForXPos(*lm.getLine(lineOfRow(h)), caretDesiredColumn());
    }
    if (shift)
        changeSelection(std::min(m_caretPos, target), std::abs(target - m_caretPos), false);
    else
        changeSelection(target, 0, false);
    // With shift held the caret is the anchor and changeSelection need not scroll, so the row of
    // the moving end is brought into view here.
    if (h < m_scrollPosition)
        changeScrollValues(m_scrollPositionX, h);
}

void CustomEditField::moveCaretDown()
{
    const bool shift = platform::shiftKey();
    if (!shift && m_selLength > 0) {
        changeSelection(m_selStart + m_selLength, 0, false);
        return;
    }
    LineManager &lm = lines();
    int h = m_selStart < m_caretPos ? lm.getLineNumberForOffset(m_selStart, 0)
                                    : lm.getLineNumberForOffset(m_selStart + m_selLength, 0);
    // Rows, not line indexes, so a folded block above counts once.
    int row = rowOfLine(h) + 1;
    const int rows = lm.Count() - (m_enableLineFoldings ? lm.invisibleLines() : 0);
    int target = 0;
    if (row < rows) {
        target = offsetForXPos(*lm.getLine(lineOfRow(row)), caretDesiredColumn());
    } else {
        row = rows - 1;
        const TextLinePtr last = lm.getLine(lm.Count() - 1);
        target = last ? last->offset() + last->length() - last->delimiterLength : 0;
    }
    if (shift)
        changeSelection(std::min(m_caretPos, target), std::abs(target - m_caretPos), false);
    else
        changeSelection(target, 0, false);
    if (row > m_scrollPosition + MaxVisibleLines() - 1)
        changeScrollValues(m_scrollPositionX, row - MaxVisibleLines() + 1);
}

// The column under t when it falls on a word of a line whose runs are measured for the editor's font:
// the run is found among the cumulated widths, then a bisection inside the word, so a click on a long
// line measures only a few prefixes of one word. -1: not such a place (the general path decides).
int CustomEditField::wordColumnAt(TextLine &line, int t)
{
    platform::Graphics &g = tmpGraphics();
    double pos = 0;
    const int k = line.MeasuredRunAtX(g, m_displayInvisible, t, pos);
    if (k < 0)
        return -1;
    const auto &seg = line.words()[size_t(k)];
    // Placeholders and other kinds of run need the segment handling in offsetForXPos.
    if (seg->Type != TextSegment::Word || std::dynamic_pointer_cast<TextPlaceholder>(seg))
        return -1;
    g.setBold(seg->bold);
    g.setItalic(seg->italic);
    g.setUnderline(seg->underline);
    const int start = line.offset() + seg->offset();
    // pos is where the run starts, so these widths compare directly with t, which counts from the
    // start of the line.
    auto widthTo = [&](int n) { return pos + g.StringWidth(TextStorage().getText(start, n)); };
    int lo = 0, hi = seg->length();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (int(widthTo(mid)) >= t)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int i = lo;
    const int w = int(widthTo(i));
    const QString ch = i > 0 ? TextStorage().getText(start + i - 1, 1) : QString();
    const int cw = int(g.StringWidth(ch));
    const int within = (i > 0 && t < w - cw / 2.0) ? i - 1 : i;
    tmpGraphics();
    return seg->offset() + within;
}
