// Rows of pages (ourWebsite and the tables that refer to a page) and of spy URLs (urls, history).
#include "DBAnalyze.h"

#include "records/mSPY.h"

#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>
#include <platform/Thread.h>
#include <platform/sqlnames.h>

#include <QStringList>

// Writes the values to the page's one row in table, saves the replaced value of each history
// column in its pre_ twin, then copies the new values to the history row of the same check date.
void DBAnalyze::SetColumnsForURL(const QString &table, qint64 id, const platform::Dictionary &values)
{
    // An empty list would leave a dangling comma in the SELECT below.
    if (values.Count() == 0)
        return;

    // A history column's pre_ twin comes directly before it, so the twin reads the stored value.
    QStringList columns;
    for (int i = 0; i < values.Count(); ++i) {
        const QString key = values.Key(i);
        if (mSPY::isHistoryColumn(key))
            columns << QStringLiteral("pre_") + key;
        columns << key;
        platform::Thread::YieldToNext();
    }
    QStringList selected;
    for (const QString &column : columns)
        selected << platform::sqlName(column);
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT dateChecked,") + selected.join(QLatin1Char(',')) + QStringLiteral(" FROM ")
            + platform::sqlName(table) + QStringLiteral(" WHERE urlid = ? LIMIT 1"),
        {id});
    // A missing row is not created.
    if (!rs || rs->RecordCount() != 1)
        return;

    // Taken before the edit, because values may hold a new dateChecked, while the history row is
    // found by the stored one.
    const platform::DatabaseField checkDate = rs->Field(QStringLiteral("dateChecked"));
    const QString checkDateText = checkDate.IsNull() ? QString() : checkDate.StringValue();
    rs->Edit();
    platform::Dictionary history;
    for (const QString &column : columns) {
        // These two go to the history row without needing a twin.
        const bool linkColumn = column.compare(QLatin1String("anchorToOriginalSite"), Qt::CaseInsensitive) == 0
            || column.compare(QLatin1String("linkToOriginalSite"), Qt::CaseInsensitive) == 0;
        const QString twinOf = column.mid(4);
        // A pre_ value given by the caller wins over the stored one, and its column is then not
        // copied to history by this branch.
        if (column.startsWith(QLatin1String("pre_"), Qt::CaseInsensitive) && values.HasKey(twinOf)
            && !values.HasKey(column)) {
            const platform::DatabaseField stored = rs->Field(twinOf);
            const QString previous = stored.StringValue();
            history.Value(twinOf, values.Value(twinOf));
            // If the stored value is 12 and the new one 9, the twin gets 12 and history gets 9. An
            // empty stored value gives a twin of -1.
            rs->Field(column).SetStringValue(previous.isEmpty() ? QStringLiteral("-1") : previous);
        } else {
            if (linkColumn)
                history.Value(column, values.Value(column));
            rs->Field(column).SetValue(values.Value(column));
        }
        platform::Thread::YieldToNext();
    }
    // History is left alone when the main row could not be saved, so it never runs ahead of it.
    if (!rs->Update()) {
        DisplayError();
        return;
    }

    // Without a check date there is no history row to match.
    if (history.Count() == 0 || checkDateText.isEmpty())
        return;
    QStringList assignments;
    QVariantList binds;
    for (int i = 0; i < history.Count(); ++i) {
        assignments << platform::sqlName(history.Key(i)) + QStringLiteral("=?");
        binds << history.ValueAt(i).toString();
        platform::Thread::YieldToNext();
    }
    // These follow the assigned values because the WHERE placeholders come last in the statement.
    binds << id << checkDateText;
    SQLExecute(QStringLiteral("UPDATE history SET ") + assignments.join(QLatin1Char(','))
                   + QStringLiteral(" WHERE urlid=? AND dateChecked=?"),
               binds);
}

// A page without links also gives true, since only the error code counts.
bool DBAnalyze::RemoveAllLinksForPage(qint64 pageId)
{
    SQLExecute(QStringLiteral("DELETE FROM anchors WHERE urlid=?"), {pageId});
    return LastErrorCode() == 0;
}

bool DBAnalyze::SetallImagestoUnchecked(qint64 pageId, bool *hadRows)
{
    SQLExecute(QStringLiteral("UPDATE images SET checked=0 WHERE urlid=?"), {pageId});
    const bool ok = LastErrorCode() == 0;
    // SQLite counts the rows the WHERE matched, including those whose checked was 0 already, so
    // this tells whether the page has images at all.
    if (hadRows)
        *hadRows = !ok || !LinksDb() || LinksDb()->Changes() > 0; // in doubt: look
    return ok;
}

// The old_caption values go with the rows, so the page may no longer count as having a saved twin.
bool DBAnalyze::DEP_RemoveAllHeadersForPage(qint64 pageId)
{
    return SQLExecute(QStringLiteral("DELETE FROM headers WHERE urlid=?"), {pageId});
}

// Takes old_alt along with the rows, whereas SetallImagestoUnchecked keeps both.
bool DBAnalyze::DEP_RemoveAllImagesForPage(qint64 pageId)
{
    return SQLExecute(QStringLiteral("DELETE FROM images WHERE urlid=?"), {pageId});
}
