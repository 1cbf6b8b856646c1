#include "CSVParser.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

constexpr qsizetype BlockBytes = 1 << 20;
constexpr int NoChar = -1;

// windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned bytes keep their code.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendCp1252(const QByteArray &bytes, QString &out)
{
    const qsizetype start = out.size();
    out.resize(start + bytes.size());
    QChar *dst = out.data() + start;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
    }
}

// How many bytes at the end of a block begin a character that only the next block completes: a UTF-8
// sequence shorter than its lead byte announces, the odd byte of a UTF-16 unit, a high surrogate.
qsizetype unfinishedTail(const QByteArray &bytes, QStringConverter::Encoding encoding)
{
    const qsizetype size = bytes.size();
    if (encoding == QStringConverter::Utf8) {
        for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
            const auto b = static_cast<unsigned char>(bytes.at(size - back));
            if ((b & 0xC0) == 0x80)
                continue; // a continuation byte
            const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            return length > back ? back : 0;
        }
        return 0;
    }
    const qsizetype odd = size % 2;
    if (size - odd < 2)
        return odd;
    const auto first = static_cast<unsigned char>(bytes.at(size - odd - 2));
    const auto second = static_cast<unsigned char>(bytes.at(size - odd - 1));
    const unsigned unit = encoding == QStringConverter::Utf16LE ? first | second << 8 : first << 8 | second;
    return odd + (unit >= 0xD800 && unit <= 0xDBFF ? 2 : 0);
}

// The U+FFFD that the bytes of a character the file's end cut read as (`bytes` as unfinishedTail left
// them). UTF-16: the odd byte, a high surrogate or both are one cut character. UTF-8: the longest start
// of a valid sequence is one, every byte after it one more (the Unicode "maximal subpart" practice, as
// python and browsers decode), so "E2 82" gives one and "E0 80" two.
qsizetype cutCharacterReplacements(const QByteArray &bytes, QStringConverter::Encoding encoding)
{
    if (bytes.isEmpty())
        return 0;
    if (encoding != QStringConverter::Utf8)
        return 1;
    const auto lead = static_cast<unsigned char>(bytes.at(0));
    qsizetype valid = 1;
    if (lead >= 0xC2 && lead <= 0xF4) {
        for (; valid < bytes.size(); ++valid) {
            const auto b = static_cast<unsigned char>(bytes.at(valid));
            // The second byte's range is narrower after E0, ED, F0 and F4 (overlong forms, surrogates, past U+10FFFF).
            const unsigned low = valid == 1 && lead == 0xE0 ? 0xA0 : valid == 1 && lead == 0xF0 ? 0x90 : 0x80;
            const unsigned high = valid == 1 && lead == 0xED ? 0x9F : valid == 1 && lead == 0xF4 ? 0x8F : 0xBF;
            if (b < low || b > high)
                break;
        }
    }
    return 1 + bytes.size() - valid;
}

} // namespace

// Where the characters come from: a whole string, or a file decoded block by block.
class CSVParser::Source
{
public:
    virtual ~Source() = default;
    // Appends the next characters; false once nothing is left.
    virtual bool read(QString &out) = 0;
    virtual void rewind() = 0;
    QString error;
};

namespace {

class TextSource final : public CSVParser::Source
{
public:
    explicit TextSource(QString text) : m_text(std::move(text))
    {
        if (m_text.startsWith(QChar(0xFEFF)))
            m_text.remove(0, 1);
    }
    bool read(QString &out) override
    {
        if (m_done)
            return false;
        m_done = true;
        out += m_text;
        return !m_text.isEmpty();
    }
    void rewind() override { m_done = false; }

private:
    QString m_text;
    bool m_done = false;
};

class FileSource final : public CSVParser::Source
{
public:
    explicit FileSource(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("The file \"%1\" could not be opened: %2").arg(path, m_file.errorString());
            return;
        }
        detectEncoding();
        rewind();
    }

    bool read(QString &out) override
    {
        if (!m_file.isOpen())
            return false;
        QByteArray bytes = m_file.read(BlockBytes);
        if (bytes.isEmpty()) {
            if (m_file.error() != QFileDevice::NoError && error.isEmpty())
                error = m_file.errorString();
            if (m_unfinished.isEmpty())
                return false;
            // The file ends inside a character: it reads as U+FFFD, as in the middle of the file. Qt's
            // stateless decoders cannot be told the input ended (a lone UTF-16 byte gives nothing, a
            // cut UTF-8 character one U+FFFD a byte), so the count is made here.
            const QByteArray rest = std::exchange(m_unfinished, QByteArray());
            out += QString(cutCharacterReplacements(rest, m_encoding), QChar(QChar::ReplacementCharacter));
            return true;
        }
        if (m_cp1252) {
            appendCp1252(bytes, out);
            return true;
        }
        // Each block is decoded as a whole, so that the decoder sees where the input ends: a character
        // cut by the block's end waits for the next block.
        bytes.prepend(m_unfinished);
        const qsizetype tail = unfinishedTail(bytes, m_encoding);
        m_unfinished = bytes.right(tail);
        bytes.chop(tail);
        out += m_decoder.decode(bytes);
        return true;
    }

    void rewind() override
    {
        if (!m_file.isOpen())
            return;
        m_file.seek(m_bomBytes);
        m_unfinished.clear();
        // The byte order mark is skipped by the seek; a decoder without state would drop a U+FEFF at the
        // start of every block.
        if (!m_cp1252)
            m_decoder = QStringDecoder(m_encoding,
                                       QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    }

private:
    void detectEncoding()
    {
        const QByteArray head = m_file.peek(3);
        if (head.startsWith("\xEF\xBB\xBF")) {
            m_bomBytes = 3;
        } else if (head.startsWith("\xFF\xFE")) {
            m_encoding = QStringConverter::Utf16LE;
            m_bomBytes = 2;
        } else if (head.startsWith("\xFE\xFF")) {
            m_encoding = QStringConverter::Utf16BE;
            m_bomBytes = 2;
        } else {
            m_cp1252 = !isValidUtf8();
        }
    }

    // One pass over the file before reading it: the choice of decoder must hold from the first byte.
    // Valid means what a strict decoder accepts: no overlong forms, no surrogates, nothing past U+10FFFF.
    bool isValidUtf8()
    {
        int pending = 0;        // continuation bytes still owed by the last lead byte
        unsigned low = 0x80;    // the range of the next continuation byte (narrower right after E0, ED, F0, F4)
        unsigned high = 0xBF;
        bool valid = true;
        while (valid) {
            const QByteArray bytes = m_file.read(BlockBytes);
            if (bytes.isEmpty())
                break;
            const char *data = bytes.constData();
            const qsizetype size = bytes.size();
            for (qsizetype i = 0; i < size; ++i) {
                // Runs of ASCII between characters go by eight bytes at a time.
                if (pending == 0) {
                    while (i + 8 <= size) {
                        quint64 word;
                        std::memcpy(&word, data + i, sizeof word);
                        if (word & 0x8080808080808080ULL)
                            break;
                        i += 8;
                    }
                    if (i >= size)
                        break;
                }
                const auto b = static_cast<unsigned char>(data[i]);
                if (pending > 0) {
                    valid = b >= low && b <= high;
                    low = 0x80;
                    high = 0xBF;
                    --pending;
                } else if (b >= 0x80) {
                    pending = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : -1;
                    valid = pending > 0;
                    if (b == 0xE0)
                        low = 0xA0; // below: an overlong form of U+0000..U+07FF
                    else if (b == 0xED)
                        high = 0x9F; // above: the surrogates U+D800..U+DFFF
                    else if (b == 0xF0)
                        low = 0x90; // below: an overlong form of U+0000..U+FFFF
                    else if (b == 0xF4)
                        high = 0x8F; // above: past U+10FFFF
                }
                if (!valid)
                    break;
            }
        }
        m_file.seek(0);
        return valid && pending == 0;
    }

    QFile m_file;
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    QStringDecoder m_decoder;
    QByteArray m_unfinished; // the bytes of a character the last block cut
    qint64 m_bomBytes = 0;
    bool m_cp1252 = false;
};

} // namespace

CSVParser::CSVParser(std::unique_ptr<Source> source, bool useFirstLine, QChar separator)
    : m_source(std::move(source)), m_separator(separator), m_useFirstLine(useFirstLine)
{
    m_lastError = m_source->error;
    start();
}

CSVParser::CSVParser(const QString &text, bool useFirstLine, QChar separator)
    : CSVParser(std::make_unique<TextSource>(text), useFirstLine, separator)
{
}

CSVParser CSVParser::fromFile(const QString &path, bool useFirstLine, QChar separator)
{
    return CSVParser(std::make_unique<FileSource>(path), useFirstLine, separator);
}

CSVParser::~CSVParser() = default;
CSVParser::CSVParser(CSVParser &&) noexcept = default;
CSVParser &CSVParser::operator=(CSVParser &&) noexcept = default;

void CSVParser::start()
{
    m_buffer.clear();
    m_pos = 0;
    m_sourceDone = false;
    m_eof = false;
    m_record.clear();
    m_ends.clear();
    if (m_useFirstLine) {
        parseNextLine();
        m_header = std::move(m_record);
        m_headerEnds = std::move(m_ends);
        m_record.clear();
        m_ends.clear();
        m_names.clear();
    }
    parseNextLine();
}

void CSVParser::MoveNext()
{
    parseNextLine();
}

void CSVParser::MoveFirst()
{
    m_source->rewind();
    start();
}

QString CSVParser::valueOf(const QString &text, const std::vector<quint32> &ends, int index)
{
    const qsizetype from = index == 1 ? 0 : ends[size_t(index - 2)];
    const qsizetype length = ends[size_t(index - 1)] - from;
    // An empty value is a null text, as it always was.
    return length == 0 ? QString() : text.mid(from, length);
}

QString CSVParser::nameOf(int column) const
{
    if (column <= m_names.size())
        return m_names.at(column - 1);
    const auto make = [this](int c) {
        return c <= int(m_headerEnds.size()) ? valueOf(m_header, m_headerEnds, c) : QStringLiteral("field%1").arg(c);
    };
    if (column > NamedColumns)
        return make(column);
    while (m_names.size() < column)
        m_names.append(make(int(m_names.size()) + 1));
    return m_names.at(column - 1);
}

CSVField CSVParser::IdxField(int index) const
{
    if (index < 1 || index > FieldCount())
        throw std::out_of_range("CSV field index out of range");
    return CSVField(nameOf(index), valueOf(m_record, m_ends, index));
}

std::optional<CSVField> CSVParser::Field(const QString &name) const
{
    for (int c = 1; c <= FieldCount(); ++c)
        if (nameOf(c).compare(name, Qt::CaseInsensitive) == 0)
            return IdxField(c);
    return std::nullopt;
}

QStringList CSVParser::FieldNames() const
{
    QStringList names;
    names.reserve(qsizetype(m_headerEnds.size()));
    for (int c = 1; c <= int(m_headerEnds.size()); ++c)
        names.append(valueOf(m_header, m_headerEnds, c));
    return names;
}

bool CSVParser::ensure(qsizetype count)
{
    while (m_buffer.size() - m_pos < count && !m_sourceDone) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
        if (!m_source->read(m_buffer)) {
            m_sourceDone = true;
            if (m_lastError.isEmpty())
                m_lastError = m_source->error;
        }
    }
    return m_buffer.size() - m_pos >= count;
}

int CSVParser::at(qsizetype ahead) const
{
    const qsizetype i = m_pos + ahead;
    return i < m_buffer.size() ? int(m_buffer.at(i).unicode()) : NoChar;
}

void CSVParser::stopOnLongRecord()
{
    m_lastError = QStringLiteral("A record of the CSV file is longer than 16 MB (is a quote left open?). "
                                 "The import stopped there.");
    m_record.clear();
    m_ends.clear();
    m_buffer.clear();
    m_pos = 0;
    m_sourceDone = true;
    m_eof = true;
}

void CSVParser::parseNextLine()
{
    if (!ensure(1)) {
        m_eof = true;
        return;
    }
    m_record.clear();
    m_ends.clear();
    constexpr int Quote = '"';
    constexpr int CR = '\r';
    constexpr int LF = '\n';
    const int sep = m_separator.unicode();
    qsizetype recordChars = 0;
    bool endRecord = false;
    while (!endRecord && ensure(1)) {
        bool quoted = false;
        for (int c = at(0); c != NoChar; c = ensure(1) ? at(0) : NoChar) {
            // Inside the quotes a tab is a blank like a space, whatever the separator.
            if ((c == ' ' || c == '\t') && (c != sep || quoted)) {
                ++m_pos;
            } else if (c == Quote && !quoted) {
                quoted = true;
                ++m_pos;
            } else {
                break;
            }
            if (++recordChars > MaxRecordChars)
                return stopOnLongRecord();
        }
        bool fieldEnd = false;
        while (!fieldEnd && !endRecord && ensure(1)) {
            // Ordinary characters go over in one run; only those that steer the scan are looked at (a
            // quote only inside a quoted value: elsewhere it is text).
            const QChar *data = m_buffer.constData();
            qsizetype run = m_pos;
            for (; run < m_buffer.size(); ++run) {
                const char16_t u = data[run].unicode();
                if ((u == Quote && quoted) || u == sep || u == CR || u == LF)
                    break;
            }
            if (run > m_pos) {
                m_record.append(data + m_pos, run - m_pos);
                recordChars += run - m_pos;
                m_pos = run;
                if (recordChars > MaxRecordChars)
                    return stopOnLongRecord();
                continue;
            }
            if (++recordChars > MaxRecordChars)
                return stopOnLongRecord();
            ensure(3);
            const int ch = at(0);
            ++m_pos;
            const int nx = at(0);
            if (ch == Quote) {
                if (nx == Quote) {
                    m_record += QChar(Quote);
                    ++m_pos;
                } else if (nx == sep) {
                    fieldEnd = true;
                    ++m_pos;
                } else if (nx == CR || nx == LF) {
                    ++m_pos;
                    if (nx == CR && at(0) == LF)
                        ++m_pos;
                    fieldEnd = endRecord = true;
                } else if (nx == NoChar) {
                    fieldEnd = true;
                } else {
                    m_record += QChar(Quote);
                }
            } else if (ch == sep) {
                if (quoted)
                    m_record += QChar(char16_t(ch));
                else
                    fieldEnd = true;
            } else if (quoted) { // CR or LF inside quotes
                m_record += QChar(char16_t(ch));
            } else {
                endRecord = true;
                if (ch == CR && nx == LF)
                    ++m_pos;
            }
        }
        m_ends.push_back(quint32(m_record.size()));
    }
}

QChar CSVParser::separatorForLine(QStringView firstLine)
{
    bool inQuotes = false;
    bool semicolon = false;
    for (const QChar c : firstLine) {
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (!inQuotes && c == u',')
            return u',';
        else if (!inQuotes && c == u';')
            semicolon = true;
    }
    return semicolon ? u';' : u'\t';
}

QChar CSVParser::separatorForFile(const QString &path)
{
    FileSource source(path);
    if (!source.error.isEmpty())
        return u',';
    QString text;
    bool inQuotes = false;
    qsizetype scanned = 0;
    while (scanned < MaxRecordChars && source.read(text)) {
        for (; scanned < text.size(); ++scanned) {
            const QChar c = text.at(scanned);
            if (c == u'"')
                inQuotes = !inQuotes;
            else if (!inQuotes && (c == u'\r' || c == u'\n'))
                return separatorForLine(QStringView(text).left(scanned));
        }
    }
    return separatorForLine(text);
}
