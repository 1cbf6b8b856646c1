// The user's edits of one page: each title, meta, heading and alt text also goes into its saved twin,
// which is written back into the page when the file was changed outside the application.
#include "DBAnalyze.h"

#include <platform/RecordSet.h>
#include <platform/Thread.h>
#include <platform/text.h>

#include <algorithm>

// Updates every row of the page with this name, or hands over to InsertMetaTag when there is none.
// That method returns a row id or -1, hence the test for a positive result.
bool DBAnalyze::UpdateMetaTagByType(qint64 pageId, const QString &name, const QString &caption)
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT urlid FROM meta WHERE urlid=? AND name=?"), {pageId, name});
    if (rs && rs->RecordCount() > 0) {
        // The caption is stored as given and its twin trimmed: " Shoes " stays so in caption,
        // while old_caption holds "Shoes".
        return SQLExecute(QStringLiteral("UPDATE meta SET caption=?,old_caption=? WHERE urlid=? AND name=?"),
                          {caption, platform::Trim(caption), pageId, name});
    }
    return InsertMetaTag(pageId, name, caption) > 0;
}

void DBAnalyze::SetTitleForUrl(qint64 pageId, const QString &title)
{
    SQLExecute(QStringLiteral("UPDATE ourWebsite SET title=?,old_title=? WHERE urlid=?"), {title, title, pageId});
}

// The lists are paired by index, and entries beyond the shorter of alts and names are ignored.
void DBAnalyze::SetImagesAndAlts(qint64 pageId, const QStringList &alts, const QStringList &names,
                                 const QList<bool> &changed)
{
    // The lookup below takes only rows with checked 0, so marks left from an earlier pass would
    // hide rows from it.
    if (!SetallImagestoUnchecked(pageId))
        return;
    // A matched row has checked 1, so the second image of a name takes the next row of that name.
    const qsizetype count = std::min(alts.size(), names.size());
    for (qsizetype i = 0; i < count; ++i) {
        std::unique_ptr<platform::RecordSet> rs = SQLSelect(
            QStringLiteral("SELECT id FROM images WHERE urlid=? AND checked=0 AND imagename=? LIMIT 1"),
            {pageId, names.at(i)});
        if (!rs)
            return;
        // An image missing from the changed list counts as changed. An unchanged one still marks
        // its row: with names a, a and flags false, true, the second alt would otherwise land on
        // the first image's row.
        if (rs->RecordCount() > 0 && changed.value(i, true))
            SQLExecute(QStringLiteral("UPDATE images SET alt=?,old_alt=?,checked=1 WHERE id=?"),
                       {alts.at(i), alts.at(i), rs->IdxField(1).Int64Value()});
        else if (rs->RecordCount() > 0)
            SQLExecute(QStringLiteral("UPDATE images SET checked=1 WHERE id=?"), {rs->IdxField(1).Int64Value()});
        if (LastErrorCode() != 0)
            return;
        platform::Thread::YieldToNext();
    }
}

// The page id in the condition keeps an id that belongs to another page from being changed. The
// first failure ends the loop, and headings already updated are not undone here.
void DBAnalyze::SetHeaders(qint64 pageId, const QVariantList &ids, const QStringList &captions)
{
    const qsizetype count = std::min(ids.size(), captions.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (!SQLExecute(QStringLiteral("UPDATE headers SET caption=?,old_caption=? WHERE id=? AND urlid=?"),
                        {captions.at(i), captions.at(i), ids.at(i).toLongLong(), pageId}))
            return;
        platform::Thread::YieldToNext();
    }
}

// Only the anchor text and title change; the link itself stays, and no saved twin is written.
// Three ids with two titles update two rows.
void DBAnalyze::SetLinks(qint64 pageId, const QVariantList &ids, const QStringList &anchors, const QStringList &titles)
{
    const qsizetype count = std::min({ids.size(), anchors.size(), titles.size()});
    for (qsizetype i = 0; i < count; ++i) {
        if (!SQLExecute(QStringLiteral("UPDATE anchors SET anchor=?,title=? WHERE id=? AND urlid=?"),
                        {anchors.at(i), titles.at(i), ids.at(i).toLongLong(), pageId}))
            return;
        platform::Thread::YieldToNext();
    }
}

// Page titles and social counts live in these rows, so the site totals read 0 afterwards.
bool DBAnalyze::RemoveAllURLs()
{
    return SQLExecute(QStringLiteral("DELETE FROM ourWebsite"));
}
