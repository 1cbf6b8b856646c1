// The project database's schema: the tables of a new file, and the steps that bring an older file
// up to the same columns. Every step tests before it adds, so a step that could not be completed at
// one open is simply tried again at the next, and a file that has part of a step is never refused.
#include "DBAnalyze.h"

#include "AnchorKey.h"

#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>
#include <platform/Thread.h>

#include <utility>
#include <vector>

namespace {

using Columns = std::vector<std::pair<const char *, const char *>>;

struct TableSchema
{
    const char *name;
    Columns columns; // as created, in table order
};

// The declared types are the file format, letter case included.
const std::vector<TableSchema> &createdTables()
{
    static const std::vector<TableSchema> tables = {
        {"urls",
         {{"urlid", "INTEGER PRIMARY KEY"}, {"url", "varchar"}, {"ip", "varchar"}, {"pageRank", "smallint"},
          {"domainPageRank", "smallint"}, {"alexaRank", "integer"}, {"domainAge", "integer"},
          {"incomingLinks", "integer"}, {"title", "varchar"}, {"outboundLinks", "integer"},
          {"internalLinks", "integer"}, {"linksToOriginalSite", "Boolean"}, {"linkNoFollow", "Boolean"},
          {"socialTags", "integer"}, {"linkToOriginalSite", "varchar"}, {"anchorToOriginalSite", "varchar"},
          {"hasXMLSitemap", "boolean"}, {"dmoz", "boolean"}, {"pageSize", "integer"}, {"dateChecked", "Timestamp"},
          {"domain", "varchar"}, {"tld", "varchar"}, {"linkLastFound", "Timestamp"}, {"country", "varchar"},
          {"seName", "varchar"}, {"status", "varchar"}, {"pre_pageRank", "smallint"},
          {"pre_domainPageRank", "smallint"}, {"pre_alexaRank", "integer"}, {"pre_socialTags", "integer"},
          {"pre_incomingLinks", "integer"}, {"emailAddress", "varchar"}}},
        {"ourWebsite",
         {{"urlid", "INTEGER PRIMARY KEY"}, {"url", "varchar"}, {"title", "varchar"}, {"old_title", "varchar"},
          {"incomingLinks", "integer"}, {"outboundLinks", "integer"}, {"internalLinks", "integer"},
          {"priority", "integer"}, {"islocal", "integer"}, {"dateChecked", "Timestamp"}}},
        {"seResults",
         {{"id", "INTEGER PRIMARY KEY"}, {"seId", "INTEGER"}, {"keyword", "varchar"}, {"url", "varchar"},
          {"title", "varchar"}, {"metaDescription", "varchar"}, {"metaKeywords", "varchar"}, {"content", "varchar"},
          {"pageSize", "integer"}, {"rank", "integer"}, {"contentType", "varchar"}, {"sitemapPriority", "double"},
          {"dateChecked", "Timestamp"}}},
        {"history",
         {{"id", "INTEGER PRIMARY KEY"}, {"urlid", "integer"}, {"pageRank", "integer"}, {"domainPageRank", "integer"},
          {"alexaRank", "integer"}, {"socialTags", "integer"}, {"facebookLikes", "integer"},
          {"facebookShares", "integer"}, {"incomingLinks", "integer"}, {"anchorToOriginalSite", "varchar"},
          {"linkToOriginalSite", "varchar"}, {"dateChecked", "Timestamp"}}},
        {"groupRelations", {{"id", "INTEGER PRIMARY KEY"}, {"groupId", "integer"}, {"urlid", "integer"}}},
        {"groups",
         {{"groupid", "INTEGER PRIMARY KEY"}, {"groupName", "varchar"}, {"groupSql", "varchar"}, {"columns", "varchar"},
          {"sortOrder", "integer"}}},
        {"anchors",
         {{"id", "INTEGER PRIMARY KEY"}, {"urlid", "integer"}, {"link", "varchar"}, {"anchor", "varchar"},
          {"title", "varchar"}, {"noFollow", "boolean"}, {"position", "integer"}}},
        {"headers",
         {{"id", "INTEGER PRIMARY KEY"}, {"urlid", "integer"}, {"headerLevel", "varchar"}, {"caption", "varchar"},
          {"old_caption", "varchar"}, {"position", "integer"}}},
        {"images",
         {{"id", "INTEGER PRIMARY KEY"}, {"urlid", "integer"}, {"imagename", "varchar"}, {"alt", "varchar"},
          {"old_alt", "varchar"}}},
        {"bold", {{"id", "INTEGER PRIMARY KEY"}, {"urlid", "integer"}, {"caption", "varchar"}}},
        {"meta",
         {{"id", "INTEGER PRIMARY KEY"}, {"urlid", "integer"}, {"name", "varchar"}, {"caption", "varchar"},
          {"old_caption", "varchar"}}},
        {"body", {{"id", "INTEGER PRIMARY KEY"}, {"urlid", "integer"}, {"content", "text"}}},
        {"keywords", {{"id", "INTEGER PRIMARY KEY"}, {"urlid", "integer"}, {"keyword", "varchar"}}},
    };
    return tables;
}

// Made at open when missing, not at creation.
const TableSchema &ourDomainDetails()
{
    static const TableSchema table = {
        "ourDomainDetails",
        {{"id", "INTEGER PRIMARY KEY"}, {"domainUrl", "varchar"}, {"ip", "varchar"}, {"country", "varchar"},
         {"alexaRank", "varchar"}, {"pageRank", "varchar"}, {"dmozListed", "integer"}, {"indexedGoogle", "integer"},
         {"indexedYahoo", "integer"}, {"indexedBing", "integer"}, {"incomingLinks", "integer"},
         {"domainAge", "integer"}}};
    return table;
}

// The columns that per-page and per-URL queries look rows up by: without an index each lookup reads
// the whole table, which makes indexing a site quadratic. Indexes are additive; old readers ignore them.
const Columns &indexedColumns()
{
    static const Columns columns = {
        {"anchors", "urlid"}, {"headers", "urlid"}, {"images", "urlid"},      {"bold", "urlid"},
        {"meta", "urlid"},    {"body", "urlid"},    {"keywords", "urlid"},    {"history", "urlid"},
        {"groupRelations", "urlid"}, {"groupRelations", "groupId"}, {"ourWebsite", "url"}, {"urls", "url"},
        {"anchors", "linkKey"},
    };
    return columns;
}

platform::Dictionary toDictionary(const Columns &columns)
{
    platform::Dictionary dictionary;
    for (const auto &[name, type] : columns)
        dictionary.Value(QString::fromLatin1(name), QString::fromLatin1(type));
    return dictionary;
}

QString indexName(const char *table, const char *column)
{
    return QStringLiteral("idx_%1_%2").arg(QLatin1String(table), QLatin1String(column));
}

} // namespace

DBAnalyze::DBAnalyze() = default;

DBAnalyze::~DBAnalyze()
{
    endOfLife();
}

QStringList DBAnalyze::TableNames()
{
    QStringList names;
    for (const TableSchema &table : createdTables())
        names << QString::fromLatin1(table.name);
    return names;
}

platform::Dictionary DBAnalyze::CreatedColumns(const QString &table)
{
    for (const TableSchema &schema : createdTables()) {
        if (table.compare(QLatin1String(schema.name), Qt::CaseInsensitive) == 0)
            return toDictionary(schema.columns);
    }
    if (table.compare(QLatin1String(ourDomainDetails().name), Qt::CaseInsensitive) == 0)
        return toDictionary(ourDomainDetails().columns);
    return {};
}

platform::Dictionary DBAnalyze::IndexColumns()
{
    platform::Dictionary indexes;
    for (const auto &[table, column] : indexedColumns())
        indexes.Value(indexName(table, column), QStringLiteral("%1(%2)").arg(QLatin1String(table), QLatin1String(column)));
    return indexes;
}

void DBAnalyze::CreateTables()
{
    // A failure is reported by the base class; the next table is still created.
    for (const TableSchema &table : createdTables())
        CreateTable(QString::fromLatin1(table.name), toDictionary(table.columns));
    CommitDB();
}

bool DBAnalyze::hasColumn(const QString &table, const QString &column)
{
    if (!m_openColumns || !LinksDb())
        return HasColumnForTable(table, column);
    const QString key = table.toLower();
    auto found = m_openColumns->find(key);
    if (found == m_openColumns->end())
        found = m_openColumns->insert(key, LinksDb()->FieldNames(table));
    return found->contains(column, Qt::CaseInsensitive);
}

bool DBAnalyze::addColumnIfMissing(const QString &table, const QString &column, const QString &type)
{
    if (hasColumn(table, column))
        return true;
    AddColumnToTable(table, column, type);
    if (LastErrorCode() != 0)
        return false;
    if (m_openColumns)
        (*m_openColumns)[table.toLower()].append(column);
    return true;
}

void DBAnalyze::createTableIfMissing(const QString &table)
{
    if (HasTable(table))
        return;
    CreateTable(table, CreatedColumns(table));
    if (m_openColumns)
        m_openColumns->remove(table.toLower());
}

void DBAnalyze::VersionUpdated()
{
    createTableIfMissing(QStringLiteral("groups"));
    const QString integer = QStringLiteral("integer");
    addColumnIfMissing(QStringLiteral("seResults"), QStringLiteral("httpStatus"), integer);
    addColumnIfMissing(QStringLiteral("ourWebsite"), QStringLiteral("fileModified"), QStringLiteral("TimeStamp"));
    addColumnIfMissing(QStringLiteral("ourWebsite"), QStringLiteral("pageSize"), integer);
    addColumnIfMissing(QStringLiteral("ourWebsite"), QStringLiteral("modifiedOutside"), integer);
    addColumnIfMissing(QStringLiteral("urls"), QStringLiteral("facebookLikes"), integer);
    addColumnIfMissing(QStringLiteral("urls"), QStringLiteral("pre_facebookLikes"), integer);
    addColumnIfMissing(QStringLiteral("urls"), QStringLiteral("facebookShares"), integer);
    addColumnIfMissing(QStringLiteral("urls"), QStringLiteral("pre_facebookShares"), integer);
    addColumnIfMissing(QStringLiteral("history"), QStringLiteral("facebookLikes"), integer);
    addColumnIfMissing(QStringLiteral("history"), QStringLiteral("facebookShares"), integer);
    addColumnIfMissing(QStringLiteral("headers"), QStringLiteral("keep"), QStringLiteral("boolean"));
    addColumnIfMissing(QStringLiteral("headers"), QStringLiteral("sourceHeader"), QStringLiteral("string"));
    addColumnIfMissing(QStringLiteral("images"), QStringLiteral("sourceAlt"), QStringLiteral("string"));
    addColumnIfMissing(QStringLiteral("images"), QStringLiteral("keep"), QStringLiteral("boolean"));
    addColumnIfMissing(QStringLiteral("images"), QStringLiteral("position"), integer);
    addColumnIfMissing(QStringLiteral("images"), QStringLiteral("checked"), integer);
    addColumnIfMissing(QStringLiteral("history"), QStringLiteral("googlePlus1"), QStringLiteral("varchar"));
}

void DBAnalyze::DBOpened()
{
    // A site load writes every page in one transaction; with SQLite's default 2 MB page cache the
    // changed pages spill to the file (after a journal sync) long before the commit.
    SQLExecute(QStringLiteral("PRAGMA cache_size=-65536"));
    // First, so that no failed step below leaves the link writers without their column.
    addLinkKeyColumn();
    // The steps below share one look at each table's columns; it goes when they end, however they end.
    m_openColumns.emplace();
    const struct Forget
    {
        std::optional<QHash<QString, QStringList>> &columns;
        ~Forget() { columns.reset(); }
    } forget{m_openColumns};
    const QString ourWebsite = QStringLiteral("ourWebsite");
    addColumnIfMissing(ourWebsite, QStringLiteral("modifiedOutside"), QStringLiteral("integer"));
    // The bytes each page came with (DBAnalyze::PageOrigin); older files get the columns, empty.
    m_originColumns = addColumnIfMissing(ourWebsite, QStringLiteral("originSize"), QStringLiteral("integer"))
        && addColumnIfMissing(ourWebsite, QStringLiteral("originDigest"), QStringLiteral("varchar"))
        && addColumnIfMissing(ourWebsite, QStringLiteral("originLate"), QStringLiteral("integer"));

    // A failed addition here ends the steps of this open; the next open tries again.
    static const char *const counters[] = {"googleIndexed", "yahooIndexed", "bingIndexed", "httpStatus",
                                           "pageRank",      "facebookShares", "googlePlus1"};
    for (const char *column : counters) {
        if (!addColumnIfMissing(ourWebsite, QString::fromLatin1(column), QStringLiteral("Integer")))
            return;
    }

    addColumnIfMissing(QStringLiteral("urls"), QStringLiteral("googlePlus1"), QStringLiteral("Integer"));
    addColumnIfMissing(QStringLiteral("urls"), QStringLiteral("pre_googlePlus1"), QStringLiteral("Integer"));
    addColumnIfMissing(ourWebsite, QStringLiteral("deliciousTags"), QStringLiteral("integer"));
    createTableIfMissing(QString::fromLatin1(ourDomainDetails().name));
    // db2: the headings' per-pass flag (see DBAnalyze_indexing.cpp).
    addHeaderPassColumn();
    createMissingIndexes();
}

void DBAnalyze::createMissingIndexes()
{
    // Only the missing ones are made, so an open of an up-to-date file changes nothing.
    const QStringList existing = LinksDb() ? LinksDb()->IndexNames() : QStringList();
    for (const auto &[table, column] : indexedColumns()) {
        const QString name = indexName(table, column);
        if (existing.contains(name, Qt::CaseInsensitive) || !hasColumn(QLatin1String(table), QLatin1String(column)))
            continue;
        SQLExecute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
                       .arg(name, QLatin1String(table), QLatin1String(column)));
    }
}

void DBAnalyze::addLinkKeyColumn()
{
    const QString anchors = QStringLiteral("anchors");
    const QString column = QStringLiteral("linkKey");
    m_linkKeys = false;
    const bool missing = !HasColumnForTable(anchors, column);
    if (!missing) {
        // Rows that a version without the column wrote into this file hold NULL.
        std::unique_ptr<platform::RecordSet> rs
            = SQLSelect(QStringLiteral("SELECT id FROM anchors WHERE linkKey IS NULL LIMIT 1"));
        if (!rs)
            return;
        if (rs->RecordCount() == 0) {
            m_linkKeys = true;
            return;
        }
    }
    // All or nothing: the column and every key, so that no open leaves links without their key.
    const QString savepoint = QStringLiteral("linkKeys");
    if (!beginSavepoint(savepoint))
        return;
    bool ok = true;
    if (missing) {
        AddColumnToTable(anchors, column, QStringLiteral("varchar"));
        ok = LastErrorCode() == 0;
    }
    ok = ok && fillLinkKeys();
    endSavepoint(savepoint, ok);
    if (!ok)
        return;
    CommitDB();
    m_linkKeys = LastErrorCode() == 0;
}

bool DBAnalyze::fillLinkKeys()
{
    // In batches, so that a large site's links are never all in memory at once.
    for (;;) {
        std::unique_ptr<platform::RecordSet> rs
            = SQLSelect(QStringLiteral("SELECT id,link FROM anchors WHERE linkKey IS NULL LIMIT 10000"));
        if (!rs)
            return false;
        if (rs->RecordCount() == 0)
            return true;
        for (; !rs->Eof(); rs->MoveNext()) {
            if (!SQLExecute(QStringLiteral("UPDATE anchors SET linkKey=? WHERE id=?"),
                            {AnchorKey::ForLink(rs->IdxField(2).StringValue()), rs->IdxField(1).Int64Value()}))
                return false;
            platform::Thread::YieldToNext();
        }
    }
}
