// The editor control against QPlainTextEdit on real pages (python3.11-doc, libstdc++-12-doc, nodejs-doc
// joined into 5 MB and 10 MB texts, and a 1 MB one-line page): keystroke to the end of its repaint, p50 and
// p99, with Return, a distant bracket and Page Down among the keys; opening the 10 MB page to first paint
// (and to highlighting complete); a click on the one-line page with its repaint; the same keys on 5, 10 and
// 20 MB pages (a key should cost the same on any size); keys on the one-line page once its highlighting has
// settled, and how long the settling takes (the line is highlighted again in steps after a key). Offscreen. Prints one "ratio: <what> <value>" line
// per comparison (ours over QPlainTextEdit's, or the 20 MB page's median key over the 5 MB page's).
// "editorcontrol_bench oneline" runs only the one-line page.

#include <editor/control/CustomEditField.h>

#include <platform/BundleResources.h>
#include <platform/ui/Application.h>
#include <platform/ui/Window.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString joinedPages(qsizetype size)
{
    QString text;
    const QStringList roots = {QStringLiteral("/usr/share/doc/python3.11/html"),
                               QStringLiteral("/usr/share/doc/libstdc++-12-doc"), QStringLiteral("/usr/share/doc/nodejs")};
    while (text.size() < size) {
        const qsizetype before = text.size();
        for (const QString &root : roots) {
            QDirIterator it(root, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext() && text.size() < size) {
                QFile file(it.next());
                if (file.open(QIODevice::ReadOnly))
                    text += QString::fromUtf8(file.readAll());
            }
        }
        if (text.size() == before)
            text += QStringLiteral("<div class=\"row\"><p>No documentation pages installed ({[()]})</p></div>\n");
    }
    text.truncate(size);
    return text;
}

struct Percentiles
{
    double p50, p99;
};

Percentiles percentiles(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

void key(QWidget *w, int k, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
}

// The 1,000 keys: letters, Return with its indentation, a bracket whose partner is far away, Page Down.
std::vector<double> typeKeys(QWidget *w)
{
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < 1000; ++i) {
        timer.start();
        if (i % 100 == 50)
            key(w, Qt::Key_PageDown);
        else if (i % 40 == 0)
            key(w, Qt::Key_Return, QStringLiteral("\r"));
        else if (i % 25 == 0)
            key(w, Qt::Key_ParenRight, QStringLiteral(")"));
        else
            key(w, Qt::Key_A, QString(QChar(u'a' + i % 26)));
        w->repaint();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    // "oneline": only the one-line page (for profiling it alone).
    const bool oneLineOnly = argc > 1 && qstrcmp(argv[1], "oneline") == 0;
    const QString five = oneLineOnly ? QString() : joinedPages(5 * 1024 * 1024);
    const QString ten = oneLineOnly ? QString() : joinedPages(10 * 1024 * 1024);
    QString oneLine = joinedPages(1024 * 1024);
    oneLine.replace(u'\n', u' ');
    auto html = std::make_shared<HighlightDefinition>();
    QFile syntax(platform::bundleResourceFolder() + QStringLiteral("/syntax/html.xml"));
    if (!syntax.open(QIODevice::ReadOnly) || !html->loadFromXml(QString::fromUtf8(syntax.readAll()))) {
        fprintf(stderr, "editorcontrol_bench: no HTML syntax definition (set ORVANTA_RESOURCES)\n");
        return 1;
    }

    platform::Window window;
    window.resize(900, 700);
    auto *edit = new CustomEditField(&window); // owned by the window
    edit->setGeometry(0, 0, 900, 700);
    edit->setTextFont(QStringLiteral("DejaVu Sans Mono"));
    edit->setTextSize(11);
    edit->setDisplayLineNumbers(true);
    edit->setSyntaxDefinition(html);
    auto *plain = new QPlainTextEdit(&window);
    plain->setGeometry(0, 0, 900, 700);
    plain->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 11));
    plain->hide();
    window.show();
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    if (!oneLineOnly) {
        // Keystrokes mid-way through the 5 MB page, highlighting on.
        edit->setText(five);
        edit->setFocus();
        edit->setCaretPos(int(five.size() / 2));
        edit->repaint();
        const Percentiles ours = percentiles(typeKeys(edit));
        edit->hide();
        plain->show();
        plain->setPlainText(five);
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(int(five.size() / 2));
        plain->setTextCursor(cursor);
        plain->setFocus();
        plain->repaint();
        const Percentiles theirs = percentiles(typeKeys(plain));
        printf("keystroke to repaint, 5 MB: editor p50 %.2f ms p99 %.2f ms; QPlainTextEdit p50 %.2f ms p99 %.2f ms "
               "(target p99 <= 16 ms)\n",
               ours.p50, ours.p99, theirs.p50, theirs.p99);
        printf("ratio: keystroke-p99 %.3f\n", ours.p99 / theirs.p99);

        // The same keys on 10 and 20 MB pages: a gap buffer's key costs the same on any page size.
        plain->hide();
        edit->show();
        std::vector<Percentiles> bySize;
        for (const qsizetype mb : {5, 10, 20}) {
            const QString page = mb == 5 ? five : mb == 10 ? ten : joinedPages(mb * 1024 * 1024);
            edit->setText(page);
            edit->setFocus();
            edit->setCaretPos(int(page.size() / 2));
            edit->repaint();
            bySize.push_back(percentiles(typeKeys(edit)));
        }
        printf("keystroke to repaint: 5 MB p50 %.3f ms p99 %.2f ms; 10 MB p50 %.3f ms p99 %.2f ms; "
               "20 MB p50 %.3f ms p99 %.2f ms\n",
               bySize[0].p50, bySize[0].p99, bySize[1].p50, bySize[1].p99, bySize[2].p50, bySize[2].p99);
        printf("p50 ratio 20 MB over 5 MB (target <= 1.2):\n");
        printf("ratio: key 20MB over key 5MB %.3f\n", bySize[2].p50 / bySize[0].p50);

        // Opening the 10 MB page: to the first paint, and on to highlighting complete.
        plain->hide();
        edit->show();
        timer.start();
        edit->setText(ten);
        edit->repaint();
        const double oursOpen = double(timer.nsecsElapsed()) / 1e6;
        double longestStep = 0;
        QElapsedTimer step;
        while (LineHighlighter *h = edit->currentHighlighter()) {
            step.start();
            const bool more = h->step();
            longestStep = std::max(longestStep, double(step.nsecsElapsed()) / 1e6);
            if (!more)
                break;
        }
        const double oursComplete = double(timer.nsecsElapsed()) / 1e6;
        edit->hide();
        plain->show();
        timer.start();
        plain->setPlainText(ten);
        plain->repaint();
        const double theirsOpen = double(timer.nsecsElapsed()) / 1e6;
        printf("open 10 MB: editor first paint %.1f ms, highlighting complete %.1f ms (longest step %.2f ms); "
               "QPlainTextEdit setPlainText and first paint %.1f ms\n",
               oursOpen, oursComplete, longestStep, theirsOpen);
        printf("ratio: open-first-paint %.3f\n", oursOpen / theirsOpen);
    }

    // A click on the 1 MB one-line page, with its repaint.
    plain->hide();
    edit->show();
    edit->setText(oneLine);
    edit->setScrollPositionX(200000);
    edit->repaint();
    std::vector<double> clicks;
    for (int i = 0; i < 20; ++i) {
        timer.start();
        const QPointF at(300 + i, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, edit->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, edit->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &release);
        edit->repaint();
        clicks.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    timer.start();
    for (int i = 0; i < 20; ++i)
        edit->CharPosAtXY(300 + i, 5);
    const double hitTest = double(timer.nsecsElapsed()) / 1e6 / 20;
    timer.start();
    for (int i = 0; i < 20; ++i) {
        edit->InvalidateAllLines();
        edit->repaint();
    }
    const double fullPaint = double(timer.nsecsElapsed()) / 1e6 / 20;
    printf("one-line page: hit test alone %.2f ms, a full repaint %.2f ms\n", hitTest, fullPaint);
    const Percentiles click = percentiles(clicks);
    printf("click on a 1 MB line with its repaint: p50 %.2f ms, p99 %.2f ms (target 16 ms)\n", click.p50,
           click.p99);
    // A key typed into the line: the line is highlighted again before its repaint. The clicks above ended
    // in a line selection (they came within the double-click time).
    edit->setCaretPos(int(oneLine.size() / 2));
    std::vector<double> typed;
    for (int i = 0; i < 40; ++i) {
        timer.start();
        key(edit, Qt::Key_A, QStringLiteral("a"));
        edit->repaint();
        typed.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const Percentiles typedKeys = percentiles(typed);
    printf("key on a 1 MB line with its repaint: p50 %.2f ms, p99 %.2f ms (target 16 ms)\n", typedKeys.p50,
           typedKeys.p99);
    // The keys above show with the line's runs fitted to them; the highlighter then does the line again in
    // parts, each a step of the event loop's slices. Then keys that each come once the line has settled,
    // with the settling after each timed on its own.
    const auto settle = [&](double &longest) {
        QElapsedTimer step;
        while (LineHighlighter *h = edit->currentHighlighter()) {
            step.start();
            const bool more = h->step();
            longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
            if (!more)
                break;
        }
        step.start();
        edit->repaint(); // the settled line's first paint measures its new runs
        longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
    };
    double longestSettleStep = 0;
    timer.start();
    settle(longestSettleStep);
    const double settled = double(timer.nsecsElapsed()) / 1e6;
    std::vector<double> afterSettle;
    std::vector<double> settleTimes;
    for (int i = 0; i < 20; ++i) {
        timer.start();
        key(edit, Qt::Key_A, QString(QChar(u'a' + i % 26)));
        edit->repaint();
        afterSettle.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        settle(longestSettleStep);
        settleTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const Percentiles settledKeys = percentiles(afterSettle);
    const Percentiles settling = percentiles(settleTimes);
    printf("key on a settled 1 MB line with its repaint: p50 %.2f ms, p99 %.2f ms (target 16 ms); settling the "
           "line after the 40 keys %.1f ms, after one key p50 %.1f ms; longest step or paint while settling %.2f ms\n",
           settledKeys.p50, settledKeys.p99, settled, settling.p50, longestSettleStep);
    return 0;
}
