#include "ProjectsList.h"

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <foundation/FileCommands.h>
#include <platform/Dialogs.h>
#include <platform/Localization.h>
#include <spy/projects/SpyProjectStore.h>

#include <utility>

namespace {

constexpr int kIdColumn = 0;
constexpr int kNameColumn = 1;

QString text(const char *key, const QString &defaultText)
{
    return platform::LocalizedText(QStringLiteral("ProjectsList.") + QLatin1String(key), defaultText);
}

void tell(const QString &message, const QString &explanation, QWidget *parent)
{
    platform::Dialogs::messageBox(message, explanation, platform::Dialogs::Icon::Stop, QStringLiteral("OK"), {}, parent);
}

} // namespace

QString ProjectsList::kCannotFindDatabase()
{
    return text("kCannotFindDatabase", QStringLiteral("Cannot find database file."));
}

QString ProjectsList::kCannotFindDatabaseExplanation()
{
    return text("kCannotFindDatabaseExplanation", QStringLiteral("Your database file can no longer be found."));
}

ProjectsList::ProjectsList(QWidget *parent) : MegaListbox(parent)
{
    setColumnCount(2);
    setColumnWidths(QStringLiteral("20"));
    setHeading(kIdColumn, QStringLiteral(" "));
    setHeading(kNameColumn, text("kProjects", QStringLiteral("Projects")));
}

ProjectsList::~ProjectsList()
{
    // Here, while this class's Close is still the one that runs: the order is saved once.
    runClose();
}

SpyProjectStore ProjectsList::store() const
{
    return SpyProjectStore(DBGlobals::MyDB());
}

void ProjectsList::Open()
{
    MegaListbox::Open();
    for (SpyProject &project : store().Load())
        AddProject(project.name, std::move(project.db), project.id, project.file);
}

void ProjectsList::Close()
{
    saveOrder();
    // The rows' databases go with them unless a spy window holds one. No selection change is raised: the
    // owner may be half destroyed by now.
    NoChange = true;
    DeleteAllRows();
    MegaListbox::Close();
}

void ProjectsList::saveOrder()
{
    QList<qint64> ids;
    ids.reserve(ListCount());
    for (int row = 0; row < ListCount(); ++row)
        ids << GetProjectId(row);
    if (!ids.isEmpty())
        store().SaveOrder(ids);
}

bool ProjectsList::DragReorderRows(int newPosition, int parentRow)
{
    const bool refused = MegaListbox::DragReorderRows(newPosition, parentRow);
    m_reordered = m_reordered || !refused;
    return refused;
}

void ProjectsList::MouseUp(int x, int y)
{
    MegaListbox::MouseUp(x, y); // the list has moved the row by now
    if (std::exchange(m_reordered, false))
        saveOrder();
}

void ProjectsList::AddProject(const QString &name, std::shared_ptr<DBAnalyze> db, qint64 id, const platform::FolderItem &file)
{
    AddRow(QStringList{QString(), name});
    const int row = LastIndex();
    setCellTag(row, kIdColumn, id);
    setCellTag(row, kNameColumn, QVariant::fromValue(ProjectDBTag{std::move(db), file}));
}

bool ProjectsList::NewProject()
{
    SpyProjectStore::Creation made = store().Create();
    switch (made.outcome) {
    case SpyProjectStore::Outcome::Created:
        AddProject(made.project.name, std::move(made.project.db), made.project.id);
        return true;
    case SpyProjectStore::Outcome::NoProductFolder:
        break; // told by the folder's maker
    case SpyProjectStore::Outcome::FolderFailed:
        tell(text("kCouldNotCreateFolder", QStringLiteral("Could not create a folder in your Application Support folder.")),
             FileCommands::GetFileSystemErrorMsg(made.fileError), QWidget::window());
        break;
    case SpyProjectStore::Outcome::DatabaseFailed:
        tell(text("kUnableToCreateDatabase", QStringLiteral("Unable to create database")), {}, QWidget::window());
        break;
    case SpyProjectStore::Outcome::NotRegistered:
        tell(text("kUnableToCreateDatabase", QStringLiteral("Unable to create database")),
             text("kNotRegistered", QStringLiteral("The project could not be added to your list of projects.")),
             QWidget::window());
        break;
    }
    return false;
}

void ProjectsList::CellAction(int row, int column)
{
    if (preventCellAction || column != kNameColumn)
        return;
    const qint64 id = GetProjectId(row);
    if (id < 0)
        return;
    const SpyProjectStore projects = store();
    if (!projects.Rename(id, Cell(row, kNameColumn)))
        setCell(row, kNameColumn, projects.StoredName(id));
}

void ProjectsList::RemoveProject(int row)
{
    if (row < 0 || row >= ListCount())
        return;
    if (!store().Remove(GetProjectId(row))) {
        tell(text("kUnableToDelete", QStringLiteral("Unable to delete your project.")), {}, QWidget::window());
        return;
    }
    RemoveSingleRow(row);
}

qint64 ProjectsList::GetProjectId(int row) const
{
    if (row < 0 || row >= ListCount())
        return -1;
    bool ok = false;
    const qint64 id = CellTag(row, kIdColumn).toLongLong(&ok);
    return ok ? id : -1;
}

std::shared_ptr<DBAnalyze> ProjectsList::GetDB(int row) const
{
    if (row < 0 || row >= ListCount())
        return nullptr;
    const QVariant tag = CellTag(row, kNameColumn);
    return tag.canConvert<ProjectDBTag>() ? tag.value<ProjectDBTag>().db : nullptr;
}

platform::FolderItem ProjectsList::existingFile(int row)
{
    const std::shared_ptr<DBAnalyze> db = GetDB(row);
    if (!db)
        return {};
    const platform::FolderItem registered = CellTag(row, kNameColumn).value<ProjectDBTag>().file;
    if (db->DataBaseFile().isNull() && !registered.isNull() && registered.Exists()) {
        // There but not opened when the list loaded: opened now if it has been mended since.
        const ProjectFileCheck::Problem problem = SpyProjectStore::OpenOn(*db, registered);
        if (problem != ProjectFileCheck::Problem::None && problem != ProjectFileCheck::Problem::InUse) {
            tell(ProjectFileCheck::Headline(), ProjectFileCheck::Explanation(problem, registered.NativePath()),
                 QWidget::window());
            return {};
        }
    }
    // A file deleted since the list opened counts as missing too: the spy window must not work on it.
    const platform::FolderItem file = db->DataBaseFile();
    if (!file.isNull() && file.Exists())
        return file;
    tell(kCannotFindDatabase(), kCannotFindDatabaseExplanation(), QWidget::window());
    return {};
}

QString ProjectsList::GetProjectPath(int row)
{
    const platform::FolderItem file = existingFile(row);
    return file.isNull() ? QString() : file.URLPath();
}

platform::FolderItem ProjectsList::GetProjectFile(int row)
{
    return existingFile(row);
}
