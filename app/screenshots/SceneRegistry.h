#pragma once

#include "SceneFolder.h"

#include <db/DBGlobals.h>
#include <db/DBInternal.h>

#include <QTemporaryDir>

#include <memory>
#include <optional>

// While it lives, an empty data folder and a fresh application database in it stand in for the user's: the
// projects a scene registers go there, and the database before is back afterwards.
class SceneRegistry
{
public:
    SceneRegistry()
        : m_data(std::in_place, "XDG_DATA_HOME", m_dir.path() + QStringLiteral("/data")), m_before(DBGlobals::MyDB())
    {
        m_registry->CreateSupportDB(QStringLiteral("Orvanta"));
        DBGlobals::SetMyDB(m_registry.get());
    }
    ~SceneRegistry()
    {
        DBGlobals::SetMyDB(m_before);
        m_registry.reset();
        m_data.reset();
    }
    SceneRegistry(const SceneRegistry &) = delete;
    SceneRegistry &operator=(const SceneRegistry &) = delete;

private:
    QTemporaryDir m_dir;
    std::optional<SceneFolder> m_data;
    DBInternal *m_before;
    std::unique_ptr<DBInternal> m_registry = std::make_unique<DBInternal>();
};
