#include <analysis/HTTPRobots.h>

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <random>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

std::string describe(const std::vector<HTTPRobots::Rule> &rules)
{
    std::string text;
    for (const HTTPRobots::Rule &rule : rules)
        text += QStringLiteral("%1|%2|%3|%4\n").arg(rule.group).arg(rule.agent, rule.kind, rule.path).toStdString();
    return text;
}

// One crawl decision: the file, the crawler's token, the path, and whether the path is kept out.
struct Decision
{
    const char *file;
    const char *agent;
    const char *path;
    bool disallowed;
};

// The file with wildcard rules that match no path without "zq" after each rule line, and the same
// decisions.
QString withIdleWildcards(const QString &file)
{
    QString padded;
    for (const QString &line : file.split(u'\n')) {
        padded += line + u'\n';
        const QString key = line.trimmed().toLower();
        if (key.startsWith(QLatin1String("disallow")) || key.startsWith(QLatin1String("allow")))
            for (int i = 0; i < 40; ++i)
                padded += QStringLiteral("Disallow: /*zq%1*\n").arg(i);
    }
    return padded;
}

// The ways a decision reads the address, each from its first lookup on: the scan alone; the index with
// far places asked of its table at once; the index after a short window; the index scanning on past the
// window; the index finding far places among a piece's few places; and the index with a short scan before
// each lookup while most lookups find their piece near.
struct Way
{
    const char *name;
    HTTPRobots::Tuning tuning;
};
constexpr qsizetype kNever = qsizetype(1) << 40;
const Way kWays[] = {
    {"by the scan", {kNever, 0, 0, 0, 0, 0, false}},
    {"by the index", {0, kNever, 0, 0, 0, 0, false}},
    {"by the index after a window", {0, kNever, 3, 0, 0, 0, false}},
    {"by the index, scanning on", {0, kNever, 3, kNever, 0, 0, false}},
    {"by the index, among few places", {0, kNever, 3, kNever, 0, kNever, false}},
    {"by the index, scanning a little first", {0, kNever, 3, 0, 3, 0, false}},
};

void expectDecisions(std::initializer_list<Decision> rows)
{
    for (const Decision &row : rows) {
        SCOPED_TRACE(std::string(row.file) + " | " + row.agent + " " + row.path);
        HTTPRobots robots;
        robots.ParseRobots(QString::fromUtf8(row.file));
        EXPECT_EQ(robots.DisallowFor(QString::fromUtf8(row.agent), QString::fromUtf8(row.path)), row.disallowed)
            << "as written";
        HTTPRobots padded;
        padded.ParseRobots(withIdleWildcards(QString::fromUtf8(row.file)));
        for (const Way &way : kWays) {
            padded.SetTuning(way.tuning);
            EXPECT_EQ(padded.DisallowFor(QString::fromUtf8(row.agent), QString::fromUtf8(row.path)), row.disallowed)
                << "with many wildcard rules, " << way.name;
        }
    }
}

} // namespace

TEST(HTTPRobotsTest, ParsesLenientlyAndGroupsAsCrawlersDo)
{
    HTTPRobots robots;
    robots.ParseRobots(QStringLiteral("\xFEFF" "Disallow: /early\r\n"
                                      "# a comment\r"
                                      "  user-AGENT:  Googlebot  \n"
                                      "# between agent lines\n"
                                      "User-agent: Bingbot\n"
                                      "DISALLOW: /private/ # keep out\n"
                                      "disallow:\n"
                                      "Disallow : /spaced\n"
                                      "Crawl-delay: 10\n"
                                      "no colon here\n"
                                      "allow: /private/ # keep out\n"
                                      "User-agent: *\n"
                                      "Allow: /public\n"
                                      "\n"
                                      "Disallow: /public\n"
                                      "Sitemap: http://example.com/sitemap.xml\n"
                                      "Sitemap:\n"));
    // Agent lines in a run make one group; an agent line after a rule starts the next. A later line for
    // the same path in a group decides its kind; the comment stays in the path.
    ASSERT_EQ(robots.GroupCount(), 2);
    EXPECT_EQ(robots.GroupAgents(0), (QStringList{QStringLiteral("Googlebot"), QStringLiteral("Bingbot")}));
    EXPECT_EQ(robots.GroupAgents(1), QStringList{QStringLiteral("*")});
    EXPECT_EQ(describe(robots.Rules()), "-1||Disallow|/early\n"
                                        "0|Googlebot, Bingbot|Allow|/private/ # keep out\n"
                                        "1|*|Disallow|/public\n");
    EXPECT_EQ(robots.XMLFileLocations, (QStringList{QStringLiteral("http://example.com/sitemap.xml"), QString()}));
    EXPECT_TRUE(robots.HasRobots());
    EXPECT_FALSE(robots.Changed());
    // Read as it was, written as it was: the byte order mark goes, the first line end is the file's.
    EXPECT_TRUE(robots.RobotsText().startsWith(QStringLiteral("Disallow: /early\r\n# a comment\r\n  user-AGENT:  Googlebot  \r\n")));
    EXPECT_EQ(robots.RobotsText().count(QStringLiteral("\r\n")), 17);
}

TEST(HTTPRobotsTest, AllowRulesAreNotBlockedPages)
{
    HTTPRobots robots;
    robots.ParseRobots(QStringLiteral("User-agent: *\nDisallow: /private\nAllow: /private/open\nAllow:\nAllow: /public\n"
                                      "User-agent: Googlebot\nDisallow: /private\n"));
    EXPECT_EQ(robots.BlockedPaths(), QStringList{QStringLiteral("/private")}) << "each path once";
    EXPECT_TRUE(robots.HasRobots());

    struct Row
    {
        const char *path;
        bool disallowed;
    };
    const Row rows[] = {
        {"/private/a.html", true}, {"/privatefile", true}, {"/Private/a.html", false}, {"", false},
        {"/private/open/x.html", false}, // the longer Allow wins
        {"/public/x.html", false},       {"/other", false}, // an empty Allow blocks nothing
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(robots.Disallow(QString::fromUtf8(row.path)), row.disallowed);
    }

    HTTPRobots sitemapOnly;
    sitemapOnly.ParseRobots(QStringLiteral("Sitemap: http://example.com/s.xml\nUser-agent: *\nDisallow:\n"));
    EXPECT_FALSE(sitemapOnly.HasRobots()) << "an empty Disallow is no rule";
    EXPECT_TRUE(sitemapOnly.BlockedPaths().isEmpty());
}

TEST(HTTPRobotsTest, ACrawlerObeysItsOwnGroupElseTheStarGroupsOnly)
{
    expectDecisions({
        // Another crawler's group does not apply: a site closed to one bot is open to the rest.
        {"User-agent: GPTBot\nDisallow: /\n\nUser-agent: *\nDisallow:\n", "Orvanta", "/a.html", false},
        {"User-agent: GPTBot\nDisallow: /\n\nUser-agent: *\nDisallow:\n", "GPTBot", "/a.html", true},
        {"User-agent: GPTBot\nDisallow: /\n", "Orvanta", "/a.html", false},
        // The own group, named in any letter case and with a version, replaces "*" altogether.
        {"User-agent: *\nDisallow: /\n\nUser-agent: orVANTA/2.0\nDisallow: /private\n", "Orvanta", "/a.html", false},
        {"User-agent: *\nDisallow: /\n\nUser-agent: orVANTA/2.0\nDisallow: /private\n", "Orvanta", "/private/x", true},
        {"User-agent: *\nDisallow: /\n\nUser-agent: Orvanta\nAllow: /\n", "Orvanta", "/x", false},
        // A group naming several agents, and two groups for the same agent taken together.
        {"User-agent: a\nUser-agent: Orvanta\nDisallow: /one\n\nUser-agent: orvanta\nDisallow: /two\n", "Orvanta", "/one", true},
        {"User-agent: a\nUser-agent: Orvanta\nDisallow: /one\n\nUser-agent: orvanta\nDisallow: /two\n", "Orvanta", "/two", true},
        {"User-agent: *\nDisallow: /one\n\nUser-agent: *\nDisallow: /two\n", "Orvanta", "/two", true},
        // A name that only begins with the token is another crawler.
        {"User-agent: OrvantaPlus\nDisallow: /\n", "Orvanta", "/x", false},
        // Rules before any agent line belong to no group.
        {"Disallow: /early\nUser-agent: *\nDisallow: /late\n", "Orvanta", "/early", false},
        {"Disallow: /early\nUser-agent: *\nDisallow: /late\n", "Orvanta", "/late", true},
        // Within the group: the longest path decides, Allow wins a tie.
        {"User-agent: *\nDisallow: /p\nAllow: /p/open\n", "Orvanta", "/p/open/x", false},
        {"User-agent: *\nDisallow: /p\nAllow: /p\n", "Orvanta", "/p/x", false},
        {"", "Orvanta", "/x", false},
    });

    // The decisions follow an edit of the lines.
    HTTPRobots edited;
    edited.ParseRobots(QStringLiteral("User-agent: *\nDisallow:\n"));
    EXPECT_FALSE(edited.DisallowFor(QStringLiteral("Orvanta"), QStringLiteral("/new/x")));
    ASSERT_TRUE(edited.SetRule({QStringLiteral("*")}, QStringLiteral("/new/"), QStringLiteral("Disallow")));
    EXPECT_TRUE(edited.DisallowFor(QStringLiteral("Orvanta"), QStringLiteral("/new/x")));
    EXPECT_TRUE(edited.Disallow(QStringLiteral("/new/x")));
}

TEST(HTTPRobotsTest, TheCrawlDecidesAsRFC9309Does)
{
    // The protocol's own examples, and its rules for comments, the colon, wildcards and percent-encoding.
    const char *simple = "User-Agent: *\nDisallow: *.gif$\nDisallow: /example/\nAllow: /publications/\n\n"
                         "User-Agent: foobot\nDisallow:/\nAllow:/example/page.html\nAllow:/example/allowed.gif\n\n"
                         "User-Agent: barbot\nUser-Agent: bazbot\nDisallow: /example/page.html\n\nUser-Agent: quxbot\n";
    const char *longest = "User-Agent: foobot\nAllow: /example/page/\nDisallow: /example/page/disallowed.gif\n";
    expectDecisions({
        {simple, "foobot", "/example/page.html", false},
        {simple, "foobot", "/example/allowed.gif", false},
        {simple, "foobot", "/publications/a.html", true},
        {simple, "foobot", "", true}, // the site's root
        {simple, "barbot", "/example/page.html", true},
        {simple, "bazbot", "/example/page.html", true},
        {simple, "barbot", "/example/other.gif", false},
        {simple, "quxbot", "/example/page.html", false},
        {simple, "Orvanta", "/images/a.gif", true},
        {simple, "Orvanta", "/images/a.gif?size=2", false},
        {simple, "Orvanta", "/example/x.html", true},
        {simple, "Orvanta", "/publications/x.html", false},
        {longest, "foobot", "/example/page/", false},
        {longest, "foobot", "/example/page/disallowed.gif", true},
        // Groups for the same agent are taken together.
        {"user-agent: ExampleBot\ndisallow: /foo\ndisallow: /bar\n\nuser-agent: ExampleBot\ndisallow: /baz\n", "examplebot", "/foo", true},
        {"user-agent: ExampleBot\ndisallow: /foo\ndisallow: /bar\n\nuser-agent: ExampleBot\ndisallow: /baz\n", "examplebot", "/baz", true},
        // Allow wins a tie whatever the order.
        {"User-agent: *\nAllow: /p\nDisallow: /p\n", "Orvanta", "/p/x", false},
        {"User-agent: *\nDisallow: /p\nAllow: /p\n", "Orvanta", "/p/x", false},
        // "#" starts a comment anywhere; white space may stand around the colon.
        {"User-agent: * # all\nDisallow: /x # not the path\n", "Orvanta", "/x/y", true},
        {"User-agent : *\nDisallow : /x\n", "Orvanta", "/x", true},
        {"User-agent:*\nDisallow: #x\n", "Orvanta", "/a", false},   // an empty pattern
        // "*" any run of characters, "$" the end; encoded, they are the characters themselves.
        {"User-agent: *\nDisallow: /this/*/exactly\n", "Orvanta", "/this/a/b/exactly.html", true},
        {"User-agent: *\nDisallow: /this/*/exactly\n", "Orvanta", "/this/exactly", false},
        {"User-agent: *\nDisallow: /\nAllow: /this/path/exactly$\n", "Orvanta", "/this/path/exactly", false},
        {"User-agent: *\nDisallow: /\nAllow: /this/path/exactly$\n", "Orvanta", "/this/path/exactly/more", true},
        {"User-agent: *\nDisallow: /a*b$\n", "Orvanta", "/ab/b", true},
        {"User-agent: *\nDisallow: /a*b$\n", "Orvanta", "/ab/c", false},
        {"User-agent: *\nDisallow: /path/file-with-a-%2A.html\n", "Orvanta", "/path/file-with-a-*.html", true},
        {"User-agent: *\nDisallow: /path/file-with-a-%2A.html\n", "Orvanta", "/path/file-with-a-b.html", false},
        {"User-agent: *\nDisallow: /path/foo-%24\n", "Orvanta", "/path/foo-$", true},
        // Paths compare percent-encoded: unreserved characters decoded, the rest as UTF-8 in upper-case hex.
        {"User-agent: *\nDisallow: /foo/bar?baz=quz\n", "Orvanta", "/foo/bar?baz=quz", true},
        {"User-agent: *\nDisallow: /foo/bar?baz=https://foo.bar\n", "Orvanta", "/foo/bar?baz=https://foo.bar", true},
        {"User-agent: *\nDisallow: /foo/bar/\xE3\x83\x84\n", "Orvanta", "/foo/bar/%E3%83%84", true},
        {"User-agent: *\nDisallow: /foo/bar/%e3%83%84\n", "Orvanta", "/foo/bar/\xE3\x83\x84", true},
        {"User-agent: *\nDisallow: /foo/bar/%62%61%7A\n", "Orvanta", "/foo/bar/baz", true},
        {"User-agent: *\nDisallow: /foo/bar/baz\n", "Orvanta", "/foo/bar/%62%61%7a", true},
        {"User-agent: *\nDisallow: /a/b\n", "Orvanta", "/a%2Fb", false},   // a reserved character is not its code
        // The longest pattern counts in octets of that form.
        {"User-agent: *\nDisallow: /%E3%83%84\nAllow: /\xE3\x83\x84\n", "Orvanta", "/\xE3\x83\x84", false},
        // Rules that share their pieces, a piece found again far from its first place, "$" after "*".
        {"User-agent: *\nDisallow: /p*q\nAllow: /p*q*r\n", "Orvanta", "/pqr", false},
        {"User-agent: *\nDisallow: /p*q\nAllow: /p*q*r\n", "Orvanta", "/pq/x", true},
        {"User-agent: *\nDisallow: /x*ab*ab\n", "Orvanta", "/xab/cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc/ab", true},
        {"User-agent: *\nDisallow: /x*ab*ab\n", "Orvanta", "/xab/cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc/a", false},
        {"User-agent: *\nDisallow: /*ab*ab$\n", "Orvanta", "/abab", true},
        {"User-agent: *\nDisallow: /*ab*ab$\n", "Orvanta", "/aba", false},
        {"User-agent: *\nDisallow: /a*$\n", "Orvanta", "/a", true},
        {"User-agent: *\nDisallow: /*%E3%83%84*x\n", "Orvanta", "/a/\xE3\x83\x84/x", true},
        {"User-agent: *\nDisallow: /*%E3%83%84*x\n", "Orvanta", "/a/%E3%83/x", false},
        // robots.txt itself is always allowed.
        {"User-agent: *\nDisallow: /\n", "Orvanta", "/robots.txt", false},
        {"User-agent: *\nDisallow: /\n", "Orvanta", "/robots.txt2", true},
    });

    // The editor's reading of the same lines stays the file's as written.
    HTTPRobots robots;
    robots.ParseRobots(QStringLiteral("User-agent: *\nDisallow : /spaced\nDisallow: /x # note\n"));
    EXPECT_EQ(robots.BlockedPaths(), QStringList{QStringLiteral("/x # note")});
    EXPECT_EQ(robots.RobotsText(), QStringLiteral("User-agent: *\nDisallow : /spaced\nDisallow: /x # note\n"));
}

TEST(HTTPRobotsTest, ManyWildcardRulesDecideAsFewDo)
{
    // Random rules over "a", "b", "*" and "$" against addresses of runs of "a" between "b"s (a piece's
    // places near and far apart): a few rules, and the same rules among many that match nothing.
    std::mt19937 random(9309);
    const auto pick = [&random](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    for (int round = 0; round < 1000; ++round) {
        QString file = QStringLiteral("User-agent: *\n");
        for (int rule = pick(1, 4); rule > 0; --rule) {
            QString pattern = QStringLiteral("/");
            for (int n = pick(0, 5); n > 0; --n)
                pattern += QLatin1String(std::array{"*", "*b", "b", "ab", "ba", "a"}[std::size_t(pick(0, 5))]);
            if (pick(0, 1) == 0)
                pattern += u'$';
            file += (pick(0, 2) == 0 ? QStringLiteral("Allow: ") : QStringLiteral("Disallow: ")) + pattern + u'\n';
        }
        HTTPRobots few, many;
        few.ParseRobots(file);
        many.ParseRobots(withIdleWildcards(file));
        for (int probe = 0; probe < 20; ++probe) {
            QString path = QStringLiteral("/");
            for (int run = pick(0, 4); run > 0; --run)
                path += QString(pick(0, 90), u'a') + QString(pick(1, 2), u'b');
            path += QString(pick(0, 3), u'a');
            SCOPED_TRACE((file + path).toStdString());
            const bool expected = few.DisallowFor(QStringLiteral("Orvanta"), path);
            for (const Way &way : kWays) {
                many.SetTuning(way.tuning);
                EXPECT_EQ(many.DisallowFor(QStringLiteral("Orvanta"), path), expected) << way.name;
            }
        }
    }
}

// Random rules over CJK text, spaces and letters against addresses longer than 65,536 octets once
// percent-encoded: "日本" repeated (every pair of octets of "日日" occurs, "日日" itself only where put),
// and "a"s with a space every 500 characters; each way decides as the scan does.
TEST(HTTPRobotsTest, LongAddressesDecideAsTheScanDoes)
{
    std::mt19937 random(65536);
    const auto pick = [&random](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    const auto repeated = [](const QString &unit, int length) {
        QString address = QStringLiteral("/");
        while (address.size() < length)
            address += unit;
        address.truncate(length);
        return address;
    };
    const QString nichi = repeated(QStringLiteral("日本"), 8000);
    const QString spaced = repeated(QString(499, u'a') + u' ', 70000);
    const QString addresses[] = {
        nichi,
        QString(nichi).insert(6001, QStringLiteral("日日")),
        nichi + QStringLiteral("日日c7"),
        spaced,
        QString(spaced).insert(60000, QStringLiteral(" aa ")),
        spaced + QStringLiteral("b"),
    };
    const char *const pieces[] = {"日", "本", "日本", "本日", "日日", "日日c7", "%20", " aa ", "a a", "aa", "b", "%E6"};
    for (int round = 0; round < 6; ++round) {
        QString file = QStringLiteral("User-agent: *\n");
        for (int rule = 0; rule < 60; ++rule) {
            QString pattern = QStringLiteral("/");
            for (int n = pick(1, 4); n > 0; --n)
                pattern += u'*' + QString::fromUtf8(pieces[pick(0, int(std::size(pieces)) - 1)]);
            if (pick(0, 3) == 0)
                pattern += u'$';
            file += (pick(0, 2) == 0 ? QStringLiteral("Allow: ") : QStringLiteral("Disallow: ")) + pattern + u'\n';
        }
        HTTPRobots robots;
        robots.ParseRobots(file);
        for (const QString &address : addresses) {
            SCOPED_TRACE((file + address.right(40)).toStdString());
            robots.SetTuning(kWays[0].tuning);
            const bool expected = robots.DisallowFor(QStringLiteral("Orvanta"), address);
            robots.SetTuning({});
            EXPECT_EQ(robots.DisallowFor(QStringLiteral("Orvanta"), address), expected) << "as the crawl reads";
            for (const Way &way : kWays) {
                robots.SetTuning(way.tuning);
                EXPECT_EQ(robots.DisallowFor(QStringLiteral("Orvanta"), address), expected) << way.name;
            }
        }
    }
}

// Runs of one piece then another (ASCII, and CJK whose octets are percent-encoded), each run about a
// window long, against rules of many pieces of the two in turn that end in a piece found nowhere or in an
// anchored one: every piece has many places, each a little past a window from the last. Every way,
// those judged by work among them, decides as the scan does.
TEST(HTTPRobotsTest, RunsOfManyPlacesDecideAsTheScanDoes)
{
    std::mt19937 random(3000);
    const auto pick = [&random](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    std::vector<Way> ways(std::begin(kWays), std::end(kWays));
    ways.push_back({"as the crawl reads", {}});
    ways.push_back({"judged by work, from the first lookup", {0, kNever, 3, 0, 3, 0, true}});
    ways.push_back({"judged by work, tabling at once", {0, kNever, 3, 0, 0, 0, true}});
    const QString units[][2] = {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("日"), QStringLiteral("本")}};
    for (int round = 0; round < 12; ++round) {
        const QString *unit = units[round % 2];
        QString file = QStringLiteral("User-agent: *\n");
        for (int rule = 0; rule < 40; ++rule) {
            QString pattern = QStringLiteral("/");
            for (int k = pick(1, 24); k > 0; --k)
                pattern += u'*' + unit[pick(0, 3) == 0 ? pick(0, 1) : k % 2];
            const int last = pick(0, 3);
            pattern += last == 0 ? QStringLiteral("*c%1").arg(rule)
                     : last == 1 ? u'*' + unit[1] + QString::number(rule % 3) + u'$'
                     : last == 2 ? u'*' + unit[pick(0, 1)] + u'$'
                                 : QString();
            file += (pick(0, 2) == 0 ? QStringLiteral("Allow: ") : QStringLiteral("Disallow: ")) + pattern + u'\n';
        }
        HTTPRobots robots;
        robots.ParseRobots(file);
        for (int probe = 0; probe < 6; ++probe) {
            // Runs about as long as a short window (3 octets) or the default one (2,048), in turn.
            const int run = probe % 2 == 0 ? pick(1, 6) : pick(200, 260) * (round % 2 == 0 ? 9 : 1);
            QString path = QStringLiteral("/");
            for (int k = 0; path.size() < pick(run, 3000); ++k)
                path += unit[k % 2].repeated(std::max(1, run + pick(-run / 4, run / 4)));
            if (pick(0, 2) == 0)
                path += pick(0, 1) == 0 ? unit[1] + QString::number(pick(0, 2)) : QStringLiteral("c%1").arg(pick(0, 39));
            SCOPED_TRACE((file + path.right(60)).toStdString());
            robots.SetTuning(kWays[0].tuning);
            const bool expected = robots.DisallowFor(QStringLiteral("Orvanta"), path);
            for (const Way &way : ways) {
                robots.SetTuning(way.tuning);
                EXPECT_EQ(robots.DisallowFor(QStringLiteral("Orvanta"), path), expected) << way.name;
            }
        }
    }
}

// Many wildcard rules against a long address: the decision reads the address about as much as the scan
// would where the scan does well (each piece found a little after the one before), far less where the
// scan reads it whole for every rule, and that for every address the crawl lets through: one of 65,536
// CJK characters is indexed; only a longer one is read by the scan alone.
TEST(HTTPRobotsTest, ADecisionReadsLittleMoreThanTheScanAndIndexesEveryAddressTheCrawlLetsThrough)
{
    const auto nearPieces = [] {
        QString file = QStringLiteral("User-agent: *\n");
        for (int i = 0; i < 300; ++i)
            file += QStringLiteral("Disallow: /%1*c%2\n").arg(QStringLiteral("*b").repeated(20)).arg(i);
        return file;
    };
    const auto missingPieces = [] {
        QString file = QStringLiteral("User-agent: *\n");
        for (int i = 0; i < 600; ++i)
            file += QStringLiteral("Disallow: /*a%1b\n").arg(i);
        return file;
    };
    struct Case
    {
        const char *name;
        QString file;
        QString path;
        bool indexed;
        double mostOfTheScan;   // octets read, over the scan's
    };
    const Case cases[] = {
        {"pieces near each other", nearPieces(), u'/' + (QString(64, u'a') + u'b').repeated(20) + u'a', true, 1.05},
        {"pieces nowhere", missingPieces(), u'/' + QString(4096, u'a'), true, 0.5},
        {"pieces nowhere, as long as the crawl lets through", missingPieces(), u'/' + QString(65535, QChar(0x65E5)), true, 0.5},
    };
    // By the counts of octets alone: judged by work, the index and its table wait longer still.
    HTTPRobots::Tuning byOctets;
    byOctets.judgedByWork = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HTTPRobots robots;
        robots.ParseRobots(c.file);
        robots.SetTuning(byOctets);
        HTTPRobots::DecisionCost cost, scanned;
        const bool decided = robots.DisallowFor(QStringLiteral("Orvanta"), c.path, &cost);
        robots.SetTuning(kWays[0].tuning);
        EXPECT_EQ(robots.DisallowFor(QStringLiteral("Orvanta"), c.path, &scanned), decided);
        EXPECT_FALSE(scanned.indexed);
        EXPECT_EQ(cost.indexed, c.indexed);
        // A far place is asked of the index only after scanning on has read the address many times.
        EXPECT_FALSE(cost.toured);
        EXPECT_LE(double(cost.scannedOctets), c.mostOfTheScan * double(scanned.scannedOctets));
    }
    HTTPRobots robots;
    robots.ParseRobots(missingPieces());
    HTTPRobots::Tuning shortIndex = byOctets;
    shortIndex.indexedOctets = 4096;
    robots.SetTuning(shortIndex);
    HTTPRobots::DecisionCost cost;
    EXPECT_FALSE(robots.DisallowFor(QStringLiteral("Orvanta"), u'/' + QString(4096, u'a'), &cost));
    EXPECT_FALSE(cost.indexed) << "past the octets an index is made for";
}

// As the crawl reads, the way a decision takes is weighed by the work it counts, so it depends on the
// rules and the address alone: the same decision, asked again after others of other shapes, reads the
// address the same way and comes to the same answer as the scan. Octets memchr skips are not priced as
// octets a search reads: rules whose first octet the address lacks keep to the scan where as many
// octets searched have the address indexed, unless so many such rules are still to read that the
// index will spare twice its cost: then it is made after a few hundred of them (plain rules, which read
// nothing past their start, not counted).
TEST(HTTPRobotsTest, ADecisionsWayDependsOnTheRulesAndTheAddressAlone)
{
    const auto rules = [](const QString &pattern, int count) {
        QString file = QStringLiteral("User-agent: *\n");
        for (int i = 0; i < count; ++i)
            file += QStringLiteral("Disallow: %1\n").arg(pattern.arg(i));
        return file;
    };
    const auto runs = [](const QString &first, const QString &second, int run, int length) {
        QString address = QStringLiteral("/");
        while (address.size() < length)
            address += first.repeated(run) + second.repeated(run);
        address.truncate(length);
        return address;
    };
    const QString manyPieces = QStringLiteral("*日*春").repeated(8) + QStringLiteral("*c%1");
    struct Case
    {
        const char *name;
        QString file;
        QString path;
        bool indexed;
        bool toured;
        qsizetype mostReads = 0;   // the most times the address is read, where that counts
    };
    const Case cases[] = {
        {"first octets the address lacks", rules(QStringLiteral("/*c%1b"), 600), u'/' + QString(4096, u'a'), false, false},
        // The search looks for the octet where the piece's right half starts ("b"): memchr passes the address.
        {"first octets everywhere, the right half's nowhere", rules(QStringLiteral("/*a%1b"), 600), u'/' + QString(4096, u'a'),
         false, false},
        {"a long piece whose right half matches every run up to its end", rules(QStringLiteral("/*b") + QString(254, u'a') + QStringLiteral("*c%1"), 600),
         runs(QStringLiteral("b"), QString(200, u'a'), 1, 4096), true, false, 64},
        // Each piece's last octet ("%A5") stands in both runs, so the search steps through the runs.
        {"runs of many places just past a window", rules(u'/' + manyPieces, 4000),
         runs(QStringLiteral("日"), QStringLiteral("春"), 1000, 4096), true, true},
        // The runs of "本" lack the last octet of "日": memchr passes each of them, and the scan is cheap.
        {"runs of many places the search passes at memchr's pace", rules(u'/' + QStringLiteral("*日*本").repeated(8) + QStringLiteral("*c%1"), 4000),
         runs(QStringLiteral("日"), QStringLiteral("本"), 1000, 4096), false, false},
        {"many rules whose first octet the address lacks", rules(QStringLiteral("/*a%1b"), 20000),
         u'/' + QString(4095, QChar(0x65E5)), true, false, 256},
        // Rules without a wildcard never read past their start: they spare the index nothing.
        {"a few such rules among many plain ones", rules(QStringLiteral("/*a%1b"), 400) + rules(QStringLiteral("/x%1"), 20000),
         u'/' + QString(4095, QChar(0x65E5)), false, false},
    };
    std::vector<HTTPRobots::DecisionCost> first;
    for (int turn = 0; turn < 3; ++turn) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case &c = cases[i];
            SCOPED_TRACE(std::string(c.name) + ", turn " + std::to_string(turn));
            HTTPRobots robots;
            robots.ParseRobots(c.file);
            HTTPRobots::DecisionCost cost;
            const bool decided = robots.DisallowFor(QStringLiteral("Orvanta"), c.path, &cost);
            EXPECT_EQ(cost.indexed, c.indexed);
            EXPECT_EQ(cost.toured, c.toured);
            if (c.mostReads > 0) {
                EXPECT_LE(cost.scannedOctets, c.mostReads * c.path.toUtf8().toPercentEncoding("/").size());
            }
            if (turn == 0) {
                first.push_back(cost);
                robots.SetTuning(kWays[0].tuning);
                EXPECT_EQ(robots.DisallowFor(QStringLiteral("Orvanta"), c.path), decided) << "as the scan decides";
                continue;
            }
            EXPECT_EQ(cost.scannedOctets, first[i].scannedOctets);
            EXPECT_EQ(cost.work, first[i].work);
            EXPECT_EQ(cost.scansFirst, first[i].scansFirst);
        }
    }
}

TEST(HTTPRobotsTest, WritesTheFileAndReadsItBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const platform::FolderItem folder(dir.path());
    const QString file = dir.filePath(QStringLiteral("robots.txt"));

    HTTPRobots robots;
    EXPECT_TRUE(robots.SetRule({QStringLiteral("*")}, QStringLiteral("/private/"), QStringLiteral("Disallow")));
    EXPECT_TRUE(robots.SetRule({}, QStringLiteral("/open"), QStringLiteral("Allow")));
    robots.XMLFileLocations = {QStringLiteral("http://example.com/sitemap.xml")};
    ASSERT_TRUE(robots.SaveRobots(folder));
    EXPECT_EQ(readFile(file), QByteArray("Allow: /open\n"
                                         "User-Agent:*\nDisallow: /private/\n"
                                         "\n"
                                         "Sitemap: http://example.com/sitemap.xml\n"));

    HTTPRobots back;
    back.ParseFromFile(folder);
    EXPECT_EQ(describe(back.Rules()), describe(robots.Rules()));
    EXPECT_EQ(back.XMLFileLocations, robots.XMLFileLocations);
    EXPECT_EQ(back.BlockedPaths(), QStringList{QStringLiteral("/private/")});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("robots.txt")});
}

TEST(HTTPRobotsTest, WhatIsWrittenReadsBackIntoTheSameModel)
{
    for (const QString &name : QDir(QStringLiteral(ORVANTA_FIXTURES "/robots")).entryList(QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        HTTPRobots robots;
        robots.ParseRobots(QString::fromUtf8(readFile(QStringLiteral(ORVANTA_FIXTURES "/robots/") + name)));
        ASSERT_TRUE(robots.HasRobots());
        HTTPRobots back;
        back.ParseRobots(robots.RobotsText());
        EXPECT_EQ(describe(back.Rules()), describe(robots.Rules()));
        EXPECT_EQ(back.XMLFileLocations, robots.XMLFileLocations);
        EXPECT_EQ(back.RobotsText(), robots.RobotsText());
    }
}

TEST(HTTPRobotsTest, LineEndsInsideValuesCannotAddDirectives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HTTPRobots robots;
    robots.SetRule({QStringLiteral("bot\r\nAllow: /x")}, QStringLiteral("/a\nDisallow: /"), QStringLiteral("Disallow"));
    ASSERT_TRUE(robots.SaveRobots(platform::FolderItem(dir.path())));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("robots.txt"))), QByteArray("User-Agent:botAllow: /x\nDisallow: /aDisallow: /\n"));
}

TEST(HTTPRobotsTest, MissingFilesFoldersAndLinksOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString site = dir.filePath(QStringLiteral("site"));
    ASSERT_TRUE(QDir().mkpath(site));
    HTTPRobots robots;
    robots.ParseRobots(QStringLiteral("Disallow: /kept\n"));
    robots.ParseFromFile(platform::FolderItem(site)); // no robots.txt: the model stays
    EXPECT_EQ(robots.BlockedPaths(), QStringList{QStringLiteral("/kept")});
    robots.ParseFromFile(platform::FolderItem());
    EXPECT_EQ(robots.BlockedPaths(), QStringList{QStringLiteral("/kept")});

    EXPECT_FALSE(robots.SaveRobots(platform::FolderItem(dir.filePath(QStringLiteral("missing")))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing"))));

    writeFile(site + QStringLiteral("/robots.txt"), "User-agent: *\rDisallow: /cr\r");
    robots.ParseFromFile(platform::FolderItem(site));
    EXPECT_EQ(robots.BlockedPaths(), QStringList{QStringLiteral("/cr")});
    EXPECT_EQ(robots.Rules()[0].agent, QStringLiteral("*"));
    EXPECT_EQ(robots.RobotsText(), QStringLiteral("User-agent: *\rDisallow: /cr\r"));

    // A link to a file outside, and one that leads nowhere: refused with the reason, nothing written there.
    writeFile(dir.filePath(QStringLiteral("outside.txt")), "theirs");
    ASSERT_TRUE(QFile::remove(site + QStringLiteral("/robots.txt")));
    for (const char *target : {"outside.txt", "nowhere.txt"}) {
        SCOPED_TRACE(target);
        QFile::remove(site + QStringLiteral("/robots.txt"));
        ASSERT_TRUE(QFile::link(dir.filePath(QString::fromLatin1(target)), site + QStringLiteral("/robots.txt")));
        QString why;
        EXPECT_FALSE(robots.SaveRobots(platform::FolderItem(site), &why));
        EXPECT_TRUE(why.contains(QStringLiteral("outside the site folder"))) << why.toStdString();
    }
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("outside.txt"))), QByteArray("theirs"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nowhere.txt"))));
    // A link that stays inside is written through.
    QFile::remove(site + QStringLiteral("/robots.txt"));
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/conf")));
    writeFile(site + QStringLiteral("/conf/robots.txt"), "old");
    ASSERT_TRUE(QFile::link(site + QStringLiteral("/conf/robots.txt"), site + QStringLiteral("/robots.txt")));
    EXPECT_TRUE(robots.SaveRobots(platform::FolderItem(site)));
    EXPECT_EQ(readFile(site + QStringLiteral("/conf/robots.txt")), QByteArray("User-agent: *\rDisallow: /cr\r"));
}

// Edits change the rule they name and nothing else: the file's other lines, its groups and its line end stay.
TEST(HTTPRobotsTest, EditsChangeOnlyTheirRule)
{
    enum class Op { Set, Remove };
    const struct
    {
        const char *name;
        const char *file;
        Op op;
        QStringList agents;
        const char *path;
        const char *kind;
        const char *expected;
    } cases[] = {
        {"before the rule that matches more", "User-agent: Googlebot\nAllow: /\n", Op::Set, {"googlebot"}, "/private/", "Disallow",
         "User-agent: Googlebot\nDisallow: /private/\nAllow: /\n"},
        {"after the group's lines, before its comments", "User-agent: *\nCrawl-delay: 5\nDisallow: /a\n# next\n\nUser-agent: b\nDisallow: /\n",
         Op::Set, {"*"}, "/b", "Disallow", "User-agent: *\nCrawl-delay: 5\nDisallow: /a\nDisallow: /b\n# next\n\nUser-agent: b\nDisallow: /\n"},
        {"agents in any order and case", "User-agent: A\nUser-agent: B\nDisallow: /x\n", Op::Set, {"b", "a"}, "/y", "Disallow",
         "User-agent: A\nUser-agent: B\nDisallow: /x\nDisallow: /y\n"},
        {"the same path changes its kind in place, duplicates go", "User-agent: *\nAllow: /x\nDisallow: /y\nAllow: /x\n", Op::Set, {"*"},
         "/x", "Disallow", "User-agent: *\nDisallow: /x\nDisallow: /y\n"},
        {"a new agent: a group of its own before the sitemaps", "User-agent: *\nDisallow: /a\n\nSitemap: http://e.com/s.xml\n", Op::Set,
         {"Googlebot"}, "/g", "Disallow", "User-agent: *\nDisallow: /a\n\nUser-Agent:Googlebot\nDisallow: /g\n\nSitemap: http://e.com/s.xml\n"},
        {"a last group without rules keeps its agents apart", "User-agent: *\nDisallow: /a\nUser-agent: idle\n", Op::Set, {"new"}, "/n",
         "Disallow", "User-agent: *\nDisallow: /a\nUser-agent: idle\nDisallow:\n\nUser-Agent:new\nDisallow: /n\n"},
        {"an agent that shares a group gets its own copy first", "User-agent: A\nUser-agent: B\nCrawl-delay: 3\nDisallow: /x\n", Op::Set,
         {"B"}, "/y", "Disallow", "User-Agent:B\nCrawl-delay: 3\nDisallow: /x\nDisallow: /y\n\nUser-agent: A\nCrawl-delay: 3\nDisallow: /x\n"},
        {"an empty Disallow that kept a group is not needed beside a rule", "User-agent: a\nDisallow:\nUser-agent: b\nDisallow: /\n", Op::Set,
         {"a"}, "/p", "Disallow", "User-agent: a\nDisallow: /p\nUser-agent: b\nDisallow: /\n"},
        {"an empty Disallow beside other rules stays", "User-agent: a\nDisallow:\nDisallow: /x\n", Op::Set, {"a"}, "/p", "Disallow",
         "User-agent: a\nDisallow: /p\nDisallow:\nDisallow: /x\n"},
        {"agents named on one line", "User-agent: Googlebot, Bingbot\nDisallow: /x\nDisallow: /y\n", Op::Remove, {"bingbot", "googlebot"},
         "/x", "Disallow", "User-agent: Googlebot, Bingbot\nDisallow: /y\n"},
        {"no agents: before the first group", "# top\nUser-agent: *\nDisallow: /a\n", Op::Set, {}, "/p", "Disallow",
         "# top\nDisallow: /p\nUser-agent: *\nDisallow: /a\n"},
        {"removed: the group's other rules stay", "User-agent: *\nDisallow: /a\n# why\nDisallow: /b\n", Op::Remove, {"*"}, "/a", "Disallow",
         "User-agent: *\n# why\nDisallow: /b\n"},
        {"the last rule removed: the group stays, allowed everything", "User-agent: a\nDisallow: /x\nUser-agent: *\nDisallow: /\n",
         Op::Remove, {"a"}, "/x", "Disallow", "User-agent: a\nDisallow:\nUser-agent: *\nDisallow: /\n"},
        {"CRLF kept for new lines", "User-agent: *\r\nDisallow: /a\r\n", Op::Set, {"*"}, "/b", "Disallow",
         "User-agent: *\r\nDisallow: /a\r\nDisallow: /b\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HTTPRobots robots;
        robots.ParseRobots(QString::fromUtf8(c.file));
        const bool changed = c.op == Op::Set ? robots.SetRule(c.agents, QString::fromUtf8(c.path), QString::fromUtf8(c.kind))
                                             : robots.RemoveRule(c.agents, QString::fromUtf8(c.path), QString::fromUtf8(c.kind));
        EXPECT_TRUE(changed);
        EXPECT_TRUE(robots.Changed());
        EXPECT_EQ(robots.RobotsText().toStdString(), c.expected);
    }
}

TEST(HTTPRobotsTest, EditsThatChangeNothingLeaveTheModelUnchanged)
{
    const QString file = QStringLiteral("User-agent: *\nDisallow: /a\nAllow: /b\n\nSitemap: http://e.com/s.xml\n");
    HTTPRobots robots;
    robots.ParseRobots(file);
    EXPECT_FALSE(robots.SetRule({QStringLiteral("*")}, QStringLiteral("/a"), QStringLiteral("Disallow")));
    EXPECT_FALSE(robots.SetRule({QStringLiteral("*")}, QString(), QStringLiteral("Disallow"))) << "an empty Disallow blocks nothing";
    EXPECT_FALSE(robots.RemoveRule({QStringLiteral("*")}, QStringLiteral("/b"), QStringLiteral("Disallow"))) << "an Allow rule";
    EXPECT_FALSE(robots.RemoveRule({QStringLiteral("other")}, QStringLiteral("/a"), QStringLiteral("Disallow")));
    robots.XMLFileLocations = {QStringLiteral("http://e.com/s.xml")};
    EXPECT_FALSE(robots.Changed());
    EXPECT_EQ(robots.RobotsText(), file);

    // New sitemaps: the old lines go, the list follows the rules.
    robots.XMLFileLocations = {QStringLiteral("http://e.com/a.xml"), QStringLiteral("http://e.com/b.xml")};
    EXPECT_TRUE(robots.Changed());
    EXPECT_EQ(robots.RobotsText(), QStringLiteral("User-agent: *\nDisallow: /a\nAllow: /b\n\n"
                                                  "Sitemap: http://e.com/a.xml\nSitemap: http://e.com/b.xml\n"));
    robots.XMLFileLocations.clear();
    EXPECT_EQ(robots.RobotsText(), QStringLiteral("User-agent: *\nDisallow: /a\nAllow: /b\n"));
}
