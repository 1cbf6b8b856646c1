// Entering pages while the site folder loads, storing the panes' edits and writing pages back.
#include "LocalProject.h"

#include <analysis/HTMLFileParser.h>
#include <analysis/mAnalyze.h>
#include <foundation/FileCommands.h>
#include <platform/SQLiteDatabase.h>

#include <QFile>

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
}

qint64 LocalProject::EnterPage(const platform::FolderItem &file, bool)
{
    platform::Date stored = platform::Date::fromTotalSeconds(kNoDate);
    const qint64 id = cDB->ourSiteAddURL(file, m_cacheDate, true, stored);
    m_validIDs.append(id);
    if (id < 0) {
        ErrorMessage = cDB->LinksDb()->ErrorMessage() + QStringLiteral("\n\n") + cDB->currentSQL();
        return -1;
    }
    // The page is read for the iWeb and empty tests; its charset is found only when it is indexed (the
    // guess reads the whole page), so an unchanged page costs a read. Both iWeb tests are byte tests.
    QByteArray bytes;
    {
        QFile in(file.NativePath());
        if (in.open(QIODevice::ReadOnly))
            bytes = in.readAll();
    }
    if (bytes.isEmpty())
        return id;
    std::optional<HTMLFileParser> page;
    bool repaired = false;
    if (bytes.contains("&lt;h") && bytes.contains("&lt;/h")) {
        page.emplace();
        if (page->LoadFile(file) && page->isiWebSite() && page->hasHeaderTagThatNeedsToBeConverted()) {
            page->ConvertHeaderTags();
            if (page->SaveFile())
                repaired = true;
            else
                consoleLine("Can't save iWeb page after updating header tags in WNDAnalysisLocal.LSTWebPages.AddPageToDB.");
        }
    }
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

void LocalProject::FinishWalk()
{
    cDB->RemoveDeletedWebsites(m_validIDs);
    cDB->CommitDB();
}

void LocalProject::LoadingComplete()
{
    m_window.SelectRow(0);
    m_window.SetPageListEnabled(true);
    if (cDB && cDB->ourWebsiteHasOutSideModifiedFiles())
        m_window.ShowSavedTagsDialog();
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

bool LocalProject::UpdateDatabaseforURL(qint64 urlid, const PageEdits &edits)
{
    if (urlid <= 0 || !cDB)
        return false;
    cDB->SetTitleForUrl(urlid, edits.title);
    cDB->UpdateMetaTagByType(urlid, QStringLiteral("description"), edits.description);
    cDB->UpdateMetaTagByType(urlid, QStringLiteral("keywords"), edits.keywords.join(u','));
    const QString language = edits.languageChecked && edits.languageRow > 0 ? edits.languageTag : QString();
    cDB->UpdateMetaTagByType(urlid, QStringLiteral("content-language"), language);
    const QString revisit = edits.revisitChecked && !edits.revisitDays.isEmpty()
        ? edits.revisitDays + QStringLiteral(" days")
        : QString();
    cDB->UpdateMetaTagByType(urlid, QStringLiteral("revisit-after"), revisit);
    const QString robots = QString::fromLatin1(edits.followLinks ? "follow" : "nofollow") + u','
        + QString::fromLatin1(edits.index ? "index" : "noindex");
    cDB->UpdateMetaTagByType(urlid, QStringLiteral("robots"), robots);
    cDB->SetImagesAndAlts(urlid, edits.imageAlts, edits.imageNames);
    cDB->SetHeaders(urlid, edits.headingIds, edits.headingTexts);
    if (!edits.linkAnchors.isEmpty())
        cDB->SetLinks(urlid, edits.linkIds, edits.linkAnchors, edits.linkTitles);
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

bool LocalProject::UpdateFile(const platform::FolderItem &file, qint64 urlid)
{
    HTMLFileParser page;
    UpdateFileError.clear();
    if (!cDB || !writablePage(file)) {
        UpdateFileError = QStringLiteral("The file is missing or lies outside the site folder.");
        return false;
    }
    if (!page.LoadFile(file)) {
        UpdateFileError = page.LastError();
        return false;
    }
    // An empty page has no "</head>" to insert into: there is nothing to write, only its text to record.
    if (!page.Content().isEmpty() && !page.ApplyStoredTags(*cDB, urlid)) {
        UpdateFileError = page.LastError();
        return false;
    }
    if (!cDB->InsertBodyContent(urlid, page.ContentText())) {
        UpdateFileError = cDB->LinksDb()->ErrorMessage();
        return false;
    }
    cDB->SetfileModifiedDateforURLid(urlid, file.ModificationDate());
    cDB->ourWebsiteSetModifiedOutsideOfOrvanta(urlid);
    return true;
}
