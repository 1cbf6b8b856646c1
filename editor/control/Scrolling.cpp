/*
 * Keeps the editor's scroll position within the text and matches the two optional scroll bars to
 * it. changeScrollValues clamps both positions, stores them, passes them to the bars and announces
 * them; wheelEvent and ViewToCharPos work out a target and hand it over without checking its
 * bounds. The vertical position counts visible rows, the horizontal one pixels. The bars' maxima
 * follow the line count and the width of the longest line, so they are recomputed when those
 * change.
 */
#include "CustomEditField.h"

#include <editor/model/TextLine.h>

#include <platform/ui/Events.h>

#include <QGuiApplication>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

using platform::fire;

void CustomEditField::SetScrollbars(QScrollBar *horizontal, QScrollBar *vertical)
{
    m_horizontalSB = horizontal;
    m_verticalSB = vertical;
}

void CustomEditField::changeScrollValues(int h, int v)
{
    if (m_caretBlinker)
        m_caretBlinker->Reset();
    bool ran = false;
    bool repaint = false;
    const int W = backingWidth();
    if (h != m_scrollPositionX) {
        ran = true;
        // The limit is the longest line plus the line number offset and the right margin, less the
        // view's width: 1000 + 40 + 20 - 600 lets h reach 460. A negative limit, when everything
        // fits, becomes 0.
        double u = std::min(double(h), double(m_lastLongestLinePixels) - W + LineNumOffset() + RightScrollMargin);
        const int value = int(std::max(u, 0.0));
        if (value != m_scrollPositionX)
            InvalidateAllLines();
        // Stored before setValue, so a handler of the bar that calls back with the same value
        // finds nothing left to change.
        m_scrollPositionX = value;
        if (m_horizontalSB)
            m_horizontalSB->setValue(value);
        else
            repaint = true;
        fire(onHorizontalScrollValueChanged);
    }
    if (v != m_scrollPosition) {
        ran = true;
        const int hidden = m_enableLineFoldings ? lines().invisibleLines() : 0;
        const int value = std::max(std::min(v, lines().Count() - hidden - MaxVisibleLines()), 0);
        if (value != m_scrollPosition)
            InvalidateAllLines();
        m_scrollPosition = value;
        if (m_verticalSB)
            m_verticalSB->setValue(value);
        else
            repaint = true;
        fire(onVerticalScrollValueChanged);
    }
    // ran records that a different position was asked for, not that one was reached: at row 0 a
    // request for -3 is clamped to 0, yet the events fire.
    if (ran)
        fire(onScrollValuesChanged);
    if (repaint)
        Redraw();
}

void CustomEditField::ViewToCharPos(int line, int offset)
{
    if (!m_lines || line < 0)
        return;
    // Rows throughout, so hidden lines above the caret do not shift the target (with folds, a line
    // index is turned into its row before it reaches changeScrollValues).
    const int row = rowOfLine(line);
    int first = m_scrollPosition;
    int hOffset = m_scrollPositionX;
    // One row is kept below the caret's: with 20 rows on screen from row 10, row 30 gives first =
    // 12, which puts it second from the bottom.
    const int onScreen = std::max(m_linesOnScreen, MaxVisibleLines());
    if (row < m_scrollPosition)
        first = row;
    else if (row > m_scrollPosition + onScreen - 2)
        first = row - onScreen + 2;
    int x = 0, y = 0;
    XYAtCharPos(offset, line, x, y);
    const int W = backingWidth();
    // x already has the scroll position taken off. The new offset puts the caret RightScrollMargin
    // short of the right edge; a negative result is clamped in changeScrollValues.
    if (x < LineNumOffset() || x >= W)
        hOffset = m_scrollPositionX + x - (W - RightScrollMargin);
    changeScrollValues(hOffset, first);
}

void CustomEditField::CalculateMaxVerticalSB()
{
    if (!m_verticalSB)
        return;
    const int hidden = m_enableLineFoldings ? lines().invisibleLines() : 0;
    // The same bound as in changeScrollValues: 100 lines with 10 hidden and 30 visible give 60.
    m_verticalSB->setMaximum(std::max(0, lines().Count() - MaxVisibleLines() - hidden));
    m_verticalSB->setPageStep(std::max(1, MaxVisibleLines() - 1));
    m_verticalSB->update();
}

void CustomEditField::CalculateMaxHorizontalSB()
{
    if (!m_horizontalSB)
        return;
    const int total = int(m_lastLongestLinePixels + LineNumOffset() + RightScrollMargin);
    const int d = total - backingWidth();
    if (d <= 0) {
        m_horizontalSB->setEnabled(false);
        m_horizontalSB->setMaximum(0);
        m_horizontalSB->setPageStep(0);
    } else {
        m_horizontalSB->setEnabled(true);
        m_horizontalSB->setMaximum(d);
        m_horizontalSB->setPageStep(backingWidth());
    }
    m_horizontalSB->setSingleStep(8);
    m_horizontalSB->update();
}

void CustomEditField::LineCountChanged()
{
    resetLineNumOffset();
    fire(onLineCountChanged, lines().Count());
    CalculateMaxVerticalSB();
    InvalidateAllLines();
}

// Small changes to the same line are passed over unmeasured, but the stored length stays as it
// was, so they add up: from 80, a length of 81 is skipped and 82 is measured.
void CustomEditField::MaxLineLengthChanged(int index)
{
    if (index < 0)
        return;
    const TextLinePtr line = lines().getLine(index);
    if (!line)
        return;
    // A new longest line is measured even when its length is close to the old one's.
    if (std::abs(line->length() - m_lastLongestLineLength) < 2 && index == m_lastLongestLineIndex)
        return;
    m_lastLongestLineIndex = index;
    m_lastLongestLineLength = line->length();
    const float w = line->TextWidth(TextStorage(), tmpGraphics(), m_displayInvisible, -1);
    if (w != m_lastLongestLinePixels) {
        m_lastLongestLinePixels = w;
        fire(onMaxLineLengthChanged, w);
        CalculateMaxHorizontalSB();
    }
}

void CustomEditField::PageUp()
{
    setScrollPosition(std::max(m_scrollPosition - MaxVisibleLines(), 0));
}

void CustomEditField::PageDown()
{
    setScrollPosition(std::min(lines().Count(), m_scrollPosition + MaxVisibleLines()));
}

void CustomEditField::wheelEvent(QWheelEvent *event)
{
    // A notch (120) is 5 pixels sideways and the desktop's wheel lines downwards.
    const QPoint delta = event->angleDelta();
    clearMouseOverBlock();
    const int dx = -delta.x() / 120;
    const int dy = -delta.y() / 120;
    changeScrollValues(m_scrollPositionX + dx * 5, m_scrollPosition + dy * QGuiApplication::styleHints()->wheelScrollLines());
    event->accept();
}
