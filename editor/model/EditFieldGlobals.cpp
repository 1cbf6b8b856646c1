/*
 * Supplies small colour conversions and one ready-made marker picture, which is drawn the first
 * time it is asked for and then shared by reference.
 */
#include "EditFieldGlobals.h"

#include <platform/ui/Picture.h>

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace EditFieldGlobals {

QColor DarkerColor(const QColor &c, int amount)
{
    return QColor(std::max(0, c.red() - amount), std::max(0, c.green() - amount), std::max(0, c.blue() - amount));
}

QColor InvertColor(const QColor &c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); }

// Masks off the top byte, so whatever it holds has no effect and the result is opaque: 0x80FF0000
// gives plain red.
QColor toColor(EditorColor color) { return QColor::fromRgb(QRgb(color & 0xFFFFFF)); }

QColor HighlightColor() { return QGuiApplication::palette().color(QPalette::Highlight); }

const platform::Picture &BlockFoldedTrailImage()
{
    // A small grey box with three dots: "more lines here".
    static const platform::Picture picture = [] {
        platform::Picture p(18, 10);
        {
            // g goes out of scope before p is returned, which is why the drawing has a block of
            // its own.
            auto g = p.graphics();
            g->setForeColor(Qt::white);
            g->FillRect(0, 0, 18, 10);
            g->setForeColor(QColor(0xD8, 0xD8, 0xD8));
            g->FillRoundRect(0, 0, 18, 10, 6, 6);
            g->setForeColor(QColor(0x70, 0x70, 0x70));
            for (int i = 0; i < 3; ++i)
                g->FillRect(4 + i * 4, 4, 2, 2);
        }
        return p;
    }();
    return picture;
}

} // namespace EditFieldGlobals
