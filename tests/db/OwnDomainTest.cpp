/*
 * Checks the facts stored about the user's own domain and the totals summed over its pages. Each
 * domain setter turns its value into the text of one named option, and the matching getter parses
 * that text back. The options reach the project file with WriteOptionsToDB(), while the totals are
 * queried from ourWebsite. The keys are part of the file format, so the tests read them by name as
 * well as through the getters.
 */
#include "ProjectFixture.h"

namespace {

using OwnDomainTest = ProjectFixture;

TEST_F(OwnDomainTest, EachValueIsOneOptionThatReadsBackAndReachesTheFile)
{
    m_db->ourDomainSetIP(QStringLiteral("203.0.113.7"));
    // The non-ASCII letter and the apostrophe show that the text survives both the encoding and
    // the SQL that writes it. The expected values are therefore decoded with fromUtf8.
    m_db->ourDomainSetCountry(QStringLiteral("Côte d'Ivoire"));
    m_db->ourDomainSetAlexaRank(123456);
    m_db->ourDomainSetPageRank(-1);
    // The value is too large for a 32-bit integer and has a fraction, so a detour through int or a
    // shortened number text would show up.
    m_db->ourDomainSetDomainAge(3155673600.5);
    m_db->ourDomainDMOZListed(true);
    m_db->ourDomainSetDeliciousTags(42);
    m_db->ourDomainSetFacebookLikes(2147483647);
    m_db->ourDomainHasSitemap(false);

    struct Case
    {
        const char *key;
        const char *stored;
    };
    // Flags are stored as "1" and "0", and numbers as plain decimal text without grouping or
    // exponent.
    const Case cases[] = {{"ip", "203.0.113.7"},     {"country", "Côte d'Ivoire"}, {"alexaRank", "123456"},
                          {"pageRank", "-1"},        {"domainAge", "3155673600.5"}, {"dmozListed", "1"},
                          {"deliciousTags", "42"},   {"facebookLikes", "2147483647"}, {"hasSitemap", "0"}};
    // The options must be written before committedValue looks for them in project.orvp.
    m_db->WriteOptionsToDB();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(m_db->GetOption(QString::fromLatin1(c.key)), QString::fromUtf8(c.stored));
        EXPECT_EQ(committedValue(QStringLiteral("project.orvp"),
                                 QStringLiteral("SELECT keyvalue FROM options WHERE key='%1'").arg(QString::fromLatin1(c.key)))
                      .toString(),
                  QString::fromUtf8(c.stored));
    }
    EXPECT_EQ(m_db->ourDomainGetIP(), QStringLiteral("203.0.113.7"));
    EXPECT_EQ(m_db->ourDomainGetCountry(), QStringLiteral("Côte d'Ivoire"));
    EXPECT_EQ(m_db->ourDomainGetAlexaRank(), 123456);
    EXPECT_EQ(m_db->ourDomainGetPageRank(), -1);
    EXPECT_DOUBLE_EQ(m_db->ourDomainGetDomainAge(), 3155673600.5);
    EXPECT_TRUE(m_db->ourDomainDMOZListed());
    EXPECT_EQ(m_db->ourDomainGetDeliciousTags(), 42);
    EXPECT_EQ(m_db->ourDomainGetFacebookLikes(), 2147483647);
    EXPECT_FALSE(m_db->ourDomainHasSitemap());
}

TEST_F(OwnDomainTest, EmptyTextsRemoveAndOnlyOneCountsAsTrue)
{
    // Options that were not set read as empty text, 0 and false.
    EXPECT_EQ(m_db->ourDomainGetIP(), QString());
    EXPECT_EQ(m_db->ourDomainGetAlexaRank(), 0);
    EXPECT_FALSE(m_db->ourDomainHasSitemap());

    m_db->ourDomainSetIP(QStringLiteral("1.2.3.4"));
    m_db->ourDomainSetIP(QString());
    EXPECT_EQ(m_db->ourDomainGetIP(), QString());
    m_db->ourDomainSetCountry(QStringLiteral("Peru"));
    m_db->ourDomainSetCountry(QString());
    EXPECT_EQ(m_db->ourDomainGetCountry(), QString());

    // A flag is true when its text parses to exactly 1. "01" does, while "2" and "-1" are nonzero
    // but still false, and "abc" is no number at all.
    for (const char *stored : {"2", "-1", "abc", "01"}) {
        SCOPED_TRACE(stored);
        m_db->AddOption(QStringLiteral("hasSitemap"), QString::fromLatin1(stored));
        m_db->AddOption(QStringLiteral("dmozListed"), QString::fromLatin1(stored));
        const bool one = QByteArray(stored) == "01"; // read as the number 1
        EXPECT_EQ(m_db->ourDomainHasSitemap(), one);
        EXPECT_EQ(m_db->ourDomainDMOZListed(), one);
    }

    // Setting the age again replaces 100 with 200 and leaves the flag alone; clearing the flag
    // then leaves the age alone.
    m_db->ourDomainSetDomainAge(100);
    m_db->ourDomainDMOZListed(true);
    m_db->ourDomainSetDomainAge(200);
    EXPECT_TRUE(m_db->ourDomainDMOZListed());
    m_db->ourDomainDMOZListed(false);
    EXPECT_DOUBLE_EQ(m_db->ourDomainGetDomainAge(), 200);
    EXPECT_EQ(m_db->GetOption(QStringLiteral("domainAge")), QStringLiteral("200"));
}

TEST_F(OwnDomainTest, SiteTotalsAddUpThePagesAndAreZeroWithoutThem)
{
    EXPECT_EQ(m_db->ourWebsiteGetTotalFacebookShares(), 0);
    EXPECT_EQ(m_db->ourWebsiteGetTotalDeliciousTags(), 0);

    const qint64 a = addPage(QStringLiteral("a.html"));
    const qint64 b = addPage(QStringLiteral("b.html"));
    addPage(QStringLiteral("c.html")); // NULL counts add nothing
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET facebookShares=?, deliciousTags=? WHERE urlid=?"), {5, 1, a}));
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET facebookShares=?, deliciousTags=? WHERE urlid=?"), {7, 2, b}));
    // The sums are 5 + 7 = 12 shares and 1 + 2 = 3 tags.
    EXPECT_EQ(m_db->ourWebsiteGetTotalFacebookShares(), 12);
    EXPECT_EQ(m_db->ourWebsiteGetTotalDeliciousTags(), 3);

    // With the table renamed the query fails. The total is 0 again, as for a site without pages,
    // and LastErrorCode() tells the two apart.
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("ALTER TABLE ourWebsite RENAME TO gone")));
    m_db->setInHibitMsgBox(true);
    EXPECT_EQ(m_db->ourWebsiteGetTotalFacebookShares(), 0);
    EXPECT_NE(m_db->LastErrorCode(), 0);
}

} // namespace
