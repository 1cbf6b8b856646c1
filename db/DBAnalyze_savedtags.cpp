// Saved tags (the values the user last applied) and the mark and sweep of heading and image rows
// around a re-index of the site folder.
#include "DBAnalyze.h"

#include <foundation/FileCommands.h>
#include <platform/RecordSet.h>
#include <platform/Thread.h>
#include <platform/text.h>

#include <QSet>

void DBAnalyze::GetFilesWithStoredTags(QList<qint64> &ids, QStringList &paths)
{
    static const char *const queries[] = {
        "SELECT urlid,url FROM ourWebsite WHERE old_title!=''",
        "SELECT meta.urlid,ourWebsite.url FROM meta JOIN ourWebsite ON meta.urlid=ourWebsite.urlid "
        "WHERE meta.old_caption!=''",
        "SELECT headers.urlid,ourWebsite.url FROM headers JOIN ourWebsite ON headers.urlid=ourWebsite.urlid "
        "WHERE headers.old_caption!=''",
        "SELECT images.urlid,ourWebsite.url FROM images JOIN ourWebsite ON images.urlid=ourWebsite.urlid "
        "WHERE images.old_alt!=''",
    };
    bool first = true;
    for (const char *query : queries) {
        std::unique_ptr<platform::RecordSet> rs = SQLSelect(QString::fromLatin1(query));
        for (; rs && !rs->Eof(); rs->MoveNext()) {
            const qint64 id = rs->IdxField(1).Int64Value();
            if (first || !ids.contains(id)) {
                ids << id;
                paths << AppendFullURL(rs->IdxField(2).StringValue());
            }
            platform::Thread::YieldToNext();
        }
        first = false;
    }
}

bool DBAnalyze::IndexHoldsSavedTags(qint64 pageId)
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral(
        "SELECT (IFNULL(old_title,'')!='' "
        "OR EXISTS (SELECT 1 FROM meta m WHERE m.urlid=o.urlid AND IFNULL(m.old_caption,'')!='') "
        "OR EXISTS (SELECT 1 FROM headers h WHERE h.urlid=o.urlid AND IFNULL(h.old_caption,'')!='') "
        "OR EXISTS (SELECT 1 FROM images i WHERE i.urlid=o.urlid AND IFNULL(i.old_alt,'')!='')) "
        "AND NOT ((IFNULL(old_title,'')!='' AND old_title!=IFNULL(title,'')) "
        "OR EXISTS (SELECT 1 FROM meta m WHERE m.urlid=o.urlid AND IFNULL(m.old_caption,'')!='' "
        "AND m.old_caption!=IFNULL(m.caption,'')) "
        "OR EXISTS (SELECT 1 FROM headers h WHERE h.urlid=o.urlid AND IFNULL(h.old_caption,'')!='' "
        "AND h.old_caption!=IFNULL(h.caption,'')) "
        "OR EXISTS (SELECT 1 FROM images i WHERE i.urlid=o.urlid AND IFNULL(i.old_alt,'')!='' "
        "AND i.old_alt!=IFNULL(i.alt,''))) "
        "FROM ourWebsite o WHERE o.urlid=?"),
        {pageId});
    return rs && rs->RecordCount() > 0 && rs->IdxField(1).BooleanValue();
}

bool DBAnalyze::UpdateUrlWithSavedTags(qint64 pageId)
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT old_title,title FROM ourWebsite WHERE urlid=? LIMIT 1"), {pageId});
    if (!rs)
        return false;
    if (rs->RecordCount() > 0) {
        const QString saved = rs->IdxField(1).StringValue();
        if (!saved.isEmpty() && saved.compare(rs->IdxField(2).StringValue(), Qt::CaseSensitive) != 0
            && !SQLExecute(QStringLiteral("UPDATE ourWebsite SET title=? WHERE urlid=?"), {saved, pageId}))
            return false;
    }

    // Saved value over current value, table by table; a failing meta query stops before the rest.
    struct TagTable
    {
        const char *select;
        const char *update;
        bool required;
    };
    static const TagTable tables[] = {
        {"SELECT caption,old_caption,id FROM meta WHERE urlid=?", "UPDATE meta SET caption=? WHERE id=?", true},
        {"SELECT caption,old_caption,id FROM headers WHERE urlid=?", "UPDATE headers SET caption=? WHERE id=?", false},
        {"SELECT alt,old_alt,id FROM images WHERE urlid=?", "UPDATE images SET alt=? WHERE id=?", false},
    };
    for (const TagTable &table : tables) {
        std::unique_ptr<platform::RecordSet> rows = SQLSelect(QString::fromLatin1(table.select), {pageId});
        if (!rows) {
            if (table.required)
                return false;
            continue;
        }
        for (; !rows->Eof(); rows->MoveNext()) {
            const QString saved = rows->IdxField(2).StringValue();
            if (!saved.isEmpty() && saved.compare(rows->IdxField(1).StringValue(), Qt::CaseSensitive) != 0
                && !SQLExecute(QString::fromLatin1(table.update), {saved, rows->IdxField(3).Int64Value()}))
                return false;
            platform::Thread::YieldToNext();
        }
    }
    return LastErrorCode() == 0;
}

bool DBAnalyze::MarkAllTagsToDelete()
{
    if (!SQLExecute(QStringLiteral("UPDATE headers SET keep=''")))
        return false;
    return SQLExecute(QStringLiteral("UPDATE images SET keep=''"));
}

bool DBAnalyze::MarkPageTagsToDelete(qint64 pageId)
{
    if (!SQLExecute(QStringLiteral("UPDATE headers SET keep='' WHERE urlid=?"), {pageId}))
        return false;
    return SQLExecute(QStringLiteral("UPDATE images SET keep='' WHERE urlid=?"), {pageId});
}

bool DBAnalyze::RemoveAllDeletedHeaderTags(qint64 pageId)
{
    if (!SQLExecute(QStringLiteral("DELETE FROM headers WHERE urlid=? AND (keep IS NULL OR keep='')"), {pageId}))
        return false;
    // The pass over the page's headings is over: the next pass matches every row afresh.
    return SetallHeaderstoUnchecked(pageId);
}

bool DBAnalyze::RemoveAllDeletedImageTags(qint64 pageId)
{
    return SQLExecute(QStringLiteral("DELETE FROM images WHERE urlid=? AND (keep IS NULL OR keep='')"), {pageId});
}

void DBAnalyze::RemoveDeletedWebsites(const QList<qint64> &ids)
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT urlid,url FROM ourWebsite"));
    if (!rs)
        return;
    // The same number of pages is not the same pages: one deleted and one added would hide the loss.
    QSet<qint64> stored;
    for (; !rs->Eof(); rs->MoveNext())
        stored.insert(rs->IdxField(1).Int64Value());
    if (stored == QSet<qint64>(ids.cbegin(), ids.cend()))
        return;
    // Without the site folder no page file can be found, and every page would look deleted.
    if (!FileCommands::FileIsOK(GetWebsiteFolder()))
        return;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        const QString path = platform::ReplaceAll(AppendFullURL(rs->IdxField(2).StringValue()), QStringLiteral("%3B"),
                                                  QStringLiteral(";"));
        if (!FileCommands::FileIsOK(platform::FolderItem::fromURLPath(path))
            && !ourWebsiteRemoveAllWebsiteDetails(rs->IdxField(1).Int64Value()))
            return;
        platform::Thread::YieldToNext();
    }
}

bool DBAnalyze::ourWebsiteRemoveAllWebsiteDetails(qint64 pageId)
{
    // Children first and all or nothing, so that no tag row outlives its page.
    const QString savepoint = QStringLiteral("removePage");
    if (!beginSavepoint(savepoint))
        return false;
    static const char *const statements[] = {
        "DELETE FROM images WHERE urlid=?", "DELETE FROM headers WHERE urlid=?", "DELETE FROM bold WHERE urlid=?",
        "DELETE FROM body WHERE urlid=?",   "DELETE FROM anchors WHERE urlid=?", "DELETE FROM meta WHERE urlid=?",
        "DELETE FROM ourWebsite WHERE urlid=?",
    };
    for (const char *statement : statements) {
        if (!SQLExecute(QString::fromLatin1(statement), {pageId})) {
            endSavepoint(savepoint, false);
            return false;
        }
    }
    endSavepoint(savepoint, true);
    return true;
}

bool DBAnalyze::RemoveAllMetaTagsForID(qint64 pageId)
{
    return SQLExecute(QStringLiteral("DELETE FROM meta WHERE urlid=?"), {pageId});
}

bool DBAnalyze::DEP_HasSavedContent()
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT urlid FROM ourWebsite WHERE old_title!='' LIMIT 1"));
    return rs && rs->RecordCount() > 0;
}

QList<cHeaderData> DBAnalyze::DEP_GetOldHeaderContent(qint64 pageId)
{
    QList<cHeaderData> headers;
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT headerlevel,caption,old_caption FROM headers WHERE urlid = ?"), {pageId});
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        headers << cHeaderData{rs->IdxField(1).StringValue(), rs->IdxField(2).StringValue(), rs->IdxField(3).StringValue()};
        platform::Thread::YieldToNext();
    }
    return headers;
}
