#pragma once

#include "Control.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace platform {

// The framework's window: bounds (Left/Top of the content, Width, Height), Title, frame kind, and the
// controls placed in it in creation order. When first shown it opens every control in that order, then
// raises its own Open.
class Window : public QWidget, public MenuTarget
{
    Q_OBJECT

public:
    enum Frame : int { Document = 0, MovableModal = 1, Modal = 2, Floating = 3, PlainBox = 4, Sheet = 8 };

    explicit Window(Frame frame = Document, QWidget *parent = nullptr);
    ~Window() override;

    QString Title() const { return windowTitle(); }
    void setTitle(const QString &title) { setWindowTitle(title); }
    Frame frame() const { return m_frame; }
    int Left() const { return geometry().x(); }
    int Top() const { return geometry().y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void setBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

    // The controls in creation order (a control registers itself when made inside the window).
    QList<Control *> controls() const { return m_controls; }
    void registerControl(Control *control);
    void unregisterControl(Control *control);
    bool isOpen() const { return m_open; }
    void runOpen();

    std::function<void()> onOpen;
    std::function<void()> onClose;

protected:
    virtual void Open();
    virtual void Close();
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Frame m_frame;
    QList<Control *> m_controls;
    bool m_open = false;
};

} // namespace platform
