#pragma once

#include <platform/BinaryStream.h>

#include <QByteArray>
#include <QHash>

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

    int EntryUBound() const { return static_cast<int>(entries_1.size()) - 1; }

    // Stored name (one trailing "/" removed), matched byte for byte, to the entry of that name.
    using NameTable = QHash<QByteArray, std::shared_ptr<ZipEntry>>;
    static QByteArray nameKey(const QByteArray &storedName);
    // Attaches each AppleDouble companion ("._name", also under "__MACOSX/") to the entry it describes and
    // takes it out of the entry list; companion folders under "__MACOSX/" are dropped.
    void mergeDittoEntries(NameTable &names);
};
