/*
 * Checks the text buffer through its public calls: sizes after growing and shrinking, bounds,
 * surrogate pairs, and the two-character search. The fixed cases pin exact numbers for small
 * edits. The random test applies the same edits to the buffer and to a std::u16string and compares
 * them after each step. The search test compares findLastOf and findFirstOf with simple loops
 * while the gap is put at different places.
 */
#include <editor/model/GapBuffer.h>

#include <platform/RuntimeException.h>

#include <QFile>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The cast works because QChar and char16_t are both one UTF-16 unit wide; the explicit size keeps
// any U+0000 in the text.
QString fromU16(const std::u16string &s) { return QString(reinterpret_cast<const QChar *>(s.data()), qsizetype(s.size())); }

} // namespace

TEST(GapBuffer, SizesAndStats)
{
    GapBuffer b;
    EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(b.GapLength(), 0);
    EXPECT_EQ(b.PhysicalSize(), 0);
    EXPECT_EQ(b.getText(0, 5), QString());
    b.insert(0, QStringLiteral("abc"));
    // The first insert allocates 256 units for 3 characters, which leaves a gap of 256 - 3 = 253.
    EXPECT_EQ(b.Stats(), QStringLiteral("buffer physical: 256, logical: 3, gap: 253, lastOp \u00B5s: 0"));

    GapBuffer five;
    five.setText(QStringLiteral("hello"));
    EXPECT_EQ(five.GapLength(), 0);
    EXPECT_EQ(five.PhysicalSize(), 5);
    // setText left no gap, so this insert must grow the buffer. 256 characters added to 5 give a
    // physical size of 261, with no spare room.
    five.insert(5, QString(256, u'x'));
    EXPECT_EQ(five.PhysicalSize(), 5 + 256);

    GapBuffer big;
    big.setText(QString(2000, u'a'));
    big.remove(100, 1000);
    EXPECT_GT(big.GapLength(), 1000);
    big.insert(100, QStringLiteral("z"));
    // The removal leaves 1000 characters and a wide gap; the insert then uses one unit of the 32,
    // so 31 remain and the length is 1001.
    EXPECT_EQ(big.GapLength(), 31); // shrunk to 32 first
    EXPECT_EQ(big.Length(), 1001);
}

TEST(GapBuffer, ReadsAndBounds)
{
    GapBuffer b;
    b.setText(QStringLiteral("0123456789"));
    EXPECT_EQ(b.getText(3, 0), QString());
    // The length of -1 decides here: the result is empty and the negative offset does not throw.
    EXPECT_EQ(b.getText(-7, -1), QString());
    // An offset equal to the length is valid and reads nothing; 11, one further, throws.
    EXPECT_EQ(b.getText(10, 4), QString());
    EXPECT_EQ(b.getText(8, 5), QStringLiteral("89"));
    try {
        b.getText(11, 1);
        FAIL();
    } catch (const platform::OutOfBoundsException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tried to access the buffer at invalid index.\nLogic length = 10, index = 11"));
    }
    EXPECT_THROW(b.insert(-1, QStringLiteral("x")), platform::OutOfBoundsException);
    EXPECT_EQ(b.text(), QStringLiteral("0123456789")); // unchanged
    b.insert(10, QStringLiteral("ab"));
    EXPECT_EQ(b.text(), QStringLiteral("0123456789ab"));
    b.replace(10, 99, QStringLiteral("Z")); // past the end: removes to the end
    EXPECT_EQ(b.text(), QStringLiteral("0123456789Z"));

    GapBuffer empty;
    // Unlike insert and getText, remove reports a bad offset by returning false. Removing zero
    // characters at a valid offset counts as success.
    EXPECT_FALSE(empty.remove(0, 1));
    EXPECT_FALSE(b.remove(-1, 1));
    EXPECT_FALSE(b.remove(12, 1));
    EXPECT_TRUE(b.remove(3, 0));
    EXPECT_EQ(b.Length(), 11);
}

TEST(GapBuffer, WholeCodesNulAndSurrogatePairs)
{
    GapBuffer b;
    b.setText(QStringLiteral("a\u010Db") + QChar(0) + QStringLiteral("end"));
    EXPECT_EQ(b.getByteAt(1), 0x10D); // not 13: no false line break
    EXPECT_EQ(b.getText(0, b.Length()).size(), 7); // reads go by length: U+0000 survives
    EXPECT_EQ(b.text().mid(4), QStringLiteral("end"));
    EXPECT_EQ(b.getCharAt(3), QString(QChar(0)));

    GapBuffer s;
    const QString face = QString::fromUcs4(U"x\U0001F600y");
    s.setText(face);
    ASSERT_EQ(s.Length(), 4); // the pair counts 2
    // The returned Edit holds the offset and length really used. Offset 2 lies between the two
    // halves of the pair at 1 and 2, so the insert moves back to 1.
    EXPECT_EQ(s.insert(2, QStringLiteral("!")), (GapBuffer::Edit{1, 0})); // inside the pair: placed before it
    EXPECT_EQ(s.text(), QString::fromUcs4(U"x!\U0001F600y"));
    // The pair now stands at 2 and 3. Offset 3 is its second half, so the edit widens from {3, 1}
    // to {2, 2}.
    EXPECT_EQ(s.replace(3, 1, QString()), (GapBuffer::Edit{2, 2})); // half a pair: the whole pair goes
    EXPECT_EQ(s.text(), QStringLiteral("x!y"));
}

// Random edits against a plain string, with every gap move and resize on the way.
TEST(GapBuffer, RandomEditsMatchAPlainString)
{
    // The fixed seed repeats the same edits on each run, so the step printed by a failure can be
    // reached again.
    std::mt19937 rng(1701);
    GapBuffer b;
    std::u16string model;
    // No surrogates here: the buffer would shift edits that split a pair, and the plain string
    // would no longer match.
    const std::u16string alphabet = u"abc\r\n\t xyz";
    for (int step = 0; step < 4000; ++step) {
        const int len = int(model.size());
        const int offset = std::uniform_int_distribution<int>(0, len)(rng);
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind < 5) {
            // Kind 0 inserts up to 600 characters to force resizes; kinds 1 to 4 insert at most 4,
            // like typing.
            std::u16string text(size_t(std::uniform_int_distribution<int>(1, kind == 0 ? 600 : 4)(rng)), u'a');
            for (auto &c : text)
                c = alphabet[size_t(std::uniform_int_distribution<int>(0, int(alphabet.size()) - 1)(rng))];
            b.insert(offset, fromU16(text));
            model.insert(size_t(offset), text);
        } else if (kind < 8) {
            // The count may run past the end. The model clamps it itself: with length 10, offset 8
            // and n = 700, both sides lose 2 characters.
            const int n = std::uniform_int_distribution<int>(0, kind == 5 ? 700 : 3)(rng);
            b.remove(offset, n);
            if (len > 0)
                model.erase(size_t(offset), size_t(std::min(n, len - offset)));
        } else {
            const int n = std::uniform_int_distribution<int>(0, 5)(rng);
            b.replace(offset, n, QStringLiteral("RR"));
            model.replace(size_t(offset), size_t(std::min(n, len - offset)), u"RR");
        }
        ASSERT_EQ(b.Length(), int(model.size())) << step;
        ASSERT_GE(b.GapLength(), 0);
        if (step % 50 == 0) {
            ASSERT_EQ(b.text(), fromU16(model)) << step;
        }
        // The probe may equal the length, where substr and getText both give an empty string.
        const int probe = std::uniform_int_distribution<int>(0, int(model.size()))(rng);
        const int plen = std::uniform_int_distribution<int>(0, 40)(rng);
        ASSERT_EQ(b.getText(probe, plen), fromU16(model.substr(size_t(probe), size_t(plen)))) << step;
    }
}

// The bracket matcher's search against a walk character by character, over a real page (brackets near and
// far, none at all for a stretch longer than a block), the gap before, inside and after each range.
TEST(GapBuffer, BlockSearchFindsWhatAWalkFinds)
{
    QFile file(QStringLiteral(ORVANTA_SOURCE_DIR "/docs/ARCHITECTURE.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.read(20000)) + QString(100, u'x') + QStringLiteral("(x)");
    // The end is exclusive: a bracket at index end itself is not found, and an end of 0 or less
    // gives -1. walkOn includes its start and treats a negative one as 0.
    const auto walkBack = [&](int end, char16_t a, char16_t b) {
        for (int i = std::min(end, int(page.size())) - 1; i >= 0; --i)
            if (page[i] == a || page[i] == b)
                return i;
        return -1;
    };
    const auto walkOn = [&](int from, char16_t a, char16_t b) {
        for (int i = std::max(from, 0); i < int(page.size()); ++i)
            if (page[i] == a || page[i] == b)
                return i;
        return -1;
    };
    GapBuffer buffer;
    // The place size - 3 is just before the last "(", so the gap touches a match. The place 5000
    // needs a page at least that long.
    for (const int gapAt : {0, 7, 5000, int(page.size()) - 3, int(page.size())}) {
        buffer.setText(page);
        buffer.insert(gapAt, QStringLiteral("y"));
        buffer.remove(gapAt, 1); // the gap now sits at gapAt
        ASSERT_EQ(buffer.text(), page);
        for (const auto &[a, b] : {std::pair{u'(', u')'}, std::pair{u'[', u']'}, std::pair{u'{', u'}'}}) {
            // Starts before the text and runs past its end. Steps of 13 keep the loop short, and a
            // step of 1 at multiples of 97 shifts the later positions: -1, 12, 25 ... 194, 195,
            // 208.
            for (int at = -1; at <= int(page.size()) + 1; at += (at % 97 == 0 ? 1 : 13)) {
                ASSERT_EQ(buffer.findLastOf(at, a, b), walkBack(at, a, b)) << "gap " << gapAt << " end " << at;
                ASSERT_EQ(buffer.findFirstOf(at, a, b), walkOn(at, a, b)) << "gap " << gapAt << " from " << at;
            }
        }
    }
    GapBuffer empty;
    EXPECT_EQ(empty.findLastOf(3, u'(', u')'), -1);
    EXPECT_EQ(empty.findFirstOf(0, u'(', u')'), -1);
}
