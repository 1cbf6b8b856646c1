#include "WNDUpdateWebPage.h"

#include "ccDownloadURL.h"

#include <foundation/messagenames.h>
#include <foundation/messenger.h>
#include <platform/Localization.h>
#include <platform/ui/TextField.h>

#include <QCloseEvent>
#include <QKeyEvent>

namespace {

QPointer<WNDUpdateWebPage> s_current;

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
    ccDownloadURL1->crawl().FollowAllLinks = false;
    ccDownloadURL1->txtURL->setText(siteURL);
    for (qsizetype i = 0; i < urls.size() && i < files.size(); ++i)
        ccDownloadURL1->addListedPage(urls.at(i), files.at(i));
    ccDownloadURL1->StartDownloadingListedWebsites();
    Show();
}

void WNDUpdateWebPage::ccDownloadURL1_DoneDownloadWebsite(const QString &, const platform::FolderItem &)
{
    if (caller != nullptr)
        caller->SendMessage(QString(MessageNames::kSelectedPagesUpdated), savedFiles());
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
