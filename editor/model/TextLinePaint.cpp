// Painting of one editor line on screen (Paint) and on paper (PrinterPaint).

#include "TextLine.h"

#include "EditFieldGlobals.h"
#include "GapBuffer.h"

#include <platform/ui/Graphics.h>
#include <platform/ui/Picture.h>

#include <algorithm>
#include <cmath>

using EditFieldGlobals::DarkerColor;
using EditFieldGlobals::toColor;

// The selection is given in buffer positions while a run is relative to its line, so the line's
// offset is added first. A box counts as selected only when the selection covers all of it: in a
// line at 100, a placeholder at 4 with length 3 spans 104 to 107, so a selection from 100 needs a
// length of at least 7. Off screen it is never selected.
void TextLine::drawPlaceholderBox(platform::Graphics &g, const TextPlaceholder &p, double x, double y, bool screen,
                                  int selStart, int selLength) const
{
    const QColor saved = g.ForeColor();
    const int start = offset() + p.offset();
    const bool selected = screen && selStart <= start && start + p.length() <= selStart + selLength;
    const int amount = selected ? 50 : 0;
    const QColor box = toColor(p.placeholderBackgroundColor);
    const int left = int(x);
    const int top = int(y - g.TextAscent());
    const int w = int(p.width);
    const int h = g.TextHeight() + 1;
    g.setForeColor(DarkerColor(box, amount));
    g.FillRoundRect(left, top, w, h, g.TextHeight(), g.TextHeight());
    g.setForeColor(DarkerColor(DarkerColor(box, 30), amount));
    g.DrawRoundRect(left, top, w, h, g.TextHeight(), g.TextHeight());
    // The label is drawn by the caller after this returns, so the text colour is left in place for
    // it, inverted when the box is selected.
    g.setForeColor(selected ? EditFieldGlobals::InvertColor(saved) : saved);
}

// Must run before a run is measured or drawn, because the width depends on the style set in g. The
// line is itself a segment, so its own bold, italic and underline are added to those of each run.
// The run's text colour counts only once the line is highlighted; until then color is used.
void TextLine::applyRunStyle(platform::Graphics &g, const TextSegment &s, EditorColor color,
                             const QColor &invisible) const
{
    const bool visibleKind = s.Type == Word || s.Type == Placeholder;
    g.setForeColor(visibleKind ? toColor(m_highlighted ? s.textColor : color) : invisible);
    g.setBold(s.bold || bold);
    g.setUnderline(s.underline || underline);
    g.setItalic(s.italic || italic);
}

// Tabs and spaces are drawn as one mark at the run's left edge, whatever width the run takes up.
// Paint calls this for them only while invisibles are shown.
void TextLine::paintRun(const GapBuffer &buffer, platform::Graphics &g, const TextSegment &s, double x, double y,
                        bool showInvisibles, int selStart, int selLength) const
{
    QString text;
    if (s.Type == Tab)
        text = QStringLiteral("\u279D");
    else if (s.Type == Space)
        text = QStringLiteral("\u00B7");
    else
        text = displayText(buffer, s, showInvisibles);
    // The box goes first so that the label lies on top of it. The cast relies on every run of type
    // Placeholder being a TextPlaceholder.
    if (s.Type == Placeholder)
        drawPlaceholderBox(g, static_cast<const TextPlaceholder &>(s), x, y, true, selStart, selLength);
    g.DrawString(text, int(x), int(y));
}

void TextLine::Paint(const GapBuffer &buffer, platform::Graphics &g, double x, double y, EditorColor color,
                     bool showInvisibles, int selStart, int selLength, bool leadingWhitespace)
{
    if (m_words.empty() && length() > 0)
        ParseLine(buffer, color);
    const QColor invisible = DarkerColor(EditFieldGlobals::HighlightColor(), 50);
    if (!leadingWhitespace) {
        // A folded block's closing line, drawn after its trail: its leading white space takes no room.
        width = 0;
        // Runs before the first word or placeholder are neither measured nor advanced over: with
        // four spaces before a brace, the brace lands at x itself and width counts only from
        // there. White space after it counts as usual.
        bool met = false;
        for (const auto &s : m_words) {
            const bool visibleKind = s->Type == Word || s->Type == Placeholder;
            if (visibleKind)
                met = true;
            else if (!met)
                continue;
            applyRunStyle(g, *s, color, invisible);
            if (fontDiffers(*s, g) || showInvisibles != m_showInvisible || s->width < 0) {
                s->width = g.StringWidth(displayText(buffer, *s, showInvisibles));
                // The run ends are sums of the widths, so one changed width makes them stale.
                forgetRunEnds();
            }
            const bool drawable = visibleKind || showInvisibles;
            // White space that is not drawn still advances x and width below; y is a baseline, so
            // text whose baseline is up to one text height below the bottom may still reach into
            // view.
            if (drawable && x + s->width >= 0 && x < g.Width() && y >= 0 && y <= g.Height() + g.TextHeight())
                paintRun(buffer, g, *s, x, y, showInvisibles, selStart, selLength);
            width += s->width;
            setFontOf(*s, g);
            x += s->width;
        }
    } else {
        // Every run is measured once per font; only the runs that reach into the graphics are drawn, so a
        // long line costs what its visible part costs.
        if (!runEndsCurrent(g, showInvisibles))
            measureRuns(buffer, g, showInvisibles);
        const size_t n = m_words.size();
        width = n > 0 ? m_runEnds.back() : 0;
        if (n > 0 && y >= 0 && y <= g.Height() + g.TextHeight()) {
            // Finds the first run whose right edge is no more than one pixel left of the graphics;
            // this needs the ends in ascending order. With x = -500 and ends 200, 480, 499, 700 it
            // looks for 499 and starts at the third run, which the check below skips because it
            // ends at -1; the fourth is drawn from -1.
            size_t k = size_t(std::lower_bound(m_runEnds.begin(), m_runEnds.end(), -x - 1) - m_runEnds.begin());
            for (; k < n; ++k) {
                const double left = x + (k > 0 ? m_runEnds[k - 1] : 0.0);
                // Runs go from left to right, so no later one can be visible either.
                if (left >= g.Width())
                    break;
                const TextSegment &s = *m_words[k];
                const bool drawable = s.Type == Word || s.Type == Placeholder || showInvisibles;
                if (!drawable || left + s.width < 0)
                    continue;
                applyRunStyle(g, s, color, invisible);
                paintRun(buffer, g, s, left, y, showInvisibles, selStart, selLength);
            }
        }
        // The graphics is left in the last run's style, as a walk over every run leaves it.
        if (n > 0)
            applyRunStyle(g, *m_words.back(), color, invisible);
        // Moves x past the text, as the other branch has done run by run, so that the trail of a
        // folded line follows it.
        x += width;
    }
    if (folded) {
        const platform::Picture &trail = EditFieldGlobals::BlockFoldedTrailImage();
        // Centred on the text height: with a text height of 20 and a picture 10 high, it starts 6
        // pixels below the top of the text.
        g.DrawPicture(trail, int(x + 3), int((y - g.TextAscent()) + (g.TextHeight() - trail.Height()) / 2.0 + 1));
    }
    // Set only after the runs are done, since the measuring above compares against the previous
    // value.
    m_showInvisible = showInvisibles;
}

// The row limit is called rowWidth because width is the line's own field, which here adds up the
// runs of all rows. Each run is styled, measured, then cut or moved to a new row if it does not
// fit, and drawn last. Rows below the graphics are not drawn but still counted.
int TextLine::PrinterPaint(const GapBuffer &buffer, platform::Graphics &g, double x, double y, int rowWidth,
                           EditorColor color, bool showInvisibles, bool wrap)
{
    const int rowLeft = int(x);
    if (m_words.empty() && length() > 0)
        ParseLine(buffer, color);
    // Clones: splits for wrapping and the printer font's widths stay off the line's own runs.
    SegmentList work;
    work.reserve(m_words.size());
    for (const auto &s : m_words)
        work.push_back(s->Clone());
    width = 0;
    int rows = 1;
    const QColor invisible = DarkerColor(EditFieldGlobals::HighlightColor(), 50);
    for (size_t i = 0; i < work.size(); ++i) {
        const auto &s = work[i];
        g.setForeColor(invisible);
        QString text = displayText(buffer, *s, showInvisibles);
        const bool visibleKind = s->Type == Word || s->Type == Placeholder;
        if (visibleKind)
            g.setForeColor(toColor(m_highlighted ? s->textColor : color));
        g.setBold(s->bold || bold);
        g.setUnderline(s->underline || underline);
        g.setItalic(s->italic || italic);
        // A width taken over from the line's run holds for the font and invisibles it was measured
        // with, so it is dropped when either differs.
        if (fontDiffers(*s, g) || showInvisibles != m_showInvisible)
            s->width = -1;
        if (s->width < 0)
            s->width = g.StringWidth(text);
        // With rowWidth 100, a run 30 wide at 80 past the row's left edge would end at 110 and
        // goes to the next row; one wider than 100 fits no row and is handled first.
        if (rowLeft + double(rowWidth) < x + s->width) {
            const bool atRowStart = x <= rowLeft;
            if (rowWidth < s->width) {
                // Wider than a whole row: cut a word to what fits in a row, but always keep one character;
                // a tab, space or placeholder box cannot be cut and is placed whole on a row of its own.
                int keep = -1;
                // The loop stops at the first prefix that is not narrower than the row: at 10
                // pixels a character and a row of 100, ten characters reach 100, so keep is 9.
                if (s->Type == Word && s->length() > 1) {
                    int j = 1;
                    while (j <= s->length()
                           && g.StringWidth(buffer.getText(offset() + s->offset(), j)) < rowWidth)
                        ++j;
                    keep = std::max(1, j - 1);
                    const int last = offset() + s->offset() + keep - 1;
                    // A cut after a high surrogate would tear a character in two, so it moves one
                    // unit back, or forward when only one unit was kept.
                    if (keep < s->length() && QChar::isHighSurrogate(buffer.charAt(last)))
                        keep = keep > 1 ? keep - 1 : keep + 1;
                    // Nothing would be left for a tail, so the word is placed whole; without this
                    // the same run would be cut again without end.
                    if (keep >= s->length())
                        keep = -1;
                }
                if (keep > 0) {
                    std::shared_ptr<TextSegment> tail = s->SplitAtLength(keep);
                    // The insertion may move the vector's storage, after which s no longer refers
                    // to a valid element; the loop therefore starts over at once and fetches it
                    // again. At index 0 the decrement wraps around and the loop's increment brings
                    // it back to 0.
                    if (wrap)
                        work.insert(work.begin() + std::ptrdiff_t(i) + 1, tail);
                    --i; // measure the shortened run again
                    continue;
                }
                if (!atRowStart) {
                    if (!wrap)
                        return rows;
                    ++rows;
                    y += g.TextHeight();
                    x = rowLeft;
                }
                // At the row start: placed whole, overflowing the row.
            } else if (!wrap) {
                return rows;
            } else {
                ++rows;
                y += g.TextHeight();
                x = rowLeft;
            }
        }
        // Paint leaves backgrounds out, but here they are filled along with the text, and before
        // it so that they lie underneath. The text colour is put back afterwards for DrawString.
        if (s->hasBackgroundColor && s->Type != LineEnd) {
            const QColor saved = g.ForeColor();
            g.setForeColor(toColor(s->backgroundColor));
            g.FillRect(int(std::ceil(x)), int(y - g.TextAscent()), int(std::ceil(s->width)), g.TextHeight() + 1);
            g.setForeColor(saved);
        }
        const bool drawable = visibleKind || showInvisibles;
        const bool drawn = drawable && x + s->width >= 0 && x < g.Width() && y >= 0 && y <= g.Height() + g.TextHeight();
        if (drawn) {
            if (s->Type == Tab)
                text = QStringLiteral("\u279D");
            else if (s->Type == Space)
                text = QStringLiteral("\u00B7");
            if (s->Type == Placeholder)
                drawPlaceholderBox(g, static_cast<const TextPlaceholder &>(*s), x, y, false, 0, 0);
            g.DrawString(text, int(x), int(y));
        }
        width += s->width;
        setFontOf(*s, g);
        x += s->width;
    }
    m_showInvisible = showInvisibles;
    return rows;
}
