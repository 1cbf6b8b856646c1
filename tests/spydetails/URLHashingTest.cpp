#include <spy/details/URLHashing.h>

#include <gtest/gtest.h>

namespace {

TEST(URLHashingTest, StringHashesAndFieldsOfKnownTexts)
{
    EXPECT_EQ(URLHashing::StrToNum("abc", 5381, 33), 193485963u);
    EXPECT_EQ(URLHashing::StrToNum("abc", 0, 65599), 807794786u);
    EXPECT_EQ(URLHashing::StrToNum("", 5381, 33), 5381u);
    struct Case { const char *url; quint32 hash; const char *field; };
    const Case cases[] = {
        {"abc", 8738946u, "728738946"},
        {"", 4096u, "774096"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(URLHashing::HashURL(QString::fromLatin1(c.url)), c.hash);
        EXPECT_EQ(URLHashing::CheckHash(URLHashing::HashURL(QString::fromLatin1(c.url))), QString::fromLatin1(c.field));
    }
}

TEST(URLHashingTest, CheckDigitBranches)
{
    struct Case { quint32 hash; const char *field; const char *why; };
    const Case cases[] = {
        {0u, "700", "digit sum 0 gives the check digit 0"},
        {3u, "783", "odd digit count, odd complement 7: (7 + 9) / 2"},
        {6u, "726", "odd digit count, even complement 4: 4 / 2"},
        {19u, "7919", "even digit count: 9 + (1 * 2) = 11, complement 9, never halved"},
        {55u, "7455", "a doubled digit past 9 adds its digit sum: 5 + 1 + 0 = 6, complement 4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(URLHashing::CheckHash(c.hash), QString::fromLatin1(c.field));
    }
}

TEST(URLHashingTest, MultiByteCharactersEnterByteByByte)
{
    EXPECT_EQ(URLHashing::StrToNum(QByteArray("\xC3\xA9"), 0, 65599), 0xC3u * 65599u + 0xA9u);
}

} // namespace
