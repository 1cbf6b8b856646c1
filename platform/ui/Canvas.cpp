/*
 * Turns Qt's widget events into calls of the canvas's virtual methods, whose default bodies fire
 * the matching handlers, so an override that skips the base method silences its handler. The
 * answer to a press is kept in m_tracking and decides whether the following drags and the release
 * are delivered. Positions are rounded to whole pixels on the way.
 */
#include "Canvas.h"

#include "Events.h"
#include "Keys.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

Canvas::Canvas(QWidget *parent) : QWidget(parent), Control(this)
{
    // Without tracking, Qt reports moves only while a button is held, and MouseMove would never
    // run.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

Canvas::~Canvas() = default;

void Canvas::Paint(Graphics &g)
{
    fire(onPaint, g);
}

bool Canvas::MouseDown(int x, int y)
{
    return fire(onMouseDown, x, y);
}

void Canvas::MouseDrag(int x, int y)
{
    fire(onMouseDrag, x, y);
}

void Canvas::MouseUp(int x, int y)
{
    fire(onMouseUp, x, y);
}

void Canvas::MouseMove(int x, int y)
{
    fire(onMouseMove, x, y);
}

void Canvas::MouseEnter()
{
    fire(onMouseEnter);
}

void Canvas::MouseExit()
{
    fire(onMouseExit);
}

void Canvas::DoubleClick()
{
    fire(onDoubleClick);
}

bool Canvas::KeyDown(const QString &key)
{
    return fire(onKeyDown, key);
}

void Canvas::GotFocus()
{
    fire(onGotFocus);
}

void Canvas::LostFocus()
{
    fire(onLostFocus);
}

void Canvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Graphics g(painter, width(), height());
    Paint(g);
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    const EventModifiers held(event->modifiers());
    // Set before MouseDown, so that its handler can already read isContextualClick().
    m_contextual = event->button() == Qt::RightButton;
    const QPoint at = event->position().toPoint();
    m_tracking = MouseDown(at.x(), at.y());
    event->setAccepted(m_tracking);
}

void Canvas::mouseMoveEvent(QMouseEvent *event)
{
    const EventModifiers held(event->modifiers());
    const QPoint at = event->position().toPoint();
    // With a button held after a refused press, neither MouseMove nor MouseDrag runs.
    if (event->buttons() == Qt::NoButton)
        MouseMove(at.x(), at.y());
    else if (m_tracking)
        MouseDrag(at.x(), at.y());
}

void Canvas::mouseReleaseEvent(QMouseEvent *event)
{
    const EventModifiers held(event->modifiers());
    if (!m_tracking)
        return;
    // Cleared first: the drag is already over if MouseUp runs an event loop.
    m_tracking = false;
    const QPoint at = event->position().toPoint();
    MouseUp(at.x(), at.y());
}

void Canvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like the first, then the double click.
    mousePressEvent(event);
    DoubleClick();
}

void Canvas::enterEvent(QEnterEvent *)
{
    MouseEnter();
}

void Canvas::leaveEvent(QEvent *)
{
    MouseExit();
}

void Canvas::keyPressEvent(QKeyEvent *event)
{
    const EventModifiers held(event->modifiers());
    // An unhandled key goes to the base class, which ignores it, so that it reaches the parents,
    // such as a window that closes on Escape.
    if (!KeyDown(keyText(*event)))
        QWidget::keyPressEvent(event);
}

void Canvas::focusInEvent(QFocusEvent *event)
{
    GotFocus();
    QWidget::focusInEvent(event);
}

void Canvas::focusOutEvent(QFocusEvent *event)
{
    LostFocus();
    QWidget::focusOutEvent(event);
}

void Canvas::showEvent(QShowEvent *event)
{
    runOpen();
    QWidget::showEvent(event);
}

} // namespace platform
