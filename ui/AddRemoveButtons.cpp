#include "AddRemoveButtons.h"

#include "DrawnPictures.h"
#include "SystemInfo.h"

#include <platform/ui/Events.h>

namespace {

struct HalfPictures
{
    const char *normal, *disabled, *pressed;
};

const HalfPictures kAdd{"PicAdd.pct", "PicAddDisabled.pct", "PicAddPressed.pct"};
const HalfPictures kAdd2x{"PicAdd-@2X.png", "PicAdd-disabled-@2X.png", "PicAdd-down-@2X.png"};
const HalfPictures kRemove{"PicRemove.pct", "PicRemoveDisabled.pct", "PicRemovePressed.pct"};
const HalfPictures kRemove2x{"PicRemove-@2x.png", "PicRemove-Disabled-@2x.png", "PicRemove-down-@2X.png"};

platform::Picture &picture(const char *name)
{
    return *DrawnPictures::Named(QString::fromLatin1(name));
}

void drawHalf(platform::Graphics &g, platform::Picture &p, int x, bool retina)
{
    if (retina)
        g.DrawPicture(p, x, 0, 23, 22, 0, 0, p.Width(), p.Height());
    else
        g.DrawPicture(p, x, 0, p.Width(), p.Height(), 0, 0, p.Width(), p.Height());
}

} // namespace

AddRemoveButtons::AddRemoveButtons(QWidget *parent) : platform::Canvas(parent) {}

void AddRemoveButtons::setAddEnabled(bool enabled)
{
    mAddEnabled = enabled;
    update();
}

void AddRemoveButtons::setRemoveEnabled(bool enabled)
{
    mRemoveEnabled = enabled;
    update();
}

void AddRemoveButtons::Add()
{
    platform::fire(onAdd);
}

void AddRemoveButtons::Remove()
{
    platform::fire(onRemove);
}

void AddRemoveButtons::Open()
{
    mAddEnabled = true;
    mRemoveEnabled = true;
    resize(45, 22);
    platform::Canvas::Open();
}

int AddRemoveButtons::halfAt(int x) const
{
    if (x >= 1 && x <= 22 && mAddEnabled)
        return 1;
    if (x >= 23 && x <= width() - 1 && mRemoveEnabled)
        return 2;
    return 0;
}

bool AddRemoveButtons::MouseDown(int x, int y)
{
    mButton = halfAt(x);
    mPressedHalf = mButton;
    update();
    platform::fire(onMouseDown, x, y, mButton);
    return true;
}

void AddRemoveButtons::MouseDrag(int x, int y)
{
    // The pressed look shows while the pointer is over the half the press began on.
    const bool inBand = y >= 1 && y <= height() - 1;
    mButton = inBand && halfAt(x) == mPressedHalf ? mPressedHalf : 0;
    update();
}

void AddRemoveButtons::MouseUp(int x, int y)
{
    const int half = y >= 1 && y <= height() - 1 ? halfAt(x) : 0;
    const int pressed = mPressedHalf;
    mButton = 0;
    mPressedHalf = 0;
    update();
    if (half != 0 && half == pressed) {
        if (half == 1)
            Add();
        else
            Remove();
    }
}

void AddRemoveButtons::Paint(platform::Graphics &g)
{
    Update(g);
}

void AddRemoveButtons::Update(platform::Graphics &g)
{
    const bool retina = GeneralAppMethods::ScalingFactor(QWidget::window()) > 1;
    const HalfPictures &add = retina ? kAdd2x : kAdd;
    const HalfPictures &remove = retina ? kRemove2x : kRemove;
    const int removeX = retina ? 22 : 23;
    if (mButton != 1)
        drawHalf(g, picture(mAddEnabled && QWidget::isEnabled() ? add.normal : add.disabled), 0, retina);
    if (mButton != 2)
        drawHalf(g, picture(mRemoveEnabled && QWidget::isEnabled() ? remove.normal : remove.disabled), removeX, retina);
    if (mButton == 1)
        drawHalf(g, picture(add.pressed), 0, retina);
    if (mButton == 2)
        drawHalf(g, picture(remove.pressed), removeX, retina);
}

AddRemoveExtension::AddRemoveExtension(QWidget *parent) : platform::Canvas(parent) {}

void AddRemoveExtension::Action()
{
    platform::fire(onAction);
}

void AddRemoveExtension::Open()
{
    platform::Canvas::Open();
    // Without a picture the designed height stays.
    if (!ImageEnabled)
        return;
    if (GeneralAppMethods::ScalingFactor(QWidget::window()) > 1)
        resize(width(), ImageEnabled->Height() / 2);
    else
        resize(width(), ImageEnabled->Height());
}

bool AddRemoveExtension::MouseDown(int x, int y)
{
    mState = inside(x, y) && QWidget::isEnabled() ? 1 : 0;
    update();
    return true;
}

void AddRemoveExtension::MouseDrag(int x, int y)
{
    mState = inside(x, y) && QWidget::isEnabled() ? 1 : 0;
    update();
}

void AddRemoveExtension::MouseUp(int x, int y)
{
    if (inside(x, y) && QWidget::isEnabled())
        Action();
    mState = 0;
    update();
}

void AddRemoveExtension::Paint(platform::Graphics &g)
{
    Update(g);
}

void AddRemoveExtension::Update(platform::Graphics &g)
{
    if (!ImageEnabled)
        return;
    const std::shared_ptr<platform::Picture> &chosen =
        !QWidget::isEnabled() ? ImageDisabled : (mState != 0 ? ImagePressed : ImageEnabled);
    // A missing picture for the state draws nothing.
    if (!chosen)
        return;
    if (height() + 10 < ImageEnabled->Height())
        g.DrawPicture(*chosen, 0, 0, chosen->Width() / 2, chosen->Height() / 2, 0, 0, chosen->Width(),
                      chosen->Height());
    else
        g.DrawPicture(*chosen, 0, 0, chosen->Width(), chosen->Height(), 0, 0, chosen->Width(), chosen->Height());
}

AquaButton::AquaButton(QWidget *parent) : platform::Canvas(parent) {}

void AquaButton::setCaption(const QString &caption)
{
    if (caption.compare(pCaption, Qt::CaseInsensitive) == 0)
        return;
    pCaption = caption;
    update();
}

void AquaButton::setBackgroundColor(const QColor &color)
{
    if (color == pBGColor)
        return;
    pBGColor = color;
    update();
}

void AquaButton::setIsEnabled(bool enabled)
{
    pState = enabled ? 0 : 2;
    update();
}

void AquaButton::setState(int state)
{
    if (state == pState)
        return;
    pState = state;
    update();
}

void AquaButton::Action()
{
    platform::fire(onAction);
}

platform::Picture AquaButton::CreateGradient(int width, int height, const QColor &start, const QColor &end) const
{
    platform::Picture picture(width, height);
    auto g = picture.graphics();
    for (int i = 0; i <= height; ++i) {
        const double t = height == 0 ? 0.0 : double(i) / height;
        g->setForeColor(QColor(int((1 - t) * start.red() + t * end.red()), int((1 - t) * start.green() + t * end.green()),
                               int((1 - t) * start.blue() + t * end.blue())));
        g->DrawLine(-1, i, width + 1, i);
    }
    return picture;
}

void AquaButton::Paint(platform::Graphics &g)
{
    const int w = width();
    const int h = height();
    auto less100 = [](const QColor &c) {
        return QColor(qMax(0, c.red() - 100), qMax(0, c.green() - 100), qMax(0, c.blue() - 100));
    };
    g.setForeColor(pBGColor);
    g.FillRect(0, 0, w, h);
    if (h / 2 > 0) {
        if (m_sheen.size() != QSize(w, h / 2)) {
            platform::Picture sheen(w, h / 2);
            sheen.image().fill(Qt::white);
            sheen.Mask() = CreateGradient(w, h / 2, QColor(0x50, 0x50, 0x50), QColor(0x32, 0x32, 0x32));
            m_sheen = sheen.composed();
        }
        g.DrawImage(m_sheen, 0, 0);
    }
    g.setTextFont(TextFont);
    g.setTextSize(TextSize);
    const double textWidth = g.StringWidth(pCaption);
    const int x = int((w - textWidth) / 2);
    const int y = (h - g.TextHeight()) / 2 + g.TextAscent();
    g.setForeColor(Qt::white);
    g.DrawString(pCaption, x, y + 1);
    g.setForeColor(isEnabled() ? QColor(0x22, 0x22, 0x22) : less100(pBGColor));
    g.DrawString(pCaption, x, y);
    g.setForeColor(isEnabled() ? less100(pBGColor) : QColor(0xB1, 0xB1, 0xB1));
    g.DrawRect(0, 0, w, h);
    if (pState == 1)
        g.DrawImage([&] {
            QImage veil(w, h, QImage::Format_ARGB32_Premultiplied);
            veil.fill(QColor(0, 0, 0, 0x7F));
            return veil;
        }(), 0, 0);
}

bool AquaButton::MouseDown(int x, int y)
{
    if (inside(x, y) && pState != 2) {
        setState(1);
        return true;
    }
    return false;
}

void AquaButton::MouseDrag(int x, int y)
{
    if (pState == 2)
        return;
    setState(inside(x, y) ? 1 : 0);
}

void AquaButton::MouseUp(int x, int y)
{
    if (inside(x, y) && pState != 2) {
        Action();
        setState(0);
    }
}
