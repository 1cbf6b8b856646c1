/*
 * Paints the editor through a back buffer that lives between paints. DrawContents repaints just
 * the rows that are marked, selected or were selected last time, copies the buffer to the screen,
 * and then draws the margin marker, bracket ring, caret and block veil on top. InvalidateLine and
 * InvalidateAllLines merely record marks and Redraw asks for the paint that uses them, so a change
 * to a line's look needs both. The buffer is measured in backing pixels and the screen graphics in
 * points, with m_scale as the factor between them.
 */
#include "CustomEditField.h"

#include "EditorPictures.h"

#include <editor/model/EditFieldGlobals.h>
#include <editor/model/TextLine.h>

#include <platform/ui/Events.h>
#include <platform/ui/Graphics.h>
#include <platform/ui/Picture.h>

#include <QPainter>
#include <QStackedWidget>

#include <utility>

using platform::fire;

namespace {
// An EditorColor carries no alpha, so full opacity is added here: 0x4444FF becomes 0xFF4444FF.
QColor qcolor(EditorColor c)
{
    return QColor::fromRgb(QRgb(c | 0xFF000000u));
}
// Drops the alpha, so a translucent colour keeps just its red, green and blue.
EditorColor editorColor(const QColor &c)
{
    return EditorColor(c.rgb() & 0xFFFFFFu);
}
} // namespace

void CustomEditField::InvalidateLine(int line)
{
    m_invalidLines.insert(line);
}

// Unmarked rows keep the pixels already at their place in the buffer, so whatever shifts rows,
// such as scrolling or a line inserted above, needs this rather than a mark on one line.
void CustomEditField::InvalidateAllLines()
{
    m_fullRefresh = true;
}

void CustomEditField::Redraw(bool caretOnly)
{
    if (m_ignoreRepaint)
        return;
    if (caretOnly && m_lines) {
        const int top = lineOfRow(m_scrollPosition);
        if (m_caretLine < top || top + m_linesOnScreen < m_caretLine)
            return;
    }
    update();
}

void CustomEditField::Paint(platform::Graphics &g)
{
    DrawContents(g);
}

// A control on a page of a page panel (or tab panel) that is not the one shown.
bool CustomEditField::onHiddenPage() const
{
    // The page must be the direct parent and the stacked widget its parent. A QTabWidget fits too,
    // as it keeps its pages in an inner QStackedWidget.
    const QWidget *page = parentWidget();
    const auto *panel = page ? qobject_cast<const QStackedWidget *>(page->parentWidget()) : nullptr;
    return panel && panel->currentWidget() != page;
}

void CustomEditField::DrawContents(platform::Graphics &g)
{
    // Nothing drawn and every mark kept: the lines are painted when the page is shown.
    if (onHiddenPage())
        return;
    if (m_scale <= 0)
        m_scale = 1;
    const double W = width() * double(m_scale);
    const double H = height() * double(m_scale);
    // A new buffer holds no earlier rows, so every line has to be painted again, and the scroll
    // bars depend on the new size. The minimum of 1 keeps the image valid when the widget has no
    // width or height.
    if (m_backBuffer.isNull() || m_backBuffer.width() != int(std::max(1.0, W)) ||
        m_backBuffer.height() != int(std::max(1.0, H))) {
        m_backBuffer = QImage(int(std::max(1.0, W)), int(std::max(1.0, H)), QImage::Format_RGB32);
        m_backBuffer.fill(m_backColor);
        CalculateMaxHorizontalSB();
        CalculateMaxVerticalSB();
        InvalidateAllLines();
    }
    LineManager &lm = lines();
    // Line -1 stands for no selection, as rows are numbered from 0.
    CharSelection selection(-1, -1, -1, -1, editorColor(m_textSelectionColor));
    selection.StartLine = selection.EndLine = -1;
    if (m_selLength > 0) {
        selection = CharSelection(m_selStart, m_selLength, lm.getLineNumberForOffset(m_selStart, 0),
                                  lm.getLineNumberForOffset(m_selStart + m_selLength, 0),
                                  editorColor(m_textSelectionColor));
    }
    // Makes the selection turn into a darker shade of the background while the editor lacks the
    // focus.
    selection.LosesFocus = true;

    QPainter painter(&m_backBuffer);
    platform::Graphics bg(painter, m_backBuffer.width(), m_backBuffer.height(), &m_backBuffer);
    bg.setTextFont(m_textFont);
    bg.setTextSize(TextSize());
    const int gutter = LineNumOffset();
    // Where column 0 falls in the buffer. With a gutter of 40, a margin of 4 and a sideways scroll
    // of 100 it is -56, left of the visible text area.
    const double x0 = gutter + m_leftMarginOffset - m_scrollPositionX;
    const int fontHeight = bg.TextHeight();
    const int ascent = bg.TextAscent();
    const int rowH = TextHeight();
    // Y runs fontHeight below the top of the current row. With a font height of 16 and an ascent
    // of 12, the first row has its top at 0 and its baseline at 12.
    double Y = fontHeight;

    int first = 0, last = 0;
    // With folding on, the scroll position has to be turned into a line index. Hidden lines take
    // up no height, so the last line cannot be worked out beforehand; the loop runs on until the
    // buffer is full.
    if (m_enableLineFoldings) {
        first = lm.getNumberOfLinesNeededToView(m_scrollPosition);
        last = lm.Count() - 1;
    } else {
        first = m_scrollPosition;
        last = int(std::min(double(lm.Count() - 1), double(m_scrollPosition + MaxVisibleLines())));
    }
    m_linesOnScreen = 0;
    // The marks this paint serves; marks made while it runs (by handlers, the highlighter) stay for the next.
    const QSet<int> marked = std::exchange(m_invalidLines, {});
    const bool fullRefresh = std::exchange(m_fullRefresh, false);
    const int bufferWidth = m_backBuffer.width();
    for (int i = first; i <= last; ++i) {
        // Hidden lines are counted too, which makes this a span of line indexes rather than of
        // rows. Redraw and the visible range both use it that way.
        ++m_linesOnScreen;
        const TextLinePtr line = lm.getLine(i);
        if (!line)
            break;
        if (!line->visible)
            continue;
        // Lines of the current and the previous selection are repainted without a mark, so moving
        // or dropping the selection also wipes its old colour.
        const bool repaint = marked.contains(i) || fullRefresh || selection.IsLineIndexInRange(i) ||
                             (m_previouslyDrawnSelection && m_previouslyDrawnSelection->IsLineIndexInRange(i));
        if (repaint) {
            const int top = int(Y - fontHeight);
            fire(onLinePainted, i);
            if (m_displayLineNumbers)
                DrawGutterRow(bg, i, top, rowH);
            QColor back = m_backColor;
            // The handler may have written to back and still returned false, so the default is put
            // back.
            if (!fire(onUseBackgroundColorForLine, i, back))
                back = m_backColor;
            bg.setForeColor(back);
            bg.FillRect(gutter, top, bufferWidth - gutter, rowH);

            // Order matters: later entries cover earlier ones, so the selection goes over the
            // stored ranges and the matching bracket goes over the selection. The text is painted
            // after all of them.
            std::vector<std::shared_ptr<CharSelection>> ranges = m_highlightedRanges.SelectionsForLine(i);
            // Only the coloured runs in view: a long line holds hundreds of thousands of runs.
            line->AppendHighlightedWords(ranges, i, bg, m_displayInvisible, gutter - x0, bufferWidth - x0);
            ranges.push_back(std::make_shared<CharSelection>(selection));
            if (m_matchingBlockHighlight)
                ranges.push_back(m_matchingBlockHighlight);
            for (const auto &r : ranges) {
                if (!r->IsLineIndexInRange(i))
                    continue;
                const QColor colour = (m_hasFocus || !r->LosesFocus) ? qcolor(r->SelectionColor)
                                                                     : EditFieldGlobals::DarkerColor(m_backColor, 30);
                bg.setForeColor(colour);
                int x1 = 0, x2 = 0, dummy = 0;
                XYAtCharPos(r->offset(), i, x1, dummy);
                XYAtCharPos(r->offset() + r->length(), i, x2, dummy);
                // A range over several lines fills whole rows in the middle, from its start to the
                // right edge on its first row, and from the gutter to its end on its last. A
                // rounded first row runs 10 pixels past the right edge, so its right-hand corners,
                // of size 8, fall out of view.
                if (r->StartLine < i && i < r->EndLine)
                    bg.FillRect(gutter, top, bufferWidth, rowH);
                else if (r->StartLine == i && r->StartLine != r->EndLine)
                    r->Rounded ? bg.FillRoundRect(x1, top, bufferWidth - x1 + 10, rowH, 8, 8)
                               : bg.FillRect(x1, top, bufferWidth - x1, rowH);
                else if (r->EndLine == i && r->StartLine != r->EndLine)
                    r->Rounded ? bg.FillRoundRect(gutter - 10, top, x2 - gutter + 10, rowH, 8, 8)
                               : bg.FillRect(gutter, top, x2 - gutter, rowH);
                else
                    r->Rounded ? bg.FillRoundRect(x1, top, x2 - x1, rowH, 8, 8) : bg.FillRect(x1, top, x2 - x1, rowH);
            }
            fire(onPaintBelowLine, i, bg, gutter, top, bufferWidth - gutter - 1, rowH);
            const double baseline = Y - (fontHeight - ascent);
            // Text never spills into the gutter when scrolled sideways.
            painter.save();
            painter.setClipRect(gutter, top, bufferWidth - gutter, rowH);
            line->Paint(TextStorage(), bg, x0, baseline, editorColor(m_textColor), m_displayInvisible, m_selStart,
                        m_selLength, true);
            fire(onPaintAboveLine, i, bg, gutter, top, bufferWidth - gutter - 1, rowH);
            // A folded block shows its closing line on the same row, after the text and the trail
            // image. Italic is set on the shared line object just for this call, or the line would
            // stay italic once unfolded.
            if (line->folded) {
                const int e = lm.nextBlockEndLine(i, false);
                if (const TextLinePtr closing = lm.getLine(e)) {
                    closing->italic = true;
                    closing->Paint(TextStorage(), bg,
                                   x0 + line->TotalWidth() + EditFieldGlobals::BlockFoldedTrailImage().Width() + 6,
                                   baseline, editorColor(m_textColor), false, m_selStart, m_selLength, false);
                    closing->italic = false;
                }
            }
            if (m_selLength == 0 && m_caretLine == i && !m_trailingSuggestion.isEmpty()) {
                bg.setForeColor(QColor(0xAAAAAA));
                bg.DrawString(m_trailingSuggestion, m_autocompleteSuggestionInsertionX, int(baseline));
            }
            painter.restore();
        }
        Y += rowH;
        // Y already belongs to the next row here. With rows of 16 in a buffer 100 high, the row at
        // 96 is still drawn, cut off at the bottom, and the loop ends at 112.
        if (bg.Height() < Y - fontHeight)
            break;
    }
    ModifiedLineRange &visible = VisibleLineRange();
    if (visible.offset() != first) {
        visible.setOffset(first);
        visible.ResetIndex();
    }
    visible.setLength(m_linesOnScreen);

    // Now the top of the first unused row. The rest is cleared on every paint, or rows of deleted
    // lines would stay visible below the text.
    Y -= fontHeight;
    if (Y < bg.Height()) {
        bg.setForeColor(m_backColor);
        bg.FillRect(0, int(Y), bufferWidth, bg.Height() - int(Y));
        if (m_displayLineNumbers) {
            const int fold = FoldingOffset();
            bg.setForeColor(EditorPictures::LighterColor(m_gutterBackgroundColor, 10));
            bg.FillRect(gutter - fold, int(Y), fold, bg.Height() - int(Y));
            bg.setForeColor(m_gutterBackgroundColor);
            bg.FillRect(0, int(Y), gutter - fold, bg.Height() - int(Y));
            bg.setForeColor(m_gutterSeparationLineColor);
            bg.DrawLine(gutter - 1, int(Y), gutter - 1, bg.Height());
        }
    }
    m_previouslyDrawnSelection = selection;
    // The bracket highlight lasts for one paint; marking its line makes the next paint wipe it.
    if (m_matchingBlockHighlight) {
        InvalidateLine(m_matchingBlockHighlight->StartLine);
        m_matchingBlockHighlight.reset();
    }
    if (m_drawFrame) {
        bg.setForeColor(m_frameColor);
        bg.DrawRect(0, 0, bufferWidth, bg.Height());
    }
    // Ended before the buffer is read as a source image below.
    painter.end();

    g.DrawImage(m_backBuffer, 0, 0, int(m_backBuffer.width() / m_scale), int(m_backBuffer.height() / m_scale));
    // Unscrolled at scale 2, a margin of 480 with an offset of 4 and a gutter of 40 lands at (960
    // + 4 + 40) / 2 = 502 points.
    if (m_displayRightMarginMarker && RightMarginAtPixel() > 0) {
        // The margin is a page's printable width at the text's own scale, so it marks the same column
        // on a double-density screen.
        const int x = int((RightMarginAtPixel() * m_scale - m_scrollPositionX + m_leftMarginOffset + gutter) / m_scale);
        g.DrawImage(EditorPictures::RightMarginLineImage(), x, 0, 1, g.Height());
    }
    // A negative x means no bracket is waiting to be ringed. Resetting it here gives each match
    // one paint.
    if (m_blockBeginPosX >= 0) {
        PaintHighlightedBlock(g);
        m_blockBeginPosX = m_blockBeginPosY = -1;
    }
    PaintCaret(s_dragSource ? m_dragTextPos : m_caretPos, g);
    fire(onPaintOver, g);
    if (m_mouseOverBlock)
        PaintMouseOverBlock(g);
}

// The text area dimmed to one third black except the hovered block, which a soft outline rings. Drawn
// in backing pixels, as the outline is measured, and scaled onto the screen like the back buffer.
void CustomEditField::PaintMouseOverBlock(platform::Graphics &g)
{
    // The caller must have checked that a block is set, as it is unwrapped here without a test.
    const BlockOutline &b = *m_mouseOverBlock;
    const int gutter = LineNumOffset();
    // The veil begins at the gutter, so the block's x counts from the left edge of the text area.
    QImage veil(std::max(1, m_backBuffer.width() - gutter), std::max(1, m_backBuffer.height()),
                QImage::Format_ARGB32_Premultiplied);
    veil.fill(QColor(0, 0, 0, 255 - 0xAA));
    {
        QPainter painter(&veil);
        // Source mode overwrites pixels instead of blending them. With the default mode, filling
        // with transparent would change nothing and the block would stay dimmed.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        platform::Graphics vg(painter, veil.width(), veil.height(), &veil);
        vg.setForeColor(Qt::transparent);
        vg.FillRoundRect(b.x + 1, b.y + 1, b.w - 2, b.h - 2, 10, 10);
        vg.setForeColor(QColor(0, 0, 0, 255 - 0x88));
        vg.setPenWidth(2);
        vg.setPenHeight(2);
        vg.DrawRoundRect(b.x, b.y, b.w, b.h, 10, 10);
    }
    g.DrawImage(veil, int(gutter / m_scale), 0, int(veil.width() / m_scale), int(veil.height() / m_scale));
}

// Laid out from the right: separator line, fold column, dirty stripe, then the number or icon,
// with a bookmark at the far left. The backgrounds come first because the rest is drawn over them.
void CustomEditField::DrawGutterRow(platform::Graphics &g, int line, int top, int rowH)
{
    const int gutter = LineNumOffset();
    const int fold = FoldingOffset();
    const float scale = std::max(1.0f, m_scale);
    if (m_enableLineFoldings) {
        g.setForeColor(EditorPictures::LighterColor(m_gutterBackgroundColor, 10));
        g.FillRect(gutter - fold, top, fold - 1, rowH);
    }
    const bool caretLine = line == m_caretLine;
    g.setForeColor(caretLine ? EditFieldGlobals::DarkerColor(m_gutterBackgroundColor, 20) : m_gutterBackgroundColor);
    g.FillRect(0, top, gutter - 1 - fold, rowH);
    g.setForeColor(m_gutterSeparationLineColor);
    g.DrawLine(gutter - 1, top, gutter - 1, top + rowH);
    const TextLinePtr tl = lines().getLine(line);
    if (!tl)
        return;
    if (m_displayDirtyLines && tl->isDirty) {
        g.setForeColor(m_dirtyLinesColor);
        g.FillRect(gutter - 4 - fold, top, int(3 * scale), rowH);
    }
    // Centres a scaled picture in the row: one 16 high at scale 2 takes 32 of a 40 pixel row and
    // starts 4 below its top.
    auto drawMarker = [&](const QImage &picture, int x) {
        const int w = int(picture.width() * scale), h = int(picture.height() * scale);
        g.DrawImage(picture, x, top + (rowH - h) / 2, w, h);
        return w;
    };
    if (m_bookmarks.contains(line)) {
        QImage picture = fire(onUseBookmarkIconForLine, line);
        drawMarker(picture.isNull() ? EditorPictures::BookmarkImage() : picture, 0);
    }
    g.setTextFont(m_lineNumbersTextFont);
    g.setTextSize(LineNumbersTextSize());
    g.setItalic(false);
    g.setUnderline(false);
    g.setBold(caretLine);
    // An icon takes the place of the line number.
    if (tl->icon && !tl->icon->isNull()) {
        const int w = tl->icon->Width(), h = tl->icon->Height();
        g.DrawPicture(*tl->icon, gutter - w - 2 - fold, top + (rowH - h) / 2);
    } else {
        g.setForeColor(m_lineNumbersColor);
        const QString number = QString::number(line + 1);
        const double x = (gutter - 2 * scale) - g.StringWidth(number) - fold;
        // Puts equal space above and below the digits: with a row of 20 and an ascent of 12 the
        // baseline is 16 below the top, leaving 4 on either side.
        g.DrawString(number, int(x), int(top + rowH - (rowH - g.TextAscent()) / 2.0));
    }
    g.setBold(false);
    if (m_enableLineFoldings) {
        const QImage *picture = nullptr;
        // A line that both ends one block and starts another gets the start marker.
        if (tl->isBlockStart)
            picture = tl->folded ? &EditorPictures::BlockFoldedImage() : &EditorPictures::BlockStartImage();
        else if (tl->isBlockEnd)
            picture = &EditorPictures::BlockEndImage();
        if (picture)
            drawMarker(*picture, gutter - int(picture->width() * scale) - 1);
    }
    // DrawContents goes on to paint the line's text with this same graphics, so the text font must
    // be back in place.
    g.setTextFont(m_textFont);
    g.setTextSize(TextSize());
}

QImage CustomEditField::LineIcon(int line)
{
    const TextLinePtr tl = lines().getLine(line);
    return tl && tl->icon ? tl->icon->image() : QImage();
}

// A null image removes the icon, and a line that does not exist is ignored.
void CustomEditField::setLineIcon(int line, const QImage &icon)
{
    const TextLinePtr tl = lines().getLine(line);
    if (!tl)
        return;
    tl->icon = icon.isNull() ? nullptr : std::make_shared<platform::Picture>(icon);
    InvalidateLine(line);
    Redraw();
}

// Marks the lines without asking for a repaint, so the icons disappear with the next one.
void CustomEditField::ClearLineIcons()
{
    for (int i = 0; i < lines().Count(); ++i)
        lines().getLine(i)->icon.reset();
    InvalidateAllLines();
}

void CustomEditField::PaintHighlightedBlock(platform::Graphics &g)
{
    if (!HighlightMatchingBrackets)
        return;
    // A ring around the matched bracket, in points on the screen graphics.
    QFont font = tmpGraphics().font();
    // The text size is in backing pixels, so 28 at scale 2 becomes 14 points. QFont takes only
    // sizes above zero, hence the minimum of 1.
    font.setPointSizeF(std::max(1.0, font.pointSizeF() / m_scale));
    const QFontMetricsF metrics(font);
    const int th = int(metrics.height());
    const int x = int((m_blockBeginPosX / m_scale - 2) - metrics.horizontalAdvance(u'(') / 2);
    const int y = int(m_blockBeginPosY / m_scale) - th - 1;
    QPainter &p = g.painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x4444FF), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(x, y, th + 4, th + 4);
    p.restore();
}
