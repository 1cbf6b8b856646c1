#pragma once

#include "InternetHeaders.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

class FolderItem;

// The framework's HTTP socket, plain and TLS, over libcurl's multi interface (one shared multi handle
// per thread). One request at a time: a new Get or GetHeaders abandons the one under way, whose
// remaining events are dropped. A socket is used and destroyed on the thread that made it.
//
// Results arrive as events on that thread, never inside the call that started the request, so a handler
// may start the next request, disconnect or destroy the socket. On the main thread they come from the Qt
// event loop. A socket made in a Thread run gets them at the run's yield points (Thread::YieldToNext) and
// while it waits (Thread::Sleep, platform::waitUntil), never from inside one of its own handlers; a kill
// of the run ends such a wait. Each event is a protected virtual `Event_...` method; a subclass
// overrides the ones it handles. No event reaches an object after its destruction has begun.
//
// Safety: no automatic redirects; certificates and host names are always verified (a failure is an
// Error event); no proxy unless one is set here (proxy variables of the environment are ignored); every
// request ends within the idle time-out once the server goes silent, so none hangs for ever; a body
// larger than its limit ends the request with Error(kLostConnection), LastErrorText saying why.
class HTTPSocket : public QObject
{
    Q_OBJECT

public:
    // The framework's socket error codes, as given to Event_Error.
    static constexpr int kOpenDriverError = 100;     // the transfer library could not start
    static constexpr int kOpenConnectionError = 101; // refused at the protocol level: bad URL, TLS or certificate failure
    static constexpr int kLostConnection = 102;      // the connection broke, or the server went silent
    static constexpr int kNameResolutionError = 103;
    static constexpr int kAddressInUseError = 105;
    static constexpr int kInvalidStateError = 106;   // the reply file could not be written
    static constexpr int kInvalidPortError = 107;
    static constexpr int kCouldNotConnect = 22;      // nobody answered on that address and port

    static constexpr int kDefaultIdleTimeout = 60000; // ms
    static constexpr qint64 kDefaultMaximumBodySize = qint64(64) << 20; // bytes of a body kept in memory
    static constexpr qint64 kDefaultMaximumFileSize = qint64(4) << 30;  // bytes of a body written to a file

    explicit HTTPSocket(QObject *parent = nullptr);
    ~HTTPSocket() override;
    Q_DISABLE_COPY_MOVE(HTTPSocket)

    // Asynchronous GET. The body arrives in Event_PageReceived, or is written to `file` (replaced only
    // when the transfer completes) followed by Event_DownloadComplete.
    void Get(const QString &url);
    void Get(const QString &url, const FolderItem &file);
    // Asynchronous POST of `body` with the given Content-Type; the reply arrives as for Get into memory.
    // No "Expect: 100-continue" round: the body follows the head at once.
    void Post(const QString &url, const QByteArray &body, const QString &contentType);
    // HEAD: only Event_HeadersReceived follows (after Event_Connected).
    void GetHeaders(const QString &url);
    // End the request under way without any further event.
    void Disconnect();
    // As Disconnect; also forgets the last reply.
    void Close();
    // From Event_Connected until the request ends.
    bool IsConnected() const;

    // Sent with every following request; a header of the same name is replaced.
    void SetRequestHeader(const QString &name, const QString &value);
    void ClearRequestHeaders();
    const InternetHeaders &RequestHeaders() const;

    // TLS. When Secure is false the URL's own scheme decides ("https://" still verifies); when true the
    // request is made over TLS whatever the scheme says.
    bool Secure() const;
    void SetSecure(bool secure);
    int ConnectionType() const;                      // kept for the framework; TLS 1.2 or later is required
    void SetConnectionType(int type);
    // The port used when the URL names none. Port() is the port of the request under way or last made;
    // a port set with SetPort is replaced by the next request's.
    int DefaultPort() const;
    void SetDefaultPort(int port);
    int Port() const;
    void SetPort(int port);
    QString HTTPProxyAddress() const;                // empty: no proxy
    void SetHTTPProxyAddress(const QString &address);
    int HTTPProxyPort() const;
    void SetHTTPProxyPort(int port);
    // A PEM file of trusted certificates used in place of the system's store (tests, pinned servers).
    void SetCertificateAuthorityFile(const QString &path);

    // Connection phase limit in ms (0: the transfer library's own, minutes); reported as Event_TimedOut.
    void SetConnectTimeout(int milliseconds);
    // The longest silence in ms before a request is given up (0: never); reported as Event_TimedOut.
    int IdleTimeout() const;
    void SetIdleTimeout(int milliseconds);
    // The largest body accepted, in bytes, for Get into memory and into a file (0: no limit). A reply
    // that announces more is refused before its body; one that sends more is cut off at the limit.
    qint64 MaximumBodySize() const;
    void SetMaximumBodySize(qint64 bytes);
    qint64 MaximumFileSize() const;
    void SetMaximumFileSize(qint64 bytes);

    // Whether Event_ReceiveProgress carries the new bytes (the default) or only the counts, with an
    // empty newData: a receiver that only shows progress spares a copy of every piece of the body.
    bool ReceiveProgressData() const;
    void SetReceiveProgressData(bool withBytes);
    // Called with each piece of the body as it arrives, in order, before it is written or kept, with no
    // copy made: for work that needs every byte (a running digest). It runs inside the transfer, on the
    // socket's thread: it must not call the socket nor throw. It sees exactly the bytes that progress
    // events report (a body held back during an authentication round only once it is final); a request
    // that a time-out, Disconnect or a new request ends may have shown it a part of its body. Empty: none.
    using BodyReader = std::function<void(const char *data, qsizetype length)>;
    void SetBodyReader(BodyReader reader);

    // Of the request under way or last made.
    QString RemoteAddress() const;                   // the answering server's IP, "" before connecting
    int HTTPStatusCode() const;                      // 0 before headers arrived
    const InternetHeaders &ResponseHeaders() const;
    int LastErrorCode() const;                       // 0, or the code of the last Event_Error
    QString LastErrorText() const;                   // the transfer library's reason, for logs
    bool ReplyTooLarge() const;                      // the request ended because the body passed its limit

protected:
    virtual void Event_Connected() {}
    virtual void Event_Error(int code) {}
    // The connect or idle time-out ended the request; by default this is Event_Error(kLostConnection).
    virtual void Event_TimedOut();
    virtual void Event_HeadersReceived(const platform::InternetHeaders &headers, int httpStatus) {}
    virtual void Event_PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                                    const QByteArray &content) {}
    virtual void Event_DownloadComplete(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                                        const platform::FolderItem &file) {}
    // totalBytes is the announced length, or -1 when the server gave none.
    virtual void Event_ReceiveProgress(qint64 bytesReceived, qint64 totalBytes, const QByteArray &newData) {}
    // Raised only for requests with a body to send; GET and HEAD have none (not raised for Post either).
    virtual bool Event_SendProgress(qint64 bytesSent, qint64 bytesLeft) { return false; }
    // A 401 (407) answer with a challenge. Return true with a name and password to repeat the request
    // with them; false delivers the answer itself (Event_HeadersReceived with 401 or 407 and so on).
    virtual bool Event_AuthenticationRequired(const QString &realm, const platform::InternetHeaders &headers,
                                              QString &name, QString &password) { return false; }
    virtual bool Event_ProxyAuthenticationRequired(const QString &realm, const platform::InternetHeaders &headers,
                                                   QString &name, QString &password) { return false; }

private:
    class Private;
    friend class Private;
    friend class CurlMultiDriver;
    std::unique_ptr<Private> const d;
};

} // namespace platform
