#include "SpyProjectStore.h"

#include <db/DBAnalyze.h>
#include <db/DBInternal.h>
#include <foundation/AppIdentity.h>
#include <foundation/FileCommands.h>

#include <QFile>
#include <QFileInfo>

namespace {

// Whether anything of that name is in the folder. FolderItem::Exists does not follow a link, so a
// dangling link counts as taken too and no database is ever made through one.
bool taken(const platform::FolderItem &folder, const QString &name)
{
    return folder.Child(name).Exists();
}

// Takes away a database file made a moment ago and whatever SQLite left beside it.
void discard(std::shared_ptr<DBAnalyze> &db, const platform::FolderItem &file)
{
    if (db) {
        db->setPreventDBWriting(true); // nothing more goes into a file about to go
        db->Destructor();
        db.reset();
    }
    if (file.isNull())
        return;
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file.NativePath() + QLatin1String(suffix));
}

// The file's path with links and dots resolved, so that two spellings of one file compare equal.
QString canonical(const platform::FolderItem &file)
{
    const QFileInfo info(file.NativePath());
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.absoluteFilePath() : resolved;
}

} // namespace

SpyProjectStore::SpyProjectStore(DBInternal *registry) : m_registry(registry)
{
}

std::vector<SpyProject> SpyProjectStore::Load() const
{
    std::vector<SpyProject> projects;
    if (m_registry == nullptr)
        return projects;
    QStringList names;
    QList<platform::FolderItem> files;
    QList<qint64> ids;
    m_registry->ProjectsLoad(names, files, ids);
    projects.reserve(static_cast<size_t>(ids.size()));
    for (qsizetype i = 0; i < ids.size() && i < names.size() && i < files.size(); ++i)
        projects.push_back({ids[i], names[i], Open(files[i]), files[i]});
    return projects;
}

std::shared_ptr<DBAnalyze> SpyProjectStore::Open(const platform::FolderItem &file)
{
    auto db = std::make_shared<DBAnalyze>();
    OpenOn(*db, file);
    return db;
}

ProjectFileCheck::Problem SpyProjectStore::OpenOn(DBAnalyze &db, const platform::FolderItem &file)
{
    // Checked first: the database's own opening of a damaged or half-made file would write its
    // tables into it and raise a message for each statement that fails.
    const ProjectFileCheck::Problem problem = ProjectFileCheck::Check(file);
    if (problem == ProjectFileCheck::Problem::None || problem == ProjectFileCheck::Problem::InUse)
        db.NewDB(file);
    return problem;
}

QString SpyProjectStore::FreeName(const platform::FolderItem &folder)
{
    const QString base = QString::fromLatin1(kBaseName);
    if (folder.isNull() || !taken(folder, base))
        return base;
    for (int n = 1;; ++n) {
        const QString candidate = base + u' ' + QString::number(n);
        if (!taken(folder, candidate))
            return candidate;
    }
}

platform::FolderItem SpyProjectStore::ProjectsFolder(int &fileError)
{
    fileError = 0;
    const platform::FolderItem product = FileCommands::GetApplicationSupportFolder(QString::fromLatin1(AppIdentity::kProductName));
    if (product.isNull())
        return {};
    platform::FolderItem folder = product.Child(QString::fromLatin1(kFolderName));
    if (folder.Exists() && !folder.IsFolder()) {
        fileError = platform::FolderItem::kErrorInvalidName;
        return {};
    }
    if (!folder.Exists() && !folder.CreateAsFolder()) {
        fileError = folder.LastErrorCode() != 0 ? folder.LastErrorCode() : platform::FolderItem::kErrorInvalidName;
        return {};
    }
    return folder;
}

SpyProjectStore::Creation SpyProjectStore::Create() const
{
    Creation made;
    if (m_registry == nullptr)
        return made;
    const platform::FolderItem folder = ProjectsFolder(made.fileError);
    if (folder.isNull()) {
        made.outcome = made.fileError != 0 ? Outcome::FolderFailed : Outcome::NoProductFolder;
        return made;
    }
    const QString name = FreeName(folder);
    const platform::FolderItem file = folder.Child(name);
    auto db = std::make_shared<DBAnalyze>();
    db->NewDB(name, folder);
    if (db->LastErrorCode() != 0) {
        discard(db, file);
        made.outcome = Outcome::DatabaseFailed;
        return made;
    }
    const qint64 id = m_registry->ProjectsAddNew(name, file, kNewSortOrder);
    if (id < 0) {
        // An unregistered file would only keep its name taken; a row without an id would be renamed
        // in another project's place.
        discard(db, file);
        made.outcome = Outcome::NotRegistered;
        return made;
    }
    made.outcome = Outcome::Created;
    made.project = {id, name, std::move(db), file};
    return made;
}

bool SpyProjectStore::Rename(qint64 id, const QString &name) const
{
    return m_registry != nullptr && id >= 0 && m_registry->ProjectsChangeName(id, name);
}

QString SpyProjectStore::StoredName(qint64 id) const
{
    return m_registry != nullptr ? m_registry->ProjectsGetName(id) : QString();
}

QString SpyProjectStore::DisplayName(const platform::FolderItem &file) const
{
    if (file.isNull())
        return {};
    if (m_registry != nullptr) {
        QStringList names;
        QList<platform::FolderItem> files;
        QList<qint64> ids;
        m_registry->ProjectsLoad(names, files, ids);
        const QString wanted = canonical(file);
        for (qsizetype i = 0; i < names.size() && i < files.size(); ++i)
            if (!names[i].isEmpty() && !files[i].isNull() && canonical(files[i]) == wanted)
                return names[i];
    }
    return QFileInfo(file.NativePath()).completeBaseName();
}

bool SpyProjectStore::Remove(qint64 id) const
{
    return m_registry != nullptr && m_registry->ProjectsDelete(id);
}

bool SpyProjectStore::SaveOrder(const QList<qint64> &ids) const
{
    return m_registry != nullptr && m_registry->ProjectsSaveSortOrders(ids);
}
