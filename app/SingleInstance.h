#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

// One Orvanta per user: a later start hands its project file (or nothing) to the running copy over a
// local socket in the user's runtime folder, and ends. The socket is per user (the runtime folder is
// the user's own, 0700), so two users never meet; tests that start the application each have their own.
class SingleInstance final : public QObject
{
public:
    // The socket's path: "orvanta.socket" in the runtime folder.
    static QString ServerName();
    // Hands `path` (absolute; empty for none) to a running copy. True once that copy has taken it; false
    // at once when none listens, and after the time-out when one does not answer.
    static bool HandOver(const QString &path, int timeoutMs = 2000);

    // Listens for later starts; each hand-over calls `handOver` with its path (empty: bring a window
    // forward) from the event loop, after the other start has had its answer. A socket that a crashed
    // copy left behind is replaced. False when the socket cannot be made.
    bool Listen(std::function<void(const QString &)> handOver);
    bool isListening() const { return m_server.isListening(); }

private:
    void takeConnection();

    QLocalServer m_server;
    std::function<void(const QString &)> m_handOver;
};
