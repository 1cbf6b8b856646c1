#include "platform/BinaryStream.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::BinaryStream;

namespace {

// The same checks run over a buffer stream and a file stream.
void checkIntegersAndBounds(BinaryStream &s)
{
    ASSERT_TRUE(s.WriteUInt32(0x04034B50));
    ASSERT_TRUE(s.WriteUInt16(0x0102));
    ASSERT_TRUE(s.WriteUInt8(0xFF));
    EXPECT_EQ(s.Length(), 7);
    s.SetPosition(0);
    EXPECT_EQ(s.Read(4), QByteArray("PK\x03\x04", 4));
    s.SetPosition(0);
    EXPECT_EQ(s.ReadUInt32(), 0x04034B50u);
    EXPECT_EQ(s.ReadUInt16(), 0x0102);
    EXPECT_EQ(s.ReadUInt8(), 0xFF);
    EXPECT_TRUE(s.AtEOF());
    // Past the end: integers are 0, reads are short.
    EXPECT_EQ(s.ReadUInt32(), 0u);
    s.SetPosition(5);
    EXPECT_EQ(s.Read(100).size(), 2);
    EXPECT_TRUE(s.AtEOF());
    s.SetPosition(0);
    s.SetLittleEndian(false);
    EXPECT_EQ(s.ReadUInt16(), 0x504B);
    s.SetPosition(2);
    s.WriteUInt16(0xABCD); // overwrite in the middle
    s.SetPosition(2);
    EXPECT_EQ(s.ReadUInt16(), 0xABCD);
    EXPECT_EQ(s.Length(), 7);
    s.SetLength(3);
    EXPECT_EQ(s.Length(), 3);
}

} // namespace

TEST(BinaryStream, BufferIntegersEndianAndBounds)
{
    BinaryStream s;
    checkIntegersAndBounds(s);
    EXPECT_EQ(s.Data(), QByteArray("PK\xAB", 3));
}

TEST(BinaryStream, FileIntegersEndianAndBounds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    {
        auto s = BinaryStream::Create(path);
        ASSERT_TRUE(s);
        checkIntegersAndBounds(*s);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("PK\xAB", 3));
    EXPECT_FALSE(BinaryStream::Open(dir.filePath("missing")));
}

TEST(BinaryStream, FileReadAheadSeesWritesAndLargeReads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.bin");
    QByteArray data(300000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    auto s = BinaryStream::Open(path, true);
    ASSERT_TRUE(s);
    // Small reads across the read-ahead boundary, then a read bigger than it.
    QByteArray back;
    while (back.size() < 70000)
        back += s->Read(13);
    EXPECT_EQ(back, data.left(back.size()));
    EXPECT_EQ(s->Read(200000), data.mid(back.size(), 200000));
    // A write invalidates what was read ahead.
    s->SetPosition(10);
    s->Read(4);
    s->SetPosition(12);
    s->Write("zz");
    s->SetPosition(10);
    EXPECT_EQ(s->Read(4), data.mid(10, 2) + "zz");
    // A read-only file refuses writes and says so.
    auto ro = BinaryStream::Open(path);
    EXPECT_FALSE(ro->Write("x"));
    EXPECT_TRUE(ro->WriteError());
}
