#pragma once

// What the application and its query process (platform/query) say to each other over their socket: frames of a
// 32-bit length (of what follows), a type byte and a payload. A query goes one way; its columns, its rows in
// batches and its end come back. Shared by both sides, so that neither can drift from the other.

#include "SQLiteDatabase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace platform::queryprotocol {

enum class Frame : char {
    Hello = 'H',   // the process opened the file (or failed to): an Outcome
    Query = 'Q',   // SQL and its binds
    Columns = 'C', // the query's column names
    Rows = 'R',    // values of rows, row after row; a row may run on into the next batch
    End = 'E',     // the query's Outcome
};

// The longest value the process sends: its connection's length limit.
constexpr qsizetype kMaxValue = SQLiteDatabase::kReadOnlyLengthLimit;
// A value's framing in a batch of rows: its type byte and its 32-bit length.
constexpr qsizetype kValueFraming = 5;
// The most a batch of rows holds: the process sends what it has before a value that would pass it, so one value of
// the longest travels alone. A row may run on from one batch to the next.
constexpr qsizetype kMaxRowsPayload = kMaxValue + kValueFraming;
// The longest text of an outcome, a sentence: a longer one is cut (by the sender and again by the reader).
constexpr qsizetype kMaxMessage = 400;
// A query's SQL and binds come from the application: bounded as every frame was before.
constexpr quint32 kMaxQueryFrame = 1u << 30;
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

// Either way the message is cut to kMaxMessage characters.
QByteArray encode(const Outcome &outcome);
std::optional<Outcome> decodeOutcome(const QByteArray &payload);
QByteArray encode(const Query &query);
std::optional<Query> decodeQuery(const QByteArray &payload);
QByteArray encode(const QStringList &columns);
std::optional<QStringList> decodeColumns(const QByteArray &payload);

// The largest frame of the type, its type byte included (0: no such frame): the length of a frame is read before
// anything is buffered for it.
quint32 maxFrame(Frame type);

// Appends the values of the row the statement stands on; before a value that would take the batch past
// kMaxRowsPayload, sends what the batch holds (send: false when the other side is gone, which ends the row false).
bool appendRow(QByteArray &batch, sqlite3_stmt *row, const std::function<bool(const QByteArray &)> &send);

// What one answer may keep in the application: what a file of `stored` bytes can honestly give, and `room` past
// it; never more than `memory` in all. A byte of the file holds either a text's or a blob's characters, which take
// at most kPayloadPerStoredByte here (UTF-8 read as UTF-16), or the rest of a record, which takes at most
// kOverheadPerStoredByte: a stored value takes a byte at least (its type in the record's header) and, a NULL, a 0
// or 1 or a text of one character, 32 bytes here; a row five bytes (its cell's pointer and lengths) and at most 95
// here (its block's overhead, its place in the list, doubled while the list grows), so 40 a byte keeps the worst
// honest answer whole, a row that lacks a few columns added after it was written (their defaults cost here what the
// file never stored) too. An answer is kept while what it takes past the file's bytes, spent where they cover the
// most, fits in the room: so an answer of the file's own rows is never refused, and one that repeats them is refused
// at about what the file could give of that kind, and the room.
struct AnswerBound
{
    static constexpr qint64 kPayloadPerStoredByte = 2;
    static constexpr qint64 kOverheadPerStoredByte = 40;

    qint64 room = 0;
    qint64 stored = 0;
    qint64 memory = std::numeric_limits<qint64>::max();

    // Whether texts' and blobs' characters of `payload` bytes and all else of `overhead` bytes may be kept.
    bool allows(qint64 payload, qint64 overhead) const;
    // The most one answer may keep, of any kind, and of texts' and blobs' characters beside next to nothing else.
    qint64 most() const;
    qint64 mostPayload() const;
};

// Reads an answer's rows batch by batch, each row of `columns` values, a row running on from one batch to the
// next. It keeps the cost in memory of all it made, values, rows and the list of them (kept()), the characters of
// texts and blobs apart from the rest, and makes nothing that would take them past its bound: what an answer keeps
// in the application is bounded whatever its frames say.
class RowReader
{
public:
    enum class Status { Ok, Damaged, TooLarge };
    // maxRows: more rows are a damaged answer (kAllRows: no bound).
    RowReader(int columns, AnswerBound bound, qsizetype maxRows = kAllRows);
    // Reads the batch onto rows (which this reader alone fills).
    Status read(const QByteArray &batch, std::vector<std::vector<QVariant>> &rows);
    // Counts what the caller keeps beside the rows (the column names); false past the bound.
    bool charge(qint64 bytes);
    // Once refused: the most its answer could keep, of the kind that passed the bound.
    qint64 refusedAt() const { return m_refusedPayload ? m_bound.mostPayload() : m_bound.most(); }
    // No row stands half read.
    bool betweenRows() const { return m_row.empty(); }
    qint64 kept() const { return m_payload + m_overhead; }

    // What the heap takes for a block of the size: the size and malloc's own word, in steps of 16 bytes.
    static qint64 heapBlock(qint64 bytes);
    // A value's own block: a text's UTF-16 characters (at most one per UTF-8 byte) or a blob's bytes behind Qt's
    // header; none when empty. Its QVariant is in its row's block.
    static qint64 textCost(qint64 utf8Bytes);
    static qint64 blobCost(qint64 bytes);

private:
    bool take(qint64 overhead, qint64 payload = 0);
    // Makes the next value of the row in its place.
    template <typename... Args>
    bool push(Args &&...args);
    bool endRow(std::vector<std::vector<QVariant>> &rows);

    const int m_columns;
    const AnswerBound m_bound;
    const qsizetype m_maxRows;
    std::vector<QVariant> m_row; // the row being read
    size_t m_reserve = 0;        // the bytes left in the batch: a row's first block holds no more values
    qint64 m_payload = 0;  // texts' and blobs' characters
    qint64 m_overhead = 0; // all else
    bool m_refusedPayload = false;
};

// How long a poll() may wait for a frame due by `left` milliseconds: all of it, never less than nothing.
int pollWaitMs(qint64 left);

// Sends all the bytes, whatever they frame, waiting as long as it takes; false when the other side is gone.
bool sendAll(int fd, const QByteArray &bytes);
// Writes a whole frame to the socket, waiting as long as it takes; false when the other side is gone or the frame
// is larger than its type's.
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
    // The next whole frame, if one has arrived; sets damaged when the stream cannot be frames, or a frame's length
    // passes its type's (seen from its first five bytes, before the rest is waited for).
    std::optional<Item> next(bool &damaged);

private:
    QByteArray m_buffer;
    qsizetype m_at = 0;
};

} // namespace platform::queryprotocol
