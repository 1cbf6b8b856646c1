#pragma once

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include <memory>
#include <unordered_map>

class QSocketNotifier;

namespace platform {

// Drives one libcurl multi handle from the Qt event loop of one thread: curl tells us which sockets
// to watch (QSocketNotifier) and when to call it back (a single-shot QTimer). Shared by every
// HTTPSocket of the thread and destroyed with the last of them. Calls into the owning sockets only
// through the done callback, which runs no user code, so the driver is never destroyed under itself.
class CurlMultiDriver final : public QObject
{
public:
    // Called once per finished transfer, with the easy handle and its result.
    using DoneHandler = void (*)(CURL *easy, CURLcode result);

    static std::shared_ptr<CurlMultiDriver> forThisThread();
    ~CurlMultiDriver() override;
    Q_DISABLE_COPY_MOVE(CurlMultiDriver)

    // Every easy handle added must carry CURLOPT_PRIVATE for the done handler to find its owner.
    bool add(CURL *easy);
    void remove(CURL *easy);
    void setDoneHandler(DoneHandler handler) { m_done = handler; }

private:
    CurlMultiDriver();

    struct Watch {
        QSocketNotifier *read = nullptr;   // children of the driver
        QSocketNotifier *write = nullptr;
    };
    struct MultiDeleter { void operator()(CURLM *m) const { curl_multi_cleanup(m); } };

    static int socketCallback(CURL *easy, curl_socket_t socket, int what, void *driver, void *socketData);
    static int timerCallback(CURLM *multi, long timeoutMs, void *driver);
    void watch(curl_socket_t socket, int what);
    void unwatch(curl_socket_t socket);
    void action(curl_socket_t socket, int flags);
    void collectDone();

    std::unique_ptr<CURLM, MultiDeleter> m_multi;
    QTimer m_timer;
    std::unordered_map<curl_socket_t, Watch> m_watches;
    DoneHandler m_done = nullptr;
};

} // namespace platform
