#include "ActionButton.h"

#include <foundation/Resources.h>
#include <platform/RuntimeException.h>

namespace {

void drawSeparators(platform::Graphics &g, int width, int height)
{
    g.setForeColor(QColor::fromRgba(ActionButton::kSeparator));
    g.DrawLine(width - 1, 0, width - 1, height);
    g.DrawLine(0, 0, 0, height);
}

void requirePicture(const platform::Picture &picture, const char *what)
{
    if (picture.isNull())
        throw platform::NilObjectException(QStringLiteral("ActionButton: no %1").arg(QLatin1String(what)));
}

} // namespace

const platform::Picture &ActionButton::ActionBarPic()
{
    static const platform::Picture picture(Resources::GetTiffPicture(QStringLiteral("ActionBar.tiff")));
    return picture;
}

const platform::Picture &ActionButton::ActionBarPic2x()
{
    static const platform::Picture picture(Resources::GetPNGPicture(QStringLiteral("background-@2x.png")));
    return picture;
}

const platform::Picture &ActionButton::actionbardown()
{
    static const platform::Picture picture(Resources::GetPNGPicture(QStringLiteral("actionbar-down.png")));
    return picture;
}

void ActionButton::SetPicture(const platform::Picture &normal, const platform::Picture &down,
                              const platform::Picture &over)
{
    requirePicture(normal, "normal picture");
    pPictureNormal = normal;
    pPictureDown = down;
    pPictureOver = over;
    pWidth = normal.Width();
}

int ActionButton::GetWidth() const
{
    return scaleFactor > 1.0f ? static_cast<int>(pWidth / scaleFactor) : pWidth;
}

void ActionButton::CreateStandardButtonWithImage(const platform::Picture &icon, int width)
{
    requirePicture(icon, "icon");
    pWidth = width > 0 ? width : icon.Width() + 10;
    const bool tall = icon.Height() > 20;
    const platform::Picture &tile = tall ? ActionBarPic2x() : ActionBarPic();
    const int height = tile.Height();
    const int iconX = static_cast<int>((pWidth - icon.Width()) / 2.0);
    const int iconY = static_cast<int>((height - icon.Height()) / 2.0);

    pPictureNormal = platform::Picture(pWidth, height);
    {
        auto g = pPictureNormal.graphics();
        for (int x = 0; x <= pWidth; x += qMax(1, tile.Width()))
            g->DrawPicture(tile, x, 0);
        g->DrawPicture(icon, iconX, tall ? iconY - 2 : iconY);
        drawSeparators(*g, pWidth, height);
    }
    const platform::Picture &down = actionbardown();
    pPictureDown = platform::Picture(pWidth, height);
    {
        auto g = pPictureDown.graphics();
        for (int x = 0; x <= pWidth; x += qMax(1, down.Width()))
            g->DrawPicture(down, x, 0, down.Width(), down.Height() * 2, 0, 0, down.Width(), down.Height());
        g->DrawPicture(icon, iconX, iconY);
        drawSeparators(*g, pWidth, height);
    }
}
