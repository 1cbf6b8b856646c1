#include "DeletionHold.h"

#include <QEvent>
#include <QWidget>

DeletionHold::DeletionHold(QWidget &window) : m_window(&window), m_deletesOnClose(window.testAttribute(Qt::WA_DeleteOnClose))
{
    if (!m_deletesOnClose)
        return; // not a window that goes when closed, or an outer hold has it
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.installEventFilter(this);
}

DeletionHold::~DeletionHold()
{
    if (!m_deletesOnClose || !m_window)
        return;
    m_window->removeEventFilter(this);
    if (m_closed && m_window->isHidden())
        m_window->deleteLater(); // as its close would have, now that the code after the box is done
    else
        m_window->setAttribute(Qt::WA_DeleteOnClose, true);
}

bool DeletionHold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        m_closed = true; // accepted or not: the window's state at the end tells
    return false;
}
