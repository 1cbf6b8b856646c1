#pragma once

#include <platform/Dictionary.h>
#include <platform/FolderItem.h>

#include <QString>
#include <QVariant>
#include <QList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class DatabaseRecord;
class RecordSet;
class SQLiteDatabase;
}

// The base class of every database object: owns one SQLite file (LinksDb), the options of table
// "options" (kept in memory until WriteOptionsToDB), and one way of recording and reporting failed
// statements: a message box unless inHibitMsgBox, two debug-log entries, and the SQLite result code in
// LastErrorCode. Nothing is thrown for a failed statement; callers read LastErrorCode or the Boolean.
//
// The connection works in explicit-commit mode: changes become permanent at CommitDB, WriteDB or
// CloseDB, and RollBackDB discards them. Values from outside go in as bound parameters (binds).
//
// Subclasses answer the events CreateTables, VersionUpdated, SetFileType and DBOpened. A subclass that
// handles SetFileType calls Destructor() in its own destructor, because the base destructor can no
// longer reach the subclass's handler. Used by one thread at a time; not copyable.
class cDB
{
public:
    // One read transaction over the reads of its lifetime on this connection, so that they share
    // one lock and one look at the file instead of taking them per SELECT (a page's judgement reads
    // some thirty times). Begins only in explicit-commit mode with nothing pending. At its end it
    // commits only when no statement changed a row or the schema meanwhile, so the commit ends a
    // read; a change made meanwhile (by code the reader yielded to) stays pending for CommitDB, as
    // it would have without the scope.
    class ReadScope
    {
    public:
        explicit ReadScope(cDB &db);
        ~ReadScope();
        ReadScope(const ReadScope &) = delete;
        ReadScope &operator=(const ReadScope &) = delete;

    private:
        cDB &m_db;
        QString m_changes; // total changes and schema version when it began
        bool m_begun = false;
    };

    cDB();
    virtual ~cDB();
    cDB(const cDB &) = delete;
    cDB &operator=(const cDB &) = delete;

    // Options in memory. An empty value removes the key; an empty key changes nothing.
    void AddOption(const QString &key, const QString &value);
    QString GetOption(const QString &key) const;

    // Commits, then closes the connection; a commit that fails with the changes kept pending (a full disk) leaves it
    // open with them, so that a later commit or close writes them: false then.
    bool CloseDB();
    // Opens the file of that name in the folder, or creates it when missing. A new file is made whole
    // (tables, the options in memory, the open steps) under a hidden name beside it and renamed into
    // place only then, so a failure or a kill on the way leaves no file under the name; a failure is
    // one message (none while inHibitMsgBox) and CreationFailure() says why.
    void NewDB(const QString &name, const platform::FolderItem &folder);
    // Why the last creation of a file failed ("the disk is full", SQLite's text); empty after success.
    QString CreationFailure() const { return m_creationFailure; }
    void DBConnect();
    // Records the connection's last outcome in LastErrorCode and reports a failure. The context is not shown.
    void DisplayError(const QString &context = {});
    // Records an outcome that did not come from the connection (code 0: success) as DisplayError records the
    // connection's: LastErrorCode, the failure counts, the box unless inHibitMsgBox, the debug log.
    void reportFailure(int code, const QString &message, const QString &sql);
    // Opens an existing file; does nothing at all when it is missing (never creates one).
    void NewDB(const platform::FolderItem &file);
    void ReadOptionsFromDB();
    // Writes the options in memory over the file's, when they changed since they were read or written.
    void WriteOptionsToDB();
    // Both return LastErrorCode() == 0 (SQLExecute) or the record set (null on failure).
    bool SQLExecute(const QString &sql, const QVariantList &binds = {});
    std::unique_ptr<platform::RecordSet> SQLSelect(const QString &sql, const QVariantList &binds = {});
    // Commits, then raises SetFileType.
    void WriteDB();
    void InsertRecord(const QString &table, const platform::DatabaseRecord &record);
    qint64 LastRowID() const;
    // A box about the last recorded failure; nothing when LastErrorCode is 0.
    void MSGError(const QString &headline, const QString &detail);
    // What a close writes (the options, the pending changes), committed. False (the failure told) when a full disk
    // kept it from the file: the changes stay pending and the options in memory, for a later close.
    bool WriteForClose();
    // Whether the last statement met a full disk (SQLITE_FULL): trying again once there is room may write it.
    bool DiskWasFull() const { return m_lastErrorCode == 13; }
    // WriteForClose, then CloseDB; runs until its close succeeded, at the latest when the object is destroyed.
    // False (the failure told) while the connection stays open with what it could not write.
    bool Destructor();
    // For an end nobody can hold up or be asked about (the application quits without asking): WriteForClose with no
    // box; what it could not write is dropped (pending changes rolled back), and the debug log says it could not be
    // written and is lost. The connection stays open.
    void CommitForGood();
    // WriteOptionsToDB, WriteDB, CloseDB.
    void SaveDB();
    bool DatabaseExists() const;
    // False (and the failure reported) when the commit failed: the changes are not in the file and stay pending
    // (SQLiteDatabase::Commit), for a later commit once the cause (a full disk) is gone.
    bool CommitDB();
    // Whether the open connection holds changes not yet in the file (among them those a failed commit kept pending).
    bool HasPendingChanges() const;
    // Told before (true) and after (false) each commit of pending changes on this connection, on its thread,
    // as long as the caller keeps the observer. A reader of the same file over a connection of its own stops its
    // statement at "before" and runs it again later: the rollback journal's commit waits for every reader's
    // lock, and a reader held by a stored condition's time limit would outlast the busy time-out.
    using CommitObserver = std::function<void(bool before)>;
    void observeCommits(const std::shared_ptr<CommitObserver> &observer);
    platform::FolderItem GetNewDBRef() const { return m_dataBaseFile; }

    // Table and field helpers (cDB_tables.cpp). Table and column names are the program's own;
    // values and key values are bound.
    QVariant GetFieldFromTable(const QString &table, const QString &field, const QString &keyColumn,
                               const QString &keyValue);
    // columns: column name to its definition ("INTEGER PRIMARY KEY", "varchar"), in table order.
    bool CreateTable(const QString &table, const platform::Dictionary &columns);
    bool HasTable(const QString &table);
    bool HasColumnForTable(const QString &table, const QString &column);
    // First line the column names, then one line per row; ";" between fields, LF between lines.
    QString GetTableAsCSV(const QString &table);
    void AddColumnToTable(const QString &table, const QString &column, const QString &definition);
    // "BEGIN Transaction"; fails while a transaction is pending.
    bool BeginTransaction();
    // Keeps LastErrorCode, so a caller rolling back after a failure still reports it.
    void RollBackDB();
    // The file of that name in a folder of that name in Application Support; quits the application
    // (through the quit handler) when the folder can't be had.
    void CreateSupportDB(const QString &name);
    bool CreateDBinApplicationSupport(const QString &folderName, const QString &fileName);
    // Commits what is pending, then VACUUM (which SQLite refuses inside a transaction).
    bool VacuumDB();
    // value: a whole or floating-point number or text; any other kind fails like a faulty statement.
    bool SetFieldForTable(const QString &table, const QString &field, const QString &keyColumn,
                          const QString &keyValue, const QVariant &value);
    // Shows no box; commits on success. A Boolean in a variant.
    QVariant SetFieldInTable(const QString &table, const QString &field, const QString &value,
                             const QString &keyColumn, const QString &keyValue);

    // Properties.
    platform::SQLiteDatabase *LinksDb() const { return m_linksDb.get(); } // null until a NewDB made it
    int LastErrorCode() const { return m_lastErrorCode; } // 0 none, -1 file not created, else SQLite's code
    // The message of the last statement that failed, kept through later statements that succeed (a
    // rollback after it, a read), so that a caller can tell why a change of several steps failed.
    QString LastFailureMessage() const { return m_lastFailure; }
    void ClearLastFailure() { m_lastFailure.clear(); }
    platform::FolderItem DataBaseFile() const { return m_dataBaseFile; }
    bool PreventDBWriting() const { return m_preventDBWriting; }
    void setPreventDBWriting(bool prevent) { m_preventDBWriting = prevent; }
    bool inHibitMsgBox() const { return m_inHibitMsgBox; }
    void setInHibitMsgBox(bool inhibit) { m_inHibitMsgBox = inhibit; }
    QString currentSQL() const { return m_currentSQL; }

    // The application's long version text, kept in option "version".
    static QString LongVersion();
    // Most characters of a statement that a message box or the debug log shows.
    static constexpr int kShownSQLLength = 500;
    // Replaces what CreateSupportDB does to quit the application (tests); empty restores the default.
    static void setQuitHandler(std::function<void()> handler);

    // Localised texts of the class.
    static QString kDBError(const QString &language = {});
    static QString kLoadDBError(const QString &language = {});
    static QString kDBCantLoadOptions(const QString &language = {});
    static QString kCouldNotCreateDatabaseFile(const QString &language = {});
    static QString kUnableToWriteToDatabase(const QString &language = {});
    static QString kTheDatabaseCouldNotBeOpened(const QString &language = {});
    static QString kTheTableDoesNotExistInTheDatabase(const QString &language = {});
    static QString kTableNameDoesntExistMsg(const QString &language = {});

protected:
    // The object's end (the destructors): Destructor, for the last time.
    void endOfLife();
    // Events; the base class only raises them.
    virtual void CreateTables() {}
    virtual void VersionUpdated() {}
    virtual void SetFileType() {}
    virtual void DBOpened() {}

    void setLastErrorCode(int code) { m_lastErrorCode = code; }
    // Sets sortOrder to each id's position in ids (on the row whose idColumn is the id; table and
    // column are the program's own), stopping at the first failure; then undoes its own updates on failure
    // (the changes pending beside them stay), else commits. True when every update ran.
    bool saveSortOrders(const QString &table, const QString &idColumn, const QList<qint64> &ids);
    // A savepoint for a change of several statements that must not stop half-way; it nests inside the
    // pending transaction. False (reported) when it can't be set. The name is the program's own.
    bool beginSavepoint(const QString &name);
    // Releases the savepoint, after rolling back to it unless keep. LastErrorCode stays as it is.
    void endSavepoint(const QString &name, bool keep);
    // Shows a message box: the text up to its first two line ends is the headline.
    static void showMessage(const QString &text);

private:
    void versionCheck();
    // Tells the observers still kept, in the order they came.
    void tellCommitObservers(bool before);
    bool createWhole(const QString &path);
    bool execute(const QString &sql, const QVariantList &binds, bool mayRetry);
    std::unique_ptr<platform::RecordSet> select(const QString &sql, const QVariantList &binds, bool mayRetry);
    static void requestQuit();

    std::unique_ptr<platform::SQLiteDatabase> m_linksDb;
    std::optional<platform::Dictionary> m_siteOptions; // created by the first AddOption or ReadOptionsFromDB
    bool m_optionsChanged = false; // memory differs from the file's options: WriteOptionsToDB has work
    int m_lastErrorCode = 0;
    QString m_lastFailure;
    platform::FolderItem m_dataBaseFile;
    bool m_preventDBWriting = false;
    bool m_inHibitMsgBox = false;
    QString m_currentSQL;
    bool m_destructed = false;
    int m_failures = 0; // failed statements so far, reported or not
    int m_firstFailureCode = 0; // the first failure since a creation began
    QString m_firstFailureMessage;
    QString m_creationFailure;
    std::vector<std::weak_ptr<CommitObserver>> m_commitObservers;
};
