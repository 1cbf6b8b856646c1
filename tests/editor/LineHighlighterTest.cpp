#include "EditorTestSupport.h"

#include <editor/model/GapBuffer.h>
#include <editor/model/LineHighlighter.h>
#include <editor/model/LineManager.h>
#include <editor/model/MessageCenter.h>

#include <platform/MainThread.h>
#include <platform/ui/Graphics.h>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>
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

// Keys on a line too long to highlight at once: each shows with the runs fitted to it, the steps then
// highlight the line in parts, and a key arriving while a part is under way makes that part useless. With
// random keys (tags, quotes, comment marks, spaces), random amounts of work between them and some edits
// that go round the key path, the settled line must have exactly the runs, widths, end context and block
// marks of a fresh highlight, and the line below must have been carried on from that end context.
TEST_F(Highlighting, ALongLineSettlesToAFreshHighlight)
{
    QString longLine = syntaxFile(QStringLiteral("html.xml"));
    ASSERT_FALSE(longLine.isEmpty());
    while (longLine.size() < TextLine::LongLineLength + 4000)
        longLine += longLine;
    longLine.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    load(QStringLiteral("<p class=\"a\">x</p>\n") + longLine + QStringLiteral("\ntail <b>y</b>\n<i>z</i>"));
    ASSERT_EQ(lines.Count(), 4);
    owner->visible = ModifiedLineRange(0, 4);

    QImage image(200, 40, QImage::Format_ARGB32);
    QPainter painter(&image);
    platform::Graphics g(painter, image.width(), image.height(), &image);
    g.setTextFont(QStringLiteral("DejaVu Sans")); // proportional: a run given another's width shows
    g.setTextSize(12);
    TextLinePtr edited = lines.getLine(1);
    ASSERT_FALSE(edited->isProvisional());
    edited->TextWidth(buffer, g, false, -1);

    const auto widths = [](const TextLine &l) {
        std::vector<double> out;
        for (const auto &s : l.words())
            out.push_back(s->width);
        return out;
    };
    const auto expectFresh = [&](int step) {
        drain();
        const TextLinePtr line = lines.getLine(1);
        ASSERT_EQ(line, edited);
        ASSERT_FALSE(line->isProvisional()) << "step " << step;
        TextLine fresh(line->offset(), line->length(), line->delimiterLength, 4);
        const HighlightContextPtr end = fresh.Highlight(html.get(), buffer, lines.getLine(0)->Context, 0);
        ASSERT_EQ(runsOf(line->words()), runsOf(fresh.words())) << "step " << step;
        EXPECT_EQ(line->Context, end) << "step " << step;
        EXPECT_EQ(line->isBlockStart, fresh.isBlockStart);
        EXPECT_EQ(line->isBlockEnd, fresh.isBlockEnd);
        EXPECT_EQ(line->placeholders().size(), fresh.placeholders().size());
        EXPECT_TRUE(lines.getLine(2)->startedIn(end)) << "step " << step;
        ASSERT_FLOAT_EQ(line->TextWidth(buffer, g, false, line->length()),
                        fresh.TextWidth(buffer, g, false, fresh.length()))
            << "step " << step;
        ASSERT_EQ(widths(*line), widths(fresh)) << "step " << step;
    };

    std::mt19937 rng(11);
    const QString keys = QStringLiteral("ab <>\"=/-!x&;");
    const auto randomKey = [&] { return QString(keys[std::uniform_int_distribution<int>(0, int(keys.size()) - 1)(rng)]); };
    bool fitted = false;
    for (int step = 0; step < 120; ++step) {
        const int start = edited->offset();
        const auto randomPlace = [&] { return start + std::uniform_int_distribution<int>(0, edited->length() - 2)(rng); };
        const int at = randomPlace();
        if (step % 10 == 7) {
            // Two edits that leave the length as it was, past the key path (as an undo goes): a part done
            // of the text before them must not be installed.
            const QString key = randomKey();
            buffer.insert(at, key);
            lines.insert(at, key);
            const int other = randomPlace();
            buffer.remove(other, 1);
            lines.remove(other, 1);
            changed.AddRange(std::make_shared<ModifiedLineRange>(1, 1));
        } else if (step % 10 == 3) {
            // A replacement takes the table's general path, which makes the line anew.
            const QString key = randomKey();
            buffer.replace(at, 1, key);
            lines.replace(at, 1, key);
            changed.AddRange(std::make_shared<ModifiedLineRange>(1, 1));
            edited = lines.getLine(1);
        } else {
            if (step % 3 == 2) {
                buffer.remove(at, 1);
                lines.remove(at, 1);
            } else {
                const QString key = randomKey();
                buffer.insert(at, key);
                lines.insert(at, key);
            }
            highlighter->HighlightLine(1);
            fitted = fitted || edited->isProvisional();
            if (step % 2 == 0) // the paint that shows the key
                edited->TextWidth(buffer, g, false, -1);
        }
        highlighter->start();
        for (int n = std::uniform_int_distribution<int>(0, 4)(rng); n > 0 && highlighter->step(); --n) {
        }
        if (step % 15 == 14)
            expectFresh(step);
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(fitted);
    expectFresh(-1);
}
