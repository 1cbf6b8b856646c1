// The advisor's site overview over generated project databases and temporary robots.txt and
// .htaccess files.
#include "AdvisorSiteFixture.h"

#include <analysis/HTTPRobots.h>
#include <analysis/SiteSuggestion.h>
#include <analysis/chtaccessReader.h>

#include <platform/SiteFolder.h>

#include <QFile>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace {

constexpr int kError = SiteSuggestion::SuggestionTypeError;
constexpr int kWarning = SiteSuggestion::SuggestionTypeWarning;
constexpr int kTip = SiteSuggestion::SuggestionTypeTip;

// The messages are compared in full, so a change to the advisor's wording has to be repeated in
// these strings.
const QString kNoPreference = QStringLiteral(
    "Set your preferred domain to either the www version or the non-www version. Setting this option can instantly "
    "boost your website's link popularity which influences where your website ranks in search engines.");
const QString kNo404 = QStringLiteral(
    "You do not have a default 404 not found page on your website. Provide a default page that will appear if there "
    "is a broken link on your website.");
const QString kNoSitemap = QStringLiteral(
    "You have not specified the location of your XML Sitemap file in your robots.txt file. Use the Site Settings "
    "window to specify the location of any XML Sitemap files so that all compatible search engines can find them.");

// Fills up with dots to an exact length, so that a text falls on the wanted side of a length
// limit. "Title of page 7 " has 16 characters and gets 34 dots to reach 50. A text already longer
// than the length comes back uncut.
QString padded(const QString &text, int length)
{
    return text + QString(length - text.size(), QLatin1Char('.'));
}

} // namespace

// Runs the advisor over rows put straight into the project database and compares the headings it
// builds. The rows are faultless by default, so a test spoils just the property it is about and a
// heading's item count can be checked exactly.
class SiteOverviewTest : public AdvisorSiteFixture
{
protected:
    // A page row as the indexer leaves it: a fine title, description and keywords unless told otherwise.
    // std::nullopt leaves the meta row out altogether.
    qint64 addRow(const QString &url, std::optional<QString> title = std::nullopt,
                  std::optional<QString> keywords = QStringLiteral("seo"),
                  std::optional<QString> description = std::nullopt)
    {
        // The running number goes into the default title and description. Without it the default
        // rows would share their texts and be reported as duplicates.
        ++m_rows;
        EXPECT_TRUE(m_db->SQLExecute(QStringLiteral("INSERT INTO ourWebsite (url,title) VALUES(?,?)"),
                                     {url, title.value_or(padded(QStringLiteral("Title of page %1 ").arg(m_rows), 50))}));
        // Read straight after the insert, as the meta rows below are tied to the page by this id.
        const qint64 id = m_db->LastRowID();
        if (keywords)
            setMeta(id, QStringLiteral("keywords"), *keywords);
        // Here std::nullopt picks the default text, as it does for the title. Only for the
        // keywords does it leave the row out.
        setMeta(id, QStringLiteral("description"),
                description.value_or(padded(QStringLiteral("Description of page %1 ").arg(m_rows), 100)));
        return id;
    }
    // Needed because addRow() always writes a description row, even if an empty one. The advisor
    // has to treat a missing row and an empty one alike, and tests need both.
    qint64 addRowWithoutDescription(const QString &url)
    {
        ++m_rows;
        EXPECT_TRUE(m_db->SQLExecute(QStringLiteral("INSERT INTO ourWebsite (url,title) VALUES(?,?)"),
                                     {url, padded(QStringLiteral("Title of page %1 ").arg(m_rows), 50)}));
        const qint64 id = m_db->LastRowID();
        setMeta(id, QStringLiteral("keywords"), QStringLiteral("seo"));
        return id;
    }

    // Runs a complete analysis on each call, so rows added between two calls show up in the second
    // result. Either reader may be null, which leaves its file out of the judgement.
    std::shared_ptr<cSuggestionCollection> overview(HTTPRobots *robots = nullptr, chtaccessReader *htaccess = nullptr)
    {
        m_db->CommitDB();
        AnalyzeSite advisor;
        int finished = 0;
        // The callback has to name its own advisor and carry an empty list: the findings of a site
        // overview are taken from allSuggestions instead.
        advisor.Finished = [&](AnalyzeSite &sender, const std::vector<SiteSuggestion> &suggestions) {
            EXPECT_EQ(&sender, &advisor);
            EXPECT_TRUE(suggestions.empty());
            ++finished;
        };
        advisor.AnalyzeWebsite(m_db.get(), robots, htaccess);
        // Checked right after the call, so the callback must have run exactly once before
        // AnalyzeWebsite() returns.
        EXPECT_EQ(finished, 1);
        // The shared pointer keeps the collection alive after the local advisor is gone.
        return advisor.allSuggestions;
    }
    // Returns a copy of the heading, since the collection it comes from is released at the end of
    // this call.
    cSuggestionHeading section(const QString &name, HTTPRobots *robots = nullptr, chtaccessReader *htaccess = nullptr)
    {
        const std::shared_ptr<cSuggestionCollection> result = overview(robots, htaccess);
        for (const cSuggestionHeading &heading : result->Headings) {
            if (heading.Heading == name)
                return heading;
        }
        // The test is marked as failed but goes on with an empty heading, so callers must assert
        // the item count before they take an element.
        ADD_FAILURE() << "no section " << name.toStdString();
        return {};
    }

    int m_rows = 0;
};

// The four headings are there, in this order, even when they have nothing to report. section()
// relies on that: it treats a heading that is absent as a failure, not as a clean result.
TEST_F(SiteOverviewTest, SiteWithoutProblemsGivesFourEmptyHeadings)
{
    const qint64 home = addPage(QStringLiteral("index.html"), padded(QStringLiteral("Home"), 60));
    setMeta(home, QStringLiteral("keywords"), QStringLiteral("seo"));
    setMeta(home, QStringLiteral("description"), padded(QStringLiteral("Home"), 100));
    // Each line of the two files answers one check: the Sitemap line the sitemap tip, the host
    // rewrite the preferred domain warning, and the ErrorDocument line the missing 404 page
    // warning.
    writeFile(sitePath(QStringLiteral("robots.txt")), "Sitemap: http://example.com/sitemap.xml\n");
    writeFile(sitePath(QStringLiteral(".htaccess")),
              "Options -Indexes\n####--- Orvatna ---####\nRewriteEngine On\nRewriteCond %{HTTP_HOST} !^www.example.com$ "
              "[NC]\nRewriteRule ^(.*)$ http://www.example.com/$1 [L,R=301]\nErrorDocument 404 "
              "http://www.example.com/missing.html\n####--- /Orvatna ---####");
    HTTPRobots robots;
    robots.ParseFromFile(siteFolder());
    chtaccessReader htaccess;
    ASSERT_TRUE(htaccess.ParseFromFile(siteFolder()));

    const std::shared_ptr<cSuggestionCollection> result = overview(&robots, &htaccess);
    QStringList names;
    for (const cSuggestionHeading &heading : result->Headings) {
        names << heading.Heading;
        EXPECT_TRUE(heading.Items.empty()) << heading.Heading.toStdString();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Site Overview"), QStringLiteral("Keywords Overview"),
                                  QStringLiteral("Description Tag Overview"), QStringLiteral("Title Tag Overview")}));
}

TEST_F(SiteOverviewTest, RobotsAndHtaccessChecks)
{
    // No readers: nothing to judge.
    EXPECT_TRUE(section(QStringLiteral("Site Overview")).Items.empty());

    // Neither file exists: no preference, no 404 page, no sitemap, no rules.
    {
        HTTPRobots robots;
        robots.ParseFromFile(siteFolder());
        chtaccessReader htaccess;
        htaccess.ParseFromFile(siteFolder());
        // A reader that found no file is judged, unlike a null reader, and gives three items. The
        // two .htaccess findings come before the one about robots.txt.
        EXPECT_EQ(items(section(QStringLiteral("Site Overview"), &robots, &htaccess)),
                  (std::vector<Item>{item(kWarning, kNoPreference), item(kWarning, kNo404), item(kTip, kNoSitemap)}));
    }

    // "Allow" lines let robots in: only the disallowed paths are listed, in file order.
    writeFile(sitePath(QStringLiteral("robots.txt")),
              "User-agent: *\nDisallow: /private/\nAllow: /public/\nUser-agent: Googlebot\nDisallow: /tmp/\n"
              "Sitemap: http://example.com/sitemap.xml\n");
    HTTPRobots robots;
    robots.ParseFromFile(siteFolder());
    // Just the robots reader is passed, which keeps the .htaccess warnings out, and the Sitemap
    // line in the file keeps the sitemap tip out. One item about the disallowed paths is left.
    const cSuggestionHeading heading = section(QStringLiteral("Site Overview"), &robots);
    ASSERT_EQ(heading.Items.size(), 1u);
    EXPECT_EQ(items(heading).front(),
              item(kTip, QStringLiteral("The following 2 web page(s) will not be indexed by some robots. Check the Site "
                                        "Settings window to add or remove pages you do not want indexed.")));
    // The count of 2 spans both user agents: /private/ is closed to all robots and /tmp/ to one.
    // The parent is a tip, while its children are warnings.
    EXPECT_EQ(children(heading.Items.front()),
              (std::vector<Item>{item(kWarning, QStringLiteral("The pages at /private/ will not be indexed some robots.")),
                                 item(kWarning, QStringLiteral("The pages at /tmp/ will not be indexed some robots."))}));

    // Only "Allow" rules: no page is left unindexed.
    writeFile(sitePath(QStringLiteral("robots.txt")), "User-agent: *\nAllow: /\n");
    // A new reader, so that the rules parsed above cannot play a part.
    HTTPRobots allowOnly;
    allowOnly.ParseFromFile(siteFolder());
    // The file has no Sitemap line, so that tip is expected. What matters is that no item
    // announcing zero unindexed pages stands beside it.
    EXPECT_EQ(items(section(QStringLiteral("Site Overview"), &allowOnly)),
              std::vector<Item>{item(kTip, kNoSitemap)});
}

// robots.txt and .htaccess that are links to /dev/zero, named pipes or files over the limit are read not at all:
// each is named in the overview, and no tip judges the settings of a file that was not read.
TEST_F(SiteOverviewTest, RobotsAndHtaccessThatAreSpecialFilesAreNamedNotRead)
{
    // Has to run before each case, because neither a link nor a pipe can be created under a name
    // that is taken. Removing a link leaves its target alone.
    const auto remove = [&] {
        for (const char *name : {"robots.txt", ".htaccess"})
            QFile::remove(sitePath(QString::fromLatin1(name)));
    };
    const QString notRegular = QStringLiteral("it is not a regular file (a named pipe, a device or a socket)");
    // A way to make an unreadable file at a given path, with the reason that the refusal text must
    // contain.
    struct Case
    {
        const char *what;
        std::function<bool(const QString &path)> make;
        QString why;
    };
    // /dev/zero has no end, and opening a pipe that has no writer normally blocks. A reader that
    // did not check the kind of file first would therefore hang here rather than fail.
    const Case cases[] = {
        {"a link to /dev/zero", [](const QString &path) { return QFile::link(QStringLiteral("/dev/zero"), path); }, notRegular},
        {"a named pipe", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }, notRegular},
        {"a sparse file over the limit",
         [](const QString &path) {
             QFile out(path);
             // Growing the file by resize sets its length to one byte over the limit without
             // writing that much data.
             return out.open(QIODevice::WriteOnly) && out.resize(platform::kMaxSiteFileBytes + 1);
         },
         QStringLiteral("it is larger than 64 MB")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        remove();
        const QString robotsPath = sitePath(QStringLiteral("robots.txt"));
        const QString htaccessPath = sitePath(QStringLiteral(".htaccess"));
        ASSERT_TRUE(c.make(robotsPath) && c.make(htaccessPath));
        HTTPRobots robots;
        robots.ParseFromFile(siteFolder());
        chtaccessReader htaccess;
        EXPECT_FALSE(htaccess.ParseFromFile(siteFolder()));
        // The refusal is kept in the reader as the full text naming the path, and the overview
        // below shows that same text as its message.
        EXPECT_EQ(robots.ReadRefusal(), platform::siteFileNotReadText(robotsPath, c.why));
        EXPECT_EQ(htaccess.ReadRefusal(), platform::siteFileNotReadText(htaccessPath, c.why));
        // A refused read leaves the readers empty, with no part of the content kept.
        EXPECT_TRUE(robots.Lines().empty());
        EXPECT_TRUE(htaccess.OtherContent.isEmpty());
        // Exactly two items: the refusals take the place of the preference, 404 and sitemap
        // findings that empty readers would otherwise give. The one for .htaccess comes first, as
        // its findings do in the test above.
        EXPECT_EQ(items(section(QStringLiteral("Site Overview"), &robots, &htaccess)),
                  (std::vector<Item>{item(kWarning, htaccess.ReadRefusal()), item(kWarning, robots.ReadRefusal())}));
        // Not written over either: a file that was not read would lose every line.
        QString why;
        EXPECT_FALSE(robots.SaveRobots(siteFolder(), &why));
        EXPECT_EQ(why, QStringLiteral("it could not be read, so it is left as it is"));
    }
    remove();
}

// The list of pages is kept up to and including 200 entries. The rows add up to that limit: blog,
// spaces, empty and 197 generated ones make 200, while fine.html has keywords and is not counted.
TEST_F(SiteOverviewTest, PagesWithoutKeywordsAreListedUpTo200)
{
    const QString summary200 = QStringLiteral("There are 200 page(s) on this website that don't have any keywords. "
                                              "Each page should be optimized for 2-4 keyword phrases.");
    // A page file that exists is shown by its path below the site folder.
    const qint64 blog = addPage(QStringLiteral("blog/index.html"), padded(QStringLiteral("Blog"), 60));
    // This page gets a description but no keywords row, which puts it in the list.
    setMeta(blog, QStringLiteral("description"), padded(QStringLiteral("Blog"), 100));
    // Keywords can be lacking in three ways, and each counts: only blanks, an empty value, or no
    // row at all as in the loop below. QString() still fills the optional, so a row is written for
    // it.
    addRow(QStringLiteral("spaces.html"), std::nullopt, QStringLiteral("  "));
    addRow(QStringLiteral("empty.html"), std::nullopt, QString());
    addRow(QStringLiteral("fine.html"), std::nullopt, QStringLiteral("seo, web"));
    for (int i = 0; i < 197; ++i)
        addRow(QStringLiteral("gen%1.html").arg(i), std::nullopt, std::nullopt);

    const cSuggestionHeading heading = section(QStringLiteral("Keywords Overview"));
    ASSERT_EQ(heading.Items.size(), 1u);
    EXPECT_EQ(items(heading).front(), item(kError, summary200));
    // The pages are listed in the order they were added, so the first two entries are the blog
    // page and spaces.html.
    const std::vector<Item> listed = children(heading.Items.front());
    ASSERT_EQ(listed.size(), 200u);
    EXPECT_EQ(listed.at(0), item(kError, QStringLiteral("The web page at 'blog/index.html' does not have any keywords "
                                                        "assigned to it.")));
    // A page whose file is gone is shown by its address.
    EXPECT_EQ(listed.at(1), item(kError, QStringLiteral("The web page at '") + siteFolder().URLPath()
                                             + QStringLiteral("spaces.html' does not have any keywords assigned to it.")));

    // Page 201 goes over the limit: the summary stays and counts it, but the whole list is dropped
    // rather than cut to 200.
    addRow(QStringLiteral("one-more.html"), std::nullopt, std::nullopt);
    const cSuggestionHeading over = section(QStringLiteral("Keywords Overview"));
    ASSERT_EQ(over.Items.size(), 1u);
    EXPECT_TRUE(over.Items.front().Message.startsWith(QStringLiteral("There are 201 page(s)")));
    EXPECT_FALSE(over.Items.front().HasChildren());
}

TEST_F(SiteOverviewTest, DuplicatedDescriptionsGetListsWhileFew)
{
    // Builds the expected summary for k pages that share description number n. The description
    // text must be made just as in the rows below, padding included, or the comparison fails.
    auto duplicate = [](int k, int n) {
        return QStringLiteral("There are %1 page(s) on this website that use the description '%2'. All pages on your "
                              "website should have a unique description that accurately describes the content on the "
                              "page.")
            .arg(k)
            .arg(padded(QStringLiteral("Shared description %1 ").arg(n), 100));
    };
    // Ten descriptions on two pages each is the most that still gets page lists. At 100 characters
    // they are neither long nor short, so no length warning adds to the ten items.
    for (int n = 1; n <= 10; ++n) {
        for (int copy = 0; copy < 2; ++copy)
            addRow(QStringLiteral("d%1-%2.html").arg(n).arg(copy), std::nullopt, QStringLiteral("seo"),
                   padded(QStringLiteral("Shared description %1 ").arg(n), 100));
    }
    {
        const cSuggestionHeading heading = section(QStringLiteral("Description Tag Overview"));
        ASSERT_EQ(heading.Items.size(), 10u);
        EXPECT_EQ(items(heading).front(), item(kError, duplicate(2, 1)));
        for (const cSuggestion &entry : heading.Items)
            EXPECT_EQ(entry.Items.size(), 2u);
        // These rows have no file on disk, so the pages are shown by address: the site folder's
        // URL followed by the stored name.
        EXPECT_EQ(children(heading.Items.front()),
                  (std::vector<Item>{item(kError, siteFolder().URLPath() + QStringLiteral("d1-0.html")),
                                     item(kError, siteFolder().URLPath() + QStringLiteral("d1-1.html"))}));
    }
    // An eleventh duplicated description removes every list.
    for (int copy = 0; copy < 2; ++copy)
        addRow(QStringLiteral("d11-%1.html").arg(copy), std::nullopt, QStringLiteral("seo"),
               padded(QStringLiteral("Shared description 11 "), 100));
    // The limit works on the heading as a whole: with eleven entries the first ten lose their
    // lists too, though each still has just two pages.
    const cSuggestionHeading eleven = section(QStringLiteral("Description Tag Overview"));
    ASSERT_EQ(eleven.Items.size(), 11u);
    for (const cSuggestion &entry : eleven.Items)
        EXPECT_FALSE(entry.HasChildren());
}

// A second limit, on the pages of one description: 19 are listed, 20 are not. The entry itself
// remains in both rounds and only its children go.
TEST_F(SiteOverviewTest, DescriptionSharedByManyPagesHasNoList)
{
    for (int pages : {19, 20}) {
        SCOPED_TRACE(pages);
        // Both tables are emptied so that a round counts its own pages alone. Otherwise the second
        // one would find 19 + 20 = 39 pages with this description.
        ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("DELETE FROM meta")));
        ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("DELETE FROM ourWebsite")));
        for (int i = 0; i < pages; ++i)
            addRow(QStringLiteral("p%1.html").arg(i), std::nullopt, QStringLiteral("seo"),
                   padded(QStringLiteral("Same for all "), 100));
        const cSuggestionHeading heading = section(QStringLiteral("Description Tag Overview"));
        ASSERT_EQ(heading.Items.size(), 1u);
        EXPECT_EQ(heading.Items.front().Items.size(), pages < 20 ? 19u : 0u);
    }
}

// The limit is one lower than for keywords: 199 pages are listed and 200 are not, whereas the
// keywords list still appears at 200.
TEST_F(SiteOverviewTest, MissingDescriptionsAreListedBelow200)
{
    // Half of them have no description row at all, half an empty one.
    for (int i = 0; i < 199; ++i) {
        // Even numbers get an empty description and odd ones no row, 100 and 99 pages, and both
        // kinds go into one count of 199.
        if (i % 2)
            addRowWithoutDescription(QStringLiteral("none%1.html").arg(i));
        else
            addRow(QStringLiteral("empty%1.html").arg(i), std::nullopt, QStringLiteral("seo"), QString());
    }
    const cSuggestionHeading heading = section(QStringLiteral("Description Tag Overview"));
    // One item in all: the 100 empty descriptions are equal and have no length, yet they are
    // reported neither as duplicates nor as short.
    ASSERT_EQ(heading.Items.size(), 1u);
    EXPECT_EQ(items(heading).front(),
              item(kError, QStringLiteral("There are 199 page(s) on this website that do not have a description tag. "
                                          "All pages on your website should have a unique description that accurately "
                                          "describes the content on the page.")));
    EXPECT_EQ(heading.Items.front().Items.size(), 199u);

    // The 200th page keeps the summary but removes the list.
    addRowWithoutDescription(QStringLiteral("one-more.html"));
    const cSuggestionHeading over = section(QStringLiteral("Description Tag Overview"));
    ASSERT_EQ(over.Items.size(), 1u);
    EXPECT_TRUE(over.Items.front().Message.startsWith(QStringLiteral("There are 200 page(s)")));
    EXPECT_FALSE(over.Items.front().HasChildren());
}

// Lengths from 75 to 250 pass, ends included, although the messages advise 100 to 200. The rows
// stand on both sides of each end: 74 and 75, 250 and 251.
TEST_F(SiteOverviewTest, LongAndShortDescriptions)
{
    // Each row repeats a different letter, so that the descriptions differ and no duplicate entry
    // joins the two length warnings.
    addRow(QStringLiteral("long.html"), std::nullopt, QStringLiteral("seo"), QString(251, 'x'));
    addRow(QStringLiteral("fine250.html"), std::nullopt, QStringLiteral("seo"), QString(250, 'y'));
    addRow(QStringLiteral("fine75.html"), std::nullopt, QStringLiteral("seo"), QString(75, 'z'));
    addRow(QStringLiteral("short.html"), std::nullopt, QStringLiteral("seo"), QString(74, 'w'));
    const cSuggestionHeading heading = section(QStringLiteral("Description Tag Overview"));
    EXPECT_EQ(items(heading),
              (std::vector<Item>{
                  item(kWarning, QStringLiteral("There are 1 page(s) on this website that have a long description tag. "
                                                "Keep your description tags to about 100-200 characters long. "
                                                "Description tags that are too long may be ignored by search engines "
                                                "and flagged as SPAM.")),
                  item(kWarning, QStringLiteral("There are 1 page(s) on this website that have a short description "
                                                "tag. Keep your description tags to about 100-200 characters long as "
                                                "short description tags may be ignored by search engines."))}));
    // The comparison above does not stop the test when it fails, so the size is asserted before
    // the items are taken by index.
    ASSERT_EQ(heading.Items.size(), 2u);
    EXPECT_EQ(children(heading.Items.at(0)),
              std::vector<Item>{item(kError, siteFolder().URLPath() + QStringLiteral("long.html"))});
    // The listed pages are marked as errors although the entry over them is a warning.
    EXPECT_EQ(children(heading.Items.at(1)),
              std::vector<Item>{item(kError, siteFolder().URLPath() + QStringLiteral("short.html"))});
}

// Titles from 40 to 120 characters pass, ends included: 39 is short and 121 is long. The two pages
// sharing a title of 60 characters add a duplicate without touching the length counts.
TEST_F(SiteOverviewTest, TitleChecks)
{
    // QString() is a value, so this title is stored empty. Leaving the argument out would give the
    // default title instead.
    addRow(QStringLiteral("empty.html"), QString());
    addRow(QStringLiteral("short.html"), QString(39, 's'));
    addRow(QStringLiteral("fine40.html"), QString(40, 'f'));
    addRow(QStringLiteral("fine120.html"), QString(120, 'g'));
    addRow(QStringLiteral("long.html"), QString(121, 'l'));
    const QString shared = padded(QStringLiteral("Shared title"), 60);
    addRow(QStringLiteral("a.html"), shared);
    addRow(QStringLiteral("b.html"), shared);

    const cSuggestionHeading heading = section(QStringLiteral("Title Tag Overview"));
    const std::vector<Item> expected = {
        item(kError, QStringLiteral("There are 2 page(s) on this website that use the title '") + shared
                         + QStringLiteral("'. All pages on your website should have a unique title that accurately "
                                          "describes the content on the page.")),
        item(kWarning, QStringLiteral("There are 1 page(s) on this website that have long title tags. All pages on "
                                      "your website should have a title tag between 40 and 120 characters long. Long "
                                      "title tags may be considered SPAM by some search engines.")),
        // The empty title is short as well.
        item(kWarning, QStringLiteral("There are 2 page(s) on this website that have short title tags. All pages on "
                                      "your website should have a title tag between 40 and 120 characters long. Long "
                                      "title tags may be considered SPAM by some search engines.")),
        item(kError, QStringLiteral("There are 1 page(s) on this website that have no title tags. Your web page title "
                                    "tag is the most important on page optimization that helps influence your web "
                                    "sites rankings in search engine.")),
    };
    // The order is fixed: duplicates, long, short, missing. The page with the empty title is
    // counted twice, once among the 2 short titles and once as the 1 missing.
    EXPECT_EQ(items(heading), expected);
    // Title entries carry no page list, even for one or two pages, unlike the description entries.
    for (const cSuggestion &entry : heading.Items)
        EXPECT_FALSE(entry.HasChildren());
}
