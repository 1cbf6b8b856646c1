// The screenshot mode's scenes of the local analysis window, open on a copy of the PostgreSQL
// documentation's HTML tree (when it is installed; a small written site otherwise), with the real web
// view showing the SEO report.
#include "Screenshots.h"

#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <foundation/myResources.h>
#include <local/ui/WNDLoadingProgress.h>
#include <local/window/WNDAnalysisLocal.h>
#include <platform/Dialogs.h>
#include <platform/MainThread.h>
#include <ui/WindowHelpers.h>
#include <ui/htmlviewer/HTMLViewer.h>

#include <QApplication>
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

// The page-layout chapter's diagram: header, item identifiers, free space, items, special space.
QImage pageLayoutPicture()
{
    QImage picture(420, 300, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    struct Band
    {
        int top, height;
        QColor colour;
        const char *label;
    };
    const Band bands[] = {{20, 40, QColor(0x9E, 0xC5, 0xEA), "PageHeaderData"},
                          {60, 40, QColor(0xC9, 0xE2, 0xB4), "ItemId  ItemId  ItemId  \u2192"},
                          {100, 80, QColor(0xF4, 0xF4, 0xF4), "Free space"},
                          {180, 60, QColor(0xF6, 0xD6, 0x9E), "\u2190  Item  Item  Item"},
                          {240, 40, QColor(0xE3, 0xB5, 0xC9), "Special space"}};
    for (const Band &band : bands) {
        const QRect r(20, band.top, 380, band.height);
        painter.fillRect(r, band.colour);
        painter.setPen(QColor(0x55, 0x55, 0x55));
        painter.drawRect(r);
        painter.setPen(Qt::black);
        painter.drawText(r, Qt::AlignCenter, QString::fromUtf8(band.label));
    }
    return picture;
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
        // Away from the pointer (the screen's corner), so no toolbar button shows its hover look.
        window->move(40, 40);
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
            // The documentation draws its diagrams with <object>: one page gets its diagram as a picture (drawn
            // here) with an alt text, so that the Images page has a row to preview.
            QFile page(site() + QStringLiteral("/storage-page-layout.html"));
            if (page.open(QIODevice::ReadOnly)) {
                QByteArray html = page.readAll();
                page.close();
                html.replace("<object type=\"image/svg+xml\" data=\"pagelayout.svg\" width=\"100%\">",
                             "<img src=\"pagelayout.png\" alt=\"Page Layout\"><object>");
                if (page.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    page.write(html);
            }
            pageLayoutPicture().save(site() + QStringLiteral("/pagelayout.png"), "PNG");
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

    // Selects the page's row and waits for the loader and the page's report.
    void selectPage(const QString &name)
    {
        ListWebPage &list = *window->LSTWebPages;
        for (int row = 0; row < list.ListCount(); ++row)
            if (list.Cell(row, 0) == name) {
                const int before = documentsLoaded;
                const qint64 id = list.GetWebPageId(row);
                list.setListIndex(row);
                list.setScrollPosition(qMax(0, row - 8));
                waitFor([&] { return window->panesPage() == id; }, 5000);
                waitForReport(before);
                return;
            }
    }

    // Presses the strip's button (1 Results ... 8 Content) and waits for the report's filter.
    void showDetail(int index)
    {
        GradientCanvas &strip = *window->GBSuggestions;
        if (GradientButton *button = strip.Button(index)) {
            strip.Pressbutton(index);
            window->GBSuggestions_ButtonAction(*button, index);
        }
        waitFor([] { return false; }, 400);
    }

    QImage grab()
    {
        // A sheet that closed (the loading one) leaves no window active: the window's own look is the active one.
        showActive(*window);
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

// One page on each detail page: the strip's button pressed, the report filtered to its section.
QImage detail(int index, const QString &page)
{
    LocalWindowShots &s = shots();
    if (s.window->LSTWebPages->Cell(qMax(0, s.window->LSTWebPages->ListIndex()), 0) != page)
        s.selectPage(page);
    s.showDetail(index);
    if (index == 7 && s.window->LSTImages->ListCount() > 0)
        s.window->LSTImages->setListIndex(0);
    if (index == 8)
        s.window->CEContent->setScrollPosition(20);
    return s.grab();
}

// Apply All over pages with stored edits: the progress sheet over the window.
QImage applyAllSheet()
{
    LocalWindowShots &s = shots();
    WNDAnalysisLocal &window = *s.window;
    DBAnalyze &db = *window.project().Database();
    ListWebPage &list = *window.LSTWebPages;
    int edited = 0;
    for (int row = 1; row < list.ListCount() && edited < 40; ++row) {
        const qint64 id = list.GetWebPageId(row);
        if (id <= 0)
            continue;
        db.SetTitleForUrl(id, db.GetTitleForURL(id) + QStringLiteral(" | PostgreSQL 15"));
        ++edited;
    }
    db.CommitDB();
    QImage sheet;
    QPoint at;
    window.progressSheetFactory = [&] {
        auto made = std::make_unique<WNDLoadingProgress>(&window);
        return made;
    };
    window.btnApplyAll_Action();
    // A third of the pages written, the sheet's count brought up to date by its poll.
    waitFor([&] { return window.project().fileUpdateingProgress >= edited / 3; }, 20000);
    if (auto *timer = window.project().applyAllTimer())
        timer->fire();
    settle();
    QImage shot = s.grab();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *progress = qobject_cast<WNDLoadingProgress *>(top); progress != nullptr && progress->isVisible()) {
            sheet = progress->grab().toImage();
            at = progress->geometry().topLeft() - window.geometry().topLeft();
        }
    // The run goes on to its end; its closing message is answered by the scenes' responder.
    waitFor([&] {
        if (auto *timer = window.project().applyAllTimer())
            timer->fire();
        return !window.project().ApplyAllRunning();
    }, 60000);
    window.progressSheetFactory = nullptr;
    if (!sheet.isNull()) {
        QPainter painter(&shot);
        const qreal scale = shot.devicePixelRatio();
        const QSize size = sheet.size() / sheet.devicePixelRatio();
        const int left = (shot.width() / scale - size.width()) / 2;
        painter.fillRect(QRect(0, 0, shot.width() / scale, shot.height() / scale), QColor(0, 0, 0, 40));
        painter.drawImage(QPoint(left, window.content()->y()), sheet);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(QRect(QPoint(left - 1, window.content()->y() - 1), size + QSize(1, 1)));
        Q_UNUSED(at)
    }
    return shot;
}

// The close prompt as the window asks it, drawn over the window like a sheet.
QImage closePrompt()
{
    LocalWindowShots &s = shots();
    WNDAnalysisLocal &window = *s.window;
    // The first page, loaded, with its whole report, edited.
    if (window.LSTWebPages->ListCount() > 1)
        s.selectPage(window.LSTWebPages->Cell(1, 0));
    s.showDetail(1);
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
        {QStringLiteral("local-window-results"),
         QStringLiteral("The SQL SELECT reference page selected: the Results page (search-engine picker and competitor list) and "
                        "the page's whole SEO report."),
         [] { return detail(1, QStringLiteral("sql-select.html")); }, 1209},
        {QStringLiteral("local-window-title"),
         QStringLiteral("The Title page: the page's title with its character and word count; the report shows its Title section."),
         [] { return detail(2, QStringLiteral("sql-select.html")); }, 1209},
        {QStringLiteral("local-window-description"),
         QStringLiteral("The Description page (the documentation has no meta descriptions) and the report's Description section."),
         [] { return detail(3, QStringLiteral("sql-select.html")); }, 1209},
        {QStringLiteral("local-window-meta-tags"),
         QStringLiteral("The Meta Tags page: index, follow, revisit and language options; the report's Meta Tags section."),
         [] { return detail(4, QStringLiteral("sql-select.html")); }, 1209},
        {QStringLiteral("local-window-headers"),
         QStringLiteral("The Headers page: the page's headings with their levels; the report's Headers section."),
         [] { return detail(5, QStringLiteral("sql-select.html")); }, 1209},
        {QStringLiteral("local-window-links"),
         QStringLiteral("The Links page: outgoing links (anchor, address, title) beside the incoming links with their go-to arrows; "
                        "the report's Links section."),
         [] { return detail(6, QStringLiteral("sql-select.html")); }, 1209},
        {QStringLiteral("local-window-images"),
         QStringLiteral("The Images page of the page-layout chapter (its diagram given as an image in this copy): the image list and "
                        "the preview; the report's Images section."),
         [] { return detail(7, QStringLiteral("storage-page-layout.html")); }, 1209},
        {QStringLiteral("local-window-content"),
         QStringLiteral("The Content page: the page's source, read-only, with line numbers and HTML highlighting; the report's Content "
                        "section."),
         [] { return detail(8, QStringLiteral("storage-page-layout.html")); }, 1209},
        {QStringLiteral("local-window-apply-all"),
         QStringLiteral("Apply All over forty pages with stored title edits: the progress sheet over the window."),
         applyAllSheet, 1209},
        {QStringLiteral("local-window-close-prompt"),
         QStringLiteral("Closing the window with a page whose edits are not yet written: the prompt with Apply All, Don't Apply "
                        "and Cancel."),
         closePrompt, 1209},
    };
}
