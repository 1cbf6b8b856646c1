#pragma once

#include <QObject>
#include <QTimer>

// What the control connection offers its inactivity timer.
class FTPTimeoutTarget
{
public:
    virtual ~FTPTimeoutTarget() = default;
    virtual void TimesUp() = 0;
};

// The control connection's single-shot inactivity timer: when its period passes without a restart it
// calls the connection's TimesUp. The connection clears the link (SetSocket(nullptr)) when it drops
// its session, so a late expiry does nothing.
class FTPTimer : public QObject
{
    Q_OBJECT

public:
    explicit FTPTimer(FTPTimeoutTarget *socket, QObject *parent = nullptr);
    ~FTPTimer() override;

    void SetSocket(FTPTimeoutTarget *socket) { m_socket = socket; }
    // Counts `seconds` from now, replacing any countdown under way.
    void Start(double seconds);
    void Stop();
    // Counts the whole current period again.
    void doReset();
    bool IsActive() const { return m_timer.isActive(); }

private:
    void elapsed();

    QTimer m_timer;
    FTPTimeoutTarget *m_socket = nullptr;
};
