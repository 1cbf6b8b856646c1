#include "canvasbutton.h"

#include <QEvent>

#include "SystemInfo.h"
#include "mGraphics.h"

#include <platform/ui/Events.h>

using platform::Picture;

canvasbutton::canvasbutton(QWidget *parent) : platform::Canvas(parent) {}

void canvasbutton::setStandbyPicture(PicturePtr picture)
{
    standbypic = std::move(picture);
    update();
}

void canvasbutton::setPressedPicture(PicturePtr picture)
{
    PressedPic = std::move(picture);
    update();
}

void canvasbutton::setDisabledPicture(PicturePtr picture)
{
    disabledpic = std::move(picture);
    update();
}

void canvasbutton::setVStandbyPicture(PicturePtr picture)
{
    vstandbypic = std::move(picture);
    update();
}

void canvasbutton::setVPressedPicture(PicturePtr picture)
{
    vpressedpic = std::move(picture);
    update();
}

void canvasbutton::setVDisabledPicture(PicturePtr picture)
{
    Vdisabledpic = std::move(picture);
    update();
}

void canvasbutton::setEnablePress(bool enable)
{
    EnablePress = enable;
    update();
}

void canvasbutton::setValue(bool value)
{
    if (value == Value || (value && Type == 0))
        return;
    Value = value;
    raiseAction();
    update();
}

void canvasbutton::setType(int type)
{
    Type = type < 0 || type > 2 ? 0 : type;
    if (Type == 0 && Value)
        update();
}

void canvasbutton::setUseGraphics(bool use)
{
    UseGraphics = use;
    update();
}

void canvasbutton::SetEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    setEnabled(enabled);
    update();
}

bool canvasbutton::HasDefaultPicture() const
{
    return EnablePress ? standbypic != nullptr : vstandbypic != nullptr;
}

bool canvasbutton::Initialize(const Picture *picture, const Picture *mask, bool pressedOnly)
{
    if (picture == nullptr)
        return false;
    try {
        // In pixels, so that the pictures fill the button at any scale.
        const int w = qMax(1, int(width() * double(scaleFactor)));
        const int h = qMax(1, int(height() * double(scaleFactor)));
        Picture derived;
        if (mask == nullptr) {
            derived = Picture(picture->Width(), picture->Height());
            {
                auto g = derived.graphics();
                g->DrawImage(picture->image(), 0, 0);
            }
            derived.Transform(mGraphics::channelMap(
                [](int i) { return i == 255 ? 255.0 : std::pow(i / 255.0, 10) * 255; }));
            mask = &derived;
        }
        const int x0 = int((w - picture->Width()) / 2.0);
        const int y0 = int((h - picture->Height()) / 2.0);
        auto standby = std::make_shared<Picture>(w, h);
        standby->Mask().image().fill(Qt::white);
        {
            QPainter painter(&standby->Mask().image());
            painter.drawImage(x0, y0, mask->image());
        }
        {
            auto g = standby->graphics();
            g->DrawImage(picture->image(), x0, y0);
        }
        standbypic = standby;
        PressedPic = std::make_shared<Picture>(*standbypic);
        if (!pressedOnly)
            vstandbypic = std::make_shared<Picture>(*standbypic);
        PressedPic->Transform(mGraphics::channelMap([](int i) { return i / 1.8; }));
        if (!pressedOnly) {
            vstandbypic->Transform(mGraphics::channelMap([](int i) { return i / 1.3; }));
            vpressedpic = PressedPic;
            auto disabledOf = [w, h](const Picture &source) {
                auto disabled = std::make_shared<Picture>(w, h);
                {
                    auto g = disabled->graphics();
                    g->DrawImage(source.composed(), 0, 0);
                }
                disabled->Mask() = const_cast<Picture &>(source).Mask();
                disabled->Mask().Transform(mGraphics::channelMap([](int i) { return i + (255 - i) / 3.0; }));
                return disabled;
            };
            disabledpic = disabledOf(*standbypic);
            Vdisabledpic = disabledOf(*vstandbypic);
        }
    } catch (const std::exception &) {
        return false;
    }
    update();
    return true;
}

void canvasbutton::RaiseOpen()
{
    platform::Canvas::Open();
}

void canvasbutton::Action()
{
    platform::fire(onAction);
}

void canvasbutton::raiseAction()
{
    ActionEvent = true;
    Action();
    ActionEvent = false;
}

void canvasbutton::Open()
{
    // The button's own window, as the pictures made for it ask: both agree on a mixed-scale desktop.
    scaleFactor = preventRetinaScaling ? 1.0f : GeneralAppMethods::ScalingFactor(QWidget::window());
    standby = true;
    Value = false;
    pointerIn = false;
    ImOpen = false;
    ActionEvent = false;
    RaiseOpen();
    ImOpen = true;
    update();
}

void canvasbutton::Paint(platform::Graphics &g)
{
    RefreshState(g, false);
}

bool canvasbutton::event(QEvent *event)
{
    // The look follows the window's activation (AutoDeactivate); Qt repaints on activation only where
    // the palette differs between active and inactive, so the grey of an inactive moment would stay.
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) && AutoDeactivate)
        update();
    return platform::Canvas::event(event);
}

bool canvasbutton::MouseDown(int x, int y)
{
    if (!EnablePress)
        return false;
    if (isContextualClick() && platform::fire(onCMMclick))
        return false;
    standby = false;
    pointerIn = true;
    update();
    if (HasMenu && myMenu != nullptr && onMenuSelected) {
        platform::MenuItem *chosen = myMenu->PopUp(mapToGlobal(QPoint(0, height() / 2)));
        onMenuSelected(chosen);
    }
    platform::fire(onMouseDown, x, y);
    return true;
}

void canvasbutton::MouseDrag(int x, int y)
{
    const bool outside = x < 0 || y < 0 || x > width() || y > height();
    if (outside == pointerIn) {
        pointerIn = !outside;
        update();
    }
}

void canvasbutton::MouseUp(int x, int y)
{
    pointerIn = false;
    standby = true;
    if (x >= 0 && x <= width() && y >= 0 && y <= height()) {
        if (Type == 1) {
            Value = !Value;
            raiseAction();
        } else if (Type == 0) {
            Value = false;
            raiseAction();
        } else if (!Value) {
            Value = true;
            raiseAction();
        }
    }
    update();
    platform::fire(onMouseUp);
}

void canvasbutton::RefreshState(platform::Graphics &g, bool clearFirst)
{
    if (!ImOpen)
        return;
    if (Type == 0)
        Value = false;
    const PicturePtr &disabled = Value && Vdisabledpic ? Vdisabledpic : disabledpic;
    if (!EnablePress) {
        SetPic(g, disabled, clearFirst);
        return;
    }
    if (disabledpic && ((!Active() && AutoDeactivate) || !isEnabled())) {
        DrawBevel(g, 2);
        SetPic(g, disabled, clearFirst);
        return;
    }
    if ((standby || !pointerIn) && !ActionEvent) {
        DrawBevel(g, 0);
        SetPic(g, Value ? vstandbypic : standbypic, clearFirst);
    } else {
        DrawBevel(g, 1);
        SetPic(g, Value ? vpressedpic : PressedPic, clearFirst);
    }
}

void canvasbutton::SetPic(platform::Graphics &g, const PicturePtr &picture, bool clearFirst)
{
    if (!picture)
        return;
    if (clearFirst) {
        g.painter().save();
        g.painter().setCompositionMode(QPainter::CompositionMode_Clear);
        g.painter().fillRect(0, 0, g.Width(), g.Height(), Qt::transparent);
        g.painter().restore();
    }
    const double s = scaleFactor;
    int x = 0;
    int y = 0;
    if (CenterPicture) {
        x = int((g.Width() - picture->Width() / s) / 2);
        y = int((g.Height() - picture->Height() / s) / 2);
    }
    g.DrawPicture(*picture, x, y, int(picture->Width() / s), int(picture->Height() / s), 0, 0, picture->Width(),
                  picture->Height());
}

void canvasbutton::DrawBevel(platform::Graphics &g, int state)
{
    // The disabled look (state 2) has no bevel.
    if (!DrawAsBevelButton || state == 2)
        return;
    const int w = g.Width();
    const int h = g.Height();
    if (state == 0)
        mGraphics::gradient(g, 0, w, 0, h, QColor(0xFC, 0xFC, 0xFC), QColor(0xED, 0xED, 0xED), true);
    else
        mGraphics::gradient(g, 0, w, 0, h, QColor(0x7D, 0x7D, 0x7D), QColor(0x84, 0x84, 0x84), true);
    g.setForeColor(QColor(0x61, 0x61, 0x61));
    g.DrawRect(0, 0, w, h);
}
