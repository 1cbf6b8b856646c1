/*
 * Scans one project's website from a sheet and writes the findings into the project database.
 * Start first queries the site itself through one socket; a pool of sockets then works through the
 * queue of pages, and last the sitemap, from the site folder or downloaded, supplies page
 * priorities. Answers arrive asynchronously, so m_retrievalMode, m_sitemapPending and
 * m_readingIndex tell a handler which step it belongs to and are set before that answer can come.
 * A run ends in DoneitAll, which closes the window, in endRunHere, which leaves it open, or by the
 * window being closed.
 */
#include "WNDGetOffPageDetails.h"

#include <db/DBAnalyze.h>
#include <db/GeoIP.h>
#include <foundation/FileCommands.h>
#include <foundation/MGlobals.h>
#include <foundation/RelativePath.h>
#include <foundation/Resources.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/TimeOutSocket.h>
#include <foundation/kCommonStrings.h>
#include <foundation/mLocalization.h>
#include <foundation/mServer.h>
#include <foundation/mURLs.h>
#include <platform/Dialogs.h>
#include <platform/codec.h>
#include <platform/text.h>
#include <platform/ui/Graphics.h>
#include <spy/details/DetailsSettings.h>
#include <spy/details/ParserCache.h>
#include <spy/details/SEDetails.h>
#include <spy/details/SitemapParser.h>
#include <ui/IconCanvases.h>
#include <ui/MegaListbox.h>
#include <ui/TigerButton.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kDesignWidth = 489;
constexpr int kDesignHeight = 400;

// The QPointer turns null by itself when the dialog is destroyed, so Instance() makes a new window
// instead of returning a dangling one.
QPointer<WNDGetOffPageDetails> &shared()
{
    static QPointer<WNDGetOffPageDetails> instance;
    return instance;
}

QFont sized(int pixels, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The sitemap is read only within the site folder: no ".." part (plain or percent-encoded), and the
// file it names lies below the folder.
platform::FolderItem pageFileOf(const platform::FolderItem &folder, const QString &path)
{
    const QStringList parts = path.split(u'/');
    for (const QString &part : parts) {
        if (part == QLatin1String("..") || platform::DecodeURLComponent(part) == QLatin1String(".."))
            return {};
    }
    const platform::FolderItem file = RelativePath::ResolveRelativePath(folder, path, false);
    // The slash belongs to the test: with the folder /web/site, a file in /web/site2 would pass a
    // bare prefix comparison. The folder itself is refused as well.
    if (file.isNull() || !file.NativePath().startsWith(folder.NativePath() + u'/'))
        return {};
    return file;
}

// A sitemap's text from a file of the site folder; false when it cannot be opened.
bool readSitemapFile(const platform::FolderItem &file, QByteArray &text)
{
    QFile f(file.NativePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Asks for one byte more than the cap, so an oversized file reaches the parser as too large
    // and is refused. Cut at exactly the cap, it could not be told from a file of that size.
    text = f.read(SitemapParser::kDefaultMaximumBytes + 1);
    return true;
}

} // namespace

WNDGetOffPageDetails *WNDGetOffPageDetails::Instance()
{
    if (!shared())
        shared() = new WNDGetOffPageDetails();
    return shared();
}

// Null when no window is open, and also once closeEvent has begun; unlike Instance() it does not
// create one.
WNDGetOffPageDetails *WNDGetOffPageDetails::Current()
{
    return shared();
}

WNDGetOffPageDetails::WNDGetOffPageDetails(QWidget *parent)
    : QDialog(parent)
{
    // An accepted close also deletes the object, through the event loop, so a pointer to this
    // window must not be kept across a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SEO Details"));
    setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(kDesignWidth, kDesignHeight);
    setMinimumSize(400, 400);
    setMaximumSize(32000, 32000);
    setSizeGripEnabled(true);

    m_icon = new cAppIcon(this);
    m_heading = new QLabel(QStringLiteral("Get off page optimization details for your website."), this);
    m_heading->setFont(sized(13, true));
    m_explanation = new QLabel(QStringLiteral("Orvanta can scan your website and gather important off page optimization "
                                              "details for your website."),
                               this);
    m_explanation->setFont(sized(11));
    m_explanation->setWordWrap(true);
    m_explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_domainLabel = new QLabel(QStringLiteral("Domain:"), this);
    m_domainLabel->setFont(sized(13));
    m_domain = new QLineEdit(this);
    m_domain->setFont(sized(13));
    m_stop = new TigerButton(this);
    m_stop->text = QStringLiteral("Stop");
    m_stop->onAction = [this] { TigerButton1_Action(); };
    // There is a scan to stop only while one runs.
    m_stop->setEnabled(false);
    m_status = new QLabel(QStringLiteral("Status"), this);
    m_status->setFont(sized(11));

    m_list = new MegaListbox(this);
    m_list->setColumnCount(3);
    m_list->setColumnWidths(QStringLiteral("40,65%,*"));
    m_list->setHasHeading(true);
    m_list->setHeading(0, QStringLiteral(" "));
    m_list->setHeading(1, QStringLiteral("URL"));
    m_list->setHeading(2, QStringLiteral("Status"));
    m_list->disableHeaders = true;
    m_list->setDefaultRowHeight(22);
    m_list->setTextFont(QStringLiteral("SmallSystem"));
    m_list->setSelectionType(0);
    m_list->setScrollBarHorizontal(false);
    m_list->AutoHideScrollBarLion = true;
    m_list->setColumnsResizable(false);
    m_list->setEnableDrag(false);
    m_list->UseAlternateRows = true;
    m_list->EvenColor = QColor(0xED, 0xF3, 0xFE);
    m_list->OddColor = QColor(0xFF, 0xFF, 0xFF);
    m_list->UseGradient = true;
    m_list->SelectionGradientTop = QColor(0x0F, 0x91, 0xE0);
    m_list->SelectionGradientStart = QColor(0x50, 0xAB, 0xE9);
    m_list->SelectionGradientEnd = QColor(0x02, 0x76, 0xD7);
    m_list->drawRowBorders = true;
    // Row numbers to the right; the path starts after the page icon.
    m_list->setColumnAlignmentOffset(1, 22);
    // The list draws its cells' text at the left: the number is drawn right-aligned here, the path
    // after the icon.
    m_list->onCellTextPaint = [this](platform::Graphics &g, int row, int column, int x, int y) {
        if (row >= m_list->ListCount() || column > 1)
            return false;
        const int width = m_list->ColumnWidthActual(column);
        if (column == 0) {
            const QString number = m_list->Cell(row, 0);
            // Mirrors the list's left inset x on the right side: in a column 40 wide with x = 4, a
            // number 14 wide starts at 22 and ends at 36.
            g.DrawString(number, width - x - g.StringWidth(number), y);
            return true;
        }
        const int left = m_list->ColumnAlignmentOffset(1);
        // The text loses the icon offset on the left and x on the right. In a very narrow column
        // that leaves less than nothing, hence the floor of 0. Cutting in the middle keeps the
        // file name at the end of the path visible.
        const QString shown = QFontMetrics(g.font()).elidedText(m_list->Cell(row, 1), Qt::ElideMiddle, qMax(0, width - left - x));
        g.DrawString(shown, left, y);
        return true;
    };
    m_list->onCellBackgroundPaint = [this](platform::Graphics &g, int row, int column) {
        if (column == 1 && row < m_list->ListCount() && !iconFile.isNull()) {
            const int side = 16;
            // The icon spans 4 to 20 and so ends before the text offset of 22; in a row 22 high it
            // starts 3 down.
            g.DrawPicture(iconFile, 4, (m_list->RowHeight() - side) / 2, side, side);
        }
        return false;
    };

    m_cancel = new QPushButton(kCommonStrings::kCancel(), this);
    m_cancel->setAutoDefault(false);
    m_cancel->setFont(sized(12));
    connect(m_cancel, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_start->setDefault(true);
    m_start->setFont(sized(12));
    connect(m_start, &QPushButton::clicked, this, [this] { PushButton2_Action(); });

    // The page icon: the double-size drawing on a high-density screen, drawn at 16 points.
    QImage picture;
    if (devicePixelRatioF() > 1)
        picture = QImage(Resources::GetResourceFolder().Child(QStringLiteral("fileicon2x.png")).NativePath());
    if (picture.isNull())
        picture = Resources::GetTiffPicture(QStringLiteral("small_document.tif"));
    iconFile = platform::Picture(picture);

    makeSiteSockets();

    // Single-shot, so each pass of TMRSendToSocket_Action has to start the timer again if it wants
    // another; a pass that ends the page stage simply does not.
    m_dispatch.setSingleShot(true);
    m_dispatch.setInterval(1000);
    connect(&m_dispatch, &QTimer::timeout, this, [this] { TMRSendToSocket_Action(); });
}

// Also covers a window deleted without being closed, for example together with its parent. The
// sockets are silenced while the members their handlers use still exist.
WNDGetOffPageDetails::~WNDGetOffPageDetails()
{
    stopEverySocket();
}

// Called by the constructor and again by stopScan, which discards both sockets. A sitemap request
// can end as a received page, an error or a timeout; the handlers behind all three check
// m_sitemapPending, so only the first one counts.
void WNDGetOffPageDetails::makeSiteSockets()
{
    m_siteSocket = makeSocket();
    m_sitemapSocket = new TimeOutSocket(this);
    connect(m_sitemapSocket, &HTTPSocketZorp::pageReceived, this,
            [this](const QString &, int status, const platform::InternetHeaders &, const QByteArray &content) {
                sitemapDownloaded(status, content);
            });
    connect(m_sitemapSocket, &HTTPSocketZorp::errorOccurred, this,
            [this](int code) { sitemapFailed(mServer::ReturnSocketError(code)); });
    connect(m_sitemapSocket, &TimeOutSocket::timedOut, this, [this] { sitemapFailed(QStringLiteral("Timed Out")); });
}

SEDetails *WNDGetOffPageDetails::makeSocket()
{
    auto *socket = new SEDetails(this);
    socket->setObjectName(QStringLiteral("SEDetailsSocket"));
    if (!m_caFile.isEmpty())
        socket->SetTrustedCertificates(m_caFile);
    if (m_watchdogMs > 0)
        socket->SetWatchdogInterval(m_watchdogMs);
    connectSocket(socket);
    return socket;
}

// An open sheet that is running, or that shows another project, is only brought to the front. For
// the same project at rest the domain and the queue are set again, while the rows and their status
// texts stay.
void WNDGetOffPageDetails::ShowMe(DBAnalyze &db, QWidget *parent)
{
    if (cdb && (cdb != &db || m_running) && isVisible()) {
        // One sheet at a time: the open sheet keeps its project, a run its queue.
        raise();
        activateWindow();
        return;
    }
    if (cdb != &db) {
        m_list->DeleteAllRows();
        m_pages.clear();
    }
    cdb = &db;
    const platform::FolderItem folder = db.GetWebsiteFolder();
    const QString domain = db.GetDomainName();
    QList<qint64> ids;
    const QStringList urls = db.GetAllURLs(ids);
    m_domain->setText(domain);
    if (m_pages.isEmpty()) {
        // URLs and ids belong together by position, so the loop ends with the shorter list.
        for (qsizetype i = 0; i < urls.size() && i < ids.size(); ++i) {
            const QString relative = RelativePath::CreateRelativePath(folder, urls.at(i), false);
            m_list->AddRow(QStringList{QString::number(i + 1), relative, QString()});
            m_list->setRowTag(m_list->LastIndex(), ids.at(i));
            URLListItem item;
            item.URL = mURLs::AddToURL(QStringLiteral("http://") + domain, relative);
            item.URLID = ids.at(i);
            // The row index travels with the page to the socket, which is how status texts and the
            // final outcome find their row.
            item.ListRow = m_list->LastIndex();
            m_pages.append(item);
        }
    }
    m_queue = m_pages;
    if (parent && parentWidget() != parent) {
        // The flags are passed along because setParent() without them would turn the sheet into a
        // plain child widget. It also hides the window, so the new modality takes effect at the
        // show() below.
        setParent(parent, windowFlags());
        setWindowModality(Qt::WindowModal);
    } else if (!parent) {
        setWindowModality(Qt::ApplicationModal);
    }
    show();
    raise();
}

void WNDGetOffPageDetails::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The geometry is written for the design size, and the differences are added to it: at a width
    // of 589, dw is 100, the list becomes 549 wide and Start moves to x = 489. At the minimum
    // width of 400, dw is -89.
    const int dw = width() - kDesignWidth;
    const int dh = height() - kDesignHeight;
    m_icon->setGeometry(20, 14, 64, 64);
    m_heading->setGeometry(96, 14, 373 + dw, 20);
    m_explanation->setGeometry(96, 36, 373 + dw, 42);
    m_domainLabel->setGeometry(20, 96, 76, 20);
    m_domain->setGeometry(96, 95, 313 + dw, 22);
    m_stop->setGeometry(416 + dw, 96, 53, 20);
    m_status->setGeometry(20, 120, 449 + dw, 20);
    m_list->setGeometry(20, 142, 449 + dw, 206 + dh);
    m_cancel->setGeometry(297 + dw, 360 + dh, 80, 20);
    m_start->setGeometry(389 + dw, 360 + dh, 80, 20);
}

// Serves the site socket and the page sockets alike. The same signal means a value for the whole
// project during the site phase and a value for one page later, so handlers that take both ask
// sitePhase() when the answer arrives, not when they are connected.
void WNDGetOffPageDetails::connectSocket(SEDetails *socket)
{
    connect(socket, &SEDetails::gotAlexaRank, this, [this](const QString &domain, int rank) {
        // Cached before the phase is looked at, so a rank that arrives during the page stage is
        // kept too, though it is not written to the project.
        ParserCache::AddAlexaRank(domain, rank);
        if (sitePhase() && cdb)
            cdb->ourDomainSetAlexaRank(rank);
    });
    connect(socket, &SEDetails::gotDomainCreation, this, [this](const QString &, const std::optional<platform::Date> &created) {
        if (sitePhase() && cdb && created)
            cdb->ourDomainSetDomainAge(created->TotalSeconds());
    });
    connect(socket, &SEDetails::gotFacebookInfo, this, [this, socket](const QString &, int likes, int shares) {
        if (sitePhase()) {
            if (cdb)
                cdb->ourDomainSetFacebookLikes(likes + shares);
        } else {
            // The column holds the sum: 12 likes and 30 shares are stored as 42.
            writePage(socket, QStringLiteral("facebookShares"), likes + shares);
        }
    });
    connect(socket, &SEDetails::gotPageRankURL, this, [this, socket](int pageRank) {
        if (sitePhase()) {
            if (cdb)
                cdb->ourDomainSetPageRank(pageRank);
        } else {
            writePage(socket, QStringLiteral("pageRank"), pageRank);
        }
    });
    connect(socket, &SEDetails::gotDeliciousTags, this, [this, socket](int count) {
        if (sitePhase()) {
            if (cdb)
                cdb->ourDomainSetDeliciousTags(count);
        } else {
            writePage(socket, QStringLiteral("deliciousTags"), count);
        }
    });
    connect(socket, &SEDetails::gotHTTPStatus, this, [this, socket](int httpStatus) {
        if (!sitePhase())
            writePage(socket, QStringLiteral("httpStatus"), httpStatus);
    });
    connect(socket, &SEDetails::gotPageDetails, this, [this](const platform::Dictionary &details) {
        if (!sitePhase() || !cdb)
            return;
        // A key absent from the answer falls back to an empty string, which is written over the
        // value stored before.
        cdb->ourDomainSetIP(details.Lookup(QStringLiteral("ip"), QString()).toString());
        cdb->ourDomainSetCountry(details.Lookup(QStringLiteral("country"), QString()).toString());
    });
    connect(socket, &SEDetails::status, this, [this, socket](const QString &message) {
        if (sitePhase()) {
            // The site's own "Done" is not the run's: the pages come next.
            if (message != mLocalization::kDone())
                m_status->setText(message);
        } else if (socket->ListRow >= 0 && socket->ListRow < m_list->ListCount()) {
            m_list->setCell(socket->ListRow, 2, message);
        }
    });
    connect(socket, &SEDetails::hasSitemap, this, [this](bool has) {
        // Only an answer that there is one counts.
        if (has)
            m_hasSitemap = true;
    });
    connect(socket, &SEDetails::finishedQueries, this, [this, socket](int) {
        // Collected over the site query and all pages, each name once, for the closing status
        // line: a service that failed for ten pages is named a single time.
        for (const QString &name : socket->FailedLookups())
            if (!m_failedLookups.contains(name))
                m_failedLookups << name;
        // 1 is the site query, 2 the pages. stopScan sets 0, so an end reported after that starts
        // no further stage.
        if (m_retrievalMode == 1)
            siteStageEnded();
        else if (m_retrievalMode == 2)
            pageEnded(socket);
    });
}

void WNDGetOffPageDetails::writePage(SEDetails *socket, const QString &column, int value)
{
    // The record is found through the id the socket holds at this moment, so this must be called
    // while the socket is still on the page that the value belongs to.
    if (cdb)
        cdb->SetFieldForTable(QStringLiteral("ourWebsite"), column, QStringLiteral("urlid"), QString::number(socket->CurrentId), value);
}

void WNDGetOffPageDetails::PushButton1_Action()
{
    close();
}

void WNDGetOffPageDetails::reject()
{
    // Takes Escape through closeEvent, so it cleans up just as Cancel does. This relies on
    // closeEvent not calling QDialog's handler, which would lead back here.
    close();
}

void WNDGetOffPageDetails::TigerButton1_Action()
{
    if (!m_running)
        return;
    // The window can be deleted while the question is open, so self has to be tested before any
    // member is read.
    const QPointer<WNDGetOffPageDetails> self(this);
    const int answer = MGlobals::MsgBox(QStringLiteral("Are you sure you want to stop your scan?\rPlease confirm if you would "
                                                       "like to stop scanning for website details."),
                                        36, nullptr);
    // The run may have ended, and closed the window, while the user read the question.
    if (self && m_running && answer == MGlobals::kMsgBoxAction)
        stopScan();
}

void WNDGetOffPageDetails::stopScan()
{
    // The window stays with what the run gathered: its rows, and the values already in the project. A page
    // still asked for says it was stopped rather than the step it was on.
    for (const SEDetails *socket : m_sockets)
        if (socket->Inuse() && socket->ListRow >= 0 && socket->ListRow < m_list->ListCount())
            m_list->setCell(socket->ListRow, 2, QStringLiteral("Stopped"));
    stopEverySocket();
    // With mode 0 a timer pass returns at once, and finishedQueries leads nowhere.
    m_retrievalMode = 0;
    m_queue.clear();
    m_sitemapPending = false;
    m_readingIndex = false;
    // Silenced sockets pass nothing on for the rest of their lives: the next run gets fresh ones.
    for (SEDetails *socket : m_sockets)
        socket->deleteLater();
    m_sockets.clear();
    m_siteSocket->deleteLater();
    m_sitemapSocket->deleteLater();
    makeSiteSockets();
    if (cdb)
        cdb->CommitDB();
    m_status->setText(QStringLiteral("Scan stopped"));
    endRunHere();
}

void WNDGetOffPageDetails::PushButton2_Action()
{
    if (m_running || !cdb)
        return;
    m_running = true;
    m_start->setEnabled(false);
    m_stop->setEnabled(true);
    m_pageStageDone = false;
    m_doneItAll = false;
    m_failedLookups.clear();
    m_entries.clear();
    m_indexChildren.clear();
    m_readingIndex = false;
    m_sitemapPending = false;
    // Every run works through all pages again.
    m_queue = m_pages;
    m_retrievalMode = 1;
    // The site query and the sitemap address use the text now in the field, which the user may
    // have edited. The page URLs keep the domain they were given in ShowMe.
    const QString siteURL = QStringLiteral("http://") + m_domain->text();
    // The hasSitemap handler only ever sets this to true, so without the reset the answer of an
    // earlier run would carry over.
    m_hasSitemap = false;
    ParserCache::Init();
    GeoIP::LoadIPDB();
    URLListItem item;
    item.URL = siteURL;
    m_siteSocket->GetNextItem(item, siteURL);
}

void WNDGetOffPageDetails::siteStageEnded()
{
    m_status->setText(QStringLiteral("Getting link details"));
    GetWebPageDetails();
    if (cdb)
        cdb->CommitDB();
    // Set after the timer was started, which works because a timer fires only from the event loop:
    // by the time TMRSendToSocket_Action looks at the mode, this function has returned. Nothing
    // between the two may run an event loop of its own.
    m_retrievalMode = 2;
}

void WNDGetOffPageDetails::GetWebPageDetails()
{
    // The pool is made once per window; a second run reuses it.
    while (static_cast<int>(m_sockets.size()) < kMaxConnections)
        m_sockets.push_back(makeSocket());
    m_dispatch.start(kFirstDispatchMs);
}

bool WNDGetOffPageDetails::AreSocketsRunning() const
{
    for (const SEDetails *socket : m_sockets) {
        if (socket->Inuse())
            return true;
    }
    return false;
}

// One pass gives each idle socket one page. With three idle sockets and five pages, the first pass
// hands out three and leaves two for later passes. The stage is over only when the queue is empty
// and no socket is in use, so a project without pages ends it on the first pass.
void WNDGetOffPageDetails::TMRSendToSocket_Action()
{
    if (isClosing || m_retrievalMode != 2)
        return;
    for (SEDetails *socket : m_sockets) {
        if (socket->Inuse())
            continue;
        if (m_queue.isEmpty())
            break;
        // Taken off the queue before the socket gets it, so nothing that happens during
        // GetNextItem can hand out the same page twice.
        const URLListItem item = m_queue.takeFirst();
        socket->GetNextItem(item, m_domain->text());
        if (isClosing)
            return;
    }
    m_dispatch.stop();
    if (m_queue.isEmpty() && !AreSocketsRunning()) {
        pageStageEnded();
        return;
    }
    // Look again while a page is in flight, so that the end is seen even when no page reports it.
    m_dispatch.start(kNextDispatchMs);
}

void WNDGetOffPageDetails::pageEnded(SEDetails *socket)
{
    if (isClosing) {
        socket->Stop = true;
        return;
    }
    if (socket->ListRow >= 0 && socket->ListRow < m_list->ListCount()) {
        // A page that answered while services did not is not simply done: the row counts the lookups that
        // failed, the status line at the end names them.
        QString outcome = socket->WebsiteOutcome();
        if (const qsizetype failed = socket->FailedLookups().size(); outcome.isEmpty() && failed > 0)
            outcome = failed == 1 ? QStringLiteral("1 lookup failed") : QStringLiteral("%1 lookups failed").arg(failed);
        // The website's own outcome comes first, then the count of failed lookups, then "Done":
        // with no outcome and two failures the row reads "2 lookups failed".
        m_list->setCell(socket->ListRow, 2, outcome.isEmpty() ? mLocalization::kDone() : outcome);
    }
    // Restarting a running single-shot timer replaces its pending shot, so several pages ending
    // close together lead to one pass that serves all the freed sockets.
    m_dispatch.start(kNextDispatchMs);
}

void WNDGetOffPageDetails::pageStageEnded()
{
    // The sitemap step must run once per run, as it could otherwise add its entries twice;
    // PushButton2_Action clears the flag.
    if (m_pageStageDone)
        return;
    m_pageStageDone = true;
    m_status->setText(m_failedLookups.isEmpty()
                          ? QStringLiteral("Done getting link details")
                          : QStringLiteral("Done. Failed lookups: ") + m_failedLookups.join(QStringLiteral(", ")));
    if (cdb)
        cdb->CommitDB();
    m_dispatch.stop();
    getSitemapFile();
}

// A sitemap in the site folder wins over the one on the server, and if it cannot be opened no
// download is tried. The server is asked only when the scan found a sitemap there. With neither,
// the run ends here and the window stays open, whereas every path through ParseSitemapFile leads
// on to DoneitAll.
void WNDGetOffPageDetails::getSitemapFile()
{
    const platform::FolderItem folder = cdb ? cdb->GetWebsiteFolder() : platform::FolderItem();
    if (FileCommands::FileIsOK(folder) && FileCommands::FileIsOK(folder.Child(QStringLiteral("sitemap.xml")))) {
        QByteArray text;
        if (!readSitemapFile(folder.Child(QStringLiteral("sitemap.xml")), text)) {
            platform::Dialogs::messageBox(QStringLiteral("Can't open sitemap file"), {}, platform::Dialogs::Icon::Caution,
                                          QStringLiteral("OK"), {}, this);
            endRunHere();
            return;
        }
        ParseSitemapFile(text);
        return;
    }
    if (m_hasSitemap) {
        downloadSitemap(mURLs::AddToURL(QStringLiteral("http://") + m_domain->text(), QStringLiteral("sitemap.xml")));
        return;
    }
    endRunHere();
}

void WNDGetOffPageDetails::downloadSitemap(const QString &url)
{
    // Set before Get(), so even a failure reported at once is accepted by sitemapFailed.
    m_sitemapPending = true;
    m_sitemapSocket->SetIdleTimeout(DetailsSettings::IdleTimeoutMs());
    m_sitemapSocket->SetMaximumBodySize(SitemapParser::kDefaultMaximumBytes);
    if (!m_caFile.isEmpty())
        m_sitemapSocket->SetCertificateAuthorityFile(m_caFile);
    m_sitemapSocket->Get(url, platform::FolderItem(), SEDetails::kConnectTimeoutMs);
}

void WNDGetOffPageDetails::sitemapDownloaded(int httpStatus, const QByteArray &content)
{
    if (!m_sitemapPending || isClosing)
        return;
    // Cleared before parsing, because in an index the parsing may start the next download, which
    // sets the flag again. Cleared afterwards, it would make that download's answer be ignored.
    m_sitemapPending = false;
    // Any status but 200 counts as an empty document, so an error page is not parsed: a child
    // sitemap is then passed over, and a main sitemap ends the run.
    const QByteArray text = httpStatus == 200 ? content : QByteArray();
    if (m_readingIndex) {
        ParseSitemapFile(text);
        return;
    }
    ParseSitemapFile(text);
}

void WNDGetOffPageDetails::sitemapFailed(const QString &reason)
{
    if (!m_sitemapPending || isClosing)
        return;
    // Cleared before the message is shown, so a second signal for the same request does not bring
    // up another one.
    m_sitemapPending = false;
    if (m_readingIndex) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("WNDGetOffPageDetails: a child sitemap could not be read: ") + reason);
        ParseSitemapFile({});
        return;
    }
    platform::Dialogs::messageBox(QStringLiteral("An error occurred while downloading the sitemap.xml file for this website."),
                                  QStringLiteral("The server reported an error: ") + reason, platform::Dialogs::Icon::Caution,
                                  QStringLiteral("OK"), {}, this);
    ParseSitemapFile({});
}

void WNDGetOffPageDetails::ParseSitemapFile(const QByteArray &text)
{
    if (m_readingIndex) {
        // One child of an index: its entries join those read so far; a child that fails is skipped.
        SitemapParser child;
        // Only the places left are offered. The result must stay above 0, which the parser takes
        // as no limit; readNextIndexChild ensures this by requesting a child only while the
        // entries are below the bound.
        child.MaximumEntries = kMaximumSitemapEntries - static_cast<int>(m_entries.size());
        // An index listed inside an index is dropped, so the reading goes one level deep and
        // cannot circle.
        if (!text.isEmpty() && child.LoadString(text) && !child.IsIndex()) {
            for (const SitemapURLItem &item : child.Items())
                m_entries.push_back({item.GetURL(), item.GetPriority()});
        }
        readNextIndexChild();
        return;
    }
    if (text.isEmpty()) {
        DoneitAll();
        return;
    }
    if (cdb)
        cdb->CommitDB();
    SitemapParser parser;
    parser.MaximumEntries = kMaximumSitemapEntries;
    if (!parser.LoadString(text)) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("WNDGetOffPageDetails: the sitemap was not read: ") + parser.FailureReason());
        DoneitAll();
        return;
    }
    // Recorded only now, when the text has proved to be a readable sitemap.
    if (cdb)
        cdb->ourDomainHasSitemap(true);
    if (!parser.IsIndex()) {
        for (const SitemapURLItem &item : parser.Items())
            m_entries.push_back({item.GetURL(), item.GetPriority()});
        applyPriorities();
        return;
    }
    // An index: its child sitemaps on the site's own host, until the entries reach the bound.
    const QString host = mURLs::GetDomainName(QStringLiteral("http://") + m_domain->text());
    for (const SitemapURLItem &item : parser.Items()) {
        // The parser keeps blanks around a loc, and they would spoil both the host comparison and
        // the request.
        const QString loc = item.GetURL().trimmed();
        if (!loc.isEmpty() && mURLs::GetDomainName(loc).compare(host, Qt::CaseInsensitive) == 0)
            m_indexChildren << loc;
    }
    // Must be set before the first child is requested, since it sends the answer to the child
    // branch above instead of treating it as a new main sitemap.
    m_readingIndex = true;
    readNextIndexChild();
}

// Reads children found in the site folder in a loop and returns at the first that needs a
// download; its answer, good or bad, comes back here through ParseSitemapFile. With a local A, a
// remote B and a local C, the first call reads A and requests B, and the second reads C and
// applies the priorities.
void WNDGetOffPageDetails::readNextIndexChild()
{
    const platform::FolderItem folder = cdb ? cdb->GetWebsiteFolder() : platform::FolderItem();
    while (!m_indexChildren.isEmpty() && static_cast<int>(m_entries.size()) < kMaximumSitemapEntries) {
        const QString loc = m_indexChildren.takeFirst();
        // A child kept in the site folder is read there; any other is fetched.
        const QString path = mURLs::GetURLPath(loc, true);
        const platform::FolderItem local = path.isEmpty() || folder.isNull() ? platform::FolderItem() : pageFileOf(folder, path);
        QByteArray text;
        if (FileCommands::FileIsOK(local) && readSitemapFile(local, text)) {
            SitemapParser child;
            child.MaximumEntries = kMaximumSitemapEntries - static_cast<int>(m_entries.size());
            if (child.LoadString(text) && !child.IsIndex()) {
                for (const SitemapURLItem &item : child.Items())
                    m_entries.push_back({item.GetURL(), item.GetPriority()});
            }
            // A local child that opened but did not parse is passed over as well; only one that is
            // absent or cannot be opened is fetched.
            continue;
        }
        downloadSitemap(loc);
        return;
    }
    m_readingIndex = false;
    applyPriorities();
}

void WNDGetOffPageDetails::applyPriorities()
{
    if (!cdb) {
        DoneitAll();
        return;
    }
    const platform::FolderItem folder = cdb->GetWebsiteFolder();
    // The priorities go in as one group: the first failed write ends the loop, and if the database
    // reports an error all of them are rolled back. The page values stay, as pageStageEnded has
    // committed them.
    cdb->BeginTransaction();
    if (!folder.isNull()) {
        const QString folderURL = folder.URLPath();
        for (const Entry &entry : m_entries) {
            const QString path = mURLs::GetURLPath(entry.url, false);
            if (path.isEmpty())
                continue;
            const platform::FolderItem file = pageFileOf(folder, path);
            if (!FileCommands::FileIsOK(file))
                continue;
            // The key has to equal the stored url, so the folder's part is taken off the file's
            // URL and an encoded question mark is turned back. An entry that matches no file in
            // the folder has been skipped by now.
            QString key = platform::Replace(file.URLPath(), folderURL, QString());
            key = platform::ReplaceAll(key, QStringLiteral("%3F"), QStringLiteral("?"));
            // The priority as written (0.8, not 0.800000011920929).
            const double priority = QString::number(entry.priority).toDouble();
            if (!cdb->SetFieldForTable(QStringLiteral("ourWebsite"), QStringLiteral("priority"), QStringLiteral("url"), key, priority))
                break;
        }
    }
    if (cdb->LastErrorCode() != 0)
        cdb->RollBackDB();
    else
        cdb->CommitDB();
    DoneitAll();
}

void WNDGetOffPageDetails::DoneitAll()
{
    if (m_doneItAll)
        return;
    // Set before close(), so the end of a run is carried out once even if something calls in again
    // meanwhile.
    m_doneItAll = true;
    if (cdb)
        cdb->CommitDB();
    m_running = false;
    close();
}

void WNDGetOffPageDetails::endRunHere()
{
    m_running = false;
    m_start->setEnabled(true);
    m_stop->setEnabled(false);
    // Emitted last, when the buttons and m_running already show an idle window, so a listener may
    // start the next run at once.
    emit runEnded();
}

// Reached from stopScan, closeEvent and the destructor, so it can run more than once on the same
// sockets.
void WNDGetOffPageDetails::stopEverySocket()
{
    m_dispatch.stop();
    auto silence = [](SEDetails *socket) {
        socket->Stop = true;
        socket->Disconnect();
        socket->CloseZorp();
    };
    for (SEDetails *socket : m_sockets)
        silence(socket);
    if (m_siteSocket)
        silence(m_siteSocket);
    if (m_sitemapSocket)
        m_sitemapSocket->CloseZorp();
}

void WNDGetOffPageDetails::closeEvent(QCloseEvent *event)
{
    // Set before the sockets are stopped, so the sitemap, page and timer handlers drop whatever
    // still arrives during the shutdown.
    isClosing = true;
    // Released now: a request after this makes a fresh window, never this closing one.
    if (shared() == this)
        shared() = nullptr;
    stopEverySocket();
    m_running = false;
    // The window never refuses to close. (QDialog's own handler would ask reject(), which closes.)
    event->accept();
}
