#pragma once

// What the application and its query process (platform/query) say to each other over their socket: frames of a
// 32-bit length (of what follows), a type byte and a payload. A query goes one way; its columns, its rows in
// batches and its end come back. Shared by both sides, so that neither can drift from the other.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstddef>
#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace platform::queryprotocol {

enum class Frame : char {
    Hello = 'H',   // the process opened the file (or failed to): an Outcome
    Query = 'Q',   // SQL and its binds
    Columns = 'C', // the query's column names
    Rows = 'R',    // values of whole rows, row after row
    End = 'E',     // the query's Outcome
};

// Larger frames are no frames: a batch of rows is cut well below, one row of the longest values fits.
constexpr quint32 kMaxFrame = 1u << 30;
// The process sends its rows once a batch holds this much.
constexpr qsizetype kRowBatch = 256 * 1024;
// SQLite's own bound on a result's columns (SQLITE_MAX_COLUMN at its largest): a longer list is no answer.
constexpr quint32 kMaxColumns = 32767;
// No bound on the rows a caller takes.
constexpr qsizetype kAllRows = -1;

struct Outcome
{
    bool ok = false;
    int code = 0;
    QString message;
};

struct Query
{
    QString sql;
    QVariantList binds;
    qint64 timeLimitMs = 0; // the statement's own limit inside the process (0: none)
    // Where a condition read from a file stands in sql, inside "( … )": the process reads it alone first. A query
    // whose span is not within its text between "(" and ")" is no query.
    qint64 conditionAt = -1; // -1: none
    qint64 conditionLength = 0;
};

QByteArray encode(const Outcome &outcome);
std::optional<Outcome> decodeOutcome(const QByteArray &payload);
QByteArray encode(const Query &query);
std::optional<Query> decodeQuery(const QByteArray &payload);
QByteArray encode(const QStringList &columns);
std::optional<QStringList> decodeColumns(const QByteArray &payload);

// Appends the values of the row the statement stands on.
void appendRow(QByteArray &batch, sqlite3_stmt *row);
// Reads the rows of a batch, each of `columns` values, onto rows; false when the batch is damaged or rows would
// hold more than maxRows (kAllRows: no bound). What it takes grows with the batch's bytes, whatever a count says.
bool decodeRows(const QByteArray &batch, int columns, std::vector<std::vector<QVariant>> &rows,
                qsizetype maxRows = kAllRows);

// How long a poll() may wait for a frame due by `left` milliseconds: all of it, never less than nothing.
int pollWaitMs(qint64 left);

// Writes a whole frame to the socket, waiting as long as it takes; false when the other side is gone.
bool writeFrame(int fd, Frame type, const QByteArray &payload);

// Collects what arrives on a socket and cuts it into frames.
class FrameReader
{
public:
    struct Item
    {
        Frame type;
        QByteArray payload;
    };
    void append(const char *data, std::size_t size) { m_buffer.append(data, qsizetype(size)); }
    // The next whole frame, if one has arrived; sets damaged when the stream cannot be frames.
    std::optional<Item> next(bool &damaged);

private:
    QByteArray m_buffer;
    qsizetype m_at = 0;
};

} // namespace platform::queryprotocol
