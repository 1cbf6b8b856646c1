#pragma once

#include "WindowMenuWindow.h"

#include <QByteArray>

#include <functional>

namespace BorderWindowSupport {

// The record of content-border thicknesses: top, left, bottom, right, 32-bit floats in this order.
struct HIContentBorderMetrics
{
    float top = 0;
    float left = 0;
    float bottom = 0;
    float right = 0;

    // Reverses the byte order of each member in place.
    void EndianSwap();
    // The 16 bytes as stored (littleEndian True) or with each member byte-swapped (False).
    QByteArray StringValue(bool littleEndian) const;
};

} // namespace BorderWindowSupport

// The base of the main windows: a content border band drawn along the bottom, bands at the top and
// bottom in which presses go no further, activation and minimising remembered and re-raised, and
// File > Close.
class BorderWindow : public WindowMenuWindow
{
    Q_OBJECT

public:
    explicit BorderWindow(Frame frame = Document, QWidget *parent = nullptr);
    ~BorderWindow() override;

    bool Minimized() const { return m_windowCollapsed; }
    bool Active() const { return m_isFront; }
    void SetBorder(int top, int bottom);
    bool SetBorderChecked(int top, int bottom); // the form with a result: true when the values were stored
    BorderWindowSupport::HIContentBorderMetrics GetWindowBorder() const { return {}; }
    int topBorder() const { return m_topBorder; }
    int bottomBorder() const { return m_bottomBorder; }

    std::function<void()> onMinimize;
    std::function<void()> onRestore;
    std::function<void()> onActivate;
    std::function<void()> onDeactivate;
    std::function<bool(int x, int y)> onMouseDown;

    bool MenuAction(const QString &name) override;

    // The band's colours: a line at its top edge, then a gradient down to its bottom.
    static constexpr QRgb kBandLine = 0xFF9A9A9A;
    static constexpr QRgb kBandTop = 0xFFE3E3E3;
    static constexpr QRgb kBandBottom = 0xFFC4C4C4;

protected:
    virtual void Minimize();
    virtual void Restore();
    virtual void Activate();
    virtual void Deactivate();
    virtual bool MouseDown(int x, int y);

    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool SetWindowBorder(int top, int bottom);
    void StartDrag(QWidget *window) {}

    bool m_windowCollapsed = false;
    bool m_isFront = false;
    int m_topBorder = 0;
    int m_bottomBorder = 0;
    int m_drawnBottom = 0; // the band's height as drawn
};

// The base of the windows that grow by a difference (the filter and FTP publishing windows).
class SmoothWindow : public WindowMenuWindow
{
    Q_OBJECT

public:
    explicit SmoothWindow(Frame frame = Document, QWidget *parent = nullptr);
    ~SmoothWindow() override;

    void SmoothResize(int deltaWidth, int deltaHeight, int steps) override;
    // An OS rectangle record: four signed 16-bit values top, left, bottom, right in the processor's order.
    static QByteArray MakeRect(int left, int top, int width, int height);
    // The minimise button stays as it is.
    void setMinimizeButton(bool value);
};
