#include "cGraphCanvas.h"

#include <algorithm>
#include <numeric>

#include <platform/Thread.h>
#include <ui/SystemInfo.h>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Our own palette, in slice order; it repeats after twelve slices.
constexpr QRgb kPalette[] = {0xFF4E79A7, 0xFFF28E2B, 0xFFE15759, 0xFF76B7B2, 0xFF59A14F, 0xFFEDC948,
                             0xFFB07AA1, 0xFFFF9DA7, 0xFF9C755F, 0xFFBAB0AC, 0xFF86BCB6, 0xFFD37295};

// A point at `distance` from the centre, `angle` degrees clockwise from twelve o'clock.
QPointF polar(const QPointF &center, double distance, double angle)
{
    const double radians = qDegreesToRadians(angle);
    return {center.x() + distance * std::sin(radians), center.y() - distance * std::cos(radians)};
}

} // namespace

cGraphCanvas::cGraphCanvas(QWidget *parent) : platform::Canvas(parent)
{
}

float cGraphCanvas::scale() const
{
    if (scaleOverride > 0)
        return scaleOverride;
    return GeneralAppMethods::ScalingFactor(QWidget::window());
}

void cGraphCanvas::RenderGraph(const QStringList &labels, const QList<double> &values, const QString &name,
                               const QString &explode)
{
    mLabels = labels;
    mData = values;
    mName = name;
    mExplode = explode;

    const float f = scale();
    const bool twice = f > 1;
    const int w = qMax(1, twice ? 2 * width() : width());
    const int h = qMax(1, twice ? 2 * height() : height());
    // The designed radius where the control has room for it and for a pulled-out slice; a smaller
    // control gets a smaller pie rather than a clipped one.
    const int designed = twice ? 200 : 100;
    const int room = int(std::min(w, h) / 2 - kExplodeDistance * (twice ? 2 : 1)) - (twice ? 2 : 1);
    m_radius = std::max(1, std::min(designed, room));
    m_center = QPointF(w / 2.0, h / 2.0);

    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    const qsizetype exploded = labels.indexOf(explode);
    double total = 0;
    for (const double v : values)
        total += v;

    m_slices.clear();
    double angle = kStartAngle;
    QFont font = painter.font();
    font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(qRound(8 * f * 4.0 / 3.0)); // 8 points at 96 dpi, times the scale
    for (qsizetype i = 0; i < values.size(); ++i) {
        Slice s;
        s.startAngle = angle;
        s.sweep = total > 0 ? values.at(i) / total * 360.0 : 0;
        s.color = kPalette[i % std::size(kPalette)];
        const double middle = angle + s.sweep / 2;
        s.center = i == exploded ? polar(m_center, kExplodeDistance * (twice ? 2 : 1), middle) : m_center;
        const double share = total > 0 ? values.at(i) / total * 100.0 : 0;
        s.onRim = share < kRimShare;
        s.labelAt = polar(s.center, s.onRim ? m_radius : m_radius - kLabelInset * (twice ? 2 : 1), middle);
        s.label = QString::number(qRound(share)) + QLatin1Char('%');
        m_slices << s;
        angle += s.sweep;
    }
    for (const Slice &s : m_slices) {
        if (s.sweep <= 0)
            continue;
        const QRectF box(s.center.x() - m_radius, s.center.y() - m_radius, 2.0 * m_radius, 2.0 * m_radius);
        QPainterPath path(s.center);
        // Qt counts angles counter-clockwise from three o'clock.
        path.arcTo(box, 90.0 - s.startAngle, -s.sweep);
        path.closeSubpath();
        painter.setPen(QPen(Qt::white, twice ? 2 : 1));
        painter.setBrush(QColor::fromRgb(s.color));
        painter.drawPath(path);
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Labels of the larger slices first; a small slice's label that would cover one already drawn is
    // left out, as the thin slices next to each other on a many-valued pie would otherwise blur.
    QList<qsizetype> order(m_slices.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) { return m_slices[a].sweep > m_slices[b].sweep; });
    const QFontMetricsF metrics(font, &picture);
    QList<QRectF> taken;
    for (const qsizetype i : order) {
        Slice &s = m_slices[i];
        const QRectF box(s.labelAt.x() - 40 * f, s.labelAt.y() - 10 * f, 80 * f, 20 * f);
        QRectF ink = metrics.boundingRect(box, Qt::AlignCenter, s.label);
        const bool free = std::none_of(taken.cbegin(), taken.cend(), [&ink](const QRectF &r) { return r.intersects(ink); });
        if (s.sweep <= 0 || !free)
            continue;
        painter.drawText(box, Qt::AlignCenter, s.label);
        s.labelShown = true;
        taken << ink.adjusted(-f, 0, f, 0);
        platform::Thread::YieldToNext();
    }
    painter.end();
    graphPicture = picture;
    update();
}

void cGraphCanvas::Update()
{
    RenderGraph(mLabels, mData, mName, mExplode);
}

void cGraphCanvas::Paint(platform::Graphics &g)
{
    if (graphPicture.isNull())
        return;
    if (scale() > 1)
        g.DrawImage(graphPicture, 0, 0, graphPicture.width() / 2, graphPicture.height() / 2);
    else
        g.DrawImage(graphPicture, 0, 0);
}
