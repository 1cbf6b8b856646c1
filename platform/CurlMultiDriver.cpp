#include "CurlMultiDriver.h"

#include <QSocketNotifier>

#include <mutex>

namespace platform {

namespace {

thread_local std::weak_ptr<CurlMultiDriver> t_driver;

void disposeNotifier(QSocketNotifier *&notifier)
{
    if (!notifier)
        return;
    // The notifier may be the one whose signal is being handled: switch it off now, free it later.
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

} // namespace

std::shared_ptr<CurlMultiDriver> CurlMultiDriver::forThisThread()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::shared_ptr<CurlMultiDriver> driver = t_driver.lock();
    if (!driver) {
        driver.reset(new CurlMultiDriver);
        t_driver = driver;
    }
    return driver;
}

CurlMultiDriver::CurlMultiDriver()
    : m_multi(curl_multi_init())
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { action(CURL_SOCKET_TIMEOUT, 0); });
    if (m_multi) {
        curl_multi_setopt(m_multi.get(), CURLMOPT_SOCKETFUNCTION, &CurlMultiDriver::socketCallback);
        curl_multi_setopt(m_multi.get(), CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(m_multi.get(), CURLMOPT_TIMERFUNCTION, &CurlMultiDriver::timerCallback);
        curl_multi_setopt(m_multi.get(), CURLMOPT_TIMERDATA, this);
    }
}

CurlMultiDriver::~CurlMultiDriver()
{
    // Cleanup may still call the socket and timer callbacks, which need the members alive. The
    // notifiers are children and go with the QObject.
    m_multi.reset();
}

bool CurlMultiDriver::add(CURL *easy)
{
    return m_multi && curl_multi_add_handle(m_multi.get(), easy) == CURLM_OK;
}

void CurlMultiDriver::remove(CURL *easy)
{
    if (m_multi)
        curl_multi_remove_handle(m_multi.get(), easy);
}

int CurlMultiDriver::socketCallback(CURL *, curl_socket_t socket, int what, void *driver, void *)
{
    auto *self = static_cast<CurlMultiDriver *>(driver);
    if (what == CURL_POLL_REMOVE)
        self->unwatch(socket);
    else
        self->watch(socket, what);
    return 0;
}

int CurlMultiDriver::timerCallback(CURLM *, long timeoutMs, void *driver)
{
    auto *self = static_cast<CurlMultiDriver *>(driver);
    if (timeoutMs < 0)
        self->m_timer.stop();
    else
        self->m_timer.start(int(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

void CurlMultiDriver::watch(curl_socket_t socket, int what)
{
    Watch &w = m_watches[socket];
    const bool wantRead = what & CURL_POLL_IN;
    const bool wantWrite = what & CURL_POLL_OUT;
    if (wantRead && !w.read) {
        w.read = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this);
        connect(w.read, &QSocketNotifier::activated, this, [this, socket] { action(socket, CURL_CSELECT_IN); });
    }
    if (wantWrite && !w.write) {
        w.write = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write, this);
        connect(w.write, &QSocketNotifier::activated, this, [this, socket] { action(socket, CURL_CSELECT_OUT); });
    }
    if (w.read)
        w.read->setEnabled(wantRead);
    if (w.write)
        w.write->setEnabled(wantWrite);
}

void CurlMultiDriver::unwatch(curl_socket_t socket)
{
    auto it = m_watches.find(socket);
    if (it == m_watches.end())
        return;
    disposeNotifier(it->second.read);
    disposeNotifier(it->second.write);
    m_watches.erase(it);
}

void CurlMultiDriver::action(curl_socket_t socket, int flags)
{
    if (!m_multi)
        return;
    int running = 0;
    curl_multi_socket_action(m_multi.get(), socket, flags, &running);
    collectDone();
}

void CurlMultiDriver::collectDone()
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi.get(), &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL *easy = message->easy_handle;
        const CURLcode result = message->data.result;
        // The handler removes the handle, which invalidates `message`: nothing of it is used after.
        if (m_done)
            m_done(easy, result);
        else
            remove(easy);
    }
}

} // namespace platform
