#include "EdgeLocks.h"

#include <QWidget>

void EdgeLocks::apply(const QWidget *container, QSize oldSize, QSize newSize) const
{
    const int dw = newSize.width() - oldSize.width();
    const int dh = newSize.height() - oldSize.height();
    if (dw == 0 && dh == 0)
        return;
    for (QObject *child : container->children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (control == nullptr || !m_locks.contains(control))
            continue;
        const unsigned lock = m_locks.value(control);
        QRect r = control->geometry();
        if ((lock & Left) && (lock & Right))
            r.setWidth(qMax(0, r.width() + dw));
        else if (lock & Right)
            r.moveLeft(r.x() + dw);
        if ((lock & Top) && (lock & Bottom))
            r.setHeight(qMax(0, r.height() + dh));
        else if (lock & Bottom)
            r.moveTop(r.y() + dh);
        control->setGeometry(r);
    }
}
