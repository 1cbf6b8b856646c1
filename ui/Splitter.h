#pragma once

#include <platform/ui/Canvas.h>

#include <QList>

#include <functional>

// A thin bar the user drags to share a window's room between the panes on its two sides. It keeps no
// layout: each drag step walks the window's controls in creation order and grows, shrinks or moves the
// ones beside it by the bar's own step. A bar taller than wide splits left from right.
class Splitter : public platform::Canvas
{
    Q_OBJECT

public:
    explicit Splitter(QWidget *parent = nullptr);
    ~Splitter() override;

    // The smallest left (vertical bar) or top (horizontal bar), in window coordinates.
    int Minimum = 0;
    // The smallest room between the bar's right (bottom) edge and the window's right (bottom) edge.
    int Maximum = 0;
    QList<QWidget *> AvoidControls;  // never changed by a drag
    bool DrawTransparent = false;
    QList<QWidget *> AddMovableItem; // changed by a vertical bar wherever they lie

    bool IsAvoidControl(const QWidget *control) const { return AvoidControls.contains(control); }

    std::function<void()> onSplit;
    std::function<void(platform::Graphics &g)> onCustomPaint;
    std::function<void(int x, int y)> onAdjustMinMax;

    static constexpr QRgb kGradientTop = 0xFFFAFAFA;
    static constexpr QRgb kGradientBottom = 0xFFDFDFDF;
    static constexpr QRgb kEdge = 0xFFA5A5A5;
    static constexpr QRgb kDot = 0xFF333333;
    static constexpr QRgb kDotLight = 0xFFFFFFFF;

protected:
    int mXAnchor = 0;
    int mYAnchor = 0;

    bool IsVertical() const { return width() < height(); }
    void PickCursor();
    virtual void VerticalSplit(int delta);
    virtual void HorizontalSplit(int delta);
    virtual void DrawHandlePoint(platform::Graphics &g, int x, int y);

    virtual void Split();
    virtual void CustomPaint(platform::Graphics &g);
    virtual void AdjustMinMax(int x, int y);

    void Open() override;
    void Paint(platform::Graphics &g) override;
    bool MouseDown(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void MouseEnter() override;

private:
    bool IsMovableControl(const QWidget *control) const { return AddMovableItem.contains(control); }
    // The controls of the bar's window that a step of the bar changes, in creation order.
    QList<QWidget *> neighbours(bool vertical) const;
};
