/*
 * Adds mouse events and text properties to a QLabel. Qt's handlers call the virtual MouseDown,
 * MouseUp, MouseEnter and MouseExit, which raise the matching std::function unless a subclass
 * overrides them. A press answered True sets m_tracking, and that flag sends the next release to
 * MouseUp; otherwise press and release go on to QLabel.
 */
#include "Label.h"

#include "Events.h"

#include <platform/Fonts.h>

#include <QMouseEvent>

namespace platform {

Label::Label(QWidget *parent) : QLabel(parent), Control(this)
{
    // The framework's controls start in the System font.
    setFont(Font(QStringLiteral("System")));
    setTextColor(Qt::black);
}

void Label::setTextColor(const QColor &color)
{
    m_color = color;
    QPalette palette = this->palette();
    // QLabel paints plain text in the palette's WindowText colour.
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}

void Label::setUnderline(bool underline)
{
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
}

void Label::setBold(bool bold)
{
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void Label::setTextFont(const QString &name, double size)
{
    // The new font replaces the old one whole, so bold and underline are carried over by hand.
    QFont f = Font(name, size, Bold());
    f.setUnderline(Underline());
    setFont(f);
}

bool Label::MouseDown(int x, int y)
{
    return fire(onMouseDown, x, y);
}

void Label::MouseUp(int x, int y)
{
    fire(onMouseUp, x, y);
}

void Label::MouseEnter()
{
    fire(onMouseEnter);
}

void Label::MouseExit()
{
    fire(onMouseExit);
}

void Label::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    m_tracking = MouseDown(at.x(), at.y());
    if (!m_tracking)
        QLabel::mousePressEvent(event);
}

void Label::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_tracking) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    // Cleared before MouseUp, so that a handler running its own event loop finds no press pending.
    m_tracking = false;
    const QPoint at = event->position().toPoint();
    MouseUp(at.x(), at.y());
}

void Label::enterEvent(QEnterEvent *)
{
    MouseEnter();
}

void Label::leaveEvent(QEvent *)
{
    MouseExit();
}

void Label::showEvent(QShowEvent *event)
{
    runOpen();
    QLabel::showEvent(event);
}

} // namespace platform
