/*
 * Converts bytes to QString and back for a charset chosen by name, using iconv, with separate
 * paths for UTF-8 and Latin-1. The constructor turns the name into one iconv accepts, and the
 * other methods branch on that stored name. Decoding and validation use a shared, mutex-guarded
 * cache of 256-entry tables for single-byte charsets and run iconv directly for the rest.
 * Unreadable input decodes to U+FFFD, and characters a charset lacks are encoded as numeric
 * references such as "&#8364;". UTF-8 validation and byte order mark detection are done by hand,
 * without iconv.
 */
#include "TextEncoding.h"

#include <QHash>
#include <QMutex>

#include <array>
#include <memory>

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace platform {

namespace {

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// The byte order is spelled out because plain "UTF-16" would make iconv write a byte order mark,
// which would end up as a character in the decoded text.
constexpr const char *NativeUtf16 = "UTF-16LE";
#else
constexpr const char *NativeUtf16 = "UTF-16BE";
#endif

// Web and Mac names that glibc's iconv spells differently.
QByteArray iconvAlias(const QByteArray &upper)
{
    // Keys are upper case because the constructor upper-cases the name before the lookup: "x-sjis"
    // becomes "X-SJIS", then "SHIFT_JIS".
    static const QHash<QByteArray, QByteArray> aliases = {
        {"X-MAC-ROMAN", "MACINTOSH"}, {"MAC", "MACINTOSH"},      {"X-MAC", "MACINTOSH"},
        {"MACROMAN", "MACINTOSH"},    {"X-SJIS", "SHIFT_JIS"},   {"SJIS", "SHIFT_JIS"},
        {"SHIFT-JIS", "SHIFT_JIS"},   {"MS_KANJI", "SHIFT_JIS"}, {"UTF8", "UTF-8"},
        {"X-EUC-JP", "EUC-JP"},       {"X-MAC-CYRILLIC", "MACCYRILLIC"},
        {"X-MAC-CENTRALEURROMAN", "MAC-CENTRALEUROPE"},
    };
    return aliases.value(upper, upper);
}

// Owns one iconv descriptor for its scope. Copying is deleted because two owners would close the
// same descriptor twice.
struct Converter
{
    explicit Converter(const char *to, const char *from) : cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    // iconv_open reports failure as (iconv_t)-1, not as null.
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }

    iconv_t cd;
};

constexpr size_t ChunkSize = 16 * 1024;

// Runs iconv over in, appending the output to out; returns the errno of a stop (0 at the end).
int convert(iconv_t cd, const char *&in, size_t &inLeft, QByteArray &out)
{
    char buffer[ChunkSize];
    // Each pass fills the buffer once and appends it. E2BIG only means the buffer was full, so the
    // loop goes on; any other result ends it. The caller's in and inLeft have by then moved past
    // what was converted, so after EILSEQ or EINVAL they stand at the offending sequence.
    while (true) {
        char *inPtr = const_cast<char *>(in);
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // With a null in, iconv gets no input and only writes what is needed to return to its
        // initial state.
        const size_t r = iconv(cd, in ? &inPtr : nullptr, in ? &inLeft : nullptr, &outPtr, &outLeft);
        // errno is saved at once, since the append below may allocate and change it.
        const int error = r == size_t(-1) ? errno : 0;
        out.append(buffer, qsizetype(sizeof buffer - outLeft));
        if (in)
            in = inPtr;
        if (error != E2BIG)
            return error;
    }
}

// Finishes a conversion: an encoder such as ISO-2022-JP writes its escape back to ASCII here, and
// a decoder that holds a character back releases it.
void flushState(iconv_t cd, QByteArray &out)
{
    const char *none = nullptr;
    size_t zero = 0;
    convert(cd, none, zero, out);
}

// Decoding table of a single-byte charset (Windows-125x, ISO-8859-x, Mac Roman, ASCII...): one
// UTF-16 unit per byte, 0 where the byte has no character. Built once per charset through iconv,
// then decoding is a table lookup instead of an iconv call per page.
using ByteTable = std::array<char16_t, 256>;

// Converts each of the 256 byte values on its own. One byte that doesn't give exactly one UTF-16
// unit disqualifies the whole charset, and the result is null.
std::shared_ptr<const ByteTable> buildByteTable(const QByteArray &name)
{
    const Converter conv(NativeUtf16, name.constData());
    if (!conv.ok())
        return nullptr;
    auto table = std::make_shared<ByteTable>();
    for (int b = 0; b < 256; ++b) {
        iconv(conv.cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        char in = char(b);
        char *inPtr = &in;
        size_t inLeft = 1;
        // Room for more than one unit, so that a byte yielding several is seen as such through the
        // count instead of stopping with E2BIG.
        char16_t out[4] = {};
        char *outPtr = reinterpret_cast<char *>(out);
        size_t outLeft = sizeof out;
        const size_t r = iconv(conv.cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const size_t produced = (sizeof out - outLeft) / 2;
        // EILSEQ leaves just this byte undefined. A lead byte stops with EINVAL instead and falls
        // through to the last branch.
        if (r == size_t(-1) && errno == EILSEQ) {
            (*table)[size_t(b)] = 0;
        } else if (r != size_t(-1) && inLeft == 0 && produced == 1) {
            (*table)[size_t(b)] = out[0]; // byte 0 maps to NUL, told apart by the byte itself
        } else {
            return nullptr; // a lead byte, a shift sequence or a mark: not a single-byte charset
        }
    }
    return table;
}

// nullptr for multi-byte and stateful charsets. Thread-safe.
std::shared_ptr<const ByteTable> byteTable(const QByteArray &name)
{
    static QMutex mutex;
    static QHash<QByteArray, std::shared_ptr<const ByteTable>> tables;
    // Held while the table is built too, so two threads never build the same one. The returned
    // shared pointer keeps the table usable after the lock is released.
    const QMutexLocker lock(&mutex);
    const auto it = tables.constFind(name);
    if (it != tables.constEnd())
        return *it;
    auto table = buildByteTable(name);
    // A null result is stored as well, so a multi-byte charset is tested only once.
    tables.insert(name, table);
    return table;
}

} // namespace

TextEncoding::TextEncoding(const QString &name)
    : m_name(name)
{
    // toLatin1 turns characters outside Latin-1 into '?', which the character check below rejects.
    const QByteArray candidate = iconvAlias(name.trimmed().toUpper().toLatin1());
    // Names come from pages and headers: allow only charset-name characters, so that no
    // converter suffix ("//IGNORE", "//TRANSLIT") or path-like name reaches iconv.
    if (candidate.isEmpty() || candidate.size() > 64)
        return;
    for (const char c : candidate) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == ':' || c == '+';
        if (!allowed)
            return;
    }
    // Opened only to learn whether iconv knows the name; m_iconvName is left unset if it doesn't.
    const Converter probe(NativeUtf16, candidate.constData());
    if (probe.ok())
        m_iconvName = candidate;
}

bool TextEncoding::IsUTF8() const
{
    return m_iconvName == "UTF-8";
}

bool TextEncoding::IsValidData(const QByteArray &bytes) const
{
    if (!IsValid())
        return false;
    if (m_iconvName == "UTF-8")
        return IsValidUTF8(bytes);
    // Each of the 256 byte values is a character in Latin-1, so no data can be invalid.
    if (m_iconvName == "ISO-8859-1" || m_iconvName == "LATIN1")
        return true;
    if (const auto table = byteTable(m_iconvName)) {
        for (const char c : bytes) {
            // A zero entry marks an undefined byte, except for byte 0 itself, which really maps to
            // NUL.
            if (c != 0 && (*table)[uchar(c)] == 0)
                return false;
        }
        return true;
    }
    const Converter conv(NativeUtf16, m_iconvName.constData());
    QByteArray units;
    const char *in = bytes.constData();
    size_t inLeft = size_t(bytes.size());
    // A bad sequence gives EILSEQ and one cut off at the end gives EINVAL, so both count as
    // invalid. The converted units are thrown away.
    return inLeft == 0 || convert(conv.cd, in, inLeft, units) == 0;
}

QString TextEncoding::Decode(const QByteArray &bytes) const
{
    if (m_iconvName == "UTF-8")
        return QString::fromUtf8(bytes); // replaces each invalid sequence by U+FFFD
    if (m_iconvName == "ISO-8859-1" || m_iconvName == "LATIN1")
        return QString::fromLatin1(bytes);
    // With an unusable charset name the bytes are read as UTF-8.
    if (!IsValid() || bytes.isEmpty())
        return IsValid() ? QString() : QString::fromUtf8(bytes);

    if (const auto table = byteTable(m_iconvName)) {
        // One unit per byte, so the length is known beforehand and the loop fills every position
        // of the uninitialized string.
        QString text(bytes.size(), Qt::Uninitialized);
        QChar *out = text.data();
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uchar c = uchar(bytes[i]);
            const char16_t unit = (*table)[c];
            out[i] = (unit == 0 && c != 0) ? QChar(0xFFFD) : QChar(unit);
        }
        return text;
    }

    const Converter conv(NativeUtf16, m_iconvName.constData());
    QByteArray units;
    units.reserve(bytes.size() * 2);
    const QByteArray replacement(reinterpret_cast<const char *>(u"\uFFFD"), 2);
    const char *in = bytes.constData();
    size_t inLeft = size_t(bytes.size());
    // Each round converts up to the next bad byte. For 'A', an unreadable byte and 'B', the first
    // call appends A and stops, U+FFFD is added and the byte skipped, and the second call appends
    // B.
    while (inLeft > 0) {
        const int error = convert(conv.cd, in, inLeft, units);
        if (error == EILSEQ) {
            units += replacement; // skip one unreadable byte and go on
            ++in;
            --inLeft;
        } else if (error == EINVAL) {
            units += replacement; // a sequence cut off at the end
            break;
        } else if (error != 0) {
            break;
        }
    }
    flushState(conv.cd, units);
    return QString(reinterpret_cast<const QChar *>(units.constData()), units.size() / 2);
}

// Mirrors Decode, but a character the charset lacks becomes a decimal reference instead of being
// lost. An unusable charset name yields UTF-8.
QByteArray TextEncoding::Encode(const QString &text) const
{
    if (m_iconvName == "UTF-8" || !IsValid())
        return text.toUtf8();
    if (m_iconvName == "ISO-8859-1" || m_iconvName == "LATIN1") {
        QByteArray out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char32_t c = text.at(i).unicode();
            if (c < 256) {
                out += char(c);
                continue;
            }
            char32_t code = c;
            // A surrogate pair makes one reference: D83D DE00 is U+1F600, written "&#128512;". The
            // extra increment skips the low half; a lone surrogate becomes "&#65533;".
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                ++i;
            } else if (QChar::isSurrogate(c)) {
                code = 0xFFFD;
            }
            out += "&#" + QByteArray::number(uint(code)) + ';';
        }
        return out;
    }

    const Converter conv(m_iconvName.constData(), NativeUtf16);
    QByteArray out;
    out.reserve(text.size());
    const char *in = reinterpret_cast<const char *>(text.utf16());
    size_t inLeft = size_t(text.size()) * 2;
    const auto reference = [&](char32_t code) {
        // Through the same converter, so a stateful encoding (ISO-2022-JP) shifts back first.
        const QString ref = QStringLiteral("&#%1;").arg(uint(code));
        const char *refIn = reinterpret_cast<const char *>(ref.utf16());
        size_t refLeft = size_t(ref.size()) * 2;
        convert(conv.cd, refIn, refLeft, out);
    };
    // On a stop, in points at the unit that couldn't be converted, everything before it being
    // already in out. That unit or pair is written as a reference and stepped over, so each round
    // makes progress.
    while (inLeft > 0) {
        const int error = convert(conv.cd, in, inLeft, out);
        if (error == 0)
            break;
        if (error != EILSEQ && error != EINVAL)
            break;
        const auto *unit = reinterpret_cast<const char16_t *>(in);
        // inLeft counts bytes, so a pair needs 4; the test comes before unit[1] is read.
        if (QChar::isHighSurrogate(unit[0]) && inLeft >= 4 && QChar::isLowSurrogate(unit[1])) {
            reference(QChar::surrogateToUcs4(unit[0], unit[1]));
            in += 4;
            inLeft -= 4;
        } else {
            reference(QChar::isSurrogate(unit[0]) ? 0xFFFD : unit[0]);
            in += 2;
            inLeft -= 2;
        }
    }
    flushState(conv.cd, out);
    return out;
}

bool TextEncoding::IsValidUTF8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: pages are mostly markup.
        while (i + 8 <= n) {
            // memcpy allows an unaligned position, and the mask tests the top bit of every byte,
            // so byte order doesn't matter.
            quint64 word;
            std::memcpy(&word, p + i, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        char32_t code = 0;
        // The smallest code that needs this many bytes; a lower result means an overlong form.
        char32_t minimum = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1; code = c & 0x1F; minimum = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2; code = c & 0x0F; minimum = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3; code = c & 0x07; minimum = 0x10000;
        } else {
            return false; // continuation byte first, overlong C0/C1, or F5..FF
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // E0 80 80 gives 0, below 0x800; ED A0 80 gives the surrogate D800; F4 90 80 80 gives
        // 0x110000, past the last code point.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString TextEncoding::DetectBOM(const QByteArray &bytes, int *bomLength)
{
    struct Mark
    {
        // Built with explicit lengths because the UTF-32 marks contain zero bytes, where a C
        // string would end.
        QByteArrayView bytes;
        const char *name;
    };
    // UTF-32LE before UTF-16LE: its mark begins with the UTF-16LE one.
    static const Mark marks[] = {
        {QByteArrayView("\xEF\xBB\xBF", 3), "UTF-8"},
        {QByteArrayView("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
        {QByteArrayView("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
        {QByteArrayView("\xFF\xFE", 2), "UTF-16LE"},
        {QByteArrayView("\xFE\xFF", 2), "UTF-16BE"},
    };
    // The first match wins: FF FE 00 00 reports UTF-32LE with length 4, while FF FE 41 00 reports
    // UTF-16LE with length 2.
    for (const Mark &mark : marks) {
        if (bytes.startsWith(mark.bytes)) {
            if (bomLength)
                *bomLength = int(mark.bytes.size());
            return QString::fromLatin1(mark.name);
        }
    }
    // The length is set without a match too, so a caller may skip that many bytes unconditionally.
    if (bomLength)
        *bomLength = 0;
    return QString();
}

} // namespace platform
