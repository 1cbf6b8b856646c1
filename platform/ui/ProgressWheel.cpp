/*
 * Draws a spinner of twelve spokes and turns it by a timer that show events start and hide events
 * stop, so a hidden wheel costs no ticks. Each tick moves m_frame on by one and asks for a
 * repaint, which shades the spokes from m_frame alone.
 */
#include "ProgressWheel.h"

#include <QPainter>
#include <QtMath>

namespace platform {

ProgressWheel::ProgressWheel(QWidget *parent) : QWidget(parent), Control(this)
{
    resize(16, 16);
    // Twelve ticks, 996 ms, make one full turn.
    m_turn.setInterval(83);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % 12;
        update();
    });
}

ProgressWheel::~ProgressWheel() = default;

void ProgressWheel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen;
    pen.setWidthF(qMax(1.5, side / 9));
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < 12; ++spoke) {
        // Adding 12 keeps the remainder from going negative: m_frame 2 and spoke 11 give 3, so
        // alpha 255 - 54 = 201.
        const int age = (m_frame - spoke + 12) % 12; // 0: the newest, darkest spoke
        pen.setColor(QColor(0x40, 0x40, 0x40, 255 - age * 18));
        painter.setPen(pen);
        const double angle = spoke * M_PI / 6;
        painter.drawLine(QPointF(std::sin(angle) * side * 0.22, -std::cos(angle) * side * 0.22),
                         QPointF(std::sin(angle) * side * 0.42, -std::cos(angle) * side * 0.42));
    }
}

void ProgressWheel::showEvent(QShowEvent *event)
{
    runOpen();
    m_turn.start();
    QWidget::showEvent(event);
}

void ProgressWheel::hideEvent(QHideEvent *event)
{
    m_turn.stop();
    QWidget::hideEvent(event);
}

} // namespace platform
