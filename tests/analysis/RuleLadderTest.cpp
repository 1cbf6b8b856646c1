// The advisor's message filling: page content goes in as it stands.
#include <analysis/AnalyzeSite_p.h>

#include <gtest/gtest.h>

using namespace AnalyzeSiteRules;

TEST(RuleLadder, ValuesAreInsertedOnceAndNeverReadAsPlaceholders)
{
    // A caption or anchor holding the placeholder itself stays as written.
    EXPECT_EQ(fill(u"The header tag '{}' contains {} of your keywords.", {u"{} and {}", u"3"}),
              QStringLiteral("The header tag '{} and {}' contains 3 of your keywords."));
    EXPECT_EQ(fill(u"no placeholder", {u"x"}), QStringLiteral("no placeholder"));
    // Placeholders beyond the values are left out.
    EXPECT_EQ(fill(u"'{}' has been left blank{}", {u"a.html"}), QStringLiteral("'a.html' has been left blank"));
    EXPECT_EQ(fill(u"{}{}", {u"", u"(*%#{[]})<>"}), QStringLiteral("(*%#{[]})<>"));
}
