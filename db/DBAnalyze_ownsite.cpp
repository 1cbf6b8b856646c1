// One row per page of the user's own site: adding pages, their stored text and paths, the file
// date and the changed-outside flag.
#include "DBAnalyze.h"

#include <platform/RecordSet.h>
#include <platform/Thread.h>
#include <platform/text.h>

#include <QCryptographicHash>

namespace {

// Pages changed outside count only when the user has applied something to them: any saved twin.
const QLatin1String kHasSavedTag(
    "(old_title!='' "
    "OR EXISTS (SELECT 1 FROM meta WHERE meta.urlid=ourWebsite.urlid AND meta.old_caption!='') "
    "OR EXISTS (SELECT 1 FROM headers WHERE headers.urlid=ourWebsite.urlid AND headers.old_caption!='') "
    "OR EXISTS (SELECT 1 FROM images WHERE images.urlid=ourWebsite.urlid AND images.old_alt!=''))");

} // namespace

// The digest is the BLAKE2b-256 hash of the whole content, kept as 64 lowercase hex digits.
// Matches compares against the same form, so the two must change together, and digests already
// stored would then no longer match.
DBAnalyze::PageOrigin DBAnalyze::PageOrigin::Of(const QByteArray &bytes, bool late)
{
    return {bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex(), late};
}

// Sizes are compared first, so content of another length is told apart without being hashed. The
// late mark plays no part.
bool DBAnalyze::PageOrigin::Matches(const QByteArray &bytes) const
{
    return size == bytes.size() && digest == QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex();
}

// Finds the page's row by its path below the site folder, or inserts one, and returns its urlid,
// or -1 when the insertion fails. A known page is only read: date and isLocal serve new rows
// alone. storedFileDate keeps the caller's value for a new page or when the row has no readable
// date. origin may be null.
qint64 DBAnalyze::ourSiteAddURL(const platform::FolderItem &file, const platform::Date &date, bool isLocal,
                                platform::Date &storedFileDate, OriginState *origin)
{
    const platform::FolderItem folder = GetWebsiteFolder();
    QString path = file.URLPath();
    // With the folder /site/, the file /site/blog/a.html is looked up and stored as blog/a.html.
    // Without a folder the full path stays.
    if (!folder.isNull())
        path = platform::Replace(path, folder.URLPath(), QString());
    // A file named page?id=1.html arrives with its question mark escaped. Rows hold the plain
    // character, so a lookup by the escaped form would miss the page and add it a second time.
    path = platform::ReplaceAll(path, QStringLiteral("%3F"), QStringLiteral("?"));

    // Without the origin columns (an addition that failed at open) every page reads as having one, so
    // nothing tries to write them.
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        m_originColumns ? QStringLiteral("SELECT urlid,fileModified,originDigest IS NOT NULL FROM ourWebsite WHERE url=? LIMIT 1")
                        : QStringLiteral("SELECT urlid,fileModified,1 FROM ourWebsite WHERE url=? LIMIT 1"),
        {path});
    if (rs && rs->RecordCount() > 0) {
        if (const std::optional<platform::Date> stored = rs->IdxField(2).DateValue())
            storedFileDate = *stored;
        if (origin)
            *origin = rs->IdxField(3).BooleanValue() ? OriginState::Recorded : OriginState::Missing;
        return rs->IdxField(1).Int64Value();
    }
    // A failed lookup ends here too, since a missing record set counts as no row.
    if (!SQLExecute(QStringLiteral("INSERT INTO ourWebsite (url,dateChecked,isLocal,fileModified) VALUES(?,?,?,?)"),
                    {path, date.SQLDateTime(), qint64(isLocal ? 1 : 0), file.ModificationDate().SQLDateTime()}))
        return -1;
    if (origin)
        *origin = m_originColumns ? OriginState::NewPage : OriginState::Recorded;
    // Read directly after the INSERT, since a further insert on the connection would replace this
    // id.
    return LastRowID();
}

// Returns false without the origin columns, before any SQL runs. The hex digest is plain ASCII, so
// the trip through Latin-1 here and back in GetPageOrigin loses nothing.
bool DBAnalyze::SetPageOrigin(qint64 pageId, const PageOrigin &origin)
{
    return m_originColumns
        && SQLExecute(QStringLiteral("UPDATE ourWebsite SET originSize=?,originDigest=?,originLate=? WHERE urlid=?"),
                      {origin.size, QString::fromLatin1(origin.digest), qint64(origin.late ? 1 : 0), pageId});
}

// Gives nothing when the origin columns are absent, the page has no row, or its digest or size is
// NULL, so the caller never gets half an origin. A NULL originLate reads as not late.
std::optional<DBAnalyze::PageOrigin> DBAnalyze::GetPageOrigin(qint64 pageId)
{
    if (!m_originColumns)
        return std::nullopt;
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT originSize,originDigest,IFNULL(originLate,0) FROM ourWebsite "
                       "WHERE urlid=? AND originDigest IS NOT NULL AND originSize IS NOT NULL LIMIT 1"),
        {pageId});
    if (!rs || rs->RecordCount() < 1)
        return std::nullopt;
    return PageOrigin{rs->IdxField(1).Int64Value(), rs->IdxField(2).StringValue().toLatin1(), rs->IdxField(3).BooleanValue()};
}

// An empty result can mean no row, a failed query or a body stored empty.
QString DBAnalyze::GetBodyContent(qint64 pageId)
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT content FROM body WHERE urlid=? LIMIT 1"), {pageId});
    if (!rs || rs->RecordCount() != 1)
        return {};
    return rs->IdxField(1).StringValue();
}

QStringList DBAnalyze::GetAllSiteFiles()
{
    QStringList paths;
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT url FROM ourWebsite"));
    if (!rs)
        return paths;
    for (; !rs->Eof(); rs->MoveNext()) {
        paths << AppendFullURL(rs->IdxField(1).StringValue());
        platform::Thread::YieldToNext();
    }
    return paths;
}

QString DBAnalyze::GetPathForURLid(qint64 pageId)
{
    return GetFoundURLForId(pageId);
}

// Writes the same SQLDateTime text that ourSiteAddURL inserts and later reads back as
// storedFileDate.
void DBAnalyze::SetfileModifiedDateforURLid(qint64 pageId, const platform::Date &date)
{
    SQLExecute(QStringLiteral("UPDATE ourWebsite SET fileModified=? WHERE urlid=?"), {date.SQLDateTime(), pageId});
}

// Appends to both lists in step without clearing them, so they pair up by index only if they come
// in equally long. A failed query leaves them as they were.
void DBAnalyze::ourWebsiteGetFilesModifiedOutsideofOrvanta(QList<qint64> &ids, QStringList &paths)
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT urlid,url FROM ourWebsite WHERE modifiedOutside=1 AND ") + kHasSavedTag);
    if (!rs)
        return;
    for (; !rs->Eof(); rs->MoveNext()) {
        ids << rs->IdxField(1).Int64Value();
        paths << AppendFullURL(rs->IdxField(2).StringValue());
        platform::Thread::YieldToNext();
    }
}

void DBAnalyze::ourWebsiteSetModifiedOutsideOfOrvanta(qint64 pageId)
{
    SQLExecute(QStringLiteral("UPDATE ourWebsite SET modifiedOutside=0 WHERE urlid=?"), {pageId});
}

// Shares its condition with ourWebsiteGetFilesModifiedOutsideofOrvanta, so the two must change
// together. A failed query counts as no.
bool DBAnalyze::ourWebsiteHasOutSideModifiedFiles()
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT urlid FROM ourWebsite WHERE modifiedOutside=1 AND ") + kHasSavedTag
        + QStringLiteral(" LIMIT 1"));
    return rs && rs->RecordCount() > 0;
}

// Clears pages without a saved twin as well; left set, they would turn up in the list once a twin
// was saved for them.
bool DBAnalyze::SetAllModifiedToNotModified()
{
    return SQLExecute(QStringLiteral("UPDATE ourWebsite SET modifiedOutside=0"));
}

// Each subquery uses ?1, so the single bind serves them all. Returns false, with out untouched,
// when the page has no row or the query fails. A NULL page size becomes -1, which keeps it apart
// from a stored size of 0.
bool DBAnalyze::GetStoredPageIndex(qint64 pageId, StoredPageIndex &out)
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT IFNULL(fileModified,''),IFNULL(pageSize,-1),IFNULL(internalLinks,0),IFNULL(outboundLinks,0),"
                       "(SELECT COUNT(*) FROM anchors WHERE urlid=?1),(SELECT COUNT(*) FROM headers WHERE urlid=?1),"
                       "(SELECT COUNT(*) FROM images WHERE urlid=?1),")
            + kHasSavedTag + QStringLiteral(" FROM ourWebsite WHERE urlid=?1"),
        {pageId});
    if (!rs || rs->RecordCount() < 1)
        return false;
    out.fileModified = rs->IdxField(1).StringValue();
    out.pageSize = rs->IdxField(2).Int64Value();
    out.internalLinks = rs->IdxField(3).IntegerValue();
    out.outboundLinks = rs->IdxField(4).IntegerValue();
    out.links = rs->IdxField(5).IntegerValue();
    out.headings = rs->IdxField(6).IntegerValue();
    out.images = rs->IdxField(7).IntegerValue();
    out.hasSavedTags = rs->IdxField(8).BooleanValue();
    return true;
}

// The pairs are (old position, shift) in ascending order, and each shift is the running total up
// to that edit, not the edit's own change.
bool DBAnalyze::ShiftPagePositions(qint64 pageId, const std::vector<std::pair<qint32, qint32>> &shifts)
{
    // One statement a table: the new position of a row is its old one plus the shift of the last
    // edit before it. ?1 is the page; the CASE's values follow it.
    QString position = QStringLiteral("position");
    QVariantList binds{pageId};
    if (!shifts.empty()) {
        position = QStringLiteral("CASE");
        // CASE takes the first condition that holds, so the highest position must be tested first.
        // For (100,5) and (300,-2) the binds are page, 300, -2, 100, 5: a row at 350 moves to 348,
        // one at 150 to 155, and one at 50 stays. In ascending order the row at 350 would wrongly
        // match 100 and get 5.
        for (auto it = shifts.rbegin(); it != shifts.rend(); ++it) {
            position += QStringLiteral(" WHEN position>=?%1 THEN position+?%2").arg(binds.size() + 1).arg(binds.size() + 2);
            binds << it->first << it->second;
        }
        position += QStringLiteral(" ELSE position END");
        // Links before the first edit keep their rows untouched (the last pair of the CASE is the first edit).
        if (!SQLExecute(QStringLiteral("UPDATE anchors SET position=") + position
                            + QStringLiteral(" WHERE urlid=?1 AND position>=?%1").arg(binds.size() - 1),
                        binds))
            return false;
    }
    // Runs without shifts too, with position set to itself, because the keep and checked flags
    // must still be written. Note that headers get checked=0 but images checked=1.
    return SQLExecute(QStringLiteral("UPDATE headers SET position=") + position
                          + QStringLiteral(",keep=1,checked=0 WHERE urlid=?1"),
                      binds)
        && SQLExecute(QStringLiteral("UPDATE images SET position=") + position
                          + QStringLiteral(",keep=1,checked=1 WHERE urlid=?1"),
                      binds);
}
