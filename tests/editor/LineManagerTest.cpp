/*
 * Drives a LineManager over a GapBuffer and compares its lines, its lookups and the messages it
 * sends with literal expectations, a naive splitter or a freshly built table. The fixture owns the
 * buffer, the table and a receiver registered under the table's address. Text goes into the buffer
 * first and the table is told afterwards, since the table receives only a length on loading and
 * reads the characters from the buffer. The tests then read lines back as tuples or look through
 * the recorded messages, which loading clears so that they describe later edits only.
 */
#include <editor/model/GapBuffer.h>
#include <editor/model/LineManager.h>
#include <editor/model/MessageCenter.h>

#include <gtest/gtest.h>

#include <QFile>

#include <random>
#include <tuple>
#include <vector>

namespace {

using Line = std::tuple<int, int, int>; // offset, length, delimiter length

// Records the table's messages as (kind, info 2, info 3).
struct Messages : iMessageReceiver
{
    std::vector<std::tuple<int, int, int>> got;
    void receiveMessage(Message &m) override
    {
        const int kind = m.Info(1).toInt();
        // For removed symbols, info 2 is a list of lines, so its size is recorded; the other kinds
        // carry a number there.
        const int info2 = kind == LineManager::KindSymbolsRemoved ? int(qvariant_cast<TextLineList>(m.Info(2)).size())
                                                                 : m.Info(2).toInt();
        // -9 marks a message without info 3, which a plain toInt() would turn into an ordinary 0.
        got.emplace_back(kind, info2, m.Info(3).isValid() ? m.Info(3).toInt() : -9);
    }
};

// Member order matters: the table is constructed from the buffer, so the buffer must be declared
// before it and is destroyed after it.
struct Table : ::testing::Test
{
    GapBuffer buffer;
    LineManager lines{buffer, 4};
    Messages messages;
    // The table's own address is the message type, so only messages of this table reach the
    // receiver.
    void SetUp() override { MessageCenter::registerForMessage(&messages, &lines); }
    // The registry is static and outlives the fixture, so the receiver must leave before it is
    // destroyed.
    void TearDown() override { MessageCenter::unregisterReceiver(&messages); }
    void load(const QString &text)
    {
        buffer.setText(text);
        lines.setText(buffer.Length());
        messages.got.clear();
    }
    void edit(int offset, int length, const QString &text)
    {
        // The buffer changes first, and the table then gets the offset and length that the buffer
        // returned rather than the arguments. Swapping the two calls would make the table look for
        // line breaks in the old text.
        const GapBuffer::Edit e = buffer.replace(offset, length, text);
        lines.replace(e.offset, e.length, text);
    }
    std::vector<Line> all() const
    {
        std::vector<Line> out;
        for (int i = 0; i < lines.Count(); ++i) {
            const TextLinePtr l = lines.getLine(i);
            out.emplace_back(l->offset(), l->length(), l->delimiterLength);
        }
        return out;
    }
    // Flags the lines from 0 on, one string per line: "s" starts a block, "e" ends one, "se" does
    // both and "" clears both. There must not be more strings than lines, because getLine returns
    // null past the end.
    void blocks(std::initializer_list<const char *> flags)
    {
        int i = 0;
        for (const char *f : flags) {
            const TextLinePtr l = lines.getLine(i++);
            l->isBlockStart = QByteArray(f).contains('s');
            l->isBlockEnd = QByteArray(f).contains('e');
        }
    }
    std::vector<bool> visibility() const
    {
        std::vector<bool> out;
        for (int i = 0; i < lines.Count(); ++i)
            out.push_back(lines.getLine(i)->visible);
        return out;
    }
};

// The naive split the table must agree with: lines after every CR LF, CR or LF, the last without one.
std::vector<Line> naiveSplit(const std::u16string &text)
{
    std::vector<Line> out;
    int start = 0;
    for (int i = 0; i < int(text.size()); ++i) {
        if (text[size_t(i)] != u'\r' && text[size_t(i)] != u'\n')
            continue;
        // CR LF counts as one delimiter of two characters. In "a\r\nb" the CR at 1 gives the line
        // (0, 3, 2), the index skips the LF, and the next line starts at 3.
        const int d = (text[size_t(i)] == u'\r' && i + 1 < int(text.size()) && text[size_t(i) + 1] == u'\n') ? 2 : 1;
        out.emplace_back(start, i + d - start, d);
        i += d - 1;
        start = i + 1;
    }
    // Added without a condition, so empty text gives one line (0, 0, 0) and text ending in a break
    // gets an empty last line.
    out.emplace_back(start, int(text.size()) - start, 0);
    return out;
}

} // namespace

TEST_F(Table, BuildsLinesAndMessages)
{
    // Goes round load(), which would clear the messages that building the table sends.
    buffer.setText(QString());
    lines.setText(0);
    EXPECT_EQ(all(), (std::vector<Line>{{0, 0, 0}}));
    EXPECT_EQ(messages.got, (std::vector<std::tuple<int, int, int>>{{2, 0, 1}, {1, 1, -9}, {3, -1, -9}}));
    EXPECT_EQ(lines.lineEnding, QStringLiteral("\n"));

    load(QStringLiteral("ab\r\ncd\ref\n"));
    EXPECT_EQ(all(), (std::vector<Line>{{0, 4, 2}, {4, 3, 1}, {7, 3, 1}, {10, 0, 0}}));
    EXPECT_EQ(lines.lineEnding, QStringLiteral("\r\n")); // from the text's first break
    // Offset 10 is the end of the text, one past the last character, and still belongs to the
    // empty last line.
    EXPECT_EQ(lines.getLineNumberForOffset(10), 3);
    EXPECT_EQ(lines.getLineNumberForOffset(3), 0); // on the LF of CR LF
    EXPECT_EQ(lines.getLineNumberForOffset(6), 1);
    EXPECT_EQ(lines.getLine(4), nullptr);
    EXPECT_EQ(lines.getLine(-1), nullptr);
}

// Covers the edits that keep the number of lines and those that change it. A kind 1 message
// carries the new line count and is expected only for the latter.
TEST_F(Table, TypingDeletingAndSplitting)
{
    QString text;
    for (int i = 0; i < 10; ++i)
        text += QStringLiteral("line%1\n").arg(i);
    load(text.left(text.size() - 1));
    edit(17, 0, QStringLiteral("x")); // in the middle of line 3 (offset 18 starts it? no: 6 per line)
    const int line = lines.getLineNumberForOffset(17);
    EXPECT_EQ(messages.got.front(), std::make_tuple(2, line, 1));
    EXPECT_EQ(std::count_if(messages.got.begin(), messages.got.end(), [](auto &m) { return std::get<0>(m) == 1; }), 0);
    // The lines after the edit must have moved by one character, so each still starts where the
    // one before it ends.
    for (int i = line + 1; i < lines.Count(); ++i)
        EXPECT_EQ(lines.getLine(i)->offset(), lines.getLine(i - 1)->EndOffset());

    // The text has no break of its own, so the expected delimiter length of 1 also requires
    // lineEnding to be a single character here.
    load(QStringLiteral("abc"));
    edit(2, 0, lines.lineEnding);
    EXPECT_EQ(all(), (std::vector<Line>{{0, 3, 1}, {3, 1, 0}}));
    EXPECT_NE(std::find(messages.got.begin(), messages.got.end(), std::make_tuple(1, 2, -9)), messages.got.end());

    load(QStringLiteral("ab\rc")); // a CR before an LF makes one delimiter
    edit(3, 0, QStringLiteral("\n"));
    EXPECT_EQ(all(), (std::vector<Line>{{0, 4, 2}, {4, 1, 0}}));

    load(QStringLiteral("ab\ncd"));
    // Removing the break joins both lines into "abcd", and the message reports a count of 1.
    edit(2, 1, QString()); // the line feed
    EXPECT_EQ(all(), (std::vector<Line>{{0, 4, 0}}));
    EXPECT_NE(std::find(messages.got.begin(), messages.got.end(), std::make_tuple(1, 1, -9)), messages.got.end());

    load(QStringLiteral("ab\n")); // a lone LF typed into an LF page splits, whatever lineEnding is
    lines.lineEnding = QStringLiteral("\r");
    edit(1, 0, QStringLiteral("\n"));
    EXPECT_EQ(all(), (std::vector<Line>{{0, 2, 1}, {2, 2, 1}, {4, 0, 0}}));
}

// The index of the longest line has to follow when lines before it go and when that line itself
// goes. The lengths, breaks included, are 2, 3, 6, 3 and 1.
TEST_F(Table, LongestLineAlwaysNamesALine)
{
    load(QStringLiteral("a\nbb\nccccc\ndd\ne"));
    EXPECT_EQ(lines.LongestLineIdx(), 2);
    // The first five characters are "a\n" and "bb\n", so the longest line moves from index 2 to 0
    // and keeps its length of 6.
    edit(0, 5, QString()); // two lines before the longest go
    ASSERT_GE(lines.LongestLineIdx(), 0);
    ASSERT_LT(lines.LongestLineIdx(), lines.Count());
    EXPECT_EQ(lines.getLongestLine()->length(), 6);
    edit(0, 6, QString()); // the longest itself goes: rescan, first of the equally long wins
    EXPECT_EQ(lines.LongestLineIdx(), 0);
    EXPECT_NE(std::find(messages.got.begin(), messages.got.end(), std::make_tuple(3, 0, -9)), messages.got.end());
}

// Random edits of every kind of line break, each checked against a plain string and a naive re-split.
TEST_F(Table, RandomEditsAgreeWithANaiveSplit)
{
    // The fixed seed makes a failing step number repeatable with the same standard library.
    std::mt19937 rng(424242);
    std::u16string model = u"first\r\nsecond\rthird\nfourth";
    load(QString(reinterpret_cast<const QChar *>(model.data()), qsizetype(model.size())));
    const std::u16string pieces[] = {u"a", u"b", u" ", u"\r", u"\n", u"\r\n", u"xy\rz", u"\n\n", u"q\r\nr\n", u"\t"};
    for (int step = 0; step < 3000; ++step) {
        const int len = int(model.size());
        const int offset = std::uniform_int_distribution<int>(0, len)(rng);
        // One step in four may remove up to 12 characters, enough to cross several breaks; the
        // others remove at most one. Both limits are cut to the text left after the offset, so a
        // removal never runs past the end.
        const int removed = std::uniform_int_distribution<int>(0, 3)(rng) == 0
            ? std::uniform_int_distribution<int>(0, std::min(12, len - offset))(rng)
            : std::uniform_int_distribution<int>(0, std::min(1, len - offset))(rng);
        std::u16string inserted;
        if (std::uniform_int_distribution<int>(0, 2)(rng) > 0)
            inserted = pieces[size_t(std::uniform_int_distribution<int>(0, 9)(rng))];
        if (removed == 0 && inserted.empty())
            continue;
        // The model and the table get the same edit. Pieces such as "\r" and "\n" can land next to
        // each other or inside a CR LF, so an edit may join or split a delimiter it only touches.
        model.replace(size_t(offset), size_t(removed), inserted);
        edit(offset, removed, QString(reinterpret_cast<const QChar *>(inserted.data()), qsizetype(inserted.size())));
        ASSERT_EQ(all(), naiveSplit(model)) << "step " << step;
        // Compares lengths and not indices, because several lines may share the greatest length.
        const TextLinePtr longest = lines.getLongestLine();
        ASSERT_TRUE(longest) << step;
        int maxLength = 0;
        for (const auto &[o, l, d] : naiveSplit(model))
            maxLength = std::max(maxLength, l);
        ASSERT_EQ(longest->length(), maxLength) << step;
    }
}

// A session of edits on a real page: typing that walks forward, Return, Backspace, pastes and deletions of
// several lines, and jumps back and forth near and far, so the shift of the lines after an edit is pending
// across many edits. Every lookup must answer as a table built afresh over the same text.
TEST_F(Table, PendingShiftsAnswerAsAFreshTableOnARealPage)
{
    QFile file(QStringLiteral(ORVANTA_SOURCE_DIR "/docs/ARCHITECTURE.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString page = QString::fromUtf8(file.readAll());
    // Every other line break a CR LF, and a lone CR now and then.
    for (qsizetype i = 0, n = 0; i < page.size(); ++i) {
        if (page[i] == u'\n' && ++n % 2 == 0) {
            // The second line feed becomes "\r\n". The fourteenth becomes "\n\r": an LF is
            // inserted before it and the old one is overwritten with a CR.
            page.insert(i, n % 14 == 0 ? u'\n' : u'\r');
            if (n % 14 == 0)
                page[i + 1] = u'\r';
            // Steps over the second character of the new pair; otherwise the LF of a new CR LF
            // would be counted again.
            ++i;
        }
    }
    load(page);
    std::u16string model(reinterpret_cast<const char16_t *>(page.utf16()), size_t(page.size()));
    std::mt19937 rng(20261219);
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    int caret = int(model.size()) / 3;
    for (int step = 0; step < 3000; ++step) {
        const int len = int(model.size());
        // A near jump may leave the caret outside the text, and replacing beyond the end of the
        // model would throw.
        caret = std::clamp(caret, 0, len);
        // Out of 100 draws, 60 type a letter, 8 press Return, 8 go back, 4 delete, 4 paste and 16
        // only move the caret.
        const int kind = pick(0, 99);
        int removed = 0;
        std::u16string inserted;
        if (kind < 60) {
            inserted = std::u16string(1, char16_t(u'a' + step % 26));
        } else if (kind < 68) {
            inserted = u"\n";
        } else if (kind < 76) {
            if (caret == 0)
                continue;
            --caret;
            removed = 1;
        } else if (kind < 80) {
            removed = std::min(len - caret, pick(0, 400)); // several lines at once
        } else if (kind < 84) {
            inserted = u"<p>pasted\r\nover\rthree\nlines</p>";
        } else if (kind < 92) {
            caret += pick(-3000, 3000); // near: the step moves back or on a little
            continue;
        } else {
            caret = pick(0, len); // anywhere
            continue;
        }
        if (removed == 0 && inserted.empty())
            continue;
        model.replace(size_t(caret), size_t(removed), inserted);
        edit(caret, removed, QString(reinterpret_cast<const QChar *>(inserted.data()), qsizetype(inserted.size())));
        // Leaves the caret behind the inserted text, so the next letter continues the same run of
        // typing.
        caret += int(inserted.size());

        // The lookups an editor makes after a key, against a fresh table over the same text.
        GapBuffer freshText;
        freshText.setText(QString(reinterpret_cast<const QChar *>(model.data()), qsizetype(model.size())));
        LineManager fresh(freshText, 4);
        fresh.setText(freshText.Length());
        ASSERT_EQ(lines.Count(), fresh.Count()) << "step " << step;
        // Looks at the caret and at two random places, so lines before and after the latest edit
        // are both asked for.
        for (const int at : {caret, pick(0, int(model.size())), pick(0, int(model.size()))}) {
            const int line = lines.getLineNumberForOffset(at);
            ASSERT_EQ(line, fresh.getLineNumberForOffset(at)) << "step " << step << " offset " << at;
            const TextLinePtr l = lines.getLine(line);
            const TextLinePtr f = fresh.getLine(line);
            ASSERT_EQ(bool(l), bool(f)) << "step " << step << " line " << line;
            if (l) {
                ASSERT_EQ(std::make_tuple(l->offset(), l->length(), l->delimiterLength),
                          std::make_tuple(f->offset(), f->length(), f->delimiterLength))
                    << "step " << step << " line " << line;
            }
        }
        ASSERT_EQ(lines.getLongestLine()->length(), fresh.getLongestLine()->length()) << "step " << step;
        // Reading every line is left to an occasional step, since doing it each time would leave
        // few shifts pending between edits. Steps that only move the caret have already continued
        // and skip this.
        if (step % 250 == 0) {
            ASSERT_EQ(all(), naiveSplit(model)) << "step " << step;
        }
    }
    EXPECT_EQ(all(), naiveSplit(model));
}

TEST_F(Table, BlockMatchingAndFolding)
{
    load(QStringLiteral("0\n1\n2\n3\n4\n5"));
    blocks({"s", "", "s", "", "e", "e"});
    EXPECT_EQ(lines.nextBlockEndLine(0, false), 5);
    EXPECT_EQ(lines.nextBlockEndLine(2, false), 4);
    EXPECT_EQ(lines.previousBlockStartLine(5, false), 0);
    EXPECT_EQ(lines.previousBlockStartLine(3, true), 2);
    EXPECT_EQ(lines.nextBlockEndLine(1, false), -1);

    EXPECT_EQ(lines.toggleLineFolding(0), 0);
    EXPECT_EQ(lines.invisibleLines(), 5);
    EXPECT_EQ(messages.got.back(), std::make_tuple(1, 6, -9));
    lines.unfoldAll();
    lines.toggleLineFolding(2);
    lines.toggleLineFolding(0);
    lines.toggleLineFolding(0);
    EXPECT_EQ(visibility(), (std::vector<bool>{true, true, true, false, false, true}));
    lines.unfoldAll();
    EXPECT_EQ(lines.toggleLineFolding(4), 2); // from the block end
    lines.unfoldAll();
    messages.got.clear();
    lines.unfoldAll(); // nothing hidden: nothing sent
    EXPECT_TRUE(messages.got.empty());

    load(QStringLiteral("0\n1\n2\n3\n4"));
    blocks({"s", "", "se", "", "e"});
    EXPECT_EQ(lines.nextBlockEndLine(0, false), 2);
    EXPECT_EQ(lines.nextBlockEndLine(2, false), 4);
    load(QStringLiteral("0\n1"));
    // A start without an end cannot be folded: the call answers -1 and also clears the stale start
    // flag.
    blocks({"s", ""});
    EXPECT_EQ(lines.toggleLineFolding(0), -1);
    EXPECT_FALSE(lines.getLine(0)->isBlockStart);
}

TEST_F(Table, RowsAndLinesWithHiddenLines)
{
    load(QStringLiteral("0\n1\n2\n3\n4\n5\n6\n7"));
    blocks({"s", "", "", "", "", "e", "", ""});
    lines.toggleLineFolding(0);
    EXPECT_EQ(lines.getNumberOfVisibleLinesUpToLine(3), 0);
    EXPECT_EQ(lines.getNumberOfVisibleLinesUpToLine(6), 1);
    EXPECT_EQ(lines.getNumberOfLinesNeededToView(1), 6);
    // There is no row 5, so the answer stops at the last line, 7.
    EXPECT_EQ(lines.getNumberOfLinesNeededToView(5), 7);
    EXPECT_EQ(lines.nextVisibleLine(2), 6);
    EXPECT_EQ(lines.previousVisibleLine(4), 0);

    // A line inserted while lines are hidden: the cached answers describe the new lines at once.
    edit(lines.getLine(6)->offset(), 0, QStringLiteral("new\n"));
    EXPECT_EQ(lines.getNumberOfLinesNeededToView(1), 6);
    EXPECT_EQ(lines.getNumberOfLinesNeededToView(2), 7);
    EXPECT_EQ(lines.getNumberOfVisibleLinesUpToLine(8), 3);

    load(QStringLiteral("0\n1\n2\n3\n4"));
    blocks({"s", "s", "", "e", "e"});
    lines.toggleLineFolding(1);
    lines.toggleLineFolding(0);
    lines.revealLine(2);
    EXPECT_TRUE(lines.getLine(2)->visible);
    EXPECT_EQ(lines.invisibleLines(), 0);
}

// Deleting lines that carry symbols sends the lines concerned, at once or through the queue
// depending on how many go together.
TEST_F(Table, SymbolsGoingAwayAreAnnounced)
{
    load(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\np\nq"));
    for (int i = 10; i <= 14; ++i)
        lines.getLine(i)->LineSymbols = std::make_shared<SymbolTable>(SymbolTable{{QStringLiteral("s"), 0, QString()}});
    const auto kind4 = [this] {
        std::vector<int> sizes;
        for (const auto &[kind, info2, info3] : messages.got) {
            if (kind == LineManager::KindSymbolsRemoved)
                sizes.push_back(info2);
        }
        return sizes;
    };
    // Lines 11 to 15 go as one slice of more than three lines (queued); line 10 goes alone (immediate).
    edit(lines.getLine(10)->offset(), lines.getLine(15)->offset() - lines.getLine(10)->offset(), QString());
    EXPECT_EQ(kind4(), std::vector<int>{1});
    ASSERT_NE(MessageCenter::queue(), nullptr);
    // Firing by hand delivers without an event loop, and emptying the static queue keeps its
    // messages out of later tests.
    while (MessageCenter::queue()->pendingCount() > 0)
        MessageCenter::queue()->fire();
    EXPECT_EQ(kind4(), (std::vector<int>{1, 4}));
    messages.got.clear();
    edit(0, 2, QString()); // a line without symbols: nothing
    EXPECT_TRUE(kind4().empty());
}
