#include "WNDUpdateWebPage.h"

#include "ccDownloadURL.h"

#include "cLSTWebsiteList.h"

#include <foundation/messagenames.h>
#include <foundation/messenger.h>
#include <platform/Dialogs.h>
#include <platform/Localization.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextField.h>

#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QSet>

#include <algorithm>

namespace {

QPointer<WNDUpdateWebPage> s_current;

constexpr int kNamedPages = 20; // pages named in the box, then "and K more"

// Why a listed page kept its file: the server's status, the lookup's or connection's error, or the run's end.
QString causeOf(const CrawlRow &row)
{
    if (row.state == CrawlRow::Waiting || row.state == CrawlRow::Fetching)
        return QStringLiteral("not fetched, the run was stopped");
    if (row.state == CrawlRow::Done)
        return QStringLiteral("the address led to another page, which was not saved here");
    if (row.code >= 300 && row.code < 600) {
        const QString words = CrawlRow::failureText(row.code);
        QString cause = QStringLiteral("the server answered HTTP %1").arg(row.code);
        if (!words.contains(QString::number(row.code)))
            cause += QStringLiteral(" (") + words + u')';
        return cause;
    }
    return CrawlRow::failureText(row.code);
}

} // namespace

WNDUpdateWebPage::WNDUpdateWebPage(QWidget *parent)
    : platform::Window(Sheet, parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setTitle(platform::LocalizedText(QStringLiteral("WNDUpdateWebPage.kTitle"), QStringLiteral("Update Webpage")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setFixedSize(kWidth, kHeight);
    ccDownloadURL1 = new ccDownloadURL(this);
    ccDownloadURL1->setGeometry(0, 0, kWidth, kHeight);
    ccDownloadURL1->onDone = [this](const QString &domain, const platform::FolderItem &folder) {
        ccDownloadURL1_DoneDownloadWebsite(domain, folder);
    };
    s_current = this;
}

WNDUpdateWebPage::~WNDUpdateWebPage() = default;

WNDUpdateWebPage *WNDUpdateWebPage::current()
{
    return s_current;
}

void WNDUpdateWebPage::closeCurrent()
{
    if (WNDUpdateWebPage *window = s_current) {
        window->m_closing = true;
        window->close();
    }
}

void WNDUpdateWebPage::UpdateURLS(messenger *receiver, const QString &siteURL, const QStringList &urls,
                                  const QList<platform::FolderItem> &files)
{
    caller = receiver;
    m_callerObject = dynamic_cast<QObject *>(receiver);
    ccDownloadURL1->crawl().FollowAllLinks = false;
    ccDownloadURL1->txtURL->setText(siteURL);
    // No referrer to show here: the status takes the room, so that a failure's words read whole.
    ccDownloadURL1->LSTExternalFiles->setColumnWidths(QStringLiteral("58%,0,*"));
    m_listedURLs.clear();
    m_listedFiles.clear();
    for (qsizetype i = 0; i < urls.size() && i < files.size(); ++i) {
        ccDownloadURL1->addListedPage(urls.at(i), files.at(i));
        m_listedURLs << urls.at(i);
        m_listedFiles << files.at(i);
    }
    ccDownloadURL1->StartDownloadingListedWebsites();
    Show();
}

void WNDUpdateWebPage::ccDownloadURL1_DoneDownloadWebsite(const QString &, const platform::FolderItem &)
{
    const QPointer<WNDUpdateWebPage> self(this);
    const bool callerIsObject = !m_callerObject.isNull();
    tellNotReplaced();
    // The box's loop ran: the caller may have gone with its window, and the sheet with it.
    if (!self || (callerIsObject && m_callerObject.isNull()))
        return;
    if (caller != nullptr)
        caller->SendMessage(QString(MessageNames::kSelectedPagesUpdated), savedFiles());
}

QStringList WNDUpdateWebPage::notReplaced() const
{
    const QStringList saved = savedFiles();
    const QSet<QString> written(saved.cbegin(), saved.cend());
    const SiteCrawl &crawl = ccDownloadURL1->crawl();
    QHash<QString, int> rowOf;
    for (int row = 0; row < crawl.rowCount(); ++row)
        rowOf.insert(crawl.row(row).url, row);
    QStringList lines;
    // A page listed twice is one row: it is named once. Its line follows from its address alone, so the
    // addresses named tell a repeat, each page looked at once.
    QSet<QString> named;
    for (qsizetype i = 0; i < m_listedURLs.size(); ++i) {
        const QString &url = m_listedURLs.at(i);
        if (written.contains(m_listedFiles.at(i).NativePath()) || named.contains(url))
            continue;
        named.insert(url);
        const int row = rowOf.value(url, -1);
        lines << url + QStringLiteral(": ") + (row >= 0 ? causeOf(crawl.row(row)) : QStringLiteral("not fetched"));
    }
    return lines;
}

void WNDUpdateWebPage::tellNotReplaced()
{
    const QStringList failed = notReplaced();
    if (failed.isEmpty())
        return;
    const qsizetype total = m_listedURLs.size();
    const qsizetype replaced = std::max<qsizetype>(0, total - failed.size());
    const QString count = QStringLiteral("%1 of %2 web %3 replaced with the server's copy.")
                              .arg(replaced)
                              .arg(total)
                              .arg(total == 1 ? QStringLiteral("page was") : QStringLiteral("pages were"));
    ccDownloadURL1->txtStatus->setText(count);
    QString named = failed.mid(0, kNamedPages).join(u'\n');
    if (failed.size() > kNamedPages)
        named += QStringLiteral("\nand %1 more").arg(failed.size() - kNamedPages);
    platform::Dialogs::messageBox(replaced == 0 ? QStringLiteral("No web page was replaced.")
                                                : QStringLiteral("Not all of the web pages were replaced."),
                                  count + QStringLiteral(" These pages keep their files as they were:\n\n") + named,
                                  platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
}

QStringList WNDUpdateWebPage::savedFiles() const
{
    QStringList files;
    const SiteCrawl &crawl = ccDownloadURL1->crawl();
    for (int row = 0; row < crawl.rowCount(); ++row)
        if (crawl.row(row).saved)
            files << crawl.row(row).file.NativePath();
    return files;
}

void WNDUpdateWebPage::closeEvent(QCloseEvent *event)
{
    // Only the caller closes the sheet, after its message; the desktop's close and Escape do nothing. A quit
    // that every window agreed to closes it too: refused then, it would stop the quit half-way, with some
    // windows already gone.
    if (!m_closing && !quitAgreed()) {
        event->ignore();
        return;
    }
    platform::Window::closeEvent(event);
}

void WNDUpdateWebPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    platform::Window::keyPressEvent(event);
}
