#pragma once

#include "cDB.h"

#include <platform/Dictionary.h>
#include <platform/QueryProcess.h>
#include <platform/FolderItem.h>

#include <QHash>
#include <QString>
#include <QStringList>

// Records of the competitor, spy-group and keyword operations (helper db3).
#include "records/FilterDetails.h"
#include "records/QKeywords.h"
#include "records/cCompetitorPageInfo.h"
#include <memory>
#include <optional>
#include <vector>

// Records of the page, site-report and edit operations (helper db2).
#include "LinkItem.h"
#include "records/cHeaderData.h"
#include "records/siteWideStructure.h"
#include <platform/Date.h>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QVariantList>

// The project database: one SQLite file per local-site or spy project, one schema for both kinds.
// The declared column types of the schema are the file format: keep them exactly as written.
// Operations are grouped by topic, one source file each:
//   DBAnalyze.cpp        schema and the open and version steps
//   DBAnalyze_site.cpp   site folder and full URLs
//   DBAnalyze_pages.cpp  page and URL rows
// Used by one thread at a time (the window that owns it, or its worker).
class IncomingLinkIndex; // DBAnalyze::MakeIncomingLinkIndex

class DBAnalyze final : public cDB
{
public:
    DBAnalyze();
    ~DBAnalyze() override;

    // Schema (DBAnalyze.cpp).
    // The tables a new file gets, in creation order ("options" is made by the base class).
    static QStringList TableNames();
    // Column name to declared type of a table as created (later additions not included).
    static platform::Dictionary CreatedColumns(const QString &table);
    // The indexes every file gets at open: name to "table(column)".
    static platform::Dictionary IndexColumns();

    // Site folder and full URLs (DBAnalyze_site.cpp).
    // The site folder kept in option "siteDir"; nil when the option is empty or unreadable. While it is the
    // folder last given to SetWebsiteFolder with a site-folder pin (the open project's), it carries that pin.
    platform::FolderItem GetWebsiteFolder() const;
    // The site folder's URL path followed by the stored path; the stored path when the folder is gone.
    // A stored path that leads outside the site folder (after "..", percent-escapes and symbolic links)
    // gives the stored path alone, which names no file, and a line in the debug log.
    QString AppendFullURL(const QString &storedPath) const;
    // What AppendFullURL puts before a stored path: the site folder's URL path, or empty when the
    // folder is gone. For many paths at once (it reads the option and tests the folder each time).
    QString SiteFolderURL() const;

    // Page and URL rows (DBAnalyze_pages.cpp).
    // Writes the given columns of the one row of table whose urlid is id, keeping each history
    // column's previous value in its "pre_" column and copying the values into the history row of
    // the row's current check date. Nothing happens unless exactly one row has the id.
    void SetColumnsForURL(const QString &table, qint64 id, const platform::Dictionary &values);
    bool RemoveAllLinksForPage(qint64 pageId);
    // *hadRows (when given): whether the page had image rows at all; without any, InsertImageTag can
    // skip its look for a row to match.
    bool SetallImagestoUnchecked(qint64 pageId, bool *hadRows = nullptr);
    // Superseded by the mark and sweep of headings and images; nothing calls them.
    bool DEP_RemoveAllHeadersForPage(qint64 pageId);
    bool DEP_RemoveAllImagesForPage(qint64 pageId);

protected:
    void CreateTables() override;
    void VersionUpdated() override;
    // Linux files carry no type and creator codes; nothing to set.
    void SetFileType() override {}
    void DBOpened() override;

private:
    // Adds the column unless the table has it already; false when the addition failed.
    bool addColumnIfMissing(const QString &table, const QString &column, const QString &type);
    bool hasColumn(const QString &table, const QString &column);
    // Column names by lower-cased table name (none: no such table), read once per table while DBOpened
    // runs, which asks some twenty times at every open, and kept current by its own additions. Unset
    // outside DBOpened, where every question reads the file.
    std::optional<QHash<QString, QStringList>> m_openColumns;
    bool m_originColumns = false; // ourWebsite has the origin columns (added at open)
    void createTableIfMissing(const QString &table);
    void createMissingIndexes();
    // Open step: anchors.linkKey (see AnchorKey.h), added when missing and filled where NULL, in
    // one savepoint; m_linkKeys is true once every stored link has its key.
    void addLinkKeyColumn();
    bool fillLinkKeys();
    bool m_linkKeys = false;
    // ===== Page writes, queries and edits; site options, own-site records, saved tags, site reports =====
    // Every value from outside is a bound parameter. Page ids are ourWebsite.urlid.
public:
    // Page indexing writes (DBAnalyze_indexing.cpp).
    // The URL id of the found URL's row (new, or the row of the same engine marked "Existing"), with a
    // history row for the date; -1 when the URL was skipped (found by another engine while
    // "No_Duplicate_Links" is on) or could not be stored.
    qint64 AddFoundURLToDB(const QString &url, const platform::Date &found, qint64 searchEngineId);
    // The page's full URL; "" when the page has no row.
    QString GetFoundURLForId(qint64 pageId);
    bool InsertAnchorForURL(qint64 pageId, const QString &link, const QString &anchor, const QString &title,
                            bool noFollow, qint32 position);
    // One link of a page, as InsertAnchorsForURL stores it.
    struct AnchorRow
    {
        QString link;
        QString anchor;
        QString title;
        bool noFollow = false;
        qint32 position = 0;
    };
    // The page's links in their order, the same rows InsertAnchorForURL gives one by one, written a
    // few dozen to a statement (a page's links were most of the statements a page load runs).
    bool InsertAnchorsForURL(qint64 pageId, const std::vector<AnchorRow> &rows);
    // The meta row's id (found by the lower-cased name and updated, or inserted); -1 on failure.
    qint64 InsertMetaTag(qint64 pageId, const QString &name, const QString &content);
    // Empties the captions of the page's meta rows of those names (their saved twins stay).
    bool EmptyMetaCaptions(qint64 pageId, const QStringList &names);
    // mayMatch false: the page had no image rows when the pass began (rows of this pass are already
    // matched), so the row is inserted without looking for one.
    bool InsertImageTag(qint64 pageId, const QString &imageName, const QString &alt, qint32 position,
                        bool mayMatch = true);
    bool InsertStyledText(qint64 pageId, const QString &text);
    // Matches the page's first heading row of that level and source text not yet matched in this
    // pass, so two equal headings keep a row each. A pass starts with SetallHeaderstoUnchecked.
    // mayMatch false: as InsertImageTag's.
    bool InsertHeaderTag(qint64 pageId, const QString &level, const QString &caption, qint32 position,
                         bool mayMatch = true);
    bool InsertBodyContent(qint64 pageId, const QString &text);
    // What a page's stored index holds, for telling whether it is still the index of a known file: the
    // file date and size it was made from, link counts, row counts and whether it has saved twins (the
    // user's applied values, which a new index of the page would have to match).
    struct StoredPageIndex
    {
        QString fileModified; // as stored (SQL date and time); "" when none
        qint64 pageSize = -1;
        int internalLinks = 0;
        int outboundLinks = 0;
        int links = 0;
        int headings = 0;
        int images = 0;
        bool hasSavedTags = false;
    };
    // False when the page has no row or the query failed.
    bool GetStoredPageIndex(qint64 pageId, StoredPageIndex &out);
    // The stored positions of a page's links, headings and images after edits of its bytes: each pair is
    // (first old position at or after which a row moves, by how much), in increasing order of the first.
    // Heading and image rows end as a pass over the page leaves them (kept; headings unchecked, images
    // checked), so the page reads as if indexed again.
    bool ShiftPagePositions(qint64 pageId, const std::vector<std::pair<qint32, qint32>> &shifts);
    void AddDomainAge(qint64 /*urlId*/, const QString & /*age*/) {}
    // One column of a urls row, with its previous value and history like the dictionary form.
    void SetColumnsForURL(qint64 urlId, const QString &column, const QVariant &value);
    // Starts a pass over a page's headings (InsertHeaderTag matches only unchecked rows); *hadRows as
    // SetallImagestoUnchecked's.
    bool SetallHeaderstoUnchecked(qint64 pageId, bool *hadRows = nullptr);

    // Page queries (DBAnalyze_queries.cpp). Arrays passed by reference are appended to.
    QStringList GetAllURLs(QList<qint64> &ids);
    QString GetTitleForURL(qint64 pageId);
    qint32 GetTotalLinkCountForURL(qint64 pageId);
    qint32 GetOutboundLinkCountForURL(qint64 /*pageId*/) { return 0; }
    qint32 GetInternalLinkCountForURL(qint64 /*pageId*/) { return 0; }
    QList<LinkItem> GetLinksForURL(qint64 pageId);
    // The links of any page of the project that lead to this page; with distinct, one per linking page.
    QList<LinkItem> GetLinksToURL(qint64 pageId, bool distinct, const platform::FolderItem &siteFolder);
    // The same for a caller that already holds the page's GetFoundURLForId.
    QList<LinkItem> GetLinksToURL(const QString &target, bool distinct, const platform::FolderItem &siteFolder);
    // Every stored link with its target resolved, built once for a run over many pages, so that the
    // links to each page are found without a query each. It answers exactly as GetLinksToURL does
    // while the database is as it was when it was built; after any change, or where the links have
    // no keys yet, GetLinksToURL itself answers.
    // The number of pages of the project (rows of ourWebsite); 0 when it cannot be read.
    qint64 PageCount();
    std::shared_ptr<IncomingLinkIndex> MakeIncomingLinkIndex(const platform::FolderItem &siteFolder);
    QList<LinkItem> GetLinksToURL(const QString &target, const platform::FolderItem &siteFolder,
                                  IncomingLinkIndex *index);
    // GetLinksForURL(pageId) from the same index while the database is as it was when it was built;
    // otherwise, and for a page that holds no link there, the query answers.
    QList<LinkItem> GetLinksForURL(qint64 pageId, IncomingLinkIndex *index);
    // The trimmed captions of the page's "keywords" meta rows joined with ",".
    QString GetKeywordsForURL(qint64 pageId);
    QString GetDescriptionForURL(qint64 pageId);
    qint32 GetHeaderCount(qint64 pageId, const QString &level);
    qint32 GetHeaderPosition(qint64 pageId, const QString &level);
    qint32 ourWebsiteGetPageSize(qint64 pageId);
    // Captions in position order; ids and levels appended at the same index.
    QStringList GetHeadersForURL(qint64 pageId, QList<qint64> &ids, QStringList &levels);
    // The stored byte offsets of the page's headings, in the order of GetHeadersForURL.
    void GetHeaderPositionsForURL(qint64 pageId, QList<qint32> &positions);
    // Alt texts and stored byte offsets of the page's images, in the order of GetImagesAndAltsForURL.
    void GetImageAltAndPositionsForURL(qint64 pageId, QStringList &alts, QList<qint32> &positions);
    // Image names in position order; alt texts appended at the same index.
    QStringList GetImagesAndAltsForURL(qint64 pageId, QStringList &alts);
    // Whether the page's row holds a title at all (indexing writes one, empty or not): a page added
    // but never indexed has none.
    bool ourWebsiteIsIndexed(qint64 pageId);
    QString GetMetaTag(qint64 pageId, const QString &name);
    // Every urls row as column name to value, under its urlid.
    QMap<qint64, platform::Dictionary> GetAllURLDetails();

    // Page edits (DBAnalyze_edits.cpp). The value goes into the current column and its saved twin.
    bool UpdateMetaTagByType(qint64 pageId, const QString &name, const QString &caption);
    void SetTitleForUrl(qint64 pageId, const QString &title);
    // alts bound the loop; names[i] names the image that gets alts[i].
    // With changed given, a row marked false is matched (it takes its image row) but not written.
    void SetImagesAndAlts(qint64 pageId, const QStringList &alts, const QStringList &names,
                          const QList<bool> &changed = {});
    // Only rows of this page are written: a stale id of another page changes nothing.
    void SetHeaders(qint64 pageId, const QVariantList &ids, const QStringList &captions);
    void SetLinks(qint64 pageId, const QVariantList &ids, const QStringList &anchors, const QStringList &titles);
    bool RemoveAllURLs();

    // Site options (DBAnalyze_options.cpp).
    void SetWebsiteFolder(const platform::FolderItem &folder);
    void SetDomainName(const QString &domainOrURL);
    QString GetDomainName() const;
    void SetSiteHeaderContent(const QString &code);
    void SetSiteFooterContent(const QString &code);
    QString GetSiteHeaderContent() const;
    QString GetSiteFooterContent() const;
    // Whether an "Apply to Entire Site" began and has not run to its end (a quit, a logout or a crash
    // ended it): some pages may lack the codes.
    void SetSiteCodeRunUnfinished(bool unfinished);
    bool SiteCodeRunUnfinished() const;
    // The start of an "Apply to Entire Site": both codes and the unfinished mark, committed together, with no
    // box. Empty when they are in the file; else why not (a full disk, a read-only file), and the three options
    // are as before, in memory and in what is pending, so that no later commit stores a run that never began.
    QString BeginSiteCodeRun(const QString &headerCode, const QString &footerCode);
    void SaveFaviconData(const QByteArray &pictureBytes);
    // A null image when none is stored or the bytes are no picture.
    QImage GetFaviconData() const;
    // Makes every stored path that begins with the site folder's URL path relative, in one
    // transaction; paths without that prefix are left as they are. False (nothing changed) without
    // a site folder or on a failed statement.
    bool ConvertToRelativePaths();

    // Own-site page records (DBAnalyze_ownsite.cpp).
    // The bytes of a page as they came into the project: as a download wrote them, else as the project
    // first read the file. A file that no longer has them was changed since, in Orvanta or by hand.
    struct PageOrigin
    {
        qint64 size = -1;
        QByteArray digest; // BLAKE2b-256 of the bytes, hexadecimal
        // Taken from a page the project had indexed before it kept origins: the file may hold edits
        // made here already, which only the saved values can tell.
        bool late = false;
        static PageOrigin Of(const QByteArray &bytes, bool late = false);
        bool Matches(const QByteArray &bytes) const;
    };
    enum class OriginState { NewPage, Missing, Recorded };
    // The page's id, adding its row when missing; storedFileDate receives a known page's stored file date,
    // origin (when given) whether the row is new, has no origin or has one.
    qint64 ourSiteAddURL(const platform::FolderItem &file, const platform::Date &date, bool isLocal,
                         platform::Date &storedFileDate, OriginState *origin = nullptr);
    bool SetPageOrigin(qint64 pageId, const PageOrigin &origin);
    // None when the page has none (or no row).
    std::optional<PageOrigin> GetPageOrigin(qint64 pageId);
    QString GetBodyContent(qint64 pageId);
    QStringList GetAllSiteFiles();
    QString GetPathForURLid(qint64 pageId);
    void SetfileModifiedDateforURLid(qint64 pageId, const platform::Date &date);
    void ourWebsiteSetPageSize(qint64 /*pageId*/, qint32 /*size*/) {}
    // Pages flagged as changed outside that have any saved value (title, meta, heading or alt text).
    void ourWebsiteGetFilesModifiedOutsideofOrvanta(QList<qint64> &ids, QStringList &paths);
    // Clears the page's changed-outside flag.
    void ourWebsiteSetModifiedOutsideOfOrvanta(qint64 pageId);
    bool ourWebsiteHasOutSideModifiedFiles();
    bool SetAllModifiedToNotModified();

    // Saved tags and re-index bookkeeping (DBAnalyze_savedtags.cpp).
    void GetFilesWithStoredTags(QList<qint64> &ids, QStringList &paths);
    // The page has saved values and its index holds every one of them (none was read anew from a file without it).
    bool IndexHoldsSavedTags(qint64 pageId);
    bool UpdateUrlWithSavedTags(qint64 pageId);
    bool MarkAllTagsToDelete();
    // The same for one page's rows: indexing a page marks its own rows before its pass, so the
    // rows of headings and images that left the page are swept also when it is indexed on its own.
    bool MarkPageTagsToDelete(qint64 pageId);
    bool RemoveAllDeletedHeaderTags(qint64 pageId);
    bool RemoveAllDeletedImageTags(qint64 pageId);
    // Unless the stored page ids are exactly the given ones, removes every page whose file is gone.
    void RemoveDeletedWebsites(const QList<qint64> &ids);
    // The page's tag, link, body and page rows, children first, all or none.
    bool ourWebsiteRemoveAllWebsiteDetails(qint64 pageId);
    bool RemoveAllMetaTagsForID(qint64 pageId);
    bool RemoveAllOldTagsFromDB() { return false; }
    // Superseded; nothing calls them. Whether any page has a saved title; the page's headings as
    // stored (empty when the query fails).
    bool DEP_HasSavedContent();
    QList<cHeaderData> DEP_GetOldHeaderContent(qint64 pageId);

    // Site-wide report queries (DBAnalyze_reports.cpp).
    qint32 ourWebsiteGetPageImportance() { return 0; }
    qint32 GetTotalInternalLinkCountForSite();
    siteWideStructure ourWebsiteGetDuplicateDescriptionTags();
    siteWideStructure ourWebsiteGetDuplicateTitleTags();
    QStringList GetDistinctKeywords();
    siteWideStructure ourWebsiteGetLongTitleTags();
    siteWideStructure ourWebsiteGetLongDescriptionTags();
    // Non-empty descriptions of fewer than 75 characters (empty ones are the empty-description finding).
    siteWideStructure ourWebsiteGetShortDescriptionTags();
    siteWideStructure ourWebsiteGetShortTitleTags();
    siteWideStructure ourWebsiteGetEmptyTitleTags();
    siteWideStructure ourWebsiteGetEmptyDescriptionTags();
    QStringList ourWebsitePagesWithNoKeywords();
    // A negative limit lists every match.
    QStringList ourWebsiteURLsMatchingDescriptionTag(const QString &description, qint32 limit);
    QStringList ourWebsiteGetPathsforLongDescriptionTags(qint32 limit);
    // The pages behind the short-description finding (non-empty, fewer than 75 characters).
    QStringList ourWebsiteGetPathsforShortDescriptionTags(qint32 limit);
    // Page path to the number of links to it, own-domain forms and the default page merged.
    platform::Dictionary ourWebsiteGetMostImportantPagesByIncomingLinks(const QString &domain,
                                                                        const QString &defaultPageName);

private:
    // Open step: the headings' per-pass flag (DBAnalyze_indexing.cpp).
    void addHeaderPassColumn();
    siteWideStructure singleEntryFinding(const QString &sql, const QString &metaName);
    siteWideStructure duplicateFinding(const QString &sql, const QString &metaName);
    QStringList pageList(const QString &sql, int urlField, const QVariantList &binds, qint32 limit);
    // ===== end of the db2 block =====
    // ===== Competitor results, spy groups and own-domain details (helper db3) =====
    // Every value from outside is a bound parameter; texts compare exactly, letter case included.
public:
    // Competitor pages and search results (DBAnalyze_competitors.cpp), table seResults.
    // Stores a found result in place of the row at the same engine, keyword and rank; not committed.
    bool competitorsAddSearchResult(const QKeywords &query, const QString &url, const QString &title, qint32 rank,
                                    const platform::Date &date);
    // Fills the page columns of the first row of that URL, keyword and engine; commits. No row: nothing.
    void competitorsAddPageInfo(const cCompetitorPageInfo &page, const QString &keyword);
    // The page facts (content, size, content type, sitemap priority, title, status) of the first row
    // of that URL; an empty record when there is none.
    cCompetitorPageInfo competitorsGetCompetitorInfoforURL(const QString &url);
    QStringList ourWebsiteGetSEResultsForKeyword(const QString &keyword, qint64 seId);
    // All columns of the keyword's rows, of one engine, or of every engine when seId is negative;
    // null when the query fails.
    std::unique_ptr<platform::RecordSet> ourWebsiteGetAllSEResultsForKeyword(const QString &keyword, qint64 seId);
    // The names of the engines with rows for the keyword, their ids appended to ids at the same
    // index; an engine no longer in the application database gets the name "".
    QStringList ourWebsiteGetSearchEnginesCheckedForKeyword(const QString &keyword, QList<qint64> &ids);

    // Spy groups, previous values and backlink checks (DBAnalyze_spygroups.cpp).
    QList<FilterDetails> GroupLoadGroups();
    // The new group gets sortOrder 10000 and LastRowID() as its id.
    bool GroupInsert(const QString &name, const QString &sql, const QString &columns);
    bool GroupRename(qint64 groupId, const QString &name);
    void GroupUpdateSQL(qint64 groupId, const QString &sql);
    void GroupUpdateAll(const FilterDetails &group);
    // The group's column list with a "," in front; the default list when it has none.
    QString GroupsGetColumns(qint64 groupId);
    void GroupsSetColumns(qint64 groupId, const QString &columns);
    // sortOrder = position in the list, all or none.
    bool GroupsSaveSortOrders(const QList<qint64> &groupIds);
    // The group row only (false for a negative id); the memberships go with GroupRelationsDelete.
    bool GroupDelete(qint64 groupId);
    bool GroupRelationsDelete(qint64 groupId);
    // Adds the URL to the plain group unless it is in it already; a failure beeps.
    void GroupAddDomainToGroup(qint64 urlId, qint64 groupId);
    // "SELECT urlid," + the default columns + " FROM urls".
    QString GroupGetSQLLibrary();
    // Runs a query built from a group's stored condition or columns (text a project file carries)
    // in the query process (platform::QueryProcess), over what the file holds (the connection's
    // pending changes are committed first, so it answers as the connection would), under the read-only authorizer and GroupConditionTimeLimit: writes, ATTACH, PRAGMA
    // and transactions are refused and give null, like any failed query, and a failure is reported
    // as the connection's are (LastErrorCode, the box unless inHibitMsgBox).
    std::unique_ptr<platform::RecordSet> GroupSelect(const QString &query);
    // The same with bound values (a stored condition narrowed by the caller's own bound terms); condition: where a
    // condition run as stored stands in the query, which the process reads alone first (QueryProcess::Select).
    std::unique_ptr<platform::RecordSet> GroupSelect(const QString &query, const QVariantList &binds,
                                                     platform::ConditionSpan condition = {});
    // The time one such query may take, in ms, from the setting Spy_Condition_Time_Limit: 0 is none; a
    // value that is no whole number or is negative gives the default, one above an hour an hour.
    static qint64 GroupConditionTimeLimit();
    // The group row and its groupRelations rows in one transaction: both go, or neither.
    bool GroupDeleteWithRelations(qint64 groupId);
    // The "pre_" value of a history column (mSPY::isHistoryColumn) of the URL row; 0 when none,
    // and for any other column name.
    qint32 GetPreDataFromURLs(qint64 urlId, const QString &column);
    // Not committed.
    void SetLastCheckedDateForURLId(qint64 urlId, const platform::Date &date);
    // The number of URL rows; 0 when the query fails.
    qint32 GetBacklinkUrlCount();
    // Whether the engine reported the URL with that exact check date (to the second).
    bool HasBacklinkURLForSEatDate(const QString &url, const QString &engineName, const platform::Date &date);

    // Own-domain details (DBAnalyze_domain.cpp): one project option each, written with the options.
    void ourDomainSetIP(const QString &ip);
    QString ourDomainGetIP() const;
    void ourDomainSetCountry(const QString &country);
    QString ourDomainGetCountry() const;
    void ourDomainSetAlexaRank(qint32 rank);
    qint32 ourDomainGetAlexaRank() const;
    void ourDomainSetPageRank(qint32 pageRank);
    qint32 ourDomainGetPageRank() const;
    // The domain's creation date as platform::Date total seconds (not an age).
    void ourDomainSetDomainAge(double totalSeconds);
    double ourDomainGetDomainAge() const;
    void ourDomainDMOZListed(bool listed);
    bool ourDomainDMOZListed() const;
    void ourDomainSetDeliciousTags(qint32 tags);
    qint32 ourDomainGetDeliciousTags() const;
    void ourDomainSetFacebookLikes(qint32 likes);
    qint32 ourDomainGetFacebookLikes() const;
    void ourDomainHasSitemap(bool hasSitemap);
    bool ourDomainHasSitemap() const;
    // Sums over the site's pages; 0 without pages or on a failed query.
    qint32 ourWebsiteGetTotalFacebookShares();
    qint32 ourWebsiteGetTotalDeliciousTags();

private:
    // The process GroupSelect runs in, started at its first query over the file open now.
    std::unique_ptr<platform::QueryProcess> m_groupQueries;
    // The option's leading number as a 32-bit integer (0 when absent).
    qint32 integerOption(const QString &key) const;
    // The site folder's pin, for GetWebsiteFolder, and the path it was given for.
    QString m_pinnedSitePath;
    quint64 m_sitePin = 0;
    // ===== end of the db3 block =====
};
