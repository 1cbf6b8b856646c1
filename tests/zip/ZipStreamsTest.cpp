/*
 * Checks the byte-level pieces that archive reading and writing rest on, using data in memory. A
 * reader hands out a prefix, a region of a stream and a suffix as one sequence, and the inflater
 * draws from it. The helpers make raw deflate data and frame it so that the inflater can check CRC
 * and length at the end. The writer and the header records are tested on their own, with bytes
 * chosen so that a wrong offset or byte order shows.
 */
#include <support/zip/ZStream.h>
#include <support/zip/ZipBinaryStreamReader.h>
#include <support/zip/ZipBinaryStreamWriter.h>
#include <support/zip/ZipConfig.h>
#include <support/zip/zipcrc.h>

#include <platform/BinaryStream.h>

#include <gtest/gtest.h>

#include <zlib.h>

using platform::BinaryStream;

namespace {

// The length is given because the array contains zero bytes, at which a plain C string would end.
const QByteArray kGzipHeader("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x07", 10);

QByteArray rawDeflate(const QByteArray &data)
{
    z_stream z {};
    // Negative window bits make zlib write bare deflate data without header or trailer, as zip
    // entries hold it.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // One call with Z_FINISH must take everything, so the output gets the upper bound for this
    // length and some room to spare.
    QByteArray out(compressBound(data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = data.size();
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

QByteArray le32(uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    return b;
}

// Inflates an entry framed as extraction frames it; returns the bytes and the inflater's error.
std::pair<QByteArray, int> inflateEntry(const QByteArray &compressed, uint32_t crc, uint32_t size)
{
    // The bytes around the entry must never reach the inflater: the position skips "junk", and the
    // region's length stops before "tail".
    BinaryStream s(QByteArray("junk") + compressed + "tail");
    s.SetPosition(4);
    ZipBinaryStreamReader reader(s, compressed.size(), kGzipHeader, le32(crc) + le32(size));
    ZStream z(reader);
    QByteArray out;
    // An empty read means the end or an error alike; only the error value asked for afterwards
    // tells which.
    for (;;) {
        const QByteArray got = z.Read(1000);
        if (got.isEmpty())
            break;
        out += got;
    }
    return {out, z.ErrorValue()};
}

} // namespace

TEST(ZipBinaryStreamReader, DeliversPrefixRegionSuffixAcrossAnyReads)
{
    BinaryStream empty;
    ZipBinaryStreamReader r(empty, 0, QByteArray(10, 'p'), QByteArray(8, 's'));
    QByteArray all;
    // The third read crosses from prefix to suffix: after 3 and 1 it takes the last 6 of the
    // prefix and 1 of the suffix.
    for (int n : {3, 1, 7, 100})
        all += r.Read(n);
    EXPECT_EQ(all, QByteArray(10, 'p') + QByteArray(8, 's'));
    EXPECT_TRUE(r.Read(5).isEmpty());
    EXPECT_EQ(r.LastError(), -39);

    BinaryStream s(QByteArray("xABCy"));
    s.SetPosition(1);
    ZipBinaryStreamReader r2(s, 3, "pp", "s");
    // Asking for nothing or less is no error and moves nothing, as the full "ppAB" below shows.
    EXPECT_EQ(r2.Read(0), QByteArray());
    EXPECT_EQ(r2.Read(-4), QByteArray());
    EXPECT_EQ(r2.LastError(), 0);
    EXPECT_EQ(r2.Read(4), QByteArray("ppAB"));
    EXPECT_EQ(r2.Read(100), QByteArray("Cs"));
    EXPECT_EQ(r2.Remaining(), 0);
    EXPECT_TRUE(r2.AtEOF());
}

TEST(ZipBinaryStreamWriter, DropsLeadingBytesAndComputesCrc)
{
    BinaryStream s;
    ZipBinaryStreamWriter w(s, 10);
    // These two writes use up 8 of the 10 bytes to drop, so the third loses only "90".
    w.Write("1234");
    w.Write("5678");
    EXPECT_EQ(s.Length(), 0);
    w.Write("90abcdefgh");
    EXPECT_EQ(s.Data(), QByteArray("abcdefgh"));
    EXPECT_EQ(w.BytesWritten(), 8);

    BinaryStream s2;
    ZipBinaryStreamWriter w2(s2, 0);
    w2.EnableCRCCalculation();
    w2.Write("abc");
    EXPECT_EQ(w2.BytesWritten(), 3);
    EXPECT_EQ(w2.CRC(), 0x352441C2u);
    EXPECT_EQ(zipcrc::Crc32("abc"), 0x352441C2u);
}

TEST(ZStream, InflatesAndChecksCrcAndLength)
{
    QByteArray data;
    for (int i = 0; i < 50000; ++i)
        data += QByteArray::number(i % 977);
    const QByteArray compressed = rawDeflate(data);
    const uint32_t crc = zipcrc::Crc32(data);
    const auto size = static_cast<uint32_t>(data.size());

    auto [out, error] = inflateEntry(compressed, crc, size);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(out, data);

    EXPECT_EQ(inflateEntry(compressed, crc ^ 1, size).second, -3);     // wrong CRC
    EXPECT_EQ(inflateEntry(compressed, crc, size + 1).second, -3);     // wrong length
    EXPECT_EQ(inflateEntry(compressed.left(compressed.size() / 2), crc, size).second, -1); // cut short
    // The flipped byte may break the deflate data or only spoil the checksum, so any error will
    // do.
    QByteArray flipped = compressed;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5A);
    EXPECT_NE(inflateEntry(flipped, crc, size).second, 0);
}

TEST(ZipConfig, HeaderRecordsRoundTripAndSwap)
{
    using namespace ZipConfig;
    // Each byte holds its position plus one, so a value shows where it was read: the name length
    // at 26 is 1B 1C, little-endian 0x1C1B.
    QByteArray image(30, '\0');
    for (int i = 0; i < 30; ++i)
        image[i] = static_cast<char>(i + 1);
    ShortFileHeader local;
    local.StringValue(true, image);
    EXPECT_EQ(local.signature, 0x04030201u);
    EXPECT_EQ(local.nameLength, 0x1C1B);
    EXPECT_EQ(local.extraLength, 0x1E1D);
    ShortFileHeader big;
    big.StringValue(false, image);
    EXPECT_EQ(big.signature, 0x01020304u);
    EXPECT_EQ(big.crc, 0x0F101112u);

    LongFileHeader central;
    central.signature = kCentralHeaderSignature;
    central.versionMadeBy = 20;
    central.hostMadeBy = 3;
    central.localHeaderOffset = 0x11223344;
    central.externalAttributes = 0x81A40000;
    const QByteArray le = central.StringValue(true);
    ASSERT_EQ(le.size(), 46);
    EXPECT_EQ(le.left(6), QByteArray("PK\x01\x02\x14\x03", 6));
    // Attributes come before the offset, each with its lowest byte first.
    EXPECT_EQ(le.mid(38, 8), QByteArray("\x00\x00\xA4\x81\x44\x33\x22\x11", 8));
    EXPECT_EQ(central.StringValue(false).left(4), QByteArray("\x02\x01KP", 4));
}
