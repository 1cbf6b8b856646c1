#pragma once

#include <platform/ui/Canvas.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Picture.h>

#include <functional>
#include <memory>

// A push button drawn from pictures: standby, pressed and disabled, and a second set while Value is
// true. Type 0 push button, 1 toggle, 2 latch. Pictures are drawn at their pixel size divided by the
// scale of the button's window, so double-size pictures come out sharp.
class canvasbutton : public platform::Canvas
{
    Q_OBJECT

public:
    using PicturePtr = std::shared_ptr<platform::Picture>;

    explicit canvasbutton(QWidget *parent = nullptr);

    bool EnablePress = false;
    int Type = 0;
    bool Value = false;
    bool UseGraphics = false;
    bool preventRetinaScaling = false;
    bool HasMenu = false;
    platform::MenuItem *myMenu = nullptr; // the owner's menu
    bool DrawAsBevelButton = false;
    bool CenterPicture = false;
    bool AutoDeactivate = true; // looks disabled while its window is not active

    void setStandbyPicture(PicturePtr picture);
    void setPressedPicture(PicturePtr picture);
    void setDisabledPicture(PicturePtr picture);
    void setVStandbyPicture(PicturePtr picture);
    void setVPressedPicture(PicturePtr picture);
    void setVDisabledPicture(PicturePtr picture);
    void setEnablePress(bool enable);
    void setValue(bool value);
    void setType(int type);
    void setUseGraphics(bool use);
    void SetEnabled(bool enabled);
    bool HasDefaultPicture() const;
    void DEP_Press() {}
    void DEP_PressToClose() {}
    // Builds the state pictures from one picture at the button's size in pixels (points times the
    // scale). A nil mask is derived: white transparent, everything darker turning opaque fast.
    bool Initialize(const platform::Picture *picture, const platform::Picture *mask, bool pressedOnly);
    // Repaint.
    void RefreshState(bool) { update(); }
    float scale() const { return scaleFactor; }

    // New events.
    std::function<void()> onAction;
    std::function<bool()> onCMMclick;
    std::function<void()> onMouseUp;
    std::function<void(platform::MenuItem *item)> onMenuSelected;
    std::function<void(int x, int y)> onMouseDown;

protected:
    virtual void RaiseOpen();
    virtual void Action();
    virtual void RefreshState(platform::Graphics &g, bool clearFirst);
    void DrawBevel(platform::Graphics &g, int state);

    void Open() override;
    void Paint(platform::Graphics &g) override;
    bool event(QEvent *event) override;
    bool MouseDown(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void MouseUp(int x, int y) override;
    bool KeyDown(const QString &) override { return false; }

    float scaleFactor = 1.0f;
    bool ImOpen = false;

private:
    void raiseAction();
    void SetPic(platform::Graphics &g, const PicturePtr &picture, bool clearFirst);

    bool standby = false;
    PicturePtr standbypic;
    PicturePtr PressedPic;
    PicturePtr disabledpic;
    PicturePtr vstandbypic;
    PicturePtr vpressedpic;
    PicturePtr Vdisabledpic;
    bool pointerIn = false;
    bool ActionEvent = false;
};
