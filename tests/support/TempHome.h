#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

// Points HOME, the XDG data, config and runtime folders and TMPDIR into a fresh temporary folder while
// it lives, so that a test never reads or writes the user's real home, and an application it starts never
// meets the user's own copy (or another test's) through the runtime folder. Restores them when it goes.
class TempHome final
{
public:
    TempHome()
    {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("TMPDIR", (m_dir.path() + QStringLiteral("/tmp")).toUtf8());
        QDir().mkpath(m_dir.path() + QStringLiteral("/tmp"));
        // The runtime folder must be the user's own (0700), or Qt will not use it.
        QDir().mkpath(runtimePath());
        QFile::setPermissions(runtimePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimePath().toUtf8());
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
    QString runtimePath() const { return m_dir.path() + QStringLiteral("/runtime"); }

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};
