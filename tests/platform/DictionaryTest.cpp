#include <platform/Dictionary.h>
#include <platform/RuntimeException.h>

#include <gtest/gtest.h>

using namespace platform;

TEST(Dictionary, KeysIgnoreCaseAndKeepFirstSpellingAndPosition)
{
    Dictionary d;
    d.Value("Variables", 1);
    d.Value("other", "x");
    d.Value("VARIABLES", 2);
    EXPECT_EQ(d.Count(), 2);
    EXPECT_TRUE(d.HasKey("variables"));
    EXPECT_EQ(d.Value("variables").toInt(), 2);
    EXPECT_EQ(d.Key(0), "Variables");
    EXPECT_EQ(d.Key(1), "other");
    d.Value("Größe", 3);
    EXPECT_EQ(d.Value("GRÖßE").toInt(), 3); // non-ASCII letters fold too
}

TEST(Dictionary, InsertionOrderSurvivesRemoval)
{
    Dictionary d;
    for (const char *k : {"a", "b", "c", "d"})
        d.Value(k, QString(k).toUpper());
    d.Remove("B");
    EXPECT_EQ(d.Keys(), QStringList({"a", "c", "d"}));
    EXPECT_EQ(d.Values(), QVariantList({"A", "C", "D"}));
    // Lookups after the shift still find the moved entries.
    EXPECT_EQ(d.Value("d").toString(), "D");
    EXPECT_EQ(d.Value("C").toString(), "C");
    d.Value("b", "new");
    EXPECT_EQ(d.Keys(), QStringList({"a", "c", "d", "b"}));
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_FALSE(d.HasKey("a"));
}

TEST(Dictionary, MissingKeysAndIndexesThrowOrGiveDefault)
{
    Dictionary d;
    d.Value("k", 5);
    const Dictionary &readOnly = d;
    EXPECT_EQ(readOnly.Value("missing", 7).toInt(), 7);
    EXPECT_EQ(readOnly.Value("K", 7).toInt(), 5);
    EXPECT_EQ(d.Lookup("K", 7).toInt(), 5); // present key wins over the default
    EXPECT_THROW(d.Value("missing"), KeyNotFoundException);
    EXPECT_THROW(d.Remove("missing"), KeyNotFoundException);
    EXPECT_THROW(d.Key(-1), OutOfBoundsException);
    EXPECT_THROW(d.Key(1), OutOfBoundsException);
    EXPECT_THROW(d.ValueAt(1), OutOfBoundsException);
    // An empty key is a key like any other.
    d.Value("", 1);
    EXPECT_TRUE(d.HasKey(""));
}

TEST(Dictionary, CopiesAreIndependentAndCompareIgnoringKeyCase)
{
    Dictionary a;
    a.Value("One", 1);
    Dictionary b = a;
    b.Value("two", 2);
    EXPECT_EQ(a.Count(), 1);
    Dictionary c;
    c.Value("ONE", 1);
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(a == b);
}
