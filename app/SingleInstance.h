#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

// One Orvanta per user: a later start hands its project file (or nothing) to the running copy over a
// local socket in a folder only the user can enter, and ends: the runtime folder (the user's own, 0700),
// else "orvanta-<uid>" in the temporary folder, made 0700 and checked (a directory of ours, mode 0700,
// not a link), else "orvanta-instance" in the user's cache folder. With none of them the start runs by
// itself. So another account can neither plant a link, a lock nor a socket where a copy looks; tests
// that start the application each have their own.
//
// Which start is the running copy is settled by a lock file beside the socket ("orvanta.socket.lock",
// flock; opened without following a link and checked to be ours), taken at once by the first start and
// held for its life: two starts at the same moment (two files opened together from the desktop) cannot
// both become the first, and a socket left by a copy that crashed is told from a live one by the lock
// being free.
//
// A request is the name's bytes after their count in decimal and a line end, so any name the file system
// holds arrives as it went, one that is not UTF-8 too; the answer is "ok" and a line end. A count that is
// not plain digits within the bound drops the connection, as does a connection that has not sent a whole
// request within a few seconds; at most a few wait at once.
class SingleInstance final : public QObject
{
public:
    // Takes the lock when no copy holds it.
    SingleInstance();
    ~SingleInstance() override;
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // The socket's path: "orvanta.socket" in the folder above (made when absent); empty without one.
    static QString ServerName();

    // Whether this start is the running copy (it holds the lock, or the lock cannot be had at all).
    bool isFirst() const { return m_first; }
    // For a later start: hands `path` (absolute, the file system's bytes; empty for none) to the running
    // copy, waiting for it to listen while it is still starting. True once that copy has taken it. False
    // when the copy ended or began to quit meanwhile (this start then holds the lock, once that copy has
    // left, and goes on as the first) or did not answer in time. A copy that is quitting (it stopped
    // listening and still writes its settings) is waited for past `timeoutMs`, up to `quittingMs`, with
    // `waiting` called between the tries with the time waited so far (to tell the user); when it has
    // still not left, otherIsQuitting() says so.
    bool HandOver(const QByteArray &path, int timeoutMs = 10000, const std::function<void(qint64 waitedMs)> &waiting = {},
                  int quittingMs = 120000);
    // After a HandOver that gave up: the running copy was quitting still.
    bool otherIsQuitting() const { return m_otherQuitting; }

    // For the first: listens for later starts; each hand-over calls `handOver` with its path's bytes
    // (empty: bring a window forward) from the event loop, after the other start has had its answer.
    // False when the socket cannot be made.
    bool Listen(std::function<void(const QByteArray &)> handOver);
    bool isListening() const { return m_server.isListening(); }
    // For the first, once it quits: takes no more hand-overs. The socket goes, so a later start hands
    // nothing to a copy that is ending (which may still wait on a box); waiting connections are dropped,
    // and the handler, with whatever it holds, is let go, so a hand-over answered just before is not taken
    // either. The lock is kept, and the lock file says "quitting": a later start waits (HandOver) until
    // Leave.
    void StopListening();
    // Gives up the lock, once what a later start reads at its start (the settings) is written: the
    // waiting start, or the next, runs as the first copy from here on.
    void Leave();

private:
    // A connection whose request has not come in whole yet.
    struct Waiting
    {
        QPointer<QLocalSocket> socket;
        QByteArray received;
    };

    bool tryLock();
    // The holder of the lock has marked it quitting (StopListening).
    bool holderIsQuitting() const;
    void takeConnection();
    void readRequest(QLocalSocket *socket);
    void drop(QLocalSocket *socket);

    QString m_name; // ServerName() at construction
    int m_lockFd = -1;
    bool m_first = false;
    bool m_otherQuitting = false;
    QLocalServer m_server;
    std::function<void(const QByteArray &)> m_handOver;
    std::vector<Waiting> m_waiting;
};
