#include "HTTPSocket.h"

#include "CurlLibrary.h"
#include "CurlMultiDriver.h"
#include "FolderItem.h"
#include "SafeFile.h"
#include "Thread_p.h"
#include "UnhandledException.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>


#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct EasyDeleter { void operator()(CURL *easy) const { curl::easy_cleanup(easy); } };
struct ListDeleter { void operator()(curl_slist *list) const { curl::slist_free_all(list); } };
struct UrlDeleter { void operator()(CURLU *url) const { curl::url_cleanup(url); } };

constexpr int kTimedOut = -1; // internal marker: the request ran into a time-out
// The read size of a body that goes to a file: one write and one digest step for each, a 200 MB file in
// 400 pieces rather than 12,800 (the 16 KiB default). Pages in memory keep the default.
constexpr long kFileBufferBytes = 512 * 1024;

// The framework's error code for each transfer failure; anything not listed broke the connection.
int errorCodeFor(CURLcode result)
{
    struct Row { CURLcode result; int code; };
    static constexpr Row table[] = {
        {CURLE_FAILED_INIT, HTTPSocket::kOpenDriverError},
        {CURLE_NOT_BUILT_IN, HTTPSocket::kOpenDriverError},
        {CURLE_OUT_OF_MEMORY, HTTPSocket::kOpenDriverError},
        {CURLE_UNSUPPORTED_PROTOCOL, HTTPSocket::kOpenConnectionError},
        {CURLE_URL_MALFORMAT, HTTPSocket::kOpenConnectionError},
        {CURLE_WEIRD_SERVER_REPLY, HTTPSocket::kOpenConnectionError},
        {CURLE_SSL_CONNECT_ERROR, HTTPSocket::kOpenConnectionError},
        {CURLE_PEER_FAILED_VERIFICATION, HTTPSocket::kOpenConnectionError},
        {CURLE_SSL_CERTPROBLEM, HTTPSocket::kOpenConnectionError},
        {CURLE_SSL_CIPHER, HTTPSocket::kOpenConnectionError},
        {CURLE_SSL_CACERT_BADFILE, HTTPSocket::kOpenConnectionError},
        {CURLE_SSL_ISSUER_ERROR, HTTPSocket::kOpenConnectionError},
        {CURLE_SSL_PINNEDPUBKEYNOTMATCH, HTTPSocket::kOpenConnectionError},
        {CURLE_SSL_INVALIDCERTSTATUS, HTTPSocket::kOpenConnectionError},
        {CURLE_SSL_ENGINE_NOTFOUND, HTTPSocket::kOpenConnectionError},
        {CURLE_SSL_ENGINE_SETFAILED, HTTPSocket::kOpenConnectionError},
        {CURLE_SSL_ENGINE_INITFAILED, HTTPSocket::kOpenConnectionError},
        {CURLE_USE_SSL_FAILED, HTTPSocket::kOpenConnectionError},
        {CURLE_COULDNT_RESOLVE_PROXY, HTTPSocket::kNameResolutionError},
        {CURLE_COULDNT_RESOLVE_HOST, HTTPSocket::kNameResolutionError},
        {CURLE_COULDNT_CONNECT, HTTPSocket::kCouldNotConnect},
        {CURLE_INTERFACE_FAILED, HTTPSocket::kAddressInUseError},
        {CURLE_WRITE_ERROR, HTTPSocket::kInvalidStateError},
        {CURLE_OPERATION_TIMEDOUT, kTimedOut},
    };
    for (const Row &row : table) {
        if (row.result == result)
            return row.code;
    }
    return HTTPSocket::kLostConnection;
}

// Bytes a request line may carry as they are: printable ASCII. Others (spaces, UTF-8 of non-ASCII
// characters) are percent-encoded, as browsers do; existing escapes stay as written.
QByteArray encodeForRequest(const QString &url)
{
    const QByteArray utf8 = url.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            out += '%';
            out += QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

// The scheme a challenge names, so that credentials go with the first repeated request.
long authTypeOf(const QString &challenge)
{
    const QString scheme = challenge.section(u' ', 0, 0).trimmed().toLower();
    if (scheme == QLatin1String("basic"))
        return long(CURLAUTH_BASIC);
    if (scheme == QLatin1String("digest"))
        return long(CURLAUTH_DIGEST);
    return long(CURLAUTH_ANY);
}

QString realmOf(const QString &challenge)
{
    const int at = challenge.indexOf(QStringLiteral("realm="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    QString rest = challenge.mid(at + 6).trimmed();
    if (rest.startsWith(u'"')) {
        const int end = rest.indexOf(u'"', 1);
        return end < 0 ? rest.mid(1) : rest.mid(1, end - 1);
    }
    const int end = rest.indexOf(u',');
    return end < 0 ? rest : rest.left(end).trimmed();
}

// The file a reply is written to, which appears or changes only when the transfer completes. A file
// that is there already is replaced through the safe writer, which checks every write and syncs the new
// copy before renaming it over the old one, so that no crash or full disk costs the old file. Where there is none, there is nothing to lose: the
// body goes to a temporary file beside it, renamed into place unsynced (a sync costs as much as the
// transfer on a large file), and never over a file that appeared meanwhile.
class ReplyFile final
{
public:
    ReplyFile() = default;
    ReplyFile(const ReplyFile &) = delete;
    ReplyFile &operator=(const ReplyFile &) = delete;
    ~ReplyFile() { cancel(); }

    bool open(const QString &path)
    {
        m_path = QFile::encodeName(path);
        struct stat info {};
        if (::lstat(m_path.constData(), &info) == 0 || errno != ENOENT) {
            // A link there is written through, to the file it names.
            m_replacing.emplace(linkTargetOrSelf(path));
            return m_replacing->open(QIODevice::WriteOnly);
        }
        for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
            m_temporary = m_path + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".part";
            m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            return failed();
        return true;
    }

    bool write(const char *data, qint64 length)
    {
        if (m_replacing)
            return m_replacing->write(data, length) == length;
        while (length > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(length));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return failed();
            data += n;
            length -= n;
        }
        return true;
    }

    bool commit()
    {
        if (m_replacing) {
            const bool committed = m_replacing->commit();
            m_error = m_replacing->errorText();
            m_replacing.reset();
            return committed;
        }
        if (m_fd < 0)
            return false;
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0) {
            failed();
            ::unlink(m_temporary.constData());
            return false;
        }
        int renamed = ::renameat2(AT_FDCWD, m_temporary.constData(), AT_FDCWD, m_path.constData(), RENAME_NOREPLACE);
        if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: the same check, a moment apart.
            struct stat info {};
            if (::lstat(m_path.constData(), &info) != 0 && errno == ENOENT)
                renamed = std::rename(m_temporary.constData(), m_path.constData());
            else
                errno = EEXIST;
        }
        if (renamed != 0) {
            failed();
            ::unlink(m_temporary.constData());
            return false;
        }
        return true;
    }

    void cancel()
    {
        if (m_replacing) {
            m_replacing->discard();
            m_replacing.reset();
        }
        if (m_fd >= 0) {
            ::close(std::exchange(m_fd, -1));
            ::unlink(m_temporary.constData());
        }
    }

    QString errorString() const { return m_replacing ? m_replacing->errorText() : m_error; }

private:
    bool failed()
    {
        m_error = describeSystemError(errno);
        return false;
    }

    QByteArray m_path;
    QByteArray m_temporary;
    int m_fd = -1;
    std::optional<SafeFile> m_replacing;
    QString m_error;
};

} // namespace

class HTTPSocket::Private final : public CurlMultiDriver::Client
{
public:
    enum class Mode { Memory, File, HeadersOnly };

    struct Pending {
        enum class Kind { Connected, Headers, Progress, Done, Error, TimedOut, Authenticate, ProxyAuthenticate };
        Pending(Kind k, quint64 r, int c = 0) : kind(k), request(r), code(c) {}
        Kind kind;
        quint64 request;
        int code = 0;            // HTTP status or error code
        qint64 received = 0;
        qint64 total = -1;
        // New bytes of a Progress event: kept here when the body goes to a file; in memory the body is
        // held once, in m_body, and the event names its range [from, received).
        QByteArray data;
        qint64 from = 0;
        InternetHeaders headers;
        QString realm;
    };

    explicit Private(HTTPSocket *owner)
        : q(owner)
        , m_servedByRun(detail::currentRunControl() != nullptr)
    {
        if (m_servedByRun) {
            // Made in a run: no Qt loop here, the run serves the socket at its yields and waits.
            m_driver = CurlMultiDriver::forThisThread();
            m_driver->addClient(this);
            return;
        }
        m_idle.setSingleShot(true);
        QObject::connect(&m_idle, &QTimer::timeout, q, [this] {
            // Data came after the timer was set: it runs on for the rest of the silence.
            const qint64 silent = m_lastActivity.elapsed();
            if (m_easy && silent < m_idleMs) {
                m_idle.start(int(m_idleMs - silent));
                return;
            }
            idleTimedOut();
        });
    }

    ~Private()
    {
        abandon();
        if (m_servedByRun)
            m_driver->removeClient(this);
    }

    // A run's driver asks for these.
    int msUntilDue() const override
    {
        if (!m_queue.empty())
            return 0;
        if (!m_easy || m_idleMs <= 0 || m_idleDeadline.isForever())
            return -1;
        return int(qMax<qint64>(0, m_idleDeadline.remainingTime()));
    }
    void serviceDue() override
    {
        if (m_easy && m_idleMs > 0 && m_idleDeadline.hasExpired())
            idleTimedOut();
        deliver(); // may destroy this
    }

    void start(const QString &url, Mode mode, const FolderItem *file, bool withCredentials);
    // Stops the transfer under way; `dropQueued` also forgets the events not yet delivered.
    void abandon(bool dropQueued = true);
    void finish(CURLcode result);
    void enqueue(Pending event);
    void deliver();
    void dispatch(Pending &event);
    void idleTimedOut();
    void touch()
    {
        if (m_idleMs <= 0 || !m_easy)
            return;
        if (m_servedByRun) {
            m_idleDeadline.setRemainingTime(m_idleMs);
            return;
        }
        // Every header line and piece of the body comes here: the time is noted, and the timer is set
        // only when it is not running (restarting it each time cost a crawl 6% of its main thread).
        m_lastActivity.start();
        if (!m_idle.isActive())
            m_idle.start(m_idleMs);
    }
    void stopIdle()
    {
        m_idle.stop();
        m_idleDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    }
    qint64 bodyLimit() const { return m_mode == Mode::File ? m_maxFile : m_maxBody; }

    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    static int onConnected(void *self, char *primaryIp, char *localIp, int primaryPort, int localPort);
    size_t header(const char *data, size_t length);
    size_t body(const char *data, size_t length);
    static void onDone(CURL *easy, CURLcode result);

    HTTPSocket *const q;
    const bool m_servedByRun;                           // made in a Thread run, served by it
    std::shared_ptr<CurlMultiDriver> m_driver;
    std::unique_ptr<CURL, EasyDeleter> m_easy;          // the request under way, or none
    std::unique_ptr<curl_slist, ListDeleter> m_headerList; // lives as long as m_easy uses it
    std::optional<ReplyFile> m_saveFile;
    QTimer m_idle;                                      // idle time-out on a thread with a Qt loop
    QElapsedTimer m_lastActivity;                       // since the last data, with m_idle
    QDeadlineTimer m_idleDeadline{QDeadlineTimer::Forever}; // the same in a run
    std::deque<Pending> m_queue;
    bool m_deliveryPosted = false;
    quint64 m_request = 0;                              // id of the current request; stale events are dropped

    // Settings.
    InternetHeaders m_requestHeaders;
    bool m_secure = false;
    int m_connectionType = 0;
    int m_port = 0;
    int m_defaultPort = 80;
    QString m_proxyAddress;
    int m_proxyPort = 0;
    QString m_caFile;
    int m_connectMs = 0;
    int m_idleMs = kDefaultIdleTimeout;
    qint64 m_maxBody = kDefaultMaximumBodySize;
    qint64 m_maxFile = kDefaultMaximumFileSize;
    bool m_progressData = true;
    BodyReader m_bodyReader;

    // The request under way or last made.
    QString m_url;
    Mode m_mode = Mode::Memory;
    std::optional<QByteArray> m_postBody;               // set: the request is a POST of these bytes
    QString m_postType;
    FolderItem m_file;
    QString m_user, m_password, m_proxyUser, m_proxyPassword;
    long m_authType = CURLAUTH_ANY;
    long m_proxyAuthType = CURLAUTH_ANY;
    bool m_triedCredentials = false;
    bool m_triedProxyCredentials = false;
    // A 401 (407) that came although credentials were given: curl may still answer it with another
    // round, so it is delivered only if it turns out to be the final reply.
    std::optional<Pending> m_heldHeaders;
    bool m_connected = false;
    QString m_remoteAddress;
    int m_status = 0;
    InternetHeaders m_responseHeaders;
    QList<QPair<QString, QString>> m_incoming;          // header lines of the reply being read
    QByteArray m_body;
    qint64 m_received = 0;
    int m_lastError = 0;
    QString m_lastErrorText;
    bool m_tooLarge = false;                            // the body passed its limit
    std::exception_ptr m_callbackFailure;               // thrown inside a curl callback, carried out of it
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

void HTTPSocket::Private::start(const QString &url, Mode mode, const FolderItem *file, bool withCredentials)
{
    abandon();
    ++m_request;
    m_url = url;
    m_mode = mode;
    m_file = file ? *file : FolderItem();
    if (!withCredentials) {
        m_user.clear();
        m_password.clear();
        m_proxyUser.clear();
        m_proxyPassword.clear();
        m_triedCredentials = m_triedProxyCredentials = false;
    }
    m_remoteAddress.clear();
    m_status = 0;
    m_responseHeaders.DeleteAllHeaders();
    m_incoming.clear();
    m_body.clear();
    m_received = 0;
    m_lastError = 0;
    m_lastErrorText.clear();
    m_tooLarge = false;
    m_callbackFailure = nullptr;
    m_errorBuffer[0] = '\0';

    auto fail = [this](int code, const QString &why) {
        m_easy.reset();
        m_saveFile.reset();
        m_lastError = code;
        m_lastErrorText = why;
        enqueue({Pending::Kind::Error, m_request, code});
    };

    // The scheme: TLS when asked for, else the URL's own.
    QString full = url.trimmed();
    if (!full.contains(QStringLiteral("://")))
        full.prepend(QStringLiteral("http://"));
    if (!curl::load()) {
        fail(kOpenDriverError, curl::loadError());
        return;
    }
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl::url());
    if (!parsed) {
        fail(kOpenDriverError, QStringLiteral("curl_url failed"));
        return;
    }
    const CURLUcode parseResult = curl::url_set(parsed.get(), CURLUPART_URL, encodeForRequest(full).constData(),
                                               CURLU_NON_SUPPORT_SCHEME);
    if (parseResult == CURLUE_BAD_PORT_NUMBER) {
        fail(kInvalidPortError, QStringLiteral("invalid port"));
        return;
    }
    if (parseResult != CURLUE_OK) {
        fail(kOpenConnectionError, QStringLiteral("malformed URL"));
        return;
    }
    char *schemeText = nullptr;
    if (curl::url_get(parsed.get(), CURLUPART_SCHEME, &schemeText, 0) != CURLUE_OK) {
        fail(kOpenConnectionError, QStringLiteral("malformed URL"));
        return;
    }
    const QString scheme = QString::fromLatin1(schemeText).toLower();
    curl::free(schemeText);
    const bool tls = m_secure || scheme == QLatin1String("https");
    if (!m_secure && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        fail(kOpenConnectionError, QStringLiteral("unsupported scheme ") + scheme);
        return;
    }
    if (curl::url_set(parsed.get(), CURLUPART_SCHEME, tls ? "https" : "http", 0) != CURLUE_OK) {
        fail(kOpenDriverError, QStringLiteral("curl_url_set failed for the scheme"));
        return;
    }

    char *portText = nullptr;
    int port = 0;
    if (curl::url_get(parsed.get(), CURLUPART_PORT, &portText, 0) == CURLUE_OK) {
        port = QByteArray(portText).toInt();
        curl::free(portText);
    } else if (tls && !m_secure) {
        port = 443; // a plain socket asked for an "https://" URL: its default port, not ours
    } else {
        port = m_defaultPort > 0 ? m_defaultPort : (tls ? 443 : 80);
    }
    if (port < 1 || port > 65535) {
        fail(kInvalidPortError, QStringLiteral("invalid port"));
        return;
    }
    m_port = port;
    if (curl::url_set(parsed.get(), CURLUPART_PORT, QByteArray::number(port).constData(), 0) != CURLUE_OK) {
        fail(kInvalidPortError, QStringLiteral("invalid port"));
        return;
    }
    char *finalUrl = nullptr;
    if (curl::url_get(parsed.get(), CURLUPART_URL, &finalUrl, 0) != CURLUE_OK) {
        fail(kOpenConnectionError, QStringLiteral("malformed URL"));
        return;
    }
    const QByteArray requestUrl(finalUrl);
    curl::free(finalUrl);

    if (mode == Mode::File) {
        if (m_file.isNull()) {
            fail(kInvalidStateError, QStringLiteral("no file given"));
            return;
        }
        m_saveFile.emplace();
        if (!m_saveFile->open(m_file.NativePath())) {
            fail(kInvalidStateError, m_saveFile->errorString());
            return;
        }
    }

    if (!m_driver)
        m_driver = CurlMultiDriver::forThisThread();
    m_driver->setDoneHandler(&Private::onDone);
    m_easy.reset(curl::easy_init());
    if (!m_easy) {
        fail(kOpenDriverError, QStringLiteral("curl_easy_init failed"));
        return;
    }
    CURL *e = m_easy.get();
    // Every option is needed for the request to be what it claims (verified, no redirects, bounded):
    // one that does not take ends the request before it starts.
    CURLoption refused = CURLOPT_LASTENTRY;
    auto set = [e, &refused](CURLoption option, auto value) {
        if (refused == CURLOPT_LASTENTRY && curl::easy_setopt(e, option, value) != CURLE_OK)
            refused = option;
    };
    set(CURLOPT_URL, requestUrl.constData());
    set(CURLOPT_PRIVATE, static_cast<void *>(this));
    set(CURLOPT_ERRORBUFFER, static_cast<char *>(m_errorBuffer));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Connections are kept by the thread's multi handle and reused for the next request to the same host
    // where the server allows it (HTTP/1.1 without "Connection: close"); see CurlMultiDriver. libcurl
    // reuses only a connection whose reply was read to its end, with the same proxy and TLS settings, and
    // retries once on a fresh one when a kept connection turns out closed. Connected comes for each
    // request, on a new or a reused connection, just before the request is sent.
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    const QByteArray caFile = m_caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        set(CURLOPT_CAINFO, caFile.constData());
    const QByteArray proxy = m_proxyAddress.isEmpty()
        ? QByteArray() : (m_proxyAddress + u':' + QString::number(m_proxyPort > 0 ? m_proxyPort : 80)).toUtf8();
    set(CURLOPT_PROXY, proxy.constData()); // "" also ignores the environment's proxies
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (m_connectMs > 0)
        set(CURLOPT_CONNECTTIMEOUT_MS, long(m_connectMs));
    if (mode == Mode::HeadersOnly) {
        set(CURLOPT_NOBODY, 1L);
    } else if (bodyLimit() > 0) {
        // An announced length past the limit is refused before any byte of the body arrives.
        set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(bodyLimit()));
    }
    m_heldHeaders.reset();
    if (!m_user.isEmpty() || !m_password.isEmpty()) {
        set(CURLOPT_HTTPAUTH, m_authType);
        set(CURLOPT_USERNAME, m_user.toUtf8().constData());
        set(CURLOPT_PASSWORD, m_password.toUtf8().constData());
    }
    if (!m_proxyUser.isEmpty() || !m_proxyPassword.isEmpty()) {
        set(CURLOPT_PROXYAUTH, m_proxyAuthType);
        set(CURLOPT_PROXYUSERNAME, m_proxyUser.toUtf8().constData());
        set(CURLOPT_PROXYPASSWORD, m_proxyPassword.toUtf8().constData());
    }
    QStringList lines;
    for (int i = 0; i < m_requestHeaders.Count(); ++i)
        lines.append(m_requestHeaders.Name(i) + QStringLiteral(": ") + m_requestHeaders.Value(i));
    if (m_postBody && mode == Mode::Memory) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_postBody->size()));
        set(CURLOPT_COPYPOSTFIELDS, m_postBody->constData()); // curl's own copy: the request outlives no buffer of ours
        lines.append(QStringLiteral("Content-Type: ") + m_postType);
        lines.append(QStringLiteral("Expect:"));
    }
    curl_slist *list = nullptr;
    for (const QString &text : std::as_const(lines)) {
        const QByteArray line = text.toUtf8();
        curl_slist *grown = curl::slist_append(list, line.constData());
        if (!grown) {
            curl::slist_free_all(list);
            fail(kOpenDriverError, QStringLiteral("out of memory for the request headers"));
            return;
        }
        list = grown;
    }
    m_headerList.reset(list);
    set(CURLOPT_HTTPHEADER, m_headerList.get());
    set(CURLOPT_HEADERFUNCTION, &Private::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void *>(this));
    set(CURLOPT_WRITEFUNCTION, &Private::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void *>(this));
    if (mode == Mode::File)
        set(CURLOPT_BUFFERSIZE, kFileBufferBytes);
    set(CURLOPT_PREREQFUNCTION, &Private::onConnected);
    set(CURLOPT_PREREQDATA, static_cast<void *>(this));
    if (refused != CURLOPT_LASTENTRY) {
        m_headerList.reset();
        fail(kOpenDriverError, QStringLiteral("the transfer library refused option %1").arg(int(refused)));
        return;
    }

    if (!m_driver->add(e)) {
        fail(kOpenDriverError, QStringLiteral("curl_multi_add_handle failed"));
        return;
    }
    touch();
}

void HTTPSocket::Private::abandon(bool dropQueued)
{
    stopIdle();
    if (dropQueued)
        m_queue.clear();
    m_connected = false;
    if (m_easy) {
        m_driver->remove(m_easy.get());
        m_easy.reset();
    }
    m_headerList.reset();
    if (m_saveFile) {
        m_saveFile->cancel();
        m_saveFile.reset();
    }
}

void HTTPSocket::Private::onDone(CURL *easy, CURLcode result)
{
    void *self = nullptr;
    curl::easy_getinfo(easy, CURLINFO_PRIVATE, &self);
    static_cast<Private *>(self)->finish(result);
}

void HTTPSocket::Private::finish(CURLcode result)
{
    stopIdle();
    m_connected = false;
    if (m_easy) {
        m_driver->remove(m_easy.get());
        m_easy.reset();
    }
    m_headerList.reset();

    int code = result == CURLE_OK ? 0 : errorCodeFor(result);
    if (m_tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        m_tooLarge = true;
        code = kLostConnection;
        m_lastErrorText = QStringLiteral("the reply is larger than the limit of %1 bytes").arg(bodyLimit());
    }
    if (m_callbackFailure) {
        // Carried out of the callback that threw: the request fails, and the fault reaches the crash report.
        code = kLostConnection;
        m_lastErrorText = QStringLiteral("internal failure: ") + describeException(m_callbackFailure);
        reportUnhandledException(std::exchange(m_callbackFailure, nullptr));
    }
    if (code == 0 && m_saveFile && m_heldHeaders && !m_saveFile->write(m_body.constData(), m_body.size()))
        code = kInvalidStateError;
    if (code == 0 && m_saveFile && !m_saveFile->commit()) {
        code = kInvalidStateError;
        m_lastErrorText = m_saveFile->errorString();
    }
    if (m_saveFile && code != 0)
        m_saveFile->cancel();
    m_saveFile.reset();

    if (code == kTimedOut) {
        m_lastError = kLostConnection;
        m_lastErrorText = QString::fromUtf8(m_errorBuffer);
        enqueue({Pending::Kind::TimedOut, m_request});
    } else if (code != 0) {
        m_lastError = code;
        if (m_lastErrorText.isEmpty())
            m_lastErrorText = QString::fromUtf8(m_errorBuffer[0] ? m_errorBuffer : curl::easy_strerror(result));
        enqueue({Pending::Kind::Error, m_request, code});
    } else {
        if (m_heldHeaders) {
            enqueue(std::move(*m_heldHeaders));
            m_heldHeaders.reset();
            if (!m_body.isEmpty()) {
                Pending progress{Pending::Kind::Progress, m_request};
                progress.received = m_received;
                progress.total = m_received;
                if (m_bodyReader)
                    m_bodyReader(m_body.constData(), m_body.size());
                if (m_mode == Mode::File)
                    progress.data = std::exchange(m_body, {}); // already written to the file
                enqueue(std::move(progress));
            }
        }
        if (m_mode == Mode::HeadersOnly)
            return;
        Pending done{Pending::Kind::Done, m_request, m_status};
        done.headers = m_responseHeaders;
        enqueue(std::move(done)); // the body stays in m_body until it is delivered

    }
}

void HTTPSocket::Private::idleTimedOut()
{
    if (!m_easy)
        return;
    const quint64 request = m_request;
    abandon(false); // what arrived before the silence is still delivered, then TimedOut
    m_lastError = kLostConnection;
    m_lastErrorText = QStringLiteral("no data for %1 ms").arg(m_idleMs);
    enqueue({Pending::Kind::TimedOut, request});
}

// The callbacks that libcurl calls: nothing may be thrown through its C frames. A failure is kept,
// the transfer is aborted, and finish() reports it.
size_t HTTPSocket::Private::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *d = static_cast<Private *>(self);
    try {
        return d->header(data, size * count);
    } catch (...) {
        d->m_callbackFailure = std::current_exception();
        return 0;
    }
}

size_t HTTPSocket::Private::onBody(char *data, size_t size, size_t count, void *self)
{
    auto *d = static_cast<Private *>(self);
    try {
        return d->body(data, size * count);
    } catch (...) {
        d->m_callbackFailure = std::current_exception();
        return 0;
    }
}

int HTTPSocket::Private::onConnected(void *self, char *primaryIp, char *, int, int)
{
    auto *d = static_cast<Private *>(self);
    try {
        d->touch();
        d->m_connected = true;
        d->m_remoteAddress = QString::fromLatin1(primaryIp);
        d->enqueue({Pending::Kind::Connected, d->m_request});
        return CURL_PREREQFUNC_OK;
    } catch (...) {
        d->m_callbackFailure = std::current_exception();
        return CURL_PREREQFUNC_ABORT;
    }
}

size_t HTTPSocket::Private::header(const char *data, size_t length)
{
    Private *const d = this;
    d->touch();
    const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new reply: after 100 Continue, or the next round of an authentication.
        d->m_incoming.clear();
        d->m_heldHeaders.reset();
        d->m_body.clear();
        d->m_received = 0;
        return length;
    }
    if (!line.isEmpty()) {
        const char first = data[0];
        if ((first == ' ' || first == '\t') && !d->m_incoming.isEmpty()) {
            // A folded continuation line belongs to the header before it.
            d->m_incoming.last().second += u' ' + QString::fromLatin1(line);
            return length;
        }
        const int colon = line.indexOf(':');
        if (colon > 0)
            d->m_incoming.append({QString::fromLatin1(line.left(colon)).trimmed(),
                                  QString::fromLatin1(line.mid(colon + 1)).trimmed()});
        return length;
    }

    // The blank line: this reply's headers are complete.
    long status = 0;
    curl::easy_getinfo(d->m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200)
        return length;
    d->m_status = int(status);
    d->m_responseHeaders.DeleteAllHeaders();
    for (const auto &header : std::as_const(d->m_incoming))
        d->m_responseHeaders.AppendHeader(header.first, header.second);
    Pending event{Pending::Kind::Headers, d->m_request, int(status)};
    event.headers = d->m_responseHeaders;
    const QString challenge = d->m_responseHeaders.Value(QStringLiteral("WWW-Authenticate"));
    const QString proxyChallenge = d->m_responseHeaders.Value(QStringLiteral("Proxy-Authenticate"));
    if ((status == 401 && d->m_triedCredentials) || (status == 407 && d->m_triedProxyCredentials)) {
        d->m_heldHeaders = std::move(event);
        return length;
    }
    if (status == 401 && !challenge.isEmpty()) {
        event.kind = Pending::Kind::Authenticate;
        event.realm = realmOf(challenge);
        d->m_authType = authTypeOf(challenge);
    } else if (status == 407 && !proxyChallenge.isEmpty()) {
        event.kind = Pending::Kind::ProxyAuthenticate;
        event.realm = realmOf(proxyChallenge);
        d->m_proxyAuthType = authTypeOf(proxyChallenge);
    }
    d->enqueue(std::move(event));
    return length;
}

size_t HTTPSocket::Private::body(const char *data, size_t length)
{
    touch();
    const qint64 limit = bodyLimit();
    if (limit > 0 && m_received + qint64(length) > limit) {
        m_tooLarge = true;
        return 0; // ends the transfer; finish() says why
    }
    if (m_heldHeaders) {
        // Body of a reply that may yet be replaced by the next round: kept, not reported.
        m_body.append(data, qsizetype(length));
        m_received += qint64(length);
        return length;
    }
    const qint64 from = m_received;
    if (m_bodyReader)
        m_bodyReader(data, qsizetype(length));
    if (m_saveFile) {
        if (!m_saveFile->write(data, qint64(length))) {
            m_lastErrorText = m_saveFile->errorString();
            return 0; // ends the transfer with a write error
        }
    } else {
        m_body.append(data, qsizetype(length));
    }
    m_received += qint64(length);
    curl_off_t total = -1;
    curl::easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);

    // Consecutive chunks become one event: handlers see fewer, larger progress steps.
    if (!m_queue.empty() && m_queue.back().kind == Pending::Kind::Progress && m_queue.back().request == m_request) {
        Pending &last = m_queue.back();
        last.received = m_received;
        last.total = total;
        if (m_saveFile && m_progressData)
            last.data.append(data, qsizetype(length));
        return length;
    }
    Pending event{Pending::Kind::Progress, m_request};
    event.from = from;
    event.received = m_received;
    event.total = total;
    if (m_saveFile && m_progressData)
        event.data = QByteArray(data, qsizetype(length));
    enqueue(std::move(event));
    return length;
}

void HTTPSocket::Private::enqueue(Pending event)
{
    m_queue.push_back(std::move(event));
    if (m_servedByRun)
        return; // the run's driver delivers at the run's next yield or wait
    if (m_deliveryPosted)
        return;
    m_deliveryPosted = true;
    // Posted to the socket itself: a destroyed socket takes its posted delivery with it.
    QMetaObject::invokeMethod(q, [this] { deliver(); }, Qt::QueuedConnection);
}

void HTTPSocket::Private::deliver()
{
    m_deliveryPosted = false;
    QPointer<HTTPSocket> alive(q);
    while (alive && !m_queue.empty()) {
        Pending event = std::move(m_queue.front());
        m_queue.pop_front();
        if (event.request == m_request)
            dispatch(event);
    }
}

void HTTPSocket::Private::dispatch(Pending &event)
{
    using Kind = Pending::Kind;
    switch (event.kind) {
    case Kind::Connected:
        q->Event_Connected();
        break;
    case Kind::Headers:
        q->Event_HeadersReceived(event.headers, event.code);
        break;
    case Kind::Progress:
        if (!m_progressData) {
            q->Event_ReceiveProgress(event.received, event.total, QByteArray());
        } else if (m_mode == Mode::File || m_mode == Mode::HeadersOnly) {
            q->Event_ReceiveProgress(event.received, event.total, event.data);
        } else {
            // The new bytes are a range of the one copy of the body.
            const qint64 from = qMin(event.from, qint64(m_body.size()));
            const qint64 to = qBound(from, event.received, qint64(m_body.size()));
            q->Event_ReceiveProgress(event.received, event.total, m_body.mid(qsizetype(from), qsizetype(to - from)));
        }
        break;
    case Kind::Done:
        if (m_mode == Mode::File) {
            q->Event_DownloadComplete(m_url, event.code, event.headers, m_file);
        } else {
            const QByteArray content = std::exchange(m_body, {});
            q->Event_PageReceived(m_url, event.code, event.headers, content);
        }
        break;
    case Kind::Error:
        q->Event_Error(event.code);
        break;
    case Kind::TimedOut:
        q->Event_TimedOut();
        break;
    case Kind::Authenticate:
    case Kind::ProxyAuthenticate: {
        const bool proxy = event.kind == Kind::ProxyAuthenticate;
        QString name, password;
        const quint64 request = m_request;
        QPointer<HTTPSocket> alive(q);
        const bool answered = proxy
            ? q->Event_ProxyAuthenticationRequired(event.realm, event.headers, name, password)
            : q->Event_AuthenticationRequired(event.realm, event.headers, name, password);
        if (!alive || m_request != request)
            break; // the handler started another request or destroyed the socket
        if (answered) {
            (proxy ? m_proxyUser : m_user) = name;
            (proxy ? m_proxyPassword : m_password) = password;
            (proxy ? m_triedProxyCredentials : m_triedCredentials) = true;
            const FolderItem file = m_file;
            start(m_url, m_mode, m_mode == Mode::File ? &file : nullptr, true);
        } else {
            // No credentials: the answer itself is delivered, as for any other status.
            q->Event_HeadersReceived(event.headers, event.code);
        }
        break;
    }
    }
}

// ---- HTTPSocket

HTTPSocket::HTTPSocket(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
}

HTTPSocket::~HTTPSocket() = default;

void HTTPSocket::Get(const QString &url)
{
    d->m_postBody.reset();
    d->start(url, Private::Mode::Memory, nullptr, false);
}
void HTTPSocket::Get(const QString &url, const FolderItem &file)
{
    d->m_postBody.reset();
    d->start(url, Private::Mode::File, &file, false);
}
void HTTPSocket::GetHeaders(const QString &url)
{
    d->m_postBody.reset();
    d->start(url, Private::Mode::HeadersOnly, nullptr, false);
}
void HTTPSocket::Post(const QString &url, const QByteArray &body, const QString &contentType)
{
    // Kept for an authentication round, which sends the request again.
    d->m_postBody = body;
    d->m_postType = contentType;
    d->start(url, Private::Mode::Memory, nullptr, false);
}

void HTTPSocket::Disconnect()
{
    ++d->m_request; // events already queued for the request are dropped
    d->abandon();
}

void HTTPSocket::Close()
{
    Disconnect();
    d->m_status = 0;
    d->m_responseHeaders.DeleteAllHeaders();
    d->m_remoteAddress.clear();
    d->m_body.clear();
}

bool HTTPSocket::IsConnected() const { return d->m_connected; }

void HTTPSocket::SetRequestHeader(const QString &name, const QString &value) { d->m_requestHeaders.SetHeader(name, value); }
void HTTPSocket::ClearRequestHeaders() { d->m_requestHeaders.DeleteAllHeaders(); }
const InternetHeaders &HTTPSocket::RequestHeaders() const { return d->m_requestHeaders; }

bool HTTPSocket::Secure() const { return d->m_secure; }
void HTTPSocket::SetSecure(bool secure) { d->m_secure = secure; }
int HTTPSocket::ConnectionType() const { return d->m_connectionType; }
void HTTPSocket::SetConnectionType(int type) { d->m_connectionType = type; }
int HTTPSocket::DefaultPort() const { return d->m_defaultPort; }
void HTTPSocket::SetDefaultPort(int port) { d->m_defaultPort = port; }
int HTTPSocket::Port() const { return d->m_port; }
void HTTPSocket::SetPort(int port) { d->m_port = port; }
QString HTTPSocket::HTTPProxyAddress() const { return d->m_proxyAddress; }
void HTTPSocket::SetHTTPProxyAddress(const QString &address) { d->m_proxyAddress = address; }
int HTTPSocket::HTTPProxyPort() const { return d->m_proxyPort; }
void HTTPSocket::SetHTTPProxyPort(int port) { d->m_proxyPort = port; }
void HTTPSocket::SetCertificateAuthorityFile(const QString &path) { d->m_caFile = path; }
void HTTPSocket::SetConnectTimeout(int milliseconds) { d->m_connectMs = qMax(0, milliseconds); }
int HTTPSocket::IdleTimeout() const { return d->m_idleMs; }
qint64 HTTPSocket::MaximumBodySize() const { return d->m_maxBody; }
void HTTPSocket::SetMaximumBodySize(qint64 bytes) { d->m_maxBody = qMax<qint64>(0, bytes); }
qint64 HTTPSocket::MaximumFileSize() const { return d->m_maxFile; }
void HTTPSocket::SetMaximumFileSize(qint64 bytes) { d->m_maxFile = qMax<qint64>(0, bytes); }
void HTTPSocket::SetIdleTimeout(int milliseconds) { d->m_idleMs = qMax(0, milliseconds); }
bool HTTPSocket::ReceiveProgressData() const { return d->m_progressData; }
void HTTPSocket::SetReceiveProgressData(bool withBytes) { d->m_progressData = withBytes; }
void HTTPSocket::SetBodyReader(BodyReader reader) { d->m_bodyReader = std::move(reader); }
bool HTTPSocket::ReplyTooLarge() const { return d->m_tooLarge; }

QString HTTPSocket::RemoteAddress() const { return d->m_remoteAddress; }
int HTTPSocket::HTTPStatusCode() const { return d->m_status; }
const InternetHeaders &HTTPSocket::ResponseHeaders() const { return d->m_responseHeaders; }
int HTTPSocket::LastErrorCode() const { return d->m_lastError; }
QString HTTPSocket::LastErrorText() const { return d->m_lastErrorText; }

void HTTPSocket::Event_TimedOut() { Event_Error(kLostConnection); }

} // namespace platform
