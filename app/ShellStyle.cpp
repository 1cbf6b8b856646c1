#include "ShellStyle.h"

#include <QPainter>
#include <QPixmap>

QIcon ShellStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    if (icon != SP_ToolBarHorizontalExtensionButton)
        return QProxyStyle::standardIcon(icon, option, widget);
    QIcon chevrons;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), size / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal unit = size / 16.0;
        for (qreal x : {4.0, 9.0})
            painter.drawPolyline(QPolygonF{{x * unit, 4 * unit}, {(x + 3) * unit, 8 * unit}, {x * unit, 12 * unit}});
        chevrons.addPixmap(pixmap);
    }
    return chevrons;
}
