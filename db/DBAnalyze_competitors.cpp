// The top results that keyword research stored per keyword and engine (table seResults), and the
// facts of each competitor page once downloaded. Texts compare exactly, letter case included.
#include "DBAnalyze.h"

#include "DBGlobals.h"
#include "DBInternal.h"

#include <platform/DatabaseRecord.h>
#include <platform/RecordSet.h>
#include <platform/Thread.h>

bool DBAnalyze::competitorsAddSearchResult(const QKeywords &query, const QString &url, const QString &title, qint32 rank,
                                           const platform::Date &date)
{
    // One row per engine, keyword and rank: the newest result takes the place.
    SQLExecute(QStringLiteral("DELETE FROM seResults WHERE seId=? AND rank=? AND keyword=?"),
               {query.seId, rank, query.Keyword});
    if (LastErrorCode() != 0)
        return false;
    platform::DatabaseRecord record;
    record.Column(QStringLiteral("keyword"), query.Keyword);
    record.Int64Column(QStringLiteral("seId"), query.seId);
    record.IntegerColumn(QStringLiteral("rank"), rank);
    record.Column(QStringLiteral("title"), title);
    record.Column(QStringLiteral("url"), url);
    record.DateColumn(QStringLiteral("dateChecked"), date);
    InsertRecord(QStringLiteral("seResults"), record);
    return LastErrorCode() == 0;
}

void DBAnalyze::competitorsAddPageInfo(const cCompetitorPageInfo &page, const QString &keyword)
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT * FROM seResults WHERE url=? AND keyword=? AND seId=? LIMIT 1"),
                    {page.URL, keyword, page.seId});
    if (!rs || rs->RecordCount() != 1)
        return;
    rs->Edit();
    rs->Field(QStringLiteral("content")).SetStringValue(page.PageContent);
    rs->Field(QStringLiteral("contentType")).SetStringValue(page.contentType);
    rs->Field(QStringLiteral("metaDescription")).SetStringValue(page.metaDescription);
    rs->Field(QStringLiteral("metaKeywords")).SetStringValue(page.metaKeywords);
    rs->Field(QStringLiteral("httpStatus")).SetIntegerValue(page.HTTPStatusCode());
    // A page without a title keeps the one the result page showed.
    if (!page.Title.isEmpty())
        rs->Field(QStringLiteral("title")).SetStringValue(page.Title);
    rs->Field(QStringLiteral("pageSize")).SetIntegerValue(page.TotalPageSize);
    rs->Field(QStringLiteral("sitemapPriority")).SetDoubleValue(page.XMLSitemapPriority);
    if (!rs->Update())
        DisplayError();
    CommitDB();
}

cCompetitorPageInfo DBAnalyze::competitorsGetCompetitorInfoforURL(const QString &url)
{
    cCompetitorPageInfo info;
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT * FROM seResults WHERE url=? LIMIT 1"), {url});
    if (!rs || rs->Eof())
        return info;
    // URL, meta texts, engine and keyword stay empty: the callers read only the page facts.
    info.PageContent = rs->Field(QStringLiteral("content")).StringValue();
    info.TotalPageSize = rs->Field(QStringLiteral("pageSize")).IntegerValue();
    info.contentType = rs->Field(QStringLiteral("contentType")).StringValue();
    info.XMLSitemapPriority = float(rs->Field(QStringLiteral("sitemapPriority")).DoubleValue());
    info.Title = rs->Field(QStringLiteral("title")).StringValue();
    info.setHTTPStatusCode(rs->Field(QStringLiteral("httpStatus")).IntegerValue());
    return info;
}

QStringList DBAnalyze::ourWebsiteGetSEResultsForKeyword(const QString &keyword, qint64 seId)
{
    QStringList urls;
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT url FROM seResults WHERE keyword=? AND seId=?"), {keyword, seId});
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        urls << rs->IdxField(1).StringValue();
        platform::Thread::YieldToNext();
    }
    return urls;
}

std::unique_ptr<platform::RecordSet> DBAnalyze::ourWebsiteGetAllSEResultsForKeyword(const QString &keyword, qint64 seId)
{
    // A negative engine id asks for the rows of every engine.
    if (seId < 0)
        return SQLSelect(QStringLiteral("SELECT * FROM seResults WHERE keyword=?"), {keyword});
    return SQLSelect(QStringLiteral("SELECT * FROM seResults WHERE keyword=? AND seId=?"), {keyword, seId});
}

QStringList DBAnalyze::ourWebsiteGetSearchEnginesCheckedForKeyword(const QString &keyword, QList<qint64> &ids)
{
    QStringList names;
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT DISTINCT(seId) FROM seResults WHERE keyword=?"), {keyword});
    DBInternal *appDB = DBGlobals::MyDB();
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        const qint64 id = rs->IdxField(1).Int64Value();
        ids << id;
        // The caller pairs the i-th name with the i-th id: an engine removed since its results were
        // stored still gets an entry, with no name, so that the lists keep the same length.
        names << (appDB ? appDB->GetSENameForId(id) : QString());
        platform::Thread::YieldToNext();
    }
    return names;
}
