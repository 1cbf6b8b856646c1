// The character scans of StringFunctions against the forms they replaced: the named-reference
// pattern of StripHTMLTags and the code-point loop of RemoveOnlyCharset.
#include <foundation/StringFunctions.h>
#include <platform/RegEx.h>

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <random>

namespace {

QString referencesWithPattern(const QString &text)
{
    static platform::RegEx pattern = [] {
        platform::RegEx regex(QStringLiteral("&[a-z]{2,10};"));
        regex.Options().DotMatchAll = true;
        regex.Options().ReplaceAllMatches = true;
        regex.SetReplacementPattern(QStringLiteral(" "));
        return regex;
    }();
    return pattern.Replace(text);
}

QString removeByCodePoints(const QString &text, const QString &charSet)
{
    if (charSet.isEmpty() || text.isEmpty())
        return text;
    QSet<uint> removed;
    for (const uint c : charSet.toUcs4())
        removed.insert(QChar::toCaseFolded(c));
    QString result;
    for (const uint c : text.toUcs4()) {
        if (!removed.contains(QChar::toCaseFolded(c)))
            result.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1));
    }
    return result;
}

QString randomText(std::mt19937 &random, const QStringList &pieces, int maxPieces)
{
    std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
    QString text;
    for (int n = std::uniform_int_distribution<int>(0, maxPieces)(random); n > 0; --n)
        text += pieces.at(pick(random));
    return text;
}

// Letters the case-ignoring pattern engine may or may not take for "[a-z]": ASCII of both cases,
// the Kelvin sign, the long s, the dotted and dotless i, a-umlaut.
const QStringList referencePieces = {
    QStringLiteral("&"), QStringLiteral(";"), QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("amp"),
    QStringLiteral("NBSP"), QStringLiteral("abcdefghij"), QStringLiteral("k"), QStringLiteral("\u212A"),
    QStringLiteral("\u017F"), QStringLiteral("\u0130"), QStringLiteral("\u0131"), QStringLiteral("\u00e4"),
    QStringLiteral("#"), QStringLiteral("1"), QStringLiteral(" "), QStringLiteral("<p>"),
    QString(QChar(0xD800)), QString::fromUtf8("\xF0\x9F\x98\x80"),
};

TEST(StringScans, NamedReferencesMatchThePattern)
{
    std::mt19937 random(42);
    for (int round = 0; round < 4000; ++round) {
        const QString text = randomText(random, referencePieces, 24);
        SCOPED_TRACE(text.toUtf8().toPercentEncoding().constData());
        // Tags only, no line ends or tabs: the other steps leave such a text alone.
        const QString plain = QString(text).replace(QLatin1String("<p>"), QLatin1String(" "));
        ASSERT_EQ(StringFunctions::StripHTMLTags(text, true), referencesWithPattern(plain));
    }
}

TEST(StringScans, RemoveOnlyCharsetMatchesTheCodePointForm)
{
    const QStringList pieces = {
        QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("-"), QStringLiteral("."), QStringLiteral("k"),
        QStringLiteral("\u212A"), QStringLiteral("s"), QStringLiteral("\u017F"), QStringLiteral("\u00df"),
        QStringLiteral("\u00c4"), QStringLiteral("\u00e4"), QString(QChar(0xD800)), QString(QChar(0xDC00)),
        QString(QChar(0xFFFD)), QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xF0\x90\x90\x80"),
        QString::fromUtf8("\xF0\x90\x90\xA8"), QStringLiteral(" "),
    };
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(random, pieces, 20);
        const QString set = randomText(random, pieces, 4);
        SCOPED_TRACE(testing::Message() << text.toUtf8().toPercentEncoding().constData() << " without "
                                        << set.toUtf8().toPercentEncoding().constData());
        ASSERT_EQ(StringFunctions::RemoveOnlyCharset(text, set), removeByCodePoints(text, set));
    }
}

} // namespace

namespace {

TEST(StringScans, OnePassWordTallyMatchesTheTwoCounts)
{
    platform::Dictionary bad;
    bad.Value(QStringLiteral("darn"), 0);
    const platform::Dictionary none;
    const QString texts[] = {QString(), QStringLiteral("   "), QStringLiteral("Darn it, darn_it darn."),
                             QString::fromUtf8("caf\xc3\xa9 DARN 42 x")};
    for (const QString &text : texts) {
        const platform::Dictionary *const lists[] = {&bad, &none, nullptr};
        for (const platform::Dictionary *words : lists) {
            SCOPED_TRACE(text.toStdString());
            QStringList expected;
            const int expectedFound = StringFunctions::CountWordsInString(text, words, expected);
            QStringList found{QStringLiteral("stale")};
            int wordCount = -1;
            EXPECT_EQ(StringFunctions::CountWordsInString(text, words, found, wordCount), expectedFound);
            EXPECT_EQ(found, expected);
            EXPECT_EQ(wordCount, StringFunctions::GetWordCount(text));
        }
    }
}

} // namespace
