#include <spy/details/ServiceParsers.h>

#include <QFile>

#include <gtest/gtest.h>

namespace {

using Kind = DetailFinding::Kind;
const QString kDomain = QStringLiteral("http://example.com/");

QString fixture(const char *name)
{
    QFile f(QStringLiteral(ORVANTA_FIXTURES "/offpage/") + QString::fromLatin1(name));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// The findings as short lines ("AlexaRank 4321", "Status PageRank"), easy to compare in a table.
QStringList lines(const DetailFindings &findings)
{
    QStringList out;
    for (const DetailFinding &f : findings) {
        switch (f.kind) {
        case Kind::Status: out << QStringLiteral("Status ") + f.text; break;
        case Kind::AlexaRank: out << QStringLiteral("AlexaRank %1").arg(f.number); break;
        case Kind::DomainCreation:
            out << (f.date ? QStringLiteral("Created ") + f.date->SQLDate() : QStringLiteral("Created none"));
            break;
        case Kind::GoogleBacklinks: out << QStringLiteral("InLinks %1").arg(f.number); break;
        case Kind::EmailAddress: out << QStringLiteral("Email ") + f.text; break;
        case Kind::PageRankURL: out << QStringLiteral("PageRankURL %1").arg(f.number); break;
        case Kind::PageRankDomain: out << QStringLiteral("PageRankDomain %1").arg(f.number); break;
        case Kind::DeliciousTags: out << QStringLiteral("Tags %1").arg(f.number); break;
        case Kind::DMOZListing: out << QStringLiteral("DMOZ %1").arg(f.flag ? 1 : 0); break;
        case Kind::FacebookInfo: out << QStringLiteral("Facebook %1 %2").arg(f.number).arg(f.second); break;
        case Kind::GooglePlus1: out << QStringLiteral("PlusOne %1").arg(f.number); break;
        }
    }
    return out;
}

struct Case
{
    const char *name;
    std::function<DetailFindings()> parse;
    QStringList expected;
};

TEST(ServiceParsersTest, AnswersGiveTheirFindingsInEventOrder)
{
    const QString created = QStringLiteral("<CREATED DATE=\"x\" DAY=\"14\" MONTH=\"08\" YEAR=\"1995\"/>");
    const QString linksEmail = QStringLiteral("<LINKSIN NUM=\"12\"/><EMAIL ADDR=\"a@example.com\"/>");
    const Case cases[] = {
        {"traffic data fixture: rank, date (blank before the day), in-links, e-mail",
         [] { return ServiceParsers::ParseAlexaPage(fixture("alexa.xml"), kDomain); },
         {"Status AlexaRank", "AlexaRank 4321", "Created 1995-08-14", "InLinks 1523", "Email hostmaster@example.com"}},
        {"no POPULARITY: rank 0 comes last",
         [&] { return ServiceParsers::ParseAlexaPage(created + linksEmail, kDomain); },
         {"Status AlexaRank", "Created 1995-08-14", "InLinks 12", "Email a@example.com", "AlexaRank 0"}},
        {"empty TEXT: rank 0 once, in its place",
         [] { return ServiceParsers::ParseAlexaPage(QStringLiteral("<POPULARITY URL=\"x\" TEXT=\"\"/>"), kDomain); },
         {"Status AlexaRank", "AlexaRank 0", "Created none"}},
        {"an impossible day is no date, not a day of the next month",
         [] { return ServiceParsers::ParseAlexaPage(QStringLiteral("<CREATED DATE=\"x\" DAY=\"31\" MONTH=\"02\" YEAR=\"2001\"/>"), kDomain); },
         {"Status AlexaRank", "Created none", "AlexaRank 0"}},
        {"a day that exists only with its own month is read with it (31 March)",
         [] { return ServiceParsers::ParseAlexaPage(QStringLiteral("<CREATED DATE=\"x\" DAY=\"31\" MONTH=\"03\" YEAR=\"2001\"/>"), kDomain); },
         {"Status AlexaRank", "Created 2001-03-31", "AlexaRank 0"}},
        {"an empty e-mail address is reported as it is",
         [] { return ServiceParsers::ParseAlexaPage(QStringLiteral("<EMAIL ADDR=\"\"/>"), kDomain); },
         {"Status AlexaRank", "Created none", "Email ", "AlexaRank 0"}},
        {"toolbar fixture", [] { return ServiceParsers::ParsePageRank(fixture("toolbar.txt"), false, kDomain); },
         {"Status PageRank", "PageRankURL 7"}},
        {"a rank of 10 stays 10", [] { return ServiceParsers::ParsePageRank(QStringLiteral("Rank_1:1:10"), true, kDomain); },
         {"Status PageRank", "PageRankDomain 10"}},
        {"no marker", [] { return ServiceParsers::ParsePageRank(QStringLiteral("Rank_1:2:7"), false, kDomain); },
         {"Status PageRank", "PageRankURL 0"}},
        {"empty answer", [] { return ServiceParsers::ParsePageRank(QString(), false, kDomain); },
         {"Status PageRank", "PageRankURL 0"}},
        {"a letter after the marker", [] { return ServiceParsers::ParsePageRank(QStringLiteral(":1:x"), false, kDomain); },
         {"Status PageRank", "PageRankURL 0"}},
        {"two total_posts add up", [] { return ServiceParsers::ParseDeliciousTags(fixture("delicious.json")); },
         {"Status Delicious Tags", "Tags 8"}},
        {"four bytes are not searched", [] { return ServiceParsers::ParseDeliciousTags(QStringLiteral("[{}]")); },
         {"Status Delicious Tags", "Tags 0"}},
        {"a count not followed by , or } is not counted",
         [] { return ServiceParsers::ParseDeliciousTags(QStringLiteral("{\"total_posts\": 4 ]")); },
         {"Status Delicious Tags", "Tags 0"}},
        {"directory fixture, marker in capitals", [] { return ServiceParsers::ParseDMOZListing(fixture("dmoz.html"), kDomain); },
         {"Status DMOZ Listing", "DMOZ 1"}},
        {"directory page without the marker",
         [] { return ServiceParsers::ParseDMOZListing(QStringLiteral("<html>no results</html>"), kDomain); },
         {"Status DMOZ Listing", "DMOZ 0"}},
        {"Graph fixture: likes is the last member, followed by }",
         [] { return ServiceParsers::ParseFacebook(fixture("graph.json"), kDomain); }, {"Facebook 345 1200"}},
        {"likes followed by a comma, no shares",
         [] { return ServiceParsers::ParseFacebook(QStringLiteral("{\"likes\": 9, \"id\": 1}"), kDomain); }, {"Facebook 9 0"}},
        {"nothing usable", [] { return ServiceParsers::ParseFacebook(QStringLiteral("{}"), kDomain); }, {"Facebook 0 0"}},
        {"+1 fixture", [] { return ServiceParsers::ParseGooglePlusOnes(fixture("plusone.html")); }, {"PlusOne 77"}},
        {"+1 page without the script", [] { return ServiceParsers::ParseGooglePlusOnes(QStringLiteral("<html></html>")); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines(c.parse()).join(QStringLiteral(" | ")).toStdString(), c.expected.join(QStringLiteral(" | ")).toStdString());
    }
}

TEST(ServiceParsersTest, DomainIsTheFirstArgumentOfSiteFindings)
{
    for (const DetailFinding &f : ServiceParsers::ParseAlexaPage(fixture("alexa.xml"), kDomain)) {
        if (f.kind != Kind::Status) {
            EXPECT_EQ(f.domain, kDomain);
        }
    }
}

TEST(ServiceParsersTest, LeadingNumbers)
{
    struct N { const char *text; qint64 value; };
    const N cases[] = {{"42", 42}, {"  7x", 7}, {"x7", 0}, {"", 0}, {"-3", -3}, {"99999999999999999999999", std::numeric_limits<qint64>::max()}};
    for (const N &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ServiceParsers::LeadingNumber(QString::fromLatin1(c.text)), c.value);
    }
}

} // namespace
