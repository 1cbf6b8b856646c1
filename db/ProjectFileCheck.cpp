#include "ProjectFileCheck.h"

#include "DBAnalyze.h"

#include <platform/FileLock.h>
#include <platform/Localization.h>
#include <platform/SQLiteDatabase.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace ProjectFileCheck {

namespace {

constexpr int kBusy = 5;      // SQLITE_BUSY
constexpr int kLocked = 6;    // SQLITE_LOCKED
constexpr int kReadOnly = 8;  // SQLITE_READONLY
constexpr int kCorrupt = 11;  // SQLITE_CORRUPT
constexpr int kCantOpen = 14; // SQLITE_CANTOPEN
constexpr int kNotADb = 26;   // SQLITE_NOTADB

Problem fromSQLite(int code)
{
    switch (code) {
    case kBusy:
    case kLocked:
        return Problem::InUse;
    case kReadOnly:
        return Problem::ReadOnlyFile;
    case kCorrupt:
    case kNotADb:
        return Problem::Damaged;
    default:
        return Problem::Unreadable;
    }
}

QString text(const char *key, const char *english)
{
    return platform::LocalizedText(QStringLiteral("ProjectFileCheck.") + QLatin1String(key), QString::fromUtf8(english));
}

} // namespace

Problem Check(const platform::FolderItem &file)
{
    if (file.isNull())
        return Problem::Missing;
    const QString path = file.NativePath();
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Problem::Missing : Problem::Unreadable;
    if (!S_ISREG(info.st_mode))
        return Problem::NotAFile;
    if (platform::FileLock::HeldElsewhere(path))
        return Problem::InUse;
    if (::access(native.constData(), R_OK) != 0)
        return Problem::Unreadable;
    if (::access(native.constData(), W_OK) != 0)
        return errno == EROFS ? Problem::ReadOnlyFolder : Problem::ReadOnlyFile;
    if (::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK | X_OK) != 0)
        return Problem::ReadOnlyFolder;

    platform::SQLiteDatabase db;
    db.SetDatabaseFile(path);
    if (!db.Connect()) {
        if (db.ErrorCode() == kCantOpen && info.st_size == 0)
            return Problem::Incomplete;
        return fromSQLite(db.ErrorCode());
    }
    const QStringList tables = db.TableNames();
    if (db.Error())
        return fromSQLite(db.ErrorCode());
    // The options come last at creation; a file without them, or without any table of the schema, is
    // one whose creation stopped (an empty file included: SQLite reads it as a database of nothing).
    if (!tables.contains(QStringLiteral("options"), Qt::CaseInsensitive))
        return Problem::Incomplete;
    for (const QString &table : DBAnalyze::TableNames())
        if (!tables.contains(table, Qt::CaseInsensitive))
            return Problem::Incomplete;
    return Problem::None;
}

QString Headline()
{
    return text("kHeadline", "The project file could not be opened.");
}

QString Explanation(Problem problem, const QString &path)
{
    QString explanation;
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::Missing:
        explanation = text("kMissing", "\u201C%1\u201D does not exist.");
        break;
    case Problem::NotAFile:
        explanation = text("kNotAFile", "\u201C%1\u201D is a folder, not a project file.");
        break;
    case Problem::Unreadable:
        explanation = text("kUnreadable", "\u201C%1\u201D cannot be read: you may not have permission to read it, or "
                                          "the disk did not answer.");
        break;
    case Problem::ReadOnlyFile:
        explanation = text("kReadOnlyFile", "\u201C%1\u201D is read-only. Orvanta writes to a project as you work: "
                                            "make the file writable, or copy it into a folder of yours.");
        break;
    case Problem::ReadOnlyFolder:
        explanation = text("kReadOnlyFolder", "The folder of \u201C%1\u201D is read-only. Orvanta keeps a journal "
                                              "beside a project while it writes, so the folder must be writable too.");
        break;
    case Problem::InUse:
        explanation = text("kInUse", "\u201C%1\u201D is locked: another program or another account has it "
                                     "open. Close it there first.");
        break;
    case Problem::Damaged:
        explanation = text("kDamaged", "\u201C%1\u201D is damaged, or it is not an Orvanta project: it does not "
                                       "read as a project database.");
        break;
    case Problem::Incomplete:
        explanation = text("kIncomplete", "\u201C%1\u201D was never finished: its creation stopped part-way (the "
                                          "program was ended or the disk was full), so it holds no project. Delete it "
                                          "and make the project again.");
        break;
    }
    return explanation.arg(path);
}

} // namespace ProjectFileCheck
