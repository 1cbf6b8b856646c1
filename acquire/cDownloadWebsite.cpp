/*
 * Starts one request at a time on the base socket and follows it to its end. GetPage raises the
 * busy flag and notes the row, address and target; each override for an outcome calls its base
 * first and lowers the flag last, so what runs inside the base call still finds the downloader
 * busy.
 */
#include "cDownloadWebsite.h"

cDownloadWebsite::cDownloadWebsite(QObject *parent)
    : TimeOutSecureSocket(parent)
{
    SetIdleTimeout(kDefaultStallMs);
    SetReceiveProgressData(false); // the rows show counts; the page comes whole in PageReceived
}

void cDownloadWebsite::GetPage(const QString &url, const platform::FolderItem &file, int timeoutMs, int row)
{
    if (IsConnected())
        Disconnect();
    m_busy = true;
    m_tooLarge = false;
    currentURL = url;
    listID = row;
    m_target = file;
    // The empty item names no file for the socket to write: the body comes through PageReceived,
    // and m_target is only kept for targetFile().
    Get(url, platform::FolderItem(), timeoutMs);
}

bool cDownloadWebsite::AuthenticationRequired(const platform::InternetHeaders &, QString &, QString &)
{
    // No credentials: the socket then delivers the 401 itself, so the downloader stays busy until that.
    return false;
}

void cDownloadWebsite::DownloadComplete(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                                        const platform::FolderItem &file)
{
    TimeOutSecureSocket::DownloadComplete(url, httpStatus, headers, file);
    m_busy = false;
}

void cDownloadWebsite::Error(int code)
{
    // Set before the base call, so that a handler run by it can already ask
    // lastErrorWasTooLarge(). The case is told by the start of the error text alone, so the
    // socket's wording and this one must stay the same.
    m_tooLarge = LastErrorText().startsWith(QLatin1String("the reply is larger than the limit"));
    TimeOutSecureSocket::Error(code);
    m_busy = false;
}

void cDownloadWebsite::PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                                    const QByteArray &content)
{
    TimeOutSecureSocket::PageReceived(url, httpStatus, headers, content);
    m_busy = false;
}

void cDownloadWebsite::TimedOut()
{
    TimeOutSecureSocket::TimedOut();
    m_busy = false;
}
