#pragma once

#include <platform/FolderItem.h>
#include <platform/HTTPSocket.h>

// The HTTP socket every request of the system goes through: it passes each event of the framework
// socket on as its own, until CloseZorp silences it for the rest of its life, so that a window that is
// closing or a transfer the user stopped never hears a late event.
//
// A subclass handles an event by overriding its protected virtual; an owner that does not subclass
// connects to the signal that each void event emits by default.
class HTTPSocketZorp : public platform::HTTPSocket
{
    Q_OBJECT

public:
    explicit HTTPSocketZorp(QObject *parent = nullptr);
    // Closes the socket unless CloseZorp already did, raising nothing.
    ~HTTPSocketZorp() override;

    // Silence the socket for good, then disconnect and close it.
    virtual void CloseZorp();

signals:
    void connected();
    void errorOccurred(int code);
    void headersReceived(const platform::InternetHeaders &headers, int httpStatus);
    void pageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                      const QByteArray &content);
    void downloadCompleted(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                           const platform::FolderItem &file);
    void progressReceived(qint64 bytesReceived, qint64 totalBytes, const QByteArray &newData);

protected:
    // The socket's own events. The realm of a challenge is not passed on.
    virtual bool AuthenticationRequired(const platform::InternetHeaders &headers, QString &name, QString &password);
    virtual void Connected();
    virtual void DownloadComplete(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                                  const platform::FolderItem &file);
    virtual void Error(int code);
    virtual void HeadersReceived(const platform::InternetHeaders &headers, int httpStatus);
    virtual void PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                              const QByteArray &content);
    virtual void ReceiveProgress(qint64 bytesReceived, qint64 totalBytes, const QByteArray &newData);
    virtual bool SendProgress(qint64 bytesSent, qint64 bytesLeft);

    // The relay of the framework events: nothing passes once the socket is silent.
    void Event_Connected() override;
    void Event_DownloadComplete(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                                const platform::FolderItem &file) override;
    bool Event_AuthenticationRequired(const QString &realm, const platform::InternetHeaders &headers, QString &name,
                                      QString &password) override;
    void Event_Error(int code) override;
    void Event_HeadersReceived(const platform::InternetHeaders &headers, int httpStatus) override;
    void Event_PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                            const QByteArray &content) override;
    void Event_ReceiveProgress(qint64 bytesReceived, qint64 totalBytes, const QByteArray &newData) override;
    bool Event_SendProgress(qint64 bytesSent, qint64 bytesLeft) override;

    bool WillBeDestroyed = false; // set by CloseZorp, never cleared
};
