// Questions about the user's site as a whole, over the page, meta and link rows of indexing.
// Comparisons in the statements are SQLite's exact ones; the dictionaries handed out ignore case.
#include "DBAnalyze.h"

#include <foundation/mURLs.h>
#include <platform/RecordSet.h>
#include <platform/Thread.h>
#include <platform/text.h>

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <vector>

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

namespace {

// The host the pages are placed under for the link resolver: a path in the site folder is this followed by it.
const QString &siteBase()
{
    static const QString base = QStringLiteral("http://site.invalid/");
    return base;
}

QString decoded(const QString &path)
{
    return QUrl::fromPercentEncoding(path.toUtf8());
}

} // namespace

platform::Dictionary DBAnalyze::ourWebsiteGetMostImportantPagesByIncomingLinks(const QString &domain,
                                                                               const QString &defaultPageName)
{
    // The site's pages by where a link to them leads (their paths, escapes decoded, letter case ignored); the
    // folder of a default page leads to it.
    struct Page
    {
        QString path; // as the project shows it
        qint64 links = 0;
    };
    std::vector<Page> pages;
    platform::Dictionary placeOf;
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT url FROM ourWebsite ORDER BY urlid"));
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        const QString path = decoded(rs->IdxField(1).StringValue());
        if (!placeOf.HasKey(path)) {
            const int place = int(pages.size());
            placeOf.Value(path, place);
            pages.push_back({path, 0});
            if (!defaultPageName.isEmpty() && platform::TextEquals(path.mid(path.lastIndexOf(u'/') + 1), defaultPageName)) {
                const QString folder = path.left(path.size() - defaultPageName.size());
                if (!placeOf.HasKey(folder))
                    placeOf.Value(folder, place);
            }
        }
        platform::Thread::YieldToNext();
    }

    // The place of the page a link on the page at `source` leads to, -1 for none of the site's.
    const auto leadsTo = [&](QString link, const QString &source) {
        // Another site's page, or a scheme such as "mailto:", is none of this site's; the own domain's full URL
        // is its path from the site's root.
        if (mURLs::isFullURL(link)) {
            if (!platform::TextEquals(mURLs::GetDomainName(link), domain))
                return -1;
            link = mURLs::GetURLPath(link, false);
            if (link.isEmpty())
                link = QStringLiteral("/");
        }
        // An empty link (a fragment of its own page) leads to no other page.
        if (link.isEmpty())
            return -1;
        const QString resolved = mURLs::ResolveRelativeURL(link, siteBase() + source);
        if (!resolved.startsWith(siteBase()))
            return -1;
        const QString path = decoded(resolved.mid(siteBase().size()));
        const int place = placeOf.Lookup(path, -1).toInt();
        // A query gives the same file other values.
        const qsizetype query = path.indexOf(u'?');
        return place >= 0 || query < 0 ? place : placeOf.Lookup(path.left(query), -1).toInt();
    };

    // Each link resolved from the page that holds it: a relative link on a page in another folder leads to
    // another page.
    rs = SQLSelect(QStringLiteral("SELECT ourWebsite.url,anchors.link,COUNT(*) FROM anchors JOIN ourWebsite ON "
                                  "anchors.urlid=ourWebsite.urlid GROUP BY anchors.urlid,anchors.link"));
    // Where a link leads depends only on the folder of its page (but for a bare query, which is of the page
    // itself): the pages of a folder share their navigation's resolutions.
    QHash<QString, int> ledTo; // the page's folder (or the page), a newline, the link: a place in pages, or -1
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        const QString source = rs->IdxField(1).StringValue();
        const QString link = rs->IdxField(2).StringValue();
        const QString scope = link.startsWith(u'?') ? source : source.left(source.lastIndexOf(u'/') + 1);
        const QString key = scope + u'\n' + link;
        auto known = ledTo.constFind(key);
        if (known == ledTo.constEnd())
            known = ledTo.insert(key, leadsTo(link, source));
        if (*known >= 0)
            pages[size_t(*known)].links += rs->IdxField(3).Int64Value();
        platform::Thread::YieldToNext();
    }

    // Most linked first by the number of links; equal counts in the pages' order.
    std::stable_sort(pages.begin(), pages.end(), [](const Page &a, const Page &b) { return a.links > b.links; });
    platform::Dictionary linked;
    for (const Page &page : pages) {
        if (page.links == 0)
            break;
        linked.Value(page.path, page.links);
    }
    return linked;
}
