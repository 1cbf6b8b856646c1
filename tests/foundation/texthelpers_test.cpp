#include <foundation/ArrayFunctions.h>
#include <foundation/Math.h>
#include <foundation/StringFunctions.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>

namespace {

const QString kFont = QStringLiteral("DejaVu Sans");
constexpr int kSize = 12;

double width(const QString &text)
{
    return StringFunctions::GetStringWidth(text, kFont, kSize, false, false);
}

// The shortening as first written: every candidate from i = 2 upward, the first that fits wins.
QString truncateOneByOne(const QString &text, int maxWidth, bool middle)
{
    if (width(text) <= maxWidth)
        return text;
    const QList<uint> c = text.toUcs4();
    const int n = int(c.size());
    auto part = [&](int from, int count) { return QString::fromUcs4(reinterpret_cast<const char32_t *>(c.constData()) + from, count); };
    for (int i = 2; i <= n; ++i) {
        const int k = (n - i) / 2;
        const QString candidate = middle ? part(0, k) + QStringLiteral("...") + part(n - k, k)
                                         : part(0, n - i) + QStringLiteral("...");
        if (width(candidate) < maxWidth)
            return candidate;
    }
    return {};
}

} // namespace

TEST(TextMeasuring, WidthFollowsFontStyleAndSize)
{
    const QString text = QStringLiteral("Orvanta Keywords");
    EXPECT_EQ(width(QString()), 0.0);
    EXPECT_GT(width(text), 0.0);
    EXPECT_GT(StringFunctions::GetStringWidth(text, kFont, kSize, true, false), width(text));
    EXPECT_GT(StringFunctions::GetStringWidth(text, kFont, 24, false, false), width(text));
    EXPECT_EQ(StringFunctions::GetStringWidth(text, QStringLiteral("System"), 0, false, false),
              StringFunctions::GetStringWidth(text, QString(), 0, false, false));
}

TEST(TruncString, KeepsFittingTextAndShortensTheRest)
{
    const QString text = QStringLiteral("abcdefghWW");
    const int fitting = int(std::ceil(width(text)));
    EXPECT_EQ(StringFunctions::TruncString(text, fitting, false, kFont, kSize), text);
    EXPECT_EQ(StringFunctions::TruncString(text, fitting, true, kFont, kSize), text);

    // "WW" is wider than "...", so the first candidate (two characters fewer) fits.
    const int justTooNarrow = fitting - 1;
    ASSERT_LT(width(QStringLiteral("abcdefgh...")), justTooNarrow);
    EXPECT_EQ(StringFunctions::TruncString(text, justTooNarrow, false, kFont, kSize), QStringLiteral("abcdefgh..."));
    const QString middleText = QStringLiteral("abcdWWefgh");
    const int middleMax = int(std::ceil(width(middleText))) - 1;
    ASSERT_LT(width(QStringLiteral("abcd...efgh")), middleMax);
    EXPECT_EQ(StringFunctions::TruncString(middleText, middleMax, true, kFont, kSize), QStringLiteral("abcd...efgh"));

    // Narrower than "..." itself: nothing fits.
    const int belowEllipsis = int(width(QStringLiteral("..."))) - 1;
    for (const bool middle : {false, true}) {
        EXPECT_EQ(StringFunctions::TruncString(text, belowEllipsis, middle, kFont, kSize), QString());
        EXPECT_EQ(StringFunctions::TruncString(QStringLiteral("W"), 1, middle, kFont, kSize), QString());
        EXPECT_EQ(StringFunctions::TruncString(QString(), 0, middle, kFont, kSize), QString());
    }
}

TEST(TruncString, BisectionGivesTheFirstFittingCandidate)
{
    const QString samples[] = {
        QStringLiteral("Keyword density report for www.example.com"),
        QStringLiteral("iiiiiiiiiiWWWWWWWWWWiiiiiiiiii"),
        QStringLiteral("Ünïcödé ünd Ümläute"),
        QString::fromUtf8("emoji \xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82 end"),
        QStringLiteral("ab"),
        QStringLiteral("abc"),
    };
    QRandomGenerator random(7);
    for (const QString &text : samples) {
        const int full = int(std::ceil(width(text)));
        for (int round = 0; round < 25; ++round) {
            const int maxWidth = random.bounded(0, full + 2);
            for (const bool middle : {false, true}) {
                SCOPED_TRACE(testing::Message() << text.toStdString() << " max " << maxWidth << " middle " << middle);
                const QString result = StringFunctions::TruncString(text, maxWidth, middle, kFont, kSize);
                EXPECT_EQ(result, truncateOneByOne(text, maxWidth, middle));
                if (result != text && !result.isEmpty()) {
                    EXPECT_LT(width(result), maxWidth);
                }
                EXPECT_TRUE(result.isValidUtf16()) << "split surrogate pair";
            }
        }
    }
}

TEST(TextSearch, FindEitherAndFindAnyCharacter)
{
    struct EitherRow
    {
        const char *text;
        const char *first;
        const char *second;
        int start;
        int expected;
    };
    const EitherRow eitherRows[] = {
        {"a b=c", " ", "=", 0, 2}, {"ab=c", " ", "=", 0, 3},   {"abc", " ", "=", 0, 0},
        {"a=b c", " ", "=", 0, 2}, {"a b=c", " ", "=", 3, 4},  {"xANDy", "and", "or", 1, 2},
        {"same", "s", "s", 1, 1},  {"abc", "", "", 1, 0},      {"", " ", "=", 0, 0},
    };
    for (const EitherRow &row : eitherRows) {
        SCOPED_TRACE(testing::Message() << row.text << " from " << row.start);
        EXPECT_EQ(StringFunctions::FindEither(QString::fromUtf8(row.text), QString::fromUtf8(row.first),
                                              QString::fromUtf8(row.second), row.start),
                  row.expected);
    }

    struct AnyRow
    {
        const char *text;
        const char *set;
        int start;
        int expected;
    };
    const AnyRow anyRows[] = {
        {"x <= 5", ">=<!", 1, 4}, {"x 5", ">=<!", 1, -1}, {"x < 5", ">=<!", 1, 3}, {"a<b<c", "<", 3, 4},
        {"ABC", "c", 0, 3},       {"abc", "", 1, -1},     {"", "<", 1, -1},
    };
    for (const AnyRow &row : anyRows) {
        SCOPED_TRACE(testing::Message() << row.text << " set " << row.set << " from " << row.start);
        EXPECT_EQ(StringFunctions::FindAnyCharacter(QString::fromUtf8(row.text), QString::fromUtf8(row.set), row.start),
                  row.expected);
    }
}

TEST(Hashing, HexDigestsAndBytes)
{
    EXPECT_EQ(StringFunctions::strtohex(QByteArray("\x0a\xff", 2)), QStringLiteral("0AFF"));
    EXPECT_EQ(StringFunctions::strtohex(QByteArray()), QString());
    EXPECT_EQ(StringFunctions::strtohex(QString::fromUtf8("\xc3\xa9")), QStringLiteral("C3A9"));
    EXPECT_EQ(StringFunctions::MD5Hex(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(StringFunctions::MD5Hex(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(StringFunctions::MD5Hex(QByteArray("\xff\xfe", 2)),
              StringFunctions::MD5Hex(QByteArray("\xff\xfe", 2)).toLower());
    EXPECT_EQ(StringFunctions::MD5Hex(QByteArray("\xff\xfe", 2)).size(), 32);
}

TEST(GetCorrectEncoding, DeclaresTheFirstEncodingThatReadsTheBytes)
{
    const platform::TextEncoding untouched(QStringLiteral("macintosh"));
    ASSERT_TRUE(untouched.IsValid());
    struct Row
    {
        const char *what;
        QByteArray bytes;
        QString preferred;
        QString expected; // "" : left as it was
    };
    const Row rows[] = {
        {"pure ASCII is UTF-8", QByteArray("plain text"), QString(), QStringLiteral("UTF-8")},
        {"empty is UTF-8", QByteArray(), QString(), QStringLiteral("UTF-8")},
        {"UTF-8", QByteArray("caf\xc3\xa9"), QString(), QStringLiteral("UTF-8")},
        {"Latin-1 bytes", QByteArray("caf\xe9"), QString(), QStringLiteral("windows-1252")},
        {"a byte only Latin 2 defines", QByteArray("\x8d"), QString(), QStringLiteral("windows-1250")},
        {"no candidate reads 0x81 0x90", QByteArray("a\x81\x90"), QString(), QString()},
        {"valid preferred wins", QByteArray("plain"), QStringLiteral("ISO-8859-2"), QStringLiteral("ISO-8859-2")},
        {"invalid preferred ignored", QByteArray("caf\xe9"), QStringLiteral("UTF-8"), QStringLiteral("windows-1252")},
        {"unknown preferred ignored", QByteArray("x"), QStringLiteral("no-such-charset"), QStringLiteral("UTF-8")},
        {"UTF-8 holding U+FFFD", QByteArray("\xef\xbf\xbd"), QString(), QStringLiteral("UTF-8")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        platform::TextEncoding encoding = untouched;
        const platform::TextEncoding preferred =
            row.preferred.isEmpty() ? platform::TextEncoding() : platform::TextEncoding(row.preferred);
        StringFunctions::GetCorrectEncoding(row.bytes, encoding, preferred);
        EXPECT_EQ(encoding.Name(), row.expected.isEmpty() ? untouched.Name() : row.expected);
    }
}

TEST(SmallHelpers, AverageTotalReverseJoin)
{
    EXPECT_EQ(Math::GetAverage({1, 2, 2}), 1);
    EXPECT_EQ(Math::GetAverage({7}), 7);
    EXPECT_EQ(Math::GetAverage({-1, -2, -2}), -1);
    EXPECT_EQ(Math::GetAverage({2147483647, 2147483647}), 2147483647);
    EXPECT_EQ(Math::GetAverage({}), 0);

    EXPECT_EQ(ArrayFunctions::Total({}), 0.0);
    EXPECT_DOUBLE_EQ(ArrayFunctions::Total({1.5, 2.25, -1}), 2.75);

    const QStringList ranked{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(ArrayFunctions::ReverseSortOrder(ranked), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(ranked.first(), QStringLiteral("a"));
    EXPECT_EQ(ArrayFunctions::ReverseSortOrder({}), QStringList());

    EXPECT_EQ(ArrayFunctions::Join({3, -1, 20}, QStringLiteral(",")), QStringLiteral("3,-1,20"));
    EXPECT_EQ(ArrayFunctions::Join({1234567890123LL}, QStringLiteral(", ")), QStringLiteral("1234567890123"));
    EXPECT_EQ(ArrayFunctions::Join({}, QStringLiteral(",")), QString());
}
