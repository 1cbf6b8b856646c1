/*
 * Collects a figure's corners line by line and paints them as one filled, closed polygon. A line
 * that starts at the last corner adds only its end, so (0, 0)-(10, 0) and (10, 0)-(10, 10) give
 * three points.
 */
#include "FigureShape.h"

#include <QPainterPath>
#include <QTransform>

namespace platform {

void FigureShape::AddLine(double x1, double y1, double x2, double y2)
{
    const QPointF from(x1, y1);
    if (m_points.empty() || m_points.back() != from)
        m_points.push_back(from);
    m_points.emplace_back(x2, y2);
}

void DrawObject(Graphics &g, const FigureShape &shape, int x, int y)
{
    if (shape.points().size() < 2)
        return;
    QPolygonF polygon;
    for (const QPointF &point : shape.points())
        polygon << point;
    // These calls act on a point in reverse order: scale, rotate, move. With Scale 2, a quarter
    // turn and (100, 50), the point (10, 0) goes to (20, 0), (0, 20) and then (100, 70).
    QTransform transform;
    transform.translate(x, y);
    transform.rotateRadians(shape.Rotation);
    transform.scale(shape.Scale, shape.Scale);
    QPainter &painter = g.painter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = shape.BorderColor;
    border.setAlphaF(border.alphaF() * qBound(0, shape.Border, 100) / 100.0);
    painter.setPen(shape.Border > 0 ? QPen(border, 1) : QPen(Qt::NoPen));
    painter.setBrush(shape.FillColor);
    // Mapping the points, not the painter, keeps the outline one point wide at any Scale.
    painter.drawPolygon(transform.map(polygon));
    painter.restore();
}

} // namespace platform
