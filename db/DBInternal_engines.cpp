// The application database's tables and its search-engine rows.
#include "DBInternal.h"

#include <foundation/Preferences.h>
#include <platform/Dictionary.h>
#include <platform/RecordSet.h>
#include <platform/Thread.h>

#include <QRegularExpression>

namespace {

// Creates the application database's tables, seeds one backlink engine and answers look-ups on the
// search-engine rows. The type text splits those rows into two sets: the public BackLinks and
// Results methods come in pairs that pass one of these two constants to a shared private query.
// Lists are filled by appending, and single values come back as the first field of the first row.
// A query that fails gives the same empty answer as one that finds nothing, so callers can't tell
// the two apart by the result. Seeding needs the searchengines table, so CreateTables must have
// run before VersionUpdated.
const QString kBacklink = QStringLiteral("backlink");
const QString kKeyword = QStringLiteral("keyword");

platform::Dictionary columns(std::initializer_list<std::pair<const char *, const char *>> list)
{
    platform::Dictionary dictionary;
    for (const auto &[name, type] : list)
        dictionary.Value(QString::fromLatin1(name), QString::fromLatin1(type));
    return dictionary;
}

// Takes the record set over, so it is freed on return. A failed query, a missing row and a row
// with empty text all end as an empty string. Field positions count from 1.
QString firstText(std::unique_ptr<platform::RecordSet> rs)
{
    if (!rs || rs->RecordCount() < 1)
        return {};
    return rs->IdxField(1).StringValue();
}

} // namespace

QString DBInternal::kTrafficRankHostKey()
{
    return QStringLiteral("Traffic_Rank_Host");
}

QString DBInternal::kTrafficRankHostDefault()
{
    return QStringLiteral("www.alexa.com");
}

QString DBInternal::SeededBacklinkURL()
{
    // Read afresh on each call, but VersionUpdated stores the finished URL in the row: changing
    // the setting later does not alter an engine that is already seeded.
    QString host = Preferences::StringValue(kTrafficRankHostKey(), kTrafficRankHostDefault());
    // The host goes into a URL: a value that is no host name (empty, or with a path, blanks or a
    // scheme) falls back to the default rather than making a URL that points elsewhere.
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?$"));
    if (!hostName.match(host).hasMatch())
        host = kTrafficRankHostDefault();
    // The bracketed marks are stored as they stand; nothing in this class fills them in.
    return QStringLiteral("http://") + host + QStringLiteral("/site/linksin;[^10]/[^domain]");
}

QString DBInternal::SeededBacklinkParseCode()
{
    // A raw literal, so the backslashes reach the regex engine unchanged. Group 1 is the run of
    // non-blank characters after the paragraph tag, group 2 the single blank before the closing
    // div. Each lone \s takes exactly one blank character, so the pattern depends on the page's
    // exact spacing.
    return QStringLiteral(R"(<li>\s<div class="site-listing">\s<a href="[^"]*" class="title"><strong>[^<]*</strong></a><br/>\s<p>\s([^\s]*)\s+<br/>\s</p>\s<br/>(\s)</div>)");
}

void DBInternal::CreateTables()
{
    // Results are not looked at: NewDB reports a failure and commits after its events.
    CreateTable(QStringLiteral("groups"), columns({{"groupid", "INTEGER PRIMARY KEY"}, {"groupName", "varchar"},
                                                   {"groupSql", "varchar"}, {"columns", "varchar"},
                                                   {"sortOrder", "integer"}}));
    // INTEGER PRIMARY KEY makes projectid SQLite's own row id, which is why ProjectsAddNew can
    // answer LastRowID as the project's id. ProjectsLoad reads these columns by name, so a rename
    // has to be made there too.
    CreateTable(QStringLiteral("projects"), columns({{"projectid", "INTEGER PRIMARY KEY"}, {"projectName", "varchar"},
                                                     {"projectLocation", "varchar"}, {"sortOrder", "integer"}}));
    CreateTable(QStringLiteral("searchengines"),
                columns({{"id", "INTEGER PRIMARY KEY"}, {"name", "varchar"}, {"url", "varchar"},
                         {"country", "varchar"}, {"parsecode", "varchar"}, {"type", "varchar"}}));
}

void DBInternal::VersionUpdated()
{
    // Once a backlink engine of that exact name exists (seeded or installed), it is left alone.
    if (HasSearchEngine(QStringLiteral("Alexa US"), kBacklink))
        return;
    // URL and pattern are bound, so quotes inside them can't break the statement. The name and
    // type written here must stay equal to those tested above, or a further row would be added at
    // each call.
    SQLExecute(QStringLiteral("INSERT INTO searchengines (name,country,type,url,parsecode) "
                              "VALUES('Alexa US','United States','backlink',?,?)"),
               {SeededBacklinkURL(), SeededBacklinkParseCode()});
}

// Both name and type have to match: a keyword engine called "Alexa US" does not keep the backlink
// one from being seeded.
bool DBInternal::HasSearchEngine(const QString &name, const QString &type)
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT id FROM searchengines WHERE name=? AND type=? LIMIT 1"), {name, type});
    return rs && rs->RecordCount() > 0;
}

void DBInternal::getCountries(const QString &type, QStringList &countries)
{
    // Countries come in descending order, each once. An engine stored with an empty country
    // contributes an empty entry.
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT DISTINCT country FROM searchengines WHERE type=? Order BY country DESC"), {type});
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        countries << rs->IdxField(1).StringValue();
        platform::Thread::YieldToNext();
    }
}

void DBInternal::BackLinksGetSearchEngineCountries(QStringList &countries)
{
    getCountries(kBacklink, countries);
}

void DBInternal::resultsGetSearchEngineCountries(QStringList &countries)
{
    getCountries(kKeyword, countries);
}

void DBInternal::getSearchEngines(const QString &type, QStringList &names, QList<qint64> &ids, QStringList &countries,
                                  const QString &country, const QString &orderColumn)
{
    // The order column is written into the statement, so only a column of the table is taken.
    static const QStringList orderColumns = {QStringLiteral("id"),      QStringLiteral("name"),
                                             QStringLiteral("url"),     QStringLiteral("country"),
                                             QStringLiteral("parsecode"), QStringLiteral("type")};
    // A column name can't be a bound parameter: ORDER BY ? would sort by one constant and leave
    // the rows unordered. "NAME" becomes "name"; "rank" is not in the list and gives "country".
    const QString order = orderColumns.contains(orderColumn, Qt::CaseInsensitive) ? orderColumn.toLower()
                                                                                    : QStringLiteral("country");
    QString sql = QStringLiteral("SELECT id,name,country FROM searchengines WHERE ");
    QVariantList binds;
    // Values are bound in the order of their question marks, country before type. For "France" the
    // condition is "country=? AND type=?" with France and the type; for an empty country only
    // "type=?" remains, with one value.
    if (!country.isEmpty()) {
        sql += QStringLiteral("country=? AND ");
        binds << country;
    }
    sql += QStringLiteral("type=? Order BY ") + order + QStringLiteral(" DESC");
    binds << type;
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(sql, binds);
    // Each row adds one entry to all three lists, so the indexes agree only if the caller passes
    // lists of equal length. Field numbers follow the SELECT: id 1, name 2, country 3.
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        ids << rs->IdxField(1).Int64Value();
        names << rs->IdxField(2).StringValue();
        countries << rs->IdxField(3).StringValue();
        platform::Thread::YieldToNext();
    }
}

void DBInternal::BackLinksGetSearchEngines(QStringList &names, QList<qint64> &ids, QStringList &countries,
                                           const QString &country, const QString &orderColumn)
{
    getSearchEngines(kBacklink, names, ids, countries, country, orderColumn);
}

void DBInternal::ResultsGetSearchEngines(QStringList &names, QList<qint64> &ids, QStringList &countries,
                                         const QString &country, const QString &orderColumn)
{
    getSearchEngines(kKeyword, names, ids, countries, country, orderColumn);
}

QString DBInternal::GetSEURLForId(qint64 id)
{
    return firstText(SQLSelect(QStringLiteral("SELECT url FROM searchengines WHERE id=? LIMIT 1"), {id}));
}

QString DBInternal::GetRegexForSEId(qint64 id)
{
    return firstText(SQLSelect(QStringLiteral("SELECT parsecode FROM searchengines WHERE id=? LIMIT 1"), {id}));
}

qint32 DBInternal::BackLinksGetSearchEngineCounts()
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT COUNT(id) FROM searchengines WHERE type='backlink'"));
    // A failed count also reads as 0, so 0 does not prove that there are no backlink engines.
    if (!rs || rs->RecordCount() < 1)
        return 0;
    return rs->IdxField(1).IntegerValue();
}

qint64 DBInternal::GetSEBacklinkIDforName(const QString &name)
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT id FROM searchengines WHERE name=? AND type='backlink' LIMIT 1"), {name});
    // -1 stands for a failed query as well. If several backlink engines share the name, the id of
    // just one is returned, with no order set between them.
    if (!rs || rs->RecordCount() < 1)
        return -1;
    return rs->IdxField(1).Int64Value();
}
