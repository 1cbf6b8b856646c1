#pragma once

#include "cDB.h"

#include <platform/Dictionary.h>
#include <platform/FolderItem.h>

#include <QString>
#include <QStringList>

// The project database: one SQLite file per local-site or spy project, one schema for both kinds.
// The declared column types of the schema are the file format: keep them exactly as written.
// Operations are grouped by topic, one source file each:
//   DBAnalyze.cpp        schema and the open and version steps
//   DBAnalyze_site.cpp   site folder and full URLs
//   DBAnalyze_pages.cpp  page and URL rows
// Used by one thread at a time (the window that owns it, or its worker).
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
    // The site folder kept in option "siteDir"; nil when the option is empty or unreadable.
    platform::FolderItem GetWebsiteFolder() const;
    // The site folder's URL path followed by the stored path; the stored path when the folder is gone.
    QString AppendFullURL(const QString &storedPath) const;

    // Page and URL rows (DBAnalyze_pages.cpp).
    // Writes the given columns of the one row of table whose urlid is id, keeping each history
    // column's previous value in its "pre_" column and copying the values into the history row of
    // the row's current check date. Nothing happens unless exactly one row has the id.
    void SetColumnsForURL(const QString &table, qint64 id, const platform::Dictionary &values);
    bool RemoveAllLinksForPage(qint64 pageId);
    bool SetallImagestoUnchecked(qint64 pageId);

    // The spy columns that keep a previous value and a dated history (exact names).
    static bool isHistoryColumn(const QString &column);

protected:
    void CreateTables() override;
    void VersionUpdated() override;
    // Linux files carry no type and creator codes; nothing to set.
    void SetFileType() override {}
    void DBOpened() override;

private:
    // Adds the column unless the table has it already; false when the addition failed.
    bool addColumnIfMissing(const QString &table, const QString &column, const QString &type);
    void createTableIfMissing(const QString &table);
    void createMissingIndexes();
};
