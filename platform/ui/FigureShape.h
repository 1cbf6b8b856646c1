#pragma once

#include "Graphics.h"

#include <QColor>
#include <QPointF>

#include <vector>

namespace platform {

// The framework's figure shape (an Object2D): an outline of joined points, turned by Rotation (radians)
// and sized by Scale about its own origin, filled with FillColor; Border is the outline's opacity in
// per cent (0: no outline).
class FigureShape
{
public:
    void AddLine(double x1, double y1, double x2, double y2);

    double Rotation = 0;
    double Scale = 1;
    int Border = 100;
    QColor BorderColor = Qt::black;
    QColor FillColor = Qt::black;

    const std::vector<QPointF> &points() const { return m_points; }

private:
    std::vector<QPointF> m_points;
};

// Graphics.DrawObject: the shape with its origin at (x, y).
void DrawObject(Graphics &g, const FigureShape &shape, int x, int y);

} // namespace platform
