#pragma once

#include <platform/ui/Canvas.h>
#include <platform/ui/Picture.h>

#include <memory>

// The application's icon at 64 x 64 points in the top-left corner, whatever the canvas's size.
class cAppIcon : public platform::Canvas
{
    Q_OBJECT

public:
    explicit cAppIcon(QWidget *parent = nullptr);

    std::shared_ptr<platform::Picture> MyIcon; // kept for the owner, never drawn

protected:
    void Open() override;
    void Paint(platform::Graphics &g) override;
};

// The application's own icon (the AppIcon picture the desktop entry uses too) at the canvas's width,
// drawn from (0, 2); made once at W or 2W pixels (by its window's scale) and kept.
class cAppIconAnySize : public platform::Canvas
{
    Q_OBJECT

public:
    explicit cAppIconAnySize(QWidget *parent = nullptr);

    bool isRetina = false;
    bool DrawReflection = false; // kept for the owner, never read

protected:
    void Open() override;
    void Paint(platform::Graphics &g) override;

private:
    platform::Picture m_icon;
};

// One of two pictures by the main display's scale, read at open: picRetina drawn at half its pixel
// size on a double-resolution display, picNormal at its own size otherwise; no fall-back between them.
class cRetinaCanvas : public platform::Canvas
{
    Q_OBJECT

public:
    explicit cRetinaCanvas(QWidget *parent = nullptr);

    std::shared_ptr<platform::Picture> picNormal;
    std::shared_ptr<platform::Picture> picRetina;

protected:
    void Open() override;
    void Paint(platform::Graphics &g) override;

private:
    bool isRetina = false;
};

namespace AppIconPictures {
// The shared AppIcon picture ("AppIcon.png"), given its AppIconMask ("AppIconMask.png") by the first
// cAppIcon to open.
platform::Picture &AppIcon();
void ApplyMask();
} // namespace AppIconPictures
