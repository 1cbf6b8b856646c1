#include "HTMLViewer.h"

#include <platform/ui/MenuItem.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <atomic>

namespace {

const QByteArray kScheme = QByteArrayLiteral("orvanta-report");

// Schemes must be known before the application object exists: done at program start, by the
// library that every user of the view links.
struct SchemeRegistration
{
    SchemeRegistration()
    {
        QWebEngineUrlScheme scheme(kScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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

} // namespace

struct HTMLViewer::Private
{
    std::unique_ptr<QWebEngineProfile> profile;
    ReportSchemeHandler *handler = nullptr;
    OnlyOwnScheme *interceptor = nullptr;
    std::unique_ptr<ReportPage> page; // after the profile: it goes first
    int refusedNavigations = 0;
    quint64 loads = 0;
};

HTMLViewer::HTMLViewer(QWidget *parent) : QWebEngineView(parent), platform::Control(this), d(std::make_unique<Private>())
{
    // Off the record: nothing of a report is kept on disk.
    d->profile = std::make_unique<QWebEngineProfile>();
    d->handler = new ReportSchemeHandler(d->profile.get());
    d->interceptor = new OnlyOwnScheme(d->profile.get());
    d->profile->installUrlSchemeHandler(kScheme, d->handler);
    d->profile->setUrlRequestInterceptor(d->interceptor);
    d->page = std::make_unique<ReportPage>(d->profile.get(), nullptr);
    d->page->refused = &d->refusedNavigations;
    QWebEngineSettings *settings = d->page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    // Reports ask for Arial; where it is missing Chromium takes no stand-in and falls back to its serif
    // standard font. The desktop's sans font reads as the reports were drawn.
    settings->setFontFamily(QWebEngineSettings::StandardFont, font().family());
    settings->setFontFamily(QWebEngineSettings::SansSerifFont, font().family());
    setPage(d->page.get());
    connect(d->page.get(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        emit documentComplete(ok);
        if (onDocumentComplete)
            onDocumentComplete(ok);
    });
    const std::pair<const char *, QWebEnginePage::WebAction> edits[] = {{"EditCopy", QWebEnginePage::Copy},
                                                                        {"EditCut", QWebEnginePage::Cut},
                                                                        {"EditPaste", QWebEnginePage::Paste},
                                                                        {"EditSelectAll", QWebEnginePage::SelectAll}};
    for (const auto &[name, action] : edits)
        AddMenuHandler(QString::fromLatin1(name), [this, action = action] {
            d->page->triggerAction(action);
            return true;
        });
    // The page has no delete action of its own; in an editable part of a page the editor's command does it.
    AddMenuHandler(QStringLiteral("EditClear"), [this] {
        d->page->runJavaScript(QStringLiteral("document.execCommand('delete')"));
        return true;
    });
}

void HTMLViewer::EnableMenuItems()
{
    platform::MenuBar &bar = platform::MenuBar::instance();
    for (const char *name : {"EditCopy", "EditCut"})
        if (platform::MenuItem *item = bar.item(QString::fromLatin1(name)))
            item->setEnabled(d->page->hasSelection());
}

HTMLViewer::~HTMLViewer()
{
    // The page goes before its profile (Private's members are freed in reverse order).
    setPage(nullptr);
}

const QByteArray &HTMLViewer::scheme()
{
    return kScheme;
}

void HTMLViewer::LoadPage(const QString &html, const platform::FolderItem &base)
{
    d->handler->page = html.toUtf8();
    d->handler->pagePath = QStringLiteral("/report-%1.html").arg(++d->loads);
    d->handler->pictures = base.isNull() ? QString() : base.NativePath() + QStringLiteral("/reportimages");
    const QUrl url(QString::fromLatin1(kScheme) + QStringLiteral("://report") + d->handler->pagePath);
    d->page->allowed = url;
    d->page->load(url);
}

void HTMLViewer::ExecuteJavaScript(const QString &script)
{
    d->page->runJavaScript(script);
}

void HTMLViewer::ExecuteJavaScript(const QString &script, const std::function<void(const QVariant &)> &result)
{
    d->page->runJavaScript(script, result);
}

int HTMLViewer::refusedRequests() const
{
    return d->interceptor->refused + d->refusedNavigations;
}
