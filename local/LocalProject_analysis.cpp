// The page and site analyses, their report page, reload and re-download, keywords and competitors.
#include "LocalProject.h"
#include "ReportPage.h"

#include <analysis/HTMLFileParser.h>
#include <analysis/HTMLPageParser.h>
#include <analysis/HTTPRobots.h>
#include <analysis/cMultiPageAnalysis.h>
#include <analysis/chtaccessReader.h>
#include <foundation/Resources.h>
#include <foundation/mLocalization.h>
#include <ftp/FTPModule.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>

#include <cstdio>

// Fills the fields of the shared analyzer before starting it, since Analyze receives only the page
// id and the database. The page's URL, its keyword and the site's results for that keyword all
// have to be set by then.
void LocalProject::AnalyzePage(const QString &url, const QString &keyword, qint64 pageId)
{
    cSiteAnalysis->URL = url;
    cSiteAnalysis->Keyword = keyword;
    const qint64 engineId = m_window.SelectedEngineId();
    cSiteAnalysis->Urls = cDB->ourWebsiteGetSEResultsForKeyword(keyword, engineId);
    if (!keyword.isEmpty()) {
        const int row = m_window.SelectedKeywordRow();
        const QString engine = m_window.SelectedEngineText();
        // Cached analyses are keyed by keyword row and engine. With no keyword row selected (-1)
        // there is no key, so the analysis is built for this call and not put in the cache.
        std::shared_ptr<cMultiPageAnalysis> analysis = row >= 0 ? m_window.CachedAnalysis(row, engine) : nullptr;
        if (!analysis) {
            analysis = std::make_shared<cMultiPageAnalysis>(*cDB, cSiteAnalysis->Urls);
            // The keyword goes in before Analyze runs, and the result is cached only after that,
            // so the cache receives a finished analysis.
            analysis->Keyword = keyword;
            analysis->Analyze();
            if (row >= 0)
                m_window.CacheAnalysis(row, engine, analysis);
        }
        cSiteAnalysis->multiParser = analysis;
        m_window.ShowTitleStats(*analysis);
    }
    cSiteAnalysis->Analyze(pageId, cDB.get());
}

void LocalProject::AnalyzeSiteFolder()
{
    HTTPRobots robots;
    robots.ParseFromFile(m_siteFolder);
    chtaccessReader htaccess;
    // The domain is set before the file is parsed, so the reader has it while it works through the
    // rules.
    htaccess.domain = cDB->GetDomainName();
    htaccess.ParseFromFile(m_siteFolder);
    cSiteAnalysis->AnalyzeWebsite(cDB.get(), &robots, &htaccess);
}

// Turns the sender's suggestions into the report page. A sender without suggestions leaves the
// report in view as it is.
void LocalProject::cSiteAnalysis_Finished(AnalyzeSite &sender)
{
    if (!sender.allSuggestions)
        return;
    try {
        m_window.Report().LoadPage(ReportPage::Build(*sender.allSuggestions, m_window.ScaleFactor()),
                                   Resources::GetResourceFolder());
    } catch (const HTMLViewerException &) {
        // The viewer's own failure leaves the previous page; the analysis itself succeeded.
    }
}

void LocalProject::ReDownloadSelectedPages()
{
    // The list is disabled before anything is asked, so the selection cannot change under the
    // questions below. Each early return here enables it again; once the download is started, this
    // method leaves it disabled.
    m_window.SetPageListEnabled(false);
    const QString domain = cDB->GetDomainName();
    if (domain.isEmpty()) {
        platform::Dialogs::messageBox(
            QStringLiteral("Please enter a domain in the Site Settings window in order to re-download the selceted pages."),
            QStringLiteral("In order to re-download your website pages you need to enter your domain name."));
        m_window.SetPageListEnabled(true);
        m_window.OpenSiteSettings();
        return;
    }
    const QString scheme = m_window.OptionKeyDown() ? QStringLiteral("https://") : QStringLiteral("http://");
    const QString siteURL = scheme + domain;
    const QString sitePath = m_siteFolder.URLPath();
    QStringList urls;
    QList<platform::FolderItem> files;
    QList<qint64> ids;
    QStringList changed;
    // Runs parallel to urls, files and ids: index i means the same page in all four, which the
    // skipping below relies on.
    QList<bool> changedRows;
    for (const PageRow &row : m_window.SelectedRows()) {
        if (row.isSiteFolder || row.isFolder || row.file.isNull())
            continue;
        // Cuts the site folder's prefix off by length: with a site path of 20 characters and a
        // page path of 30, the last 10 remain. This holds because both come from URLPath and the
        // page lies inside the site folder.
        const QString relative = row.file.URLPath().mid(sitePath.size());
        urls << scheme + FTPModule::RelativeToAbsolute(domain, relative);
        files << row.file;
        ids << row.id;
        changedRows << changedInOrvanta(row);
        if (changedRows.last())
            changed << pagePath(row.id);
    }
    if (!changed.isEmpty()) {
        // The server's copy would undo what Apply wrote: the user says so first.
        switch (m_window.AskReplaceChangedPages(changed, changed.size() < urls.size())) {
        case LocalAnalysisWindow::ReplaceAnswer::Replace:
            break;
        case LocalAnalysisWindow::ReplaceAnswer::SkipChanged:
            // Goes from the end so that a removal does not shift the entries still to be tested.
            // With changedRows true, false, true, indexes 2 and 0 are removed and the middle page
            // stays. changedRows itself keeps its length, so its indexes remain valid throughout.
            for (qsizetype i = changedRows.size() - 1; i >= 0; --i)
                if (changedRows.at(i)) {
                    urls.removeAt(i);
                    files.removeAt(i);
                    ids.removeAt(i);
                }
            // When every selected page was changed, skipping them leaves nothing to download. That
            // ends like a cancel, without the message below about no files being selected.
            if (!urls.isEmpty())
                break;
            [[fallthrough]];
        case LocalAnalysisWindow::ReplaceAnswer::Cancel:
            m_window.SetPageListEnabled(true);
            return;
        }
    }
    // Reached with an empty list only when the selection held no page rows, just folders or rows
    // without a file.
    if (urls.isEmpty()) {
        platform::Dialogs::messageBox(QStringLiteral("No webpage files were selected."),
                                      QStringLiteral("Please select your webpage files that you would like to "
                                                     "re-download from the list of website pages."));
        m_window.SetPageListEnabled(true);
        return;
    }
    // Pages of an earlier run are dropped first. The map is filled before the download starts
    // because recordDownloaded finds a page's id only through it, by the exact native path.
    m_reDownloadPages.clear();
    for (qsizetype i = 0; i < files.size(); ++i)
        m_reDownloadPages.insert(files.at(i).NativePath(), ids.at(i));
    m_reDownloading = m_window.StartReDownload(siteURL, urls, files);
}

// Decides whether the server's copy would replace something. The stored origin is tried first; the
// saved values are consulted only when there is no origin or it is marked late.
bool LocalProject::changedInOrvanta(const PageRow &row)
{
    if (!cDB || row.id <= 0)
        return false;
    // The file against the bytes it came with: whatever changed it since (Apply, the head and footer code, an
    // edit by hand) the server's copy would undo. A file that is gone or cannot be read holds nothing to lose.
    if (const std::optional<DBAnalyze::PageOrigin> origin = cDB->GetPageOrigin(row.id)) {
        const platform::SiteFileRead read = readSiteFile(row.file);
        // A late origin that differs from the file still proves a change. Only a match is
        // inconclusive then, and goes on to the test of saved values.
        if (read.isRead() && !origin->Matches(read.bytes))
            return true;
        if (!origin->late)
            return false;
    }
    // A page known before its origin was kept may hold values applied back then: its index holds every saved
    // value and nothing is left to write. A page with values stored but not applied is the downloaded file
    // still, and one read anew since (a re-download) no longer holds them.
    if (!cDB->IndexHoldsSavedTags(row.id))
        return false;
    // If a saved title is already in the file, the plan has no changes and the page counts as
    // changed. If that title still waits to be written, the plan has changes and the answer is
    // false. A page that could not be planned also gives false.
    const HTMLFileParser::StoredTagPlan plan = PendingPlan(row.file, row.id);
    return plan.planned && !plan.changes;
}

void LocalProject::recordDownloaded(const QStringList &written)
{
    if (!cDB)
        return;
    for (const QString &path : written) {
        const auto page = m_reDownloadPages.constFind(path);
        if (page == m_reDownloadPages.cend())
            continue; // a file a page loads, not a page handed over
        // The file is read back from disk, so the origin is what was really stored there. If it
        // cannot be read, the earlier origin stays.
        const platform::SiteFileRead read = readSiteFile(platform::FolderItem(path));
        if (read.isRead())
            cDB->SetPageOrigin(*page, DBAnalyze::PageOrigin::Of(read.bytes));
    }
    // The ids serve one download only; a second call without a new start matches no path.
    m_reDownloadPages.clear();
}

// Indexes the selected rows again from their files. A row without a file is passed over when a
// filter is given, since it has no path to compare.
void LocalProject::ReloadSelectedPages(const QSet<QString> *only)
{
    const QList<PageRow> rows = m_window.SelectedRows();
    for (const PageRow &row : rows)
        if (!only || (!row.file.isNull() && only->contains(row.file.NativePath())))
            reindexSelected(row);
    // A single selected row is deselected and selected again so that its panes load the new
    // values. With several rows selected, the selection is left alone.
    if (rows.size() == 1) {
        const int index = m_window.SelectedRow();
        m_window.SelectRow(-1);
        m_window.SelectRow(index);
    }
}

void LocalProject::reindexSelected(const PageRow &row)
{
    HTMLFileParser page;
    page.SetSiteFolder(m_siteFolder);
    // A row that does not load, or loads empty, is passed over: indexing empty text would drop the
    // page's headings and images together with their saved texts.
    if (row.isFolder || row.id <= 0 || !page.LoadFile(row.file) || page.Content().isEmpty())
        return;
    if (page.isiWebSite() && page.hasHeaderTagThatNeedsToBeConverted()) {
        // Kept before the conversion changes the content, because originFollowsRepair compares the
        // origin with the bytes as they were. It is called only after a successful save, so the
        // origin does not move to bytes the file never received.
        const QByteArray before = page.Content();
        page.ConvertHeaderTags();
        if (page.SaveFile())
            originFollowsRepair(row.id, before, page.Content());
        else
            std::fprintf(stderr, "Can't save iWeb page after updating header tags in "
                                 "WNDAnalysisLocal.LSTWebPages.AddPageToDB.\n");
    }
    AddorUpdatePageInDB(page, row.file, row.id);
}

void LocalProject::CreateNewKeyword()
{
    // No selected row ends silently, while a row that is not an indexed page (id 0 or below) gets
    // a beep and an explanation.
    if (m_window.SelectedRow() < 0)
        return;
    if (m_window.SelectedPageId() <= 0) {
        platform::Desktop::Beep();
        platform::Dialogs::messageBox(
            QStringLiteral("Select a webpage to add your keywords too."),
            QStringLiteral("Select one of your webpage files from the left hand list to add keywords."));
        return;
    }
    SetDocumentUnsaved();
    m_window.AddKeywordRowForEditing(mLocalization::kNewKeyword());
}

void LocalProject::GetCompetitorsForKeyword()
{
    if (m_window.SelectedRow() < 0) {
        platform::Dialogs::messageBox(QStringLiteral("Please select a web page."),
                                      QStringLiteral("Select a web page and add your targeted keywords. Then use this "
                                                     "option to find the top ranking web pages for those keywords."));
        return;
    }
    if (m_window.KeywordRowCount() == 0) {
        platform::Dialogs::messageBox(QStringLiteral("Please add keywords for this web page first."),
                                      QStringLiteral("Add you targeted keywords for this web page and then use this "
                                                     "option to find the top rankings web pages for those keywords."));
        return;
    }
    const int row = m_window.SelectedKeywordRow();
    // Without a selected keyword row the window opens with an empty keyword; having at least one
    // keyword was checked above.
    m_window.OpenTopResults(m_window.SelectedPageId(), row >= 0 ? m_window.KeywordRowText(row) : QString());
}

void LocalProject::LoadDefaultResultsHeaders()
{
    // Each pair holds the column's key, then its heading. The whole list is assigned, so calling
    // this again adds no duplicates.
    headers = {{QStringLiteral("url"), QStringLiteral("URL")},
               {QStringLiteral("rank"), QStringLiteral("Rank")},
               {QStringLiteral("title"), QStringLiteral("Title")},
               {QStringLiteral("metaDescription"), QStringLiteral("Meta Description")},
               {QStringLiteral("metaKeywords"), QStringLiteral("Meta Keywords")},
               {QStringLiteral("pageSize"), QStringLiteral("Page Size")},
               {QStringLiteral("httpStatus"), QStringLiteral("HTTP Status")},
               {QStringLiteral("contentType"), QStringLiteral("Content Type")},
               {QStringLiteral("sitemapPriority"), QStringLiteral("Sitemap Priority")}};
}

void LocalProject::srDone(const QVariant &value)
{
    m_window.CloseTopResults();
    // A value of another type converts to an empty list and so takes the same path as a search
    // without results.
    foundURLs = value.value<QList<cFoundURL>>();
    if (foundURLs.isEmpty()) {
        if (myDownloadWindow && myDownloadWindow->IsOpen())
            myDownloadWindow->Close();
        myDownloadWindow.reset();
        platform::Dialogs::messageBox(
            QStringLiteral("No results found for the selected search engine."),
            QStringLiteral("No results were found for the selected search engine. You should update your search "
                           "engine scripts from under the Orvanta menu at the top of your screen."));
        return;
    }
    myDownloadWindow = m_window.NewTopSitesDownload();
    if (!myDownloadWindow)
        return;
    // The maximum is taken before the first download, which already removes an entry: with 10
    // results the bar runs to 10 while 9 remain in the list.
    myDownloadWindow->SetMaximum(static_cast<int>(foundURLs.size()));
    downloadNextFound();
}

// Starts one download; caDone calls it again after each answer, so the pages are fetched one at a
// time. A closed window ends the chain here.
void LocalProject::downloadNextFound()
{
    if (!myDownloadWindow || !myDownloadWindow->IsOpen() || foundURLs.isEmpty())
        return;
    // Taken from the end, so results A, B, C are fetched as C, B, A. An entry leaves the list when
    // it is requested, not when it arrives.
    myDownloadWindow->Download(foundURLs.takeLast());
}

void LocalProject::caDone(const QVariant &value)
{
    if (value.canConvert<cCompetitorPageInfo>()) {
        cCompetitorPageInfo info = value.value<cCompetitorPageInfo>();
        HTMLPageParser parser;
        parser.Content = info.PageContent;
        parser.KeywordPhrase = info.KeywordPhrase;
        parser.AnalyzePage(info.URL, QString());
        // A tag the page lacks leaves the field as it came in the answer.
        if (const htmlMetaTag *description = parser.GetMetaTag(QStringLiteral("description")))
            info.metaDescription = description->content;
        if (const htmlMetaTag *keywords = parser.GetMetaTag(QStringLiteral("keywords")))
            info.metaKeywords = keywords->content;
        if (parser.Title)
            info.Title = parser.Title->title;
        cDB->competitorsAddPageInfo(info, parser.KeywordPhrase);
    } else {
        platform::Dialogs::messageBox(QStringLiteral("Wrong information retrieved"));
    }
    // An answer of the wrong type advances the bar too, so one bad page does not hold up the rest.
    if (myDownloadWindow && myDownloadWindow->IsOpen())
        myDownloadWindow->Advance();
    m_window.RedrawResults();
    // An empty list means the last page requested has now been answered. The competitor records
    // are committed once here rather than after each page.
    if (foundURLs.isEmpty()) {
        cDB->CommitDB();
        if (myDownloadWindow && myDownloadWindow->IsOpen())
            myDownloadWindow->Close();
        myDownloadWindow.reset();
        m_window.ReselectKeywordRow(m_window.SelectedKeywordRow());
        return;
    }
    downloadNextFound();
}

void LocalProject::newKeywords(qint64 pageId)
{
    // Keywords for a page no longer selected are ignored, as the rows and the analysis below
    // belong to the selected page.
    if (pageId != m_window.SelectedPageId())
        return;
    QStringList keywords;
    for (const QString &part : cDB->GetKeywordsForURL(pageId).split(u','))
        keywords << part.trimmed();
    m_window.SetKeywordRows(keywords);
    // Read after the rows were replaced, so the analysis uses a keyword from the new list, or none
    // when no row is selected.
    const int row = m_window.SelectedKeywordRow();
    AnalyzePage(m_window.SelectedRowText(), row >= 0 ? m_window.KeywordRowText(row) : QString(), pageId);
    ShowAppropriateTips();
}
