/*
 * Redirects environment variables to a scene's folder and back. prepareSceneFolders, called before
 * the first SceneFolder, sets each variable to a link in a temporary folder; a SceneFolder then
 * moves only the link, so the variable's value stays the same and paths read earlier still lead to
 * the current folder. Without a usable link, the variable itself is changed.
 */
#include "SceneFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> &runFolder()
{
    // Empty until preparation succeeds, which linkOf reports as an empty path.
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

QString linkOf(const char *variable)
{
    const auto &folder = runFolder();
    return folder ? folder->path() + u'/' + QString::fromLatin1(variable) : QString();
}

// Points `link` at `target` in one step: a new link renamed over the old one.
bool pointLink(const QString &link, const QString &target)
{
    QDir().mkpath(target);
    const QString fresh = link + QStringLiteral(".new");
    // QFile::link fails if the name exists, so a leftover is removed first.
    QFile::remove(fresh);
    return QFile::link(target, fresh)
        && std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) == 0;
}

} // namespace

bool prepareSceneFolders()
{
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvanta-scenes-XXXXXX"));
    if (!folder->isValid())
        return false;
    // Read before HOME is changed below, since the fallbacks build on it.
    const QString home = QDir::homePath();
    const struct
    {
        const char *variable;
        QString fallback;
    } folders[] = {{"HOME", home},
                   {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
                   {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")}};
    for (const auto &f : folders) {
        // A variable set to an empty string counts as unset.
        const QString target = qEnvironmentVariableIsSet(f.variable) && !qEnvironmentVariableIsEmpty(f.variable)
            ? qEnvironmentVariable(f.variable)
            : f.fallback;
        if (!pointLink(folder->path() + u'/' + QString::fromLatin1(f.variable), target))
            return false;
    }
    // Runs once all links exist, so a failed link leaves the environment untouched.
    for (const auto &f : folders)
        qputenv(f.variable, QFile::encodeName(folder->path() + u'/' + QString::fromLatin1(f.variable)));
    runFolder() = std::move(folder);
    return true;
}

SceneFolder::SceneFolder(const char *variable, const QString &folder)
    : m_variable(variable)
    , m_link(linkOf(variable))
{
    if (!m_link.isEmpty()) {
        m_before = QFile::symLinkTarget(m_link);
        if (pointLink(m_link, folder))
            return;
        std::fprintf(stderr, "orvanta: the scene's folder %s could not be linked\n", qPrintable(folder));
    }
    // An empty m_link tells the destructor to restore the variable instead of a link.
    m_link.clear();
    m_wasSet = qEnvironmentVariableIsSet(variable);
    m_before = qEnvironmentVariable(variable);
    QDir().mkpath(folder);
    qputenv(variable, QFile::encodeName(folder));
}

// Restores the state found at construction, so nested objects for one variable must end in reverse
// order.
SceneFolder::~SceneFolder()
{
    if (!m_link.isEmpty())
        pointLink(m_link, m_before);
    else if (m_wasSet)
        qputenv(m_variable, QFile::encodeName(m_before));
    else
        qunsetenv(m_variable);
}
