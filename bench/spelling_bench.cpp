// Spelling: the plain text of the postgresql-doc-15 pages (tags stripped with StripHTMLTags) checked
// from start to end by the code FindNextMisspelling uses, beside `hunspell -l -d en_US` over the same
// text; and a keystroke up to its repaint in a SpellCheckEditField of 100,000 characters that reports
// its counts, beside a plain QPlainTextEdit. Each figure is the median of alternating runs.
#include "Comparison.h"

#include <foundation/StringFunctions.h>
#include <platform/ui/Application.h>
#include <ui/SpellCheckEditField.h>
#include <ui/SpellChecker.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QString documentationText()
{
    QString text;
    QDirIterator pages(QStringLiteral("/usr/share/doc/postgresql-doc-15/html"), {QStringLiteral("*.html")}, QDir::Files);
    QStringList paths;
    while (pages.hasNext())
        paths << pages.next();
    paths.sort();
    for (const QString &path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text += StringFunctions::StripHTMLTags(QString::fromUtf8(file.readAll()), false) + QLatin1Char('\n');
    }
    return text;
}

// A keystroke in the middle of the text, up to the repaint it causes; the median of `count`.
double keystrokeMs(QPlainTextEdit &field, int count)
{
    std::vector<double> times;
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(static_cast<int>(field.document()->characterCount() / 2));
    field.setTextCursor(cursor);
    for (int i = 0; i < count; ++i) {
        const bool type = i % 2 == 0;
        QKeyEvent press(QEvent::KeyPress, type ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                        type ? QStringLiteral("a") : QString());
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(&field, &press);
        field.viewport()->repaint();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return bench::median(times);
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());

    // Arguments: the rounds of the check (default 3; hunspell -l takes minutes over the whole text).
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString text = documentationText();
    QTemporaryDir scratch;
    const QString textFile = scratch.filePath(QStringLiteral("text.txt"));
    {
        // hunspell reads line by line and slows down badly on very long lines: its copy has a line end in
        // place of a blank about every 100 characters (the same words).
        QString lines = text;
        for (qsizetype i = 100, last = 0; i < lines.size(); ++i) {
            if (lines.at(i) == QLatin1Char('\n'))
                last = i;
            else if (lines.at(i) == QLatin1Char(' ') && i - last >= 100) {
                lines[i] = QLatin1Char('\n');
                last = i;
            }
        }
        QFile out(textFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(lines.toUtf8()) < 0) {
            std::fprintf(stderr, "the text could not be written\n");
            return 1;
        }
    }
    std::printf("text: %lld characters, %d words\n", static_cast<long long>(text.size()), SpellChecker::countWords(text));

    int found = 0;
    const bench::Medians check = bench::interleaved(
        "check", rounds,
        [&] {
            return bench::timeHere([&] {
                SpellChecker::resetShared(); // the dictionary loaded each run, as hunspell does
                SpellChecker &checker = SpellChecker::shared();
                found = 0;
                const QSet<QString> none;
                for (int from = 0;;) {
                    const auto [start, length] = checker.nextMisspelling(text, from, none, false);
                    if (length == 0)
                        break;
                    ++found;
                    from = start + length;
                }
            });
        },
        [&] {
            return bench::timeCommand(QStringLiteral("hunspell"),
                                      {QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("UTF-8"),
                                       QStringLiteral("-d"), QStringLiteral("en_US")},
                                      textFile);
        });
    std::printf("misspellings found: %d\n", found);

    const QString fieldText = text.left(100000);
    SpellCheckEditField field;
    int counted = 0;
    field.onUpdateTextCount = [&counted](int, int words) { counted = words; };
    field.resize(900, 600);
    field.setText(fieldText);
    field.show();
    QPlainTextEdit plain;
    plain.resize(900, 600);
    plain.setPlainText(fieldText);
    plain.show();
    QCoreApplication::processEvents();
    std::vector<double> ours, peer;
    for (int round = 0; round < 5; ++round) {
        ours.push_back(keystrokeMs(field, 200));
        peer.push_back(keystrokeMs(plain, 200));
        std::printf("keystroke run %d: ours %.3f ms, plain %.3f ms\n", round + 1, ours.back(), peer.back());
    }
    const double oursMs = bench::median(ours);
    const double peerMs = bench::median(peer);
    std::printf("keystroke to repaint: ours %.3f ms (words %d), plain %.3f ms; frame budget 16 ms\n", oursMs, counted, peerMs);
    std::printf("ratio: spell_check %.3f\n", check.ours / check.peer);
    std::printf("ratio: keystroke %.3f\n", oursMs / peerMs);
    return 0;
}
