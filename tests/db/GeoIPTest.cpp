#include "DbTestFixture.h"

#include <db/GeoIP.h>
#include <foundation/Resources.h>
#include <platform/SQLiteDatabase.h>

#include <QDir>
#include <QFile>

namespace {

// The lookup with its file in the product folder ($XDG_DATA_HOME/Orvanta) or in a resource folder
// of the test's own (ORVANTA_RESOURCES), and the module state reset around each test.
class GeoIPTest : public DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTestFixture::SetUp();
        m_savedResources = qgetenv("ORVANTA_RESOURCES");
        QDir().mkpath(path(QStringLiteral("resources")));
        qputenv("ORVANTA_RESOURCES", path(QStringLiteral("resources")).toUtf8());
        Resources::setMissingFileHandler([this] { ++m_quits; });
        GeoIP::Reset();
    }
    void TearDown() override
    {
        GeoIP::Reset();
        Resources::setMissingFileHandler({});
        qputenv("ORVANTA_RESOURCES", m_savedResources);
        DbTestFixture::TearDown();
    }

    QString productFolder() const { return m_home.dataPath() + QStringLiteral("/Orvanta"); }

    // Builds db.gldb from a fixture script into `folder` (absolute, or relative to the temporary folder).
    void install(const QString &script, const QString &folder)
    {
        QDir().mkpath(path(folder));
        makeFromScript(script, folder + QStringLiteral("/db.gldb"));
    }

    QByteArray m_savedResources;
    int m_quits = 0;
};

struct LookupCase
{
    const char *address;
    const char *country;
};

TEST_F(GeoIPTest, RangeEndsAreIncludedAndGapsHaveNoCountry)
{
    install(QStringLiteral("geoip_disjoint.sql"), productFolder());
    GeoIP::LoadIPDB();
    ASSERT_NE(GeoIP::DB(), nullptr);
    const LookupCase cases[] = {
        {"1.0.0.0", "Australia"},       // first address of a range
        {"1.0.0.255", "Australia"},     // last address of a range
        {"1.0.1.0", "China"},           // the next range begins right after
        {"1.0.3.255", "China"},
        {"1.0.4.0", ""},                // one past a range's end, in a gap
        {"0.255.255.255", ""},          // gap below a range
        {"10.0.0.0", "Single"},         // a one-address range
        {"10.0.0.1", ""},
        {"192.168.1.1", "Private"},
        {"255.255.255.255", "Top"},     // the highest address number
        {"0.0.0.200", "Zeroland"},
        {"  1.0.0.7 ", "Australia"},    // blanks around the text
        {"::ffff:1.0.2.9", "China"},    // IPv4 in IPv6 form, as peers may be reported
    };
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(GeoIP::getip(QString::fromLatin1(c.address)), QString::fromLatin1(c.country));
    }
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(GeoIPTest, MalformedAddressesHaveNoCountryRatherThanTheCountryOfZero)
{
    // 0.0.0.0 lies in a range here, so a text read leniently as 0 would get "Zeroland".
    install(QStringLiteral("geoip_disjoint.sql"), productFolder());
    GeoIP::LoadIPDB();
    ASSERT_EQ(GeoIP::getip(QStringLiteral("0.0.0.0")), QStringLiteral("Zeroland"));
    for (const char *address : {"", "...", "10.0.0", "1.0.0.1.5", "256.0.0.1", "1.0.0.-1", "1.0.0.1x", "1..0.1",
                                "1.0.0.0001", "one.two.three.four", "::1", "2001:db8::1", "+1.0.0.1"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(GeoIP::AddressNumber(QString::fromLatin1(address)).has_value());
        EXPECT_EQ(GeoIP::getip(QString::fromLatin1(address)), QString());
    }
    EXPECT_EQ(GeoIP::AddressNumber(QStringLiteral("192.168.1.1")), 192u * 16777216 + 168u * 65536 + 1u * 256 + 1u);
    EXPECT_EQ(GeoIP::AddressNumber(QStringLiteral("255.255.255.255")), 4294967295u);
}

TEST_F(GeoIPTest, AFileThatDoesNotVouchForDisjointRangesIsSearchedByTheRangeCondition)
{
    install(QStringLiteral("geoip_overlap.sql"), productFolder());
    GeoIP::LoadIPDB();
    EXPECT_EQ(GeoIP::getip(QStringLiteral("1.0.1.5")), QStringLiteral("Wide")); // both hold it: the first row wins
    EXPECT_EQ(GeoIP::getip(QStringLiteral("1.0.200.1")), QStringLiteral("Wide"));
    EXPECT_EQ(GeoIP::getip(QStringLiteral("2.0.0.255")), QStringLiteral("Second"));
    EXPECT_EQ(GeoIP::getip(QStringLiteral("2.0.1.0")), QString());
}

TEST_F(GeoIPTest, TheProductFolderCopyIsPreferredAndTheResourceCopyServesAlone)
{
    install(QStringLiteral("geoip_overlap.sql"), QStringLiteral("resources"));
    GeoIP::LoadIPDB();
    EXPECT_EQ(GeoIP::getip(QStringLiteral("2.0.0.1")), QStringLiteral("Second"));
    EXPECT_EQ(GeoIP::DB()->DatabaseFile(), path(QStringLiteral("resources/db.gldb")));

    GeoIP::Reset();
    install(QStringLiteral("geoip_disjoint.sql"), productFolder());
    GeoIP::LoadIPDB();
    EXPECT_EQ(GeoIP::getip(QStringLiteral("2.0.0.1")), QString());
    EXPECT_EQ(GeoIP::getip(QStringLiteral("1.0.0.1")), QStringLiteral("Australia"));
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(GeoIPTest, AMissingFileIsToldOnceAndLookupsAnswerNoCountryWithoutEndingTheApplication)
{
    EXPECT_EQ(GeoIP::getip(QStringLiteral("1.0.0.1")), QString()); // before any load: no file touched
    GeoIP::LoadIPDB();
    GeoIP::LoadIPDB();
    EXPECT_EQ(GeoIP::DB(), nullptr);
    EXPECT_EQ(GeoIP::getip(QStringLiteral("1.0.0.1")), QString());
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, QStringLiteral("Could not find important resources files."));
    EXPECT_EQ(m_asked[0].explanation, QStringLiteral("Countries database could not be found. Please re-download."));
    EXPECT_EQ(m_quits, 0);

    // A file that turns up later is used by the next load, without a second message.
    install(QStringLiteral("geoip_disjoint.sql"), QStringLiteral("resources"));
    GeoIP::LoadIPDB();
    EXPECT_EQ(GeoIP::getip(QStringLiteral("1.0.0.1")), QStringLiteral("Australia"));
    EXPECT_EQ(m_asked.size(), 1u);
}

TEST_F(GeoIPTest, CloseDBEndsLookupsUntilTheNextLoadAndTheFileIsNeverWritten)
{
    install(QStringLiteral("geoip_disjoint.sql"), productFolder());
    GeoIP::LoadIPDB();
    ASSERT_EQ(GeoIP::getip(QStringLiteral("1.0.0.1")), QStringLiteral("Australia"));
    EXPECT_FALSE(GeoIP::DB()->SQLExecute(QStringLiteral("DELETE FROM ips")));
    GeoIP::CloseDB();
    EXPECT_NE(GeoIP::DB(), nullptr);
    EXPECT_EQ(GeoIP::getip(QStringLiteral("1.0.0.1")), QString());
    GeoIP::LoadIPDB();
    EXPECT_EQ(GeoIP::getip(QStringLiteral("1.0.0.1")), QStringLiteral("Australia"));
}

// The file the build makes from the packaged Tor table: a few long-registered ranges.
TEST_F(GeoIPTest, TheBuiltDatabaseAnswersWellKnownRangesThroughItsIndex)
{
    qputenv("ORVANTA_RESOURCES", m_savedResources);
    GeoIP::LoadIPDB();
    ASSERT_NE(GeoIP::DB(), nullptr) << "db.gldb was not built into the resource folder";
    const LookupCase cases[] = {
        {"8.8.8.8", "United States"},
        {"1.0.0.1", "Australia"},
        {"193.0.6.139", "Netherlands"},
        {"133.1.1.1", "Japan"},
        {"200.160.2.3", "Brazil"},
        {"10.0.0.1", ""},     // private ranges have no country
        {"192.168.1.1", ""},
        {"127.0.0.1", ""},
    };
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(GeoIP::getip(QString::fromLatin1(c.address)), QString::fromLatin1(c.country));
    }
    EXPECT_TRUE(GeoIP::DB()->IndexNames(QStringLiteral("ips")).contains(QStringLiteral("idx_ips_bn")));
}

} // namespace
