// The page run over many pages gives each page the result that a page run of its own gives.
#include "AdvisorSiteFixture.h"
#include "SiteProjectFixture.h"

#include <analysis/AnalyzeSite.h>

#include <QStringList>

namespace {

// A whole result as text: headings, types, messages and children, in order.
QString dump(const cSuggestionCollection &result)
{
    QStringList lines;
    for (const cSuggestionHeading &heading : result.Headings) {
        lines << QStringLiteral("# ") + heading.Heading;
        for (const cSuggestion &item : heading.Items) {
            lines << QString::number(item.Type) + QLatin1Char(' ') + item.Message;
            for (const cSuggestion &child : item.Items)
                lines << QStringLiteral("  ") + QString::number(child.Type) + QLatin1Char(' ') + child.Message;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

class AdvisorPagesTest : public SiteProjectFixture
{
protected:
    void SetUp() override
    {
        SiteProjectFixture::SetUp();
        m_savedStopwords = StringFunctions::Stopwords;
        m_savedSwearWords = mAnalyze::swearWords;
        auto stopwords = std::make_shared<platform::Dictionary>();
        for (const char *word : {"the", "a", "of", "and", "to", "in"})
            stopwords->Value(QString::fromLatin1(word), QString());
        StringFunctions::Stopwords = stopwords;
        auto swearWords = std::make_shared<platform::Dictionary>();
        swearWords->Value(QStringLiteral("darn"), QString());
        mAnalyze::swearWords = swearWords;
    }
    void TearDown() override
    {
        StringFunctions::Stopwords = m_savedStopwords;
        mAnalyze::swearWords = m_savedSwearWords;
        SiteProjectFixture::TearDown();
    }

    // The fixture site, the advisor's Tidy fixtures and pages that differ in what the content rule
    // judges (address, offensive words, length, reading grade, markup faults), linking to each other.
    QList<qint64> buildSite()
    {
        copyFixtureSite(QStringLiteral("basic"));
        for (const char *name : {"tidy_errors.html", "tidy_dropped_only.html", "tidy_nested_links.html"})
            writePage(QString::fromLatin1(name), readFile(QStringLiteral(ORVANTA_FIXTURES "/advisor/") + QLatin1String(name)));
        for (int i = 0; i < 40; ++i) {
            QByteArray body;
            for (int j = 0; j <= i * 7; ++j)
                body += (j % 3 == 0 ? "Extraordinarily complicated sentences are unavoidable here. " : "A cat sat. ");
            const QByteArray page = "<html><head><title>Page " + QByteArray::number(i)
                + " of the generated part of the site</title><meta name=\"keywords\" content=\"cat, page "
                + QByteArray::number(i % 5) + "\"></head><body><h1>Cat page</h1>"
                + (i % 4 == 0 ? "<address>Here</address>" : "") + (i % 6 == 0 ? "<p>darn</p>" : "")
                + (i % 3 == 0 ? "<p><b>unclosed <foo>tag</p>" : "") + "<p>" + body + "</p><a href=\"gen"
                + QByteArray::number((i + 1) % 40) + ".html\">next cat page</a><img src=\"x.png\"></body></html>";
            writePage(QStringLiteral("gen%1.html").arg(i), page);
        }
        indexSite();
        QList<qint64> ids;
        std::unique_ptr<platform::RecordSet> rs = m_db->SQLSelect(QStringLiteral("SELECT urlid FROM ourWebsite ORDER BY urlid"));
        for (; rs && !rs->Eof(); rs->MoveNext())
            ids << rs->IdxField(1).Int64Value();
        return ids;
    }

    std::shared_ptr<platform::Dictionary> m_savedStopwords;
    std::shared_ptr<platform::Dictionary> m_savedSwearWords;
};

TEST_F(AdvisorPagesTest, EveryPageGetsThePageRunsResultInOrder)
{
    QList<qint64> ids = buildSite();
    ASSERT_GE(ids.size(), 45);
    ids << ids.front() << ids.at(3) << ids.at(3); // a page asked for again, twice in a row
    // Tidy's checks of this page running at once on several threads used to differ from one on its own.
    const QStringList nested = rows(QStringLiteral("SELECT urlid FROM ourWebsite WHERE url LIKE ?"),
                                    {QStringLiteral("%tidy_nested_links.html")});
    ASSERT_EQ(nested.size(), 1);
    for (int i = 0; i < 30; ++i)
        ids << nested.front().toLongLong();

    QStringList onePageAtATime;
    AnalyzeSite single;
    single.Finished = [&](AnalyzeSite &sender, const std::vector<SiteSuggestion> &) {
        onePageAtATime << dump(*sender.allSuggestions);
    };
    for (const qint64 id : ids)
        single.Analyze(id, m_db.get());

    QStringList together;
    AnalyzeSite many;
    many.Finished = [&](AnalyzeSite &sender, const std::vector<SiteSuggestion> &suggestions) {
        EXPECT_TRUE(suggestions.empty());
        together << dump(*sender.allSuggestions);
    };
    many.AnalyzePages(ids, m_db.get());

    ASSERT_EQ(together.size(), onePageAtATime.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        EXPECT_EQ(together.at(i).toStdString(), onePageAtATime.at(i).toStdString()) << "page " << ids.at(i);
    // The site judged the content rule's parts both ways, so the comparison covers them.
    const QString all = onePageAtATime.join(QLatin1Char('\n'));
    for (const char *part : {"Your HTML contains '", "offensive words used are; darn", "reads at a US grade 1",
                             "Consider adding at least 250 words"})
        EXPECT_TRUE(all.contains(QLatin1String(part))) << part;
    EXPECT_TRUE(m_asked.empty()) << "the advisor showed a dialog";
}

// The helpers look offensive words up in a copy of the list the run began with, and the link rule
// keeps each anchor's stop words for the run: lists put in place during the run (as loading the
// word lists does) judge the later pages, as in page runs.
TEST_F(AdvisorPagesTest, WordListsReplacedDuringTheRunJudgeTheLaterPages)
{
    const QList<qint64> ids = buildSite();
    auto otherSwearWords = std::make_shared<platform::Dictionary>();
    otherSwearWords->Value(QStringLiteral("CAT"), QString());
    auto otherStopwords = std::make_shared<platform::Dictionary>();
    for (const char *word : {"next", "cat", "page"})
        otherStopwords->Value(QString::fromLatin1(word), QString());
    const std::shared_ptr<platform::Dictionary> firstSwearWords = mAnalyze::swearWords;
    const std::shared_ptr<platform::Dictionary> firstStopwords = StringFunctions::Stopwords;
    const qsizetype swapAt = ids.size() / 3;
    const qsizetype clearAt = 2 * ids.size() / 3;
    auto setListsFor = [&](qsizetype page) {
        mAnalyze::swearWords = page < swapAt ? firstSwearWords : page < clearAt ? otherSwearWords : nullptr;
        StringFunctions::Stopwords = page < swapAt ? firstStopwords : page < clearAt ? otherStopwords : nullptr;
    };

    QStringList expected;
    AnalyzeSite single;
    single.Finished = [&](AnalyzeSite &sender, const std::vector<SiteSuggestion> &) {
        expected << dump(*sender.allSuggestions);
    };
    for (qsizetype i = 0; i < ids.size(); ++i) {
        setListsFor(i);
        single.Analyze(ids.at(i), m_db.get());
    }

    setListsFor(0);
    QStringList actual;
    AnalyzeSite many;
    many.Finished = [&](AnalyzeSite &sender, const std::vector<SiteSuggestion> &) {
        actual << dump(*sender.allSuggestions);
        setListsFor(actual.size());
    };
    many.AnalyzePages(ids, m_db.get());
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        EXPECT_EQ(actual.at(i).toStdString(), expected.at(i).toStdString()) << "page " << i;
    const QString all = expected.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QLatin1String("offensive words used are; Cat")));
    EXPECT_TRUE(all.contains(QLatin1String("anchor text: next, cat, page"))) << "the other stop words judged no anchor";
}

// A rule set without the content rule never takes what was made ahead.
TEST_F(AdvisorPagesTest, ARunWithoutTheContentRuleMatchesToo)
{
    const QList<qint64> ids = buildSite();
    OneRuleAdvisor single(OneRuleAdvisor::Rule::Links);
    OneRuleAdvisor many(OneRuleAdvisor::Rule::Links);
    QStringList expected;
    QStringList actual;
    single.Finished = [&](AnalyzeSite &sender, const std::vector<SiteSuggestion> &) { expected << dump(*sender.allSuggestions); };
    many.Finished = [&](AnalyzeSite &sender, const std::vector<SiteSuggestion> &) { actual << dump(*sender.allSuggestions); };
    for (const qint64 id : ids)
        single.Analyze(id, m_db.get());
    many.AnalyzePages(ids, m_db.get());
    EXPECT_EQ(actual, expected);
}

} // namespace
