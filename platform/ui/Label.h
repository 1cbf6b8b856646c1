#pragma once

#include "Control.h"

#include <QColor>
#include <QLabel>

#include <functional>

namespace platform {

// The framework's static text: Text, TextColor, Underline, Bold, font and size. A MouseDown answered
// True takes the release (MouseUp); MouseEnter and MouseExit follow the pointer.
class Label : public QLabel, public Control
{
    Q_OBJECT

public:
    explicit Label(QWidget *parent = nullptr);

    QString Text() const { return text(); }
    void setText(const QString &text) { QLabel::setText(text); }
    QColor TextColor() const { return m_color; }
    void setTextColor(const QColor &color);
    bool Underline() const { return font().underline(); }
    void setUnderline(bool underline);
    bool Bold() const { return font().bold(); }
    void setBold(bool bold);
    // The framework's font name and size ("System", "SmallSystem", 0 for the standard size).
    void setTextFont(const QString &name, double size = 0);
    Qt::CursorShape MouseCursor() const { return cursor().shape(); }
    void setMouseCursor(Qt::CursorShape shape) { setCursor(shape); }
    void Refresh() { repaint(); }

    std::function<bool(int x, int y)> onMouseDown;
    std::function<void(int x, int y)> onMouseUp;
    std::function<void()> onMouseEnter;
    std::function<void()> onMouseExit;

protected:
    virtual bool MouseDown(int x, int y);
    virtual void MouseUp(int x, int y);
    virtual void MouseEnter();
    virtual void MouseExit();

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QColor m_color = Qt::black;
    bool m_tracking = false;
};

} // namespace platform
