// Questions about the user's site as a whole, over the page, meta and link rows of indexing.
// Comparisons in the statements are SQLite's exact ones; the dictionaries handed out ignore case.
#include "DBAnalyze.h"

#include <foundation/mURLs.h>
#include <platform/RecordSet.h>
#include <platform/Thread.h>
#include <platform/text.h>

siteWideStructure DBAnalyze::duplicateFinding(const QString &sql, const QString &metaName)
{
    siteWideStructure finding;
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(sql);
    if (!rs || rs->RecordCount() < 1)
        return finding;
    finding.metaName = metaName;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString shared = rs->IdxField(3).StringValue();
        if (!shared.isEmpty())
            finding.NumDuplicates.Value(shared, rs->IdxField(4).IntegerValue());
        platform::Thread::YieldToNext();
    }
    return finding;
}

siteWideStructure DBAnalyze::singleEntryFinding(const QString &sql, const QString &metaName)
{
    siteWideStructure finding;
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(sql);
    if (!rs || rs->RecordCount() < 1)
        return finding;
    finding.metaName = metaName;
    finding.NumDuplicates.Value(rs->IdxField(3).StringValue(), rs->RecordCount());
    return finding;
}

QStringList DBAnalyze::pageList(const QString &sql, int urlField, const QVariantList &binds, qint32 limit)
{
    QStringList urls;
    QString statement = sql;
    QVariantList values = binds;
    if (limit >= 0) {
        statement += QStringLiteral(" LIMIT ?");
        values << limit;
    }
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(statement, values);
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        urls << AppendFullURL(rs->IdxField(urlField).StringValue());
        platform::Thread::YieldToNext();
    }
    return urls;
}

qint32 DBAnalyze::GetTotalInternalLinkCountForSite()
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT SUM(internalLinks) As TotalLinks FROM ourWebsite"));
    if (!rs || rs->RecordCount() < 1)
        return 0;
    return rs->IdxField(1).IntegerValue();
}

siteWideStructure DBAnalyze::ourWebsiteGetDuplicateDescriptionTags()
{
    return duplicateFinding(QStringLiteral("SELECT urlid,name,caption,COUNT(caption) as Num FROM meta "
                                           "WHERE name='description' GROUP BY caption HAVING count(caption) > 1"),
                            QStringLiteral("Description"));
}

siteWideStructure DBAnalyze::ourWebsiteGetDuplicateTitleTags()
{
    return duplicateFinding(
        QStringLiteral("SELECT urlid,url,title,COUNT(title) as Num FROM ourWebsite GROUP BY title HAVING count(title) > 1"),
        QStringLiteral("Title"));
}

QStringList DBAnalyze::GetDistinctKeywords()
{
    QStringList keywords;
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT caption FROM meta WHERE name='keywords'"));
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        // Split keeps empty pieces: "a,,b" and "a," list the empty keyword once.
        const QStringList pieces = rs->IdxField(1).StringValue().split(QLatin1Char(','));
        for (const QString &piece : pieces) {
            const QString keyword = platform::Trim(piece);
            if (!keywords.contains(keyword, Qt::CaseInsensitive))
                keywords << keyword;
            platform::Thread::YieldToNext();
        }
        platform::Thread::YieldToNext();
    }
    return keywords;
}

siteWideStructure DBAnalyze::ourWebsiteGetLongTitleTags()
{
    return singleEntryFinding(QStringLiteral("SELECT urlid,url,title FROM ourWebsite WHERE length(title)>120"),
                              QStringLiteral("Title"));
}

siteWideStructure DBAnalyze::ourWebsiteGetLongDescriptionTags()
{
    return singleEntryFinding(
        QStringLiteral("SELECT urlid,name,caption FROM meta WHERE name='description' AND length(caption)>250"),
        QStringLiteral("Description"));
}

siteWideStructure DBAnalyze::ourWebsiteGetShortDescriptionTags()
{
    // Empty descriptions are their own finding; left in, an empty first row hid every short one.
    return singleEntryFinding(QStringLiteral("SELECT urlid,name,caption FROM meta WHERE name='description' "
                                             "AND length(caption) BETWEEN 1 AND 74"),
                              QStringLiteral("Description"));
}

siteWideStructure DBAnalyze::ourWebsiteGetShortTitleTags()
{
    return singleEntryFinding(QStringLiteral("SELECT urlid,url,title FROM ourWebsite WHERE length(title)<40"),
                              QStringLiteral("Title"));
}

siteWideStructure DBAnalyze::ourWebsiteGetEmptyTitleTags()
{
    return singleEntryFinding(QStringLiteral("SELECT urlid,url,title FROM ourWebsite WHERE title=''"),
                              QStringLiteral("Title"));
}

siteWideStructure DBAnalyze::ourWebsiteGetEmptyDescriptionTags()
{
    return singleEntryFinding(
        QStringLiteral("SELECT urlid,name,caption FROM meta WHERE name='description' AND caption=''"),
        QStringLiteral("Description"));
}

QStringList DBAnalyze::ourWebsitePagesWithNoKeywords()
{
    return pageList(QStringLiteral("SELECT ourWebsite.url FROM meta JOIN ourWebsite ON meta.urlid=ourwebsite.urlid "
                                   "WHERE name='keywords' AND caption=''"),
                    1, {}, -1);
}

QStringList DBAnalyze::ourWebsiteURLsMatchingDescriptionTag(const QString &description, qint32 limit)
{
    return pageList(QStringLiteral("SELECT ourWebsite.urlid,ourWebsite.url FROM meta JOIN ourWebsite ON "
                                   "ourwebsite.urlid=meta.urlid WHERE meta.name='description' AND caption=?"),
                    2, {description}, limit);
}

QStringList DBAnalyze::ourWebsiteGetPathsforLongDescriptionTags(qint32 limit)
{
    return pageList(QStringLiteral("SELECT ourWebsite.urlid,ourWebsite.url FROM meta JOIN ourWebsite ON "
                                   "ourwebsite.urlid=meta.urlid WHERE meta.name='description' AND length(caption)>250"),
                    2, {}, limit);
}

QStringList DBAnalyze::ourWebsiteGetPathsforShortDescriptionTags(qint32 limit)
{
    // The pages behind the short-description finding, which leaves the empty ones out.
    return pageList(QStringLiteral("SELECT ourWebsite.urlid,ourWebsite.url FROM meta JOIN ourWebsite ON "
                                   "ourwebsite.urlid=meta.urlid WHERE meta.name='description' "
                                   "AND length(caption) BETWEEN 1 AND 74"),
                    2, {}, limit);
}

platform::Dictionary DBAnalyze::ourWebsiteGetMostImportantPagesByIncomingLinks(const QString &domain,
                                                                               const QString &defaultPageName)
{
    platform::Dictionary pages;
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT COUNT(link), link FROM anchors GROUP BY link ORDER BY count(link) DESC"));
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        QString key = rs->IdxField(2).StringValue();
        if (mURLs::isFullURL(key) && platform::TextEquals(mURLs::GetDomainName(key), domain))
            key = mURLs::GetURLPath(key, false);
        if (!mURLs::isFullURL(key)) {
            if (!defaultPageName.isEmpty() && platform::TextEquals(platform::Right(key, platform::Len(defaultPageName)), defaultPageName))
                key = mURLs::RemoveFileNameFromURL(key);
            const qint32 count = rs->IdxField(1).IntegerValue();
            pages.Value(key, pages.Lookup(key, 0).toInt() + count);
        }
        platform::Thread::YieldToNext();
    }
    return pages;
}
