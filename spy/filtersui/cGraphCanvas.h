#pragma once

#include <platform/ui/Canvas.h>

#include <QImage>
#include <QList>
#include <QPointF>
#include <QStringList>

// A pie chart of labelled values with one slice optionally pulled out, rendered once per change into
// a picture that every paint copies. Drawn with QPainter: the pie is centred in the control with
// radius 100 (rendered at twice the size with radius 200 on a double-resolution window), less where
// the control cannot hold that pie and a pulled-out slice, so nothing is clipped; the first
// slice starts 35 degrees clockwise from twelve o'clock and the slices follow clockwise; each label
// (the slice's share) sits 25 pixels inside the rim, or on the rim for a slice under 6 per cent.
class cGraphCanvas : public platform::Canvas
{
    Q_OBJECT

public:
    explicit cGraphCanvas(QWidget *parent = nullptr);

    // Label of the slice to pull out; a text equal to no label pulls out none.
    QString mExplode;
    // The last rendered chart; null until the first rendering.
    QImage graphPicture;

    void RenderGraph(const QStringList &labels, const QList<double> &values, const QString &name,
                     const QString &explode);
    // Renders again from the stored values (after a change of mExplode or of the control's size).
    void Update();

    // Geometry of the last rendering, in the picture's pixels (for callers and tests).
    struct Slice
    {
        double startAngle = 0; // degrees clockwise from twelve o'clock
        double sweep = 0;
        QPointF center;        // the pie's centre, moved out for the exploded slice
        QPointF labelAt;       // the label's centre
        QString label;
        bool onRim = false;
        bool labelShown = false; // false where a larger slice's label already holds the place
        QRgb color = 0;
    };
    const QList<Slice> &slices() const { return m_slices; }
    int radius() const { return m_radius; }
    QPointF center() const { return m_center; }
    // Tests set the window's scaling factor; 0 asks the window.
    float scaleOverride = 0;

    static constexpr double kStartAngle = 35.0;
    static constexpr double kLabelInset = 25.0;
    static constexpr double kRimShare = 6.0;   // per cent
    static constexpr double kExplodeDistance = 15.0;

protected:
    void Paint(platform::Graphics &g) override;

private:
    float scale() const;

    QStringList mLabels;
    QList<double> mData;
    QString mName;
    QList<Slice> m_slices;
    int m_radius = 100;
    QPointF m_center;
};
