/*
 * Turns mouse presses, drags and moves into selections, folding and scrolling. MouseDown() fixes
 * the mode: m_selectedLine at 0 or more selects whole lines, -1 selects characters from m_anchor,
 * and m_dragTextOnDrag holds back a press inside the selection. MouseDrag() and dragSelectTo()
 * read that state, and MouseUp() ends the drag and stops the scroll timer. The mouse handlers
 * multiply incoming coordinates by m_scale; the drag helpers take the scaled ones.
 */
#include "CustomEditField.h"

#include <editor/model/TextLine.h>

#include <platform/Ticks.h>
#include <platform/ui/Events.h>
#include <platform/ui/Keys.h>

#include <QGuiApplication>
#include <QStyleHints>

using platform::fire;

namespace {
int doubleClickTicks()
{
    // Converts milliseconds to sixtieths of a second: 500 gives 30. The floor of 1 keeps a very
    // short interval from becoming 0.
    return std::max(1, QGuiApplication::styleHints()->mouseDoubleClickInterval() * 60 / 1000);
}
} // namespace

bool CustomEditField::MouseDown(int px, int py)
{
    setFocus(Qt::MouseFocusReason);
    const int x = int(px * m_scale);
    const int y = int(py * m_scale);
    if (fire(onMouseDown, x, y))
        return true;
    m_lastMouseDownX = x;
    m_lastMouseDownY = y;
    const int now = platform::Ticks();
    // A repeated click has to land near the last release, not the last press; one that is later or
    // farther away counts as the first again.
    const bool near = std::abs(x - m_lastMouseUpX) <= int(4 * m_scale) && std::abs(y - m_lastMouseUpY) <= int(4 * m_scale);
    m_clickCount = (now - m_lastClickTicks <= doubleClickTicks() && near) ? m_clickCount + 1 : 1;
    m_lastClickTicks = now;
    if (isContextualClick())
        return true;

    const int gutter = LineNumOffset();
    if (m_displayLineNumbers && x < gutter) {
        // The gutter selects whole lines; the fold column belongs to folding.
        const int row = (y / TextHeight()) + m_scrollPosition;
        // With no lines the upper bound stays 0, because std::clamp needs one that is not below
        // the lower bound; the empty text then returns just after.
        const int line = std::clamp(lineOfRow(row), 0, std::max(0, lines().Count() - 1));
        if (lines().Count() == 0)
            return true;
        // With a gutter of 40 and a FoldingOffset() of 12, x from 28 to 39 toggles the fold
        // instead of selecting.
        if (m_enableLineFoldings && x >= gutter - FoldingOffset()) {
            ToggleLineFold(line);
            CreateMouseOverBlockHighlight(line);
            return true;
        }
        SelectLine(line, true);
        m_selectedLine = line;
        m_anchor = CharPosAtLineNum(line);
        fire(onGutterClicked, line, x, y);
        return true;
    }
    m_selectedLine = -1;
    const int offset = CharPosAtXY(x, y);
    if (offset < 0)
        return true;
    if (m_clickCount == 2) {
        selectWordAt(offset);
        return true;
    }
    if (m_clickCount >= 3) {
        SelectLine(LineNumAtCharPos(offset), true);
        return true;
    }
    // Tested after the click counts, so a double click inside a selection still picks a word. The
    // selection's end is exclusive.
    if (!platform::shiftKey() && m_selLength > 0 && offset >= m_selStart && offset < m_selStart + m_selLength) {
        // A press inside the selection may start a text drag; a plain click places the caret at release.
        m_dragTextOnDrag = true;
        return true;
    }
    if (platform::shiftKey()) {
        const int anchor = m_caretPos;
        changeSelection(std::min(anchor, offset), std::abs(offset - anchor), false);
        // The old caret position stays the fixed end for a drag that follows.
        m_anchor = anchor;
    } else {
        changeSelection(offset, 0, false);
        m_anchor = offset;
    }
    updateDesiredColumn(-1);
    Redraw();
    return true;
}

void CustomEditField::selectWordAt(int offset)
{
    const int n = TextLength();
    if (n == 0)
        return;
    // At the text's end the character before is the one clicked; nothing past the end is read.
    const int at = std::min(offset, n - 1);
    const QChar c(TextStorage().charAt(at));
    if (!IsAlpha(c)) {
        changeSelection(at, 1, true);
        Redraw();
        return;
    }
    // start is the word's first character and end is one past its last: in "ab cd" a click at 4
    // gives 3 and 5, so a length of 2.
    int start = at, end = at + 1;
    while (start > 0 && IsAlpha(QChar(TextStorage().charAt(start - 1))))
        --start;
    while (end < n && IsAlpha(QChar(TextStorage().charAt(end))))
        ++end;
    changeSelection(start, end - start, true);
    Redraw();
}

void CustomEditField::MouseDrag(int px, int py)
{
    const int x = int(px * m_scale);
    const int y = int(py * m_scale);
    // Small movements are ignored until the drag begins; afterwards m_dragging lets them through,
    // even back at the starting point. A text drag returns before m_dragging is set.
    if (!m_dragging && std::abs(x - m_lastMouseDownX) < int(4 * m_scale) && std::abs(y - m_lastMouseDownY) < int(3 * m_scale))
        return;
    if (m_dragTextOnDrag) {
        HandleTextDrag();
        return;
    }
    m_dragging = true;
    m_lastDragX = x;
    m_lastDragY = y;
    dragSelectTo(x, y);
    // Outside the text the view goes on scrolling while the pointer is held still.
    const bool outside = y < 0 || y > height() * m_scale || x > width() * m_scale
        || (m_selectedLine < 0 && x < LineNumOffset());
    // The timer is started only when idle, so further pointer moves do not restart it.
    if (outside && !m_dragScrollTimer.isCounting())
        m_dragScrollTimer.setMode(platform::Timer::ModeMultiple);
    else if (!outside)
        m_dragScrollTimer.setMode(platform::Timer::ModeOff);
}

void CustomEditField::dragSelectTo(int x, int y)
{
    if (!m_dragging)
        return;
    m_ignoreRepaint = true;
    int offset = -1;
    if (m_selectedLine >= 0) {
        // Line-wise: clamp the line, since the text may have shrunk since the press.
        const int row = std::max(0, y / TextHeight() + m_scrollPosition);
        const int line = std::clamp(lineOfRow(row), 0, lines().Count() - 1);
        if (const TextLinePtr tl = lines().getLine(line)) {
            // The pressed line stays selected in both directions, so the anchor changes sides.
            // With the pressed line at 30 to 40, dragging down to a line at 50 to 60 selects 30 to
            // 60, and dragging up to a line starting at 10 selects 10 to 40.
            offset = line >= m_selectedLine ? tl->offset() + tl->length() : tl->offset();
            const int anchorLine = std::min(m_selectedLine, lines().Count() - 1);
            const TextLinePtr al = lines().getLine(anchorLine);
            m_anchor = line >= m_selectedLine ? al->offset() : al->offset() + al->length();
        }
    } else {
        offset = CharPosAtXY(x, y);
    }
    if (offset >= 0)
        changeSelection(std::min(m_anchor, offset), std::abs(offset - m_anchor), false);
    HandleVerticalMouseDrag(x, y);
    HandleHorizontalMouseDrag(x, y);
    m_ignoreRepaint = false;
    Redraw();
}

// Above or below the control: as many rows a step as the pointer is row heights away, one step in five
// ticks at most however often the pointer moves.
void CustomEditField::HandleVerticalMouseDrag(int x, int y)
{
    Q_UNUSED(x);
    const int bottom = int(height() * m_scale);
    if (y >= 0 && y <= bottom)
        return;
    // Integer division: 50 past the bottom with rows of 16 gives 3, and less than one row gives 0.
    const int n = (y < 0 ? y : y - bottom) / TextHeight();
    const int now = platform::Ticks();
    if (m_lastDragTicks + 5 < now) {
        changeScrollValues(m_scrollPositionX, m_scrollPosition + n);
        m_lastDragTicks = now;
    }
}

// Left into the gutter or past the right edge: sideways by the distance, on every step.
void CustomEditField::HandleHorizontalMouseDrag(int x, int y)
{
    Q_UNUSED(y);
    const int gutter = LineNumOffset();
    const int right = int(width() * m_scale);
    // x - gutter is negative here: a gutter of 40 and x at 25 ask for a position 15 further left.
    if (x < gutter)
        changeScrollValues(m_scrollPositionX + x - gutter, m_scrollPosition);
    else if (x > right)
        changeScrollValues(m_scrollPositionX + (x - right), m_scrollPosition);
}

void CustomEditField::MouseUp(int px, int py)
{
    const int x = int(px * m_scale);
    const int y = int(py * m_scale);
    m_lastMouseUpX = x;
    m_lastMouseUpY = y;
    m_dragging = false;
    m_dragScrollTimer.setMode(platform::Timer::ModeOff);
    if (m_dragTextOnDrag) {
        m_dragTextOnDrag = false;
        // A null m_dragTextSelection is what marks the press as a plain click.
        if (!m_dragTextSelection)
            changeSelection(CharPosAtXY(x, y), 0, false);
        s_dragSource = nullptr;
        m_dragTextSelection.reset();
        InvalidateAllLines();
        Redraw();
    }
    fire(onMouseUp, x, y);
}

void CustomEditField::MouseMove(int px, int py)
{
    const int x = int(px * m_scale);
    const int y = int(py * m_scale);
    fire(onMouseMove, x, y);
    const int gutter = LineNumOffset();
    if (x > gutter) {
        // Cursor and highlight are touched only on the first move out of the gutter, since this
        // runs on every move.
        if (!m_cursorIsIbeam) {
            setCursor(Qt::IBeamCursor);
            m_cursorIsIbeam = true;
            clearMouseOverBlock();
        }
        return;
    }
    setCursor(Qt::ArrowCursor);
    m_cursorIsIbeam = false;
    // Over the fold column the block under the pointer stays undimmed.
    if (m_enableLineFoldings && HighlightBlocksOnMouseOverGutter && x >= gutter - FoldingOffset())
        CreateMouseOverBlockHighlight(LineNumAtCharPos(CharPosAtXY(x, y)));
    else
        clearMouseOverBlock();
}

void CustomEditField::clearMouseOverBlock()
{
    // Returns early so that moves without a highlight cost no repaint.
    if (!m_mouseOverBlock)
        return;
    m_mouseOverBlock.reset();
    Redraw();
}
