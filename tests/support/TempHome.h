#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

// Points HOME, the XDG data and config folders and TMPDIR into a fresh temporary folder while it
// lives, so that a test never reads or writes the user's real home. Restores them when it goes.
class TempHome final
{
public:
    TempHome()
    {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"})
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("TMPDIR", (m_dir.path() + QStringLiteral("/tmp")).toUtf8());
        QDir().mkpath(m_dir.path() + QStringLiteral("/tmp"));
    }
    ~TempHome()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString dataPath() const { return m_dir.path() + QStringLiteral("/data"); }

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};
