#pragma once

#include <foundation/TimeOutSecureSocket.h>

#include <QString>

// One downloader of a site crawl: fetches one page for a crawl row and keeps a busy flag. The body comes
// whole, in memory (at most MaximumBodySize), so that the crawl decides from the status whether it is
// written at all, and reads its links without reading the file back. Its outcome comes once per
// GetPage, as one of the signals of its bases (pageReceived, errorOccurred, timedOut); the busy flag is
// cleared after that signal's handlers return. A stall is the socket's idle time-out: the request is
// ended and timedOut is raised, once. Main thread only.
class cDownloadWebsite final : public TimeOutSecureSocket
{
    Q_OBJECT

public:
    static constexpr int kDefaultStallMs = 20000;

    explicit cDownloadWebsite(QObject *parent = nullptr);

    // Starts one GET of url for the row whose page goes into file; timeoutMs bounds the making of the
    // connection. A request still under way is ended first, so none of its events can reach the new row.
    void GetPage(const QString &url, const platform::FolderItem &file, int timeoutMs, int listID);
    const platform::FolderItem &targetFile() const { return m_target; }

    bool isDownloading() const { return m_busy; }
    void setIsDownloading(bool busy) { m_busy = busy; }
    // Whether the last errorOccurred was a body past MaximumBodySize.
    bool lastErrorWasTooLarge() const { return m_tooLarge; }

    int listID = -1;      // the crawl row being fetched; -1 before the first GetPage
    QString currentURL;   // the address of the last request

protected:
    bool AuthenticationRequired(const platform::InternetHeaders &headers, QString &name, QString &password) override;
    void DownloadComplete(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                          const platform::FolderItem &file) override;
    void Error(int code) override;
    void PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                      const QByteArray &content) override;
    void TimedOut() override;

private:
    platform::FolderItem m_target;
    bool m_busy = false;
    bool m_tooLarge = false;
};
