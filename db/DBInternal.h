#pragma once

#include "cDB.h"

#include <QList>
#include <QString>
#include <QStringList>

// The application database: the one database of the installation that is not tied to a project
// (search-engine scripts, spy projects). Held by the application for the whole run (DBGlobals::MyDB).
class DBInternal final : public cDB
{
public:
    DBInternal();
    ~DBInternal() override;

    // The name of the search engine with that id; "" when there is none. A failing query is
    // reported by SQLSelect.
    QString GetSENameForId(qint64 id);
    // ===== Search-engine rows and the seeded backlink engine (helper db2, DBInternal_engines.cpp) =====
    // Lists are appended to. Names, types and countries match exactly, letter case included.
    bool HasSearchEngine(const QString &name, const QString &type);
    void BackLinksGetSearchEngineCountries(QStringList &countries);
    void resultsGetSearchEngineCountries(QStringList &countries);
    // One entry per engine in each list, at the same index; country "" for every country. The
    // order column is a column of "searchengines" (descending); any other text orders by country.
    void BackLinksGetSearchEngines(QStringList &names, QList<qint64> &ids, QStringList &countries,
                                   const QString &country, const QString &orderColumn);
    void ResultsGetSearchEngines(QStringList &names, QList<qint64> &ids, QStringList &countries,
                                 const QString &country, const QString &orderColumn);
    QString GetSEURLForId(qint64 id);
    QString GetRegexForSEId(qint64 id);
    qint32 BackLinksGetSearchEngineCounts();
    // -1 when no backlink engine has that name.
    qint64 GetSEBacklinkIDforName(const QString &name);

    // The settings key of the traffic-ranking service's web host in the seeded backlink engine's
    // URL, and the host used when the settings hold none.
    static QString kTrafficRankHostKey();
    static QString kTrafficRankHostDefault();
    // The seeded engine's URL template and parse pattern.
    static QString SeededBacklinkURL();
    static QString SeededBacklinkParseCode();

protected:
    void CreateTables() override;
    void VersionUpdated() override;

private:
    void getSearchEngines(const QString &type, QStringList &names, QList<qint64> &ids, QStringList &countries,
                          const QString &country, const QString &orderColumn);
    void getCountries(const QString &type, QStringList &countries);
    // ===== end of the db2 block =====
};
