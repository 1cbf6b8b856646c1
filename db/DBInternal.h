#pragma once

#include "cDB.h"

// Records of the projects list and groups (helper db3).
#include "records/FilterDetails.h"
#include <platform/FolderItem.h>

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
    // ===== Projects list and the superseded application-database groups (helper db3) =====
    // DBInternal_projects.cpp. Values from outside are bound parameters.
public:
    // The new project's id; -1 when the file is missing or the row could not be stored.
    qint64 ProjectsAddNew(const QString &name, const platform::FolderItem &file, qint32 sortOrder);
    // The row only; the project file stays.
    bool ProjectsDelete(qint64 projectId);
    // "" when there is no such project.
    QString ProjectsGetName(qint64 projectId);
    // Appends one entry per project with a stored location, in sort order, at the same index of each list.
    void ProjectsLoad(QStringList &names, QList<platform::FolderItem> &files, QList<qint64> &ids);
    // sortOrder = position in the list, all or none.
    bool ProjectsSaveSortOrders(const QList<qint64> &ids);
    bool ProjectsChangeName(qint64 projectId, const QString &name);

    // Groups of an earlier design, kept in the application database; nothing calls them any more.
    bool DEP_GroupInsert(const QString &name, const QString &sql);
    void DEP_GroupUpdateSQL(qint64 groupId, const QString &sql);
    QString DEP_GroupGetSQLLibrary();
    bool DEP_GroupDelete(qint64 groupId);
    bool DEP_GroupRename(qint64 groupId, const QString &name);
    QList<FilterDetails> DEP_GroupLoadGroups();
    void DEP_GroupUpdateAll(const FilterDetails &group);
    // Like ProjectsSaveSortOrders, without committing first (so it fails while a change is pending).
    bool DEP_GroupsSaveSortOrders(const QList<qint64> &ids);
    // ===== end of the db3 block =====
};
