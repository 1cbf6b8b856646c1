#include "HTTPSocketZorp.h"

HTTPSocketZorp::HTTPSocketZorp(QObject *parent)
    : platform::HTTPSocket(parent)
{
}

HTTPSocketZorp::~HTTPSocketZorp()
{
    if (!WillBeDestroyed)
        HTTPSocketZorp::CloseZorp();
}

void HTTPSocketZorp::CloseZorp()
{
    WillBeDestroyed = true;
    if (IsConnected())
        Disconnect();
    Close();
}

bool HTTPSocketZorp::AuthenticationRequired(const platform::InternetHeaders &, QString &, QString &) { return false; }
void HTTPSocketZorp::Connected() { emit connected(); }
void HTTPSocketZorp::DownloadComplete(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                                      const platform::FolderItem &file)
{
    emit downloadCompleted(url, httpStatus, headers, file);
}
void HTTPSocketZorp::Error(int code) { emit errorOccurred(code); }
void HTTPSocketZorp::HeadersReceived(const platform::InternetHeaders &headers, int httpStatus)
{
    emit headersReceived(headers, httpStatus);
}
void HTTPSocketZorp::PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                                  const QByteArray &content)
{
    emit pageReceived(url, httpStatus, headers, content);
}
void HTTPSocketZorp::ReceiveProgress(qint64 bytesReceived, qint64 totalBytes, const QByteArray &newData)
{
    emit progressReceived(bytesReceived, totalBytes, newData);
}
bool HTTPSocketZorp::SendProgress(qint64, qint64) { return false; }

void HTTPSocketZorp::Event_Connected()
{
    if (!WillBeDestroyed)
        Connected();
}

void HTTPSocketZorp::Event_DownloadComplete(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                                            const platform::FolderItem &file)
{
    if (!WillBeDestroyed)
        DownloadComplete(url, httpStatus, headers, file);
}

bool HTTPSocketZorp::Event_AuthenticationRequired(const QString &, const platform::InternetHeaders &headers,
                                                  QString &name, QString &password)
{
    return !WillBeDestroyed && AuthenticationRequired(headers, name, password);
}

void HTTPSocketZorp::Event_Error(int code)
{
    if (!WillBeDestroyed)
        Error(code);
}

void HTTPSocketZorp::Event_HeadersReceived(const platform::InternetHeaders &headers, int httpStatus)
{
    if (!WillBeDestroyed)
        HeadersReceived(headers, httpStatus);
}

void HTTPSocketZorp::Event_PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                                        const QByteArray &content)
{
    if (!WillBeDestroyed)
        PageReceived(url, httpStatus, headers, content);
}

void HTTPSocketZorp::Event_ReceiveProgress(qint64 bytesReceived, qint64 totalBytes, const QByteArray &newData)
{
    if (!WillBeDestroyed)
        ReceiveProgress(bytesReceived, totalBytes, newData);
}

bool HTTPSocketZorp::Event_SendProgress(qint64 bytesSent, qint64 bytesLeft)
{
    return !WillBeDestroyed && SendProgress(bytesSent, bytesLeft);
}
