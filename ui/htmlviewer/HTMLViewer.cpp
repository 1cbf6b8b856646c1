#include "HTMLViewer.h"

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/ui/MenuItem.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Qt WebEngine shares OpenGL contexts with the application, which it can only ask for before the
// application object exists: set at program start by the library every user of the view links, while the
// engine itself comes later with the module.
struct ShareContexts
{
    ShareContexts() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }
};
const ShareContexts shareContexts;

const QByteArray kSchemeBytes(webview::kScheme);

// The process's one attempt: the entry point, or the reason there is none.
struct Module
{
    webview::CreateView create = nullptr;
    QString error;
};

const Module &module()
{
    static const Module loaded = [] {
        Module m;
        m.create = webview::loadModule(HTMLViewer::moduleCandidates(), m.error);
        if (m.create == nullptr)
            RuntimeExceptionPlus::DebugLog(QStringLiteral("The report view is not available: %1").arg(m.error));
        return m;
    }();
    return loaded;
}

} // namespace

webview::CreateView webview::loadModule(const QStringList &candidates, QString &error)
{
    QStringList tried;
    for (const QString &path : candidates) {
        if (!QFileInfo(path).isFile()) {
            tried << QStringLiteral("%1 (missing)").arg(path);
            continue;
        }
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            tried << library.errorString();
            continue;
        }
        if (auto create = reinterpret_cast<CreateView>(library.resolve(kEntryPoint))) {
            error.clear();
            return create;
        }
        tried << QStringLiteral("%1 (no %2: a module of another build)").arg(path, QString::fromLatin1(kEntryPoint));
    }
    error = tried.isEmpty() ? QStringLiteral("no place to look for %1").arg(QString::fromLatin1(kModuleName))
                            : tried.join(QStringLiteral("; "));
    return nullptr;
}

QStringList HTMLViewer::moduleCandidates()
{
    const QString name = QString::fromLatin1(webview::kModuleName);
    QStringList candidates;
    // Beside the executable, then where an install puts it, then where this build made it.
    const QString dir = QCoreApplication::applicationDirPath();
    if (!dir.isEmpty())
        candidates << dir + u'/' + name << dir + QStringLiteral("/../lib/orvanta/") + name;
#ifdef ORVANTA_WEBVIEW_BUILT
    candidates << QStringLiteral(ORVANTA_WEBVIEW_BUILT);
#endif
    return candidates;
}

HTMLViewer::HTMLViewer(QWidget *parent) : QWidget(parent), platform::Control(this)
{
    auto *layout = new QVBoxLayout(this); // owned by the widget
    layout->setContentsMargins(0, 0, 0, 0);
    if (const webview::CreateView create = module().create) {
        m_view.reset(create(this));
        QWidget *view = m_view->widget();
        layout->addWidget(view);
        setFocusProxy(view);
        m_view->loaded = [this](bool ok) { completed(ok); };
    } else {
        m_loadError = module().error;
    }

    const std::pair<const char *, webview::EditCommand> edits[] = {{"EditCopy", webview::EditCommand::Copy},
                                                                   {"EditCut", webview::EditCommand::Cut},
                                                                   {"EditPaste", webview::EditCommand::Paste},
                                                                   {"EditSelectAll", webview::EditCommand::SelectAll},
                                                                   {"EditClear", webview::EditCommand::Delete}};
    for (const auto &[name, command] : edits)
        AddMenuHandler(QString::fromLatin1(name), [this, command = command] {
            if (m_view)
                m_view->edit(command);
            return m_view != nullptr;
        });
}

HTMLViewer::~HTMLViewer()
{
    if (m_view)
        m_view->loaded = nullptr;
}

void HTMLViewer::completed(bool ok)
{
    emit documentComplete(ok);
    if (onDocumentComplete)
        onDocumentComplete(ok);
}

void HTMLViewer::EnableMenuItems()
{
    platform::MenuBar &bar = platform::MenuBar::instance();
    for (const char *name : {"EditCopy", "EditCut"})
        if (platform::MenuItem *item = bar.item(QString::fromLatin1(name)))
            item->setEnabled(hasSelection());
}

const QByteArray &HTMLViewer::scheme()
{
    return kSchemeBytes;
}

void HTMLViewer::LoadPage(const QString &html, const platform::FolderItem &base)
{
    if (!m_view) {
        // As a page that failed to load, after the caller has returned (as a real load reports).
        QTimer::singleShot(0, this, [this] { completed(false); });
        return;
    }
    m_view->load(html.toUtf8(), base.isNull() ? QString() : base.NativePath() + QStringLiteral("/reportimages"));
}

void HTMLViewer::ExecuteJavaScript(const QString &script)
{
    if (m_view)
        m_view->run(script, {});
}

void HTMLViewer::ExecuteJavaScript(const QString &script, const std::function<void(const QVariant &)> &result)
{
    if (m_view)
        m_view->run(script, result);
    else if (result)
        QTimer::singleShot(0, this, [result] { result(QVariant()); });
}

int HTMLViewer::refusedRequests() const
{
    return m_view ? m_view->refusedRequests() : 0;
}

QUrl HTMLViewer::url() const
{
    return m_view ? m_view->url() : QUrl();
}

void HTMLViewer::setJavaScriptEnabled(bool on)
{
    if (m_view)
        m_view->setScriptsEnabled(on);
}

bool HTMLViewer::javaScriptEnabled() const
{
    return m_view && m_view->scriptsEnabled();
}

void HTMLViewer::pageText(bool markup, const std::function<void(const QString &)> &done)
{
    if (m_view)
        m_view->pageText(markup, done);
    else if (done)
        done(QString());
}

bool HTMLViewer::hasSelection() const
{
    return m_view && m_view->hasSelection();
}

QString HTMLViewer::selectedText() const
{
    return m_view ? m_view->selectedText() : QString();
}

QString HTMLViewer::loadError() const
{
    return m_loadError;
}

void HTMLViewer::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_view)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("The report view could not be loaded.\n%1").arg(m_loadError));
}
