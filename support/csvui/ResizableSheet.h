#pragma once

#include <ui/WindowMenuWindow.h>

class QPainter;

// A sheet (a window-modal dialog over its parent) that the user resizes by a grip it draws itself in its
// bottom-right corner, within its minimum and maximum sizes. Mouse, paint and resize events reach the
// subclass through the virtual events below.
class ResizableSheet : public WindowMenuWindow
{
    Q_OBJECT

public:
    explicit ResizableSheet(QWidget *parent = nullptr);

protected:
    // True takes the click: the subclass then gets MouseDrag and MouseUp for it.
    virtual bool MouseDown(int x, int y);
    virtual void MouseDrag(int x, int y);
    virtual void MouseUp(int x, int y);
    // Resizing at every step of a grip drag and of any other resize; Resized once, at the drag's end, or
    // at once for a resize by other means.
    virtual void Resized();
    virtual void Paint(QPainter &g);
    virtual void Resizing();

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool gripDrag() const { return m_lastDownX != -1 && m_lastDownY != -1; }

    int m_lastDownX = -1;
    int m_lastDownY = -1;
    bool m_mouseDown = false;
};
