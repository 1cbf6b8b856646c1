#pragma once

#include <QObject>
#include <QTimer>

#include "CurlLibrary.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QSocketNotifier;

namespace platform {

// Drives one libcurl multi handle for one thread; shared by every HTTPSocket of the thread and
// destroyed with the last of them. Calls into the owning sockets only through the done callback, which
// runs no user code, so the driver is never destroyed under itself.
//
// Two ways to drive it, chosen by the thread that makes it:
// - on a thread with a Qt event loop (the main thread) curl tells us which sockets to watch
//   (QSocketNotifier) and when to call it back (a single-shot QTimer);
// - in a Thread run, which has no Qt event loop, the run serves it at its yield points and while it
//   waits (serve()): transfers advance, then the sockets' events are delivered, and a wait blocks in
//   curl_multi_poll without the cooperative lock. A kill wakes that wait.
class CurlMultiDriver final : public QObject, public std::enable_shared_from_this<CurlMultiDriver>
{
public:
    // Called once per finished transfer, with the easy handle and its result.
    using DoneHandler = void (*)(CURL *easy, CURLcode result);

    // What a run's driver serves besides the transfers: a socket's queued events and its own deadline.
    class Client
    {
    public:
        // 0: has events to deliver now; > 0: ms until its deadline; -1: nothing to do.
        virtual int msUntilDue() const = 0;
        // Delivers what is due. May destroy the client, other clients or start transfers.
        virtual void serviceDue() = 0;

    protected:
        ~Client() = default;
    };

    static std::shared_ptr<CurlMultiDriver> forThisThread();
    // The driver of the calling thread when it is a run's, else nil. Never makes one.
    static std::shared_ptr<CurlMultiDriver> ofThisRun();
    ~CurlMultiDriver() override;
    Q_DISABLE_COPY_MOVE(CurlMultiDriver)

    // Every easy handle added must carry CURLOPT_PRIVATE for the done handler to find its owner.
    bool add(CURL *easy);
    void remove(CURL *easy);
    void setDoneHandler(DoneHandler handler) { m_done = handler; }

    // True for a run's driver, which serve() drives.
    bool servedByRun() const { return m_servedByRun; }
    void addClient(Client *client);
    void removeClient(Client *client);
    // Run's driver, holding the lock: advances the transfers and delivers the clients' events; then, when
    // nothing was due, waits up to waitMs without the lock for network activity or a deadline and serves
    // again. Does nothing when called from inside a delivery (a handler that yields), so a handler never
    // sees the next event before it has returned. False when it neither delivered nor waited (called from
    // inside a delivery, or without a multi handle): the caller then waits by other means.
    bool serve(int waitMs);

private:
    explicit CurlMultiDriver(bool servedByRun);

    struct Watch {
        QSocketNotifier *read = nullptr;   // children of the driver
        QSocketNotifier *write = nullptr;
    };
    struct MultiDeleter { void operator()(CURLM *m) const { curl::multi_cleanup(m); } };

    static int socketCallback(CURL *easy, curl_socket_t socket, int what, void *driver, void *socketData);
    static int timerCallback(CURLM *multi, long timeoutMs, void *driver);
    void watch(curl_socket_t socket, int what);
    void unwatch(curl_socket_t socket);
    void action(curl_socket_t socket, int flags);
    void collectDone();
    void perform();
    // Delivers due events of every client; true when any was due.
    bool serviceClients();
    int msUntilNextDue() const;

    const bool m_servedByRun;
    std::unique_ptr<CURLM, MultiDeleter> m_multi;
    QTimer m_timer;
    std::unordered_map<curl_socket_t, Watch> m_watches;
    DoneHandler m_done = nullptr;
    std::vector<Client *> m_clients;
    bool m_serving = false;
    std::function<void()> m_unregisterWake; // undoes the kill wake-up that the run knows of
};

} // namespace platform
