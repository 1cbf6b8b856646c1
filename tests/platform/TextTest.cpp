/*
 * Pins down text functions whose positions and fields count from 1 and which ignore case unless a
 * variant or mode asks for an exact match. Arguments out of range give a clamped or empty result,
 * and a failed search gives 0. Callers chain the functions on the strength of these results, as
 * the InStr and Mid pair does.
 */
#include <platform/text.h>

#include <gtest/gtest.h>

using namespace platform;

TEST(Text, InStrIsOneBasedCaseInsensitiveAndZeroWhenAbsent)
{
    struct Row
    {
        int start;
        QString source, find;
        int expected;
    };
    // The result counts from the beginning of the source, not from the start position: from 6 in
    // "Hello World" the "o" at 5 is passed over and the one at 8 is returned as 8.
    const Row rows[] = {
        {1, "Hello World", "world", 7},
        {1, "Hello World", "o", 5},
        {6, "Hello World", "o", 8},
        {0, "Hello", "h", 1},    // start below 1 counts as 1
        {-5, "Hello", "l", 3},
        {1, "Hello", "", 0},     // empty needle
        {1, "", "a", 0},
        {6, "Hello", "o", 0},    // start past the end
        {1, "Hello", "xyz", 0},
        {1, "STRASSE Über", "über", 9}, // non-ASCII letters fold too
        {1, "ÉCOLE", "école", 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.source.toStdString() + " / " + r.find.toStdString());
        EXPECT_EQ(InStr(r.start, r.source, r.find), r.expected);
    }
    EXPECT_EQ(InStr("abcABC", "C"), 3);
    // The B form matches case, so it passes the "c" at 3 and finds the "C" at 6.
    EXPECT_EQ(InStrB("abcABC", "C"), 6);
    EXPECT_EQ(InStrB(4, "abcabc", "a"), 4);
    // The byte search must neither stop at a zero byte nor trip over 0xFF, which is not valid
    // UTF-8.
    EXPECT_EQ(InStrBytes(QByteArray("a\xff\x00z", 4), QByteArray("z")), 4);
    EXPECT_EQ(InStrBytes(QByteArray("abc"), QByteArray()), 0);
}

TEST(Text, LeftRightMidClipAndTreatBadArguments)
{
    EXPECT_EQ(Left("Hello", 2), "He");
    EXPECT_EQ(Left("Hello", 99), "Hello");
    EXPECT_EQ(Left("Hello", -1), "");
    EXPECT_EQ(Right("Hello", 3), "llo");
    EXPECT_EQ(Right("Hello", 0), "");
    EXPECT_EQ(Right("Hello", -2), "");
    EXPECT_EQ(Mid("Hello", 2), "ello");
    EXPECT_EQ(Mid("Hello", 2, 3), "ell");
    // A start of 0 counts as 1 and does not use up any of the length.
    EXPECT_EQ(Mid("Hello", 0, 2), "He");
    EXPECT_EQ(Mid("Hello", 5, 10), "o");
    EXPECT_EQ(Mid("Hello", 6), "");
    EXPECT_EQ(Mid("Hello", 2, 0), "");
    // A negative length means the rest of the text, whereas Left and Right return nothing for a
    // negative count.
    EXPECT_EQ(Mid("Hello", 2, -1), "ello");
    EXPECT_EQ(Len(""), 0);
    EXPECT_EQ(Len("Grüße"), 5);
    // A position from InStr feeds Mid directly.
    const QString s = "key=value";
    // InStr gives 4, so Mid starts at 5. Were there no "=", 0 + 1 would make Mid return the whole
    // text.
    EXPECT_EQ(Mid(s, InStr(s, "=") + 1), "value");
}

TEST(Text, FieldsSplitCaseInsensitivelyAndHandleEmptyAndOutOfRange)
{
    struct Row
    {
        QString text, sep;
        int count;
        int index;
        QString field;
    };
    // Empty text has no fields, but a lone separator has two empty ones. An index out of range
    // also gives "", so only CountFields tells a missing field from an empty one.
    const Row rows[] = {
        {"a,b,c", ",", 3, 2, "b"},
        {"a,b,c", ",", 3, 3, "c"},
        {"a,b,c", ",", 3, 4, ""},
        {"a,b,c", ",", 3, 0, ""},
        {"a,b,c", ",", 3, -1, ""},
        {"", ",", 0, 1, ""},
        {"abc", ",", 1, 1, "abc"},
        {",", ",", 2, 2, ""},
        {"a,,b", ",", 3, 3, "b"},
        {"oneANDtwoandthree", "and", 3, 3, "three"},
        {"a<br>b<BR>c", "<br>", 3, 2, "b"},
        {"abc", "", 1, 1, "abc"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text.toStdString() + " / " + r.sep.toStdString());
        EXPECT_EQ(CountFields(r.text, r.sep), r.count);
        EXPECT_EQ(NthField(r.text, r.sep, r.index), r.field);
    }
}

TEST(Text, ReplaceFunctions)
{
    EXPECT_EQ(ReplaceAll("Cat cat CAT", "cat", "dog"), "dog dog dog");
    EXPECT_EQ(ReplaceAllB("Cat cat CAT", "cat", "dog"), "Cat dog CAT");
    // Replace changes the first match only; ReplaceAll goes on to the end.
    EXPECT_EQ(Replace("Cat cat", "CAT", "dog"), "dog cat");
    EXPECT_EQ(ReplaceB("Cat cat", "cat", "dog"), "Cat dog");
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa"); // replacement is not searched again
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(Replace("abc", "z", "x"), "abc");
    EXPECT_EQ(ReplaceAll("Ärger ärger", "ÄRGER", "x"), "x x");
}

TEST(Text, TrimAndCompare)
{
    EXPECT_EQ(Trim(" \t\r\nabc \r"), "abc");
    EXPECT_EQ(LTrim("  a b  "), "a b  ");
    EXPECT_EQ(RTrim("  a b  "), "  a b");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(LTrim(""), "");
    EXPECT_TRUE(TextEquals("Hello", "hELLO"));
    EXPECT_TRUE(TextEquals("", ""));
    EXPECT_FALSE(TextEquals("Hello", "Hello "));
    EXPECT_EQ(StrComp("abc", "ABC", 0), 1); // exact: 'a' > 'A'
    EXPECT_EQ(StrComp("abc", "ABC", 1), 0);
    // Without a mode the sign still gives the order: "c" comes before "d", hence -1.
    EXPECT_EQ(StrComp("abc", "abd"), -1);
    EXPECT_EQ(EndOfLine(), QString(QChar(10)));
}
