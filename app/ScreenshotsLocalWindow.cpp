// The screenshot mode's scenes of the local analysis window, open on a copy of the PostgreSQL
// documentation's HTML tree (when it is installed; a small written site otherwise), with the real web
// view showing the SEO report.
#include "Screenshots.h"

#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <foundation/myResources.h>
#include <local/window/WNDAnalysisLocal.h>
#include <platform/Dialogs.h>
#include <platform/MainThread.h>
#include <ui/WindowHelpers.h>
#include <ui/htmlviewer/HTMLViewer.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <memory>

#include <unistd.h>

namespace {

const QString kDocs = QStringLiteral("/usr/share/doc/postgresql-doc-15/html");

#ifdef ORVANTA_SANITIZED
// Chromium is not built with the sanitizers: a sanitized build shows the report as static HTML.
struct StaticReportView final : QTextBrowser, ReportView
{
    explicit StaticReportView(QWidget *parent) : QTextBrowser(parent) {}
    void LoadPage(const QString &html, const platform::FolderItem &base) override
    {
        setSearchPaths({base.NativePath()});
        setHtml(html);
    }
    void ExecuteJavaScript(const QString &) override {}
};
#endif

void settle(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

// Runs the event loop (the loading walk gets its turns while it is idle) until done or the time is up.
bool waitFor(const std::function<bool()> &done, int ms)
{
    return platform::waitUntil(done, QDeadlineTimer(ms));
}

// The documentation tree copied into a project, and one window on it for all the scenes.
struct LocalWindowShots
{
    QTemporaryDir dir;
    std::unique_ptr<WNDAnalysisLocal> window;
    int documentsLoaded = 0;

    QString site() const { return dir.filePath(QStringLiteral("site")); }

    LocalWindowShots()
    {
        // Chromium's sandbox refuses to run as root (CI does).
        if (geteuid() == 0) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        }
        mAnalyze::LoadnonHTMLFileExtensions();
        mAnalyze::LoadStopWords();
        myResources::loadMeaningLessWords();
        GLobals::LoadResources();
        // Dialogs in these scenes are answered here (and drawn where a scene wants one).
        platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) { return platform::Dialogs::Response{}; });
        copySite();
        {
            DBAnalyze db;
            db.NewDB(QStringLiteral("postgresql-docs.orvp"), platform::FolderItem(dir.path()));
            db.SetWebsiteFolder(platform::FolderItem(site()));
            db.SaveDB();
        }
#ifdef ORVANTA_SANITIZED
        WNDAnalysisLocal::setReportViewFactory([](QWidget *parent) { return new StaticReportView(parent); });
#endif
        window = std::make_unique<WNDAnalysisLocal>();
        if (window->MBSHTMLViewer != nullptr)
            QObject::connect(window->MBSHTMLViewer, &HTMLViewer::documentComplete, [this](bool) { ++documentsLoaded; });
        showActive(*window);
        bool loaded = false;
        QObject::connect(window.get(), &WNDAnalysisLocal::siteLoaded, [&loaded] { loaded = true; });
        window->SendMessage(QStringLiteral("Load_Local_Project"),
                            QVariant::fromValue(platform::FolderItem(dir.filePath(QStringLiteral("postgresql-docs.orvp")))));
        waitFor([&] { return loaded; }, 90000);
        // Selecting the site row has the page-detail loader analyse the site; without it, ask directly.
        const int before = documentsLoaded;
        if (!waitFor([&] { return documentsLoaded > before; }, 8000))
            window->project().AnalyzeSiteFolder();
        waitForReport(before);
    }

    void copySite()
    {
        QDir().mkpath(site());
        if (QDir(kDocs).exists()) {
            QDirIterator it(kDocs, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                const QString target = site() + file.mid(kDocs.size());
                QDir().mkpath(QFileInfo(target).absolutePath());
                QFile::copy(file, target);
            }
            return;
        }
        for (int i = 0; i < 30; ++i) {
            const QString name = i == 0 ? QStringLiteral("index.html") : QStringLiteral("page%1.html").arg(i);
            QFile page(site() + u'/' + name);
            if (page.open(QIODevice::WriteOnly))
                page.write(QStringLiteral("<html><head><title>Page %1</title></head><body><h1>Page %1</h1>"
                                          "<a href=\"index.html\">Home</a> <a href=\"page%2.html\">Next</a></body></html>")
                               .arg(i)
                               .arg(i + 1)
                               .toUtf8());
        }
    }

    // Waits until the report view has shown a page loaded after this call (the filter scripts included).
    void waitForReport(int before)
    {
        if (window->MBSHTMLViewer == nullptr) {
            settle();
            return;
        }
        waitFor([&] { return documentsLoaded > before; }, 20000);
        // The page's own scripts and the strip's filter run after the load: give them their turn.
        waitFor([] { return false; }, 600);
    }

    QImage grab()
    {
        settle();
        return window->grab().toImage();
    }
};

LocalWindowShots &shots()
{
    static LocalWindowShots made;
    return made;
}

QImage siteRow()
{
    return shots().grab();
}

// The close prompt as the window asks it, drawn over the window like a sheet.
QImage closePrompt()
{
    LocalWindowShots &s = shots();
    WNDAnalysisLocal &window = *s.window;
    const int row = window.LSTWebPages->ListCount() > 1 ? 1 : 0;
    window.LSTWebPages->setListIndex(row);
    window.project().SetDocumentUnsaved();
    QImage prompt;
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &request) {
        QMessageBox box(&window);
        box.setIcon(QMessageBox::Warning);
        box.setText(request.message);
        box.setInformativeText(request.explanation);
        QPushButton *action = box.addButton(request.actionCaption, QMessageBox::AcceptRole);
        box.addButton(request.alternateCaption, QMessageBox::DestructiveRole);
        box.addButton(request.cancelCaption, QMessageBox::RejectRole);
        box.setDefaultButton(action);
        box.show();
        settle();
        prompt = box.grab().toImage();
        box.hide();
        return platform::Dialogs::Response{platform::Dialogs::Button::Cancel, {}};
    });
    window.close(); // asks, and Cancel keeps the window open
    platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) { return platform::Dialogs::Response{}; });
    QImage shot = s.grab();
    QPainter painter(&shot);
    const qreal scale = shot.devicePixelRatio();
    const QSize size = prompt.size() / prompt.devicePixelRatio();
    const int left = (shot.width() / scale - size.width()) / 2;
    const int top = window.content()->y();
    painter.fillRect(QRect(0, 0, shot.width() / scale, shot.height() / scale), QColor(0, 0, 0, 40));
    painter.drawImage(QPoint(left, top), prompt);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(QRect(QPoint(left - 1, top - 1), size + QSize(1, 1)));
    painter.end();
    // The last scene of the window: it goes while the application (and its web engine) still lives.
    s.window.reset();
    return shot;
}

} // namespace

QList<ScreenshotScene> localWindowScenes()
{
    return {
        {QStringLiteral("local-window-site"),
         QStringLiteral("The local analysis window on a copy of the PostgreSQL 15 documentation: the toolbar, the page list "
                        "with the site row selected and expanded, the keyword list, the detail strip and panel, and the site's "
                        "SEO report in the web view."),
         siteRow, 1209},
        {QStringLiteral("local-window-close-prompt"),
         QStringLiteral("Closing the window with a page whose edits are not yet written: the prompt with Apply All, Don't Apply "
                        "and Cancel."),
         closePrompt, 1209},
    };
}
