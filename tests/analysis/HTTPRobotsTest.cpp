#include <analysis/HTTPRobots.h>

#include <gtest/gtest.h>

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

TEST(HTTPRobotsTest, ParsesLenientlyAndKeepsOneRulePerPath)
{
    HTTPRobots robots;
    robots.ParseRobots(QStringLiteral("Disallow: /early\r\n"
                                      "# a comment\r"
                                      "  user-AGENT:  Googlebot  \n"
                                      "DISALLOW: /private/ # keep out\n"
                                      "disallow:\n"
                                      "Disallow : /spaced\n"
                                      "Crawl-delay: 10\n"
                                      "no colon here\n"
                                      "User-agent: *\n"
                                      "allow: /private/ # keep out\n"
                                      "Allow: /public\n"
                                      "Sitemap: http://example.com/sitemap.xml\n"
                                      "Sitemap:\n"));

    const auto &rules = robots.Rules();
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].path, QStringLiteral("/early"));
    EXPECT_EQ(rules[0].agent, QString());
    EXPECT_EQ(rules[0].kind, QStringLiteral("Disallow"));
    // The later rule for the same path replaces agent and kind; the comment stays in the path.
    EXPECT_EQ(rules[1].path, QStringLiteral("/private/ # keep out"));
    EXPECT_EQ(rules[1].agent, QStringLiteral("*"));
    EXPECT_EQ(rules[1].kind, QStringLiteral("Allow"));
    EXPECT_EQ(rules[2].path, QStringLiteral("/public"));
    EXPECT_EQ(robots.XMLFileLocations, (QStringList{QStringLiteral("http://example.com/sitemap.xml"), QString()}));
    EXPECT_TRUE(robots.HasRobots());
    EXPECT_EQ(robots.RulePaths().size(), 3);
}

TEST(HTTPRobotsTest, AllowRulesAreNotBlockedPages)
{
    HTTPRobots robots;
    robots.ParseRobots(QStringLiteral("User-agent: *\nDisallow: /private\nAllow: /private/open\nAllow:\nAllow: /public\n"));
    EXPECT_EQ(robots.BlockedPaths(), QStringList{QStringLiteral("/private")});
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
    sitemapOnly.ParseRobots(QStringLiteral("Sitemap: http://example.com/s.xml\n"));
    EXPECT_FALSE(sitemapOnly.HasRobots());
    EXPECT_TRUE(sitemapOnly.BlockedPaths().isEmpty());
}

TEST(HTTPRobotsTest, WritesTheFileAndReadsItBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const platform::FolderItem folder(dir.path());
    const QString file = dir.filePath(QStringLiteral("robots.txt"));

    HTTPRobots empty;
    ASSERT_TRUE(empty.SaveRobots(folder));
    EXPECT_EQ(readFile(file), QByteArray("\n"));

    HTTPRobots robots;
    robots.SetRule(QStringLiteral("/private/"), QStringLiteral("*"), QStringLiteral("Disallow"));
    robots.SetRule(QStringLiteral("/open"), QString(), QStringLiteral("Allow"));
    robots.XMLFileLocations = {QStringLiteral("http://example.com/sitemap.xml")};
    ASSERT_TRUE(robots.SaveRobots(folder));
    EXPECT_EQ(readFile(file), QByteArray("User-Agent:*\nDisallow: /private/\n"
                                         "User-Agent:\nAllow: /open\n"
                                         "\n"
                                         "Sitemap: http://example.com/sitemap.xml\n"));

    HTTPRobots back;
    back.ParseFromFile(folder);
    ASSERT_EQ(back.Rules().size(), 2u);
    EXPECT_EQ(back.Rules()[0].path, QStringLiteral("/private/"));
    EXPECT_EQ(back.Rules()[0].agent, QStringLiteral("*"));
    EXPECT_EQ(back.Rules()[1].kind, QStringLiteral("Allow"));
    EXPECT_EQ(back.XMLFileLocations, robots.XMLFileLocations);
    EXPECT_EQ(back.BlockedPaths(), QStringList{QStringLiteral("/private/")});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("robots.txt")});
}

TEST(HTTPRobotsTest, TheRuleMapIsFilledDirectlyBeforeASave)
{
    // The site settings empty the parsed rules and refill them from the window's rows.
    HTTPRobots robots;
    robots.ParseRobots(QStringLiteral("User-agent: *\nDisallow: /old\nAllow: /Old\n"));
    ASSERT_EQ(robots.dRobots.Count(), 2); // letter case makes two paths
    robots.dRobots.Clear();
    robots.dRobots.Set(QStringLiteral("/a"), QStringLiteral("*"), QStringLiteral("Disallow"));
    robots.dRobots.Set(QStringLiteral("/b"), QStringLiteral("bot"), QStringLiteral("Disallow"));
    robots.dRobots.Set(QStringLiteral("/c"), QString(), QStringLiteral("Disallow"));
    robots.dRobots.Set(QStringLiteral("/a"), QStringLiteral("other"), QStringLiteral("Allow"));
    robots.dRobots.Remove(QStringLiteral("/b"));
    robots.dRobots.Remove(QStringLiteral("/missing"));
    ASSERT_NE(robots.dRobots.Lookup(QStringLiteral("/a")), nullptr);
    EXPECT_EQ(robots.dRobots.Lookup(QStringLiteral("/a"))->agent, QStringLiteral("other"));
    EXPECT_EQ(robots.dRobots.Lookup(QStringLiteral("/b")), nullptr);
    EXPECT_TRUE(robots.dRobots.HasKey(QStringLiteral("/c")));
    EXPECT_EQ(robots.RulePaths(), (QStringList{QStringLiteral("/a"), QStringLiteral("/c")}));
    robots.XMLFileLocations = {QStringLiteral("http://example.com/a.xml"), QStringLiteral("http://example.com/b.xml")};
    // Every line, the sitemap lines included, ends with LF.
    EXPECT_EQ(robots.RobotsText(), QStringLiteral("User-Agent:other\nAllow: /a\nUser-Agent:\nDisallow: /c\n\n"
                                                  "Sitemap: http://example.com/a.xml\nSitemap: http://example.com/b.xml\n"));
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
        ASSERT_EQ(back.Rules().size(), robots.Rules().size());
        for (size_t i = 0; i < robots.Rules().size(); ++i) {
            EXPECT_EQ(back.Rules()[i].path, robots.Rules()[i].path);
            EXPECT_EQ(back.Rules()[i].agent, robots.Rules()[i].agent);
            EXPECT_EQ(back.Rules()[i].kind, robots.Rules()[i].kind);
        }
        EXPECT_EQ(back.XMLFileLocations, robots.XMLFileLocations);
        EXPECT_EQ(back.RobotsText(), robots.RobotsText());
    }
}

TEST(HTTPRobotsTest, LineEndsInsideValuesCannotAddDirectives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HTTPRobots robots;
    robots.SetRule(QStringLiteral("/a\nDisallow: /"), QStringLiteral("bot\r\nAllow: /x"), QStringLiteral("Disallow"));
    ASSERT_TRUE(robots.SaveRobots(platform::FolderItem(dir.path())));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("robots.txt"))), QByteArray("User-Agent:botAllow: /x\nDisallow: /aDisallow: /\n\n"));
}

TEST(HTTPRobotsTest, MissingFilesAndFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HTTPRobots robots;
    robots.ParseRobots(QStringLiteral("Disallow: /kept\n"));
    robots.ParseFromFile(platform::FolderItem(dir.path())); // no robots.txt: the model stays
    EXPECT_EQ(robots.BlockedPaths(), QStringList{QStringLiteral("/kept")});
    robots.ParseFromFile(platform::FolderItem());
    EXPECT_EQ(robots.BlockedPaths(), QStringList{QStringLiteral("/kept")});

    EXPECT_FALSE(robots.SaveRobots(platform::FolderItem(dir.filePath(QStringLiteral("missing")))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing"))));

    writeFile(dir.filePath(QStringLiteral("robots.txt")), "User-agent: *\rDisallow: /cr\r");
    robots.ParseFromFile(platform::FolderItem(dir.path()));
    EXPECT_EQ(robots.BlockedPaths(), QStringList{QStringLiteral("/cr")});
    EXPECT_EQ(robots.Rules()[0].agent, QStringLiteral("*"));
}

} // namespace

TEST(HTTPRobotsTest, OtherLinesAreKeptUnderTheirAgentAndWrittenBack)
{
    HTTPRobots robots;
    robots.ParseRobots(QStringLiteral("# top comment\n"
                                      "User-agent: *\n"
                                      "Crawl-delay: 10\n"
                                      "Disallow: /private/\n"
                                      "Disallow:\n"
                                      "# inside\n"
                                      "User-agent: Slurp\n"
                                      "Request-rate: 1/5\n"
                                      "no colon\n"
                                      "User-agent: *\n"
                                      "Host: example.com\n"
                                      "\n"
                                      "Sitemap: http://example.com/s.xml\n"));
    ASSERT_EQ(robots.OtherLines.size(), 7u);
    EXPECT_EQ(robots.OtherLines[0].agent, QString());
    EXPECT_EQ(robots.OtherLines[0].text, QStringLiteral("# top comment"));
    EXPECT_EQ(robots.OtherLines[2].text, QStringLiteral("Disallow:")) << "an empty Disallow allows everything: kept";
    EXPECT_EQ(robots.OtherLines[4].agent, QStringLiteral("Slurp"));
    EXPECT_EQ(robots.BlockedPaths(), QStringList{QStringLiteral("/private/")});
    const QString written = robots.RobotsText();
    EXPECT_EQ(written, QStringLiteral("# top comment\n"
                                      "User-Agent:*\nCrawl-delay: 10\nDisallow:\n# inside\nHost: example.com\n"
                                      "User-Agent:Slurp\nRequest-rate: 1/5\nno colon\n"
                                      "User-Agent:*\nDisallow: /private/\n"
                                      "\n"
                                      "Sitemap: http://example.com/s.xml\n"));
    HTTPRobots back;
    back.ParseRobots(written);
    EXPECT_EQ(back.RobotsText(), written);
    EXPECT_EQ(back.Rules().size(), 1u);
}
