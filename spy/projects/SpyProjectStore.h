#pragma once

#include <db/ProjectFileCheck.h>
#include <platform/FolderItem.h>

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class DBAnalyze;
class DBInternal;

// One spy project as the chooser lists it. The database is opened when the project is loaded or made;
// the chooser's row and the spy window that shows the project share it, so it lives while either holds it.
struct SpyProject
{
    qint64 id = -1; // projects.projectid
    QString name;   // projects.projectName, the name the user sees
    std::shared_ptr<DBAnalyze> db;
    platform::FolderItem file; // the registered file, also when the database could not be opened on it
};

// The spy projects: database files in "Off Page Optimization Projects" of the product's Application
// Support folder, each registered in the application database's table projects with its name and place.
// A file keeps the name it was made with; only the registered name changes. No messages of its own
// (the database layer's aside): callers tell the user. Main thread.
class SpyProjectStore final
{
public:
    static constexpr char kFolderName[] = "Off Page Optimization Projects";
    static constexpr char kBaseName[] = "New Project";
    static constexpr qint32 kNewSortOrder = 10000; // after every saved place until the order is saved

    // registry may be null (no application database): nothing is listed, made or changed.
    explicit SpyProjectStore(DBInternal *registry);

    // The registered projects in their saved order, each database opened on its file. A project whose
    // file has gone or cannot be opened (OpenOn) keeps its entry with a database that was never opened
    // (no DataBaseFile).
    std::vector<SpyProject> Load() const;
    // A project database opened on the file under OpenOn's rules; unopened otherwise.
    static std::shared_ptr<DBAnalyze> Open(const platform::FolderItem &file);
    // Opens the unopened db on the file unless the file is missing, damaged, unfinished or may not be
    // written; such a file is neither opened nor written. One open in another copy of Orvanta (InUse)
    // is opened: the chooser only reads it, and a short overlap waits for the other's writes. Gives
    // the problem found, None or InUse when opened.
    static ProjectFileCheck::Problem OpenOn(DBAnalyze &db, const platform::FolderItem &file);

    // The first of "New Project", "New Project 1", "New Project 2" ... that no item of the folder has
    // (a file, a folder or a link, dangling or not): taken names are the folder's, not the list's.
    static QString FreeName(const platform::FolderItem &folder);

    enum class Outcome {
        Created,
        NoProductFolder, // the product folder could not be had (its maker has told the user)
        FolderFailed,    // the projects folder could not be made; fileError holds the code
        DatabaseFailed,  // the database could not be made (the database layer may have told the user)
        NotRegistered,   // the application database refused the row
    };
    struct Creation
    {
        Outcome outcome = Outcome::NoProductFolder;
        int fileError = 0;
        SpyProject project; // set when Created
    };
    // Makes a project database under the first free name and registers it under that name at the end
    // of the list. Short of Created nothing stays behind: no row, and no file of the new name.
    Creation Create() const;

    // Stores the display name as typed (an empty one too); false when the row is gone or the write failed.
    bool Rename(qint64 id, const QString &name) const;
    // The stored name; empty when there is no such project.
    QString StoredName(qint64 id) const;
    // The name the user sees for the project of that file: its registered name, or the file's base name
    // when the file is registered under no name (or not at all).
    QString DisplayName(const platform::FolderItem &file) const;
    // Unregisters the project; its file stays where it is and keeps its name taken.
    bool Remove(qint64 id) const;
    // Saves each project's place as its index in ids, all or none.
    bool SaveOrder(const QList<qint64> &ids) const;

    // The projects folder, made when missing; nil when it can't be had, with fileError set when making
    // it failed (0 when the product folder itself was missing, which its maker has told).
    static platform::FolderItem ProjectsFolder(int &fileError);

private:
    DBInternal *const m_registry;
};
