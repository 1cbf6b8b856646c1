// Keyword research's word counts and phrase extraction on about 20 MB of stripped PostgreSQL 15
// documentation pages, against the tools a person would reach for: tr | sort | uniq -c and Python's
// collections.Counter over re.findall(r'\w+'). The counts must equal Counter's (the text is ASCII
// words after stripping, so the word rules agree). Ends with the ratio lines and the linearity check.
#include "Comparison.h"

#include <analysis/SEOString.h>
#include <foundation/StringFunctions.h>
#include <platform/Dictionary.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString kDocs = QStringLiteral("/usr/share/doc/postgresql-doc-15/html");

// The stripped text of the manual's pages, repeated until it reaches `bytes`, ASCII only (any other
// character becomes a blank, so that the three word rules agree).
QString corpus(qsizetype bytes)
{
    QString pages;
    QDirIterator it(kDocs, {QStringLiteral("*.html")}, QDir::Files);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString &file : files) {
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            pages += StringFunctions::StripHTMLTags(QString::fromUtf8(in.readAll()), false) + u'\n';
    }
    if (pages.isEmpty())
        return {};
    for (QChar &c : pages) {
        if (c.unicode() > 127)
            c = u' ';
    }
    QString text;
    while (text.size() < bytes)
        text += pages;
    text.truncate(bytes);
    // End on a word boundary, so no side cuts a word the other keeps whole.
    const qsizetype cut = text.lastIndexOf(u' ');
    if (cut > 0)
        text.truncate(cut);
    return text;
}

QHash<QString, int> pythonCounts(const QString &file)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import re,sys,collections\n"
                                                       "c=collections.Counter(re.findall(r'\\w+', open(sys.argv[1]).read().lower()))\n"
                                                       "sys.stdout.write(''.join('%s %d\\n'%(k,v) for k,v in c.items()))\n"),
                  file});
    python.waitForFinished(-1);
    QHash<QString, int> counts;
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        const int space = line.lastIndexOf(' ');
        if (space > 0)
            counts.insert(QString::fromLatin1(line.left(space)), line.mid(space + 1).toInt());
    }
    return counts;
}

const QString kCounter = QStringLiteral("import re,sys,collections\n"
                                        "c=collections.Counter(re.findall(r'\\w+', open(sys.argv[1]).read().lower()))\n");

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString text = corpus(qsizetype(20) << 20);
    if (text.isEmpty()) {
        std::fprintf(stderr, "the PostgreSQL documentation (postgresql-doc-15) is not installed\n");
        return 1;
    }
    const QString half = text.left(text.lastIndexOf(u' ', text.size() / 2));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("text.txt"));
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text.toLatin1());
    }
    std::printf("text: %lld characters\n", static_cast<long long>(text.size()));
    StringFunctions::Stopwords = std::make_shared<platform::Dictionary>();

    // The counts must agree with Counter's (case folded: the dictionary keeps a word's first spelling).
    {
        const std::optional<platform::Dictionary> ours = StringFunctions::WordDensity(text, false);
        const QHash<QString, int> theirs = pythonCounts(file);
        int mismatches = ours ? 0 : 1;
        if (ours) {
            if (ours->Count() != theirs.size())
                ++mismatches;
            for (int i = 0; i < ours->Count(); ++i) {
                if (theirs.value(ours->KeyRef(i).toLower(), -1) != ours->ValueRef(i).toInt())
                    ++mismatches;
            }
        }
        std::printf("word counts equal Counter's: %s (%d words, %d differences)\n", mismatches == 0 ? "yes" : "NO",
                    ours ? ours->Count() : 0, mismatches);
        if (mismatches != 0)
            return 1;
    }

    const int rounds = 5;
    const auto words = [&](const QString &t) {
        return bench::timeHere([&] { (void)StringFunctions::WordDensity(t, true); });
    };
    const bench::Medians counter = bench::interleaved("word counts vs Counter", rounds, [&] { return words(text); },
                                                      [&] { return bench::timeCommand(QStringLiteral("python3"), {QStringLiteral("-c"), kCounter, file}); });
    const bench::Medians sortUniq = bench::interleaved(
        "word counts vs sort | uniq", rounds, [&] { return words(text); }, [&] {
            return bench::timeCommand(QStringLiteral("sh"),
                                      {QStringLiteral("-c"),
                                       QStringLiteral("tr -cs '[:alnum:]_' '\\n' < \"$1\" | tr '[:upper:]' '[:lower:]' | sort | uniq -c"),
                                       QStringLiteral("sh"), file});
        });
    const auto extract = [&](const QString &t) {
        return bench::timeHere([&] { (void)SEOString::ExtractKeywords(t, 2, 5); });
    };
    const bench::Medians extraction = bench::interleaved("extract keywords vs Counter", rounds, [&] { return extract(text); },
                                                         [&] { return bench::timeCommand(QStringLiteral("python3"), {QStringLiteral("-c"), kCounter, file}); });
    const bench::Medians linear = bench::interleaved("extract keywords, whole vs half", rounds, [&] { return extract(text); },
                                                     [&] { return extract(half); });

    std::printf("ratio: word-counts-vs-python-counter %.3f\n", counter.ours / counter.peer);
    std::printf("ratio: word-counts-vs-sort-uniq %.3f\n", sortUniq.ours / sortUniq.peer);
    std::printf("ratio: extract-keywords-vs-python-counter %.3f\n", extraction.ours / extraction.peer);
    std::printf("ratio: extract-keywords-linear %.3f\n", linear.ours / linear.peer);
    return 0;
}
