#pragma once

#include "Control.h"
#include "Graphics.h"

#include <QWidget>

#include <functional>

namespace platform {

// The framework's canvas: a control that draws itself in Paint. A MouseDown answered True takes the
// drag (MouseDrag while the button is held) and the release (MouseUp); False lets the press go.
class Canvas : public QWidget, public Control
{
    Q_OBJECT

public:
    explicit Canvas(QWidget *parent = nullptr);
    ~Canvas() override;

    void Invalidate() { update(); }
    void Refresh() { repaint(); }
    Qt::CursorShape MouseCursor() const { return cursor().shape(); }
    void setMouseCursor(Qt::CursorShape shape) { setCursor(shape); }
    bool isContextualClick() const { return m_contextual; }

    std::function<void(Graphics &)> onPaint;
    std::function<bool(int x, int y)> onMouseDown;
    std::function<void(int x, int y)> onMouseDrag;
    std::function<void(int x, int y)> onMouseUp;
    std::function<void(int x, int y)> onMouseMove;
    std::function<void()> onMouseEnter;
    std::function<void()> onMouseExit;
    std::function<void()> onDoubleClick;
    std::function<bool(const QString &key)> onKeyDown;
    std::function<void()> onGotFocus;
    std::function<void()> onLostFocus;

protected:
    virtual void Paint(Graphics &g);
    virtual bool MouseDown(int x, int y);
    virtual void MouseDrag(int x, int y);
    virtual void MouseUp(int x, int y);
    virtual void MouseMove(int x, int y);
    virtual void MouseEnter();
    virtual void MouseExit();
    virtual void DoubleClick();
    virtual bool KeyDown(const QString &key);
    virtual void GotFocus();
    virtual void LostFocus();

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_tracking = false; // the press was taken: drags and the release come here
    bool m_contextual = false;
};

} // namespace platform
