// The syllable count's scan against the pattern rules it replaced: every word of the documentation
// trees the benchmarks use, words built to meet each rule at its edges, and words with the
// characters the scan leaves to the patterns.
#include <analysis/TextStatistics.h>
#include <platform/RegEx.h>
#include <platform/text.h>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <map>
#include <random>
#include <set>

namespace {

platform::RegEx &pattern(const QString &text)
{
    static std::map<QString, platform::RegEx> compiled;
    return compiled.try_emplace(text, text).first->second;
}

int matches(const QString &re, const QString &subject)
{
    platform::RegEx &compiled = pattern(re);
    int count = 0;
    int position = 0;
    while (position <= subject.size()) {
        const platform::RegExMatch match = compiled.Search(subject, position);
        if (match.isNull())
            break;
        ++count;
        position = match.SubExpressionStartB(0) + std::max(match.SubExpressionLength(0), 1);
    }
    return count;
}

// The count as the patterns gave it, before the scan: lower case, the final period off, the
// problem words, then the rule patterns.
int referenceSyllables(const QString &word)
{
    QString w = platform::Lowercase(word);
    if (w.endsWith(QLatin1Char('.')))
        w.chop(1);
    static const std::map<QString, int> problems = {
        {QStringLiteral("simile"), 3}, {QStringLiteral("forever"), 3},
        {QStringLiteral("shoreline"), 2}, {QStringLiteral("resources"), 3}};
    if (const auto fixed = problems.find(w); fixed != problems.end())
        return fixed->second;

    int count = 0;
    platform::RegEx &affixes = pattern(QStringLiteral("^un|^fore|ly$|less$|ful$|ers$|ings$"));
    int position = 0;
    for (;;) {
        const platform::RegExMatch match = affixes.Search(w, position);
        if (match.isNull())
            break;
        ++count;
        const int start = match.SubExpressionStartB(0);
        w = w.left(start) + w.mid(start + match.SubExpressionLength(0));
        position = start;
        if (position > w.size())
            break;
    }
    platform::RegEx &is = pattern(QStringLiteral("[^a-z]is"));
    is.Options().ReplaceAllMatches = true;
    is.SetReplacementPattern(QString());
    w = is.Replace(w);
    count += matches(QStringLiteral("[aeiouy]+"), w);
    for (const char *sub : {"cial", "tia", "cius", "cious", "giu", "ion", "iou", "sia$", "[^aeiuoyt]{2,}ed$", ".ely$",
                            "[cg]h?e[rsd]?$", "rved?$", "[aeiouy][dt]es?$", "[aeiouy][^aeiouydt]e[sd]?$",
                            "^[dr]e[aeiou][^aeiou]+$", "[aeiouy]rse$"})
        count -= matches(QLatin1String(sub), w);
    for (const char *add : {"ia", "riet", "dien", "iu", "io", "ii", "[aeiouym]bl$", "[aeiou]{3}", "^mc", "ism$",
                            R"(([^aeiouy])\1l$)", "[^l]lien", "^coa[dglx].", "[^gq]ua[^auieo]", "dnt$", "uity$",
                            "ie(r|st)$"})
        count += matches(QLatin1String(add), w);
    return count == 0 ? 1 : count;
}

// Every piece of every page's cleaned text, as the scores split it.
std::set<QString> wordsOfTree(const QString &root, TextStatistics &stats)
{
    std::set<QString> words;
    QDirIterator it(root, {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString cleaned = stats.clean_text(QString::fromUtf8(file.readAll()));
        for (const QString &piece : cleaned.split(QLatin1Char(' ')))
            words.insert(piece);
    }
    return words;
}

void expectSameCounts(const std::set<QString> &words)
{
    TextStatistics stats;
    int differ = 0;
    for (const QString &word : words) {
        const int expected = referenceSyllables(word);
        const int got = stats.syllable_count(word);
        if (got != expected && ++differ <= 20)
            ADD_FAILURE() << "\"" << word.toStdString() << "\": scan " << got << ", patterns " << expected;
    }
    EXPECT_EQ(differ, 0) << "of " << words.size() << " words";
}

TEST(SyllableScanTest, EveryWordOfTheDocumentationTreesCountsAsThePatternsCount)
{
    TextStatistics stats;
    std::set<QString> words;
    int trees = 0;
    for (const char *root : {"/usr/share/doc/postgresql-doc-15/html", "/usr/share/doc/libstdc++-12-doc",
                             "/usr/share/doc/python3.11/html"}) {
        const std::set<QString> tree = wordsOfTree(QLatin1String(root), stats);
        trees += tree.empty() ? 0 : 1;
        words.insert(tree.begin(), tree.end());
    }
    if (trees == 0)
        GTEST_SKIP() << "no documentation trees (packages postgresql-doc-15, libstdc++-12-doc)";
    expectSameCounts(words);
}

// Each rule met, just missed and met twice, with letters in both cases, signs around it, and the
// characters the scan hands to the patterns (non-ASCII, the Kelvin sign and long s that caseless
// classes take in, line ends, lone surrogates).
std::set<QString> builtWords()
{
    const QStringList stems = {
        "unununfore", "foreun", "unly", "ly", "less", "ful", "ers", "ings", "lessly", "fulness", "-is", "xis", "iis",
        "9is", "cial", "tiatia", "cious", "giu", "ionion", "iou", "sia", "rsia", "stred", "ttred", "ed", "bed", "lely",
        "ely", "che", "ges", "cher", "ghed", "hes", "rve", "rved", "aded", "otes", "ate", "oxes", "ites", "dea",
        "reap", "deaux", "reapy", "ea", "verse", "rse", "ia", "riet", "dien", "iu", "io", "iii", "iiii", "able",
        "mbl", "bl", "aeiou", "aaaaaa", "mc", "mcmc", "ism", "ttl", "aal", "--l", "lien", "llien", "alienlien",
        "coadx", "coad", "coal", "quay", "guay", "xuabua", "uae", "dnt", "uity", "ier", "iest", "ies", "simile",
        "Simile.", "forever", "a.", "", ".", "..", "UNDERSTAND", "AbLe", "ALIEN", "X",
        "caf\u00e9", "\u212Aelvin", "\u017Fis", "is\u017F", "line\nend", "ed\n", "\rly", "ly\r\n",
        QString(QChar(0xD800)) + "is", "ab" + QString(QChar(0xDC00)),
        QString::fromUtf8("\xF0\x9F\x98\x80") + "ed", "\t", "a\tb",
    };
    std::set<QString> words(stems.begin(), stems.end());
    // Pairs of stems, so that each rule's edges meet the others'.
    for (const QString &a : stems)
        for (const QString &b : stems)
            words.insert(a + b);
    // Random words of the letters and signs the rules name.
    const QString letters = QStringLiteral("aeiouydtrsgclhbmnqxEDTLY-1.");
    std::mt19937 random(20261219);
    std::uniform_int_distribution<qsizetype> pick(0, letters.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int i = 0; i < 100000; ++i) {
        QString word;
        for (int n = length(random); n > 0; --n)
            word += letters.at(pick(random));
        words.insert(word);
    }
    return words;
}

TEST(SyllableScanTest, BuiltWordsCountAsThePatternsCount)
{
    expectSameCounts(builtWords());
}

// The averages count each new piece straight from its ASCII bytes while the problem words are the
// built-in ones; with any other list every piece goes through syllable_count. With a list that adds
// only a word no cleaned text holds, both give the same figures for every page of the PostgreSQL
// documentation and for the built words.
TEST(SyllableScanTest, PagesCountTheSameWithTheBuiltInAndAnEquivalentList)
{
    TextStatistics builtIn;
    TextStatistics listed;
    listed.arrProblemWords.Value(QStringLiteral("never-in-a-cleaned-text"), 9);
    int pages = 0;
    {
        QDirIterator it(QStringLiteral("/usr/share/doc/postgresql-doc-15/html"), {QStringLiteral("*.html")}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString page = QString::fromUtf8(file.readAll());
            const QString cleaned = builtIn.clean_text(page);
            ASSERT_EQ(builtIn.average_syllables_per_word(cleaned), listed.average_syllables_per_word(cleaned))
                << file.fileName().toStdString();
            ASSERT_EQ(builtIn.words_with_three_syllables(cleaned, false), listed.words_with_three_syllables(cleaned, false))
                << file.fileName().toStdString();
            ++pages;
        }
    }
    // Pieces built to meet each rule at its edges, alone and beside a word that the cleaning keeps.
    for (const QString &word : builtWords()) {
        for (const QString &text : {word, word + QStringLiteral(" Simile. x")}) {
            ASSERT_EQ(builtIn.average_syllables_per_word(text), listed.average_syllables_per_word(text))
                << text.toUtf8().toPercentEncoding().constData();
            ASSERT_EQ(builtIn.words_with_three_syllables(text, true), listed.words_with_three_syllables(text, true))
                << text.toUtf8().toPercentEncoding().constData();
        }
    }
    if (pages == 0)
        GTEST_SKIP() << "no PostgreSQL documentation (package postgresql-doc-15)";
}

} // namespace
