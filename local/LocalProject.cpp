// Opening a project, the message hub, the unsaved pages and the report tips.
#include "LocalProject.h"

#include <foundation/FileCommands.h>
#include <db/ProjectFileCheck.h>
#include <foundation/messagenames.h>
#include <platform/Dialogs.h>
#include <platform/SafeFile.h>

namespace {
const QString kConvertedToRelative = QStringLiteral("ConvertedToRelative");
}

LocalProject::LocalProject(LocalAnalysisWindow &window)
    : m_window(window), cSiteAnalysis(std::make_unique<AnalyzeSite>())
{
    m_tmrUpdateTips.setMode(platform::Timer::ModeOff);
    m_tmrUpdateTips.setPeriod(100);
    m_tmrUpdateTips.onAction = [this](platform::Timer &timer) {
        timer.setMode(platform::Timer::ModeOff);
        UpdateTips();
    };
    cSiteAnalysis->Finished = [this](AnalyzeSite &sender, const std::vector<SiteSuggestion> &) {
        cSiteAnalysis_Finished(sender);
    };
    LoadDefaultResultsHeaders();
}

LocalProject::~LocalProject()
{
    // The worker calls back into this object: stop it before the members go.
    if (thrdApplyAll) {
        thrdApplyAll->caller = nullptr;
        thrdApplyAll->KillAndWait();
    }
    if (cTMRUpdater)
        cTMRUpdater->caller = nullptr;
}

bool LocalProject::SendMessage(const QString &name, const QVariant &value)
{
    using namespace MessageNames;
    if (matches(name, kNewKeywords)) {
        newKeywords(value.toLongLong());
        return false;
    }
    if (matches(name, kUpdateSearchEngineScripts)) {
        m_window.CloseTopResults();
        platform::Dialogs::messageBox(
            QStringLiteral("You need to update your search engine scripts."),
            QStringLiteral("Update your search engine scripts to find the top ranking websites for your targeted keywords."));
        m_window.OpenScriptUpdater();
        return false;
    }
    if (matches(name, kCompetitorAnalysis))
        return false;
    if (matches(name, kCADone)) {
        caDone(value);
        return false;
    }
    if (matches(name, kSRDone)) {
        srDone(value);
        return false;
    }
    if (matches(name, kCheckStatus)) {
        checkStatus();
        return false;
    }
    if (matches(name, kUpdateFile))
        return updateFileMessage(value);
    if (matches(name, kSetAllSaved)) {
        CloseApplyAllProgressWindow();
        return false;
    }
    if (matches(name, kLoadLocalProject))
        return OpenDB(value.value<platform::FolderItem>());
    if (matches(name, kApplyToEntireSite)) {
        m_window.CloseSavedTagsDialog();
        ApplyAllChanges(true);
        return false;
    }
    if (matches(name, kSelectedPagesUpdated)) {
        // Only the pages the run wrote are read again: one it skipped or could not fetch keeps its file, and
        // with it its index and its mark of a change made outside Orvanta, which a reading sets.
        const QStringList written = value.toStringList();
        recordDownloaded(written);
        const QSet<QString> replaced(written.cbegin(), written.cend());
        ReloadSelectedPages(&replaced);
        if (cDB)
            cDB->CommitDB();
        m_window.SetPageListEnabled(true);
        if (m_reDownloading) {
            m_window.CloseReDownload();
            m_reDownloading = false;
        }
        return false;
    }
    return false;
}

void LocalProject::SetCacheDate()
{
    m_cacheDate = platform::Date::now();
}

namespace {

void tellCannotOpen(ProjectFileCheck::Problem problem, const platform::FolderItem &file)
{
    platform::Dialogs::messageBox(ProjectFileCheck::Headline(), ProjectFileCheck::Explanation(problem, file.NativePath()),
                                  platform::Dialogs::Icon::Caution);
}

} // namespace

bool LocalProject::CanOpen(const platform::FolderItem &file)
{
    const ProjectFileCheck::Problem problem = ProjectFileCheck::Check(file);
    if (problem == ProjectFileCheck::Problem::None)
        return true;
    tellCannotOpen(problem, file);
    return false;
}

bool LocalProject::OpenDB(const platform::FolderItem &file)
{
    SetCacheDate();
    if (file.isNull())
        return false;
    if (!CanOpen(file))
        return false;
    platform::FileLock lock(file.NativePath());
    if (!lock.held()) {
        tellCannotOpen(lock.result() == platform::FileLock::Result::HeldElsewhere ? ProjectFileCheck::Problem::InUse
                                                                                 : ProjectFileCheck::Problem::Unreadable,
                       file);
        return false;
    }
    cDB = std::make_unique<DBAnalyze>();
    cDB->NewDB(file);
    if (!cDB->LinksDb() || cDB->LastErrorCode() != 0) {
        cDB.reset(); // the database has told the user
        return false;
    }
    m_projectLock = std::move(lock);
    platform::FolderItem folder = cDB->GetWebsiteFolder();
    if (folder.isNull() || !FileCommands::FileIsOK(folder) || !folder.IsFolder()) {
        platform::Dialogs::messageBox(
            QStringLiteral("Your website directory could not be found."),
            QStringLiteral("If you have moved, deleted or renamed your website directory Orvanta may not be able to "
                           "locate it. Please select your website directory again."),
            platform::Dialogs::Icon::Caution);
        folder = platform::Dialogs::chooseFolder(
            QStringLiteral("Please select your website folder containg your HTML files..."));
        if (folder.isNull()) {
            // A window without its project must not be taken for that project's window.
            cDB.reset();
            m_projectLock.release();
            return false;
        }
        cDB->SetWebsiteFolder(folder);
    }
    m_window.SetTitle(QStringLiteral("Local Analysis: ") + folder.Name());
    if (cDB->GetOption(kConvertedToRelative) != QLatin1String("TRUE")) {
        // Marked only once every path could be made relative: a failed conversion is tried again at
        // the next opening instead of leaving absolute rows that the load would duplicate.
        if (cDB->ConvertToRelativePaths())
            cDB->AddOption(kConvertedToRelative, QStringLiteral("TRUE"));
    }
    // Copies that writes killed before their rename left beside the pages (Apply All, the head and footer
    // code) go before the folder is read.
    platform::removeLeftoverCopies(folder.NativePath(), true);
    if (LoadSiteFolder(folder)) {
        m_window.SetApplyAllEnabled(true);
        return true;
    }
    return false;
}

bool LocalProject::LoadSiteFolder(const platform::FolderItem &folder)
{
    m_window.ClearPageList();
    m_notRead.clear();
    m_notReadSeen.clear();
    m_openFolder.reset();
    m_sitePin.reset();
    m_sitePin.emplace(folder.NativePath());
    // Every reader and writer of this project is handed the folder with its pin, so another project's pin on
    // the same path (a folder since replaced there) judges none of them.
    m_siteFolder = folder.WithSitePin(m_sitePin->id());
    m_openFolder = std::make_shared<const platform::SiteFolder>(m_siteFolder);
    cDB->SetWebsiteFolder(m_siteFolder);
    cDB->setInHibitMsgBox(true);
    cDB->MarkAllTagsToDelete();
    cDB->setInHibitMsgBox(false);
    if (cDB->LastErrorCode() != 0) {
        cDB->MSGError(ProjectFileCheck::Headline(), {});
        cDB->CloseDB();
        cDB.reset();
        m_openFolder.reset();
        m_sitePin.reset();
        m_projectLock.release();
        return false;
    }
    m_window.StartLoadingSiteFolder(folder);
    return true;
}

bool LocalProject::isDBOpened(const platform::FolderItem &file) const
{
    if (!cDB || cDB->DataBaseFile().isNull())
        return false;
    return FileCommands::Equal(cDB->DataBaseFile(), file);
}

bool LocalProject::CommitPending()
{
    return !cDB || cDB->WriteForClose();
}

bool LocalProject::CloseDB(bool forGood)
{
    if (cDB && forGood)
        cDB->CommitForGood();
    // The project stays open with what a full disk kept from the file (the failure told), so that a close once the
    // disk has room writes it.
    if (cDB && !cDB->Destructor())
        return false;
    m_openFolder.reset();
    m_sitePin.reset();
    m_projectLock.release();
    return true;
}

void LocalProject::SetDocumentUnsaved()
{
    m_window.SetApplyEnabled(true);
    const qint64 id = m_window.SelectedPageId();
    if (m_window.SelectedRow() > 0 && id >= 0 && !m_unsavedFiles.contains(id)) {
        m_modified = true;
        m_window.SetModified(true);
        m_unsavedFiles.append(id);
    }
}

void LocalProject::SetSaved(bool all, qint64 pageId)
{
    if (all) {
        m_unsavedFiles.clear();
        m_modified = false;
        m_window.SetModified(false);
        return;
    }
    if (pageId < 0) {
        const qint64 selected = m_window.SelectedPageId();
        if (m_window.SelectedRow() <= 0 || selected < 0)
            return;
        pageId = selected;
    }
    if (!m_unsavedFiles.removeOne(pageId))
        return;
    if (m_unsavedFiles.isEmpty()) {
        m_modified = false;
        m_window.SetModified(false);
    }
}

void LocalProject::ShowAppropriateTips()
{
    m_tmrUpdateTips.setMode(platform::Timer::ModeOff);
    m_tmrUpdateTips.setPeriod(100);
    m_tmrUpdateTips.setMode(platform::Timer::ModeSingle);
}

void LocalProject::UpdateTips()
{
    const QString caption = m_window.SelectedSuggestionCaption().toLower().remove(u' ');
    if (caption.isEmpty() || caption == QLatin1String("results")) {
        m_window.Report().ExecuteJavaScript(QStringLiteral("showAllMainTables()"));
    } else {
        m_window.Report().ExecuteJavaScript(QStringLiteral("hideAllTables()"));
        m_window.Report().ExecuteJavaScript(QStringLiteral("showTable('") + caption + QStringLiteral("')"));
    }
}
