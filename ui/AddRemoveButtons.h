#pragma once

#include <platform/ui/Canvas.h>
#include <platform/ui/Picture.h>

#include <functional>
#include <memory>

// The + / - pair under a list, one 45 x 22 point unit: add zone x 1..22, remove zone x 23..width-1.
// Add or Remove is raised only when the press and the release are on the same enabled half.
class AddRemoveButtons : public platform::Canvas
{
    Q_OBJECT

public:
    explicit AddRemoveButtons(QWidget *parent = nullptr);

    bool AddEnabled() const { return mAddEnabled; }
    void setAddEnabled(bool enabled);
    bool RemoveEnabled() const { return mRemoveEnabled; }
    void setRemoveEnabled(bool enabled);
    void PushAdd() { Add(); }
    void PushRemove() { Remove(); }
    void Update(platform::Graphics &g);

    std::function<void()> onAdd;
    std::function<void()> onRemove;
    std::function<void(int x, int y, int half)> onMouseDown;

protected:
    virtual void Add();
    virtual void Remove();
    void Open() override;
    void Paint(platform::Graphics &g) override;
    bool MouseDown(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void MouseUp(int x, int y) override;
    bool KeyDown(const QString &) override { return false; }

private:
    // The enabled half at x (1 add, 2 remove), 0 for none.
    int halfAt(int x) const;

    int mButton = 0;
    int mPressedHalf = 0;
    bool mAddEnabled = false;
    bool mRemoveEnabled = false;
};

// A drawn push button of three owner pictures (enabled, disabled, pressed); its height follows the
// enabled picture at open (half of it on a double-resolution window). Inside: 0 < x < width, 0 < y < height.
class AddRemoveExtension : public platform::Canvas
{
    Q_OBJECT

public:
    explicit AddRemoveExtension(QWidget *parent = nullptr);

    std::shared_ptr<platform::Picture> ImageEnabled;
    std::shared_ptr<platform::Picture> ImageDisabled;
    std::shared_ptr<platform::Picture> ImagePressed;

    void Update(platform::Graphics &g);
    void Push() { Action(); }

    std::function<void()> onAction;

protected:
    virtual void Action();
    void Open() override;
    void Paint(platform::Graphics &g) override;
    bool MouseDown(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void MouseUp(int x, int y) override;
    bool KeyDown(const QString &) override { return false; }

private:
    bool inside(int x, int y) const { return x > 0 && x < width() && y > 0 && y < height(); }
    int mState = 0;
};

// A flat push button with a glossy upper half, a centred caption with a white shadow, a frame and a
// dark veil while pressed. State 0 normal, 1 pressed, 2 disabled. Inside: 0 < x < W, 0 < y < H.
class AquaButton : public platform::Canvas
{
    Q_OBJECT

public:
    explicit AquaButton(QWidget *parent = nullptr);

    QString Caption() const { return pCaption; }
    void setCaption(const QString &caption);
    QColor BackgroundColor() const { return pBGColor; }
    void setBackgroundColor(const QColor &color);
    bool isEnabled() const { return pState != 2; }
    void setIsEnabled(bool enabled);
    int State() const { return pState; }
    QString TextFont;
    int TextSize = 0;

    void Push() { Action(); }
    platform::Picture CreateGradient(int width, int height, const QColor &start, const QColor &end) const;

    std::function<void()> onAction;

protected:
    virtual void Action();
    void setState(int state);
    void Paint(platform::Graphics &g) override;
    bool MouseDown(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void MouseUp(int x, int y) override;

private:
    bool inside(int x, int y) const { return x > 0 && x < width() && y > 0 && y < height(); }
    QString pCaption;
    QColor pBGColor = QColor(0xEB, 0xEB, 0xEB);
    int pState = 0;
    QImage m_sheen; // the white sheen through its gradient mask, for the current size
};
