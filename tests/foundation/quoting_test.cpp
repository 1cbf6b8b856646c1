/*
 * Pins the string helpers of StringUtils with tables of input and expected output. The quoting
 * test sends each input through three functions, so one row shows how they differ on the same
 * text. The CSV test goes the other way, reading a quoted field back with a small parser of its
 * own. The last test fixes the numbering and edge handling of ReplaceRange.
 */
#include <foundation/StringUtils.h>

#include <gtest/gtest.h>

TEST(StringUtils, QuotingDoublesOnlyItsOwnQuoteAndDropsNulForSql)
{
    // Built from a QChar because a NUL inside a C string literal would end the text for most
    // conversions. Joined as a + NUL + b, it comes out as "ab" from SQLify and EscapeSingleQuotes,
    // while CSVify keeps all three characters.
    const QString nul(QChar(u'\0'));
    struct Row
    {
        QString input;
        QString sqlified;
        QString singleQuoted;
        QString csv;
    };
    const Row rows[] = {
        {QString(), QString(), QString(), QString()},
        {QStringLiteral(R"(say "hi" it's)"), QStringLiteral(R"(say ""hi"" it's)"), QStringLiteral(R"(say "hi" it''s)"),
         QStringLiteral(R"(say ""hi"" it's)")},
        {QStringLiteral("a") + nul + QStringLiteral("b"), QStringLiteral("ab"), QStringLiteral("ab"),
         QStringLiteral("a") + nul + QStringLiteral("b")},
        {QStringLiteral("back\\slash,\r\nline"), QStringLiteral("back\\slash,\r\nline"),
         QStringLiteral("back\\slash,\r\nline"), QStringLiteral("back\\slash,\r\nline")},
        {QStringLiteral("''\"\""), QStringLiteral("''\"\"\"\""), QStringLiteral("''''\"\""), QStringLiteral("''\"\"\"\"")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.input.toStdString());
        EXPECT_EQ(StringUtils::SQLify(row.input), row.sqlified);
        EXPECT_EQ(StringUtils::EscapeSingleQuotes(row.input), row.singleQuoted);
        EXPECT_EQ(StringUtils::CSVify(row.input), row.csv);
    }
}

TEST(StringUtils, CsvFieldReadsBackAsTheOriginal)
{
    // RFC 4180: a quote inside a quoted field is written twice. A backslash escape would end the
    // field at the quote and split it.
    const QString original = QStringLiteral(R"(a "quoted" \"word\", here)");
    const QString field = QLatin1Char('"') + StringUtils::CSVify(original) + QLatin1Char('"');
    QString read;
    bool inside = false;
    // The opening quote flips inside to true, a doubled quote within the field adds one quote and
    // skips its partner, and a single quote closes the field. The bounds check lets the last quote
    // count as the closing one.
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c == u'"') {
            if (inside && i + 1 < field.size() && field.at(i + 1) == u'"') {
                read += c;
                ++i;
            } else {
                inside = !inside;
            }
        } else {
            ASSERT_TRUE(inside) << "text outside the quotes at " << i;
            read += c;
        }
    }
    EXPECT_FALSE(inside);
    EXPECT_EQ(read, original);
}

TEST(StringUtils, ReplaceRange)
{
    struct Row
    {
        int start;
        int length;
        const char *expected;
    };
    // Positions count from 1: start 2, length 3 takes out "bcd" and gives "aXef". With length 0
    // the text goes in after that many characters, so start 2 gives "abXcdef", whereas the
    // negative length at start 4 inserts before the fourth character. Starts outside the text are
    // pulled to the nearest end.
    const Row rows[] = {
        {2, 3, "aXef"}, {2, 0, "abXcdef"}, {0, 0, "Xabcdef"}, {7, 2, "abcdefX"}, {6, 0, "abcdefX"},
        {1, 6, "X"},    {1, 1, "Xbcdef"},  {6, 1, "abcdeX"},  {99, 0, "abcdefX"}, {-3, 0, "Xabcdef"},
        {4, -2, "abcXdef"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "start " << row.start << " length " << row.length);
        EXPECT_EQ(StringUtils::ReplaceRange(QStringLiteral("abcdef"), row.start, row.length, QStringLiteral("X")).toStdString(),
                  row.expected);
    }
    EXPECT_EQ(StringUtils::ReplaceRange(QString(), 1, 3, QStringLiteral("X")), QStringLiteral("X"));
}
