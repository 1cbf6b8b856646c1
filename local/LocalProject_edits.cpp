// Entering pages while the site folder loads, storing the panes' edits and writing pages back.
#include "LocalProject.h"

#include <analysis/HTMLFileParser.h>
#include <analysis/mAnalyze.h>
#include <foundation/FileCommands.h>
#include <platform/Dialogs.h>
#include <platform/SQLiteDatabase.h>
#include <platform/SiteFolder.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <cstdio>

namespace {
// The system console (stderr), not the in-memory debug log.
void consoleLine(const char *text)
{
    std::fprintf(stderr, "%s\n", text);
}

constexpr double kNoDate = -1;

// Why `file`, below the site folder by its name, cannot be written: it is (or lies in a folder that is) a
// link leading out, or the site folder was replaced; none for neither.
std::optional<QString> refusedBecause(const platform::FolderItem &site, const platform::FolderItem &file)
{
    if (site.isNull() || file.isNull())
        return std::nullopt;
    const platform::SiteFolder folder(site);
    if (folder.replaced())
        return platform::siteFolderReplacedText(folder.path());
    const std::optional<QString> relative = folder.relativePath(file.NativePath());
    if (relative && folder.resolve(*relative).outcome == platform::SiteFile::Outcome::Outside)
        return platform::linkOutsideSiteFolderText(file.NativePath());
    return std::nullopt;
}

// A page as the load reads it: from the site folder's descriptor with its checks, so that a named pipe, a device,
// a link out or a file over the page limit is refused unread (with why), never read by its path. `held` is the
// folder opened for the load, used while its path still names it.
platform::SiteFileRead readPage(const platform::SiteFolder *held, const platform::FolderItem &site,
                                const platform::FolderItem &file)
{
    if (!site.isNull()) {
        std::optional<platform::SiteFolder> fresh;
        const platform::SiteFolder &folder = held && held->isStillAtPath() ? *held : fresh.emplace(site);
        if (const std::optional<QString> relative = folder.relativePath(file.NativePath()))
            return folder.read(*relative);
    }
    platform::SiteFileRead read;
    int error = 0;
    if (std::optional<QByteArray> bytes
        = platform::readRegularFile(file.NativePath(), platform::kMaxSiteFileBytes, true, &error, &read.info)) {
        read.outcome = platform::SiteFileRead::Outcome::Read;
        read.bytes = std::move(*bytes);
    } else if (error == ENOENT) {
        read.outcome = platform::SiteFileRead::Outcome::Missing;
    } else {
        read.why = platform::siteFileRefusalText(error);
    }
    read.error = error;
    return read;
}
}

qint64 LocalProject::EnterPage(const platform::FolderItem &file, bool)
{
    // The walk and then the expansion of the site row enter the same pages: each is named once.
    const auto notRead = [this](const QString &line) {
        const qsizetype before = m_notReadSeen.size();
        m_notReadSeen.insert(line);
        if (m_notReadSeen.size() != before)
            m_notRead << line;
    };
    if (mAnalyze::IsPageWithUndecodableName(file)) {
        notRead(file.NativePath() + QStringLiteral(": its name is not valid UTF-8"));
        return 0;
    }
    platform::Date stored = platform::Date::fromTotalSeconds(kNoDate);
    DBAnalyze::OriginState origin = DBAnalyze::OriginState::Recorded;
    const qint64 id = cDB->ourSiteAddURL(file, m_cacheDate, true, stored, &origin);
    m_validIDs.append(id);
    if (id < 0) {
        ErrorMessage = cDB->LinksDb()->ErrorMessage() + QStringLiteral("\n\n") + cDB->currentSQL();
        return -1;
    }
    // The page is read for the iWeb and empty tests; its charset is found only when it is indexed (the
    // guess reads the whole page), so an unchanged page costs a read. Both iWeb tests are byte tests.
    // Kept while it reads: a close of the project meanwhile lets go of its own.
    const std::shared_ptr<const platform::SiteFolder> held = m_openFolder;
    const platform::SiteFileRead read = readPage(held.get(), m_siteFolder, file);
    if (read.outcome == platform::SiteFileRead::Outcome::Refused)
        notRead(file.NativePath() + QStringLiteral(": ") + read.why);
    const QByteArray &bytes = read.bytes;
    // The bytes a page new to the project came with. A page it knew before it kept them gets them marked late:
    // its file may hold edits made here already.
    const auto recordOrigin = [&](const QByteArray &content) {
        if (read.outcome == platform::SiteFileRead::Outcome::Read && origin != DBAnalyze::OriginState::Recorded)
            cDB->SetPageOrigin(id, DBAnalyze::PageOrigin::Of(content, origin == DBAnalyze::OriginState::Missing));
    };
    if (bytes.isEmpty()) {
        recordOrigin(bytes);
        return id;
    }
    std::optional<HTMLFileParser> page;
    bool repaired = false;
    if (bytes.contains("&lt;h") && bytes.contains("&lt;/h")) {
        page.emplace();
        // The repair reads and writes from the site folder's descriptor; a page it refuses is indexed as read.
        page->SetSiteFolder(m_siteFolder);
        if (!page->LoadFile(file)) {
            page.reset();
        } else if (page->isiWebSite() && page->hasHeaderTagThatNeedsToBeConverted()) {
            page->ConvertHeaderTags();
            if (page->SaveFile())
                repaired = true;
            else
                consoleLine("Can't save iWeb page after updating header tags in WNDAnalysisLocal.LSTWebPages.AddPageToDB.");
        }
    }
    if (repaired && origin == DBAnalyze::OriginState::Recorded)
        originFollowsRepair(id, bytes, page->Content());
    else
        recordOrigin(repaired ? page->Content() : bytes);
    const bool changed = repaired || stored.TotalSeconds() == kNoDate
        || std::floor(stored.TotalSeconds()) != std::floor(file.ModificationDate().TotalSeconds());
    if (!changed)
        return id;
    if (!page) {
        page.emplace();
        page->LoadContent(bytes);
    }
    return AddorUpdatePageInDB(*page, file, id) ? id : -1;
}

platform::SiteFileRead LocalProject::readSiteFile(const platform::FolderItem &file) const
{
    const std::shared_ptr<const platform::SiteFolder> held = m_openFolder;
    return readPage(held.get(), m_siteFolder, file);
}

void LocalProject::originFollowsRepair(qint64 urlid, const QByteArray &before, const QByteArray &after)
{
    const std::optional<DBAnalyze::PageOrigin> origin = cDB->GetPageOrigin(urlid);
    if (origin && origin->Matches(before))
        cDB->SetPageOrigin(urlid, DBAnalyze::PageOrigin::Of(after, origin->late));
}

void LocalProject::FinishWalk()
{
    cDB->RemoveDeletedWebsites(m_validIDs);
    cDB->CommitDB();
}

void LocalProject::LoadingComplete()
{
    m_window.SelectRow(0);
    m_window.SetPageListEnabled(true);
    TellFilesNotRead();
    if (cDB && cDB->ourWebsiteHasOutSideModifiedFiles())
        m_window.ShowSavedTagsDialog();
}

void LocalProject::TellFilesNotRead()
{
    if (!m_notRead.isEmpty()) {
        constexpr int kNamed = 20;
        QString explanation = QStringLiteral("These files of the site folder were not read:\n")
            + m_notRead.mid(0, kNamed).join(u'\n');
        if (m_notRead.size() > kNamed)
            explanation += QStringLiteral("\nand %1 more").arg(m_notRead.size() - kNamed);
        m_notRead.clear();
        m_notReadSeen.clear();
        platform::Dialogs::messageBox(QStringLiteral("Some files of your website were not read."), explanation,
                                      platform::Dialogs::Icon::Caution);
    }
}

bool LocalProject::AddorUpdatePageInDB(const QByteArray &html, const platform::FolderItem &file, qint64 urlid)
{
    fileParser page;
    page.LoadContent(html);
    return AddorUpdatePageInDB(page, file, urlid);
}

bool LocalProject::AddorUpdatePageInDB(const fileParser &page, const platform::FolderItem &file, qint64 urlid)
{
    if (!FileCommands::FileIsOK(file))
        return false;
    cDB->setInHibitMsgBox(true);
    const bool indexed = mAnalyze::AddPageToDB(page, *cDB, urlid, file, QString());
    if (!indexed)
        ErrorMessage = cDB->LinksDb()->ErrorMessage() + QStringLiteral("\n\n") + cDB->currentSQL();
    cDB->setInHibitMsgBox(false);
    return indexed;
}

namespace {

QString languageOf(const PageEdits &edits)
{
    return edits.languageChecked && edits.languageRow > 0 ? edits.languageTag : QString();
}

QString revisitOf(const PageEdits &edits)
{
    return edits.revisitChecked && !edits.revisitDays.isEmpty() ? edits.revisitDays + QStringLiteral(" days") : QString();
}

QString robotsOf(const PageEdits &edits)
{
    return QString::fromLatin1(edits.followLinks ? "follow" : "nofollow") + u','
        + QString::fromLatin1(edits.index ? "index" : "noindex");
}

// Row i of a list differs from the list as loaded (a row the loaded list lacks counts as changed).
template <typename List>
bool rowChanged(const List &now, const List &loaded, qsizetype i)
{
    return i >= loaded.size() || now.at(i) != loaded.at(i);
}

} // namespace

bool LocalProject::UpdateDatabaseforURL(qint64 urlid, const PageEdits &edits, const PageEdits &loaded)
{
    if (urlid <= 0 || !cDB)
        return false;
    // Only what the user changed: a value the panes merely show (the boxes' defaults for a page
    // without a robots tag, keywords joined anew) is neither stored nor written into the page.
    if (edits.title != loaded.title)
        cDB->SetTitleForUrl(urlid, edits.title);
    if (edits.description != loaded.description)
        cDB->UpdateMetaTagByType(urlid, QStringLiteral("description"), edits.description);
    if (edits.keywords != loaded.keywords)
        cDB->UpdateMetaTagByType(urlid, QStringLiteral("keywords"), edits.keywords.join(u','));
    if (languageOf(edits) != languageOf(loaded))
        cDB->UpdateMetaTagByType(urlid, QStringLiteral("content-language"), languageOf(edits));
    if (revisitOf(edits) != revisitOf(loaded))
        cDB->UpdateMetaTagByType(urlid, QStringLiteral("revisit-after"), revisitOf(edits));
    if (robotsOf(edits) != robotsOf(loaded))
        cDB->UpdateMetaTagByType(urlid, QStringLiteral("robots"), robotsOf(edits));

    QList<bool> imagesChanged;
    for (qsizetype i = 0; i < edits.imageAlts.size(); ++i)
        imagesChanged << (rowChanged(edits.imageAlts, loaded.imageAlts, i) || rowChanged(edits.imageNames, loaded.imageNames, i));
    if (imagesChanged.contains(true))
        cDB->SetImagesAndAlts(urlid, edits.imageAlts, edits.imageNames, imagesChanged);

    QVariantList headingIds;
    QStringList headingTexts;
    for (qsizetype i = 0; i < edits.headingTexts.size() && i < edits.headingIds.size(); ++i) {
        if (rowChanged(edits.headingTexts, loaded.headingTexts, i)) {
            headingIds << edits.headingIds.at(i);
            headingTexts << edits.headingTexts.at(i);
        }
    }
    cDB->SetHeaders(urlid, headingIds, headingTexts);

    QVariantList linkIds;
    QStringList linkAnchors, linkTitles;
    const qsizetype links = std::min({edits.linkIds.size(), edits.linkAnchors.size(), edits.linkTitles.size()});
    for (qsizetype i = 0; i < links; ++i) {
        if (rowChanged(edits.linkAnchors, loaded.linkAnchors, i) || rowChanged(edits.linkTitles, loaded.linkTitles, i)) {
            linkIds << edits.linkIds.at(i);
            linkAnchors << edits.linkAnchors.at(i);
            linkTitles << edits.linkTitles.at(i);
        }
    }
    if (!linkIds.isEmpty())
        cDB->SetLinks(urlid, linkIds, linkAnchors, linkTitles);
    if (cDB->LastErrorCode() != 0) {
        cDB->RollBackDB();
        return false;
    }
    cDB->CommitDB();
    return true;
}

bool LocalProject::writablePage(const platform::FolderItem &file) const
{
    if (!FileCommands::FileIsOK(file) || m_siteFolder.isNull())
        return false;
    // A stored path may come from a crafted or imported project: only files inside the site folder,
    // symbolic links resolved, are ever written.
    return m_siteFolder.Contains(file);
}

HTMLFileParser::StoredTagPlan LocalProject::PendingPlan(const platform::FolderItem &file, qint64 urlid)
{
    HTMLFileParser page;
    page.SetSiteFolder(m_siteFolder);
    if (!cDB || !writablePage(file) || !page.LoadFile(file))
        return {};
    // An empty page takes no edit (UpdateFile writes nothing into it).
    if (page.Content().isEmpty())
        return {true, false, {}};
    return page.PlanStoredTags(*cDB, urlid);
}

bool LocalProject::UpdateFile(const platform::FolderItem &file, qint64 urlid, const OverwriteQuestion &overwrite)
{
    HTMLFileParser page;
    UpdateFileError.clear();
    UpdateFileDeclined = false;
    UpdateFileWritten = false;
    if (!cDB || !writablePage(file)) {
        // The project gives no file for a stored page whose path leads through a link out of the site folder:
        // it is looked at by its stored path, to be named for what it is.
        const platform::FolderItem named = file.isNull() && cDB && !m_siteFolder.isNull()
            ? platform::FolderItem(m_siteFolder.NativePath() + u'/' + pagePath(urlid))
            : file;
        UpdateFileError = refusedBecause(m_siteFolder, named)
                              .value_or(QStringLiteral("The file is missing or lies outside the site folder."));
        return false;
    }
    // Read and written from the site folder's descriptor: a link put at the page or on its way since the
    // check above is refused, not written through.
    page.SetSiteFolder(m_siteFolder);
    if (!page.LoadFile(file)) {
        UpdateFileError = page.LastError();
        return false;
    }
    // An empty page has no "</head>" to insert into: there is nothing to write, only its text to record.
    const auto ask = [&](const QStringList &elements) { return overwrite && overwrite(file, elements); };
    if (!page.Content().isEmpty() && !page.ApplyStoredTags(*cDB, urlid, ask)) {
        UpdateFileError = page.LastError();
        UpdateFileDeclined = page.Declined();
        return false;
    }
    UpdateFileWritten = true;
    // The page is read again as written, its body text too: its stored values, positions and body are
    // the file's, so the next Apply tells the user's edits from the file by them (a value that stayed
    // stale would look like an edit, and positions moved by this write would no longer find their elements).
    // A failed record is told by the caller, with the page: no database box of its own.
    cDB->setInHibitMsgBox(true);
    cDB->ClearLastFailure();
    bool recorded = mAnalyze::AddPageToDB(page, *cDB, urlid, file, QString());
    if (recorded) {
        cDB->SetfileModifiedDateforURLid(urlid, file.ModificationDate());
        recorded = cDB->LastErrorCode() == 0;
    }
    if (recorded) {
        cDB->ourWebsiteSetModifiedOutsideOfOrvanta(urlid);
        recorded = cDB->LastErrorCode() == 0;
    }
    cDB->setInHibitMsgBox(false);
    if (!recorded) {
        UpdateFileError = cDB->LastFailureMessage();
        if (UpdateFileError.isEmpty())
            UpdateFileError = QStringLiteral("the project database could not be changed");
        return false;
    }
    return true;
}
