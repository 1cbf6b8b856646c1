#pragma once

#include "cDB.h"

#include <QString>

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
};
