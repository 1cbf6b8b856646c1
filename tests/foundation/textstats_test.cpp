#include <foundation/StringFunctions.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

platform::Dictionary words(std::initializer_list<const char *> keys)
{
    platform::Dictionary dictionary;
    for (const char *key : keys)
        dictionary.Value(QString::fromUtf8(key), 0);
    return dictionary;
}

// Puts a stop-word list in place for one test and restores the previous one.
class StopwordsScope
{
public:
    explicit StopwordsScope(std::shared_ptr<platform::Dictionary> list)
        : m_saved(StringFunctions::Stopwords)
    {
        StringFunctions::Stopwords = std::move(list);
    }
    ~StopwordsScope() { StringFunctions::Stopwords = m_saved; }

private:
    std::shared_ptr<platform::Dictionary> m_saved;
};

} // namespace

TEST(WordCount, CountsRunsOfWordCharacters)
{
    struct Row
    {
        QString text;
        int words;
    };
    const Row rows[] = {
        {QStringLiteral("Hello, world! Hello-again 2015"), 5},
        {QStringLiteral("e-mail"), 2},
        {QStringLiteral("don't"), 2},
        {QString(), 0},
        {QStringLiteral("  \r\n\t.,;  "), 0},
        {QStringLiteral("a_b c"), 2},
        {QStringLiteral("x"), 1},
        // Non-ASCII letters belong to their word.
        {QStringLiteral("Müller café naïve"), 3},
        {QStringLiteral("Грамматика и слова"), 3},
        // Bytes that were not UTF-8 arrive as U+FFFD and only separate words.
        {QString::fromUtf8("ab\xff\xfe" "cd"), 2},
        // A lone surrogate (broken UTF-16) separates words too instead of failing the count.
        {QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("cd"), 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(StringFunctions::GetWordCount(row.text), row.words);
    }
}

TEST(WordCount, SplitWordsGivesTheWordsThatAreCounted)
{
    const QString text = QStringLiteral("Müller's café, e-mail x_y 42 Müller's");
    const std::optional<QStringList> split = StringFunctions::SplitWords(text);
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(*split, (QStringList{QStringLiteral("Müller"), QStringLiteral("s"), QStringLiteral("café"),
                                   QStringLiteral("e"), QStringLiteral("mail"), QStringLiteral("x_y"),
                                   QStringLiteral("42"), QStringLiteral("Müller"), QStringLiteral("s")}));
    EXPECT_EQ(split->size(), StringFunctions::GetWordCount(text));
    EXPECT_EQ(StringFunctions::SplitWords(QString()), QStringList());
}

TEST(WordCount, WordsOfAListKeepTheirSpellingAndRepeat)
{
    const platform::Dictionary stop = words({"the", "of"});
    QStringList found{QStringLiteral("stale")};
    EXPECT_EQ(StringFunctions::CountWordsInString(QStringLiteral("The cat and the dog"), &stop, found), 2);
    EXPECT_EQ(found, (QStringList{QStringLiteral("The"), QStringLiteral("the")}));

    found = QStringList{QStringLiteral("stale")};
    EXPECT_EQ(StringFunctions::CountWordsInString(QString(), &stop, found), 0);
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(StringFunctions::CountWordsInString(QStringLiteral("the"), nullptr, found), 0);
}

TEST(WordDensity, CountsIgnoringCaseAndSkipsStopWordsOnRequest)
{
    auto stop = std::make_shared<platform::Dictionary>(words({"the"}));
    StopwordsScope scope(stop);

    const auto density = StringFunctions::WordDensity(QStringLiteral("SEO seo Seo tips"), false);
    ASSERT_TRUE(density.has_value());
    EXPECT_EQ(density->Count(), 2);
    EXPECT_EQ(density->Key(0), QStringLiteral("SEO"));
    EXPECT_EQ(density->Value(QStringLiteral("seo")).toInt(), 3);
    EXPECT_EQ(density->Value(QStringLiteral("tips")).toInt(), 1);

    const auto skipping = StringFunctions::WordDensity(QStringLiteral("The tips the"), true);
    ASSERT_TRUE(skipping.has_value());
    EXPECT_EQ(skipping->Keys(), QStringList{QStringLiteral("tips")});
    const auto keeping = StringFunctions::WordDensity(QStringLiteral("The tips the"), false);
    EXPECT_EQ(keeping->Value(QStringLiteral("THE")).toInt(), 2);

    const auto empty = StringFunctions::WordDensity(QString(), true);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST(WordDensity, PutsAnEmptyStopWordListInPlaceWhenThereIsNone)
{
    StopwordsScope scope(nullptr);
    const auto density = StringFunctions::WordDensity(QStringLiteral("a b"), true);
    ASSERT_TRUE(density.has_value());
    EXPECT_EQ(density->Count(), 2);
    ASSERT_NE(StringFunctions::Stopwords, nullptr);
    EXPECT_TRUE(StringFunctions::Stopwords->isEmpty());
}

TEST(WordDensity, SortByCountAscendingWithMinimum)
{
    platform::Dictionary counts;
    counts.Value(QStringLiteral("five"), 5);
    counts.Value(QStringLiteral("one"), 1);
    counts.Value(QStringLiteral("three"), 3);
    counts.Value(QStringLiteral("twoA"), 2);
    counts.Value(QStringLiteral("twoB"), 2);

    const QStringList all{QStringLiteral("one"), QStringLiteral("twoA"), QStringLiteral("twoB"), QStringLiteral("three"),
                          QStringLiteral("five")};
    EXPECT_EQ(StringFunctions::WordDensitySortByCount(counts, 0), all);
    EXPECT_EQ(StringFunctions::WordDensitySortByCount(counts, 1), all);
    EXPECT_EQ(StringFunctions::WordDensitySortByCount(counts, 2), all.mid(1));
    EXPECT_EQ(StringFunctions::WordDensitySortByCount(counts, 6), QStringList());
    EXPECT_EQ(StringFunctions::WordDensitySortByCount(platform::Dictionary(), 0), QStringList());
}

TEST(Phrases, CountedAfterASpaceWithSeparatorsDeleted)
{
    const QString text = QStringLiteral("seo tools, SEO-tools and seotools");
    struct Row
    {
        std::initializer_list<const char *> keys;
        int count;
        QStringList found;
    };
    const Row rows[] = {
        {{"seo tools"}, 1, {QStringLiteral(" seo tools")}},
        {{"seo"}, 3, {QStringLiteral(" seo")}},
        {{"tools", "nothing", "and"}, 2, {QStringLiteral(" tools"), QStringLiteral(" and")}},
    };
    for (const Row &row : rows) {
        const platform::Dictionary phrases = words(row.keys);
        QStringList found{QStringLiteral("kept")};
        EXPECT_EQ(StringFunctions::CountPhrasesInString(text, &phrases, QStringLiteral("-,"), found), row.count);
        EXPECT_EQ(found, QStringList{QStringLiteral("kept")} + row.found);
    }

    const platform::Dictionary seo = words({"seo"});
    QStringList found;
    // Without separators "SEO-tools" still begins after a space; a phrase after a tab or line end is missed.
    EXPECT_EQ(StringFunctions::CountPhrasesInString(QStringLiteral("SEO-tools\tseo\nseo"), &seo, QString(), found), 1);
    // Occurrences do not overlap.
    const platform::Dictionary aa = words({"a a"});
    EXPECT_EQ(StringFunctions::CountPhrasesInString(QStringLiteral("a a a a"), &aa, QString(), found), 2);
    found.clear();
    EXPECT_EQ(StringFunctions::CountPhrasesInString(QString(), &seo, QString(), found), 0);
    EXPECT_EQ(StringFunctions::CountPhrasesInString(QStringLiteral("seo"), nullptr, QString(), found), 0);
    EXPECT_TRUE(found.isEmpty());
}

TEST(CharacterSets, RemoveAndCountIgnoringCase)
{
    EXPECT_EQ(StringFunctions::RemoveOnlyCharset(QStringLiteral("a-b-c"), QStringLiteral("-")), QStringLiteral("abc"));
    EXPECT_EQ(StringFunctions::RemoveOnlyCharset(QStringLiteral("a-b-c"), QString()), QStringLiteral("a-b-c"));
    EXPECT_EQ(StringFunctions::RemoveOnlyCharset(QStringLiteral("AbaB--"), QStringLiteral("a-")), QStringLiteral("bB"));
    EXPECT_EQ(StringFunctions::RemoveOnlyCharset(QString(), QStringLiteral("a")), QString());
    const QString emoji = QString::fromUtf8("x\xF0\x9F\x98\x80y\xF0\x9F\x98\x81");
    EXPECT_EQ(StringFunctions::RemoveOnlyCharset(emoji, QString::fromUtf8("\xF0\x9F\x98\x80")),
              QString::fromUtf8("xy\xF0\x9F\x98\x81"));

    EXPECT_EQ(StringFunctions::CountSet(QStringLiteral("Hello!! World?"), QStringLiteral("!?")), 3);
    EXPECT_EQ(StringFunctions::CountSet(QStringLiteral("aAa"), QStringLiteral("a")), 3);
    EXPECT_EQ(StringFunctions::CountSet(QStringLiteral("aAa"), QStringLiteral("aa")), 6);
    EXPECT_EQ(StringFunctions::CountSet(QStringLiteral("abc"), QString()), 0);
    EXPECT_EQ(StringFunctions::CountSet(QString(), QStringLiteral("!")), 0);
}

TEST(StripHTMLTags, PageWithHeadTitleAndBody)
{
    const QString page = QStringLiteral("<html><head><title>My Page</title>\n<style>p{color:red}</style></head>\r\n"
                                        "<body><p>Hello&nbsp;world</p>\t<script>var a = 1 < 2;</script>"
                                        "<!-- note --><p>&#160;x &amp;&copy;</p></body></html>");
    EXPECT_EQ(StringFunctions::StripHTMLTags(page, false),
              QStringLiteral("My Page   Hello world   &#160;x      "));
    // Tags only: the head's text stays where it stood, line ends become spaces, tabs vanish.
    EXPECT_EQ(StringFunctions::StripHTMLTags(page, true),
              QStringLiteral("   My Page      Hello world   &#160;x      "));
}

TEST(StripHTMLTags, EdgeCases)
{
    struct Row
    {
        QString html;
        bool tagsOnly;
        QString text;
    };
    const Row rows[] = {
        {QString(), false, QStringLiteral(" ")},
        {QString(), true, QString()},
        // No "<body": nothing is cut and the title's text stands twice.
        {QStringLiteral("<title>T</title>x"), false, QStringLiteral("T  T x")},
        {QStringLiteral("<TITLE lang=en>T</Title><BODY>b</body>"), false, QStringLiteral("T  b ")},
        // Unclosed pieces: text from an unclosed "<" stays, an unclosed script is not removed.
        {QStringLiteral("a < b"), true, QStringLiteral("a < b")},
        {QStringLiteral("a <script>b"), true, QStringLiteral("a  b")},
        {QStringLiteral("<title>never closed<body>x"), false, QStringLiteral("  x")},
        // A comment ends at the first ">" inside it.
        {QStringLiteral("a<!-- x > y -->b"), true, QStringLiteral("a  y -->b")},
        // Removals are searched in the original text, not in the joined result.
        {QStringLiteral("<scr<script>a</script>ipt>b</script>c"), true, QStringLiteral(" b c")},
        {QStringLiteral("&a; &ab; &abcdefghij; &abcdefghijk; &AMP; &#38;"), true,
         QStringLiteral("&a;     &abcdefghijk;   &#38;")},
        {QStringLiteral("a\r\nb\rc\nd\r\t\ne\t"), true, QStringLiteral("a b c d  e")},
        {QString::fromUtf8("<p>\xff\xfe</p>"), true, QString::fromUtf8(" \xef\xbf\xbd\xef\xbf\xbd ")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.html.toStdString());
        EXPECT_EQ(StringFunctions::StripHTMLTags(row.html, row.tagsOnly), row.text);
    }
}

namespace {

// The plain-text steps written as the regular expressions they stand for: the reference the scans
// must agree with.
QString stripWithPatterns(const QString &html, bool tagsOnly)
{
    const auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;
    QString text = html;
    if (!tagsOnly) {
        const QRegularExpressionMatch title = QRegularExpression(QStringLiteral("<title.*?>(.*?)</title>"), options).match(text);
        const qsizetype body = text.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
        if (body >= 0)
            text = text.mid(body);
        text = (title.hasMatch() ? title.captured(1) : QString()) + QLatin1Char(' ') + text;
    }
    text.replace(QRegularExpression(QStringLiteral("<script.*?>.*?</script>"), options), QString());
    text.replace(QRegularExpression(QStringLiteral("<style.*?>.*?</style>"), options), QString());
    text.replace(QRegularExpression(QStringLiteral("&[a-z]{2,10};"), options), QStringLiteral(" "));
    text.replace(QRegularExpression(QStringLiteral("<.*?>"), options), QStringLiteral(" "));
    text.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral(" "));
    text.remove(QLatin1Char('\t'));
    return text;
}

} // namespace

TEST(StripHTMLTags, ScansAgreeWithThePatternsOnRandomMarkup)
{
    const char *const pieces[] = {"<", ">", "<title", "<TITLE>", "</title>", "</TiTlE>", "<body", "<BODY>",
                                  "<script", "<Script>", "</script>", "</SCRIPT>", "<style", "<style>", "</style>",
                                  "x", "Word", " ", "\r", "\n", "\r\n", "\t", "&amp;", "&nbsp", ";", "&#160;",
                                  "<!--", "-->", "=", "\"", "\xc3\xa9"};
    constexpr int pieceCount = int(std::size(pieces));
    QRandomGenerator random(20261219);
    for (int round = 0; round < 1500; ++round) {
        QString html;
        const int length = random.bounded(1, 30);
        for (int i = 0; i < length; ++i)
            html += QString::fromUtf8(pieces[random.bounded(pieceCount)]);
        for (const bool tagsOnly : {false, true}) {
            SCOPED_TRACE(testing::Message() << "tagsOnly " << tagsOnly << " html '" << html.toStdString() << "'");
            ASSERT_EQ(StringFunctions::StripHTMLTags(html, tagsOnly), stripWithPatterns(html, tagsOnly));
        }
    }
}

TEST(StripHTMLTags, UnclosedTagsOnALargePageStayLinear)
{
    // As lazy dot-all patterns each of these pages costs a scan to the end per tag: hours, not
    // milliseconds, at this size.
    const QString tags = QStringLiteral("<p>a</p>").repeated(60000);
    const QString pages[] = {
        QStringLiteral("<title>") + tags,
        QStringLiteral("<body><script>") + tags,
        QStringLiteral("<body><style x>") + tags,
        QStringLiteral("<body>") + QStringLiteral("a < b ").repeated(80000),
    };
    for (const QString &page : pages) {
        const QString text = StringFunctions::StripHTMLTags(page, false);
        EXPECT_GT(text.size(), 0);
    }
    EXPECT_EQ(StringFunctions::GetWordCount(tags), 60000 * 3);
}
