/*
 * Draws the current style's warning icon, fetched anew at each paint, so a changed style shows at
 * the next repaint.
 */
#include "CautionIcon.h"

#include <QIcon>
#include <QPainter>
#include <QStyle>

namespace platform {

void CautionIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this);
    icon.paint(&painter, QRect(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignTop);
}

} // namespace platform
