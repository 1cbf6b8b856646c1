// The advisor's body text rules: address, keywords, offensive words, length, HTML validity and
// reading grade.
#include "AdvisorSiteFixture.h"

#include <analysis/SiteSuggestion.h>

namespace {

// Plain int copies of the suggestion types, so that they fit the first member of the fixture's
// Item pair.
constexpr int kWarning = SiteSuggestion::SuggestionTypeWarning;
constexpr int kTip = SiteSuggestion::SuggestionTypeTip;
constexpr int kOK = SiteSuggestion::SuggestionTypeOK;

// Each of these texts is a complete message. Since has() and find() match by prefix, passing the
// whole text means the advisor must produce all of it and not just the same opening.
const QString kAddress = QStringLiteral(
    "To increase local search engine traffic, including Google local search, consider adding your address to each "
    "page on your website using the <address> HTML tag. Usually this is done within the footer of your web page.");
const QString kNoKeywords = QStringLiteral(
    "Your web page content does not contain any of your keywords. Your body content should contain the keywords you "
    "want to rank for in search engines naturally in the web page copy.");
const QString kNotOffensive = QStringLiteral(
    "This webpage did not contain any offensive content and is appropriate for all audiences. A webpage that is "
    "targeted to all users will ensure your webpage always ranks well for all searchers.");
const QString kShort = QStringLiteral(
    "Your web page content contains less than 250 words. Consider adding at least 250 words to make your page "
    "relevant to search engines.");
// Only the opening, because the error and warning counts follow it. A test can thus assert that no
// HTML finding exists, whatever its counts would be.
const QString kHTMLStart = QStringLiteral("Your HTML contains '");

// The grade comes as text, so a negative one such as "-3" needs no special handling.
QString gradeOK(const QString &grade)
{
    return QStringLiteral("This webpage reads at a US grade ") + grade
        + QStringLiteral(" level. This is simple enough for most visitors to understand and can improve your search "
                         "engine rankings for non-technical searches.");
}

// Words are joined by single spaces with none at the end. A count of 0 gives an empty string,
// which the length test relies on for 225 words.
QString repeated(const QString &word, int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << word;
    return words.join(QLatin1Char(' '));
}

// A file that can't be opened gives a null string, which body() treats as a page without stored
// source. Such a page gets an HTML finding of 0 errors and 1 warning, so the tests that read a
// fixture fail instead of passing unnoticed.
QString fixture(const char *name)
{
    QFile file(QStringLiteral(ORVANTA_FIXTURES "/advisor/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A valid document around the body, so that only the rule under test speaks.
QString page(const QString &body)
{
    // The title matters to both sides: Tidy warns when it is missing, but its words count towards
    // the page's length. Tests that count words therefore pass their paragraphs without this
    // frame.
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head><title>Test page</title></head>\n<body>\n") + body
        + QStringLiteral("\n</body>\n</html>\n");
}

} // namespace

using Rule = OneRuleAdvisor::Rule;

// Each check goes through body(), which stores one new page and returns the section that the body
// rule alone produces for it.
class AnalyzeSiteBodyTest : public AdvisorSiteFixture
{
protected:
    // The counter gives every call its own file (p1.html, p2.html), so source and keywords stored
    // by an earlier call in the same test can't leak into the next result.
    cSuggestionHeading body(const QString &source, const QString &keywords = {})
    {
        const qint64 id = addPage(QStringLiteral("p%1.html").arg(++m_count));
        // The test is for null, not for empty: an empty but non-null source would still be stored.
        if (!source.isNull())
            setBody(id, source);
        return runRule(Rule::Body, id, keywords);
    }
    int m_count = 0;
};

// With no source stored, the rule still runs all its checks, and this test fixes their order
// within the section. Other tests depend on that order when they take the last item as the reading
// grade.
TEST_F(AnalyzeSiteBodyTest, PageWithoutStoredSource)
{
    const cSuggestionHeading heading = body(QString());
    EXPECT_EQ(heading.Heading, QStringLiteral("Content"));
    const std::vector<Item> all = items(heading);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.at(0), item(kTip, kAddress));
    EXPECT_EQ(all.at(1), item(kWarning, kNoKeywords));
    EXPECT_EQ(all.at(2), item(kOK, kNotOffensive));
    EXPECT_EQ(all.at(3), item(kWarning, kShort));
    // Tidy misses the title of an empty document.
    EXPECT_EQ(all.at(4),
              item(kWarning, QStringLiteral("Your HTML contains '0' error(s) and '1' warning(s). This may affect your "
                                            "search engine rankings by causing search engines to miss important "
                                            "content on your site.")));
    // This equals the result of the formula in ReadingGradeBoundary for a single one-syllable
    // word: 0.39 - 3.79 = -3.4, rounded to -3. A negative grade still counts as simple enough.
    EXPECT_EQ(all.at(5), item(kOK, gradeOK(QStringLiteral("-3"))));
}

TEST_F(AnalyzeSiteBodyTest, AddressKeywordsAndOffensiveWords)
{
    struct Row
    {
        QString body;
        QString keywords;
        bool addressTip;
        bool keywordWarning;
        QString offensive; // the listed words; "" for the OK
    };
    // The first row also shows that keyword matching ignores case and accepts a longer word: "blue
    // widget" is found in "Blue widgets". Rows without keywords expect the keyword warning, since
    // nothing can match.
    const Row rows[] = {
        {QStringLiteral("<p>Blue widgets for sale.</p>"), QStringLiteral("blue widget"), true, false, {}},
        // Written in capitals, and even inside a comment: the raw source is searched.
        {QStringLiteral("<ADDRESS>1 Main St</ADDRESS>"), {}, false, true, {}},
        {QStringLiteral("<!-- <address> --><p>text</p>"), {}, false, true, {}},
        // Keywords only inside tags are not in the content.
        {QStringLiteral("<p title=\"blue widget\">Other text</p>"), QStringLiteral("blue widget"), true, true, {}},
        // An offensive word that stands twice is listed twice.
        {QStringLiteral("<p>Darn it, darn.</p>"), {}, true, true, QStringLiteral("Darn, darn")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.body.toStdString());
        const cSuggestionHeading heading = body(page(row.body), row.keywords);
        EXPECT_EQ(has(heading, kAddress), row.addressTip);
        EXPECT_EQ(has(heading, kNoKeywords), row.keywordWarning);
        if (row.offensive.isEmpty()) {
            EXPECT_TRUE(has(heading, kNotOffensive));
        } else {
            const QString message = QStringLiteral("This webpage contains offensive content. This may negatively "
                                                   "effect your website's rankings as search engines may not display "
                                                   "it for all users. The offensive words used are; ")
                + row.offensive;
            // find() returns a pointer into heading, so heading has to stay a named variable for
            // as long as found is used.
            const cSuggestion *found = find(heading, message);
            ASSERT_NE(found, nullptr);
            // find() has only compared the beginning. Comparing the full message proves that no
            // further words are listed after the expected ones.
            EXPECT_EQ(found->Message, message);
            EXPECT_EQ(found->Type, kWarning);
            EXPECT_FALSE(has(heading, kNotOffensive));
        }
        // page() supplies the doctype and title, so none of the rows gives Tidy anything to count.
        EXPECT_FALSE(has(heading, kHTMLStart));
    }
}

// The warning stops at 225 words, although its message speaks of 250.
TEST_F(AnalyzeSiteBodyTest, LengthThresholdIs225Words)
{
    for (int words : {224, 225}) {
        SCOPED_TRACE(words);
        // Short sentences keep the grade low. No title: with the head kept, its text would count.
        QStringList sentences;
        // Each sentence has five words. For 224 that makes 44 sentences (220 words) and four times
        // "dog"; for 225 it makes 45 sentences and an empty last paragraph.
        for (int i = 0; i < words / 5; ++i)
            sentences << QStringLiteral("<p>The cat sat on mats.</p>");
        sentences << QStringLiteral("<p>%1</p>").arg(repeated(QStringLiteral("dog"), words % 5));
        const cSuggestionHeading heading = body(sentences.join(QLatin1Char('\n')));
        EXPECT_EQ(has(heading, kShort), words < 225);
    }
}

// Grade 8 is the last one accepted and 9 the first to warn. 30 words give 11.7 - 3.79 = 7.91,
// rounded to 8; 33 words give 12.87 - 3.79 = 9.08, rounded to 9.
TEST_F(AnalyzeSiteBodyTest, ReadingGradeBoundary)
{
    // One sentence of one-syllable words: grade = round(0.39 x words - 3.79).
    const cSuggestionHeading eight = body(QStringLiteral("<p>%1</p>").arg(repeated(QStringLiteral("cat"), 30)));
    // The grade is the last item of the section, so back() finds it whatever the other checks
    // report.
    EXPECT_EQ(items(eight).back(), item(kOK, gradeOK(QStringLiteral("8"))));
    const cSuggestionHeading nine = body(QStringLiteral("<p>%1</p>").arg(repeated(QStringLiteral("cat"), 33)));
    EXPECT_EQ(items(nine).back(),
              item(kWarning, QStringLiteral("This webpage reads at a US grade 9 level. Simplifying the content on your "
                                            "website may help improve your search engine rankings and make it easier "
                                            "for your visitors to read your website.")));
}

TEST_F(AnalyzeSiteBodyTest, HTMLCheckCountsTidyErrorsAndWarnings)
{
    const cSuggestionHeading heading = body(fixture("tidy_errors.html"));
    const cSuggestion *check = find(heading, kHTMLStart);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->Type, kWarning);
    // The "discarding unexpected" warnings and the Info line do not count.
    EXPECT_EQ(check->Message,
              QStringLiteral("Your HTML contains '3' error(s) and '1' warning(s). This may affect your search engine "
                             "rankings by causing search engines to miss important content on your site."));
    // The vectors compare in order, so the findings must appear as listed, here by rising line
    // number. Each counted error or warning becomes one child, four in all, matching the 3 and 1
    // of the summary.
    const std::vector<Item> expected = {
        item(kWarning, QStringLiteral("line 5 column 17 - Error: <foo> is not recognized!")),
        item(kWarning, QStringLiteral("line 6 column 8 - Error: <bar> is not recognized!")),
        item(kWarning, QStringLiteral("line 7 column 10 - Error: <baz> is not recognized!")),
        item(kWarning, QStringLiteral("line 8 column 1 - Warning: <img> lacks \"alt\" attribute")),
    };
    EXPECT_EQ(children(*check), expected);
}

// Silence means no item at all, not a summary with zero counts.
TEST_F(AnalyzeSiteBodyTest, HTMLCheckStaysSilentWhenNothingCounts)
{
    // Tidy reports a warning of a kind that does not count: there is nothing to tell the user.
    EXPECT_FALSE(has(body(fixture("tidy_dropped_only.html")), kHTMLStart));
    // HTML5 elements are known elements.
    EXPECT_FALSE(has(body(page(QStringLiteral("<header><nav>n</nav></header><article><section><p><mark>m</mark> "
                                              "<time>t</time></p></section></article><footer>f</footer>"))),
                     kHTMLStart));
}
