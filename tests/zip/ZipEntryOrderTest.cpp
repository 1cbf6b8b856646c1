/*
 * Checks two steps that work on offsets inside an archive: sorting them and moving bytes to a
 * lower position in the stream. The sort runs over two parallel vectors, compactOffset and
 * compactEntries, and index i must mean the same entry in both afterwards.
 */
#include <support/zip/ZipArchiveBase.h>

#include <platform/BinaryStream.h>

#include <gtest/gtest.h>

#include <random>

namespace {

// Stores each offset's decimal text as its header, so a header that lost its offset shows up.
// Equal offsets get equal texts, so their order among themselves does not matter.
void fill(ZipArchiveBase &z, const std::vector<int64_t> &offsets)
{
    z.compactEntries.clear();
    z.compactOffset = offsets;
    for (int64_t o : offsets)
        z.compactEntries.push_back(QByteArray::number(o));
}

} // namespace

TEST(ZipEntryOrder, SortsOffsetsCarryingTheirHeaders)
{
    ZipArchiveBase z;
    fill(z, {300, 0, 120, 45});
    z.z_ArrayQuickSort(0, 3);
    EXPECT_EQ(z.compactOffset, (std::vector<int64_t> {0, 45, 120, 300}));
    for (size_t i = 0; i < z.compactOffset.size(); ++i)
        EXPECT_EQ(z.compactEntries[i], QByteArray::number(z.compactOffset[i]));

    fill(z, {7});
    z.z_ArrayQuickSort(0, 0);
    EXPECT_EQ(z.compactOffset, std::vector<int64_t> {7});
    fill(z, {3, 1});
    // Bounds are inclusive; 1 to 0 is an empty range and leaves the vectors alone.
    z.z_ArrayQuickSort(1, 0);
    EXPECT_EQ(z.compactOffset, (std::vector<int64_t> {3, 1}));

    // Larger inputs, with repeated offsets, in every order a seeded shuffle gives.
    std::mt19937 random(23);
    for (int round = 0; round < 50; ++round) {
        std::vector<int64_t> offsets(1 + random() % 40);
        for (auto &o : offsets)
            o = random() % 30;
        fill(z, offsets);
        z.z_ArrayQuickSort(0, static_cast<int>(offsets.size()) - 1);
        std::sort(offsets.begin(), offsets.end());
        EXPECT_EQ(z.compactOffset, offsets);
        for (size_t i = 0; i < offsets.size(); ++i)
            EXPECT_EQ(z.compactEntries[i], QByteArray::number(z.compactOffset[i]));
    }
}

TEST(ZipEntryOrder, CopyMovesBytesTowardTheStart)
{
    QByteArray data(50000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 31 + 7);
    ZipArchiveBase z;
    z.Data().zipStream = std::make_unique<platform::BinaryStream>(data);
    // Arguments are source, target and length. Bytes 1000 to 40999 go to 200 to 40199, so the
    // ranges overlap and the copy must run forwards.
    ASSERT_TRUE(z.z_copy(1000, 200, 40000));
    const QByteArray after = z.Data().zipStream->Data();
    EXPECT_EQ(after.mid(200, 40000), data.mid(1000, 40000));
    EXPECT_EQ(after.left(200), data.left(200));
    EXPECT_EQ(after.mid(40200), data.mid(40200));
    // Reading beyond the stream is a failure, not a silent short copy.
    EXPECT_FALSE(z.z_copy(49000, 0, 5000));
    // Wraps to 32 bits: 3000000000 - 4294967296 = -1294967296.
    EXPECT_EQ(ZipArchiveBase::z_dblToLong(3000000000.0), -1294967296);
}
