/*
 * Converts names between text and the bytes an archive stores, finds entries by stored name, and
 * folds AppleDouble companions into the entries they describe. Encoding and decoding both follow
 * archiveEncoding, so setArchiveEncoding belongs before the first name is converted. Merging looks
 * partners up in a table keyed by nameKey and changes that table and the entry list together.
 * Entry numbers start at 1, and the loops here keep clear of the empty slot 0.
 */
#include "ZipArchiveData.h"

#include "ZipConfig.h"
#include "ZipEntry.h"
#include "zipbytes.h"

#include <platform/Thread.h>

#include <algorithm>

QByteArray ZipArchiveData::nameKey(const QByteArray &storedName)
{
    // Gives "docs/" and "docs" the same key, so the companion "._docs" finds the folder entry
    // stored as "docs/".
    return storedName.endsWith('/') ? storedName.chopped(1) : storedName;
}

void ZipArchiveData::mergeDittoEntries(NameTable &names)
{
    static const QByteArray kFolder("__MACOSX/");
    // Runs from the end so that erasing entry i shifts only entries already visited.
    for (int i = EntryUBound(); i >= 1; --i) {
        const std::shared_ptr<ZipEntry> entry = entries_1[i];
        if (!entry->z_hasDittoName())
            continue;
        QByteArray name = entry->z_origEncodedName();
        bool inFolder = false;
        if (name.left(kFolder.size()).toUpper() == kFolder) {
            name.remove(0, kFolder.size());
            inFolder = true;
        }
        if (inFolder && (name.isEmpty() || name.endsWith('/'))) {
            entries_1.erase(entries_1.begin() + i);
            continue;
        }
        // The added slash lets one search cover both forms: "/a/._b" matches at 2 and yields "a/"
        // plus "b", "/._b" matches at 0 and yields "b".
        const QByteArray slashed = '/' + name;
        const qsizetype at = slashed.lastIndexOf("/._");
        if (at < 0)
            continue;
        // "a/._b" names "a/b", "._b" names "b".
        const QByteArray partnerName = slashed.mid(1, at) + slashed.mid(at + 3);
        const auto found = names.find(nameKey(partnerName));
        if (found == names.end() || found.value() == entry)
            continue;
        const std::shared_ptr<ZipEntry> partner = found.value();
        // A partner leaves the table once matched, so a second companion of the same name finds
        // nothing and stays in the list as an ordinary entry.
        names.erase(found);
        entries_1.erase(entries_1.begin() + i);
        partner->z_setAppleDoubleEntry(entry);
        dittoFormat = true;
        platform::Thread::YieldToNext();
    }
}

namespace {
const platform::TextEncoding &cp437()
{
    static const platform::TextEncoding e(QStringLiteral("CP437"));
    return e;
}
const platform::TextEncoding &cp1252()
{
    static const platform::TextEncoding e(QStringLiteral("windows-1252"));
    return e;
}

// Encodes one character at a time so that a character the encoding lacks becomes "_" rather than the
// converter's "&#N;".
QByteArray encodeEach(const platform::TextEncoding &encoding, const QString &text)
{
    QByteArray out;
    // Goes by code points, not UTF-16 units, so a character outside the basic plane becomes one
    // "_" and not two.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        const QByteArray bytes = encoding.Encode(one);
        if (c != U'&' && bytes.startsWith("&#"))
            out += '_';
        else
            out += bytes;
    }
    return out;
}
} // namespace

void ZipArchiveData::setArchiveEncoding(const platform::TextEncoding *encoding)
{
    archiveEncoding = encoding && encoding->IsValid() ? *encoding : platform::TextEncoding::UTF8();
}

bool ZipArchiveData::IsDOSLatinUS() const { return archiveEncoding == cp437(); }

QByteArray ZipArchiveData::encodeForZip(const QString &text) const
{
    if (archiveEncoding.IsUTF8())
        return text.toUtf8();
    // The detour narrows the set: a Greek capital omega exists in CP437 but not in windows-1252,
    // so it is stored as "_".
    if (IsDOSLatinUS())
        return encodeEach(cp437(), cp1252().Decode(encodeEach(cp1252(), text)));
    return encodeEach(archiveEncoding, text);
}

QString ZipArchiveData::decodeFromZip(const QByteArray &bytes, uint16_t flags) const
{
    const bool utf8 = (flags & 0x0800) || archiveEncoding.IsUTF8();
    // Most stored names are ASCII, which reads alike in UTF-8 and Latin-1; Latin-1 needs no validation.
    if (utf8 && std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    if ((flags & 0x0800) || (archiveEncoding.IsUTF8() && platform::TextEncoding::IsValidUTF8(bytes)))
        return QString::fromUtf8(bytes);
    return (archiveEncoding.IsUTF8() ? cp437() : archiveEncoding).Decode(bytes);
}

QString ZipArchiveData::cleanName(const QString &name)
{
    QString out = name;
    if (ZipConfig::EmulateOSXRenaming)
        return out.replace(QLatin1Char('/'), QLatin1Char(':'));
    return out.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
}

int ZipArchiveData::lookup(const QByteArray &encodedName, int start) const
{
    // A start of 0 or less is raised to 1, since slot 0 holds a null pointer.
    for (int i = std::max(start, 1); i <= EntryUBound(); ++i) {
        if (entries_1[i]->z_origEncodedName().compare(encodedName, Qt::CaseInsensitive) == 0)
            return i;
        platform::Thread::YieldToNext();
    }
    return 0;
}

bool ZipArchiveData::isFakeEntry(const QByteArray &header, int32_t localFlags) const
{
    const uint16_t central = zipbytes::le16(header, 8);
    if (!(central & 0x0008))
        return false;
    if (localFlags == -1) {
        if (!zipStream)
            return false;
        // The local flags lie 6 bytes into the local header; the stream position is put back so
        // that a read in progress is not disturbed.
        const int64_t pos = zipStream->Position();
        zipStream->SetPosition(int64_t(zipbytes::le32(header, 42)) + 6);
        localFlags = zipStream->ReadUInt16();
        zipStream->SetPosition(pos);
    }
    // Central 0x0808 with local 0x0800 gives true; with local 0x0808 it gives false, as that entry
    // really has a descriptor.
    return localFlags == (central & 0xFFF7);
}
