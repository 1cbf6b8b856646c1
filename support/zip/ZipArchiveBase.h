#pragma once

#include "ZipArchiveData.h"
#include "ZipConfig.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform {
class BinaryStream;
}

// The core of an archive: reading its directory, finding the end of entry data written with a descriptor, and
// the entry-order helpers the compaction uses.
class ZipArchiveBase
{
public:
    ZipArchiveBase();
    virtual ~ZipArchiveBase();

    // Reads the entries of d.zipStream; on success entriesRead is set, otherwise errmsg says why.
    void z_readDirectory(bool scanLocalHeaders, bool mergeDitto, bool &aborted);

    // With the stream at the first data byte of an entry written with a data descriptor: finds the descriptor
    // and fills CRC and sizes into the header block. False when the stream ended without one.
    bool z_findEndOfData(platform::BinaryStream &stream, QByteArray &header, bool &cancel);
    // The index of an earlier entry of unknown size whose data ends where a descriptor of that compressed
    // size begins; 0 when none.
    int z_findPreviousEntry(int64_t size, int64_t descriptorPos);
    static ZipConfig::LongFileHeader z_convertShortToLongHeader(const ZipConfig::ShortFileHeader &local);

    ZipArchiveData &Data() { return d; }
    QString ErrorMessage() const { return errmsg; }
    bool IsCorrupted() const { return centralDirCorrupted; }
    bool EntriesRead() const { return entriesRead; }
    QByteArray Comment() const { return comment_; }
    int64_t StartOfDirectory() const { return startOfDirInArchive; }

protected:
    void readCentralDirectory(ZipArchiveData::NameTable &names);
    void scanLocalHeaders(bool &aborted, ZipArchiveData::NameTable &names);
    void progress(bool &aborted);

    ZipArchiveData d;
    QString errmsg;
    bool centralDirCorrupted = false;
    bool entriesRead = false;
    QByteArray comment_;
    int64_t startOfDirInArchive = 0;
};
