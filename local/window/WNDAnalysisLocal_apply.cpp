// Apply, Apply All and the close prompt.
#include "WNDAnalysisLocal.h"

#include <db/DBAnalyze.h>
#include <db/LinkItem.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <local/reportsui/WNDReports.h>
#include <local/sitesettingsui/WNDSiteSettings.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/SafeFile.h>

#include <QApplication>
#include <QCloseEvent>

void WNDAnalysisLocal::btnApply_Action()
{
    const int row = LSTWebPages->ListIndex();
    const qint64 id = LSTWebPages->GetWebPageId(row);
    if (id <= 0)
        return;
    const platform::FolderItem file = LSTWebPages->GetFolderItemForRow(row);
    if (!StorePanes(id)) {
        platform::Desktop::Beep();
        return;
    }
    // An element the user edited that was changed in the file too since the page was loaded is
    // overwritten only when the user says so.
    const auto overwrite = [this](const platform::FolderItem &page, const QStringList &elements) {
        platform::Dialogs::Request request;
        request.message = QStringLiteral("The web page was changed outside Orvanta.");
        request.explanation = QStringLiteral("%1\n\nYou changed the page's %2, and the file's %2 changed too since the "
                                             "page was loaded. Apply your text over the file's?")
                                  .arg(page.NativePath(), elements.join(QStringLiteral(", ")));
        request.icon = platform::Dialogs::Icon::Caution;
        request.actionCaption = QStringLiteral("Overwrite");
        request.cancelCaption = QStringLiteral("Cancel");
        request.parent = this;
        return platform::Dialogs::ask(request).button == platform::Dialogs::Button::Action;
    };
    // The file named once: the writer's own message names it with the cause; another reason goes under its name.
    const auto explanation = [&] {
        const QString &why = m_project->UpdateFileError;
        const QString path = file.NativePath();
        return platform::writeFailureCause(path, why) != why ? why : path + QStringLiteral("\n\n") + why;
    };
    if (m_project->UpdateFile(file, id, overwrite)) {
        // The page was read again: its links have new rows, which the panes' later edits go to.
        if (DBAnalyze *db = m_project->Database(); db != nullptr && id == m_panesPage) {
            const QList<LinkItem> links = db->GetLinksForURL(id);
            if (links.size() == LSTOutgoinglinks->ListCount()) {
                for (int row = 0; row < LSTOutgoinglinks->ListCount(); ++row)
                    LSTOutgoinglinks->setCellTag(row, 0, links.at(row).GetID());
            }
        }
        const int keyword = SelectedKeywordRow();
        m_project->AnalyzePage(SelectedRowText(), keyword >= 0 ? KeywordRowText(keyword) : QString(), SelectedPageId());
        m_project->SetSaved(false, -1);
        btnApply->SetEnabled(false);
        m_project->ShowAppropriateTips();
    } else if (m_project->UpdateFileWritten) {
        // The file has the edits; only the project's record of the page is behind.
        platform::Dialogs::messageBox(QStringLiteral("The web page was written, but the project could not record it."),
                                      explanation(),
                                      platform::Dialogs::Icon::Caution, QStringLiteral("OK"), QString(), this);
    } else if (!m_project->UpdateFileDeclined) {
        // The edits stay stored and the page unsaved; the user learns which file and why.
        platform::Dialogs::messageBox(QStringLiteral("The web page could not be updated."), explanation(),
                                      platform::Dialogs::Icon::Caution, QStringLiteral("OK"), QString(), this);
    }
    if (DBAnalyze *db = m_project->Database())
        db->CommitDB();
}

void WNDAnalysisLocal::btnApplyAll_Action()
{
    // The run stores the panes into the page they show; the row stays selected with its panes in view,
    // and is loaded anew when the run has told its result.
    m_project->ApplyAllChanges(false, LSTWebPages->ListIndex());
}

bool WNDAnalysisLocal::askToApply(bool appQuitting)
{
    m_project->shouldClose = false;
    m_quitAfterApply = false;
    if (m_project->ApplyAllRunning()) {
        platform::Dialogs::messageBox(QStringLiteral("Your website is currently being updated."),
                                      QStringLiteral("Cancel the update in order to close this window."),
                                      platform::Dialogs::Icon::Note, QStringLiteral("OK"), QString(), this);
        return true;
    }
    if (!m_project->HasUnsavedChanges())
        return false;
    platform::Dialogs::Request request;
    request.message = QStringLiteral("Would you like to apply your SEO changes to your website?");
    request.explanation = QStringLiteral(
        "You have unsaved changes that have not been applied to your website. If you close now, these changes "
        "will not be reflected on your website but will still be stored in Orvanta. Press the Apply All button "
        "to apply all your changes to your website files.");
    request.icon = platform::Dialogs::Icon::Caution;
    request.actionCaption = QStringLiteral("&Apply All");
    request.alternateCaption = QStringLiteral("&Don't Apply");
    request.cancelCaption = QStringLiteral("&Cancel");
    request.parent = this;
    switch (platform::Dialogs::ask(request).button) {
    case platform::Dialogs::Button::Action:
        // The run closes the window when it ends (and a quit goes on then).
        m_project->shouldClose = true;
        m_quitAfterApply = appQuitting;
        // As the Apply All button: leaving the selected row stores its panes first.
        btnApplyAll_Action();
        return true;
    case platform::Dialogs::Button::Alternate:
        // The edits are kept in the project, as the prompt says: the selected page's panes too.
        return !keepSelectedPanes();
    default:
        return true;
    }
}

bool WNDAnalysisLocal::keepSelectedPanes()
{
    const qint64 id = SelectedPageId();
    if (id <= 0 || !m_project->UnsavedFiles().contains(id))
        return true;
    DBAnalyze *db = m_project->Database();
    // Nobody answers a box after a SIGTERM: a failure is the debug log's.
    const bool unasked = quittingWithoutAsking() && db != nullptr;
    const bool inhibit = db != nullptr && db->inHibitMsgBox();
    if (unasked)
        db->setInHibitMsgBox(true);
    const bool stored = StorePanes(id);
    if (unasked) {
        db->setInHibitMsgBox(inhibit);
        if (!stored)
            RuntimeExceptionPlus::DebugLog(QStringLiteral("The page's edits could not be kept in the project and are lost: ")
                                           + db->DataBaseFile().NativePath());
    }
    // A full disk: the panes keep the edits for a close once there is room (the store's box said why).
    return stored || unasked || db == nullptr || !db->DiskWasFull();
}

bool WNDAnalysisLocal::CancelQuit()
{
    // A quit that cannot write the project's changes (a full disk) would lose them: refused before any window
    // closes, as the window's close is, and the commit's box says why.
    return askToApply(true) || !m_project->CommitPending();
}

bool WNDAnalysisLocal::Event_CancelClose(bool appQuitting)
{
    // A quit asked the question already, before any window closed, or could ask nobody (SIGTERM): what the
    // panes hold is kept in the project then, as "Don't Apply" keeps it, and no page file is written.
    if (appQuitting && quitAgreed()) {
        if (!keepSelectedPanes())
            return true;
    } else if (askToApply(appQuitting)) {
        return true;
    }
    // The site settings and Reports windows borrow this project's database: they let go of it first.
    DBAnalyze *db = m_project->Database();
    if (db != nullptr && WNDSiteSettings::hasInstance() && WNDSiteSettings::Instance()->cDB.get() == db) {
        WNDSiteSettings::Instance()->close();
        if (WNDSiteSettings::hasInstance() && WNDSiteSettings::Instance()->isVisible())
            return true; // it refused (it is writing this project's pages) and said why, or the user cancelled
        if (WNDSiteSettings::hasInstance())
            WNDSiteSettings::Instance()->cDB.reset();
    }
    if (db != nullptr && WNDReports::hasInstance() && WNDReports::Instance()->cDB.get() == db) {
        WNDReports::Instance()->close();
        if (WNDReports::hasInstance())
            WNDReports::Instance()->cDB.reset();
    }
    return false;
}

void WNDAnalysisLocal::Event_Close()
{
    TMRSelection.setMode(platform::Timer::ModeOff);
    TMRCheckDoneLoading.setMode(platform::Timer::ModeOff);
    TMRUpdateTips.setMode(platform::Timer::ModeOff);
    m_project->TipsTimer().setMode(platform::Timer::ModeOff);
    if (m_project->Database() != nullptr)
        m_project->CloseDB();
}

void WNDAnalysisLocal::closeEvent(QCloseEvent *event)
{
    // The end of an Apply All that a quit's question started: the quit goes on once the window closed.
    const bool quitAfter = m_quitAfterApply;
    if (m_closeAccepted || Event_CancelClose(quitAgreed() || quitAfter)) {
        event->ignore();
        return;
    }
    m_quitAfterApply = false;
    // A close that cannot write the project's changes keeps the window open with them (the commit's box says why),
    // unless nobody can be asked: then it closes all the same, and the debug log says they are lost.
    if (!m_project->CloseDB(quittingWithoutAsking())) {
        event->ignore();
        return;
    }
    m_closeAccepted = true;
    Event_Close();
    BorderWindow::closeEvent(event);
    if (quitAfter)
        QMetaObject::invokeMethod(qApp, [] { platform::Window::quitApplication(); }, Qt::QueuedConnection);
}
