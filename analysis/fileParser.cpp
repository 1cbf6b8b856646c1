#include "fileParser.h"

#include <foundation/FileCommands.h>
#include <foundation/MGlobals.h>
#include <platform/RegEx.h>
#include <platform/RuntimeException.h>
#include <platform/SafeFile.h>
#include <platform/SiteFolder.h>

#include <QDateTime>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

} // namespace

int fileParser::FindBytes(const QByteArray &haystack, const QByteArray &needle, int from)
{
    if (needle.isEmpty())
        return -1;
    const QByteArray lowered = needle.toLower();
    const char *h = haystack.constData();
    const char *w = lowered.constData();
    const qsizetype m = lowered.size();
    const qsizetype last = haystack.size() - m;
    const auto matchesAt = [&](qsizetype i) {
        qsizetype k = 0;
        while (k < m && asciiLower(h[i + k]) == w[k])
            ++k;
        return k == m;
    };
    // Candidates are found by memchr on one byte without a letter case: one rare in markup when the
    // needle has it (the code markers' "!" and "_"), else a first "<" or the like.
    qsizetype anchor = -1;
    for (qsizetype k = 0; k < m && anchor < 0; ++k)
        if (w[k] == '!' || w[k] == '_')
            anchor = k;
    if (anchor < 0 && (w[0] < 'a' || w[0] > 'z'))
        anchor = 0;
    if (anchor < 0) {
        for (qsizetype i = std::max(from, 0); i <= last; ++i)
            if (matchesAt(i))
                return static_cast<int>(i);
        return -1;
    }
    for (qsizetype i = std::max(from, 0); i <= last; ++i) {
        const void *hit = std::memchr(h + i + anchor, w[anchor], static_cast<size_t>(last - i + 1));
        if (hit == nullptr)
            return -1;
        i = static_cast<const char *>(hit) - h - anchor;
        if (matchesAt(i))
            return static_cast<int>(i);
    }
    return -1;
}

void fileParser::refuseOutside(const QString &path)
{
    m_lastError = platform::linkOutsideSiteFolderText(path);
    m_lastCause.clear();
    m_refusedOutside = true;
}

void fileParser::refuseReplaced(const QString &folder)
{
    m_lastError = platform::siteFolderReplacedText(folder);
    m_lastCause = m_lastError;
    m_refusedReplaced = true;
}

bool fileParser::loadFromSiteFolder(const platform::FolderItem &file)
{
    const QString path = file.NativePath();
    const platform::SiteFolder site(m_siteFolder);
    const std::optional<QString> relative = site.relativePath(path);
    if (!relative) {
        setLastError(QStringLiteral("The page file %1 lies outside the site folder.").arg(path));
        return false;
    }
    const platform::SiteFileRead read = site.read(*relative);
    if (read.outcome == platform::SiteFileRead::Outcome::Missing) {
        setLastError(QStringLiteral("The page file %1 does not exist.").arg(path));
        return false;
    }
    if (!read.isRead()) {
        if (read.replaced)
            refuseReplaced(site.path());
        else if (read.outside)
            refuseOutside(path);
        else // a pipe, a device, a file over the page limit, or the system's cause
            setLastError(QStringLiteral("Could not read %1: %2").arg(path, read.why));
        return false;
    }
    const qint64 modified = qint64(read.info.st_mtim.tv_sec) * 1000 + read.info.st_mtim.tv_nsec / 1000000;
    const FileFacts facts{path, platform::Date(QDateTime::fromMSecsSinceEpoch(modified)), qint64(read.info.st_size)};
    if (!read.bytes.isEmpty())
        takeBytes(read.bytes);
    m_fileFacts = facts;
    return true;
}

bool fileParser::LoadFile(const platform::FolderItem &file)
{
    myFile = file;
    m_fileFacts.reset();
    m_refusedOutside = false;
    m_refusedReplaced = false;
    // Opening tells a missing file and a folder without looking first.
    if (file.isNull())
        return false;
    if (!m_siteFolder.isNull())
        return loadFromSiteFolder(file);
    // The same checks as from a site folder: a regular file, an open that cannot block, the page limit.
    int error = 0;
    struct stat info {};
    const std::optional<QByteArray> bytes
        = platform::readRegularFile(file.NativePath(), platform::kMaxSiteFileBytes, true, &error, &info);
    if (!bytes) {
        if (error != ENOENT)
            setLastError(QStringLiteral("Could not read %1: %2").arg(file.NativePath(), platform::siteFileRefusalText(error)));
        return false;
    }
    // From the open handle: the size and date of the bytes read, without a lookup by name.
    const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    const FileFacts facts{file.NativePath(), platform::Date(QDateTime::fromMSecsSinceEpoch(modified)), qint64(info.st_size)};
    if (!bytes->isEmpty())
        takeBytes(*bytes);
    m_fileFacts = facts;
    return true;
}

bool fileParser::LoadContent(const QByteArray &bytes)
{
    m_fileFacts.reset();
    takeBytes(bytes);
    return true;
}

void fileParser::takeBytes(const QByteArray &bytes)
{
    m_content = bytes;
    m_loaded = bytes;
    m_isXHTML = IsXHTMLFile(bytes);
    const QString bom = platform::TextEncoding::DetectBOM(bytes);
    if (!bom.isEmpty()) {
        m_encoding = platform::TextEncoding(bom);
    } else {
        // Latin-1 keeps every byte one character, so the meta tags read the same whatever the charset.
        m_encoding = FileCommands::GuessHTMLFileEncodingOfBytes(bytes, platform::TextEncoding::UTF8());
    }
    if (!m_encoding.IsValid())
        m_encoding = platform::TextEncoding::UTF8();
}

bool fileParser::SaveFile()
{
    m_lastError.clear();
    m_lastCause.clear();
    m_refusedOutside = false;
    m_refusedReplaced = false;
    if (myFile.isNull()) {
        m_lastError = QStringLiteral("No page file was loaded.");
        return false;
    }
    if (!myFile.Exists() || myFile.IsFolder()) {
        m_lastError = QStringLiteral("The page file %1 does not exist.").arg(myFile.NativePath());
        return false;
    }
    if (!IsModified())
        return true;
    if (!m_siteFolder.isNull())
        return saveIntoSiteFolder();
    // Write through a symbolic link to the page it names, so the link stays a link.
    const QString path = platform::linkTargetOrSelf(myFile.NativePath());
    // The new file keeps the permissions of the one it replaces.
    platform::SafeFile out(path);
    if (!out.writeWhole(m_content)) {
        m_lastError = out.errorText();
        m_lastCause = out.errorCause();
        return false;
    }
    m_loaded = m_content;
    m_fileFacts.reset(); // the file has a new date and size now
    return true;
}

bool fileParser::saveIntoSiteFolder()
{
    const QString path = myFile.NativePath();
    const platform::SiteFolder site(m_siteFolder);
    const std::optional<QString> relative = site.relativePath(path);
    if (!relative) {
        m_lastError = QStringLiteral("The page file %1 lies outside the site folder.").arg(path);
        return false;
    }
    // Resolved now, from the folder's descriptor: the page is replaced inside the folder found, so a link
    // put at its name or on its way from here on redirects nothing.
    const platform::SiteFile found = site.resolve(*relative);
    if (found.outcome == platform::SiteFile::Outcome::Outside) {
        refuseOutside(path);
        return false;
    }
    if (found.outcome == platform::SiteFile::Outcome::Replaced) {
        refuseReplaced(site.path());
        return false;
    }
    if (!found.isRegularFile()) {
        m_lastError = QStringLiteral("The page file %1 does not exist.").arg(path);
        return false;
    }
    // The leaf's own bytes: the name a link gives need not be UTF-8, and decoded it would name a new file.
    platform::SafeFile out(found.folder.get(), found.leaf);
    out.setMessagePath(path);
    if (!out.writeWhole(m_content)) {
        m_lastError = out.errorText();
        m_lastCause = out.errorCause();
        return false;
    }
    m_loaded = m_content;
    m_fileFacts.reset();
    return true;
}

void fileParser::ReplaceSimpleText(const QString &find, const QString &replacement)
{
    const QByteArray needle = EncodeText(find);
    const int at = FindBytes(m_content, needle);
    if (at >= 0)
        ReplaceBytes(at, static_cast<int>(needle.size()), EncodeText(replacement));
}

namespace {

// Code units of UTF-16 and UTF-32 pages: 2 or 4 bytes, with their byte order; 0 for other charsets.
struct WideUnits
{
    int size = 0;
    bool littleEndian = false;
};

WideUnits wideUnits(const platform::TextEncoding &encoding, const QByteArray &bytes)
{
    const QByteArray name = encoding.IconvName();
    WideUnits units;
    if (name.startsWith("UTF-16") || name.startsWith("UCS-2"))
        units.size = 2;
    else if (name.startsWith("UTF-32") || name.startsWith("UCS-4"))
        units.size = 4;
    else
        return units;
    if (name.endsWith("LE"))
        units.littleEndian = true;
    else if (!name.endsWith("BE")) // the byte order mark decides, else big-endian
        units.littleEndian = bytes.startsWith(units.size == 2 ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFF\xFE\0\0", 4));
    return units;
}

// Converters that keep a state (shift sequences) can count fewer characters for a longer prefix.
bool isStateful(const platform::TextEncoding &encoding)
{
    const QByteArray name = encoding.IconvName();
    return name.startsWith("ISO-2022") || name.startsWith("UTF-7") || name.startsWith("HZ") || name.startsWith("CSISO2022");
}

// Calls visit(byteOffset) for each character start of a UTF-16 or UTF-32 text, in order, until it
// answers false: every code unit starts one, except the low half of a surrogate pair; a cut-off unit
// at the end starts one too. Lone surrogates count one character each.
template <typename Visit>
void wideCharacterStarts(const QByteArray &bytes, WideUnits units, Visit visit)
{
    const int size = static_cast<int>(bytes.size());
    bool afterHigh = false;
    for (int at = 0; at < size; at += units.size) {
        if (at + units.size > size) {
            visit(at);
            return;
        }
        if (units.size == 4) {
            if (!visit(at))
                return;
            continue;
        }
        const uchar first = static_cast<uchar>(bytes.at(at));
        const uchar second = static_cast<uchar>(bytes.at(at + 1));
        const char16_t unit = units.littleEndian ? char16_t(first | (second << 8)) : char16_t((first << 8) | second);
        const bool continuesPair = afterHigh && QChar::isLowSurrogate(unit);
        if (!continuesPair && !visit(at))
            return;
        afterHigh = !continuesPair && QChar::isHighSurrogate(unit);
    }
}

} // namespace

int fileParser::CharacterCount(int byteOffset) const
{
    const int end = std::clamp(byteOffset, 0, static_cast<int>(m_content.size()));
    if (m_encoding.IsUTF8()) {
        int count = 0;
        for (int i = 0; i < end; ++i) {
            if ((static_cast<uchar>(m_content.at(i)) & 0xC0) != 0x80)
                ++count;
        }
        return count;
    }
    if (const WideUnits units = wideUnits(m_encoding, m_content); units.size > 0) {
        int count = 0;
        wideCharacterStarts(m_content, units, [&](int at) {
            if (at >= end)
                return false;
            ++count;
            return true;
        });
        return count;
    }
    const QString text = m_encoding.Decode(m_content.left(end));
    return static_cast<int>(text.toUcs4().size());
}

int fileParser::ByteOffsetOfCharacter(int position) const
{
    const int size = static_cast<int>(m_content.size());
    if (position <= 1)
        return 0;
    if (m_encoding.IsUTF8()) {
        int count = 0;
        for (int i = 0; i < size; ++i) {
            if ((static_cast<uchar>(m_content.at(i)) & 0xC0) != 0x80 && ++count == position)
                return i;
        }
        return size;
    }
    if (const WideUnits units = wideUnits(m_encoding, m_content); units.size > 0) {
        int found = size;
        int count = 0;
        wideCharacterStarts(m_content, units, [&](int at) {
            if (++count < position)
                return true;
            found = at;
            return false;
        });
        return found;
    }
    if (isStateful(m_encoding)) {
        // A shift sequence counts as no character once complete, so the count can fall as the
        // prefix grows: walk the prefixes in order (these charsets are rare on web pages).
        for (int end = 1; end <= size; ++end) {
            if (CharacterCount(end) >= position)
                return end - 1;
        }
        return size;
    }
    // Byte-oriented charsets without state: the character at `position` begins just before the
    // shortest prefix that decodes to `position` characters (a cut-off sequence decodes to one
    // replacement character). The count grows with the prefix, so a binary search finds it.
    if (CharacterCount(size) < position)
        return size;
    int low = 1;
    int high = size;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (CharacterCount(middle) >= position)
            high = middle;
        else
            low = middle + 1;
    }
    return low - 1;
}

void fileParser::ReplaceAt(int start, int length, const QString &text)
{
    // Length 0 inserts after the first start characters, as the range helpers of the text module do.
    const int from = length > 0 ? ByteOffsetOfCharacter(start) : ByteOffsetOfCharacter(start + 1);
    const int to = length > 0 ? ByteOffsetOfCharacter(start + length) : from;
    ReplaceBytes(from, to - from, EncodeText(text));
}

QString fileParser::GetText(int start, int length) const
{
    if (length <= 0)
        return {};
    const int from = ByteOffsetOfCharacter(std::max(start, 1));
    const int to = ByteOffsetOfCharacter(std::max(start, 1) + length);
    return DecodeText(m_content.mid(from, to - from));
}

bool fileParser::Replace(const QString &pattern, const QStringList &)
{
    try {
        platform::RegEx re(pattern);
        re.Options().Utf8 = m_encoding.IsUTF8();
        return !re.Search(m_content, 0).isNull();
    } catch (const platform::RegExException &e) {
        MGlobals::MsgBox(e.message(), 0);
        return false;
    }
}

void fileParser::ReplaceBytes(int offset, int length, const QByteArray &bytes)
{
    m_content.replace(offset, length, bytes);
}

bool fileParser::IsXHTMLFile(const QByteArray &bytes)
{
    thread_local platform::RegEx doctype(QStringLiteral("<!DOCTYPE [^>]*>"));
    doctype.Options().Utf8 = false;
    try {
        const platform::RegExMatch m = doctype.Search(bytes, 0);
        return m && m.SubExpressionBytes(0).toLower().contains(" xhtml");
    } catch (const platform::RegExException &) {
        return false;
    }
}

bool fileParser::HasWideCharset() const
{
    return wideUnits(m_encoding, m_content).size > 0;
}
