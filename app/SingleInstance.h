#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

// One Orvanta per user: a later start hands its project file (or nothing) to the running copy over a
// local socket in the user's runtime folder, and ends. The socket is per user (the runtime folder is
// the user's own, 0700), so two users never meet; tests that start the application each have their own.
//
// Which start is the running copy is settled by a lock file beside the socket ("orvanta.lock", flock),
// taken at once by the first start and held for its life: two starts at the same moment (two files
// opened together from the desktop) cannot both become the first, and a socket left by a copy that
// crashed is told from a live one by the lock being free.
class SingleInstance final : public QObject
{
public:
    // Takes the lock when no copy holds it.
    SingleInstance();
    ~SingleInstance() override;
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // The socket's path: "orvanta.socket" in the runtime folder.
    static QString ServerName();

    // Whether this start is the running copy (it holds the lock, or the lock cannot be had at all).
    bool isFirst() const { return m_first; }
    // For a later start: hands `path` (absolute; empty for none) to the running copy, waiting for it to
    // listen while it is still starting. True once that copy has taken it. False when the copy ended
    // meanwhile (this start then holds the lock and goes on as the first) or did not answer in time.
    bool HandOver(const QString &path, int timeoutMs = 10000);

    // For the first: listens for later starts; each hand-over calls `handOver` with its path (empty:
    // bring a window forward) from the event loop, after the other start has had its answer. False when
    // the socket cannot be made.
    bool Listen(std::function<void(const QString &)> handOver);
    bool isListening() const { return m_server.isListening(); }

private:
    bool tryLock();
    void takeConnection();

    int m_lockFd = -1;
    bool m_first = false;
    QLocalServer m_server;
    std::function<void(const QString &)> m_handOver;
};
