/*
 * Builds one header list and checks lookup by name, lookup by position, the joined text and
 * replacement in turn; the checks share that list, so the expected indexes and counts depend on
 * the order of the calls.
 */
#include <platform/InternetHeaders.h>

#include <gtest/gtest.h>

using platform::InternetHeaders;

TEST(InternetHeaders, NamesIgnoreCaseAndRepeatedLinesKeepTheirOrder)
{
    InternetHeaders headers;
    headers.AppendHeader(QStringLiteral("Set-Cookie"), QStringLiteral("a=1"));
    headers.AppendHeader(QStringLiteral("Content-Type"), QStringLiteral("text/html"));
    headers.AppendHeader(QStringLiteral("set-cookie"), QStringLiteral("b=2"));

    EXPECT_EQ(headers.Value(QStringLiteral("SET-COOKIE")), QStringLiteral("a=1"));
    EXPECT_EQ(headers.Values(QStringLiteral("Set-Cookie")), (QStringList{QStringLiteral("a=1"), QStringLiteral("b=2")}));
    EXPECT_EQ(headers.Value(QStringLiteral("Location")), QString());
    EXPECT_FALSE(headers.HasHeader(QStringLiteral("Location")));
    EXPECT_EQ(headers.Name(2), QStringLiteral("set-cookie"));
    EXPECT_EQ(headers.Value(3), QString());
    EXPECT_EQ(headers.Source(), QStringLiteral("Set-Cookie: a=1\r\nContent-Type: text/html\r\nset-cookie: b=2"));

    // Both cookie lines go and the new one lands after Content-Type: three lines become two, and
    // Content-Type moves from index 1 to 0.
    headers.SetHeader(QStringLiteral("SET-COOKIE"), QStringLiteral("c=3"));
    EXPECT_EQ(headers.Count(), 2);
    EXPECT_EQ(headers.Values(QStringLiteral("set-cookie")), QStringList{QStringLiteral("c=3")});
    EXPECT_EQ(headers.Name(0), QStringLiteral("Content-Type"));
}
