#include "AfterFirstPaint.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// Watches the application's events until a window paints. Owned by the context.
class FirstPaintWatch final : public QObject
{
public:
    FirstPaintWatch(QObject *context, std::function<void()> action) : QObject(context), m_action(std::move(action))
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            if (!m_painted && !aWindowAwaitsItsFirstPaint())
                run();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Any widget's paint: a window covered by opaque children gets none of its own.
        if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_painted = true;
            qApp->removeEventFilter(this);
            // This pass paints the window and hands it to the screen; what the paint itself posts (the
            // start window's own first-paint step) comes in the next; the action in the one after.
            QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { run(); }); });
        }
        return false;
    }

private:
    static bool aWindowAwaitsItsFirstPaint()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (const QWidget *window : windows)
            if (window->isVisible() && (!window->windowHandle() || !window->windowHandle()->isExposed()))
                return true;
        return false;
    }

    void run()
    {
        if (m_ran)
            return;
        m_ran = true;
        qApp->removeEventFilter(this);
        const std::function<void()> action = std::move(m_action);
        deleteLater();
        action();
    }

    std::function<void()> m_action;
    bool m_painted = false;
    bool m_ran = false;
};

} // namespace

void afterFirstPaint(QObject *context, std::function<void()> action)
{
    new FirstPaintWatch(context, std::move(action)); // a child of the context
}

} // namespace platform
