#include <analysis/TwoWaySearch.h>

#include <gtest/gtest.h>

#include <QByteArray>

#include <random>
#include <string_view>

namespace {

struct Found
{
    qsizetype place;
    TwoWaySearch::Counts counts;
};

Found search(const QByteArray &text, const QByteArray &needle)
{
    Found found{};
    found.place = TwoWaySearch::find(text, needle, found.counts);
    return found;
}

qsizetype expected(const QByteArray &text, const QByteArray &needle)
{
    const std::size_t at = std::string_view(text.constData(), std::size_t(text.size()))
                               .find(std::string_view(needle.constData(), std::size_t(needle.size())));
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

} // namespace

// Needles of every shape a factorisation tells apart (periodic or not, the greatest suffix under either
// order, one octet, the needle's last octet first) over texts of two or three letters, where near misses
// abound: the first place is the plain search's.
TEST(TwoWaySearchTest, FindsTheFirstPlaceAsThePlainSearchDoes)
{
    std::mt19937 random(2);
    const auto pick = [&random](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    for (int round = 0; round < 20000; ++round) {
        const int letters = pick(2, 3);
        QByteArray needle, text;
        for (int n = pick(1, 12); n > 0; --n)
            needle += char('a' + pick(0, letters - 1));
        if (pick(0, 3) == 0)
            needle = needle.repeated(pick(2, 4)).left(pick(1, 30));   // periodic
        for (int n = pick(0, 80); n > 0; --n)
            text += char('a' + pick(0, letters - 1));
        if (pick(0, 2) == 0)
            text.insert(pick(0, int(text.size())), needle);
        SCOPED_TRACE((needle + " in " + text).toStdString());
        EXPECT_EQ(search(text, needle).place, expected(text, needle));
    }
    // Long texts where the octet memchr looks for is frequent, so that the shift table takes over.
    int shifted = 0;
    for (int round = 0; round < 2000; ++round) {
        const int letters = pick(2, 3);
        QByteArray needle, text;
        for (int n = pick(2, 40); n > 0; --n)
            needle += char('a' + (pick(0, 4) == 0 ? pick(0, letters - 1) : 0));
        for (int n = pick(int(TwoWaySearch::kShiftedFrom), 3000); n > 0; --n)
            text += char('a' + (pick(0, 2) == 0 ? pick(0, letters - 1) : 0));
        if (pick(0, 2) == 0)
            text.insert(pick(0, int(text.size())), needle);
        SCOPED_TRACE((needle + " in " + text).toStdString());
        const Found found = search(text, needle);
        EXPECT_EQ(found.place, expected(text, needle));
        shifted += found.counts.tables > 0 ? 1 : 0;
    }
    EXPECT_GT(shifted, 50);
    const QByteArray fixed[][2] = {
        {"abc", ""}, {"", "a"}, {"ab", "abc"}, {"aaaa", "a"}, {"xyz", "z"}, {"aabaabaaa", "aabaaa"},
        {"abababac", "ababac"}, {"zzzzza", "za"}, {"banana", "nan"}, {"%E6%97%A5%E6%9C%AC", "%9C%AC"},
    };
    for (const auto &row : fixed) {
        SCOPED_TRACE((row[1] + " in " + row[0]).toStdString());
        EXPECT_EQ(search(row[0], row[1]).place, expected(row[0], row[1]));
    }
}

// Long needles in long texts are first searched by the last octet's shift, which gives way to the two-way
// search where it compares much: whether it hands over or not, and wherever the needle stands about the
// place it hands over at, the answer is the plain search's and the two-way search's alone.
TEST(TwoWaySearchTest, TheFirstSearchGivesTheTwoWaySearchsAnswer)
{
    std::mt19937 random(7);
    const auto pick = [&random](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    const auto check = [](const QByteArray &text, const QByteArray &needle) {
        const TwoWaySearch::Needle factorised = TwoWaySearch::factorise(needle);
        TwoWaySearch::Counts counts, alone;
        const qsizetype found = TwoWaySearch::find(text, needle, counts);
        EXPECT_EQ(found, expected(text, needle));
        EXPECT_EQ(found, TwoWaySearch::findTwoWay(text, needle, factorised, alone));
        return counts.handedOver > 0;
    };
    int handedOver = 0, notHandedOver = 0;
    for (int round = 0; round < 3000; ++round) {
        // Mostly "a", so that the needle's tail matches often and the first search compares back far.
        const int letters = pick(2, 3);
        const auto letter = [&] { return char('a' + (pick(0, 5) == 0 ? pick(0, letters - 1) : 0)); };
        QByteArray needle, text;
        for (int n = pick(int(TwoWaySearch::kQuickAbove) + 1, 300); n > 0; --n)
            needle += letter();
        if (pick(0, 3) == 0)
            needle = needle.left(pick(1, 8)).repeated(60).left(pick(int(TwoWaySearch::kQuickAbove) + 1, 200));
        for (int n = pick(int(TwoWaySearch::kQuickFrom) + 1, 6000); n > 0; --n)
            text += letter();
        if (pick(0, 1) == 0)
            text.insert(pick(0, int(text.size())), needle);
        SCOPED_TRACE((needle + " in " + text).toStdString());
        (check(text, needle) ? handedOver : notHandedOver) += 1;
    }
    EXPECT_GT(handedOver, 100);
    EXPECT_GT(notHandedOver, 100);
    // The needle at every place up to well past where the first search gives way (it compares back over
    // runs that match the needle's tail) or passes on by memchr to the next place that ends in the
    // needle's last octet (it moves a few octets a step over runs that lack that octet), and last.
    struct Shape
    {
        QByteArray needle, runs;
        bool handedOver;
    };
    const Shape shapes[] = {
        {"b" + QByteArray(254, 'a'), ("b" + QByteArray(200, 'a')).repeated(40), true},
        {QByteArray(254, 'a') + "b7", QByteArray(8000, 'a'), false},
    };
    for (const auto &[needle, runs, handsOver] : shapes) {
        TwoWaySearch::Counts counts;
        ASSERT_EQ(TwoWaySearch::find(runs, needle, counts), -1);
        ASSERT_EQ(counts.handedOver, handsOver ? 1 : 0);
        // The factorisation is counted where the two-way search takes over, and only there.
        ASSERT_EQ(counts.factorised, handsOver ? needle.size() : 0);
        if (!handsOver) {
            // One memchr passes the runs, which lack the needle's last octet: no table, nothing compared.
            ASSERT_EQ(counts.calls, 1);
            ASSERT_EQ(counts.skipped, runs.size() - needle.size() + 1);
            ASSERT_EQ(counts.tables + counts.compared + counts.stepped, 0);
        }
        const auto insertedAt = [&](qsizetype at) {
            SCOPED_TRACE(at);
            QByteArray text = runs;
            check(text.insert(at, needle), needle);
        };
        for (qsizetype at = 0; at <= 1000; ++at)
            insertedAt(at);
        insertedAt(runs.size());
    }
}

// The search's work is linear in the text whatever the needle, on the shapes that make a search by the last
// octet's shift alone compare the needle over a whole run at every place: the shift search gives way once
// it has read four times the text, and the two-way search compares at most about twice an octet.
TEST(TwoWaySearchTest, ReadsTheTextAFewTimesAtMost)
{
    const auto run = [](char letter, int length) { return QByteArray(length, letter); };
    struct Case
    {
        const char *name;
        QByteArray text;
        QByteArray needle;
    };
    const Case cases[] = {
        {"a long piece over runs that match its tail", ("b" + run('a', 200)).repeated(300), "b" + run('a', 254)},
        {"its tail over runs of its head", run('a', 60000), run('a', 254) + "b"},
        {"a periodic piece just missed", ("ab" + run('a', 3)).repeated(10000), ("ab" + run('a', 3)).repeated(40) + "b"},
        {"a piece of one letter and a last other one", run('a', 60000), "a" + run('a', 30) + "c"},
        {"pieces that begin every run", (run('a', 63) + "b").repeated(900), run('a', 64) + "b"},
        {"runs that end in the piece's last octet", (run('a', 200) + "b").repeated(300), run('a', 254) + "b"},
        {"its last octet late in the text", run('a', 50000) + ("b" + run('a', 200)).repeated(50), "b" + run('a', 254)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Found found = search(c.text, c.needle);
        EXPECT_EQ(found.place, expected(c.text, c.needle));
        const qsizetype n = c.text.size(), m = c.needle.size();
        EXPECT_LE(found.counts.compared, 2 * n + m);
        // The shift search reads at most four times the text before the two-way search takes over.
        EXPECT_LE(found.counts.stepped + found.counts.skipped, 5 * n + 3 * m);
        EXPECT_LE(found.counts.calls, 2 * n);
        // The needle is factorised once at most, and a table made by each search at most.
        EXPECT_LE(found.counts.factorised, m);
        EXPECT_LE(found.counts.tables, 2);
    }
}
