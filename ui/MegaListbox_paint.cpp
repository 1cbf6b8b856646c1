// The list control: cell backgrounds, the selection gradient, row buttons and cell texts.
#include "MegaListbox.h"
#include "MegaListboxParts.h"

#include "SystemInfo.h"

#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/StringUtils.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/Fonts.h>
#include <platform/RuntimeException.h>
#include <platform/Ticks.h>
#include <platform/ui/Events.h>
#include <platform/ui/Keys.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Window.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <numeric>

using platform::fire;
using platform::Graphics;
using namespace megalistboxparts;

namespace {

// The row-to-row part of the selection gradient, from start (i = 0) to end (i = rh).
QColor blend(const QColor &start, const QColor &end, int i, int rh)
{
    // The two weights add up to 1, and int() cuts off the fraction. With rh = 20 and i = 10, reds
    // of 161 and 113 give 137. A row height of 0 would divide by zero, so it yields the start
    // colour.
    const double a = rh > 0 ? double(i) / rh : 0;
    const double b = rh > 0 ? double(rh - i) / rh : 1;
    return QColor(int(a * end.red() + b * start.red()), int(a * end.green() + b * start.green()),
                  int(a * end.blue() + b * start.blue()));
}

} // namespace

// ----- painting -----

bool MegaListbox::CellBackgroundPaint(Graphics &g, int row, int column)
{
    // Scrolling is noticed here, during painting, by comparing with the position of the last
    // paint. scrolledX gets the signed distance: moving from 30 to 50 passes 20. Storing the new
    // position keeps the next cells of the same repaint from reporting it again.
    if (ScrollPositionX() != lastScrollX)
        scrolledX(ScrollPositionX() - lastScrollX);
    lastScrollX = ScrollPositionX();
    const int w = g.Width();
    const int h = g.Height();
    // The column being dragged is a flat grey block: true is returned before the owner's paint is
    // asked, and CellTextPaint leaves out its text by the same test. A negative mDraggingcolumn
    // means no drag.
    if (mDraggingcolumn >= 0 && column == mDraggingcolumn) {
        g.setForeColor(QColor(0xB0, 0xB0, 0xB0));
        g.FillRect(0, 0, w, h);
        return true;
    }
    PreBackGroundPaint(g, row, column);
    if (UseAlternateRows) {
        g.setForeColor(row % 2 == 0 ? EvenColor : OddColor);
        g.FillRect(0, 0, w, h);
        if (drawRowBorders) {
            g.setForeColor(QColor(0xED, 0xED, 0xED));
            g.DrawLine(0, 0, w, 0);
            g.setForeColor(QColor(0xF7, 0xF9, 0xFC));
            g.DrawLine(0, 1, w, 1);
            g.setForeColor(QColor(0xE8, 0xEA, 0xED));
            g.DrawLine(0, h, w, h);
        }
    }
    // Rows at or past ListCount can be painted too and still get the alternate colours, but
    // selection, buttons and options menu are skipped for them.
    const bool exists = row < ListCount();
    if (exists) {
        if (UseGradient && Selected(row)) {
            // The configured colours need all three conditions; if one fails, the selection is
            // drawn in the fixed, greyer blues.
            const bool focused = Active() && isEnabled() && HasFocus;
            const QColor start = focused ? SelectionGradientStart : QColor(0xA1, 0xB0, 0xCF);
            const QColor end = focused ? SelectionGradientEnd : QColor(0x71, 0x85, 0xAB);
            const QColor top = focused ? SelectionGradientTop : QColor(0x91, 0xA0, 0xC0);
            const int rh = GetRowHeight();
            for (int i = 0; i <= rh; ++i) {
                g.setForeColor(blend(start, end, i, rh));
                g.DrawLine(-1, i, w, i);
            }
            // Drawn after the gradient because it replaces the gradient's line at y = 0.
            g.setForeColor(top);
            g.DrawLine(0, 0, w, 0);
        }
        // Buttons and menu come after the gradient, which would otherwise cover them.
        if (column == ButtonColumn)
            drawButtons(g, row);
        if (!NoAutoDrawOptionsMenu && hasOptions(column))
            DrawPopup(g, 0);
    }
    // The owner's paint is asked once per cell: its True answer stops the rest.
    if (Listbox::CellBackgroundPaint(g, row, column))
        return true;
    // The drop mark goes over what the owner painted, and is left out when the owner answered
    // true.
    if (exists && row == dragOverRow && column == 0) {
        g.setPenWidth(2);
        g.setPenHeight(2);
        g.setForeColor(Selected(row) ? QColor(Qt::white) : QColor(0x3E, 0x54, 0xDE));
        const int rh = GetRowHeight();
        g.DrawRoundRect(0, 0, w - 3, rh, rh / 2, rh / 2);
        // Back to a pen of 1, so that later drawing in this Graphics is not thickened.
        g.setPenWidth(1);
        g.setPenHeight(1);
    }
    // With UseGradient on, unselected and empty rows answer true as well, not just those where a
    // gradient was drawn.
    return UseGradient;
}

// w is the width in the list's units. On a Retina screen the picture has twice the pixels each
// way, so w = 40 gives 80 x 32 instead of 40 x 16, and drawButtons halves it again.
platform::Picture MegaListbox::buttonPicture(const cListButton &button, const QString &caption, int w, bool selected)
{
    platform::Picture picture(isRetina ? 2 * w : w, isRetina ? 32 : 16);
    const int pw = picture.Width();
    const int ph = picture.Height();
    {
        auto pg = picture.graphics();
        if (button.Beveled) {
            pg->setForeColor(QColor(0xA0, 0xA0, 0xA0));
            pg->DrawRoundRect(0, 0, pw, ph, 16, 16);
        } else {
            pg->setForeColor(selected ? QColor(Qt::white) : QColor(0x88, 0x99, 0xBC));
            pg->FillRoundRect(0, 0, pw, ph, 16, 16);
        }
    }
    {
        // The black shape must keep the same rectangle and corners as the button body above, or
        // the two outlines no longer match.
        auto mg = picture.Mask().graphics();
        mg->setForeColor(Qt::white);
        mg->FillRect(0, 0, pw, ph);
        mg->setForeColor(Qt::black);
        mg->FillRoundRect(0, 0, pw, ph, 16, 16);
    }
    {
        auto pg = picture.graphics();
        pg->setForeColor(button.Beveled ? QColor(0x22, 0x22, 0x22)
                                        : (selected ? QColor(0x88, 0xA0, 0xC6) : QColor(Qt::white)));
        pg->setTextFont(isRetina ? QStringLiteral("System") : QStringLiteral("SmallSystem"));
        pg->setTextSize(isRetina ? 22 : 0);
        pg->setBold(true);
        // A caption 50 wide in a picture 80 wide starts at (80 - 50) / 2 + 1 = 16. DrawString
        // takes the baseline, hence the ascent added to the centred top edge.
        const int tx = (pw - int(pg->StringWidth(caption))) / 2 + 1;
        const int ty = (ph - pg->TextHeight()) / 2 + pg->TextAscent();
        pg->DrawString(caption, tx, ty);
    }
    return picture;
}

void MegaListbox::drawButtons(Graphics &g, int row)
{
    const bool selected = Selected(row);
    const int rh = GetRowHeight();
    for (const ButtonPlace &place : layoutButtons(row, g.Width())) {
        const int w = place.width;
        // A button looks the same wherever its caption, style and row state are the same: drawn once, kept
        // for later paints (the cache is small: a list shows few captions).
        const QString key = QStringLiteral("%1|%2|%3|%4|%5").arg(place.caption).arg(place.button->Beveled).arg(selected).arg(isRetina).arg(w);
        auto found = m_buttonPictures.constFind(key);
        // The key holds what buttonPicture depends on, so a new input there must join the key.
        // Past 256 pictures the cache is emptied whole; the insert then sets found again, as
        // clearing invalidates the old iterator.
        if (found == m_buttonPictures.constEnd()) {
            if (m_buttonPictures.size() > 256)
                m_buttonPictures.clear();
            found = m_buttonPictures.insert(key, buttonPicture(*place.button, place.caption, w, selected).composed());
        }
        const QImage &image = *found;
        const int pw = image.width();
        const int ph = image.height();
        // The layout gives right edges, so the width is taken off. For Retina the doubled height
        // is halved before centring: rh = 20 and ph = 32 give a top of 2.
        const int left = place.right - w;
        if (isRetina)
            g.DrawImage(image, left, (rh - ph / 2) / 2, int(pw * 0.5), int(ph * 0.5));
        else
            g.DrawImage(image, left, (rh - ph) / 2);
    }
}

bool MegaListbox::CellTextPaint(Graphics &g, int row, int column, int x, int y)
{
    if (mDraggingcolumn >= 0 && column == mDraggingcolumn)
        return true;
    // Set before the base call, so that the text is drawn in this colour. Without UseGradient the
    // colour is left as it came.
    if (UseGradient && row < ListCount())
        g.setForeColor(Selected(row) ? QColor(Qt::white) : QColor(Qt::black));
    if (!NoAutoDrawOptionsMenu && hasOptions(column))
        DrawPopup(g, 0);
    return Listbox::CellTextPaint(g, row, column, x, y);
}
