/*
 * Draws the application icon at a fixed or a canvas-wide size, and one of two pictures chosen by
 * display scale. Both icon canvases work on the one shared picture that AppIcon() hands out, and
 * each runs ApplyMask() in its Open(), so the mask is in place before Paint() needs it. The scale
 * is read only in Open().
 */
#include "IconCanvases.h"

#include "DrawnPictures.h"
#include "SystemInfo.h"

namespace AppIconPictures {

platform::Picture &AppIcon()
{
    return *DrawnPictures::Named(QStringLiteral("AppIcon.png"));
}

void ApplyMask()
{
    // Source mode replaces the mask's pixels instead of blending with them, so a further Open()
    // leaves the same result. The rectangle stretches a mask picture of another size over the
    // whole target.
    platform::Picture &icon = AppIcon();
    const std::shared_ptr<platform::Picture> mask = DrawnPictures::Named(QStringLiteral("AppIconMask.png"));
    QImage &target = icon.Mask().image();
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(0, 0, target.width(), target.height()), mask->image());
}

} // namespace AppIconPictures

cAppIcon::cAppIcon(QWidget *parent) : platform::Canvas(parent) {}

void cAppIcon::Open()
{
    AppIconPictures::ApplyMask();
    platform::Canvas::Open();
}

void cAppIcon::Paint(platform::Graphics &g)
{
    const platform::Picture &icon = AppIconPictures::AppIcon();
    g.DrawPicture(icon, 0, 0, 64, 64, 0, 0, icon.Width(), icon.Height());
}

cAppIconAnySize::cAppIconAnySize(QWidget *parent) : platform::Canvas(parent) {}

void cAppIconAnySize::Open()
{
    isRetina = GeneralAppMethods::ScalingFactor(QWidget::window()) > 1.0f;
    // A 48-point canvas gives 96 pixels when the scale is above 1, else 48. The floor of 1 keeps a
    // zero width from producing a null image.
    const int size = qMax(1, isRetina ? width() * 2 : width());
    AppIconPictures::ApplyMask();
    const QImage source = AppIconPictures::AppIcon().composed();
    m_icon = platform::Picture(source.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    platform::Canvas::Open();
}

void cAppIconAnySize::Paint(platform::Graphics &g)
{
    if (m_icon.isNull())
        return;
    g.DrawPicture(m_icon, 0, 2, width(), width(), 0, 0, m_icon.Width(), m_icon.Height());
}

cRetinaCanvas::cRetinaCanvas(QWidget *parent) : platform::Canvas(parent) {}

void cRetinaCanvas::Open()
{
    isRetina = GeneralAppMethods::ScalingFactor() > 1.0f;
    platform::Canvas::Open();
}

void cRetinaCanvas::Paint(platform::Graphics &g)
{
    if (isRetina) {
        if (picRetina)
            g.DrawPicture(*picRetina, 0, 0, int(picRetina->Width() * 0.5), int(picRetina->Height() * 0.5), 0, 0,
                          picRetina->Width(), picRetina->Height());
    } else if (picNormal) {
        g.DrawPicture(*picNormal, 0, 0, picNormal->Width(), picNormal->Height(), 0, 0, picNormal->Width(),
                      picNormal->Height());
    }
}
