#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

// Process-wide zip settings and the two fixed-layout header records of the zip format.
namespace ZipConfig {

// "/" inside an item's name is stored as ":" and ":" in a stored component becomes "/" on extraction (the
// Finder's mapping); when off, both become "-".
inline bool EmulateOSXRenaming = false;
// An entry whose stored name is UTF-8 gets external attributes 1 before any other bit.
inline bool EnableZipIt2_2_2_UnicodeSupport = true;
// A resource fork is gathered in memory before it goes into its sidecar: a declared fork above this many
// bytes is refused before any of it is read.
inline int64_t MaxResourceForkBytes = 8LL * 1024 * 1024;

// Bytes free to this process on the volume that holds path (the nearest existing folder of it counts);
// -1 when unknown. Empty means statvfs; tests put a fake answer here.
inline std::function<int64_t(const QString &path)> FreeSpaceQuery;
int64_t FreeSpaceAt(const QString &path);
// Whether bytes more fit at path; false with a text for the user otherwise (an unknown answer fits).
bool EnoughFreeSpace(const QString &path, int64_t bytes, QString &error);

// The name a working copy of `name` begins with: ".name.orvanta-zip-<pid>." (six random characters follow).
QByteArray WorkCopyPrefix(const QString &name, qint64 pid);
// Removes, in `folder`, the working copies of `name` that a run which is no longer alive left (a killed
// write): only names of WorkCopyPrefix's form whose process has ended; the copies of a running process, this
// one included, and every other file stay. Answers how many went.
int RemoveLeftoverWorkCopies(const QString &folder, const QString &name);
int RemoveLeftoverWorkCopies(int folderFd, const QString &name); // the folder open (O_PATH will do)

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kDataDescriptorSignature = 0x08074B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

// The 30-byte local file header, fields in file order.
struct ShortFileHeader
{
    uint32_t signature = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;

    static constexpr int kSize = 30;
    ShortFileHeader &EndianSwap();
    // Fills the record from a 30-byte image (missing bytes read as 0); byte-swaps every field when not
    // little-endian.
    void StringValue(bool littleEndian, const QByteArray &image);
};

// The 46-byte central directory file header, fields in file order.
struct LongFileHeader
{
    uint32_t signature = 0;
    uint8_t versionMadeBy = 0;
    uint8_t hostMadeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
    uint16_t commentLength = 0;
    uint16_t diskNumberStart = 0;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    uint32_t localHeaderOffset = 0;

    static constexpr int kSize = 46;
    LongFileHeader &EndianSwap();
    // The 46-byte image; with littleEndian false, the image of a byte-swapped copy.
    QByteArray StringValue(bool littleEndian) const;
};

} // namespace ZipConfig
