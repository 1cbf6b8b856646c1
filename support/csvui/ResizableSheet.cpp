/*
 * Corner drags become resizes here, and mouse, paint and resize events are passed on as the
 * sheet's own virtual events. A press in the grip stores its position in m_lastDownX and
 * m_lastDownY, each move resizes by the distance from that position, and the release sets both
 * back to -1. The same pair therefore doubles as the drag flag that resizeEvent consults.
 */
#include "ResizableSheet.h"

#include <QMouseEvent>
#include <QPainter>

ResizableSheet::ResizableSheet(QWidget *parent) : WindowMenuWindow(Sheet, parent)
{
    setWindowModality(Qt::WindowModal);
}

bool ResizableSheet::MouseDown(int, int) { return false; }
void ResizableSheet::MouseDrag(int, int) {}
void ResizableSheet::MouseUp(int, int) {}
void ResizableSheet::Resized() {}
void ResizableSheet::Paint(QPainter &) {}
void ResizableSheet::Resizing() {}

void ResizableSheet::mousePressEvent(QMouseEvent *event)
{
    const int x = qRound(event->position().x());
    const int y = qRound(event->position().y());
    // The grip zone is the 15-by-15 square in the corner: both comparisons strict.
    if (x > width() - 16 && y > height() - 16) {
        m_lastDownX = x;
        m_lastDownY = y;
    } else {
        // A press elsewhere has to clear the pair, since gripDrag() is true for any position other
        // than -1.
        m_lastDownX = m_lastDownY = -1;
    }
    m_mouseDown = MouseDown(x, y);
    event->accept();
}

void ResizableSheet::mouseMoveEvent(QMouseEvent *event)
{
    const int x = qRound(event->position().x());
    const int y = qRound(event->position().y());
    if (gripDrag()) {
        // Positions count from the window's top left corner, so pointer movement equals growth. In
        // a sheet 400 wide, a grip held at x 395 and moved to 405 gives a width of 410, and 405
        // becomes the next reference.
        int w = width() + (x - m_lastDownX);
        int h = height() + (y - m_lastDownY);
        w = std::max(w, minimumWidth());
        h = std::max(h, minimumHeight());
        w = std::min(w, maximumWidth());
        h = std::min(h, maximumHeight());
        resize(w, h);
        Resizing();
        m_lastDownX = x;
        m_lastDownY = y;
    }
    if (m_mouseDown)
        MouseDrag(x, y);
    event->accept();
}

void ResizableSheet::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasDragging = gripDrag();
    // Cleared before Resized() runs, so a resize made inside that handler is reported as an
    // ordinary one.
    m_lastDownX = m_lastDownY = -1;
    if (wasDragging)
        Resized();
    if (m_mouseDown)
        MouseUp(qRound(event->position().x()), qRound(event->position().y()));
    event->accept();
}

void ResizableSheet::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    Paint(g);
    // The grip goes over whatever the subclass drew; the second pass lands on the first's pixels.
    const int w = width();
    const int h = height();
    g.setRenderHint(QPainter::Antialiasing, false);
    struct Pass { QColor lines; QColor tip; };
    for (const Pass &pass : {Pass{QColor(180, 180, 180), QColor(100, 100, 100)},
                             Pass{QColor(114, 114, 114), QColor(60, 60, 60)}}) {
        g.setPen(pass.lines);
        g.drawLine(w - 11, h - 2, w - 2, h - 11);
        g.drawLine(w - 7, h - 2, w - 2, h - 7);
        g.setPen(pass.tip);
        g.drawLine(w - 3, h - 2, w - 2, h - 3);
    }
}

void ResizableSheet::resizeEvent(QResizeEvent *event)
{
    WindowMenuWindow::resizeEvent(event);
    // A grip drag raises its own Resizing per step and one Resized at the release.
    if (!gripDrag()) {
        Resizing();
        Resized();
    }
}
