/*
 * Finds, names, creates, renames and trashes project files, and reads one recorded value back out
 * of them. Create chains the naming steps: BaseNameForDomain makes a file name of the domain,
 * FreeFile turns that into an unused file, and DBAnalyze builds the database there. ReadSiteFolder
 * uses SQLite directly instead, with two deleters that release its handles on every return path.
 * The functions share no state, and report failure through return values and optional out
 * parameters.
 */
#include "ProjectFiles.h"

#include <db/DBAnalyze.h>
#include <db/SavedReference.h>
#include <foundation/FileCommands.h>
#include <platform/SQLiteDatabase.h>

#include <QFile>

#include <sqlite3.h>

#include <memory>

namespace ProjectFiles {

namespace {

struct CloseDatabase
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

} // namespace

bool IsProjectItem(const QString &name, bool visible)
{
    return visible && !name.contains(QLatin1String("-journal"));
}

QList<platform::FolderItem> List(const platform::FolderItem &folder)
{
    QList<platform::FolderItem> files;
    if (!FileCommands::FileIsOK(folder))
        return files;
    const int count = folder.Count();
    // Items are numbered from 1, so the last index is the count itself.
    for (int i = 1; i <= count; ++i) {
        const QString name = folder.ItemName(i);
        // Hidden on Linux is a leading "."; the listing already has the name and kind, so only a link
        // costs a stat.
        if (!IsProjectItem(name, !name.startsWith(u'.')))
            continue;
        const platform::FolderItem::Kind kind = folder.ItemKind(i);
        const platform::FolderItem item = folder.Item(i);
        if (kind == platform::FolderItem::Kind::Folder || (kind == platform::FolderItem::Kind::Alias && item.IsFolder()))
            continue; // a folder is never a project database
        files << item;
    }
    return files;
}

QString BaseNameForDomain(const QString &domain)
{
    QString base;
    for (const QChar c : domain) {
        if (c == u'/')
            break;
        if (c == u'\\' || c.category() == QChar::Other_Control || c == QChar(0x7F))
            continue;
        base += c;
    }
    // The dots are cut after the loop, so dots that a dropped character had separated count as
    // leading too: ".\.a.example/shop" becomes "..a.example", then "a.example". A name that kept a
    // leading dot would also be passed over by List.
    qsizetype dots = 0;
    while (dots < base.size() && base.at(dots) == u'.')
        ++dots;
    return base.mid(dots);
}

platform::FolderItem FreeFile(const platform::FolderItem &folder, const QString &base)
{
    if (folder.isNull() || base.isEmpty())
        return {};
    const QString extension = QString::fromLatin1(kExtension);
    platform::FolderItem candidate = folder.Child(base + extension);
    // Ends as well when Child gives a nil item, which goes back to the caller; Create answers
    // NoName for it.
    for (qint64 k = 1; !candidate.isNull() && candidate.Exists(); ++k)
        candidate = folder.Child(base + QString::number(k) + extension);
    return candidate;
}

CreateResult Create(const platform::FolderItem &folder, const QString &domain, const platform::FolderItem &siteFolder,
                    platform::FolderItem &file, QString *why, const QString &fileName)
{
    const QString base = BaseNameForDomain(fileName.isEmpty() ? domain : fileName);
    if (base.isEmpty() || folder.isNull())
        return CreateResult::NoName;
    file = FreeFile(folder, base);
    if (file.isNull())
        return CreateResult::NoName;
    DBAnalyze db;
    db.setInHibitMsgBox(true); // the caller tells the user
    // In memory first, so the new file has them from its first moment: no project without its domain.
    db.SetWebsiteFolder(siteFolder); // a missing folder records nothing
    db.SetDomainName(domain);
    db.NewDB(file.Name(), folder);
    const bool created = db.LastErrorCode() == 0 && db.LinksDb() != nullptr && db.LinksDb()->IsConnected();
    if (!created && why != nullptr)
        *why = db.CreationFailure();
    // Written once: the close and the release would each write the same options again, every write a
    // commit with its syncs.
    db.setPreventDBWriting(true);
    db.CloseDB();
    return created ? CreateResult::Created : CreateResult::DatabaseFailed;
}

platform::FolderItem ReadSiteFolder(const platform::FolderItem &projectFile)
{
    if (!FileCommands::FileIsOK(projectFile) || projectFile.IsFolder())
        return {};
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(projectFile.NativePath()).constData(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before the result is tested: SQLite usually hands out a handle even when opening
    // fails, and that one must be closed too.
    const std::unique_ptr<sqlite3, CloseDatabase> db(raw);
    if (opened != SQLITE_OK)
        return {};
    sqlite3_busy_timeout(db.get(), platform::SQLiteDatabase::kDefaultBusyTimeout);
    // The options are a dictionary that ignores the case of its keys, and a later row wins.
    sqlite3_stmt *rawStatement = nullptr;
    // SQLite first reads the file here, so one that is no database, or has no options table, fails
    // now and gives nil. With "siteDir" at _rowid 3 and "SITEDIR" at 8, the row at 8 is read.
    if (sqlite3_prepare_v2(db.get(),
                           "SELECT keyvalue FROM options WHERE key = 'siteDir' COLLATE NOCASE ORDER BY _rowid DESC LIMIT 1",
                           -1, &rawStatement, nullptr)
        != SQLITE_OK)
        return {};
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(rawStatement);
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
    if (text == nullptr)
        return {};
    // The text belongs to the statement, so it is copied into a QString before the statement is
    // finalized. The length is asked after the text, and so counts its UTF-8 bytes.
    return SavedReference::Resolve(QString::fromUtf8(text, sqlite3_column_bytes(statement.get(), 0)));
}

bool IsFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(QChar(0));
}

bool Rename(platform::FolderItem &file, const QString &newName)
{
    if (!IsFileName(newName) || !FileCommands::FileIsOK(file))
        return false;
    // SetName refuses a name already present in the folder, as the file's own name is, so an
    // unchanged name is answered here as success.
    if (newName == file.Name())
        return true;
    return file.SetName(newName); // refuses a name that exists
}

TrashResult MoveToTrash(const platform::FolderItem &file, int *error)
{
    if (file.isNull() || !file.Exists())
        return TrashResult::Missing;
    if (file.IsFolder())
        return TrashResult::IsFolder;
    // The parameter is const, so the move is made on a copy, which then also holds the error code.
    platform::FolderItem moving = file;
    if (moving.MoveToTrash())
        return TrashResult::Trashed;
    if (error != nullptr)
        *error = moving.LastErrorCode();
    return TrashResult::Failed;
}

} // namespace ProjectFiles
