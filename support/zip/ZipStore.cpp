// The writing core: storing one entry, the central directory writer, the MacBinary header and the folder walk.
#include "ZipArchiveBase.h"

#include "ZDeflateStream.h"
#include "ZipBinaryStreamWriter.h"
#include "ZipEntry.h"
#include "ZipExtraField.h"
#include "ZipProgressNotifier.h"
#include "ZipSeqOutputStream.h"
#include "ZipStoreItem.h"
#include "ZipStoreSource.h"
#include "zipbytes.h"

#include <platform/BinaryStream.h>
#include <platform/RuntimeException.h>
#include <platform/SafeFile.h>
#include <platform/Thread.h>

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <exception>

using namespace ZipConfig;
using zipbytes::le16;
using zipbytes::le32;
using zipbytes::put16;
using zipbytes::put32;

namespace {

const QString kUnexpected = QStringLiteral("An unexpected error occured while storing an item");
const QString kReadError = QStringLiteral("Read error, the archived item may be corrupted");
const QString kWriteError = QStringLiteral("Write error, the archived item may be corrupted");
const QString kTooBigItem = QStringLiteral("Items of 2 GB or more cannot be stored in a zip archive");
const QString kTooBigArchive = QStringLiteral("The item would take the archive to the zip format's limit of 2 GB");
const QString kTooManyEntries = QStringLiteral("A zip archive holds at most 65,535 entries");
const QString kNameTooLong = QStringLiteral("The item's name is longer than the 65,535 bytes a zip entry can hold");
const QString kExtraTooLong = QStringLiteral("The extra field is longer than the 65,535 bytes a zip entry can hold");
const QString kSeqFailed =
    QStringLiteral("An earlier item could not be written to the output; the archive takes no more items");

// Bit 11 of the zip format's general purpose flags.
constexpr uint16_t kUtf8NameFlag = 0x0800;
// Bit 3 of the same flags: CRC and sizes follow the data in a descriptor.
constexpr uint16_t kDescriptorFlag = 0x0008;
// 66 years with 17 leap days: (66 * 365 + 17) * 86400 = 2082844800.
constexpr int64_t kSecondsFrom1904To1970 = 2082844800;

// MacBinary pads each fork to whole blocks of 128 bytes: 0 stays 0, 1 gives 128, 128 stays 128,
// 129 gives 256.
int64_t roundUp128(int64_t n) { return (n + 127) & ~int64_t(127); }

bool isAscii(const QByteArray &bytes)
{
    // The cast matters where char is signed: bytes from 0x80 up would compare as negative and pass
    // for ASCII.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

void putBE32(QByteArray &b, int at, uint32_t v) { qToBigEndian(v, b.data() + at); }

// Classic Mac dates count local wall-clock seconds from 1904, hence the added offset: the Unix
// epoch seen in a zone one hour ahead of UTC gives 0 + 3600 + 2082844800.
uint32_t macSeconds(const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    const int64_t secs = local.toSecsSinceEpoch() + local.offsetFromUtc() + kSecondsFrom1904To1970;
    return static_cast<uint32_t>(ZipArchiveBase::z_dblToLong(static_cast<double>(secs)));
}

// A Mac type-and-creator block, or none when the item carries no codes and no name is asked for.
std::shared_ptr<ZipExtraField> macExtraFor(const ZipStoreItem &item, const QByteArray &name)
{
    const QByteArray zero(4, '\0');
    // A name asks for a block even when the codes are zero; without a name, a folder or an item
    // whose two codes are zero gets none.
    if (name.isEmpty() && (item.IsFolder() || (item.Type() == zero && item.Creator() == zero)))
        return nullptr;
    return std::make_shared<ZipExtraField>(ZipExtraField::MacBlock(item.Type(), item.Creator(), name));
}

} // namespace

// The place where the next byte goes, in either mode: the count of accepted bytes for a sequential
// output, the file position otherwise, and 0 when there is no output.
uint64_t ZipArchiveBase::z_zipStreamPos() const
{
    if (writeSequentially)
        return seqOut ? static_cast<uint64_t>(seqOut->SeqStreamLength()) : 0;
    return d.zipStream ? static_cast<uint64_t>(d.zipStream->Position()) : 0;
}

bool ZipArchiveBase::z_out(const QByteArray &bytes)
{
    if (writeSequentially)
        return seqOut && seqOut->Write(bytes);
    return d.zipStream && d.zipStream->Write(bytes);
}

QString ZipArchiveBase::cleanName(const QString &name) { return ZipArchiveData::cleanName(name); }

// Packs local time into the two 16-bit DOS fields: years from 1980, month and day in 7, 4 and 5
// bits, then hour, minute and half seconds in 5, 6 and 5. 2024-03-15 14:30:10 gives 44 * 512 + 3 *
// 32 + 15 = 22639 and 14 * 2048 + 30 * 32 + 5 = 29637. An invalid date gives 0 for both.
void ZipArchiveBase::z_dosDateTime(const QDateTime &date, uint16_t &dosDate, uint16_t &dosTime)
{
    dosDate = 0;
    dosTime = 0;
    if (!date.isValid())
        return;
    const QDateTime local = date.toLocalTime();
    const QDate day = local.date();
    const QTime time = local.time();
    if (day.year() > 2107) {
        // The last date the 7-bit year holds, rather than a year that wraps round to 1980.
        dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    // A year before 1980 is raised to 1980 while month and day stay as they are. Seconds are
    // halved, so odd ones lose one.
    dosDate = static_cast<uint16_t>(std::max(0, day.year() - 1980) * 512 + day.month() * 32 + day.day());
    dosTime = static_cast<uint16_t>(time.hour() * 2048 + time.minute() * 32 + time.second() / 2);
}

// Appends one entry at startOfDirInArchive and returns its 1-based index, 0 when aborted, or a
// negative code with errmsg set. Limits are checked first, then come local header, data, and the
// sizes known only afterwards. The entry joins the list and startOfDirInArchive moves on only at
// the very end, so in a file the next store overwrites what a failed one left. The sources are
// borrowed and opened here.
int32_t ZipArchiveBase::z_zip(ZipStoreSource *data, int32_t dataLength, ZipStoreSource *resource,
                              int32_t resourceLength, const QByteArray *macHeader, const QString &path,
                              const QDateTime &date, std::shared_ptr<ZipExtraField> extra, bool compress)
{
    if (path.isEmpty()) {
        errmsg = QStringLiteral("Name must not be empty");
        return -50;
    }
    // A failed write, with its cause when the archive's file gave one ("the disk is full").
    const auto writeFailure = [this]() -> QString {
        const int error = writeSequentially || !d.zipStream ? 0 : d.zipStream->WriteErrno();
        return error ? QStringLiteral("Writing the archive failed: ") + platform::describeSystemError(error) : kWriteError;
    };
    try {
        const QByteArray name = z_pathToEncName(path);
        const int64_t dataLen = data ? std::max<int32_t>(0, dataLength) : 0;
        // A resource fork has a place only inside MacBinary; without that header it is ignored.
        const int64_t rsrcLen = (resource && macHeader) ? std::max<int32_t>(0, resourceLength) : 0;
        int64_t total = dataLen;
        if (macHeader) {
            // The header carries both fork lengths, big-endian at 83 and 87. They must match the
            // arguments, from which the padding and the total are worked out.
            if (macHeader->size() < 128 || qFromBigEndian<uint32_t>(macHeader->constData() + 83) != dataLen ||
                qFromBigEndian<uint32_t>(macHeader->constData() + 87) != rsrcLen) {
                errmsg = kUnexpected;
                return -2;
            }
            // With 300 data bytes and 10 resource bytes: 128 + 384 + 128 = 640.
            total = 128 + roundUp128(dataLen) + roundUp128(rsrcLen);
        }
        const QByteArray extraBytes = extra ? extra->AsData() : QByteArray();
        // An empty item is stored as it is, since there is nothing to compress.
        const bool deflate = compress && total > 0;

        // Refusals that leave the archive as it is: nothing has been written yet.
        if (writeSequentially && seqFailed) {
            errmsg = kSeqFailed;
            return -2;
        }
        // Entries count from 1, so the upper bound is also their number, and one more would exceed
        // the limit.
        if (d.EntryUBound() >= kMaxEntries) {
            errmsg = kTooManyEntries;
            return -2;
        }
        if (name.size() > kMaxFieldBytes) {
            errmsg = kNameTooLong;
            return -2;
        }
        if (extraBytes.size() > kMaxFieldBytes) {
            errmsg = kExtraTooLong;
            return -2;
        }
        if (total >= kMaxArchiveBytes) {
            errmsg = kTooBigItem;
            return -2;
        }
        // compressBound is zlib's upper limit for the compressed data; 18 more bytes cover a gzip
        // header of 10 and trailer of 8.
        const int64_t worstData = deflate ? int64_t(compressBound(static_cast<uLong>(total))) + 18 : total;
        // 30 is the fixed part of the local header, 16 the data descriptor, which is reserved here
        // in both modes.
        const int64_t worstEnd = startOfDirInArchive + 30 + name.size() + extraBytes.size() + worstData + 16;
        if (worstEnd >= kMaxArchiveBytes) {
            errmsg = kTooBigArchive;
            return -2;
        }
        if (writeSequentially && deflate) {
            // A forward-only output cannot take the compressed size back into the local header.
            errmsg = kUnexpected;
            return -2;
        }
        // Done after the refusals, so a refused item leaves its field unlocked. From here its
        // length is fixed in the headers, and z_writeDirectory fails if the two differ.
        if (extra)
            extra->Lock();

        uint16_t dosDate = 0;
        uint16_t dosTime = 0;
        z_dosDateTime(date, dosDate, dosTime);
        uint16_t flags = writeSequentially ? kDescriptorFlag : 0;
        if (d.archiveEncoding == platform::TextEncoding::UTF8() && !isAscii(name))
            flags |= kUtf8NameFlag; // other tools then read the name as UTF-8

        // The central directory header, held in memory until z_writeDirectory. CRC, compressed
        // size and local header offset (at 16, 20 and 42) stay zero until the data is written.
        QByteArray record(LongFileHeader::kSize, '\0');
        put32(record, 0, kCentralHeaderSignature);
        // 20 means version 2.0 of the zip format, here as the version made by and at 6 as the
        // version needed to extract.
        record[4] = 20;
        record[5] = static_cast<char>(d.defaultOSMadeBy);
        put16(record, 6, 20);
        put16(record, 8, flags);
        put16(record, 10, deflate ? 8 : 0);
        put16(record, 12, dosTime);
        put16(record, 14, dosDate);
        put32(record, 24, static_cast<uint32_t>(total));
        put16(record, 28, static_cast<uint16_t>(name.size()));
        put16(record, 30, static_cast<uint16_t>(extraBytes.size()));
        put32(record, 38,
              EnableZipIt2_2_2_UnicodeSupport && d.archiveEncoding == platform::TextEncoding::UTF8() ? 1 : 0);
        auto entry = std::make_shared<ZipEntry>(&d, record, name, extra, QByteArray());

        // The first step that may touch the output, hence placed after all the refusals above.
        if (!z_prepareWrite())
            return -2; // errmsg set by the archive
        // Set before the first byte goes out: the entry is written where the directory belongs, so
        // the directory has to be written again even if this store fails.
        d.dirty = true;
        const int64_t start = startOfDirInArchive;
        if (!writeSequentially)
            d.zipStream->SetPosition(start);

        QByteArray local(30, '\0');
        put32(local, 0, kLocalHeaderSignature);
        // Version needed, flags, method, time and date lie in the same order in both headers, at 6
        // to 15 in the central one and 4 to 13 in the local one.
        local.replace(4, 10, record.mid(6, 10));
        // A deflated size is not known yet and stays 0 until the patch after the data.
        put32(local, 18, deflate ? 0 : static_cast<uint32_t>(total));
        put32(local, 22, static_cast<uint32_t>(total));
        put16(local, 26, static_cast<uint16_t>(name.size()));
        put16(local, 28, static_cast<uint16_t>(extraBytes.size()));
        // The CRC is followed directly by the compressed size, so one 8-byte patch later fills
        // both.
        const int64_t crcFieldPos = start + 14;
        const int64_t headerLength = 30 + name.size() + extraBytes.size();
        bool wrote = z_out(local + name + extraBytes);
        const int64_t dataStart = static_cast<int64_t>(z_zipStreamPos());

        uint32_t crc = 0;
        int64_t itemEnd = dataStart;
        bool abort = false;
        // Folders and empty files skip all this; their CRC stays 0, which is the right value for
        // no bytes.
        if (total > 0) {
            ZipProgressNotifier *monitor = d.monitor;
            if (monitor)
                monitor->ZipProgress(entry.get(), total, 0, abort);
            std::unique_ptr<ZipBinaryStreamWriter> writer =
                writeSequentially ? std::make_unique<ZipBinaryStreamWriter>(*seqOut, deflate ? 10 : 0)
                                  : std::make_unique<ZipBinaryStreamWriter>(*d.zipStream, deflate ? 10 : 0);
            std::unique_ptr<ZDeflateStream> deflater;
            // The compressor leaves a CRC in its trailer; for stored data the writer has to work
            // it out.
            if (deflate)
                deflater = std::make_unique<ZDeflateStream>(*writer);
            else
                writer->EnableCRCCalculation();
            auto put = [&](const QByteArray &bytes) {
                // Once false, wrote stays false, whatever later blocks do.
                wrote = (deflater ? deflater->Write(bytes) : writer->Write(bytes)) && wrote;
            };
            const int64_t chunk = d.copyChunkSize;
            int64_t done = 0;
            bool shortChunk = false;
            // False means just that the source did not open. An abort, a failed write or a short
            // read also ends up returning true and is told apart afterwards by abort, wrote and
            // done.
            auto copy = [&](ZipStoreSource *source, int64_t remaining, const QString &openFailure) -> bool {
                if (!source || remaining <= 0)
                    return true;
                if (!source->Open()) {
                    errmsg = openFailure;
                    return false;
                }
                while (remaining > 0 && !abort && wrote) {
                    // The first read after a MacBinary header is 128 bytes shorter, so header and
                    // data together fill one chunk: with a chunk of 32768 it reads 32640.
                    const int64_t n = std::min(remaining, shortChunk ? chunk - 128 : chunk);
                    shortChunk = false;
                    const QByteArray piece = source->Read(n);
                    put(piece);
                    // Counts down by what was asked for, while done grows by what arrived. A
                    // source that runs dry thus cannot keep the loop going, and the shortfall
                    // shows up as done != total: 600 bytes for a request of 1000 leave done 400
                    // short.
                    remaining -= n;
                    done += piece.size();
                    // The end itself is reported once, after the compressor and the writer are
                    // closed.
                    if (monitor && done < total)
                        monitor->ZipProgress(entry.get(), total, done, abort);
                    platform::Thread::YieldToNext();
                }
                source->Close();
                return true;
            };
            if (!abort) {
                if (macHeader) {
                    put(macHeader->left(128));
                    done = 128;
                    shortChunk = true;
                    if (!copy(data, dataLen, QStringLiteral("Opening the source data stream failed")))
                        return -38;
                    // 300 bytes of data get 84 zero bytes to reach 384. Padding counts towards
                    // done because total includes it.
                    put(QByteArray(roundUp128(dataLen) - dataLen, '\0'));
                    done += roundUp128(dataLen) - dataLen;
                    if (!copy(resource, rsrcLen, QStringLiteral("Opening the source rsrc stream failed")))
                        return -38;
                    put(QByteArray(roundUp128(rsrcLen) - rsrcLen, '\0'));
                    done += roundUp128(rsrcLen) - rsrcLen;
                } else if (!copy(data, dataLen, QStringLiteral("Opening the source data stream failed"))) {
                    return -38;
                }
            }
            // Must come before the writer is closed: the compressor still sends its last output
            // and its trailer through it.
            if (deflater && !deflater->Close())
                wrote = false;
            writer->Close();
            if (monitor)
                monitor->ZipProgress(entry.get(), total, total, abort);
            // 0 is neither an index nor an error code. In a file the partial bytes are simply
            // written over later; a sequential output cannot take them back, so it accepts no
            // further items.
            if (abort) {
                errmsg = QStringLiteral("Aborted");
                seqFailed = seqFailed || writeSequentially;
                return 0;
            }
            // A write that failed stops the copy short too: it is named first, with its cause.
            if (!wrote || (!writeSequentially && d.zipStream->WriteError())) {
                errmsg = writeFailure();
                seqFailed = seqFailed || writeSequentially;
                return -2;
            }
            // The source delivered fewer bytes than its stated length, for instance because the
            // file shrank meanwhile.
            if (done != total) {
                errmsg = kReadError;
                seqFailed = seqFailed || writeSequentially;
                return -2;
            }
            const int64_t end = static_cast<int64_t>(z_zipStreamPos());
            // Cross-checks two independent counts, the writer's own and the position of the
            // output; a difference means that bytes were lost or added.
            if (start + headerLength + writer->BytesWritten() != end) {
                errmsg = kWriteError;
                seqFailed = seqFailed || writeSequentially;
                return -2;
            }
            if (deflate) {
                // The compressor's trailer holds the CRC; the next entry is written over it.
                d.zipStream->SetPosition(end - 8);
                // The trailer is the CRC followed by the length, 4 bytes each, so the CRC starts 8
                // bytes before the end.
                crc = d.zipStream->ReadUInt32();
                d.zipStream->SetPosition(end - 8);
                // Leaves the trailer out of the entry, and so out of the compressed size worked
                // out below.
                itemEnd = end - 8;
            } else {
                crc = writer->CRC();
                itemEnd = end;
            }
        } else if (!wrote) {
            errmsg = writeFailure();
            seqFailed = seqFailed || writeSequentially;
            return -2;
        }
        // Taken before a descriptor is written, which must not count as data.
        const int64_t compressedSize = itemEnd - dataStart;
        if (!deflate && compressedSize != total) {
            errmsg = QStringLiteral("Internal error (Store)");
            return -2;
        }
        if (writeSequentially) {
            // The standard's signed descriptor, so that streaming readers find the sizes behind the data.
            QByteArray descriptor(16, '\0');
            put32(descriptor, 0, kDataDescriptorSignature);
            put32(descriptor, 4, crc);
            put32(descriptor, 8, static_cast<uint32_t>(compressedSize));
            put32(descriptor, 12, static_cast<uint32_t>(total));
            if (!z_out(descriptor)) {
                errmsg = kWriteError;
                seqFailed = true;
                return -2;
            }
            // The next entry starts behind the descriptor, so the end moves past it.
            itemEnd = static_cast<int64_t>(z_zipStreamPos());
        } else {
            QByteArray patch(8, '\0');
            put32(patch, 0, crc);
            put32(patch, 4, static_cast<uint32_t>(compressedSize));
            // Goes back into the local header written earlier. The stream is left there, which is
            // harmless because the next store and z_writeDirectory set their own position.
            d.zipStream->SetPosition(crcFieldPos);
            d.zipStream->Write(patch);
            if (d.zipStream->WriteError()) {
                errmsg = writeFailure();
                return -2;
            }
        }
        // A reference into the entry, so these values reach the central directory when it is
        // written.
        QByteArray &h = entry->z_Header();
        put32(h, 16, crc);
        put32(h, 20, static_cast<uint32_t>(compressedSize));
        put32(h, 42, static_cast<uint32_t>(start));
        // From here on the item counts: the next entry, or the directory, goes behind it.
        startOfDirInArchive = itemEnd;
        d.entries_1.push_back(entry);
        return d.EntryUBound();
    } catch (const platform::ThreadEndException &) {
        // Passed on so that the thread can really end; the handler below would turn it into an
        // ordinary failure.
        throw;
    } catch (...) {
        errmsg = kUnexpected;
        seqFailed = seqFailed || writeSequentially;
        return -2;
    }
}

// Writes the central header of each entry behind the last one, then the end record and the archive
// comment. Nothing changed means nothing to do, and that counts as success.
bool ZipArchiveBase::z_writeDirectory()
{
    if (!d.dirty)
        return true;
    try {
        if (!writeSequentially && !d.zipStream)
            return true;
        if (d.EntryUBound() > kMaxEntries) {
            errmsg = kTooManyEntries;
            return false;
        }
        if (comment_.size() > kMaxFieldBytes) {
            errmsg = QStringLiteral("The archive comment is longer than the 65,535 bytes a zip archive can hold");
            return false;
        }
        if (!z_prepareWrite())
            return false;
        if (!writeSequentially)
            d.zipStream->SetPosition(startOfDirInArchive);
        const int64_t dirStart = static_cast<int64_t>(z_zipStreamPos());
        // Headers are gathered into blocks of about 256 KB to avoid several small writes per
        // entry.
        QByteArray block;
        bool ok = true;
        const int n = d.EntryUBound();
        for (int i = 1; i <= n; ++i) {
            ZipEntry &e = *d.entries_1[i];
            QByteArray &h = e.z_Header();
            const QByteArray name = e.z_origEncodedName();
            const QByteArray comment = e.z_origEncodedComment();
            const QByteArray extra = e.Extra().AsData();
            // Readers step from header to header by these lengths, so a wrong one would make the
            // rest of the directory unreadable.
            if (extra.size() != le16(h, 30)) {
                errmsg = QStringLiteral("Internal error (extra field length mismatch)");
                return false;
            }
            if (name.size() > kMaxFieldBytes || comment.size() > kMaxFieldBytes) {
                errmsg = kNameTooLong;
                return false;
            }
            // Name and comment lengths are set anew from the bytes written now, unlike the extra
            // field's, which has to match already.
            put16(h, 28, static_cast<uint16_t>(name.size()));
            put16(h, 32, static_cast<uint16_t>(comment.size()));
            block += h;
            block += name;
            block += extra;
            block += comment;
            if (block.size() >= 256 * 1024) {
                ok = z_out(block) && ok;
                block.clear();
            }
            platform::Thread::YieldToNext();
        }
        // The remainder below the block size, possibly empty.
        ok = z_out(block) && ok;
        const int64_t dirEnd = static_cast<int64_t>(z_zipStreamPos());
        // The end record holds offset and size of the directory in 32 bits.
        if (dirEnd + 22 + comment_.size() > 0xFFFFFFFFLL) {
            errmsg = kTooBigArchive;
            return false;
        }
        QByteArray end(22, '\0');
        put32(end, 0, kEndRecordSignature);
        // The count appears twice, for this disk and for the whole archive; the disk numbers
        // before it stay 0, as there is just one.
        put16(end, 8, static_cast<uint16_t>(n));
        put16(end, 10, static_cast<uint16_t>(n));
        put32(end, 12, static_cast<uint32_t>(dirEnd - dirStart));
        put32(end, 16, static_cast<uint32_t>(writeSequentially ? dirStart : startOfDirInArchive));
        put16(end, 20, static_cast<uint16_t>(comment_.size()));
        ok = z_out(end + comment_) && ok;
        if (!writeSequentially) {
            // The file may have been longer before. Old bytes left behind the comment would hide
            // the end record from readers that expect it at the end.
            d.zipStream->SetLength(d.zipStream->Position());
            d.zipStream->Flush();
            ok = ok && !d.zipStream->WriteError();
        }
        if (!ok) {
            const int error = writeSequentially || !d.zipStream ? 0 : d.zipStream->WriteErrno();
            errmsg = QStringLiteral("Write error while writing the archive directory")
                     + (error ? QStringLiteral(": ") + platform::describeSystemError(error) : QString());
            return false;
        }
        // Cleared only after full success, so a failed attempt can be repeated.
        d.dirty = false;
        return true;
    } catch (const platform::ThreadEndException &) {
        throw;
    } catch (...) {
        errmsg = QStringLiteral("Internal error (Exception in z_writeDirectory)");
        return false;
    }
}

// Builds the 128-byte MacBinary III header, recognisable by "mBIN" at 102. Its numbers are
// big-endian. An empty name throws.
QByteArray ZipArchiveBase::z_makeMBHdr(uint64_t dataLength, int32_t resourceLength, const QByteArray &name,
                                       const QByteArray &type, const QByteArray &creator, const QDateTime &created,
                                       const QDateTime &modified, const ZipStoreItem *item)
{
    if (name.isEmpty())
        throw platform::RuntimeException();
    QByteArray h(128, '\0');
    // The name field has a length byte at 1 and room for 63 bytes from 2 on; longer names are cut.
    const QByteArray shortName = name.left(63);
    h[1] = static_cast<char>(shortName.size());
    h.replace(2, shortName.size(), shortName);
    // Padding to exactly four bytes matters: replacing four bytes by fewer would shrink the header
    // and shift all later fields.
    h.replace(65, 4, type.left(4).leftJustified(4, '\0'));
    h.replace(69, 4, creator.left(4).leftJustified(4, '\0'));
    if (created.isValid())
        putBE32(h, 91, macSeconds(created));
    if (modified.isValid())
        putBE32(h, 95, macSeconds(modified));
    if (item) {
        h[81] = item->Locked() ? 1 : 0;
        h[106] = 0; // no script code without the classic Mac name
        if (item->HasFinderInfo()) {
            // The Finder flags are split, high byte at 73 and low byte at 101. The mask drops the
            // lowest bit of the high byte: flags 0x4100 give 0x40.
            h[73] = static_cast<char>((item->FinderFlags() >> 8) & 0xFE);
            h[101] = static_cast<char>(item->FinderFlags() & 0xFF);
        } else if (!item->Visible()) {
            // 0x40 in the high byte is the Finder's invisible flag, 0x4000.
            h[73] = 0x40;
        }
    }
    // These two fields are the ones z_zip compares with its own length arguments.
    putBE32(h, 83, static_cast<uint32_t>(dataLength));
    putBE32(h, 87, static_cast<uint32_t>(resourceLength));
    h.replace(102, 4, QByteArray("mBIN"));
    h[122] = static_cast<char>(130);
    h[123] = static_cast<char>(129);
    // Covers bytes 0 to 123, so it has to come after every other field is set.
    qToBigEndian(ZipEntryBase::z_CRC(h, 124), h.data() + 124);
    return h;
}

// With sizeOnly it returns the bytes the item would take before compression and opens nothing;
// otherwise it returns the new entry's index, and 0 or less is a failure.
int64_t ZipArchiveBase::z_addItem(const ZipStoreItem &item, const QString &path, int32_t macFormat, bool sizeOnly,
                                  bool compress)
{
    if (!sizeOnly && !writeMode) {
        z_noWriteMsg();
        return 0;
    }
    if (!item.IsValid()) {
        errmsg = QStringLiteral("no file reference given");
        return 0;
    }
    if (!item.Exists()) {
        // An item that has vanished adds nothing to a size count, but is an error when it is to be
        // stored.
        if (sizeOnly)
            return 0;
        errmsg = QStringLiteral("The item to store does not exist: ") + item.Path();
        return -1;
    }
    try {
        std::unique_ptr<ZipStoreSource> dataIn;
        std::unique_ptr<ZipStoreSource> rsrcIn;
        int64_t dataLength = 0;
        int64_t rsrcLength = 0;
        // A link is tested first: it is stored as a link, never walked into as the folder it may name.
        if (item.IsSymlink()) {
            dataLength = item.Length();
            // A link's data is the path it points to, not the content of its target.
            if (!sizeOnly)
                dataIn = std::make_unique<ZipBytesSource>(item.LinkTarget());
        } else if (!item.IsFolder()) {
            dataLength = item.Length();
            if (!sizeOnly)
                dataIn = std::make_unique<ZipFileSource>(item.Path());
            if (macFormat >= 1 && item.ResourceForkLength() > 0) {
                rsrcLength = item.ResourceForkLength();
                if (!sizeOnly)
                    rsrcIn = std::make_unique<ZipFileSource>(item.SidecarPath(), item.ResourceForkOffset(),
                                                             rsrcLength);
            }
        }
        // Format 2 asks for MacBinary regardless of the forks, format 1 only when there is a
        // resource fork to keep.
        const bool macBinary = macFormat == 2 || (macFormat == 1 && rsrcLength >= 1);
        // The same sum z_zip arrives at, so a size pass agrees with the totals reported while
        // storing.
        const int64_t size = macBinary ? 128 + roundUp128(dataLength) + roundUp128(rsrcLength) : dataLength;
        if (sizeOnly)
            return size;
        // Tested while the size still has 64 bits, ahead of the casts to 32 bits below.
        if (size >= kMaxArchiveBytes) {
            errmsg = kTooBigItem;
            return -2;
        }
        QByteArray header;
        std::shared_ptr<ZipExtraField> extra;
        if (macBinary) {
            header = z_makeMBHdr(static_cast<uint64_t>(dataLength), static_cast<int32_t>(rsrcLength),
                                 item.Name().toUtf8(), item.Type(), item.Creator(), item.CreationDate(),
                                 item.ModificationDate(), &item);
            extra = macExtraFor(item, item.Name().toUtf8());
        } else if (mAddMacSpecifica) {
            extra = macExtraFor(item, QByteArray());
        }
        const int32_t n = z_zip(dataIn.get(), static_cast<int32_t>(dataLength), rsrcIn.get(),
                                static_cast<int32_t>(rsrcLength), macBinary ? &header : nullptr, path,
                                item.ModificationDate(), extra, compress);
        if (n > 0) {
            // Attributes exist only in the central header, so changing them after the data is
            // written costs no further write; z_writeDirectory puts them out.
            QByteArray &h = d.entries_1[n]->z_Header();
            const uint32_t mode = item.UnixStatMode();
            if (mode != 0) {
                // Host system 3 is Unix and tells readers that the upper 16 bits at 38 are the
                // file mode. A plain file with rights 0644 has mode 0x81A4 and gives 0x81A40000,
                // with the lower half kept.
                h[5] = 3;
                put32(h, 38, (mode << 16) | (le32(h, 38) & 0xFFFF));
            }
            // Bit 1 of the lower half is the DOS hidden attribute.
            if (!item.Visible())
                put32(h, 38, le32(h, 38) | 2);
        }
        return n;
    } catch (const platform::ThreadEndException &) {
        throw;
    } catch (...) {
        errmsg = kUnexpected;
        return -1;
    }
}

// Returns true when the run has to stop. Without a monitor it stops at the first error; a monitor
// has to ask for the stop, but cannot prevent it when canContinue is false.
bool ZipArchiveBase::z_abort(const ZipStoreItem *item, int32_t code, const QString &message, bool canContinue)
{
    errmsg = message;
    bool stop = true;
    if (d.monitor) {
        stop = false;
        d.monitor->ZipFileError(platform::FolderItem(item ? item->Path() : QString()), code, message, stop);
    }
    return !canContinue || stop;
}

// Sorts the direct contents of folder into files and folders, adding to whatever the lists already
// hold; it does not descend.
void ZipArchiveBase::z_getAffectedFolderContents(const QString &folder, MacAliasHandling aliasHandling,
                                                 bool includeInvisibles, std::vector<ZipStoreItem> &files,
                                                 std::vector<ZipStoreItem> &folders)
{
    (void)aliasHandling; // no Finder aliases on this platform
    const QDir dir(folder);
    // Hidden items are listed in any case and filtered below by the item's own visibility.
    // QDir::System also brings in links whose target is missing.
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        if (ZipStoreItem::IsSidecarOf(folder, name))
            continue; // stored with its partner as the partner's fork and Finder information
        ZipStoreItem item(folder + QLatin1Char('/') + name);
        if (!includeInvisibles && !item.Visible())
            continue;
        if (item.IsFolder())
            folders.push_back(std::move(item));
        else
            files.push_back(std::move(item));
        platform::Thread::YieldToNext();
    }
}

// Lists the folder and passes on to the overload below, which comes back here for each subfolder.
int64_t ZipArchiveBase::z_addFolderContents(const QString &folder, const QString &path,
                                            MacAliasHandling aliasHandling, int32_t macFormat,
                                            bool includeInvisibles, bool sizeOnly, bool compress)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        errmsg = QStringLiteral("no folder reference given");
        return -1;
    }
    std::vector<ZipStoreItem> files;
    std::vector<ZipStoreItem> folders;
    z_getAffectedFolderContents(folder, aliasHandling, includeInvisibles, files, folders);
    return z_addFolderContents(folder, path, aliasHandling, macFormat, includeInvisibles, sizeOnly, compress, files,
                               folders);
}

// Handles the files of this level first, then each subfolder with all its contents. Both lists are
// used up on the way. Returns the total size with sizeOnly, else 0 for success, and a negative
// value when the run was stopped.
int64_t ZipArchiveBase::z_addFolderContents(const QString &folder, const QString &path,
                                            MacAliasHandling aliasHandling, int32_t macFormat,
                                            bool includeInvisibles, bool sizeOnly, bool compress,
                                            std::vector<ZipStoreItem> &files, std::vector<ZipStoreItem> &folders)
{
    const ZipStoreItem parent(folder);
    const ZipStoreItem *last = nullptr;
    try {
        int64_t total = 0;
        for (const ZipStoreItem &item : files) {
            // Remembered for the exception handler, which names the item being worked on.
            last = &item;
            if (d.monitor) {
                bool abort = false;
                d.monitor->ZipFileStarting(platform::FolderItem(item.Path()), abort);
                if (abort)
                    return -1;
            }
            // path is put directly in front of the name, so it has to end with a slash unless it
            // is empty.
            const QString name = sizeOnly ? QString() : path + cleanName(item.Name());
            const int32_t mode = item.IsMacAlias() ? 1 : macFormat;
            const int64_t r = z_addItem(item, name, mode, sizeOnly, compress);
            // 0 is a valid size for an empty file, but as the result of storing it means that no
            // entry was made. An error the monitor lets pass just skips this file.
            if (r < 0 || (r == 0 && !sizeOnly)) {
                if (z_abort(&item, static_cast<int32_t>(r), errmsg, true))
                    return -1;
            } else if (sizeOnly) {
                total += r;
            }
            platform::Thread::YieldToNext();
        }
        files.clear();
        while (!folders.empty()) {
            // A copy, because the next line destroys the original.
            const ZipStoreItem sub = folders.front();
            folders.erase(folders.begin());
            last = &sub;
            QString name;
            if (!sizeOnly) {
                // The slash marks the entry as a folder and makes the same string the prefix for
                // everything inside it.
                name = path + cleanName(sub.Name()) + QLatin1Char('/');
                const int64_t r = z_addItem(sub, name, macFormat, false, compress);
                if (r <= 0 && z_abort(&parent, static_cast<int32_t>(r), errmsg, true))
                    return -1;
            }
            const int64_t r = z_addFolderContents(sub.Path(), name, aliasHandling, macFormat, includeInvisibles,
                                                  sizeOnly, compress);
            // sub ends with this pass of the loop, so the handler must not be left with a pointer
            // to it.
            last = nullptr;
            // The level below has already reported its failure, so it is passed up without another
            // call to z_abort.
            if (r < 0)
                return r;
            if (sizeOnly)
                total += r;
            platform::Thread::YieldToNext();
        }
        return sizeOnly ? total : 0;
    } catch (const platform::ThreadEndException &) {
        throw;
    } catch (...) {
        z_abort(last, -1, QStringLiteral("Unexpected error (exception) in 'z_addFolderContents'"), false);
        return -1;
    }
}
