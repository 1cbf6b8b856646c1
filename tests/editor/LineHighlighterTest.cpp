#include "EditorTestSupport.h"

#include <editor/model/GapBuffer.h>
#include <editor/model/LineHighlighter.h>
#include <editor/model/LineManager.h>
#include <editor/model/MessageCenter.h>

#include <platform/MainThread.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr EditorColor CommentGreen = 0x236E25;

struct Owner : iLineHighlighterOwner
{
    bool foldings = false;
    ModifiedLineRange visible{0, 0};
    std::vector<int> invalidated;
    bool EnableLineFoldings() const override { return foldings; }
    ModifiedLineRange &VisibleLineRange() override { return visible; }
    void InvalidateLine(int line) override { invalidated.push_back(line); }
};

// The highlighter's messages as (kind, line); -1 for kinds without a line.
struct Trace : iMessageReceiver
{
    std::vector<std::pair<int, int>> got;
    void receiveMessage(Message &m) override
    {
        got.emplace_back(m.Info(1).toInt(), m.Info(2).isValid() ? m.Info(2).toInt() : -1);
    }
};

struct Highlighting : ::testing::Test
{
    GapBuffer buffer;
    LineManager lines{buffer, 4};
    ModifiedLineRangeManager changed;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    HighlightDefinitionPtr html = loadSyntax(QStringLiteral("html.xml"));
    std::unique_ptr<LineHighlighter> highlighter;
    Trace trace;

    void load(const QString &text)
    {
        ASSERT_TRUE(html);
        buffer.setText(text);
        lines.setText(buffer.Length());
        highlighter = std::make_unique<LineHighlighter>(owner, html, changed, buffer, lines);
        MessageCenter::registerForMessage(&trace, highlighter.get());
        changed.AddRange(std::make_shared<ModifiedLineRange>(0, lines.Count()));
        drain();
        flushQueue();
        trace.got.clear();
        owner->invalidated.clear();
    }
    static void flushQueue()
    {
        while (MessageCenter::queue() && MessageCenter::queue()->pendingCount() > 0)
            MessageCenter::queue()->fire();
    }
    void TearDown() override { MessageCenter::unregisterReceiver(&trace); }
    void drain()
    {
        highlighter->start();
        while (highlighter->step()) {
        }
    }
    void setLine(int index, const QString &text)
    {
        const TextLinePtr line = lines.getLine(index);
        const int length = line->length() - line->delimiterLength;
        const GapBuffer::Edit e = buffer.replace(line->offset(), length, text);
        lines.replace(e.offset, e.length, text);
        changed.AddRange(std::make_shared<ModifiedLineRange>(index, 1));
    }
    std::vector<int> highlightedLines() const
    {
        std::vector<int> out;
        for (const auto &[kind, line] : trace.got) {
            if (kind == LineHighlighter::KindLineHighlighted)
                out.push_back(line);
        }
        return out;
    }
    EditorColor firstColour(int line) const { return lines.getLine(line)->words().front()->textColor; }
};

} // namespace

TEST_F(Highlighting, EmptyQueueOnlyReportsDone)
{
    load(QStringLiteral("a\nb"));
    EXPECT_FALSE(highlighter->step()); // finished already by load
    highlighter->start();
    EXPECT_FALSE(highlighter->step());
    EXPECT_TRUE(trace.got.empty()); // kind 0 is queued, not sent
    flushQueue();
    EXPECT_EQ(trace.got, (std::vector<std::pair<int, int>>{{LineHighlighter::KindDone, -1}}));
}

TEST_F(Highlighting, OnScreenLinesFirstAndKindTwoOnce)
{
    load(QStringLiteral("0\n1\n2\n3\n4\n5\n6\n7\n8\n9"));
    owner->visible = ModifiedLineRange(0, 3);
    changed.AddRange(std::make_shared<ModifiedLineRange>(1, 2)); // wholly on screen
    changed.AddRange(std::make_shared<ModifiedLineRange>(6, 2));
    drain();
    // LIFO: the range 6-7 first, after the on-screen lines; the range 1-2 finds its lines done.
    EXPECT_EQ(trace.got, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {2, -1}, {1, 6}, {1, 7}, {1, 1}, {1, 2}}));
    // A drained visible range is not walked again.
    trace.got.clear();
    changed.AddRange(std::make_shared<ModifiedLineRange>(9, 1));
    drain();
    EXPECT_EQ(highlightedLines(), std::vector<int>{9});
}

TEST_F(Highlighting, OpenedCommentIsCarriedToTheEnd)
{
    load(QStringLiteral("a\nb\nc\nd"));
    setLine(1, QStringLiteral("<!-- b"));
    drain();
    EXPECT_EQ(highlightedLines(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(firstColour(3), CommentGreen);
    EXPECT_EQ(lines.getLine(3)->Context, html->Contexts().front());
    EXPECT_TRUE(owner->invalidated.empty()); // no follow-up: the walk reached the end
}

TEST_F(Highlighting, ClosingACommentQueuesAFollowUpLine)
{
    load(QStringLiteral("a\n<!-- b\nc\n--> d\ne"));
    EXPECT_EQ(firstColour(3), CommentGreen);
    setLine(1, QStringLiteral("b"));
    drain();
    // Line 2 was inside the old comment; line 3 ends differently and comes back as a range of its own.
    EXPECT_EQ(highlightedLines(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(owner->invalidated, std::vector<int>{3});
    EXPECT_NE(firstColour(3), CommentGreen);
    EXPECT_NE(firstColour(2), CommentGreen);
}

TEST_F(Highlighting, ALineWhoseStartContextChangedIsDoneAgain)
{
    // Line 2 opens a comment of its own, so its end context stays the same when line 1 opens one above it.
    load(QStringLiteral("a\nx\nfoo <!-- bar\nbaz"));
    EXPECT_NE(firstColour(2), CommentGreen);
    setLine(1, QStringLiteral("<!-- x"));
    drain();
    EXPECT_EQ(firstColour(2), CommentGreen); // "foo" is inside the comment now
    EXPECT_EQ(highlightedLines(), (std::vector<int>{1, 2}));
}

TEST_F(Highlighting, FoldRepairUnfoldsABlockThatLostItsStart)
{
    load(QStringLiteral("<div>\nx\n</div>\nafter"));
    ASSERT_TRUE(lines.getLine(0)->isBlockStart);
    ASSERT_TRUE(lines.getLine(2)->isBlockEnd);
    lines.toggleLineFolding(0);
    ASSERT_FALSE(lines.getLine(2)->visible);

    owner->foldings = false; // folding off: the fold is left alone
    buffer.remove(0, 1); // "div>": the line object stays, and no longer opens a block
    lines.remove(0, 1);
    changed.AddRange(std::make_shared<ModifiedLineRange>(0, 1));
    drain();
    EXPECT_FALSE(lines.getLine(0)->isBlockStart);
    EXPECT_TRUE(lines.getLine(0)->folded);

    owner->foldings = true;
    changed.AddRange(std::make_shared<ModifiedLineRange>(0, 1));
    drain();
    EXPECT_FALSE(lines.getLine(0)->folded);
    EXPECT_TRUE(lines.getLine(2)->visible);
    EXPECT_TRUE(lines.getLine(0)->isBlockStart); // forced until the line is highlighted again
}

TEST_F(Highlighting, RunsFromTheEventLoopAndStopsWhenTheOwnerGoes)
{
    load(QStringLiteral("a\nb\nc"));
    changed.AddRange(std::make_shared<ModifiedLineRange>(0, 3));
    highlighter->start();
    ASSERT_TRUE(platform::waitUntil([this] { return !highlighter->isRunning(); }, QDeadlineTimer(10000)));
    EXPECT_EQ(highlightedLines(), (std::vector<int>{0, 1, 2}));

    trace.got.clear();
    changed.AddRange(std::make_shared<ModifiedLineRange>(0, 3));
    highlighter->start();
    owner.reset();
    EXPECT_FALSE(highlighter->step());
    EXPECT_TRUE(trace.got.empty());
}
