// The cleaning and counting scans of TextStatistics against the global pattern replaces they stand
// for, on generated texts that mix the characters every step looks at.
#include <analysis/TextStatistics.h>
#include <foundation/StringFunctions.h>
#include <platform/RegEx.h>
#include <platform/text.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <random>

namespace {

QString patternReplace(const QString &pattern, const QString &replacement, const QString &subject)
{
    static std::map<QString, platform::RegEx> compiled;
    platform::RegEx &re = compiled.try_emplace(pattern, pattern).first->second;
    re.Options().ReplaceAllMatches = true;
    re.SetReplacementPattern(replacement);
    return re.Replace(subject);
}

// The cleaning as a chain of global replaces.
QString referenceClean(const QString &text)
{
    QString result = text;
    for (const char *tag : {"li", "p", "h1", "h2", "h3", "h4", "h5", "h6", "dd"})
        result = platform::ReplaceAll(result, QStringLiteral("</") + QLatin1String(tag) + QLatin1Char('>'),
                                      QStringLiteral("."));
    result = StringFunctions::StripHTMLTags(result, true);
    result = patternReplace(QStringLiteral("[,:;()-]"), QStringLiteral(" "), result);
    result = patternReplace(QStringLiteral(R"([\.!?])"), QStringLiteral("."), result);
    result = platform::Trim(result);
    if (!result.endsWith(QLatin1Char('.')))
        result.append(QLatin1Char('.'));
    result = patternReplace(QStringLiteral("[ ]*(\\n|\\r\\n|\\r)[ ]*"), QString(), result);
    result = patternReplace(QStringLiteral(R"(/([\.])[\. ]+/)"), QStringLiteral("\\1"), result);
    result = patternReplace(QStringLiteral(R"([ ]*([\.]))"), QStringLiteral("\\1 "), result);
    result = platform::Trim(result);
    result = patternReplace(QStringLiteral("[ ]+"), QStringLiteral(" "), result);
    return result;
}

int referenceSentences(const QString &text)
{
    return std::max(1, platform::Len(patternReplace(QStringLiteral(R"([^\.!?])"), QString(), text)));
}

int referenceWords(const QString &text)
{
    return platform::Len(patternReplace(QStringLiteral("[^ ]"), QString(), text)) + 1;
}

// Texts built from pieces that each step treats specially: closing tags in both cases and near
// misses, slashes around periods, runs of spaces, line ends, references, punctuation, non-ASCII
// letters, a surrogate pair and lone surrogates.
QStringList generatedTexts(int count)
{
    const QStringList pieces = {
        QStringLiteral("word"), QStringLiteral("Cat"), QStringLiteral(" "), QStringLiteral("  "),
        QStringLiteral("."), QStringLiteral(".."), QStringLiteral("/"), QStringLiteral("/."),
        QStringLiteral("./"), QStringLiteral("/. ./"), QStringLiteral("!"), QStringLiteral("?"),
        QStringLiteral(","), QStringLiteral(":"), QStringLiteral(";"), QStringLiteral("("),
        QStringLiteral(")"), QStringLiteral("-"), QStringLiteral("\r"), QStringLiteral("\n"),
        QStringLiteral("\r\n"), QStringLiteral("\t"), QStringLiteral("</p>"), QStringLiteral("</P>"),
        QStringLiteral("</li>"), QStringLiteral("</LI>"), QStringLiteral("</dd>"), QStringLiteral("</h3>"),
        QStringLiteral("</h7>"), QStringLiteral("</pre>"), QStringLiteral("</"), QStringLiteral("<"),
        QStringLiteral(">"), QStringLiteral("<b>"), QStringLiteral("&amp;"), QStringLiteral("&nbsp;"),
        QStringLiteral("caf\u00e9"), QStringLiteral("\u00a0"), QString::fromUtf8("\xF0\x9F\x98\x80"),
        QString(QChar(0xD800)), QString(QChar(0xDC00)), QStringLiteral("<script>x</script>"),
    };
    std::mt19937 random(20261219);
    std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QString text;
        for (int n = length(random); n > 0; --n)
            text += pieces.at(pick(random));
        texts << text;
    }
    return texts;
}

TEST(TextStatisticsScanTest, CleaningAndCountsMatchThePatterns)
{
    TextStatistics stats;
    for (const QString &text : generatedTexts(3000)) {
        SCOPED_TRACE(text.toUtf8().toPercentEncoding().constData());
        const QString cleaned = stats.clean_text(text);
        ASSERT_EQ(cleaned, referenceClean(text));
        // Counts on raw texts too: callers may hand them anything.
        for (const QString &counted : {text, cleaned}) {
            ASSERT_EQ(stats.sentence_count(counted), referenceSentences(counted));
            ASSERT_EQ(stats.word_count(counted), referenceWords(counted));
        }
    }
}

// The scores clean their text, and their averages clean that result again, which mostly changes
// nothing and is then skipped: texts that are clean or nearly so, at every edge of that test.
TEST(TextStatisticsScanTest, CleaningACleanedTextMatchesThePatterns)
{
    QStringList texts = {
        QStringLiteral("a."), QStringLiteral("."), QStringLiteral("a. b."), QStringLiteral("a.b."),
        QStringLiteral("a .b."), QStringLiteral("a  b."), QStringLiteral("a. b. "), QStringLiteral(" a. b."),
        QStringLiteral("a.  b."), QStringLiteral("a. . b."), QStringLiteral(".. a."), QStringLiteral("x/. y."),
        QStringLiteral("x/. ./ y."), QStringLiteral("x /.y/ z."), QStringLiteral("x/a. y."), QStringLiteral("a/ . b."),
        QStringLiteral("a. . b."), QStringLiteral("a. . . b."), QStringLiteral("a. .b."), QStringLiteral(". . a."),
        QStringLiteral("x . y."), QStringLiteral("a.. b."), QStringLiteral("a. .."), QStringLiteral("a. . "),
        QStringLiteral("a. .  b."), QStringLiteral("3.14 a."), QStringLiteral("a\u00a0b."), QStringLiteral("\u00a0a."), QStringLiteral("a.\u00a0"),
        QStringLiteral("a.\u00a0b."), QStringLiteral("a\vb."), QStringLiteral("\va."), QStringLiteral("a&b."),
        QStringLiteral("a &amp; b."), QStringLiteral("a <b."), QStringLiteral("a</p> b."), QStringLiteral("a-b."),
        QStringLiteral("a? b."), QStringLiteral("a\tb."), QStringLiteral("a\nb."), QStringLiteral("a"),
        QStringLiteral(""), QStringLiteral(" "), QStringLiteral("caf\u00e9. M\u00fcller."),
        QString::fromUtf8("\xF0\x9F\x98\x80. a."), QString(QChar(0xD800)) + QStringLiteral(". a."),
    };
    for (const QString &text : generatedTexts(3000))
        texts << referenceClean(text);
    TextStatistics stats;
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toUtf8().toPercentEncoding().constData());
        ASSERT_EQ(stats.clean_text(text), referenceClean(text));
    }
}

// Syllable counts are remembered per thread across objects: a changed problem-word list of one
// object must neither leak into another nor be hidden by a remembered count.
TEST(TextStatisticsScanTest, RememberedSyllablesKeepEachObjectsProblemWords)
{
    TextStatistics first;
    EXPECT_EQ(first.syllable_count(QStringLiteral("table")), 2);
    first.arrProblemWords.Value(QStringLiteral("table"), 5);
    EXPECT_EQ(first.syllable_count(QStringLiteral("Table.")), 5);
    TextStatistics second;
    EXPECT_EQ(second.syllable_count(QStringLiteral("table")), 2);

    // The same through the averages, whose counts by piece are shared while the list is unchanged.
    EXPECT_DOUBLE_EQ(second.average_syllables_per_word(QStringLiteral("table table")), 2.0);
    EXPECT_DOUBLE_EQ(first.average_syllables_per_word(QStringLiteral("table table")), 5.0);
    EXPECT_EQ(first.words_with_three_syllables(QStringLiteral("table"), true), 1);
    EXPECT_DOUBLE_EQ(second.average_syllables_per_word(QStringLiteral("table table")), 2.0);
    first.arrProblemWords.Remove(QStringLiteral("table"));
    EXPECT_DOUBLE_EQ(first.average_syllables_per_word(QStringLiteral("table table")), 2.0);
}

} // namespace
