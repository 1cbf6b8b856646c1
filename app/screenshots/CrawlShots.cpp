// The site crawl's scenes: the website download pane on the wizard's URL page mid-crawl and paused, its
// profile popup open, and the Update Webpage sheet re-downloading three pages. The crawl is real: a
// loopback server made here serves the PostgreSQL manual (postgresql-doc-15) from 127.0.0.1, and holds
// back the end of every larger page so that the shot shows bars under way. Downloads go into a
// temporary folder, never the user's.
#include "SceneFolder.h"
#include "Screenshots.h"

#include <acquire/ui/WNDLocalDocuments.h>
#include <acquire/ui/WNDUpdateWebPage.h>
#include <acquire/ui/cLSTWebsiteList.h>
#include <acquire/ui/ccDownloadURL.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/TransportableDictionary.h>
#include <foundation/messenger.h>
#include <platform/Fonts.h>
#include <platform/Dialogs.h>
#include <platform/MainThread.h>
#include <platform/ui/TextField.h>
#include <prefs/SiteProfile.h>
#include <ui/TigerButton.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

// The root of what the server hands out and the source of the local copies in the re-download
// scenes. crawlScenes checks that its index.html exists before offering any scene.
const QString kManual = QStringLiteral("/usr/share/doc/postgresql-doc-15/html");

// Serves the manual; a page above 24 KB gets its headers and 40% of its body, then nothing more.
class ManualServer
{
public:
    // The server lives on the thread that creates it and answers only while that thread's event
    // loop runs. A scene that blocked without processing events would therefore stall its own
    // downloads.
    ManualServer()
    {
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
            // One signal may stand for several waiting connections, so the queue is drained until
            // it returns null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Sockets belong to the server, so those held open on purpose are freed with it.
                // The others delete themselves once disconnected.
                socket->setParent(&m_server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks a free one, and url() has to ask for it
        // afterwards.
        m_server.listen(QHostAddress::LocalHost);
    }
    QString url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) + path;
    }

private:
    static void answer(QTcpSocket *socket)
    {
        const QByteArray head = socket->readAll();
        // The first line of a request reads like "GET /sql-select.html HTTP/1.1", so the second
        // word is the path. value(1) yields an empty array when there is no such word, where an
        // index would be out of range.
        const QList<QByteArray> words = head.left(head.indexOf('\n')).split(' ');
        QByteArray path = words.value(1);
        if (path.endsWith('/'))
            path += "index.html";
        QFile file(kManual + QString::fromUtf8(QByteArray::fromPercentEncoding(path)));
        if (path.contains("..") || !file.open(QIODevice::ReadOnly)) {
            // The empty body and its zero length make this a complete answer.
            // reDownloadNotReplaced depends on it for the page the manual does not have.
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const QByteArray body = file.readAll();
        const QByteArray type = path.endsWith(".html") ? "text/html" : path.endsWith(".css") ? "text/css" : "image/png";
        // The length is that of the whole body even when only part of it is sent. That is how the
        // client knows a held page is unfinished and can show how far it has come.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n");
        // Only pages above 24576 bytes are held; one of exactly that size is sent whole. A page of
        // 50000 bytes gets 20000 and then stays at 40 percent.
        if (body.size() > 24 * 1024) {
            socket->write(body.left(body.size() * 4 / 10)); // the rest never comes while the shot is taken
            // Returning without disconnecting is essential: closing here would end the download
            // early instead of leaving its bar under way.
            return;
        }
        socket->write(body);
        // disconnectFromHost closes only after the pending bytes are written, so the body just
        // queued is not cut short.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

// A download folder and two site profiles of its own while the scene lives.
struct CrawlScene
{
    // Member order matters. The folder comes first because data is built from its path, and it is
    // destroyed last, after the server and data.
    QTemporaryDir dir;
    SceneFolder data{"XDG_DATA_HOME", dir.path() + QStringLiteral("/data")};
    ManualServer server;

    // Writes the preferences that the pane works from, so this must run before a pane is made. The
    // download folder is created first, as the preference points at it.
    CrawlScene()
    {
        QDir().mkpath(dir.path() + QStringLiteral("/Downloads"));
        Preferences::setFolderItemValue(QString::fromLatin1(PreferenceKeys::kWebsiteDirLocation),
                                        platform::FolderItem(dir.path() + QStringLiteral("/Downloads")));
        Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlDispatchInterval), 0);
        // The manual's profile is the one the scenes select; the shop profile is there so that the
        // popup has more than one saved entry to list.
        auto profiles = std::make_shared<TransportableDictionary>();
        profiles->setValue(QStringLiteral("PostgreSQL manual"),
                        SiteProfiles::MakeSettings({}, {QStringLiteral("sessionid")}, QStringLiteral("index.html"), false));
        profiles->setValue(QStringLiteral("Shop without the cart"),
                        SiteProfiles::MakeSettings({}, {}, QStringLiteral("index.html"), true));
        Preferences::setObjectValue(QString::fromLatin1(PreferenceKeys::kSiteProfiles), profiles);
    }
    // Takes out just the three keys set above; values they held before the scene are not put back.
    // This body runs before the members are destroyed, so the preference is gone before the folder
    // it names.
    ~CrawlScene()
    {
        for (const char *key : {PreferenceKeys::kWebsiteDirLocation, PreferenceKeys::kCrawlDispatchInterval,
                                PreferenceKeys::kSiteProfiles})
            Preferences::MyDict()->Remove(QString::fromLatin1(key));
    }
};

// Runs the event loop until the crawl has done `pages` pages and has bars under way (at most 20 s).
void crawlUntil(ccDownloadURL &pane, int pages)
{
    // A row counts as under way only once bytes have arrived, since a bar at zero shows nothing.
    // With 30 pages done and two such rows it goes on waiting for a third. Held pages stay in that
    // state, so the count does not slip away before the grab. On a timeout it just returns, and
    // the shot shows whatever was reached.
    platform::waitUntil(
        [&] {
            int fetching = 0;
            for (int i = 0; i < pane.crawl().rowCount(); ++i)
                fetching += pane.crawl().row(i).state == CrawlRow::Fetching && pane.crawl().row(i).received > 0 ? 1 : 0;
            return pane.crawl().done() >= pages && fetching >= 3;
        },
        QDeadlineTimer(20000));
}

// The wizard's URL page with its pane, the crawl of the manual under way.
struct WizardCrawl
{
    CrawlScene scene;
    WNDLocalDocuments *window = nullptr;
    ccDownloadURL *pane = nullptr;

    // The factory must be set before the wizard is built, so a wizard left from another scene is
    // deleted first and instance() makes a new one.
    WizardCrawl()
    {
        WNDLocalDocuments::setCrawlPaneFactory([](QWidget *page) { return std::make_unique<ccDownloadURL>(page); });
        delete WNDLocalDocuments::existing();
        window = WNDLocalDocuments::instance();
        window->ShowME(nullptr);
        showActive(*window);
        window->cBeginButton3_Action();
        // The cast gives null if the wizard holds no pane of this type. The methods below and the
        // scenes check for that and then show the wizard as it is.
        pane = dynamic_cast<ccDownloadURL *>(window->ccDownloadURL1);
        if (pane != nullptr)
            pane->onDone = nullptr; // a crawl that ends makes no project here
    }
    // The window goes first, while the server and the folder its crawl uses still exist; the scene
    // member is destroyed only after this body.
    ~WizardCrawl()
    {
        delete WNDLocalDocuments::existing();
        WNDLocalDocuments::setCrawlPaneFactory({}); // the other scenes show the wizard without the pane
    }
    // The profile and the address must be in place before Get is pressed. It returns with the
    // crawl still running, so the caller can grab or pause it.
    void start(const QString &profile)
    {
        if (pane == nullptr)
            return;
        const int row = pane->PopProfiles->GetRowByText(profile);
        pane->PopProfiles->SetListIndex(row, true);
        pane->txtURL->setText(scene.server.url());
        pane->PBGetWebsite_Action();
        crawlUntil(*pane, 30);
        // Scroll so that finished rows and rows under way are both in sight.
        int firstBusy = 0;
        while (firstBusy < pane->crawl().rowCount() && pane->crawl().row(firstBusy).state != CrawlRow::Fetching)
            ++firstBusy;
        pane->LSTExternalFiles->setScrollPosition(qMax(0, firstBusy - 6));
    }
    QImage grab()
    {
        // Lets the scrolling or the changed button be painted before the picture is taken.
        QCoreApplication::processEvents();
        return window->grab().toImage();
    }
};

// The wizard is a local, so it is torn down only after its picture has been taken.
QImage crawlRunning()
{
    WizardCrawl wizard;
    wizard.start(QStringLiteral("PostgreSQL manual"));
    return wizard.grab();
}

QImage crawlPaused()
{
    WizardCrawl wizard;
    // This is the popup's own entry, not one of the two saved profiles, so the paused crawl runs
    // without one.
    wizard.start(QStringLiteral("Select Profile"));
    if (wizard.pane)
        wizard.pane->PBPause_Action();
    return wizard.grab();
}

// The profile popup as the user opens it, before Get.
QImage profilePopup()
{
    WizardCrawl wizard;
    if (wizard.pane == nullptr)
        return wizard.grab();
    // The address is only typed in. Get is never pressed, so this scene sends nothing to that
    // site.
    wizard.pane->txtURL->setText(QStringLiteral("http://www.postgresql.org/docs/15/"));
    wizard.pane->PopProfiles->SetListIndex(wizard.pane->PopProfiles->GetRowByText(QStringLiteral("PostgreSQL manual")), true);
    // The menu is captured separately and laid over the window's picture afterwards, because
    // grabbing a window does not include a popup, which is a window of its own.
    const OpenedMenu menu = captureOpenedMenu(*wizard.window, [&wizard] {
        TigerButton *popup = wizard.pane->PopProfiles;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 9), popup->mapToGlobal(QPointF(10, 9)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers the press at once and does not take ownership, so an event on the
        // stack will do.
        QCoreApplication::sendEvent(popup, &press);
    });
    return withMenu(wizard.grab(), menu);
}

// Accepts each message and does nothing with it, so the sheet has someone to report to. It must
// outlive the sheet that holds its address.
struct NoCaller final : messenger
{
    bool SendMessage(const QString &, const QVariant &) override { return true; }
};

// Three pages of a project fetched again: the sheet over a plain window standing for the analysis window.
QImage reDownloadSheet()
{
    CrawlScene scene;
    const QString site = scene.dir.path() + QStringLiteral("/Sites/postgresql.org");
    QStringList urls;
    QList<platform::FolderItem> files;
    // The order is what the wait below relies on: row 0 is to finish, while rows 1 and 2 must be
    // large enough to be held back. The two lists run in parallel, so the address and the file at
    // one index belong to the same page.
    for (const char *page : {"sql-delete.html", "sql-createtable.html", "sql-select.html"}) {
        QDir().mkpath(site);
        QFile::copy(kManual + u'/' + QLatin1String(page), site + u'/' + QLatin1String(page));
        urls << scene.server.url(QStringLiteral("/") + QLatin1String(page));
        files << platform::FolderItem(site + u'/' + QLatin1String(page));
    }
    // The caller and the owner are declared before the sheet and outlive it, as closeCurrent is
    // called before they go out of scope.
    NoCaller caller;
    QWidget owner;
    owner.resize(WNDUpdateWebPage::kWidth, WNDUpdateWebPage::kHeight);
    QPointer<WNDUpdateWebPage> sheet = new WNDUpdateWebPage(&owner);
    sheet->UpdateURLS(&caller, scene.server.url(), urls, files);
    showActive(*sheet);
    // One page done and bytes received on the other two is the state the picture needs. After 10
    // seconds the sheet is grabbed as it stands.
    platform::waitUntil(
        [&] {
            const SiteCrawl &crawl = sheet->ccDownloadURL1->crawl();
            return crawl.done() >= 1 && crawl.row(1).received > 0 && crawl.row(2).received > 0;
        },
        QDeadlineTimer(10000));
    QCoreApplication::processEvents();
    const QImage image = sheet->grab().toImage();
    // Closes the sheet while the server, the folder and the caller still exist.
    WNDUpdateWebPage::closeCurrent();
    return image;
}

// Two pages fetched again, one of them gone from the server: the sheet with its count, and the box naming the page
// that kept its file and why, under it.
QImage reDownloadNotReplaced()
{
    CrawlScene scene;
    const QString site = scene.dir.path() + QStringLiteral("/Sites/postgresql.org");
    QDir().mkpath(site);
    QStringList urls;
    QList<platform::FolderItem> files;
    // All three local files are copies of one page, since only their presence matters. The manual
    // has no sql-gone.html, so that request gets a 404 while its local file exists.
    for (const char *page : {"sql-begin.html", "sql-abort.html", "sql-gone.html"}) {
        QFile::copy(kManual + QStringLiteral("/sql-begin.html"), site + u'/' + QLatin1String(page));
        urls << scene.server.url(QStringLiteral("/") + QLatin1String(page));
        files << platform::FolderItem(site + u'/' + QLatin1String(page));
    }
    NoCaller caller;
    QWidget owner;
    owner.resize(WNDUpdateWebPage::kWidth, WNDUpdateWebPage::kHeight);
    QImage sheetShot;
    QImage boxShot;
    // Set before the run starts, so that the message cannot come up unanswered. It captures the
    // two images by reference and is removed before they go out of scope.
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &request) {
        // The sheet is grabbed now, while the message is being raised, because its status then
        // holds the final count.
        if (WNDUpdateWebPage *sheet = WNDUpdateWebPage::current())
            sheetShot = sheet->grab().toImage();
        QMessageBox box(WNDUpdateWebPage::current());
        box.setIcon(QMessageBox::Warning);
        box.setText(request.message);
        box.setInformativeText(request.explanation);
        box.setDefaultButton(box.addButton(request.actionCaption, QMessageBox::AcceptRole));
        box.show();
        QCoreApplication::processEvents();
        boxShot = box.grab().toImage();
        box.hide();
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
    });
    QPointer<WNDUpdateWebPage> sheet = new WNDUpdateWebPage(&owner);
    sheet->UpdateURLS(&caller, scene.server.url(), urls, files);
    showActive(*sheet);
    // A filled boxShot is the sign that the message has come and been answered. After 15 seconds
    // without one, both images are still null and the check below returns an empty picture.
    platform::waitUntil([&] { return !boxShot.isNull(); }, QDeadlineTimer(15000));
    platform::Dialogs::setTestResponder({});
    WNDUpdateWebPage::closeCurrent();
    if (sheetShot.isNull())
        return sheetShot;
    const qreal scale = sheetShot.devicePixelRatio();
    const QSize boxSize = boxShot.size() / qMax<qreal>(1, boxShot.devicePixelRatio());
    // The canvas is sized in device pixels, with 12 units between sheet and box and 12 below. A
    // box 150 high at scale 2 gives a height of (kHeight + 174) * 2.
    QImage canvas(QSize(WNDUpdateWebPage::kWidth, WNDUpdateWebPage::kHeight + 12 + boxSize.height() + 12) * scale,
                  QImage::Format_ARGB32);
    // Must be set before the painter is opened, so that all positions below are in logical units.
    canvas.setDevicePixelRatio(scale);
    canvas.fill(QColor(0xEC, 0xEC, 0xEC));
    QPainter painter(&canvas);
    painter.drawImage(QPoint(0, 0), sheetShot);
    const QPoint at(qMax(0, (WNDUpdateWebPage::kWidth - boxSize.width()) / 2), WNDUpdateWebPage::kHeight + 12);
    painter.drawImage(at, boxShot);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // Shifted by one and enlarged by one, the outline lies just outside the box. A box 300 wide at
    // x 100 is framed from 99 to 400 and loses none of its own pixels.
    painter.drawRect(QRect(at - QPoint(1, 1), boxSize + QSize(1, 1)));
    return canvas;
}

} // namespace

QList<ScreenshotScene> crawlScenes()
{
    // Without the manual there is nothing to serve or copy, so the list is empty and these scenes
    // are left out instead of failing one by one.
    if (!QFile::exists(kManual + QStringLiteral("/index.html")))
        return {};
    return {
        {QStringLiteral("crawl-pane-running"),
         QStringLiteral("The wizard's URL page crawling a loopback copy of the PostgreSQL manual with the profile "
                        "\"PostgreSQL manual\": status line, clock, pages done of pages known, the progress bar, and the "
                        "list's status column with finished bars and bars under way."),
         crawlRunning, WNDLocalDocuments::kContentWidth},
        {QStringLiteral("crawl-pane-paused"),
         QStringLiteral("The same crawl paused: \"Resume\" in place of \"Pause\", the clock stopped, downloads under way "
                        "still shown."),
         crawlPaused, WNDLocalDocuments::kContentWidth},
        {QStringLiteral("crawl-profile-popup"),
         QStringLiteral("The profile popup open before Get: \"Select Profile\", the saved profiles (the chosen one "
                        "checked) and \"Edit Profiles...\"."),
         profilePopup, WNDLocalDocuments::kContentWidth},
        {QStringLiteral("crawl-update-webpage"),
         QStringLiteral("File > Download Selected Web Pages...: the \"Update Webpage\" sheet fetching three pages of the "
                        "project again, one done, two under way."),
         reDownloadSheet, WNDUpdateWebPage::kWidth},
        {QStringLiteral("crawl-update-webpage-not-replaced"),
         QStringLiteral("The \"Update Webpage\" sheet at the end of a run with one page gone from the server: its status "
                        "counts the pages replaced, and the box under it names the page that kept its file and why."),
         reDownloadNotReplaced, WNDUpdateWebPage::kWidth},
    };
}
