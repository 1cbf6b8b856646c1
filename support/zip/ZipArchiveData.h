#pragma once

#include <platform/BinaryStream.h>
#include <platform/FolderItem.h>
#include <platform/TextEncoding.h>

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class ZipEntry;
class ZipProgressNotifier;

// The shared state of one open archive; every entry points to it, and it outlives them.
class ZipArchiveData
{
public:
    std::unique_ptr<platform::BinaryStream> zipStream;
    // Entries numbered from 1; slot 0 holds nothing.
    std::vector<std::shared_ptr<ZipEntry>> entries_1 {nullptr};
    ZipProgressNotifier *monitor = nullptr;
    bool dirty = false;
    bool dittoFormat = false;
    int32_t copyChunkSize = 16384;
    // The file the archive was opened from; nil for an archive opened on a stream.
    platform::FolderItem theFile;
    // The encoding of stored names and comments; UTF-8 unless an Open asked for another.
    platform::TextEncoding archiveEncoding = platform::TextEncoding::UTF8();
    int32_t defaultOSMadeBy = 0;
    // Folders that extraction found real (or made) while this archive is open; see ZipEntry::Extract.
    QSet<QString> knownFolders;

    // nullptr chooses UTF-8.
    void setArchiveEncoding(const platform::TextEncoding *encoding);
    bool IsDOSLatinUS() const;
    // The stored bytes of a name: CP437 goes through Windows Latin 1 first; a character the encoding
    // lacks becomes "_".
    QByteArray encodeForZip(const QString &text) const;
    // A stored name as text. Flag bit 11 means UTF-8 whatever was asked; under the UTF-8 default, bytes
    // that are not valid UTF-8 are read as CP437, so no name gets U+FFFD and no two names merge.
    QString decodeFromZip(const QByteArray &bytes, uint16_t flags = 0) const;
    // "/" and "\" become "-" (with ZipConfig::EmulateOSXRenaming, "/" becomes ":").
    static QString cleanName(const QString &name);
    // The first index from start whose stored name equals encodedName, ASCII letter case ignored; 0 when none.
    int lookup(const QByteArray &encodedName, int start) const;
    // Central bit 3 set and local flags equal to the central ones without it; localFlags -1 reads them from
    // the archive.
    bool isFakeEntry(const QByteArray &header, int32_t localFlags) const;

    int EntryUBound() const { return static_cast<int>(entries_1.size()) - 1; }

    // Stored name (one trailing "/" removed), matched byte for byte, to the entry of that name.
    using NameTable = QHash<QByteArray, std::shared_ptr<ZipEntry>>;
    static QByteArray nameKey(const QByteArray &storedName);
    // Attaches each AppleDouble companion ("._name", also under "__MACOSX/") to the entry it describes and
    // takes it out of the entry list; companion folders under "__MACOSX/" are dropped.
    void mergeDittoEntries(NameTable &names);
};
