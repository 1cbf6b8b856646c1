#include "QueryProtocol_p.h"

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
// are read, so no container's declared count is reserved before its payload is seen.
bool bindableNext(QDataStream &in)
{
    char head[4];
    if (in.device()->peek(head, sizeof head) != qint64(sizeof head))
        return false;
    const quint32 type = quint32(uchar(head[0])) << 24 | quint32(uchar(head[1])) << 16 | quint32(uchar(head[2])) << 8
                         | quint32(uchar(head[3]));
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::QUrl:
    case QMetaType::QUuid:
        return true;
    default:
        return false;
    }
}

} // namespace

QByteArray encode(const Outcome &outcome)
{
    return streamed([&](QDataStream &out) { out << outcome.ok << qint32(outcome.code) << outcome.message; });
}

std::optional<Outcome> decodeOutcome(const QByteArray &payload)
{
    return unstreamed<Outcome>(payload, [](QDataStream &in) {
        Outcome outcome;
        qint32 code = 0;
        in >> outcome.ok >> code >> outcome.message;
        outcome.code = code;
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

void appendRow(QByteArray &batch, sqlite3_stmt *row)
{
    const int columns = sqlite3_column_count(row);
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(row, c)) {
        case SQLITE_INTEGER:
            batch.append(char(Integer));
            appendRaw(batch, qint64(sqlite3_column_int64(row, c)));
            break;
        case SQLITE_FLOAT:
            batch.append(char(Real));
            appendRaw(batch, sqlite3_column_double(row, c));
            break;
        case SQLITE_TEXT: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(row, c));
            const quint32 size = quint32(sqlite3_column_bytes(row, c));
            batch.append(char(Text));
            appendRaw(batch, size);
            batch.append(text, qsizetype(size));
            break;
        }
        case SQLITE_BLOB: {
            const auto *data = static_cast<const char *>(sqlite3_column_blob(row, c));
            const quint32 size = quint32(sqlite3_column_bytes(row, c));
            batch.append(char(Blob));
            appendRaw(batch, size);
            batch.append(data, qsizetype(size));
            break;
        }
        default:
            batch.append(char(Null));
        }
    }
}

bool decodeRows(const QByteArray &batch, int columns, std::vector<std::vector<QVariant>> &rows, qsizetype maxRows)
{
    if (columns <= 0)
        return false;
    const char *at = batch.constData();
    const char *const end = at + batch.size();
    while (at < end) {
        if (maxRows >= 0 && qsizetype(rows.size()) >= maxRows)
            return false;
        std::vector<QVariant> row;
        row.reserve(size_t(std::min<qsizetype>(columns, end - at))); // a value takes a byte at least
        for (int c = 0; c < columns; ++c) {
            if (at >= end)
                return false;
            const char tag = *at++;
            switch (tag) {
            case Null:
                row.emplace_back();
                break;
            case Integer: {
                qint64 value = 0;
                if (!readRaw(at, end, value))
                    return false;
                row.emplace_back(value);
                break;
            }
            case Real: {
                double value = 0;
                if (!readRaw(at, end, value))
                    return false;
                row.emplace_back(value);
                break;
            }
            case Text:
            case Blob: {
                quint32 size = 0;
                if (!readRaw(at, end, size) || end - at < qsizetype(size))
                    return false;
                if (tag == Text)
                    row.emplace_back(QString::fromUtf8(at, qsizetype(size)));
                else
                    row.emplace_back(QByteArray(at, qsizetype(size)));
                at += size;
                break;
            }
            default:
                return false;
            }
        }
        rows.push_back(std::move(row));
    }
    return true;
}

int pollWaitMs(qint64 left)
{
    return int(std::clamp<qint64>(left, 0, INT_MAX));
}

bool writeFrame(int fd, Frame type, const QByteArray &payload)
{
    if (quint64(payload.size()) + 1 > kMaxFrame)
        return false;
    QByteArray head;
    appendRaw(head, quint32(payload.size() + 1));
    head.append(char(type));
    for (const QByteArray *part : {static_cast<const QByteArray *>(&head), &payload}) {
        const char *at = part->constData();
        qsizetype left = part->size();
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
    }
    return true;
}

std::optional<FrameReader::Item> FrameReader::next(bool &damaged)
{
    damaged = false;
    const qsizetype available = m_buffer.size() - m_at;
    quint32 length = 0;
    if (available < qsizetype(sizeof length))
        return std::nullopt;
    std::memcpy(&length, m_buffer.constData() + m_at, sizeof length);
    if (length == 0 || length > kMaxFrame) {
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
