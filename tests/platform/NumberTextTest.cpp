/*
 * Checks number-to-text and text-to-number conversion against tables of expected pairs, then sends
 * text made by Str back through Val, which must land within a relative 1e-14 of the start value.
 */
#include <platform/numbertext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace platform;

TEST(NumberText, StrIsLocaleFreeWithoutTrailingZeros)
{
    struct Row
    {
        double value;
        const char *text;
    };
    // The rows pin fifteen significant digits: 0.1 + 0.2 gives 0.3, and 1e15, a sixteen-digit
    // integer, takes an exponent where 123456789012345 does not.
    const Row rows[] = {
        {0, "0"},
        {-0.0, "0"},
        {5, "5"},
        {-42, "-42"},
        {1234567, "1234567"},        // no grouping
        {123456789012345, "123456789012345"},
        {1e15, "1e+15"},
        {2.5, "2.5"},
        {-0.125, "-0.125"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {3.14159, "3.14159"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.5e20, "1.5e+20"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(Str(r.value), QString::fromLatin1(r.text));
    }
    EXPECT_EQ(Str(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(Str(-HUGE_VAL), "-INF");
    // This is -(2^53 + 1), which a double cannot hold, so the check fails if a qint64 is converted
    // through double.
    EXPECT_EQ(Str(qint64(-9007199254740993)), "-9007199254740993");
    EXPECT_EQ(Str(7), "7");
    EXPECT_EQ(Str(uint(4000000000u)), "4000000000");
}

TEST(NumberText, ValReadsTheLeadingNumberAndIgnoresTheRest)
{
    struct Row
    {
        const char *text;
        double value;
    };
    // Reading 0x1A stops at the x and gives 0, while the & prefixes select a base: &o17 is 1 * 8 +
    // 7 = 15.
    const Row rows[] = {
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"  42", 42},
        {"-3.5kg", -3.5},
        {"+7", 7},
        {".5", 0.5},
        {"5.", 5},
        {"1,234", 1},        // no grouping
        {"1e3", 1000},
        {"2.5E-2x", 0.025},
        {"1e", 1},           // an exponent without digits is not part of the number
        {"1e+", 1},
        {"-", 0},
        {"- 5", 0},
        {"&hFF", 255},
        {"&HffZ", 255},
        {"&o17", 15},
        {"&b101", 5},
        {"0x1A", 0},
        {"1e400", HUGE_VAL},
        {"1e-400", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_DOUBLE_EQ(Val(QString::fromLatin1(r.text)), r.value);
    }
    EXPECT_DOUBLE_EQ(CDbl("3.25"), 3.25);
    // Whatever Str writes, Val reads back.
    for (double v : {0.1, -123.456, 1.5e20, 1e-7, 98765.4321})
        EXPECT_NEAR(Val(Str(v)), v, std::fabs(v) * 1e-14);
}
