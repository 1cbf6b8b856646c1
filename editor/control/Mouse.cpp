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
    const bool near = std::abs(x - m_lastMouseUpX) <= int(4 * m_scale) && std::abs(y - m_lastMouseUpY) <= int(4 * m_scale);
    m_clickCount = (now - m_lastClickTicks <= doubleClickTicks() && near) ? m_clickCount + 1 : 1;
    m_lastClickTicks = now;
    if (isContextualClick())
        return true;

    const int gutter = LineNumOffset();
    if (m_displayLineNumbers && x < gutter) {
        // The gutter selects whole lines; the fold column belongs to folding.
        const int row = (y / TextHeight()) + m_scrollPosition;
        const int line = std::clamp(lineOfRow(row), 0, std::max(0, lines().Count() - 1));
        if (lines().Count() == 0)
            return true;
        if (m_enableLineFoldings && x >= gutter - FoldingOffset()) {
            ToggleLineFold(line);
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
    if (!platform::shiftKey() && m_selLength > 0 && offset >= m_selStart && offset < m_selStart + m_selLength) {
        // A press inside the selection may start a text drag; a plain click places the caret at release.
        m_dragTextOnDrag = true;
        return true;
    }
    if (platform::shiftKey()) {
        const int anchor = m_caretPos;
        changeSelection(std::min(anchor, offset), std::abs(offset - anchor), false);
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
    if (!m_dragging && std::abs(x - m_lastMouseDownX) < int(4 * m_scale) && std::abs(y - m_lastMouseDownY) < int(3 * m_scale))
        return;
    if (m_dragTextOnDrag) {
        HandleTextDrag();
        return;
    }
    m_dragging = true;
    int offset = 0;
    if (m_selectedLine >= 0) {
        // Line-wise: clamp the line, since the text may have shrunk since the press.
        const int row = std::max(0, y / TextHeight() + m_scrollPosition);
        const int line = std::clamp(lineOfRow(row), 0, lines().Count() - 1);
        const TextLinePtr tl = lines().getLine(line);
        if (!tl)
            return;
        offset = line >= m_selectedLine ? tl->offset() + tl->length() : tl->offset();
        const int anchorLine = std::min(m_selectedLine, lines().Count() - 1);
        const TextLinePtr al = lines().getLine(anchorLine);
        m_anchor = line >= m_selectedLine ? al->offset() : al->offset() + al->length();
    } else {
        offset = CharPosAtXY(x, y);
    }
    if (offset < 0)
        return;
    changeSelection(std::min(m_anchor, offset), std::abs(offset - m_anchor), false);
    if (y < 0)
        changeScrollValues(m_scrollPositionX, m_scrollPosition - 1);
    else if (y > height() * m_scale)
        changeScrollValues(m_scrollPositionX, m_scrollPosition + 1);
    Redraw();
}

void CustomEditField::MouseUp(int px, int py)
{
    const int x = int(px * m_scale);
    const int y = int(py * m_scale);
    m_lastMouseUpX = x;
    m_lastMouseUpY = y;
    m_dragging = false;
    if (m_dragTextOnDrag) {
        m_dragTextOnDrag = false;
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
    const bool inText = x >= LineNumOffset();
    setCursor(inText ? Qt::IBeamCursor : Qt::ArrowCursor);
}
