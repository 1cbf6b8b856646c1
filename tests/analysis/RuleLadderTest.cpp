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

TEST(RuleLadder, BracesAroundPlaceholdersFillAsThePairSearchDid)
{
    // The pair found by a search for the whole "{}" from each place, as filling once worked.
    auto byPairSearch = [](QStringView text, std::initializer_list<QStringView> values) {
        QString result;
        const QStringView *value = values.begin();
        qsizetype from = 0;
        for (qsizetype at = text.indexOf(u"{}"); at >= 0; at = text.indexOf(u"{}", from)) {
            result.append(text.mid(from, at - from));
            if (value != values.end())
                result.append(*value++);
            from = at + 2;
        }
        result.append(text.mid(from));
        return result;
    };
    const char16_t *texts[] = {u"",     u"{",      u"}",     u"{}",   u"{{}",     u"{}}",    u"}{}{",
                               u"{{}}", u"{ }{}",  u"a{b}{}", u"{}{}{}", u"{{{{}}}}", u"x{",   u"{}x{}y{"};
    for (const char16_t *text : texts) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_EQ(fill(text, {u"V", u"{}"}), byPairSearch(text, {u"V", u"{}"}));
    }
}
