// The report view's Qt WebEngine half, built as the module liborvanta_webview.so (see WebViewModule.h).
#include <ui/htmlviewer/WebViewModule.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <atomic>
#include <memory>
#include <string_view>

namespace {

const QByteArray kScheme(webview::kScheme);

// Schemes must be known before Qt WebEngine starts its context (the first profile): done when the module
// loads. The application set Qt::AA_ShareOpenGLContexts before it made its application object.
struct SchemeRegistration
{
    SchemeRegistration()
    {
        QWebEngineUrlScheme scheme(kScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
};
const SchemeRegistration registration;

// Serves the current page and the report pictures; nothing else exists under the scheme.
class ReportSchemeHandler final : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    QByteArray page;
    QString pagePath;
    QString pictures; // the base folder's "reportimages", or empty

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QString path = job->requestUrl().path();
        if (path == pagePath) {
            reply(job, "text/html;charset=utf-8", page);
            return;
        }
        static const QString prefix = QStringLiteral("/reportimages/");
        const QString name = path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
        // A plain file name of that folder: no "/" or ".." leads anywhere else.
        if (pictures.isEmpty() || name.isEmpty() || name.contains(u'/') || name.startsWith(u'.')) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        QFile file(QDir(pictures).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        reply(job, name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? "image/png" : "application/octet-stream",
              file.readAll());
    }

private:
    static void reply(QWebEngineUrlRequestJob *job, const QByteArray &type, const QByteArray &bytes)
    {
        auto *buffer = new QBuffer(job); // owned by the job
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        job->reply(type, buffer);
    }
};

// Refuses every request that is not of the report's own scheme.
class OnlyOwnScheme final : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    std::atomic<int> refused{0};
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.requestUrl().scheme().toLatin1() != kScheme) {
            info.block(true);
            ++refused;
        }
    }
};

// No navigation away from the page the view loaded, no new windows.
class ReportPage final : public QWebEnginePage
{
public:
    ReportPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}
    QUrl allowed;
    int *refused = nullptr;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        const bool ok = isMainFrame && url == allowed;
        if (!ok && refused)
            ++*refused;
        return ok;
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
};


// The view itself: a WebEngine view over an off-the-record profile that serves only the page and its pictures.
class WebEngineView final : public QWebEngineView, public webview::View
{
public:
    explicit WebEngineView(QWidget *parent) : QWebEngineView(parent)
    {
        // Off the record: nothing of a report is kept on disk.
        m_profile = std::make_unique<QWebEngineProfile>();
        m_handler = new ReportSchemeHandler(m_profile.get());
        m_interceptor = new OnlyOwnScheme(m_profile.get());
        m_profile->installUrlSchemeHandler(kScheme, m_handler);
        m_profile->setUrlRequestInterceptor(m_interceptor);
        m_page = std::make_unique<ReportPage>(m_profile.get(), nullptr);
        m_page->refused = &m_refusedNavigations;
        QWebEngineSettings *settings = m_page->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        // Reports ask for Arial; where it is missing Chromium takes no stand-in and falls back to its serif
        // standard font. The desktop's sans font reads as the reports were drawn.
        settings->setFontFamily(QWebEngineSettings::StandardFont, font().family());
        settings->setFontFamily(QWebEngineSettings::SansSerifFont, font().family());
        setPage(m_page.get());
        connect(m_page.get(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (loaded)
                loaded(ok);
        });
    }
    ~WebEngineView() override
    {
        // The page goes before its profile (members are freed in reverse order).
        setPage(nullptr);
    }

    QWidget *widget() override { return this; }

    void load(const QByteArray &html, const QString &pictures) override
    {
        m_handler->page = html;
        m_handler->pagePath = QStringLiteral("/report-%1.html").arg(++m_loads);
        m_handler->pictures = pictures;
        const QUrl address(QString::fromLatin1(kScheme) + QStringLiteral("://report") + m_handler->pagePath);
        m_page->allowed = address;
        m_page->load(address);
    }

    void run(const QString &script, const std::function<void(const QVariant &)> &result) override
    {
        if (result)
            m_page->runJavaScript(script, result);
        else
            m_page->runJavaScript(script);
    }

    void edit(webview::EditCommand command) override
    {
        switch (command) {
        case webview::EditCommand::Copy:
            m_page->triggerAction(QWebEnginePage::Copy);
            break;
        case webview::EditCommand::Cut:
            m_page->triggerAction(QWebEnginePage::Cut);
            break;
        case webview::EditCommand::Paste:
            m_page->triggerAction(QWebEnginePage::Paste);
            break;
        case webview::EditCommand::SelectAll:
            m_page->triggerAction(QWebEnginePage::SelectAll);
            break;
        case webview::EditCommand::Delete:
            // The page has no delete action of its own; in an editable part of a page the editor's command does it.
            m_page->runJavaScript(QStringLiteral("document.execCommand('delete')"));
            break;
        }
    }

    bool hasSelection() const override { return m_page->hasSelection(); }
    QString selectedText() const override { return m_page->selectedText(); }
    QUrl url() const override { return m_page->url(); }
    int refusedRequests() const override { return m_interceptor->refused + m_refusedNavigations; }
    void setScriptsEnabled(bool on) override
    {
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, on);
    }
    bool scriptsEnabled() const override
    {
        return m_page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
    }
    void pageText(bool markup, const std::function<void(const QString &)> &done) override
    {
        if (markup)
            m_page->toHtml(done);
        else
            m_page->toPlainText(done);
    }

private:
    std::unique_ptr<QWebEngineProfile> m_profile;
    ReportSchemeHandler *m_handler = nullptr;  // owned by the profile
    OnlyOwnScheme *m_interceptor = nullptr;    // owned by the profile
    std::unique_ptr<ReportPage> m_page; // after the profile: it goes first
    int m_refusedNavigations = 0;
    quint64 m_loads = 0;
};

} // namespace

static_assert(std::string_view(webview::kEntryPoint) == "orvanta_webview_create_2", "the entry point's name and the interface's");

// The module's one entry point; the view belongs to its parent widget (and to whoever deletes it first).
extern "C" Q_DECL_EXPORT webview::View *orvanta_webview_create_2(QWidget *parent)
{
    return std::make_unique<WebEngineView>(parent).release();
}
