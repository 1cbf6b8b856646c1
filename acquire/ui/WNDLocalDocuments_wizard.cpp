// The new-project wizard of the project list window: the tiles, the local-folder page, the download
// panes' completions and Next, which creates the project and opens it in a new local analysis window.
#include "WNDLocalDocuments.h"

#include <acquire/DomainText.h>
#include <acquire/ProjectFiles.h>
#include <foundation/messagenames.h>
#include <foundation/mURLs.h>
#include <foundation/myResources.h>
#include <local/window/WNDAnalysisLocal.h>
#include <platform/Dialogs.h>
#include <platform/Localization.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextField.h>

#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>

void WNDLocalDocuments::showPage(int index)
{
    PagePanel1->setCurrentIndex(index);
}

void WNDLocalDocuments::cBeginButton1_Action()
{
    showPage(1);
    txtDomain->setFocus();
}

void WNDLocalDocuments::cBeginButton2_Action()
{
    if (ccFTPDownload1 == nullptr)
        return;
    showPage(3);
    ccFTPDownload1->prepare();
}

void WNDLocalDocuments::cBeginButton3_Action()
{
    if (ccDownloadURL1 == nullptr)
        return;
    ccDownloadURL1->prepare(); // follows all links, focus into its address field
    showPage(2);
}

void WNDLocalDocuments::PagePanel1_Change()
{
    PBNext->setVisible(true);
}

void WNDLocalDocuments::txtDomain_LostFocus()
{
    const QString normal = DomainText::Normalize(txtDomain->Text());
    if (normal != txtDomain->Text())
        txtDomain->setText(normal);
}

void WNDLocalDocuments::PushButton3_Action()
{
    const platform::FolderItem folder = platform::Dialogs::chooseFolder(
        platform::LocalizedText(QStringLiteral("WNDLocalDocuments.kSelectFolderPrompt"),
                                QStringLiteral("Select your local website folder...")),
        {}, this);
    if (folder.isNull())
        return;
    localSiteFolder = folder;
    localProjectFileName.clear();
    txtPath->setText(folder.URLPath());
    PBNext->setEnabled(true);
}

void WNDLocalDocuments::ccDownloadURL1_DoneDownloadWebsite(const QString &domain, const platform::FolderItem &folder)
{
    PBNext->setEnabled(true);
    localSiteFolder = folder;
    localProjectFileName = ccDownloadURL1 != nullptr ? ccDownloadURL1->projectFileName() : QString();
    txtDomain->setText(domain);
    PBNext->click();
}

void WNDLocalDocuments::ccFTPDownload1_DoneDownloading(const QString &domain, const platform::FolderItem &folder)
{
    PBNext->setEnabled(true);
    localSiteFolder = folder;
    localProjectFileName = ccFTPDownload1 != nullptr ? ccFTPDownload1->projectFileName() : QString();
    txtDomain->setText(mURLs::GetDomainName(domain));
    PBNext->click();
}

void WNDLocalDocuments::downloadStarted()
{
    // A selected project had enabled Next; on a download page it makes nothing until the pane's completion, which
    // enables and presses it.
    m_downloadStarted = true;
    PBNext->setEnabled(false);
}

SiteDownloadPane *WNDLocalDocuments::downloadingPane() const
{
    for (SiteDownloadPane *pane : {ccDownloadURL1, ccFTPDownload1})
        if (pane != nullptr && pane->isDownloading())
            return pane;
    return nullptr;
}

bool WNDLocalDocuments::CancelQuit()
{
    if (downloadingPane() == nullptr)
        return false;
    platform::Dialogs::Request request;
    request.message = platform::LocalizedText(QStringLiteral("WNDLocalDocuments.kQuitWhileDownloading"),
                                              QStringLiteral("Your website is still being downloaded."));
    request.explanation = platform::LocalizedText(
        QStringLiteral("WNDLocalDocuments.kQuitWhileDownloadingExplanation"),
        QStringLiteral("If you quit now, the download stops as the Stop button stops it."));
    request.icon = platform::Dialogs::Icon::Caution;
    request.actionCaption = QStringLiteral("&Quit");
    request.cancelCaption = QStringLiteral("&Cancel");
    request.parent = this;
    return platform::Dialogs::ask(request).button != platform::Dialogs::Button::Action;
}

void WNDLocalDocuments::closeEvent(QCloseEvent *event)
{
    // Every window agreed to the quit (this one after its question), or this close quits as the last
    // window's and is asked as a quit: what came is treated as Stop treats it, so a crawl still makes its
    // project and the FTP mirror gives back a folder nothing came into.
    if (!m_quitting && (quitAgreed() || closingQuits())) {
        if (!quitAgreed() && CancelQuit()) {
            event->ignore();
            return;
        }
        m_quitting = true;
        for (SiteDownloadPane *pane : {ccDownloadURL1, ccFTPDownload1})
            if (pane != nullptr && pane->isDownloading())
                pane->stop();
    }
    WindowMenuWindow::closeEvent(event);
}

bool WNDLocalDocuments::CreateLocalFolderProfile(const QString &name, platform::FolderItem &file)
{
    // An empty name (or one that leaves no file name) creates nothing and says nothing.
    if (ProjectFiles::BaseNameForDomain(name).isEmpty())
        return false;
    const platform::FolderItem folder = myResources::GetAppSupportFolder();
    if (folder.isNull())
        return false;
    QString why;
    switch (ProjectFiles::Create(folder, name, localSiteFolder, file, &why, localProjectFileName)) {
    case ProjectFiles::CreateResult::Created:
        AddFile(file);
        return true;
    case ProjectFiles::CreateResult::NoName:
        return false;
    case ProjectFiles::CreateResult::DatabaseFailed:
        platform::Dialogs::messageBox(platform::LocalizedText(QStringLiteral("WNDLocalDocuments.kUnableToCreateDatabase"),
                                                              QStringLiteral("Unable to create database")),
                                      why, platform::Dialogs::Icon::Stop, QStringLiteral("OK"), {}, this);
        return false;
    }
    return false;
}

void WNDLocalDocuments::PBNext_Action()
{
    PBNext->setEnabled(false);
    // The domain field loses the focus first, so its text is normalised before it names the project.
    if (QWidget *focused = QApplication::focusWidget(); focused != nullptr && focused->window() == this)
        focused->clearFocus();
    setFocus();
    const int page = PagePanel1->currentIndex();
    if (page < 1 || page > 3)
        return;
    const QString domain = txtDomain->Text();
    platform::FolderItem file;
    if (!CreateLocalFolderProfile(domain, file))
        return;
    if (m_quitting)
        return; // the application is ending: the project is made and stays in the list, unopened
    auto *window = new WNDAnalysisLocal; // an open analysis window is never reused; closing destroys it
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Show();
    // False: the analysis window has told the user what failed and stays open; so does the wizard.
    if (window->SendMessage(QString(MessageNames::kLoadLocalProject), QVariant::fromValue(file)))
        close();
}
