/*
 * Prints a range of lines onto a graphics and reports where it stopped, so a caller can resume
 * from the following index on a new page. makePrinter sets the font on the graphics first, because
 * DrawBlock takes its row height and ascent from whatever font that graphics holds. The printer
 * keeps references to the buffer and the line table and a bare pointer to the graphics, so all
 * three must outlive it.
 */
#include "CustomEditFieldPrinter.h"

#include "CustomEditField.h"

#include <editor/model/LineManager.h>
#include <editor/model/TextLine.h>

#include <platform/ui/Graphics.h>

CustomEditFieldPrinter::CustomEditFieldPrinter(platform::Graphics *graphics, const GapBuffer &storage, LineManager &table,
                                               const QColor &colour, bool invisible)
    : TextStorage(storage), lines(table), g(graphics), defaultColor(colour), displayInvisible(invisible)
{
}

int CustomEditFieldPrinter::DrawBlock(int x, int y, int width, int height, std::optional<DataRange> lineRange, bool wrap,
                                      bool lineNumbers)
{
    if (!g)
        return -1;
    const int first = lineRange ? lineRange->offset() : 0;
    const int last = lineRange ? lineRange->offset() + lineRange->length() - 1 : lines.Count() - 1;
    if (last < first)
        return -1;
    const int textHeight = g->TextHeight();
    const int ascent = g->TextAscent();
    // Measured from the highest number in this block, so the column can be wider in a later block.
    const int numberWidth =
        lineNumbers ? int(g->StringWidth(QString::number(last + 1) + QLatin1Char('.')) + 4) : 0;
    double baseline = y + ascent;
    const EditorColor colour = EditorColor(defaultColor.rgb() & 0xFFFFFF);
    for (int i = first; i <= last; ++i) {
        const TextLinePtr line = lines.getLine(i);
        if (!line)
            continue;
        const int left = x + numberWidth;
        // Counted as at least one row, so the baseline moves on for every line drawn.
        const int rows = std::max(1, line->PrinterPaint(TextStorage, *g, left, baseline, width - numberWidth, colour,
                                                        displayInvisible, wrap));
        if (lineNumbers) {
            const bool bold = g->Bold(), italic = g->Italic(), underline = g->Underline();
            g->setBold(false);
            g->setItalic(false);
            g->setUnderline(false);
            g->setForeColor(QColor(0x888888));
            const QString number = QString::number(i + 1);
            g->DrawString(number, int(left - g->StringWidth(number + QLatin1Char('.')) - 2), baseline);
            g->setForeColor(QColor(0xCCCCCC));
            g->DrawLine(left - 2, int(baseline - ascent), left - 2, int(baseline + rows * textHeight - ascent));
            g->setBold(bold);
            g->setItalic(italic);
            g->setUnderline(underline);
        }
        baseline += rows * textHeight;
        // Tested after drawing, so a block holds at least one line even when the height is too
        // small.
        if (baseline > y + height || baseline > g->Height())
            return i;
    }
    return last;
}

CustomEditFieldPrinter CustomEditField::makePrinter(platform::Graphics &g)
{
    g.setTextFont(m_textFont);
    g.setTextSize(TextSize());
    g.setBold(false);
    g.setItalic(false);
    g.setUnderline(false);
    return CustomEditFieldPrinter(&g, TextStorage(), lines(), m_textColor, m_displayInvisible);
}
