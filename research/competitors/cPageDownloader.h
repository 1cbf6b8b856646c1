#pragma once

#include <db/records/cCompetitorPageInfo.h>
#include <foundation/TimeOutSecureSocket.h>

#include <QByteArray>
#include <QPointer>
#include <QStringList>

class messenger;
struct cFoundURL;

// Fetches one competitor page at a time and answers its receiver with "CA_Done" and a filled
// cCompetitorPageInfo: the page (up to 10 redirects followed; the first status stays), optionally the
// bytes of every file it references (setting "Get_Full_Page_Size"), then the page's priority in the
// "/sitemap.xml" of its host. Every response, error or time-out moves the state machine on, so each
// page that is not stopped ends in exactly one "CA_Done". Only http and https addresses are requested;
// every body is capped at kMaximumBodyBytes. Main thread; CloseZorp stops it for good.
class cPageDownloader : public TimeOutSecureSocket
{
    Q_OBJECT

public:
    static constexpr int kTimeoutMs = 10000;
    static constexpr int kMaximumRedirects = 10;
    static constexpr qint64 kMaximumBodyBytes = qint64(8) << 20;
    static constexpr int kTimedOutCode = -2;
    static constexpr int kAuthenticationCode = -3;
    // The code of an address that is not http or https: it is never requested.
    static constexpr int kRefusedAddressCode = HTTPSocket::kOpenConnectionError;
    static constexpr char kUserAgent[] = "Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10_6_6; en-us) AppleWebKit/533.19.4 "
                                         "(KHTML, like Gecko) Version/5.0.3 Safari/533.19.4";

    explicit cPageDownloader(QObject *parent = nullptr);

    // Begins a page; returns at once. The receiver must outlive the page (or the socket be closed).
    virtual void GetDetails(const cFoundURL &page, messenger *receiver);

    int Status() const { return mStatus; }
    static QString StatusText(int status);
    int numRedirects = 0;

    // For tests: a certificate authority file given to every request.
    void SetTrustedCertificates(const QString &pemFile) { SetCertificateAuthorityFile(pemFile); }

signals:
    void startedWebsite(const QString &url);
    void statusUpdated(const QString &text);
    void updateLog(const QString &line);

protected:
    void PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                      const QByteArray &content) override;
    void Error(int code) override;
    void TimedOut() override;
    bool AuthenticationRequired(const platform::InternetHeaders &headers, QString &name, QString &password) override;

private:
    void setStatus(int status);
    void GetNextItem(int code, const QByteArray &body, const platform::InternetHeaders &headers);
    void pageAnswered(int code, const QByteArray &body, const platform::InternetHeaders &headers);
    void contentStep(const QByteArray &body, const platform::InternetHeaders &headers);
    void GetExternalFiles(const QByteArray &body);
    void GetNextExternalFile();
    void sitemapAnswered(const QByteArray &body);
    // Sends one GET; an address that is not http or https is answered at once with kRefusedAddressCode.
    void request(const QString &url);

    QPointer<QObject> m_feedbackObject; // set when the receiver is a QObject: a gone receiver hears nothing
    bool m_feedbackIsObject = false;
    messenger *feedback = nullptr;
    QString my_url;
    int mStatus = 0;
    QStringList ExternalURLs;
    cCompetitorPageInfo pageInfo;
    QString currentURL;
    bool doGetPageSize = false;
    // True while a request of this socket is in flight: answers outside one (a late second answer of
    // the same request) are dropped.
    bool m_awaiting = false;
    quint64 m_requestSerial = 0;
};
