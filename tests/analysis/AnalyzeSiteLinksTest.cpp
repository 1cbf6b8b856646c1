// The advisor's link rules over generated pages of a temporary site folder.
#include "AdvisorSiteFixture.h"

#include <analysis/SiteSuggestion.h>

namespace {

// Plain int copies of the enumerators, so that a row can hold a type or 0 in the same field and an
// expected item compares directly with the Type read from a suggestion.
constexpr int kError = SiteSuggestion::SuggestionTypeError;
constexpr int kWarning = SiteSuggestion::SuggestionTypeWarning;
constexpr int kTip = SiteSuggestion::SuggestionTypeTip;

// Due for a page that no other page links to. Pages that only send links out get this item as
// well, so it turns up in expected lists of tests about something else.
const QString kNoIncoming = QStringLiteral(
    "This page does not have any incoming links from other pages on your website. Make sure at least one other web "
    "page links to this document so it can be found by your website visitors and by search engines.");

// Builds an anchor of the given length that still holds the keyword: anchorWords(3) gives "alpha
// w2 w3". The text starts with "alpha" before the loop runs, so a count of 1 or less gives that
// one word.
QString anchorWords(int count)
{
    QStringList words{QStringLiteral("alpha")};
    for (int i = 2; i <= count; ++i)
        words << QStringLiteral("w%1").arg(i);
    return words.join(QLatin1Char(' '));
}

} // namespace

using Rule = OneRuleAdvisor::Rule;

// Adds nothing to the fixture. The type gives these tests a suite name of their own, while the
// database, the site folder and the helpers come from the base class.
class AnalyzeSiteLinksTest : public AdvisorSiteFixture
{};

// Checks both edges of the allowed range: 0 links is too few, 1 and 100 are accepted, and 101 is
// the first total that is too many.
TEST_F(AnalyzeSiteLinksTest, LinkTotalBoundaries)
{
    struct Row
    {
        int total;
        QString expected; // "" when no count item is due
    };
    const Row rows[] = {
        {0, QStringLiteral("This web page does not contain any outgoing links. You should add links to related sub "
                           "pages on your website or high quality third party websites that have related content.")},
        {1, {}},
        {100, {}},
        {101, QStringLiteral("This web page contains 101 outgoing links. You should not have more than 100 links on "
                             "each of your web pages.")},
    };
    // Numbers the pages, so each row is judged on a fresh page with exactly one stored link and
    // not on what an earlier row left behind.
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.total);
        const qint64 id = addPage(QStringLiteral("total%1.html").arg(++n));
        // The stored link leads nowhere, is blank and holds no keyword: only a total above 0
        // lets the links be judged at all.
        ASSERT_TRUE(m_db->InsertAnchorForURL(id, QStringLiteral("missing.html"), QString(), QString(), false, 1));
        // The total is set apart from the stored links, which lets a single link row stand in a
        // page that claims 101 of them.
        setLinkTotal(id, row.total);
        const cSuggestionHeading heading = runRule(Rule::Links, id);
        EXPECT_EQ(heading.Heading, QStringLiteral("Links"));
        const std::vector<Item> all = items(heading);
        // With a total of 0 the stored bad link must leave no trace, so the whole list is
        // compared: the missing-links item, then the one about incoming links.
        if (row.total == 0) {
            EXPECT_EQ(all, (std::vector<Item>{item(kWarning, row.expected), item(kWarning, kNoIncoming)}));
            continue;
        }
        // The count item (if any), then the three summaries of the one bad link.
        ASSERT_EQ(all.size(), row.expected.isEmpty() ? 4u : 5u);
        if (!row.expected.isEmpty()) {
            EXPECT_EQ(all.front(), item(kWarning, row.expected));
        }
        // Counted from the end, because the optional count item shifts the rest. With 5 items this
        // is index 1, with 4 items it is index 0, and in both cases it is the item before the
        // three summaries.
        EXPECT_EQ(all.at(all.size() - 4), item(kWarning, kNoIncoming));
        EXPECT_TRUE(has(heading, QStringLiteral("This web page links to 1 web page(s) that cannot be found.")));
    }
}

// Follows anchor lengths across their limits and checks the two levels of the result: summaries in
// the heading, and one detail for each link below its summary.
TEST_F(AnalyzeSiteLinksTest, AnchorLengthDetailsAndSummaries)
{
    const qint64 id = addPage(QStringLiteral("page.html"));
    // 8 words are still accepted, 9 and 12 bound the range that gives a tip, and 13 is the first
    // length that gives a warning. The word count doubles as the address, so a message shows which
    // link it belongs to.
    for (int words : {8, 9, 12, 13})
        addLink(id, QStringLiteral("http://example.com/%1").arg(words), anchorWords(words));
    // The alt text matches the keyword apart from letter case, yet it must not count as anchor
    // text. This link is therefore due in both summaries, as blank and as lacking the keyword.
    addLink(id, QStringLiteral("http://example.com/pic"), QStringLiteral("<img src=\"a.png\" alt=\"Alpha\">"));

    OneRuleAdvisor advisor(Rule::Links);
    // A value left over from before. The 0 expected after the run shows that the rule sets the
    // total itself instead of adding to it or leaving it alone when no link comes in.
    advisor.TotalIncomingLinks = 7;
    const cSuggestionHeading heading = runRule(advisor, id, QStringLiteral("alpha"));
    EXPECT_EQ(advisor.TotalIncomingLinks, 0);

    // The first summary counts 4 links: those with 9, 12 and 13 words and the image. The second
    // counts 1, the image, since the other anchors all begin with the keyword.
    const std::vector<Item> expected = {
        item(kWarning, kNoIncoming),
        item(kError, QStringLiteral("This web page has 4 link(s) whose anchor text does not contain an optimal number "
                                    "of words. Using too many, or too little words in your anchor text could "
                                    "negatively affect your search engine rankings or be mistakenly flagged as "
                                    "SPAM.")),
        item(kTip, QStringLiteral("This web page links to 1 other page(s) without using your targeted keywords in the "
                                  "anchor text. Using keywords when linking to other pages can help improve your "
                                  "rankings in search engines for those terms.")),
    };
    // Fatal on a mismatch, because the checks below reach into the heading by index and need these
    // three items in this order.
    ASSERT_EQ(items(heading), expected);

    // Details follow the order in which the links were added. The 8-word link has none, and the
    // two blanks before each address are part of the expected text.
    const std::vector<Item> lengths = {
        item(kTip, QStringLiteral("Your anchor text for  'http://example.com/9' is '") + anchorWords(9)
                       + QStringLiteral("' and contains 9 words. Consider shortening the number of words and using "
                                        "only a single keyword or shorter keyword phrase to help improve your keyword "
                                        "density.")),
        item(kTip, QStringLiteral("Your anchor text for  'http://example.com/12' is '") + anchorWords(12)
                       + QStringLiteral("' and contains 12 words. Consider shortening the number of words and using "
                                        "only a single keyword or shorter keyword phrase to help improve your keyword "
                                        "density.")),
        item(kWarning, QStringLiteral("Your anchor text for  'http://example.com/13' is '") + anchorWords(13)
                           + QStringLiteral("' and contains 13 words. You should remove uneccesary words and focus "
                                            "only on your targeted keywords and keyword phrases. Having this many "
                                            "words in your anchor will reduce your keyword density.")),
        item(kWarning, QStringLiteral("Your anchor text for  'http://example.com/pic' has been left blank. Add a anchor "
                                      "to your link to help provide more information to your visitors and search "
                                      "engines.")),
    };
    EXPECT_EQ(children(heading.Items.at(1)), lengths);
    // An image anchor counts no words and no keyword; the message shows the anchor's markup.
    EXPECT_EQ(children(heading.Items.at(2)),
              std::vector<Item>{item(kTip, QStringLiteral("The anchor text for the outgoing link "
                                                          "'http://example.com/pic' is '<img src=\"a.png\" "
                                                          "alt=\"Alpha\">' which does not contain any of your "
                                                          "keywords."))});
}

// Checks how the number of stop words in one anchor decides between no item, a tip and a warning,
// and how the words found are listed.
TEST_F(AnalyzeSiteLinksTest, StopWordsInAnchors)
{
    struct Row
    {
        QString anchor;
        int type; // 0: nothing
        QString found;
    };
    // The rows hold 1, 2, 4 and 5 stop words. One gives nothing, two to four give a tip, and five
    // give a warning. In the last row "The" and "the" make up two of the five; counted once they
    // would leave four and the item would be a tip.
    const Row rows[] = {
        {QStringLiteral("the alpha"), 0, {}},
        {QStringLiteral("the alpha of"), kTip, QStringLiteral("the, of")},
        {QStringLiteral("the a alpha of and"), kTip, QStringLiteral("the, a, of, and")},
        // A stop word that stands twice is counted and listed twice, in text order.
        {QStringLiteral("The alpha the of and a"), kWarning, QStringLiteral("The, the, of, and, a")},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.anchor.toStdString());
        const qint64 id = addPage(QStringLiteral("stop%1.html").arg(++n));
        addLink(id, QStringLiteral("http://example.com/"), row.anchor);
        const cSuggestionHeading heading = runRule(Rule::Links, id, QStringLiteral("alpha"));
        // The stop-word item belongs to the heading itself and comes before the item about
        // incoming links, unlike the length and keyword summaries, which come after it.
        std::vector<Item> expected;
        if (row.type == kTip) {
            expected.push_back(item(
                kTip, QStringLiteral("Your anchor text for  'http://example.com/' contains a high number of stop words, "
                                     "which are words that search engines do not consider relevant when indexing web "
                                     "pages. Try removing stop words to help search engines focus only on your "
                                     "targeted keywords and allowing room for more important keyword phrases. The "
                                     "following stop words were found in your anchor text: ")
                          + row.found));
        } else if (row.type == kWarning) {
            expected.push_back(item(
                kWarning,
                QStringLiteral("Your anchor text for  'http://example.com/' contains a very high number of stop words, "
                               "which are words that search engines do not consider relevant when indexing web "
                               "pages. You should remove stop words to help search engines focus only on your "
                               "targeted keywords and allowing room for more important keyword phrases in your web "
                               "page title. The following stop words were found in your anchor text: ")
                    + row.found));
        }
        expected.push_back(item(kWarning, kNoIncoming));
        // Comparing the full list also shows that no other link rule fires: each anchor holds the
        // keyword, the longest has 6 words, and the absolute address is not reported as missing.
        EXPECT_EQ(items(heading), expected);
    }
}

// Checks how a link's text is turned into a file to look for, which links are left out of that
// search, and how repeated failures are merged.
TEST_F(AnalyzeSiteLinksTest, MissingPagesAreLookedUpInsideTheSiteOnly)
{
    writeFile(sitePath(QStringLiteral("exists.html")));
    writeFile(sitePath(QStringLiteral("sub/other.html")));
    writeFile(sitePath(QStringLiteral("my page.html")));
    // Beside the site folder: a link that climbs out of the site must not find it.
    writeFile(m_dir.filePath(QStringLiteral("outside.html")));

    // The page lies one folder down, so the starting point matters: "exists.html" means
    // sub/exists.html and is missing, while "/exists.html" and "../exists.html" both reach the
    // file in the site's root.
    const qint64 id = addPage(QStringLiteral("sub/page.html"));
    const QStringList links = {
        QStringLiteral("other.html"),          QStringLiteral("/exists.html"),
        QStringLiteral("../exists.html"),      QStringLiteral("exists.html"),
        QStringLiteral("missing.html"),        QStringLiteral("other.html?page=2&sort=up"),
        QStringLiteral("MISSING.html"),        QStringLiteral("missing.html"),
        QStringLiteral("other.html#top"),      QStringLiteral("../../outside.html"),
        QStringLiteral("../my%20page.html"),   QStringLiteral("/sub/"),
        QStringLiteral("mailto:me@example.com"), QStringLiteral("javascript:void(0)"),
        QStringLiteral("http://example.com/gone.html"), QStringLiteral("www.example.com/gone.html"),
        QStringLiteral("//cdn.example.com/gone.js"),    QStringLiteral("ftp://example.com/gone.zip"),
    };
    // Each link gets the keyword as its anchor, so the summary about links without keywords is not
    // due.
    for (const QString &link : links)
        addLink(id, link, QStringLiteral("alpha"));

    const cSuggestionHeading heading = runRule(Rule::Links, id, QStringLiteral("alpha"));
    // This opening is shared with the summary about links without keywords. It identifies the
    // missing-page summary here because the other one cannot appear.
    const cSuggestion *summary = find(heading, QStringLiteral("This web page links to "));
    ASSERT_NE(summary, nullptr);
    // The summary is an error although each detail below it is a warning, so the two levels carry
    // types of their own.
    EXPECT_EQ(summary->Type, kError);
    EXPECT_EQ(summary->Message,
              QStringLiteral("This web page links to 3 web page(s) that cannot be found. Linking to pages that don't "
                             "exist can hurt the credibility of your web site and can negatively affect your search "
                             "engine rankings."));
    // Each URL text once (letter case ignored), in link order.
    const std::vector<Item> expected = {
        item(kWarning, QStringLiteral("The page at 'exists.html' cannot be found.")),
        item(kWarning, QStringLiteral("The page at 'missing.html' cannot be found.")),
        item(kWarning, QStringLiteral("The page at '../../outside.html' cannot be found.")),
    };
    EXPECT_EQ(children(*summary), expected);
}

// Covers a page that all incoming links reach by one and the same phrase. The advice is a warning
// when that phrase is not a targeted keyword and a tip when it is.
TEST_F(AnalyzeSiteLinksTest, SingleAnchorTextLinkingToThePage)
{
    const qint64 target = addPage(QStringLiteral("target.html"));
    const qint64 from = addPage(QStringLiteral("from.html"));
    // Anchors that differ only in letter case are one anchor text, spelled as first seen.
    addLink(from, QStringLiteral("target.html"), QStringLiteral("<b>Blue</b> Widget"));
    // The "./" form must lead to the same page as the plain name. Together with the tags dropped
    // from the first anchor and the ignored letter case, this makes one phrase used 2 times.
    addLink(from, QStringLiteral("./target.html"), QStringLiteral("blue widget"));

    // Both outcomes open with this text and differ in the sentence that follows, so each check
    // below appends its own ending.
    const QString lead = QStringLiteral(
        "The only keyword phrase used to link to this page is 'Blue Widget' and is used '2' time(s). This highly "
        "targets this page for this keyword and increases the chances of this page being shown as a Sitelink "
        "underneath your web page URL in search engine result pages.");
    {
        // Run without keywords, so the phrase cannot be a targeted one and the warning is due.
        OneRuleAdvisor advisor(Rule::Links);
        const cSuggestionHeading heading = runRule(advisor, target);
        EXPECT_EQ(advisor.TotalIncomingLinks, 2);
        ASSERT_EQ(heading.Items.size(), 2u);
        EXPECT_EQ(items(heading).at(1),
                  item(kWarning, lead
                                     + QStringLiteral(" However, this is not one of your targeted keywords. Consider "
                                                      "linking to this page using your targeted keywords to make sure "
                                                      "it ranks high for your target users.")));
    }
    // The keywords form a comma-separated list. The match has to ignore the blank after the comma
    // and the letter case to recognise "Blue Widget".
    const cSuggestionHeading heading = runRule(Rule::Links, target, QStringLiteral("seo, BLUE widget"));
    ASSERT_EQ(heading.Items.size(), 2u);
    EXPECT_EQ(items(heading).at(1),
              item(kTip, lead
                             + QStringLiteral(" If this is a highly targeted and important page on your website, this "
                                              "is OK. Otherwise, consider using other targeted keywords to link to "
                                              "this page.")));
}

// Covers a page reached by several anchor texts. Each link without a keyword gives a tip, and a
// text that makes up a large enough share of the links gives a warning as well.
TEST_F(AnalyzeSiteLinksTest, AnchorSharesOfTheLinksToThePage)
{
    const qint64 target = addPage(QStringLiteral("target.html"));
    const qint64 one = addPage(QStringLiteral("from/one.html"));
    const qint64 two = addPage(QStringLiteral("from/two.html"));
    // Ten links: "alpha" once (a share of exactly a tenth), "beta" twice, "gamma" seven times.
    addLink(one, QStringLiteral("../target.html"), QStringLiteral("alpha"));
    // A path from the site's root has to count towards the same target as the "../" form used by
    // the other links, or the total would fall short of 10.
    for (int i = 0; i < 2; ++i)
        addLink(one, QStringLiteral("/target.html"), QStringLiteral("beta"));
    for (int i = 0; i < 7; ++i)
        addLink(two, QStringLiteral("../target.html"), QStringLiteral("gamma"));

    OneRuleAdvisor advisor(Rule::Links);
    const cSuggestionHeading heading = runRule(advisor, target);
    EXPECT_EQ(advisor.TotalIncomingLinks, 10);

    int perLinkTips = 0;
    std::vector<Item> shares;
    // Sorts the items by how they begin. The two openings differ right after "The anchor text ",
    // where one goes on with "from" and the other with a quote, so no item can match both.
    for (const cSuggestion &entry : heading.Items) {
        if (entry.Message.startsWith(QStringLiteral("The anchor text from the link on the page ")))
            ++perLinkTips;
        else if (entry.Message.startsWith(QStringLiteral("The anchor text '")))
            shares.emplace_back(entry.Type, entry.Message.toStdString());
    }
    // One tip for each link and not for each text: the seven "gamma" links give seven tips.
    EXPECT_EQ(perLinkTips, 10);
    // After the target's own link count (it holds no links).
    EXPECT_EQ(items(heading).at(1),
              item(kTip, QStringLiteral("The anchor text from the link on the page 'from/one.html' uses the phrase "
                                        "'alpha' which does not contain any of your keywords. Consider using your "
                                        "keywords for this page when linking to it from other pages on your site. This "
                                        "can greatly effect your search engine rankings for these terms.")));
    // The percent sign after the third placeholder is literal, since arg replaces only a percent
    // sign followed by a number. For "gamma" the text reads '7' times and '70'%.
    auto shareMessage = [](const QString &anchor, int count, int percent) {
        return item(kWarning,
                    QStringLiteral("The anchor text '%1' is used '%2' times when linking to this page but is not one "
                                   "of your targeted keywords. This represents '%3'% of all links to this page. If you "
                                   "are using the same anchor text to link to this page, it is a good idea to use one "
                                   "of your targeted keyword phrases. Search engines use the anchor text to help rank "
                                   "pages in their index so including keywords in your anchor text can greatly "
                                   "influence where you rank in search engines.")
                        .arg(anchor)
                        .arg(count)
                        .arg(percent));
    };
    // "alpha" is absent, so a share of exactly 10 percent is still accepted, while 2 of 10 links,
    // or 20 percent, already gives a warning.
    EXPECT_EQ(shares, (std::vector<Item>{shareMessage(QStringLiteral("beta"), 2, 20),
                                         shareMessage(QStringLiteral("gamma"), 7, 70)}));

    // Anchors holding a keyword phrase give neither tip nor share warning.
    const cSuggestionHeading withKeywords = runRule(Rule::Links, target, QStringLiteral("gamma,beta,alpha"));
    // What remains is the item about the target's own lack of outgoing links.
    EXPECT_EQ(items(withKeywords).size(), 1u);
}

// Three anchors used once each have a share of 33.33 percent, which must be shown without
// decimals.
TEST_F(AnalyzeSiteLinksTest, SharesRoundToWholePercents)
{
    const qint64 target = addPage(QStringLiteral("target.html"));
    const qint64 from = addPage(QStringLiteral("from.html"));
    for (const char *anchor : {"alpha", "beta", "gamma"})
        addLink(from, QStringLiteral("target.html"), QString::fromLatin1(anchor));
    const cSuggestionHeading heading = runRule(Rule::Links, target);
    int thirds = 0;
    for (const cSuggestion &entry : heading.Items)
        thirds += entry.Message.contains(QStringLiteral("This represents '33'% of all links")) ? 1 : 0;
    // Each of the three texts gets its own warning with the same figure, so the shares shown add
    // up to 99 and not to 100.
    EXPECT_EQ(thirds, 3);
}

// Guards the search for incoming links against reading a file name as a pattern. In an SQL LIKE
// the percent sign stands for any run of characters and the underscore for any single one.
TEST_F(AnalyzeSiteLinksTest, WildcardCharactersInFileNamesMatchOnlyThatFile)
{
    const qint64 target = addPage(QStringLiteral("50%_off.html"));
    // Chosen to fit the first name read as a pattern: "a25" would fill the percent sign and "x"
    // the underscore, and the target would then count 2 links.
    const qint64 other = addPage(QStringLiteral("50a25xoff.html"));
    const qint64 from = addPage(QStringLiteral("from.html"));
    // In a link the percent sign has to be written as "%25", so this address names the file
    // 50%_off.html once it is decoded.
    addLink(from, QStringLiteral("50%25_off.html"), QStringLiteral("sale"));
    addLink(from, QStringLiteral("50a25xoff.html"), QStringLiteral("other"));

    OneRuleAdvisor advisor(Rule::Links);
    runRule(advisor, target);
    EXPECT_EQ(advisor.TotalIncomingLinks, 1);
    // The same advisor runs again for another page. A total of 1 and not 2 shows that the count
    // starts anew with each run.
    runRule(advisor, other);
    EXPECT_EQ(advisor.TotalIncomingLinks, 1);
}

// Without a site folder the rule has to go on with what the database holds: no missing page is
// reported, and incoming links are still found and judged.
TEST_F(AnalyzeSiteLinksTest, ProjectWithoutSiteFolder)
{
    const qint64 target = addPage(QStringLiteral("target.html"));
    const qint64 from = addPage(QStringLiteral("from.html"));
    addLink(target, QStringLiteral("missing.html"), QStringLiteral("alpha"));
    addLink(from, QStringLiteral("target.html"), QStringLiteral("alpha"));
    addLink(from, QStringLiteral("target.html"), QStringLiteral("beta"));
    // Emptied after the pages and links are stored, so the run below meets a filled project that
    // has lost its folder. The next line makes sure that this state was reached.
    m_db->AddOption(QStringLiteral("siteDir"), QString());
    ASSERT_TRUE(m_db->GetWebsiteFolder().isNull());

    // No folder to look relative links up in, and the linking page is named by its stored address.
    const cSuggestionHeading heading = runRule(Rule::Links, target, QStringLiteral("alpha"));
    EXPECT_FALSE(has(heading, QStringLiteral("This web page links to 1 web page(s) that cannot be found.")));
    // Of the two incoming links only the one with "beta" lacks the keyword, so it is the one that
    // gets a tip.
    EXPECT_TRUE(has(heading, QStringLiteral("The anchor text from the link on the page 'from.html' uses the phrase "
                                            "'beta' which")));
}

// A run over many pages remembers each link target it looked up: by the folder the link starts
// from, so the same link text on pages of two folders is each page's own answer.
TEST_F(AnalyzeSiteLinksTest, ARunOverManyPagesLooksUpEachLinkFromItsPagesFolder)
{
    // The file exists in folder a and not in folder b, so the same link text is good on two of the
    // pages and broken on the third.
    writeFile(sitePath(QStringLiteral("a/there.html")));
    const qint64 found = addPage(QStringLiteral("a/page.html"));
    const qint64 missing = addPage(QStringLiteral("b/page.html"));
    const qint64 foundAgain = addPage(QStringLiteral("a/second.html"));
    // The order matters: the page from b comes between the two from a. An answer remembered by
    // link text alone would give b the answer found for a.
    for (const qint64 id : {found, missing, foundAgain})
        addLink(id, QStringLiteral("there.html"), QStringLiteral("alpha"));
    m_db->CommitDB();

    OneRuleAdvisor advisor(Rule::Links);
    std::vector<bool> reported;
    // Called once for each page of the run. The result is taken from the sender at that moment,
    // and the advisor runs one rule, so its heading is the first.
    advisor.Finished = [&reported](AnalyzeSite &sender, const std::vector<SiteSuggestion> &) {
        const cSuggestionHeading &heading = sender.allSuggestions->Headings.at(0);
        reported.push_back(find(heading, QStringLiteral("This web page links to 1 web page(s) that cannot")) != nullptr);
    };
    advisor.AnalyzePages({found, missing, foundAgain}, m_db.get());
    // One entry for each page in the order given, so the broken link is reported for the page in b
    // alone.
    EXPECT_EQ(reported, (std::vector<bool>{false, true, false}));
}
