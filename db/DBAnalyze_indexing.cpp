// What page indexing and the backlink search learn about a page or a found URL.
#include "DBAnalyze.h"

#include "AnchorKey.h"
#include "DBGlobals.h"
#include "DBInternal.h"

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>
#include <platform/Thread.h>
#include <platform/text.h>

#include <array>

void DBAnalyze::addHeaderPassColumn()
{
    // Like images' "checked": 0 = not yet matched in the current pass over the page's headings.
    // Without it two equal headings of one page would share a row and the page's heading list
    // would come out shorter than the page.
    addColumnIfMissing(QStringLiteral("headers"), QStringLiteral("checked"), QStringLiteral("integer"));
}

qint64 DBAnalyze::AddFoundURLToDB(const QString &url, const platform::Date &found, qint64 searchEngineId)
{
    DBInternal *appDB = DBGlobals::MyDB();
    const QString engineName = appDB ? appDB->GetSENameForId(searchEngineId) : QString();
    const QString date = found.SQLDateTime();

    qint64 result = -1;
    bool insert = true;
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT urlid,seName FROM urls WHERE url=?"), {url});
    if (rs && rs->RecordCount() > 0) {
        insert = false;
        for (; !rs->Eof(); rs->MoveNext()) {
            if (!platform::TextEquals(rs->IdxField(2).StringValue(), engineName)) {
                if (Preferences::BooleanValue(QLatin1String(PreferenceKeys::kNoDuplicateLinks),
                                              PreferenceKeys::kNoDuplicateLinksDefault))
                    return -1;
                insert = true;
                break;
            }
            const qint64 id = rs->IdxField(1).Int64Value();
            SQLExecute(QStringLiteral("UPDATE urls SET status='Existing',dateChecked=? WHERE urlid=?"), {date, id});
            result = id;
            platform::Thread::YieldToNext();
        }
    }
    if (insert) {
        if (!SQLExecute(QStringLiteral("INSERT INTO urls (url,dateChecked,seName,status) VALUES(?,?,?,'New')"),
                        {url, date, engineName}))
            return -1;
        result = LastRowID();
    }
    if (result >= 0)
        SQLExecute(QStringLiteral("INSERT INTO history (urlid,dateChecked) VALUES(?,?)"), {result, date});
    return result;
}

QString DBAnalyze::GetFoundURLForId(qint64 pageId)
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT url FROM ourWebsite WHERE urlid=? LIMIT 1"), {pageId});
    if (!rs || rs->RecordCount() < 1)
        return {};
    return AppendFullURL(rs->IdxField(1).StringValue());
}

bool DBAnalyze::InsertAnchorForURL(qint64 pageId, const QString &link, const QString &anchor, const QString &title,
                                   bool noFollow, qint32 position)
{
    // Without the key column (its open step failed) the row is stored as before; the next open keys it.
    if (!m_linkKeys) {
        return SQLExecute(
            QStringLiteral("INSERT INTO anchors (urlid,link,anchor,title,noFollow,position) VALUES(?,?,?,?,?,?)"),
            {pageId, link, anchor, title, qint64(noFollow ? 1 : 0), position});
    }
    return SQLExecute(
        QStringLiteral("INSERT INTO anchors (urlid,link,anchor,title,noFollow,position,linkKey) VALUES(?,?,?,?,?,?,?)"),
        {pageId, link, anchor, title, qint64(noFollow ? 1 : 0), position, AnchorKey::ForLink(link)});
}

namespace {

// The largest number of rows one statement of InsertAnchorsForURL carries: 7 values a row stays far
// below SQLite's bound-parameter limit. Smaller batches go in halves (16, 8, ... 1 rows), so a page
// uses at most six statement texts and the kept-statement cache holds them all.
constexpr int kAnchorBatchLog2 = 5;

const QString &anchorBatchSQL(bool keyed, int log2Rows)
{
    static const auto texts = [] {
        std::array<std::array<QString, kAnchorBatchLog2 + 1>, 2> built;
        for (int k = 0; k < 2; ++k) {
            for (int n = 0; n <= kAnchorBatchLog2; ++n) {
                QString sql = QStringLiteral("INSERT INTO anchors (urlid,link,anchor,title,noFollow,position")
                    + (k ? QStringLiteral(",linkKey) VALUES") : QStringLiteral(") VALUES"));
                const QString row = k ? QStringLiteral("(?,?,?,?,?,?,?)") : QStringLiteral("(?,?,?,?,?,?)");
                for (int r = 0; r < (1 << n); ++r) {
                    if (r > 0)
                        sql += QLatin1Char(',');
                    sql += row;
                }
                built[size_t(k)][size_t(n)] = sql;
            }
        }
        return built;
    }();
    return texts[keyed ? 1 : 0][size_t(log2Rows)];
}

} // namespace

bool DBAnalyze::InsertAnchorsForURL(qint64 pageId, const std::vector<AnchorRow> &rows)
{
    // Without the key column (its open step failed) the rows are stored as before; the next open keys them.
    const bool keyed = m_linkKeys;
    bool ok = true;
    size_t next = 0;
    QVariantList binds;
    const auto insertBatch = [&](int log2Rows) {
        const size_t end = next + (size_t(1) << log2Rows);
        binds.clear();
        binds.reserve(qsizetype(end - next) * (keyed ? 7 : 6));
        for (; next < end; ++next) {
            const AnchorRow &row = rows[next];
            binds << pageId << row.link << row.anchor << row.title << qint64(row.noFollow ? 1 : 0) << row.position;
            if (keyed)
                binds << AnchorKey::ForLink(row.link);
        }
        // A failed batch loses its rows only; the rest are still written.
        ok = SQLExecute(anchorBatchSQL(keyed, log2Rows), binds) && ok;
    };
    while (rows.size() - next >= (size_t(1) << kAnchorBatchLog2))
        insertBatch(kAnchorBatchLog2);
    for (int n = kAnchorBatchLog2 - 1; n >= 0; --n) {
        if (rows.size() - next >= (size_t(1) << n))
            insertBatch(n);
    }
    return ok;
}

bool DBAnalyze::EmptyMetaCaptions(qint64 pageId, const QStringList &names)
{
    for (const QString &name : names) {
        if (!SQLExecute(QStringLiteral("UPDATE meta SET caption='' WHERE urlid=? AND name=?"), {pageId, name}))
            return false;
    }
    return true;
}

qint64 DBAnalyze::InsertMetaTag(qint64 pageId, const QString &name, const QString &content)
{
    const QString lowerName = name.toLower();
    const QString caption = platform::Trim(content);
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT id FROM meta WHERE urlid=? AND name=? LIMIT 1"), {pageId, lowerName});
    if (rs && rs->RecordCount() > 0) {
        const qint64 id = rs->IdxField(1).Int64Value();
        return SQLExecute(QStringLiteral("UPDATE meta SET caption=? WHERE id=?"), {caption, id}) ? id : -1;
    }
    if (!SQLExecute(QStringLiteral("INSERT INTO meta (urlid,name,caption) VALUES(?,?,?)"), {pageId, lowerName, caption}))
        return -1;
    return LastRowID();
}

bool DBAnalyze::InsertImageTag(qint64 pageId, const QString &imageName, const QString &alt, qint32 position,
                               bool mayMatch)
{
    std::unique_ptr<platform::RecordSet> rs;
    if (mayMatch)
        rs = SQLSelect(QStringLiteral("SELECT id FROM images WHERE checked=0 AND imagename=? AND urlid=? LIMIT 1"),
                       {imageName, pageId});
    if (rs && rs->RecordCount() > 0) {
        return SQLExecute(QStringLiteral("UPDATE images SET alt=?,sourceAlt=?,position=?,checked=1,keep=1 WHERE id=?"),
                          {alt, alt, position, rs->IdxField(1).Int64Value()});
    }
    return SQLExecute(QStringLiteral("INSERT INTO images (urlid,imagename,alt,position,keep,sourceAlt,checked) "
                                     "VALUES(?,?,?,?,1,?,1)"),
                      {pageId, imageName, alt, position, alt});
}

bool DBAnalyze::InsertStyledText(qint64 pageId, const QString &text)
{
    return SQLExecute(QStringLiteral("INSERT INTO bold (urlid,caption) VALUES(?,?)"), {pageId, text});
}

bool DBAnalyze::SetallHeaderstoUnchecked(qint64 pageId, bool *hadRows)
{
    const bool ok = SQLExecute(QStringLiteral("UPDATE headers SET checked=0 WHERE urlid=?"), {pageId});
    if (hadRows)
        *hadRows = !ok || !LinksDb() || LinksDb()->Changes() > 0; // in doubt: look
    return ok;
}

bool DBAnalyze::InsertHeaderTag(qint64 pageId, const QString &level, const QString &caption, qint32 position,
                                bool mayMatch)
{
    // Rows older than the flag hold NULL: they count as not matched yet. The first unmatched row with
    // that source text, in row order; else, since a heading the user applied is found under its new
    // text, which its row holds as the saved twin, the nearest row with that saved text (so the row and
    // its saved text are kept instead of a new row without it). One query for both.
    std::unique_ptr<platform::RecordSet> rs;
    if (mayMatch)
        rs = SQLSelect(QStringLiteral("SELECT id FROM headers WHERE headerLevel=?1 AND urlid=?3 "
                                      "AND IFNULL(checked,0)=0 AND (sourceHeader=?2 OR old_caption=?2) "
                                      "ORDER BY CASE WHEN sourceHeader=?2 THEN 0 ELSE 1 END, "
                                      "CASE WHEN sourceHeader=?2 THEN 0 ELSE ABS(position-?4) END, id LIMIT 1"),
                       {level, caption, pageId, position});
    if (rs && rs->RecordCount() > 0) {
        return SQLExecute(
            QStringLiteral("UPDATE headers SET caption=?,sourceHeader=?,position=?,keep=1,checked=1 WHERE id=?"),
            {caption, caption, position, rs->IdxField(1).Int64Value()});
    }
    return SQLExecute(QStringLiteral("INSERT INTO headers (urlid,headerLevel,caption,position,keep,sourceHeader,checked) "
                                     "VALUES(?,?,?,?,1,?,1)"),
                      {pageId, level, caption, position, caption});
}

// Stored as read, white space around it too: Apply rebuilds the page as it was loaded from this text,
// and the positions of its elements are counted from the page's first byte.
bool DBAnalyze::InsertBodyContent(qint64 pageId, const QString &text)
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT id FROM body WHERE urlid=? LIMIT 1"), {pageId});
    if (rs && rs->RecordCount() > 0) {
        return SQLExecute(QStringLiteral("UPDATE body SET content=? WHERE id=?"),
                          {text, rs->IdxField(1).Int64Value()});
    }
    return SQLExecute(QStringLiteral("INSERT INTO body (urlid,content) VALUES(?,?)"), {pageId, text});
}

void DBAnalyze::SetColumnsForURL(qint64 urlId, const QString &column, const QVariant &value)
{
    platform::Dictionary values;
    values.Value(column, value);
    SetColumnsForURL(QStringLiteral("urls"), urlId, values);
}
