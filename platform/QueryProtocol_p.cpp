#include "QueryProtocol_p.h"
#include "SQLiteReplay_p.h"

#include <QDataStream>
#include <QIODevice>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/socket.h>

namespace platform::queryprotocol {

namespace {

enum Tag : char { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4 };

template <typename T>
void appendRaw(QByteArray &out, T value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

template <typename T>
bool readRaw(const char *&at, const char *end, T &value)
{
    if (end - at < qsizetype(sizeof value))
        return false;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return true;
}

QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

template <typename Write>
QByteArray streamed(Write write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    write(out);
    return bytes;
}

template <typename T, typename Read>
std::optional<T> unstreamed(const QByteArray &payload, Read read)
{
    QDataStream in(payload);
    in.setVersion(kStreamVersion);
    T value = read(in);
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return value;
}

// A bind's type before its value, as QVariant streams it (a 32-bit type id first): only the kinds a statement binds
// are read (those whose type tells how they bind), so no container's declared count is reserved before its payload
// is seen.
bool bindableNext(QDataStream &in)
{
    char head[4];
    if (in.device()->peek(head, sizeof head) != qint64(sizeof head))
        return false;
    const quint32 type = quint32(uchar(head[0])) << 24 | quint32(uchar(head[1])) << 16 | quint32(uchar(head[2])) << 8
                         | quint32(uchar(head[3]));
    return type <= quint32(INT_MAX) && sqlitedetail::bindKindOfType(int(type)).has_value();
}

// A message as long as a sentence may be: a longer one is cut, never split inside a character.
QString sentence(QString message)
{
    if (message.size() <= kMaxMessage)
        return message;
    qsizetype cut = kMaxMessage - 1;
    if (message.at(cut - 1).isHighSurrogate())
        --cut;
    message.truncate(cut);
    message += QChar(0x2026);
    return message;
}

// An outcome's frame: its type, the mark, the code and the message's length and UTF-16 characters.
constexpr quint32 kMaxOutcomeFrame = 1 + 1 + 4 + 4 + 2 * quint32(kMaxMessage);

} // namespace

QByteArray encode(const Outcome &outcome)
{
    return streamed([&](QDataStream &out) { out << outcome.ok << qint32(outcome.code) << sentence(outcome.message); });
}

std::optional<Outcome> decodeOutcome(const QByteArray &payload)
{
    return unstreamed<Outcome>(payload, [](QDataStream &in) {
        Outcome outcome;
        qint32 code = 0;
        in >> outcome.ok >> code >> outcome.message;
        outcome.code = code;
        outcome.message = sentence(std::move(outcome.message));
        return outcome;
    });
}

// A bind goes as a mark whether it holds a value, then the value: QDataStream cannot read back a QVariant without one
// (a NULL bind), and SQLite binds the two alike.
QByteArray encode(const Query &query)
{
    return streamed([&](QDataStream &out) {
        out << query.sql << query.timeLimitMs << quint32(query.binds.size());
        for (const QVariant &bind : query.binds) {
            out << bind.isValid();
            if (bind.isValid())
                out << bind;
        }
        out << query.conditionAt << query.conditionLength;
    });
}

std::optional<Query> decodeQuery(const QByteArray &payload)
{
    return unstreamed<Query>(payload, [](QDataStream &in) {
        Query query;
        quint32 binds = 0;
        in >> query.sql >> query.timeLimitMs >> binds;
        // Each bind takes a byte at least: the loop ends with the payload, whatever the count claims.
        for (quint32 i = 0; i < binds && in.status() == QDataStream::Ok; ++i) {
            bool valid = false;
            in >> valid;
            QVariant bind;
            if (valid && !bindableNext(in))
                in.setStatus(QDataStream::ReadCorruptData);
            else if (valid)
                in >> bind;
            query.binds << bind;
        }
        in >> query.conditionAt >> query.conditionLength;
        const qint64 size = query.sql.size();
        const bool none = query.conditionAt == -1 && query.conditionLength == 0;
        const bool within = query.conditionAt >= 1 && query.conditionLength >= 0
                            && query.conditionLength < size - query.conditionAt
                            && query.sql.at(query.conditionAt - 1) == u'('
                            && query.sql.at(query.conditionAt + query.conditionLength) == u')';
        if (!none && !within)
            in.setStatus(QDataStream::ReadCorruptData);
        return query;
    });
}

QByteArray encode(const QStringList &columns)
{
    return streamed([&](QDataStream &out) { out << columns; });
}

// Read name by name, not as QDataStream reads a QStringList (which reserves the declared count first): a list
// grows only with names that arrived, and is no longer than a result's columns can be.
std::optional<QStringList> decodeColumns(const QByteArray &payload)
{
    return unstreamed<QStringList>(payload, [](QDataStream &in) {
        QStringList columns;
        quint32 count = 0;
        in >> count;
        if (count > kMaxColumns) {
            in.setStatus(QDataStream::ReadCorruptData);
            return columns;
        }
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            QString name;
            in >> name;
            columns << name;
        }
        return columns;
    });
}

quint32 maxFrame(Frame type)
{
    switch (type) {
    case Frame::Query:
        return kMaxQueryFrame;
    case Frame::Columns:
    case Frame::Rows:
        return quint32(1 + kMaxRowsPayload);
    case Frame::Hello:
    case Frame::End:
        return kMaxOutcomeFrame;
    }
    return 0;
}

bool appendRow(QByteArray &batch, sqlite3_stmt *row, const std::function<bool(const QByteArray &)> &send)
{
    const int columns = sqlite3_column_count(row);
    for (int c = 0; c < columns; ++c) {
        const int type = sqlite3_column_type(row, c);
        const char *data = nullptr;
        qsizetype size = 0;
        if (type == SQLITE_TEXT)
            data = reinterpret_cast<const char *>(sqlite3_column_text(row, c));
        else if (type == SQLITE_BLOB)
            data = static_cast<const char *>(sqlite3_column_blob(row, c));
        if (type == SQLITE_TEXT || type == SQLITE_BLOB)
            size = sqlite3_column_bytes(row, c);
        const qsizetype framed = type == SQLITE_TEXT || type == SQLITE_BLOB ? kValueFraming + size
                                 : type == SQLITE_NULL                     ? 1
                                                                           : 1 + 8;
        if (!batch.isEmpty() && batch.size() + framed > kMaxRowsPayload) {
            if (!send(batch))
                return false;
            batch.clear();
        }
        switch (type) {
        case SQLITE_INTEGER:
            batch.append(char(Integer));
            appendRaw(batch, qint64(sqlite3_column_int64(row, c)));
            break;
        case SQLITE_FLOAT:
            batch.append(char(Real));
            appendRaw(batch, sqlite3_column_double(row, c));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            batch.append(char(type == SQLITE_TEXT ? Text : Blob));
            appendRaw(batch, quint32(size));
            batch.append(data, size);
            break;
        default:
            batch.append(char(Null));
        }
    }
    return true;
}

namespace {

qint64 times(qint64 bytes, qint64 factor)
{
    return bytes > std::numeric_limits<qint64>::max() / factor ? std::numeric_limits<qint64>::max() : bytes * factor;
}

qint64 plus(qint64 a, qint64 b)
{
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

} // namespace

bool AnswerBound::allows(qint64 payload, qint64 overhead) const
{
    if (payload > memory - overhead)
        return false;
    // The file's bytes cover the overhead first, where a byte covers the most; what is left covers characters.
    const qint64 overheadCover = times(stored, kOverheadPerStoredByte);
    if (overhead >= overheadCover)
        return payload <= room - (overhead - overheadCover);
    const qint64 left = stored - overhead / kOverheadPerStoredByte - (overhead % kOverheadPerStoredByte != 0);
    return payload <= plus(times(left, kPayloadPerStoredByte), room);
}

qint64 AnswerBound::most() const
{
    return std::min(memory, plus(times(stored, kOverheadPerStoredByte), room));
}

qint64 AnswerBound::mostPayload() const
{
    return std::min(memory, plus(times(stored, kPayloadPerStoredByte), room));
}

qint64 RowReader::heapBlock(qint64 bytes)
{
    // Past malloc's mapping threshold a block is pages of its own.
    if (bytes >= 128 * 1024)
        return (bytes + 16 + 4095) & ~qint64(4095);
    return std::max<qint64>(32, (bytes + 8 + 15) & ~qint64(15));
}

qint64 RowReader::textCost(qint64 utf8Bytes)
{
    return utf8Bytes > 0 ? heapBlock(16 + 2 * (utf8Bytes + 1)) : 0;
}

qint64 RowReader::blobCost(qint64 bytes)
{
    return bytes > 0 ? heapBlock(16 + bytes + 1) : 0;
}

RowReader::RowReader(int columns, AnswerBound bound, qsizetype maxRows)
    : m_columns(columns), m_bound(bound), m_maxRows(maxRows)
{
}

bool RowReader::take(qint64 overhead, qint64 payload)
{
    if (overhead > m_bound.memory - m_overhead || payload > m_bound.memory - m_payload
        || !m_bound.allows(m_payload + payload, m_overhead + overhead)) {
        m_refusedPayload = payload > 0;
        return false;
    }
    m_overhead += overhead;
    m_payload += payload;
    return true;
}

bool RowReader::charge(qint64 bytes)
{
    return take(bytes);
}

// The row's block grows as std::vector would, but never past its columns nor, for its first values, past what the
// batch still holds (a value takes a byte at least); the new block is charged before it is made, the old one given
// back once it has gone.
template <typename... Args>
bool RowReader::push(Args &&...args)
{
    const size_t capacity = m_row.capacity();
    if (m_row.size() == capacity) {
        const size_t grown = std::min(size_t(m_columns), std::max<size_t>(capacity * 2, m_reserve));
        const qint64 before = capacity ? heapBlock(qint64(capacity * sizeof(QVariant))) : 0;
        if (!take(heapBlock(qint64(grown * sizeof(QVariant)))))
            return false;
        m_row.reserve(grown);
        m_overhead -= before;
    }
    m_row.emplace_back(std::forward<Args>(args)...);
    return true;
}

bool RowReader::endRow(std::vector<std::vector<QVariant>> &rows)
{
    const size_t capacity = rows.capacity();
    if (rows.size() == capacity) {
        const size_t grown = std::max<size_t>(capacity * 2, 1);
        const qint64 before = capacity ? heapBlock(qint64(capacity * sizeof(std::vector<QVariant>))) : 0;
        if (!take(heapBlock(qint64(grown * sizeof(std::vector<QVariant>)))))
            return false;
        rows.reserve(grown);
        m_overhead -= before;
    }
    rows.push_back(std::move(m_row));
    m_row = {};
    return true;
}

RowReader::Status RowReader::read(const QByteArray &batch, std::vector<std::vector<QVariant>> &rows)
{
    if (m_columns <= 0)
        return Status::Damaged;
    const char *at = batch.constData();
    const char *const end = at + batch.size();
    while (at < end) {
        if (m_row.empty()) {
            if (m_maxRows >= 0 && qsizetype(rows.size()) >= m_maxRows)
                return Status::Damaged;
            m_reserve = size_t(end - at);
        }
        bool kept = false;
        const char tag = *at++;
        switch (tag) {
        case Null:
            kept = push();
            break;
        case Integer: {
            qint64 value = 0;
            if (!readRaw(at, end, value))
                return Status::Damaged;
            kept = push(value);
            break;
        }
        case Real: {
            double value = 0;
            if (!readRaw(at, end, value))
                return Status::Damaged;
            kept = push(value);
            break;
        }
        case Text:
        case Blob: {
            quint32 size = 0;
            if (!readRaw(at, end, size) || end - at < qsizetype(size))
                return Status::Damaged;
            // The characters as held here; the header, the terminator and malloc's rounding are overhead.
            const qint64 payload = tag == Text ? 2 * qint64(size) : qint64(size);
            if (!take((tag == Text ? textCost(size) : blobCost(size)) - payload, payload))
                return Status::TooLarge;
            kept = tag == Text ? push(QString::fromUtf8(at, qsizetype(size))) : push(QByteArray(at, qsizetype(size)));
            at += size;
            break;
        }
        default:
            return Status::Damaged;
        }
        if (!kept)
            return Status::TooLarge;
        if (qsizetype(m_row.size()) == m_columns && !endRow(rows))
            return Status::TooLarge;
    }
    return Status::Ok;
}

int pollWaitMs(qint64 left)
{
    return int(std::clamp<qint64>(left, 0, INT_MAX));
}

bool sendAll(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // MSG_NOSIGNAL: a side that has gone is a failed write, not a SIGPIPE.
        const ssize_t sent = ::send(fd, at, size_t(left), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        at += sent;
        left -= sent;
    }
    return true;
}

bool writeFrame(int fd, Frame type, const QByteArray &payload)
{
    if (quint64(payload.size()) + 1 > maxFrame(type))
        return false;
    QByteArray head;
    appendRaw(head, quint32(payload.size() + 1));
    head.append(char(type));
    return sendAll(fd, head) && sendAll(fd, payload);
}

std::optional<FrameReader::Item> FrameReader::next(bool &damaged)
{
    damaged = false;
    const qsizetype available = m_buffer.size() - m_at;
    quint32 length = 0;
    if (available < qsizetype(sizeof length))
        return std::nullopt;
    std::memcpy(&length, m_buffer.constData() + m_at, sizeof length);
    if (length == 0 || length > kMaxQueryFrame) {
        damaged = true;
        return std::nullopt;
    }
    if (available == qsizetype(sizeof length))
        return std::nullopt;
    if (length > maxFrame(Frame(m_buffer.at(m_at + qsizetype(sizeof length))))) {
        damaged = true;
        return std::nullopt;
    }
    if (available - qsizetype(sizeof length) < qsizetype(length))
        return std::nullopt;
    const qsizetype start = m_at + qsizetype(sizeof length);
    Item item{Frame(m_buffer.at(start)), m_buffer.mid(start + 1, qsizetype(length) - 1)};
    m_at = start + qsizetype(length);
    // What has been read goes once it is most of the buffer, so a long run of frames copies little.
    if (m_at > 0 && m_at * 2 >= m_buffer.size()) {
        m_buffer.remove(0, m_at);
        m_at = 0;
    }
    return item;
}

} // namespace platform::queryprotocol
