#include <research/scripts/mRankChecker.h>

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/TransportableDictionary.h>

#include <gtest/gtest.h>

namespace {

class CookieStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::Reset();
        mRankChecker::setClock([this] { return m_now; });
    }
    void TearDown() override
    {
        mRankChecker::setClock({});
        Preferences::Reset();
    }
    double m_now = 4'000'000'000.0;
};

TEST_F(CookieStoreTest, ACookieIsFreshForLessThanFiveHours)
{
    struct Case
    {
        const char *what;
        double age;          // seconds between storing and reading
        bool dropTime;       // the time key is missing
        bool fresh;
    };
    const Case cases[] = {
        {"17,999 s", 17999, false, true},
        {"18,000 s", 18000, false, false},
        {"a day", 86400, false, false},
        {"a missing time", 0, true, false},
        {"a clock set back", -3600, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (bool google : {true, false}) {
            Preferences::Reset();
            const double stored = m_now;
            (google ? mRankChecker::SetGoogleCookie : mRankChecker::SetYandexCookie)(QStringLiteral("SID=abc"));
            if (c.dropTime)
                Preferences::MyDict()->Remove(QString::fromLatin1(google ? PreferenceKeys::kGoogleCookieCache
                                                                         : PreferenceKeys::kYandexCookieCache));
            m_now = stored + c.age;
            const QString cookie = google ? mRankChecker::GetGoogleCookie() : mRankChecker::GetYandexCookie();
            EXPECT_EQ(cookie, c.fresh ? QStringLiteral("SID=abc") : QString());
            // Reading never changes the store: the text stays for the next setter.
            EXPECT_EQ(Preferences::StringValue(QString::fromLatin1(google ? PreferenceKeys::kGoogleCookie
                                                                          : PreferenceKeys::kYandexCookie), {}),
                      QStringLiteral("SID=abc"));
            m_now = stored;
        }
    }
}

TEST_F(CookieStoreTest, EachEngineKeepsItsOwnCookie)
{
    EXPECT_EQ(mRankChecker::GetGoogleCookie(), QString());
    mRankChecker::SetGoogleCookie(QStringLiteral("G=1"));
    EXPECT_EQ(mRankChecker::GetYandexCookie(), QString());
    mRankChecker::SetYandexCookie(QStringLiteral("Y=2"));
    EXPECT_EQ(mRankChecker::GetGoogleCookie(), QStringLiteral("G=1"));
    EXPECT_EQ(mRankChecker::GetYandexCookie(), QStringLiteral("Y=2"));
    // An empty cookie stamps the time and reads as none.
    mRankChecker::SetGoogleCookie(QString());
    EXPECT_EQ(mRankChecker::GetGoogleCookie(), QString());
    EXPECT_EQ(Preferences::DoubleValue(QString::fromLatin1(PreferenceKeys::kGoogleCookieCache), 0), m_now);
}

} // namespace
