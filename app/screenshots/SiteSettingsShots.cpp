// The screenshot mode's scenes of the site settings window (each of its tabs) and the Reports window with
// a report, over a project made from a copy of the PostgreSQL documentation when it is installed.
#include "Screenshots.h"

#include <analysis/fileParser.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <foundation/Resources.h>
#include <local/reportsui/WNDReports.h>
#include <local/sitesettingsui/WNDSiteSettings.h>
#include <platform/Dialogs.h>
#ifdef ORVANTA_WEB_REPORT_VIEW
#include <local/reportsweb/WebReportViewer.h>
#include <ui/htmlviewer/HTMLViewer.h>
#endif

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QBuffer>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

const QString kDocs = QStringLiteral("/usr/share/doc/postgresql-doc-15/html");

// A project of a few dozen pages: copied from the documentation, or written here without it.
struct ShotProject
{
    QTemporaryDir dir;
    std::shared_ptr<DBAnalyze> db = std::make_shared<DBAnalyze>();

    QString site() const { return dir.filePath(QStringLiteral("site")); }

    ShotProject()
    {
        mAnalyze::LoadnonHTMLFileExtensions();
        QDir().mkpath(site());
        QStringList pages;
        const QStringList docs = QDir(kDocs).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        if (!docs.isEmpty()) {
            pages << QStringLiteral("index.html");
            for (const QString &name : docs)
                if (name.startsWith(QLatin1String("sql-")) && pages.size() < 60)
                    pages << name;
            for (const QString &name : pages)
                QFile::copy(kDocs + QLatin1Char('/') + name, site() + QLatin1Char('/') + name);
            QDir().mkpath(site() + QStringLiteral("/stylesheet"));
        } else {
            for (int i = 0; i < 30; ++i) {
                const QString name = i == 0 ? QStringLiteral("index.html") : QStringLiteral("page%1.html").arg(i);
                QFile page(site() + QLatin1Char('/') + name);
                if (page.open(QIODevice::WriteOnly))
                    page.write(QStringLiteral("<html><head><title>Page %1</title></head><body><h1>Page %1</h1>"
                                              "<a href=\"index.html\">Home</a> <a href=\"page%2.html\">Next</a></body></html>")
                                   .arg(i)
                                   .arg(i + 1)
                                   .toUtf8());
                pages << name;
            }
        }
        db->NewDB(QStringLiteral("docs.orvp"), platform::FolderItem(dir.path()));
        db->setInHibitMsgBox(true);
        db->SetWebsiteFolder(platform::FolderItem(site()));
        db->SetDomainName(QStringLiteral("docs.example.org"));
        db->SetSiteHeaderContent(QStringLiteral("<script async src=\"https://www.googletagmanager.com/gtag/js?id=G-EXAMPLE\"></script>\n"
                                                "<script>gtag('config', 'G-EXAMPLE');</script>"));
        db->SetSiteFooterContent(QStringLiteral("<p class=\"copyright\">&copy; 2026 The Example Documentation Group</p>"));
        QImage icon = Resources::GetPNGPicture(QStringLiteral("AppIcon.png"));
        if (!icon.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
            db->SaveFaviconData(png);
        }
        for (const QString &name : pages) {
            const platform::FolderItem file(site() + QLatin1Char('/') + name);
            platform::Date stored;
            const qint64 id = db->ourSiteAddURL(file, file.ModificationDate(), true, stored);
            fileParser page;
            if (id > 0 && page.LoadFile(file))
                mAnalyze::AddPageToDB(page, *db, id, file, db->GetDomainName());
        }
        db->CommitDB();
        write(QStringLiteral("robots.txt"), "# Crawlers of docs.example.org\n"
                                           "User-agent: *\nCrawl-delay: 5\nDisallow: /drafts/\nDisallow: /sql-copy.html\n"
                                           "Allow: /drafts/published.html\n"
                                           "User-agent: Googlebot-Image\nDisallow: /stylesheet/\n"
                                           "User-agent: msnbot\nDisallow: /search.html\n\n"
                                           "Sitemap: http://www.docs.example.org/sitemap.xml\n"
                                           "Sitemap: http://www.docs.example.org/sitemap-reference.xml\n");
        write(QStringLiteral(".htaccess"), "AddDefaultCharset UTF-8\n####--- Orvatna ---####\nRewriteEngine On\nRewriteBase /\n"
                                          "RewriteCond %{HTTP_HOST} !^www.docs.example.org$ [NC]\n"
                                          "RewriteRule ^(.*)$ http://www.docs.example.org/$1 [L,R=301]\n"
                                          "ErrorDocument 404 http://www.docs.example.org/index.html\n"
                                          "<Files .htaccess>\norder allow,deny\ndeny from all\n</Files>\n####--- /Orvatna ---####");
    }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(site() + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
};

ShotProject &project()
{
    static ShotProject made;
    return made;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The window showing one tab, and its title; closed and deleted again after the grab.
std::pair<QImage, QString> settingsTab(int tab)
{
    WNDSiteSettings *window = WNDSiteSettings::Instance();
    window->ShowMe(project().db, platform::FolderItem(project().site()));
    window->Tabs1->SelectTab(window->Tabs1->GetTab(tab), true, true);
    if (tab == 1)
        window->LSTBlockedPages->setListIndex(1);
    settle();
    const QImage shot = window->grab().toImage();
    const QString title = window->Title();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return {shot, title};
}

// A title bar over a window's picture drawn at `left`, framed.
void drawFramed(QPainter &painter, int left, const QImage &shot, const QString &title)
{
    const QSize size = shot.size() / shot.devicePixelRatio();
    painter.fillRect(QRect(left, 12, size.width(), 22), QColor(0xD6, 0xD6, 0xD6));
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(QRect(left, 12, size.width(), 22), Qt::AlignCenter, title);
    painter.drawImage(QPoint(left, 34), shot);
    painter.setPen(QColor(0x9A, 0x9A, 0x9A));
    painter.drawRect(QRect(left - 1, 11, size.width() + 1, size.height() + 23));
}

// Two tabs side by side on a 760-point canvas, with the window's title (the tab and the project) over each.
QImage twoTabs(int first, int second)
{
    const auto [a, titleA] = settingsTab(first);
    const auto [b, titleB] = settingsTab(second);
    const qreal scale = a.devicePixelRatio();
    QImage canvas(QSize(760, 402 + 44) * scale, QImage::Format_ARGB32);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(QColor(0xEC, 0xEC, 0xEC));
    QPainter painter(&canvas);
    drawFramed(painter, 40, a, titleA);
    drawFramed(painter, 760 - 40 - 292, b, titleB);
    return canvas;
}

// The window's picture under its title and the box it asked, beside it where it fits in the 760 points, else under it.
QImage beside(const QImage &shot, const QString &title, const QImage &question)
{
    const qreal scale = shot.devicePixelRatio();
    const QSize asked = question.size() / qMax<qreal>(1, question.devicePixelRatio());
    const bool fits = 24 + 292 + 24 + asked.width() + 12 <= 760;
    const QPoint at = fits ? QPoint(24 + 292 + 24, 34) : QPoint(qMax(0, (760 - asked.width()) / 2), 34 + 402 + 24);
    const int height = fits ? 34 + qMax(402, asked.height()) + 12 : at.y() + asked.height() + 12;
    QImage canvas(QSize(760, height) * scale, QImage::Format_ARGB32);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(QColor(0xEC, 0xEC, 0xEC));
    QPainter painter(&canvas);
    drawFramed(painter, fits ? 24 : (760 - 292) / 2, shot, title);
    painter.drawImage(at, question);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(QRect(at - QPoint(1, 1), asked + QSize(1, 1)));
    return canvas;
}

// The box the service would show for the request, drawn as the window's box.
QImage boxPicture(QWidget *window, const platform::Dialogs::Request &request)
{
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setText(request.message);
    box.setInformativeText(request.explanation);
    if (!request.alternateCaption.isEmpty())
        box.addButton(request.alternateCaption, QMessageBox::DestructiveRole);
    if (!request.cancelCaption.isEmpty())
        box.addButton(request.cancelCaption, QMessageBox::RejectRole);
    box.setDefaultButton(box.addButton(request.actionCaption, QMessageBox::AcceptRole));
    box.show();
    settle();
    const QImage picture = box.grab().toImage();
    box.hide();
    return picture;
}

// A project whose Apply to Entire Site a logout ended: the window says so in its status, and asks to finish.
QImage unfinishedRun()
{
    project().db->SetSiteCodeRunUnfinished(true);
    project().db->CommitDB();
    QImage question;
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &request) {
        question = boxPicture(WNDSiteSettings::Instance(), request);
        return platform::Dialogs::Response{platform::Dialogs::Button::Cancel, {}};
    });
    WNDSiteSettings *window = WNDSiteSettings::Instance();
    window->ShowMe(project().db, platform::FolderItem(project().site()));
    window->Tabs1->SelectTab(window->Tabs1->GetTab(3), true, true);
    settle();
    platform::Dialogs::setTestResponder({});
    const QImage shot = window->grab().toImage();
    const QString title = window->Title();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    project().db->SetSiteCodeRunUnfinished(false);
    project().db->CommitDB();
    return beside(shot, title, question);
}

// Apply to Entire Site pressed while the project's file takes no write: the run does not start, and its one box
// says why, drawn beside the window.
QImage runNotStarted()
{
    WNDSiteSettings *window = WNDSiteSettings::Instance();
    window->ShowMe(project().db, platform::FolderItem(project().site()));
    window->Tabs1->SelectTab(window->Tabs1->GetTab(3), true, true);
    settle();
    const QImage shot = window->grab().toImage();
    const QString title = window->Title();
    QImage told;
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &request) {
        told = boxPicture(window, request);
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
    });
    // The file refuses every write, as a full disk or a read-only file would.
    project().db->SQLExecute(QStringLiteral("PRAGMA query_only = ON"));
    window->PBApplytoSite_Action();
    settle();
    project().db->SQLExecute(QStringLiteral("PRAGMA query_only = OFF"));
    platform::Dialogs::setTestResponder({});
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return beside(shot, title, told);
}

// A domain typed and not Updated, then the close box: the question, drawn beside the window it asks for.
QImage closeQuestion()
{
    WNDSiteSettings *window = WNDSiteSettings::Instance();
    window->ShowMe(project().db, platform::FolderItem(project().site()));
    window->Tabs1->SelectTab(window->Tabs1->GetTab(0), true, true);
    window->txtDomain->setText(QStringLiteral("www.docs.example.net"));
    settle();
    const QImage shot = window->grab().toImage();
    const QString title = window->Title();
    QImage question;
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &request) {
        question = boxPicture(window, request);
        return platform::Dialogs::Response{platform::Dialogs::Button::Cancel, {}};
    });
    window->close();
    platform::Dialogs::setTestResponder({});
    // Left open by Cancel: the typed domain goes with the window, unkept.
    window->txtDomain->setText(project().db->GetDomainName());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    return beside(shot, title, question);
}

QImage domainAndRobots()
{
    return twoTabs(0, 1);
}

QImage sitemapAndCode()
{
    return twoTabs(2, 3);
}

#ifdef ORVANTA_WEB_REPORT_VIEW
// Whether the picture shows more than one colour.
bool varied(const QImage &image)
{
    const QRgb first = image.isNull() ? 0 : image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}
#endif

QImage reportsWindow()
{
    WNDReports *window = WNDReports::Instance();
    window->ShowME(project().db);
    window->chkIncludeCoverPage->setValue(true);
    window->txtReportTitle->setText(QStringLiteral("Documentation site review"));
#ifdef ORVANTA_WEB_REPORT_VIEW
    // The web view loads and paints in its own time: wait until the page has loaded and shows in the view.
    bool loaded = false;
    HTMLViewer *web = nullptr;
    if (auto *viewer = dynamic_cast<WebReportViewer *>(window->HTMLPreview())) {
        web = viewer->view();
        QObject::connect(web, &HTMLViewer::documentComplete, web, [&loaded](bool) { loaded = true; });
    }
    window->PushButton1_Action();
    const QDeadlineTimer deadline(60000);
    while (web != nullptr && !deadline.hasExpired() && !(loaded && varied(web->grab().toImage()))) {
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
    }
    if (web != nullptr && !varied(web->grab().toImage()))
        fprintf(stderr, "orvanta: the report view showed nothing\n");
#else
    window->PushButton1_Action();
#endif
    settle();
    const QImage full = window->grab().toImage();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window is 1019 points wide: shown whole, scaled to the screenshots' 760 points.
    const qreal scale = full.devicePixelRatio();
    QImage shot = full.scaledToWidth(qRound(760 * scale), Qt::SmoothTransformation);
    shot.setDevicePixelRatio(scale);
    return shot;
}

// The Reports window's top strip at its own size, the page-by-page report chosen: the popup shows the whole name.
QImage reportTypeStrip()
{
    WNDReports *window = WNDReports::Instance();
    window->ShowME(project().db);
    window->popReportType->setListIndex(1);
    settle();
    const QImage shot = window->grab(QRect(0, 0, 700, 48)).toImage();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return shot;
}

} // namespace

QList<ScreenshotScene> siteSettingsScenes()
{
    return {
        {QStringLiteral("site-settings-domain-robots"),
         QStringLiteral("The site settings window on a copy of the PostgreSQL documentation, the project named in each title: "
                        "the Domain tab (preferred www form, 404 page, favicon) and the Robots tab (blocked pages with their bots, the second row selected)."),
         domainAndRobots},
        {QStringLiteral("site-settings-sitemap-code"),
         QStringLiteral("The site settings window's Sitemap tab (two sitemap addresses) and its Header & Footer Code tab (an "
                        "analytics snippet and a copyright footer, Apply to Entire Site)."),
         sitemapAndCode},
        {QStringLiteral("site-settings-close-question"),
         QStringLiteral("The site settings window of the documentation project (its name in the title) with a domain typed and "
                        "not Updated, and the question its close box asks: Update, Don't Update or Cancel."),
         closeQuestion},
        {QStringLiteral("site-settings-unfinished-run"),
         QStringLiteral("The site settings window of a project whose Apply to Entire Site a logout ended: \"Not applied to "
                        "every page\" in its status, and the question it asks as it shows the project: Finish or Later."),
         unfinishedRun},
        {QStringLiteral("site-settings-run-not-started"),
         QStringLiteral("The Header & Footer Code tab and the one box Apply to Entire Site shows when the project's file takes no "
                        "write: the run did not start, no page was changed, and why."),
         runNotStarted},
        {QStringLiteral("reports-window"),
         QStringLiteral("The Reports window (1019 points wide, scaled to 760) with a Site Overview report of the documentation copy in the web view: the "
                        "cover, the most prominent pages and the start of the least prominent ones."),
         reportsWindow},
        {QStringLiteral("reports-window-type"),
         QStringLiteral("The Reports window's top at its own size with Page by Page Analysis chosen: the report-type popup "
                        "shows the whole name, clear of the Create Site Report button."),
         reportTypeStrip, 700},
    };
}
