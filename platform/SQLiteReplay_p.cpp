/*
 * Keeps the statements of a transaction in order, first as objects and, past a memory bound, as
 * encoded bytes that go to an unlinked temporary file. add() feeds encode(), which appends to a
 * pending buffer, and spill() moves that buffer to the file once it is large enough. replay()
 * walks the same stages in the order they were filled: held objects, file, pending bytes. The
 * helpers at the top settle how a value is bound, so the encoder writes dates and numbers in the
 * form that decode() turns back into plain values.
 */
#include "SQLiteReplay_p.h"

#include "PrivateFolder.h"
#include "SpecialFolder.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QMetaType>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <utility>

namespace platform::sqlitedetail {

// Only the 64-bit unsigned types need a kind of their own; the smaller unsigned ones fit in a
// signed 64-bit integer. QUrl, QUuid, QTime and QChar have no storage form here and go as strings.
std::optional<BindKind> bindKindOfType(int typeId)
{
    switch (typeId) {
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
        return BindKind::Integer;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return BindKind::UnsignedInteger;
    case QMetaType::Double:
    case QMetaType::Float:
        return BindKind::Real;
    case QMetaType::QByteArray:
        return BindKind::Blob;
    case QMetaType::QDateTime:
        return BindKind::DateTime;
    case QMetaType::QDate:
        return BindKind::Date;
    case QMetaType::QString:
    case QMetaType::QTime:
    case QMetaType::QChar:
    case QMetaType::QUrl:
    case QMetaType::QUuid:
        return BindKind::Text; // as their text
    default:
        return std::nullopt;
    }
}

// Only an invalid QVariant is Null. One that holds a null QString is valid and so is Text. A type
// missing from the table still binds as text if it can convert to a string.
BindKind bindKind(const QVariant &value)
{
    if (!value.isValid())
        return BindKind::Null;
    if (const std::optional<BindKind> kind = bindKindOfType(value.typeId()))
        return *kind;
    return value.canConvert<QString>() ? BindKind::Text : BindKind::Unbindable;
}

// A date-time is turned into local time first and cut to whole seconds, so 12:34:56.789 ends in
// "12:34:56" and the zone is not recorded. An invalid date gives empty text.
QByteArray dateText(const QVariant &value, BindKind kind)
{
    if (kind == BindKind::DateTime)
        return value.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    return value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
}

namespace {

// A kept statement on disk: its length (8 bytes), then the text's UTF-8 length (8) and bytes, the number of binds
// (8), and each bind as SQLite got it: a tag byte, then 8 bytes of integer or real, or a length (8) and bytes.
enum Tag : char { TagNull = 0, TagInteger = 1, TagReal = 2, TagText = 3, TagBlob = 4 };

// The byte order is fixed whatever the machine: 258 is stored as 02 01 followed by six zero bytes.
void putNumber(QByteArray &out, quint64 number)
{
    char bytes[8];
    qToLittleEndian(number, bytes);
    out.append(bytes, 8);
}

void putBytes(QByteArray &out, const QByteArray &bytes)
{
    putNumber(out, quint64(bytes.size()));
    out.append(bytes);
}

// Reads the parts of one kept statement; false for bytes that are not one.
class Reader
{
public:
    Reader(const char *data, qint64 size) : m_data(data), m_left(size) {}
    bool number(quint64 *number)
    {
        if (m_left < 8)
            return false;
        *number = qFromLittleEndian<quint64>(m_data);
        advance(8);
        return true;
    }
    bool bytes(QByteArray *bytes)
    {
        // The length is compared as unsigned before it is narrowed, so a huge damaged value fails
        // here and cannot turn into a negative size. A failed read may already have consumed the
        // length, so the caller has to give up on the statement.
        quint64 size = 0;
        if (!number(&size) || size > quint64(m_left))
            return false;
        *bytes = QByteArray(m_data, qsizetype(size));
        advance(qint64(size));
        return true;
    }
    bool tag(char *tag)
    {
        if (m_left < 1)
            return false;
        *tag = *m_data;
        advance(1);
        return true;
    }
    bool done() const { return m_left == 0; }

private:
    void advance(qint64 n)
    {
        m_data += n;
        m_left -= n;
    }
    const char *m_data;
    qint64 m_left;
};

bool decode(const char *data, qint64 size, SpokenStatement *statement)
{
    Reader reader(data, size);
    QByteArray text;
    quint64 count = 0;
    // Each bind takes at least its tag byte, so a count above the total size cannot be genuine.
    // Checking it here keeps a damaged count from reaching reserve().
    if (!reader.bytes(&text) || !reader.number(&count) || count > quint64(size))
        return false;
    statement->sql = QString::fromUtf8(text);
    statement->binds.clear();
    statement->binds.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i) {
        char tag = 0;
        if (!reader.tag(&tag))
            return false;
        quint64 number = 0;
        QByteArray bytes;
        switch (tag) {
        case TagNull:
            statement->binds.append(QVariant());
            break;
        case TagInteger:
            if (!reader.number(&number))
                return false;
            // Signed and unsigned integers share this tag, and the 64 bits are read as signed:
            // 18446744073709551615 comes back as -1.
            statement->binds.append(QVariant(qint64(number)));
            break;
        case TagReal: {
            if (!reader.number(&number))
                return false;
            double real = 0;
            std::memcpy(&real, &number, sizeof real);
            statement->binds.append(QVariant(real));
            break;
        }
        case TagText:
            if (!reader.bytes(&bytes))
                return false;
            statement->binds.append(QVariant(QString::fromUtf8(bytes)));
            break;
        case TagBlob:
            if (!reader.bytes(&bytes))
                return false;
            statement->binds.append(QVariant(bytes));
            break;
        default:
            return false;
        }
    }
    // Bytes left over after the last bind mean the length and the contents disagree, so the
    // statement is refused.
    return reader.done();
}

// Runs each statement encoded in [data, data + size); false at the first damaged one or when run says stop.
bool replayEncoded(const char *data, qint64 size, const std::function<bool(const SpokenStatement &)> &run,
                   bool *damaged)
{
    SpokenStatement statement;
    while (size > 0) {
        quint64 length = 0;
        // The order of these tests matters: number() fails when fewer than 8 bytes are left, so
        // size - 8 is not negative when it is compared. The length counts only what follows its
        // own 8 bytes. On damage the flag is set; when run stops, it is left alone, and that is
        // how the caller tells the two apart.
        if (!Reader(data, size).number(&length) || length > quint64(size - 8)
            || !decode(data + 8, qint64(length), &statement)) {
            *damaged = true;
            return false;
        }
        if (!run(statement))
            return false;
        data += 8 + qint64(length);
        size -= 8 + qint64(length);
    }
    return true;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Bytes a kept statement holds beyond what its caller may share with it.
qint64 spokenBytes(const SpokenStatement &spoken)
{
    // QString holds UTF-16, hence two bytes for each unit: a five-letter statement without binds
    // counts as the struct plus 10. Other value types count only as their QVariant, so the sum is
    // an estimate.
    qint64 bytes = qint64(sizeof(SpokenStatement)) + spoken.sql.size() * 2;
    for (const QVariant &value : spoken.binds) {
        bytes += qint64(sizeof(QVariant));
        if (value.typeId() == QMetaType::QString)
            bytes += value.toString().size() * 2;
        else if (value.typeId() == QMetaType::QByteArray)
            bytes += value.toByteArray().size();
    }
    return bytes;
}

} // namespace

ReplayLog::~ReplayLog()
{
    clear();
}

// The members already have their defaults here, so the clear() inside the assignment finds no
// descriptor to close.
ReplayLog::ReplayLog(ReplayLog &&other) noexcept
{
    *this = std::move(other);
}

// clear() first closes the file this log already had. The descriptor is then exchanged for -1, so
// that other.clear() cannot close the file just taken over; it leaves the source empty and ready
// for use again.
ReplayLog &ReplayLog::operator=(ReplayLog &&other) noexcept
{
    if (this == &other)
        return *this;
    clear();
    m_statements = std::move(other.m_statements);
    m_statementBytes = std::exchange(other.m_statementBytes, 0);
    m_spilling = std::exchange(other.m_spilling, false);
    m_pending = std::move(other.m_pending);
    m_fd = std::exchange(other.m_fd, -1);
    m_written = std::exchange(other.m_written, 0);
    m_retryAt = std::exchange(other.m_retryAt, 0);
    m_failure = std::move(other.m_failure);
    other.clear();
    return *this;
}

// Once spilling starts it lasts until clear(), even if later statements are small. Going back to
// m_statements would break the order, because replay() runs that list before the file.
void ReplayLog::add(const SpokenStatement &statement)
{
    if (!m_spilling) {
        const qint64 bytes = spokenBytes(statement);
        if (m_statementBytes + bytes <= kMemoryLimit) {
            m_statementBytes += bytes;
            m_statements.push_back(statement);
            return;
        }
        // Past the bound: from here on every statement goes to the file, those held so far first.
        m_spilling = true;
        for (const SpokenStatement &held : m_statements)
            encode(held);
        std::vector<SpokenStatement>().swap(m_statements);
        m_statementBytes = 0;
    }
    encode(statement);
}

void ReplayLog::encode(const SpokenStatement &statement)
{
    // An offset is kept and not a pointer, because the appends below may move the buffer.
    const qsizetype start = m_pending.size();
    putNumber(m_pending, 0); // the length, set below
    putBytes(m_pending, statement.sql.toUtf8());
    putNumber(m_pending, quint64(statement.binds.size()));
    for (const QVariant &value : statement.binds) {
        const BindKind kind = bindKind(value);
        switch (kind) {
        case BindKind::Null:
        case BindKind::Unbindable: // never kept: its statement failed to bind
            m_pending.append(TagNull);
            break;
        case BindKind::Integer:
            m_pending.append(TagInteger);
            putNumber(m_pending, quint64(value.toLongLong()));
            break;
        case BindKind::UnsignedInteger:
            m_pending.append(TagInteger);
            putNumber(m_pending, value.toULongLong());
            break;
        case BindKind::Real: {
            const double real = value.toDouble();
            quint64 bits = 0;
            // The bits are copied, not converted, so the real comes back exactly as it was.
            std::memcpy(&bits, &real, sizeof bits);
            m_pending.append(TagReal);
            putNumber(m_pending, bits);
            break;
        }
        case BindKind::Blob:
            m_pending.append(TagBlob);
            putBytes(m_pending, value.toByteArray());
            break;
        case BindKind::DateTime:
        case BindKind::Date:
            m_pending.append(TagText);
            putBytes(m_pending, dateText(value, kind));
            break;
        case BindKind::Text:
            m_pending.append(TagText);
            putBytes(m_pending, value.toString().toUtf8());
            break;
        }
    }
    // The length leaves out its own 8 bytes. "DELETE FROM t" without binds takes 8 for the text
    // length, 13 for the text and 8 for the count, so 29 is stored and the whole entry is 37
    // bytes.
    qToLittleEndian(quint64(m_pending.size() - start - 8), m_pending.data() + start);
    // m_retryAt is 0 unless a write was refused, so normally only the chunk size decides. The
    // result of spill() can be ignored, since a refused write leaves the bytes in m_pending.
    if (m_pending.size() >= kChunk && m_pending.size() >= m_retryAt)
        spill();
}

bool ReplayLog::openFile()
{
    int error = 0;
    const FolderItem folder = ApplicationTemporary(&error);
    if (folder.isNull()) {
        m_failure = QStringLiteral("the temporary folder %1 could not be used (error %2)")
                        .arg(SpecialFolder::Temporary().NativePath())
                        .arg(error);
        return false;
    }
    // mkostemp() writes the chosen name over the X characters, so it needs this writable buffer,
    // and the unlink below uses the result.
    QByteArray name = QFile::encodeName(folder.NativePath()) + "/replay-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        m_failure = QStringLiteral("%1: %2").arg(folder.NativePath(), errnoText(errno));
        return false;
    }
    ::unlink(name.constData()); // only the descriptor holds it: it goes with the log, or with the process
    m_fd = fd;
    return true;
}

// Either the whole pending buffer counts as written or none of it does. After a refusal with
// exactly 1 MiB pending, the next attempt waits until 17 MiB are pending, so a full disk is not
// tried again for each statement.
bool ReplayLog::spill()
{
    if (m_fd < 0 && !openFile()) {
        m_retryAt = m_pending.size() + kRetryStep;
        return false;
    }
    const char *data = m_pending.constData();
    qint64 left = m_pending.size();
    qint64 at = m_written;
    while (left > 0) {
        const ssize_t n = ::pwrite(m_fd, data, size_t(left), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno, so it is reported as a full disk; looping on
        // it might never end.
        if (n <= 0) {
            // Whatever part went in is given back, so that a full disk stays no fuller for it. Should that fail
            // too, the part is only overwritten later: nothing past m_written is ever read.
            m_failure = errnoText(n < 0 ? errno : ENOSPC);
            [[maybe_unused]] const int truncated = ::ftruncate(m_fd, off_t(m_written));
            m_retryAt = m_pending.size() + kRetryStep;
            return false;
        }
        data += n;
        left -= n;
        at += n;
    }
    // Moved only now that every byte is in, so m_written stays on a statement boundary, which
    // replay() relies on.
    m_written = at;
    m_failure.clear();
    m_retryAt = 0;
    if (m_pending.capacity() > 2 * kChunk)
        QByteArray().swap(m_pending); // its room goes too once a large backlog is written
    else
        m_pending.clear();
    return true;
}

void ReplayLog::clear()
{
    std::vector<SpokenStatement>().swap(m_statements);
    m_statementBytes = 0;
    m_spilling = false;
    QByteArray().swap(m_pending);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_written = 0;
    m_retryAt = 0;
    m_failure.clear();
}

// Bytes that a refused write left in m_pending count too; an open file with nothing written does
// not.
bool ReplayLog::empty() const
{
    return m_statements.empty() && m_pending.isEmpty() && m_written == 0;
}

// Capacity is counted rather than size, as that is the room the buffer really occupies.
qint64 ReplayLog::memoryBytes() const
{
    return m_statementBytes + m_pending.capacity();
}

// When run stops the replay, why is left untouched; it is set only for read errors and damage. run
// must not add to or clear this log, whose containers are being walked.
bool ReplayLog::replay(const std::function<bool(const SpokenStatement &)> &run, QString *why) const
{
    for (const SpokenStatement &statement : m_statements)
        if (!run(statement))
            return false;
    bool damaged = false;
    // The file is read a piece at a time; a statement that runs over a piece's end is read again from its start.
    QByteArray piece;
    qint64 at = 0;
    while (at < m_written) {
        qint64 want = qMin(m_written - at, kChunk);
        // Looks at the length of the next statement so that the piece can hold all of it: one of 3
        // MiB makes want 3 MiB plus 8 instead of one chunk. The outer qMin keeps the piece within
        // what was written.
        if (m_written - at >= 8) {
            char head[8];
            if (::pread(m_fd, head, 8, off_t(at)) == 8)
                want = qMin(m_written - at, qMax<qint64>(want, 8 + qint64(qFromLittleEndian<quint64>(head))));
        }
        piece.resize(qsizetype(want));
        qint64 got = 0;
        while (got < want) {
            const ssize_t n = ::pread(m_fd, piece.data() + got, size_t(want - got), off_t(at + got));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the file ended before m_written, which sets no errno, so it is reported
            // as an I/O error.
            if (n <= 0) {
                if (why)
                    *why = QStringLiteral("the kept changes could not be read back: %1")
                               .arg(errnoText(n < 0 ? errno : EIO));
                return false;
            }
            got += n;
        }
        // Only the whole statements of the piece: the last may go on in the next.
        qint64 whole = 0;
        // Steps from length to length. With entries of 400000 bytes in a piece of 1048576, whole
        // ends at 800000, and the third entry is read again at the start of the next piece.
        while (whole + 8 <= want) {
            const quint64 length = qFromLittleEndian<quint64>(piece.constData() + whole);
            if (length > quint64(want - whole - 8))
                break;
            whole += 8 + qint64(length);
        }
        // The piece was sized for its first statement, so finding none complete is treated as
        // damage. Going on would leave at where it is and loop forever.
        if (whole == 0)
            damaged = true;
        else if (!replayEncoded(piece.constData(), whole, run, &damaged) && !damaged)
            return false;
        if (damaged)
            break;
        at += whole;
    }
    // The pending bytes are newer than those in the file, so they come last, and they are skipped
    // if the file was damaged.
    if (!damaged && !replayEncoded(m_pending.constData(), m_pending.size(), run, &damaged) && !damaged)
        return false;
    if (damaged && why)
        *why = QStringLiteral("the kept changes could not be read back: they are damaged");
    return !damaged;
}

} // namespace platform::sqlitedetail
