#include "CurlMultiDriver.h"

#include "CooperativeLock.h"
#include "Thread_p.h"

#include <QSocketNotifier>

#include <algorithm>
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
    std::call_once(initialised, [] {
        // A run's waits serve its driver from now on (Thread knows no sockets, so it links no libcurl).
        detail::setRunSocketServer([](int waitMs) {
            const std::shared_ptr<CurlMultiDriver> driver = ofThisRun();
            return driver && driver->serve(waitMs);
        });
    });

    std::shared_ptr<CurlMultiDriver> driver = t_driver.lock();
    if (!driver) {
        driver.reset(new CurlMultiDriver(detail::currentRunControl() != nullptr));
        t_driver = driver;
    }
    return driver;
}

std::shared_ptr<CurlMultiDriver> CurlMultiDriver::ofThisRun()
{
    std::shared_ptr<CurlMultiDriver> driver = t_driver.lock();
    return driver && driver->m_servedByRun ? driver : nullptr;
}

CurlMultiDriver::CurlMultiDriver(bool servedByRun)
    : m_servedByRun(servedByRun)
    , m_multi(curl::load() ? curl::multi_init() : nullptr)
{
    if (!m_multi)
        return;
    // The connections kept for reuse (HTTPSocket): bounded per thread, the longest idle closed first;
    // one kept longer than libcurl's two minutes is not reused.
    curl::multi_setopt(m_multi.get(), CURLMOPT_MAXCONNECTS, 16L);
    if (m_servedByRun) {
        Thread::RunControl *run = detail::currentRunControl();
        std::shared_ptr<Thread::RunControl> control = run->shared_from_this();
        {
            std::lock_guard guard(control->mutex);
            CURLM *multi = m_multi.get();
            control->wakeWait = [multi] { curl::multi_wakeup(multi); };
        }
        m_unregisterWake = [control] {
            std::lock_guard guard(control->mutex);
            control->wakeWait = nullptr;
        };
        return;
    }
    m_timer.setSingleShot(true);
    // curl asks for steps of 0 or 1 ms between connecting, sending and reading: a coarse timer would add
    // milliseconds to every request (a third of a loopback crawl's time).
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { action(CURL_SOCKET_TIMEOUT, 0); });
    const bool set = curl::multi_setopt(m_multi.get(), CURLMOPT_SOCKETFUNCTION, &CurlMultiDriver::socketCallback) == CURLM_OK
        && curl::multi_setopt(m_multi.get(), CURLMOPT_SOCKETDATA, this) == CURLM_OK
        && curl::multi_setopt(m_multi.get(), CURLMOPT_TIMERFUNCTION, &CurlMultiDriver::timerCallback) == CURLM_OK
        && curl::multi_setopt(m_multi.get(), CURLMOPT_TIMERDATA, this) == CURLM_OK;
    if (!set)
        m_multi.reset(); // a driver that cannot be called back would never finish a transfer
}

CurlMultiDriver::~CurlMultiDriver()
{
    if (m_unregisterWake)
        m_unregisterWake(); // before the handle goes: a kill may be calling curl_multi_wakeup on it
    // Cleanup may still call the socket and timer callbacks, which need the members alive. The
    // notifiers are children and go with the QObject.
    m_multi.reset();
}

bool CurlMultiDriver::add(CURL *easy)
{
    return m_multi && curl::multi_add_handle(m_multi.get(), easy) == CURLM_OK;
}

void CurlMultiDriver::remove(CURL *easy)
{
    if (m_multi)
        curl::multi_remove_handle(m_multi.get(), easy);
}

void CurlMultiDriver::addClient(Client *client)
{
    if (std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end())
        m_clients.push_back(client);
}

void CurlMultiDriver::removeClient(Client *client)
{
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
}

// Both callbacks run inside libcurl: nothing may be thrown through it. A failure to watch a socket ends
// the transfers (curl treats -1 as an error), which then report their failure as usual.
int CurlMultiDriver::socketCallback(CURL *, curl_socket_t socket, int what, void *driver, void *)
{
    try {
        auto *self = static_cast<CurlMultiDriver *>(driver);
        if (what == CURL_POLL_REMOVE)
            self->unwatch(socket);
        else
            self->watch(socket, what);
        return 0;
    } catch (...) {
        return -1;
    }
}

int CurlMultiDriver::timerCallback(CURLM *, long timeoutMs, void *driver)
{
    try {
        auto *self = static_cast<CurlMultiDriver *>(driver);
        if (timeoutMs < 0)
            self->m_timer.stop();
        else
            self->m_timer.start(int(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
        return 0;
    } catch (...) {
        return -1;
    }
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
    curl::multi_socket_action(m_multi.get(), socket, flags, &running);
    collectDone();
}

void CurlMultiDriver::collectDone()
{
    int left = 0;
    while (CURLMsg *message = curl::multi_info_read(m_multi.get(), &left)) {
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

void CurlMultiDriver::perform()
{
    if (!m_multi)
        return;
    int running = 0;
    curl::multi_perform(m_multi.get(), &running);
    collectDone();
}

bool CurlMultiDriver::serviceClients()
{
    bool any = false;
    // Handlers may add and remove clients: walk a copy, skipping those gone meanwhile.
    const std::vector<Client *> clients = m_clients;
    for (Client *client : clients) {
        if (std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end())
            continue;
        if (client->msUntilDue() == 0) {
            any = true;
            client->serviceDue();
        }
    }
    return any;
}

int CurlMultiDriver::msUntilNextDue() const
{
    int next = -1;
    for (const Client *client : m_clients) {
        const int due = client->msUntilDue();
        if (due >= 0 && (next < 0 || due < next))
            next = due;
    }
    return next;
}

bool CurlMultiDriver::serve(int waitMs)
{
    if (!m_servedByRun || m_serving)
        return false;
    const std::shared_ptr<CurlMultiDriver> keep = shared_from_this(); // a handler may drop the last socket
    m_serving = true;
    struct Reset { bool &flag; ~Reset() { flag = false; } } reset{m_serving};
    perform();
    if (serviceClients() || waitMs <= 0)
        return true;
    if (!m_multi)
        return false; // nothing to poll: the caller waits on its own
    const int due = msUntilNextDue();
    const int timeout = due >= 0 ? qMin(due, waitMs) : waitMs;
    {
        // Only the multi handle is touched while unlocked; this thread alone uses it, and a kill only
        // calls curl_multi_wakeup, which may come from any thread.
        CooperativeLock::Unlocked unlocked;
        curl::multi_poll(m_multi.get(), nullptr, 0, timeout, nullptr);
    }
    Thread::EndIfKilled();
    perform();
    serviceClients();
    return true;
}

} // namespace platform
