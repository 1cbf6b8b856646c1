// Speaks on descriptor 3 as the query process does, up to a fault of its own: ORVANTA_FAKE_QUERY names it.
//   silent        never says it opened the file
//   huge-columns  a column list that claims 0x0FFFFFFF names (6 GiB of strings, which the machine grants untouched)
//                 in a few bytes
//   lying-rows    one column, then a row whose text claims 4 GiB
//   two-rows      one column and two rows, then a good end
//   endless-rows  one column, then rows of a number without end
//   wide-nulls    32,767 columns, then rows of NULLs without end
//   null-frame    one column, then one batch of the largest size made of NULLs (16 million rows), then a good end
//   endless-texts one column, then rows of a text of 16 million characters without end, a batch each
//   huge-end      one column, then an end whose message claims 512 MiB, sent a piece at a time
// A count ("SELECT count(…") is answered 0 in every mode but silent, so that a window's counts let its read come.
// After its answer it waits until the application closes the socket or kills it.

#include <platform/QueryProtocol_p.h>

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace qp = platform::queryprotocol;
constexpr int kSocket = 3;

void waitForTheEnd()
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(kSocket, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno != EINTR))
            return;
    }
}

// The SQL of the next query (empty for a frame that is none); nullopt once the application has gone.
std::optional<QString> readQuery(qp::FrameReader &reader)
{
    char buffer[4096];
    for (;;) {
        bool damaged = false;
        if (const std::optional<qp::FrameReader::Item> item = reader.next(damaged)) {
            const std::optional<qp::Query> query = item->type == qp::Frame::Query ? qp::decodeQuery(item->payload) : std::nullopt;
            return query ? query->sql : QString();
        }
        const ssize_t got = ::recv(kSocket, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || damaged)
            return std::nullopt;
        reader.append(buffer, size_t(got));
    }
}

QByteArray bigEndian(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QByteArray littleEndian(quint32 value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

} // namespace

int main()
{
    const QByteArray mode = qgetenv("ORVANTA_FAKE_QUERY");
    if (mode == "silent") {
        waitForTheEnd();
        return 0;
    }
    if (!qp::writeFrame(kSocket, qp::Frame::Hello, qp::encode(qp::Outcome{true, 0, {}})))
        return 1;
    qp::FrameReader reader;
    std::optional<QString> sql = readQuery(reader);
    while (sql && sql->startsWith(QLatin1String("SELECT count("))) {
        const qint64 none = 0;
        qp::writeFrame(kSocket, qp::Frame::Columns, qp::encode(QStringList{QStringLiteral("count")}));
        qp::writeFrame(kSocket, qp::Frame::Rows, QByteArray(1, '\1') + QByteArray(reinterpret_cast<const char *>(&none), sizeof none));
        qp::writeFrame(kSocket, qp::Frame::End, qp::encode(qp::Outcome{true, 0, {}}));
        sql = readQuery(reader);
    }
    if (!sql)
        return 1;
    if (mode == "huge-columns") {
        qp::writeFrame(kSocket, qp::Frame::Columns, bigEndian(0x0FFFFFFFu) + QByteArray(12, '\0'));
    } else if (mode == "lying-rows") {
        qp::writeFrame(kSocket, qp::Frame::Columns, qp::encode(QStringList{QStringLiteral("title")}));
        qp::writeFrame(kSocket, qp::Frame::Rows, QByteArray(1, '\3') + littleEndian(0xFFFFFFF0u) + QByteArray("abc"));
    } else if (mode == "endless-rows" || mode == "wide-nulls") {
        const bool wide = mode == "wide-nulls";
        QStringList names;
        for (quint32 c = 0; c < (wide ? qp::kMaxColumns : 1); ++c)
            names << QStringLiteral("c%1").arg(c);
        qp::writeFrame(kSocket, qp::Frame::Columns, qp::encode(names));
        QByteArray rows;
        const qint64 value = 7;
        while (rows.size() < qp::kRowBatch)
            rows += wide ? QByteArray(1, '\0') : QByteArray(1, '\1') + QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
        while (qp::writeFrame(kSocket, qp::Frame::Rows, rows)) {
        }
    } else if (mode == "null-frame") {
        qp::writeFrame(kSocket, qp::Frame::Columns, qp::encode(QStringList{QStringLiteral("n")}));
        qp::writeFrame(kSocket, qp::Frame::Rows, QByteArray(qp::kMaxRowsPayload, '\0'));
        qp::writeFrame(kSocket, qp::Frame::End, qp::encode(qp::Outcome{true, 0, {}}));
    } else if (mode == "endless-texts") {
        qp::writeFrame(kSocket, qp::Frame::Columns, qp::encode(QStringList{QStringLiteral("title")}));
        const QByteArray text = QByteArray(1, '\3') + littleEndian(16000000u) + QByteArray(16000000, 'y');
        while (qp::writeFrame(kSocket, qp::Frame::Rows, text)) {
        }
    } else if (mode == "huge-end") {
        qp::writeFrame(kSocket, qp::Frame::Columns, qp::encode(QStringList{QStringLiteral("n")}));
        const quint32 length = (512u << 20) + 1;
        if (qp::sendAll(kSocket, littleEndian(length) + QByteArray(1, char(qp::Frame::End)))) {
            const QByteArray piece(1 << 20, 'x');
            for (quint32 sent = 0; sent + 1 < length && qp::sendAll(kSocket, piece); sent += quint32(piece.size())) {
            }
        }
    } else if (mode == "two-rows") {
        qp::writeFrame(kSocket, qp::Frame::Columns, qp::encode(QStringList{QStringLiteral("n")}));
        QByteArray rows;
        for (const qint64 value : {qint64(7), qint64(8)})
            rows += QByteArray(1, '\1') + QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
        qp::writeFrame(kSocket, qp::Frame::Rows, rows);
        qp::writeFrame(kSocket, qp::Frame::End, qp::encode(qp::Outcome{true, 0, {}}));
    }
    waitForTheEnd();
    return 0;
}
