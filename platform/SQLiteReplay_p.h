#pragma once

// The changing statements of a connection's open transaction, kept so that a failed commit can run them again;
// internal to SQLiteDatabase and its connection.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

namespace platform::sqlitedetail {

// A changing statement of the open transaction as it was run, for running it again.
struct SpokenStatement
{
    QString sql;
    QVariantList binds;
};

// How bindValue() hands a value to SQLite, so that a statement kept on disk binds again exactly as it did.
enum class BindKind { Null, Integer, UnsignedInteger, Real, Blob, DateTime, Date, Text, Unbindable };
BindKind bindKind(const QVariant &value);
// The kind a value of that QMetaType id binds as, where the type alone tells it (the query process's protocol reads
// a bind's type before its value); nothing for a type bindKind judges by its value (or refuses).
std::optional<BindKind> bindKindOfType(int typeId);
// The text SQLite gets for a date (DateTime, Date).
QByteArray dateText(const QVariant &value, BindKind kind);

// Statements in the order they ran. Up to kMemoryLimit they are held as they are (sharing their values with the
// caller); past it every one is written to a file of the application's own temporary folder (made 0700), removed
// from its folder as soon as it is made so that nothing outlives the log, whatever ends the process. Should that
// file be refused (no folder, its disk full too, a write error), what it did not take stays in memory and is
// offered to it again once kRetryStep more has come: a statement is never dropped, so a commit that fails can
// always be followed by all of them.
class ReplayLog
{
public:
    static constexpr qint64 kMemoryLimit = qint64(64) * 1024 * 1024;
    static constexpr qint64 kChunk = qint64(1) * 1024 * 1024;       // written to the file in pieces this large
    static constexpr qint64 kRetryStep = qint64(16) * 1024 * 1024;  // a refused write is tried again after this much

    ReplayLog() = default;
    ~ReplayLog();
    ReplayLog(ReplayLog &&other) noexcept;
    ReplayLog &operator=(ReplayLog &&other) noexcept;
    ReplayLog(const ReplayLog &) = delete;
    ReplayLog &operator=(const ReplayLog &) = delete;

    void add(const SpokenStatement &statement);
    // Forgets every statement; the file goes with its descriptor.
    void clear();
    bool empty() const;

    // Hands each statement to run in order, until run returns false. False then, or when the file could not be
    // read back (why says so and no statement was handed on past the damage).
    bool replay(const std::function<bool(const SpokenStatement &)> &run, QString *why) const;

    // What the log holds in memory now and in its file.
    qint64 memoryBytes() const;
    qint64 fileBytes() const { return m_written; }
    // Why the last write to the file was refused; empty once one is taken.
    QString spillFailure() const { return m_failure; }

private:
    void encode(const SpokenStatement &statement);
    bool spill();
    bool openFile();

    std::vector<SpokenStatement> m_statements; // before the first spill
    qint64 m_statementBytes = 0;
    bool m_spilling = false;
    QByteArray m_pending;  // encoded statements not yet in the file, after those in it
    int m_fd = -1;
    qint64 m_written = 0;  // bytes of whole statements in the file
    qint64 m_retryAt = 0;  // pending size at which a refused write is tried again
    QString m_failure;
};

} // namespace platform::sqlitedetail
