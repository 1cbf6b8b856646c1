#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace platform {

// The framework's timer: Mode 0 off, 1 fires once and then turns itself off, 2 fires every Period
// milliseconds. Setting the mode or the period (re)starts the count; Reset starts the period over.
// The Action event: the owner sets onAction, a subclass overrides Action().
class Timer : public QObject
{
public:
    enum : int { ModeOff = 0, ModeSingle = 1, ModeMultiple = 2 };

    explicit Timer(QObject *parent = nullptr);
    ~Timer() override;

    int Mode() const { return m_mode; }
    void setMode(int mode);
    int Period() const { return m_period; }
    void setPeriod(int milliseconds);
    void Reset();

    // Whether the timer will fire (mode 1 or 2 and counting).
    bool isCounting() const { return m_timer.isActive(); }
    // Fires now as if the period had run out: tests drive timers with it instead of waiting.
    void fire();

    std::function<void(Timer &)> onAction;

protected:
    virtual void Action();

private:
    void restart();

    QTimer m_timer;
    int m_mode = ModeMultiple;
    int m_period = 1000;
};

} // namespace platform
