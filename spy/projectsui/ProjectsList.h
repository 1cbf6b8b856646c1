#pragma once

#include <platform/FolderItem.h>
#include <ui/MegaListbox.h>

#include <QMetaType>

#include <memory>

class DBAnalyze;
class SpyProjectStore;

// What a row holds as the tag of its name cell: the project's database, shared with the spy window
// that shows the project, and its registered file (for a database that could not be opened on it).
struct ProjectDBTag
{
    std::shared_ptr<DBAnalyze> db;
    platform::FolderItem file;
};
Q_DECLARE_METATYPE(ProjectDBTag)

// The spy project chooser's list: one row per registered spy project, in the saved order. Column 0
// holds the project's id as its tag, column 1 the name and, as its tag, the project's database, opened
// when the list opens. The list makes, renames and unregisters projects and saves the order when a
// drag has changed it (a quit with the chooser open loses nothing) and when it closes; its messages go to the user through the dialog service. The application database is
// DBGlobals::MyDB (none: an empty list that makes nothing).
class ProjectsList final : public MegaListbox
{
    Q_OBJECT

public:
    explicit ProjectsList(QWidget *parent = nullptr);
    ~ProjectsList() override;

    // file: the registered file, when db could not be opened on it.
    void AddProject(const QString &name, std::shared_ptr<DBAnalyze> db, qint64 id, const platform::FolderItem &file = {});
    // Makes a project and appends its row; false (with a message) when nothing was made.
    bool NewProject();
    // The URL form of the row's database file; empty, with a message, when the file is missing or
    // the row's database was never opened on one; empty without a message for a row without a database.
    // A file that could not be opened when the list loaded is opened now if it can be, else told by its cause.
    QString GetProjectPath(int row);
    // -1 for a row outside the list.
    qint64 GetProjectId(int row) const;
    // Null when the row holds none.
    std::shared_ptr<DBAnalyze> GetDB(int row) const;
    // Unregisters the row's project and removes the row (the file stays); a message when refused.
    void RemoveProject(int row);
    // The row's database file, under GetProjectPath's rules; nil when there is none.
    platform::FolderItem GetProjectFile(int row);

    // Localised texts of the list.
    static QString kCannotFindDatabase();
    static QString kCannotFindDatabaseExplanation();

protected:
    void Open() override;
    void Close() override;
    void CellAction(int row, int column) override;
    bool DragReorderRows(int newPosition, int parentRow) override;
    void MouseUp(int x, int y) override;

private:
    SpyProjectStore store() const;
    void saveOrder();
    // The row's database file when it is there; a message says so otherwise (not for a row without a database).
    platform::FolderItem existingFile(int row);

    bool m_reordered = false; // a drag moved a row; its order is saved when the drag ends
};
