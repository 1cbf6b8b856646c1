#include "DeletionHold.h"

#include <QEvent>

DeletionHold::DeletionHold(QObject &window) : m_window(&window)
{
    window.installEventFilter(this);
}

DeletionHold::~DeletionHold()
{
    if (!m_window)
        return;
    m_window->removeEventFilter(this);
    if (m_held)
        m_window->deleteLater();
}

bool DeletionHold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::DeferredDelete) {
        m_held = true;
        return true; // asked for again when the hold goes
    }
    return false;
}
