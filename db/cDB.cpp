#include "cDB.h"

#include <foundation/AppIdentity.h>
#include <foundation/FileCommands.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/kCommonStrings.h>
#include <platform/DatabaseRecord.h>
#include <platform/Dialogs.h>
#include <platform/FileLock.h>
#include <platform/Localization.h>
#include <platform/RecordSet.h>
#include <platform/SafeFile.h>
#include <platform/SQLiteDatabase.h>
#include <platform/SpecialFolder.h>
#include <platform/Thread.h>
#include <platform/sqlnames.h>
#include <platform/text.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

namespace {

constexpr int kDiskIOError = 10;  // SQLITE_IOERR
constexpr int kDiskFull = 13;     // SQLITE_FULL
constexpr int kNotADatabase = 26; // SQLITE_NOTADB
constexpr int kMisuse = 21;       // SQLITE_MISUSE: a statement on an object without a connection

std::function<void()> &quitHandler()
{
    static std::function<void()> handler;
    return handler;
}

QString lineBreaks()
{
    return platform::EndOfLine() + platform::EndOfLine();
}

QString shownSQL(const QString &sql)
{
    // A failing page insert can carry a whole page source; the log also goes into crash reports.
    return sql.left(cDB::kShownSQLLength);
}

} // namespace

cDB::cDB() = default;

cDB::~cDB()
{
    endOfLife();
}

void cDB::endOfLife()
{
    // The last chance: what a full disk keeps from the file now is lost with the object (the failure told once).
    Destructor();
    m_destructed = true;
}

QString cDB::LongVersion()
{
    return AppIdentity::LongVersion();
}

void cDB::setQuitHandler(std::function<void()> handler)
{
    quitHandler() = std::move(handler);
}

void cDB::requestQuit()
{
    if (quitHandler()) {
        quitHandler()();
        return;
    }
    // Queued, so that a call made before the event loop runs still ends the application.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void cDB::showMessage(const QString &text)
{
    const QString separator = lineBreaks();
    const int at = int(text.indexOf(separator));
    if (at < 0)
        platform::Dialogs::messageBox(text);
    else
        platform::Dialogs::messageBox(text.left(at), text.mid(at + separator.size()));
}

// --- Options ---

void cDB::AddOption(const QString &key, const QString &value)
{
    if (!m_siteOptions)
        m_siteOptions.emplace();
    if (key.isEmpty())
        return;
    if (value.isEmpty()) {
        if (m_siteOptions->HasKey(key)) {
            m_siteOptions->Remove(key);
            m_optionsChanged = true;
        }
        return;
    }
    if (m_siteOptions->HasKey(key) && m_siteOptions->Value(key).toString() == value)
        return;
    m_siteOptions->Value(key, value);
    m_optionsChanged = true;
}

QString cDB::GetOption(const QString &key) const
{
    if (!m_siteOptions || !m_siteOptions->HasKey(key))
        return {};
    return m_siteOptions->Value(key).toString();
}

void cDB::ReadOptionsFromDB()
{
    const bool inhibit = m_inHibitMsgBox;
    m_inHibitMsgBox = true;
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT key,keyvalue FROM options"));
    m_inHibitMsgBox = inhibit;
    if (!m_linksDb || m_linksDb->Error()) {
        DisplayError();
        return;
    }
    if (!rs)
        return;
    if (!m_siteOptions)
        m_siteOptions.emplace();
    // Read into nothing of its own, memory is what the file holds; otherwise what memory held stays to be written.
    if (m_siteOptions->Count() == 0)
        m_optionsChanged = false;
    for (; !rs->Eof(); rs->MoveNext()) {
        m_siteOptions->Value(rs->IdxField(1).StringValue(), rs->IdxField(2).StringValue());
        platform::Thread::YieldToNext();
    }
    m_lastErrorCode = 0;
}

void cDB::WriteOptionsToDB()
{
    if (m_preventDBWriting || !m_linksDb || !m_siteOptions)
        return;
    // Options the file holds already are not written again: a release of an unchanged project would
    // otherwise rewrite (and sync) its file. What is pending is committed all the same.
    if (!m_optionsChanged) {
        if (m_linksDb->IsConnected())
            CommitDB();
        return;
    }
    DBConnect();
    if (m_lastErrorCode != 0)
        return;
    // A failed commit (told) keeps the changes pending: the options wait for the next write.
    if (!CommitDB())
        return;
    if (!BeginTransaction())
        return;
    if (!SQLExecute(QStringLiteral("DELETE FROM options"))) {
        // Already reported by SQLExecute; the rollback must not clear the recorded failure.
        const int failure = m_lastErrorCode;
        RollBackDB();
        m_lastErrorCode = failure;
        return;
    }
    const int count = m_siteOptions->Count();
    for (int i = 0; i < count; ++i) {
        const QString key = m_siteOptions->Key(i);
        if (!key.isEmpty()
            && !SQLExecute(QStringLiteral("INSERT INTO options (key, keyvalue) VALUES (?, ?)"),
                           {key, m_siteOptions->ValueAt(i).toString()}))
            break;
        platform::Thread::YieldToNext();
    }
    if (m_lastErrorCode != 0) {
        const int failure = m_lastErrorCode;
        RollBackDB();
        m_lastErrorCode = failure;
        return;
    }
    WriteDB();
    if (m_lastErrorCode == 0)
        m_optionsChanged = false;
}

// --- Files and connection ---

void cDB::NewDB(const QString &name, const platform::FolderItem &folder)
{
    m_linksDb = std::make_unique<platform::SQLiteDatabase>();
    // A nil folder or a name that is no file name gives no file, which then cannot be created.
    const platform::FolderItem file = folder.isNull() ? platform::FolderItem() : folder.Child(name);
    m_dataBaseFile = file;
    m_linksDb->SetDatabaseFile(file.isNull() ? QString() : file.NativePath());
    m_linksDb->SetDatabaseName(name);

    if (FileCommands::FileIsOK(file)) {
        DBConnect();
        if (m_lastErrorCode == 0)
            versionCheck();
        return;
    }
    if (file.isNull()) {
        if (!m_inHibitMsgBox)
            showMessage(kCouldNotCreateDatabaseFile());
        m_lastErrorCode = -1;
        return;
    }
    if (!createWhole(file.NativePath()))
        return;
    DBConnect();
    if (m_lastErrorCode == 0)
        versionCheck();
}

namespace {

constexpr char kScratchPrefix[] = ".orvanta-new-";

// A hidden name beside the file that nothing lists or opens: the prefix and random letters.
QString scratchPathBeside(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    for (;;) {
        const QString candidate = folder + u'/' + QLatin1String(kScratchPrefix)
                                  + QString::number(QRandomGenerator::global()->generate64(), 36);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Renames without replacing anything that appeared at the name meanwhile, then syncs the folder so the
// name lasts. 0 or the errno.
int renameIntoPlace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // A file system without the flag: a hard link refuses an existing name as well; one without hard
        // links (FAT) gets a plain rename after a look at the name.
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
        } else if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
            return errno;
        } else if (QFileInfo::exists(to)) {
            return EEXIST;
        } else if (::rename(source.constData(), target.constData()) != 0) {
            return errno;
        }
    }
    const int folder = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

// The hidden name scratchPathBeside makes: the prefix and a random 64-bit number in base 36, nothing else.
bool isScratchName(const QString &name)
{
    const qsizetype prefix = qsizetype(sizeof kScratchPrefix - 1);
    if (!name.startsWith(QLatin1String(kScratchPrefix)) || name.size() == prefix || name.size() > prefix + 13)
        return false;
    for (qsizetype i = prefix; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z')))
            return false;
    }
    return true;
}

// Removes the hidden files of creations that a kill ended, beside the files of the folder. Only what a
// creation of ours leaves: a file of the exact hidden name, owned by this user, begun as a database, at
// least ten minutes old (a creation takes a moment) and not held by a creation under way (each holds its
// own). Anything else of a like name is the user's or another program's, and stays.
void sweepEndedCreations(const QString &folder)
{
    const QDir dir(folder);
    const qint64 old = QDateTime::currentSecsSinceEpoch() - 600;
    static constexpr char kHeader[] = "SQLite format 3"; // with its zero, the first 16 bytes of a database
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral(".orvanta-new-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isScratchName(info.fileName()))
            continue;
        const QByteArray native = QFile::encodeName(info.absoluteFilePath());
        // Not a link (a creation makes none), and never blocking on a FIFO. For writing: the creation
        // lock needs it. Closed again at once: no connection of this process has an unheld scratch file
        // open, so no POSIX lock of SQLite's goes with the descriptor.
        const int fd = ::open(native.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened {};
        char header[sizeof kHeader] = {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid()
            && opened.st_mtime <= old && ::pread(fd, header, sizeof header, 0) == qint64(sizeof header)
            && std::equal(header, header + sizeof header, kHeader)
            && platform::FileLock::LockDescriptor(fd) == platform::FileLock::Result::Held) {
            struct stat named {};
            if (::lstat(native.constData(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
                ::unlink(native.constData());
                QFile::remove(info.absoluteFilePath() + QStringLiteral("-journal"));
            }
        }
        ::close(fd);
    }
}

} // namespace

bool cDB::createWhole(const QString &path)
{
    // Made whole under a hidden name beside the file and renamed into place: a kill, a failed write or a
    // full disk leaves no half-made file under the name, which every later open would refuse.
    const QString scratch = scratchPathBeside(path);
    m_firstFailureCode = 0;
    m_firstFailureMessage.clear();
    platform::FileLock creating; // keeps a later creation's sweep off the hidden file
    const auto discard = [&] {
        m_linksDb->Close();
        creating.discard();
        QFile::remove(scratch);
        QFile::remove(scratch + QStringLiteral("-journal"));
        m_linksDb->SetDatabaseFile(path);
    };
    sweepEndedCreations(QFileInfo(path).absolutePath());
    m_linksDb->SetDatabaseFile(scratch);
    if (!m_linksDb->CreateDatabaseFile()) {
        m_creationFailure = m_linksDb->ErrorMessage();
        discard();
        if (!m_inHibitMsgBox)
            showMessage(kCouldNotCreateDatabaseFile());
        m_lastErrorCode = -1;
        return false;
    }
    creating = platform::FileLock(scratch);
    // One message for the whole creation, however many of its statements fail.
    const bool inhibit = m_inHibitMsgBox;
    m_inHibitMsgBox = true;
    const int failuresBefore = m_failures;
    CreateTables();
    SQLExecute(QStringLiteral("CREATE TABLE options (_rowid INTEGER PRIMARY KEY, key varchar, keyvalue varchar)"));
    if (m_failures == failuresBefore) {
        AddOption(QStringLiteral("version"), LongVersion());
        DBOpened();
        VersionUpdated();
        CommitDB();
        // The options go in before the file has its name, the version among them (without it the first
        // open would run the upgrade steps), and whatever the caller set beforehand (a project's domain).
        m_optionsChanged = true;
        WriteOptionsToDB();
    }
    m_inHibitMsgBox = inhibit;
    int failure = m_failures == failuresBefore ? 0 : (m_firstFailureCode != 0 ? m_firstFailureCode : -1);
    if (failure == 0) {
        m_linksDb->Close();
        if (const int error = renameIntoPlace(scratch, path); error != 0) {
            m_firstFailureMessage = platform::describeSystemError(error);
            failure = -1;
        }
    }
    if (failure != 0) {
        m_creationFailure = m_firstFailureMessage;
        discard();
        m_lastErrorCode = failure;
        if (!m_inHibitMsgBox)
            showMessage(kCouldNotCreateDatabaseFile() + lineBreaks() + m_creationFailure);
        return false;
    }
    m_linksDb->SetDatabaseFile(path);
    m_creationFailure.clear();
    return true;
}

void cDB::NewDB(const platform::FolderItem &file)
{
    if (!FileCommands::FileIsOK(file))
        return;
    m_linksDb = std::make_unique<platform::SQLiteDatabase>();
    m_linksDb->SetDatabaseFile(file.NativePath());
    m_linksDb->SetDatabaseName(file.Name());
    m_dataBaseFile = file;
    DBConnect();
    if (m_lastErrorCode == 0)
        versionCheck();
}

void cDB::versionCheck()
{
    ReadOptionsFromDB();
    if (GetOption(QStringLiteral("version")) != LongVersion()) {
        VersionUpdated();
        AddOption(QStringLiteral("version"), LongVersion());
        WriteOptionsToDB();
    }
    DBOpened();
}

void cDB::DBConnect()
{
    if (!m_linksDb) {
        showMessage(kUnableToWriteToDatabase() + lineBreaks() + kTheDatabaseCouldNotBeOpened());
        return;
    }
    if (m_linksDb->Connect()) {
        m_lastErrorCode = 0;
        return;
    }
    if (m_linksDb->ErrorCode() == kNotADatabase) {
        m_lastErrorCode = kNotADatabase;
        showMessage(kDBError() + lineBreaks() + kLoadDBError());
        return;
    }
    DisplayError();
}

bool cDB::DatabaseExists() const
{
    return m_linksDb != nullptr;
}

// --- Statements and failures ---

bool cDB::SQLExecute(const QString &sql, const QVariantList &binds)
{
    return execute(sql, binds, true);
}

bool cDB::execute(const QString &sql, const QVariantList &binds, bool mayRetry)
{
    m_currentSQL = sql;
    if (!m_linksDb) {
        m_lastErrorCode = kMisuse;
        RuntimeExceptionPlus::DebugLog(QStringLiteral("No database connection for: ") + shownSQL(sql));
        return false;
    }
    m_linksDb->SQLExecute(sql, binds);
    // A disk I/O error while the file is still there is often passing (a network volume waking):
    // reconnect and try once more, then report.
    if (mayRetry && m_linksDb->ErrorCode() == kDiskIOError && FileCommands::FileIsOK(m_dataBaseFile)) {
        m_linksDb->Close();
        DBConnect();
        return execute(sql, binds, false);
    }
    DisplayError();
    return m_lastErrorCode == 0;
}

std::unique_ptr<platform::RecordSet> cDB::SQLSelect(const QString &sql, const QVariantList &binds)
{
    return select(sql, binds, true);
}

std::unique_ptr<platform::RecordSet> cDB::select(const QString &sql, const QVariantList &binds, bool mayRetry)
{
    m_currentSQL = sql;
    if (!m_linksDb) {
        m_lastErrorCode = kMisuse;
        RuntimeExceptionPlus::DebugLog(QStringLiteral("No database connection for: ") + shownSQL(sql));
        return {};
    }
    std::unique_ptr<platform::RecordSet> rs = m_linksDb->SQLSelect(sql, binds);
    if (mayRetry && m_linksDb->ErrorCode() == kDiskIOError && FileCommands::FileIsOK(m_dataBaseFile)) {
        m_linksDb->Close();
        DBConnect();
        return select(sql, binds, false);
    }
    DisplayError();
    return rs;
}

void cDB::DisplayError(const QString &context)
{
    Q_UNUSED(context);
    if (!m_linksDb)
        return;
    reportFailure(m_linksDb->ErrorCode(), m_linksDb->ErrorMessage(), m_currentSQL);
}

void cDB::reportFailure(int errorCode, const QString &message, const QString &failedSQL)
{
    m_lastErrorCode = errorCode;
    if (errorCode == 0)
        return;
    const QString code = QString::number(m_lastErrorCode);
    m_lastFailure = message;
    ++m_failures;
    if (m_firstFailureCode == 0) {
        m_firstFailureCode = m_lastErrorCode;
        m_firstFailureMessage = message;
    }
    const QString sql = shownSQL(failedSQL);
    if (!m_inHibitMsgBox) {
        // A disk error is told as what it is: the file being gone is only one of its causes.
        if (m_lastErrorCode == kDiskFull) {
            showMessage(kDBError() + lineBreaks() + message + lineBreaks() + QStringLiteral("Error: ") + code
                        + QStringLiteral(" The function could not be completed because the disk is full. Free some "
                                         "space on the disk, then try again."));
        } else if (m_lastErrorCode == kDiskIOError && !m_dataBaseFile.isNull() && !FileCommands::FileIsOK(m_dataBaseFile)) {
            showMessage(kDBError() + lineBreaks() + message + lineBreaks() + QStringLiteral("Error: ") + code
                        + QStringLiteral(" The function could not be completed because the database file could "
                                         "not be found. You should close and re-open your project to continue."));
        } else if (m_lastErrorCode == kDiskIOError) {
            showMessage(kDBError() + lineBreaks() + message + lineBreaks() + QStringLiteral("Error: ") + code
                        + QStringLiteral(" The function could not be completed because reading or writing the "
                                         "database file failed (input/output error). Check the disk, then close "
                                         "and re-open your project to continue."));
        } else {
            showMessage(kDBError() + lineBreaks() + message + lineBreaks() + QStringLiteral("Error: ") + code
                        + QLatin1Char(' ') + message + lineBreaks() + QLatin1Char('\'') + sql + QLatin1Char('\''));
        }
    }
    RuntimeExceptionPlus::DebugLog(kDBError() + lineBreaks() + message + lineBreaks() + QStringLiteral("Error: ") + code
                                   + QLatin1Char(' ') + message + lineBreaks() + sql);
    if (!m_dataBaseFile.isNull())
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Database Error for DB: ") + m_dataBaseFile.URLPath());
}

void cDB::MSGError(const QString &headline, const QString &detail)
{
    if (m_lastErrorCode == 0)
        return;
    QString text = detail;
    if (text.isEmpty() && m_linksDb)
        text = m_linksDb->ErrorMessage();
    showMessage(headline + lineBreaks() + text);
}

void cDB::InsertRecord(const QString &table, const platform::DatabaseRecord &record)
{
    if (!m_linksDb) {
        m_lastErrorCode = kMisuse;
        return;
    }
    m_linksDb->InsertRecord(table, record);
    DisplayError();
}

qint64 cDB::LastRowID() const
{
    return m_linksDb ? m_linksDb->LastRowID() : 0;
}

// --- Commit, close and transactions ---

bool cDB::CommitDB()
{
    if (!m_linksDb || !m_linksDb->IsConnected())
        return true;
    // Only a commit of changes takes the file's exclusive lock; with nothing pending no reader is stopped.
    const bool pending = m_linksDb->InTransaction();
    if (pending)
        tellCommitObservers(true);
    const bool committed = m_linksDb->Commit();
    if (pending)
        tellCommitObservers(false);
    // A failed commit keeps the changes pending, unwritten: report it rather than let it pass as saved.
    if (!committed) {
        m_currentSQL = QStringLiteral("COMMIT");
        DisplayError();
        return false;
    }
    return true;
}

bool cDB::HasPendingChanges() const
{
    return m_linksDb && m_linksDb->IsConnected() && m_linksDb->InTransaction();
}

void cDB::observeCommits(const std::shared_ptr<CommitObserver> &observer)
{
    if (observer)
        m_commitObservers.push_back(observer);
}

void cDB::tellCommitObservers(bool before)
{
    std::erase_if(m_commitObservers, [](const std::weak_ptr<CommitObserver> &kept) { return kept.expired(); });
    // A copy: an observer may add another.
    const std::vector<std::weak_ptr<CommitObserver>> observers = m_commitObservers;
    for (const std::weak_ptr<CommitObserver> &kept : observers)
        if (const std::shared_ptr<CommitObserver> observer = kept.lock(); observer && *observer)
            (*observer)(before);
}

void cDB::WriteDB()
{
    CommitDB();
    SetFileType();
}

bool cDB::CloseDB()
{
    if (!m_linksDb)
        return true;
    // Closing with changes that a failed commit kept pending would lose them: the connection stays open with them
    // (the failure is told), for the next commit or close once the file can take them.
    if (!CommitDB() && HasPendingChanges())
        return false;
    m_linksDb->Close();
    return true;
}

void cDB::CommitForGood()
{
    const bool inhibit = m_inHibitMsgBox;
    m_inHibitMsgBox = true;
    // A failure on the way may have lost them already, the connection unable to keep them: logged the same.
    const quint64 lostBefore = m_linksDb ? m_linksDb->PendingChangesLost() : 0;
    const bool written = WriteForClose();
    const QString why = m_lastFailure;
    if (!written) {
        RollBackDB();
        m_optionsChanged = false;
    }
    if (!written || (m_linksDb && m_linksDb->PendingChangesLost() != lostBefore))
        RuntimeExceptionPlus::DebugLog(QStringLiteral("The project's pending changes could not be written and are lost (")
                                       + why + QStringLiteral("): ") + m_dataBaseFile.NativePath());
    m_inHibitMsgBox = inhibit;
}

void cDB::RollBackDB()
{
    if (m_linksDb && m_linksDb->IsConnected())
        m_linksDb->Rollback();
}

void cDB::SaveDB()
{
    WriteOptionsToDB();
    WriteDB();
    CloseDB();
}

bool cDB::WriteForClose()
{
    WriteOptionsToDB();
    if (m_optionsChanged && !m_preventDBWriting && m_lastErrorCode == kDiskFull)
        return false;
    return CommitDB() || !HasPendingChanges();
}

bool cDB::Destructor()
{
    if (m_destructed)
        return true;
    // A close that could not write runs again at the next call, which may write it all.
    if (!WriteForClose())
        return false;
    m_destructed = CloseDB();
    return m_destructed;
}

namespace {

// The connection's row changes so far and its schema version, as one text.
QString changeMark(platform::SQLiteDatabase &connection)
{
    std::unique_ptr<platform::RecordSet> rs = connection.SQLSelect(
        QStringLiteral("SELECT total_changes()||' '||(SELECT schema_version FROM pragma_schema_version)"));
    if (!rs || connection.ErrorCode() != 0 || rs->RecordCount() < 1)
        return {};
    return rs->IdxField(1).StringValue();
}

} // namespace

cDB::ReadScope::ReadScope(cDB &db) : m_db(db)
{
    platform::SQLiteDatabase *connection = db.m_linksDb.get();
    if (!connection || !connection->IsConnected() || connection->AutoCommit() || connection->InTransaction())
        return;
    // On the connection itself: a failure here only means the reads take their own locks. The mark
    // is read inside the transaction, so its read lock is the one the scope's reads go on with.
    if (!connection->SQLExecute(QStringLiteral("BEGIN")))
        return;
    m_changes = changeMark(*connection);
    m_begun = !m_changes.isEmpty();
    if (!m_begun)
        connection->SQLExecute(QStringLiteral("COMMIT"));
}

cDB::ReadScope::~ReadScope()
{
    platform::SQLiteDatabase *connection = m_db.m_linksDb.get();
    if (!m_begun || !connection || !connection->IsConnected() || !connection->InTransaction())
        return;
    if (changeMark(*connection) == m_changes)
        connection->SQLExecute(QStringLiteral("COMMIT"));
}

bool cDB::BeginTransaction()
{
    SQLExecute(QStringLiteral("BEGIN Transaction"));
    return m_lastErrorCode == 0;
}

bool cDB::beginSavepoint(const QString &name)
{
    if (!m_linksDb) {
        m_lastErrorCode = kMisuse;
        return false;
    }
    m_currentSQL = QStringLiteral("SAVEPOINT ") + platform::sqlName(name);
    if (!m_linksDb->SQLExecute(m_currentSQL)) {
        DisplayError();
        return false;
    }
    return true;
}

void cDB::endSavepoint(const QString &name, bool keep)
{
    if (!m_linksDb)
        return;
    if (!keep)
        m_linksDb->SQLExecute(QStringLiteral("ROLLBACK TO ") + platform::sqlName(name));
    m_linksDb->SQLExecute(QStringLiteral("RELEASE ") + platform::sqlName(name));
}

bool cDB::VacuumDB()
{
    CommitDB();
    // VACUUM rewrites the file under its exclusive lock, as a commit does.
    tellCommitObservers(true);
    const bool vacuumed = SQLExecute(QStringLiteral("VACUUM"));
    tellCommitObservers(false);
    if (!vacuumed) {
        // SQLExecute has reported it; one box is enough.
        const int failure = m_lastErrorCode;
        RollBackDB();
        m_lastErrorCode = failure;
        return false;
    }
    CommitDB();
    return true;
}

// --- Databases in Application Support ---

void cDB::CreateSupportDB(const QString &name)
{
    const QString cannotMake = kCommonStrings::kUnableToCreateDatabase() + lineBreaks()
        + kCommonStrings::kUnableToMakeDatabaseMSG();
    const platform::FolderItem support = platform::SpecialFolder::ApplicationSupport();
    if (support.isNull() || !support.Exists()) {
        showMessage(cannotMake);
        requestQuit();
        return;
    }
    platform::FolderItem folder = support.Child(name);
    if (folder.isNull()) {
        showMessage(cannotMake);
        requestQuit();
        return;
    }
    if (!folder.Exists()) {
        folder.CreateAsFolder();
        if (folder.LastErrorCode() != 0) {
            showMessage(cannotMake + lineBreaks() + FileCommands::GetFileSystemError(folder.LastErrorCode()));
            requestQuit();
            return;
        }
    }
    if (!folder.Exists()) {
        showMessage(cannotMake);
        requestQuit();
        return;
    }
    NewDB(name, folder);
}

bool cDB::CreateDBinApplicationSupport(const QString &folderName, const QString &fileName)
{
    const platform::FolderItem support = platform::SpecialFolder::ApplicationSupport();
    if (support.isNull() || !support.Exists())
        return false;
    platform::FolderItem folder = support.Child(folderName);
    if (folder.isNull())
        return false;
    if (!folder.Exists() && (!folder.CreateAsFolder() || !folder.Exists()))
        return false;
    NewDB(fileName, folder);
    return m_lastErrorCode == 0;
}

// --- Texts ---

QString cDB::kDBError(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("cDB.kDBError"), QStringLiteral("An error occurred during the operation."), language);
}

QString cDB::kLoadDBError(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("cDB.kLoadDBError"),
                                   QStringLiteral("The Project File Could not be opened because it is not the correct format"),
                                   language);
}

QString cDB::kDBCantLoadOptions(const QString &language)
{
    return platform::LocalizedText(
        QStringLiteral("cDB.kDBCantLoadOptions"),
        QStringLiteral("Could not connect to the database. Your project file may have become corrupt. This project file "
                       "can not be opened. Use the New command from under the File menu to create a new project."),
        language);
}

QString cDB::kCouldNotCreateDatabaseFile(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("cDB.kCouldNotCreateDatabaseFile"), QStringLiteral("Could not Create Database File"), language);
}

QString cDB::kUnableToWriteToDatabase(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("cDB.kUnableToWriteToDatabase"), QStringLiteral("Unable to write to database"), language);
}

QString cDB::kTheDatabaseCouldNotBeOpened(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("cDB.kTheDatabaseCouldNotBeOpened"), QStringLiteral("The database could not be opened."), language);
}

QString cDB::kTheTableDoesNotExistInTheDatabase(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("cDB.kTheTableDoesNotExistInTheDatabase"),
                                   QStringLiteral("The table does not exist in the database"), language);
}

QString cDB::kTableNameDoesntExistMsg(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("cDB.kTableNameDoesntExistMsg"),
                                   QStringLiteral("The table '[^0]' does not exist in the database."), language);
}
