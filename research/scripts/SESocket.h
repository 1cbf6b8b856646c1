#pragma once

#include <db/records/QKeywords.h>
#include <foundation/HTTPSocketZorp.h>

#include <QString>

#include <functional>
#include <memory>

// One captcha page handed to the user: the socket waits (InUse, in its captcha state) until `finished`
// is called with whether the answer was accepted. The prompt shows a window-modal window and returns at
// once; it calls `finished` once, on the main thread, after the window has hidden itself, and closes the
// window itself.
struct SECaptchaRequest
{
    enum class Kind { Google, Yandex };
    Kind kind = Kind::Google;
    QString url;     // the fetched address
    QString body;    // the page text
    platform::InternetHeaders headers;
    QString cookie;  // Yandex: the cookie of the chain's last redirect
};
using SECaptchaPrompt = std::function<void(const SECaptchaRequest &request, std::function<void(bool ok)> finished)>;

// Fetches one search-engine result page for one queued keyword query: fills the engine's URL template,
// sends a GET with browser-like headers and the engine's fresh captcha cookie, follows up to 10
// redirects (carrying the cookie they set along that chain only), hands captcha pages to the captcha
// prompt, and reports every outcome by its signals, the page text in the query's Content.
//
// Main thread only; one query at a time (the owner waits for nextItem). Headers are set anew for each
// query, so nothing of one query (cookie, user agent) reaches the next. The seam for the keyword-research
// window: GetNextItem, the signals, CaptchaPrompt, ReplyTimeout.
class SESocket : public HTTPSocketZorp
{
    Q_OBJECT

public:
    static constexpr int kMaxRedirects = 10;
    static constexpr int kTooManyRedirects = 47;  // the error code when a chain goes on past the bound
    static constexpr int kDefaultReplyTimeout = 30000; // ms of silence before a query is given up

    explicit SESocket(QObject *parent = nullptr);
    ~SESocket() override;

    bool InUse = false;   // from GetNextItem until the query's outcome has been reported
    QString lastCookie;   // the cookie of the chain's latest redirect answer, "" when it set none
    // The prompt of this socket; unset: the one set with setDefaultCaptchaPrompt; none: not answered.
    SECaptchaPrompt CaptchaPrompt;
    int ReplyTimeout = kDefaultReplyTimeout;

    void GetNextItem(std::shared_ptr<QKeywords> query);
    void Start(const QString &url);
    void DoNextItem();
    QString StartURL() const { return m_startURL; }

    // The application sets the windows' prompt at start-up.
    static void setDefaultCaptchaPrompt(SECaptchaPrompt prompt);

    // The query's address: the template with each placeholder filled at its first occurrence, in one
    // pass over the template (a placeholder inside the keyword stays as it is); the keyword
    // percent-encoded as UTF-8 with "+" for blanks.
    static QString FillTemplate(const QKeywords &query, const QString &engineName);
    // The headers as the crash report may show them: the values of Cookie and Set-Cookie dropped.
    static QString ReportedHeaders(const platform::InternetHeaders &headers);

signals:
    void nextItem();
    void finishedScan(std::shared_ptr<QKeywords> query);
    void updateStatus(const QString &text);
    // errorOccurred(code), the socket's Error event, is inherited.
    void overuseError(std::shared_ptr<QKeywords> query);

protected:
    void Connected() override {}
    void Error(int code) override;
    void PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                      const QByteArray &content) override;

private:
    void send(const QString &url);
    void handlePage(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                    const QByteArray &content);
    void fail(int code);
    void finish(const QString &status);
    void showCaptcha(SECaptchaRequest request);
    void captchaFinished(bool ok, quint64 query);
    bool isEngine(const char *prefix) const;

    std::shared_ptr<QKeywords> MyQueueItem;
    QString SearchEngineName;
    QString KeywordName;
    QString m_startURL;
    int m_redirects = 0;    // followed in this chain
    quint64 m_queryNumber = 0; // tells a late captcha answer from the query it was for
};
