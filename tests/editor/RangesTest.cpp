/*
 * Checks the range types of the editor model: plain ranges, line ranges with a cursor, the
 * managers that merge or cut ranges as they are added, and text segments with their placeholders.
 * Small helpers count length events, walk a cursor into a list and build coloured selections. Most
 * cases add ranges in a chosen order and then look at the stored pieces, because both the merging
 * and the order of the results depend on what was added before.
 */
#include <editor/model/Ranges.h>
#include <editor/model/TextSegment.h>

#include <platform/RuntimeException.h>

#include <gtest/gtest.h>

namespace {

struct CountingRange : DataRange
{
    using DataRange::DataRange;
    int changes = 0;
    void LengthChanged() override { ++changes; }
};

std::vector<int> walk(ModifiedLineRange &r, int limit = 10)
{
    std::vector<int> out;
    // NextIndex runs before the limit is tested, so a walk stopped by the limit has moved the
    // cursor one step beyond the last index it returned. The limit also ends the loop if a cursor
    // never finishes.
    while (r.NextIndex() && limit-- > 0)
        out.push_back(r.CurrentIndex());
    return out;
}

std::shared_ptr<CharSelection> sel(int offset, int length, EditorColor color)
{
    return std::make_shared<CharSelection>(offset, length, offset / 10, (offset + length) / 10, color);
}

constexpr EditorColor Red = 0xFF0000;
constexpr EditorColor Blue = 0x0000FF;

} // namespace

TEST(DataRange, HalfOpenAndLengthEventOnlyOnChange)
{
    CountingRange r(5, 3);
    EXPECT_EQ(r.EndOffset(), 8);
    for (int p : {5, 6, 7})
        EXPECT_TRUE(r.inRange(p)) << p;
    EXPECT_FALSE(r.inRange(4));
    EXPECT_FALSE(r.inRange(8));
    // Neither setting the same length again nor moving the range counts as a change of length.
    r.setLength(3);
    r.setOffset(9);
    EXPECT_EQ(r.changes, 0);
    r.setLength(4);
    EXPECT_EQ(r.changes, 1);
}

TEST(DataRange, OverlapCodes)
{
    // Each case gives two ranges as offset and length, then the expected codes. For example, 0,5
    // against 3,5 is [0,5) over the start of [3,8) and gives 1. Only line ranges tell near misses
    // apart: one free line between them gives 8 when this range comes first and 9 when it comes
    // second, while directly touching ranges give 0.
    const struct {
        int so, sl, oo, ol, selection, range;
    } cases[] = {
        {0, 5, 0, 5, 7, 7},   {3, 2, 0, 5, 3, 3}, {0, 3, 0, 5, 6, 6}, {0, 5, 3, 5, 1, 1}, {3, 5, 0, 5, 4, 4},
        {1, 2, 0, 5, 2, 2},   {0, 5, 1, 2, 5, 5}, {5, 1, 7, 1, 0, 8}, {7, 1, 5, 1, 0, 9}, {5, 1, 6, 1, 0, 0},
        {0, 5, 10, 2, 0, 0},
    };
    for (const auto &c : cases) {
        const CharSelection s(c.so, c.sl, 0, 0, 0), o(c.oo, c.ol, 0, 0, 0);
        const ModifiedLineRange rs(c.so, c.sl), ro(c.oo, c.ol);
        EXPECT_EQ(s.OverlapsSelection(o), c.selection) << c.so << "," << c.sl << " vs " << c.oo << "," << c.ol;
        EXPECT_EQ(rs.OverlapsRange(ro), c.range) << c.so << "," << c.sl << " vs " << c.oo << "," << c.ol;
    }
}

TEST(ModifiedLineRange, CursorRestartsOnResetAndLengthChange)
{
    ModifiedLineRange r(5, 3);
    EXPECT_EQ(walk(r), (std::vector<int>{5, 6, 7}));
    // After the last index the cursor is at -1 until it is reset.
    EXPECT_EQ(r.CurrentIndex(), -1);
    r.ResetIndex();
    EXPECT_TRUE(r.NextIndex());
    EXPECT_EQ(r.CurrentIndex(), 5);
    r.setLength(2); // half walked: starts over
    EXPECT_EQ(walk(r), (std::vector<int>{5, 6}));
    ModifiedLineRange empty(4, 0), one(4, 1);
    // An empty range still yields its start line once, exactly like a range of length 1.
    EXPECT_EQ(walk(empty), std::vector<int>{4});
    EXPECT_EQ(walk(one), std::vector<int>{4});
}

TEST(ModifiedLineRangeManager, MergesNeighboursAndHandsOutLastFirst)
{
    ModifiedLineRangeManager m;
    EXPECT_FALSE(m.containsLine(0));
    EXPECT_EQ(m.AddRange(std::make_shared<ModifiedLineRange>(3, 0)), nullptr);
    m.AddRange(std::make_shared<ModifiedLineRange>(0, 2));
    m.AddRange(std::make_shared<ModifiedLineRange>(10, 2));
    auto merged = m.AddRange(std::make_shared<ModifiedLineRange>(3, 6));
    ASSERT_EQ(m.RangeCount(), 1);
    EXPECT_EQ(merged->offset(), 0);
    EXPECT_EQ(merged->length(), 12);
    EXPECT_EQ(walk(*merged, 1), std::vector<int>{0}); // widening restarted the cursor

    m.Clear();
    m.AddRange(std::make_shared<ModifiedLineRange>(5, 1));
    m.AddRange(std::make_shared<ModifiedLineRange>(7, 1)); // one line between: joined
    ASSERT_EQ(m.RangeCount(), 1);
    EXPECT_EQ(m.ranges()[0]->offset(), 5);
    EXPECT_EQ(m.ranges()[0]->length(), 3);

    m.Clear();
    auto r1 = m.AddRange(std::make_shared<ModifiedLineRange>(0, 1));
    auto r2 = m.AddRange(std::make_shared<ModifiedLineRange>(10, 1));
    auto r3 = m.AddRange(std::make_shared<ModifiedLineRange>(20, 1));
    EXPECT_TRUE(m.containsLine(10));
    // NextRange also takes the range out of use, last one first; asking again when none is left
    // throws.
    EXPECT_EQ(m.NextRange(), r3);
    EXPECT_EQ(m.NextRange(), r2);
    EXPECT_EQ(m.NextRange(), r1);
    EXPECT_THROW(m.NextRange(), platform::OutOfBoundsException);
}

TEST(CharSelectionManager, MergesOwnColourAndCutsOthers)
{
    CharSelectionManager m;
    m.AddSelection(sel(0, 30, Blue));
    // Red cuts the blue [0,30) into [0,10) and [20,30). The new selection is stored last, behind
    // both remaining pieces.
    m.AddSelection(sel(10, 10, Red));
    ASSERT_EQ(m.SelectionCount(), 3);
    const auto &s = m.selections();
    EXPECT_EQ(std::make_pair(s[0]->offset(), s[0]->length()), std::make_pair(0, 10));
    EXPECT_EQ(std::make_pair(s[1]->offset(), s[1]->length()), std::make_pair(20, 10));
    EXPECT_EQ(s[1]->SelectionColor, Blue);
    EXPECT_EQ(std::make_pair(s[2]->offset(), s[2]->length()), std::make_pair(10, 10));

    CharSelectionManager same;
    same.AddSelection(sel(0, 10, Red));
    // The same colour merges: [0,10) and [5,15) become [0,15).
    same.AddSelection(sel(5, 10, Red));
    ASSERT_EQ(same.SelectionCount(), 1);
    EXPECT_EQ(same.selections()[0]->offset(), 0);
    EXPECT_EQ(same.selections()[0]->length(), 15);
    same.AddSelection(sel(15, 3, Red)); // touching: stays apart
    EXPECT_EQ(same.SelectionCount(), 2);
    // An empty selection is refused with null and leaves the list as it was.
    EXPECT_EQ(same.AddSelection(sel(3, 0, Red)), nullptr);
    EXPECT_EQ(same.SelectionCount(), 2);

    CharSelectionManager covered;
    covered.AddSelection(sel(5, 3, Blue));
    // The blue piece [5,8) lies wholly under the red one, so nothing of it remains.
    covered.AddSelection(sel(0, 20, Red));
    ASSERT_EQ(covered.SelectionCount(), 1);
    EXPECT_EQ(covered.selections()[0]->SelectionColor, Red);
    EXPECT_TRUE(covered.selections()[0]->IsLineIndexInRange(0));
    EXPECT_TRUE(covered.selections()[0]->IsLineIndexInRange(2));
    EXPECT_EQ(covered.SelectionsForLine(2).size(), 1u);
    EXPECT_TRUE(covered.SelectionsForLine(3).empty());
}

TEST(TextSegment, CloneSplitAndPlaceholders)
{
    TextPlaceholder p(10, 10, 12, 4, 0x112233, 0, false, true, false);
    EXPECT_EQ(p.placeholderBackgroundColor, TextPlaceholder::DefaultBoxColor);
    EXPECT_FALSE(p.hasBackgroundColor);
    // A placeholder leaves out both of its edges: 10 and 20 are outside, 11 to 19 inside. A
    // DataRange would include its start.
    EXPECT_FALSE(p.inRange(10));
    EXPECT_TRUE(p.inRange(11));
    EXPECT_TRUE(p.inRange(19));
    EXPECT_FALSE(p.inRange(20));
    p.width = 33;
    // The cast succeeds only if Clone keeps the derived type; the width set after construction has
    // to be copied as well.
    auto clone = std::dynamic_pointer_cast<TextPlaceholder>(p.Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->textRange.offset(), 12);
    EXPECT_EQ(clone->width, 33);

    TextSegment s(4, 6, TextSegment::Word, 1, 2, true, false, false);
    s.width = 20;
    // Splitting at 0 leaves the segment empty and moves all six characters to the tail. Both
    // widths go back to -1, since the width of 20 belonged to the undivided text.
    auto tail = s.SplitAtLength(0);
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(tail->offset(), 4);
    EXPECT_EQ(tail->length(), 6);
    EXPECT_EQ(tail->width, -1);
    EXPECT_EQ(s.width, -1);
    // Splitting at the full length is allowed too and gives an empty segment at the end, 4 + 6 =
    // 10.
    auto empty = tail->SplitAtLength(6);
    EXPECT_EQ(empty->length(), 0);
    EXPECT_EQ(empty->offset(), 10);
    EXPECT_TRUE(tail->bold);
}
