// The editor text model against its peers: the gap buffer beside QString::insert, a copy per edit and the
// memmove floor; the line table's mid-page inserts; highlighting real pages beside the highlight and
// source-highlight commands. Prints one "ratio: <what> <value>" line per comparison (ours over theirs) and
// the targets' figures. Run by scripts/bench_editor.sh, which installs the peers and the pages.

#include "Comparison.h"

#include <editor/model/GapBuffer.h>
#include <editor/model/HighlightDefinition.h>
#include <editor/model/LineManager.h>
#include <editor/model/TextLine.h>

#include <platform/ui/Application.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace {

// Repeats the chunk and cuts it to the exact length, possibly in the middle of a tag. The text is
// ASCII, so a million characters are 1 MB as UTF-8 but 2 MB in a QString. The reserve has room for
// the last chunk's overshoot, so the text never reallocates while growing.
QString sampleText(int characters)
{
    static const QString chunk = QStringLiteral(
        "<div class=\"row\"><p>Lorem ipsum dolor sit amet, <a href=\"/x\">consectetur</a> adipiscing.</p></div>\n");
    QString text;
    text.reserve(characters + chunk.size());
    while (text.size() < characters)
        text += chunk;
    text.truncate(characters);
    return text;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[size_t(std::min<double>(double(v.size() - 1), p * double(v.size())))];
}

void typing()
{
    GapBuffer buffer;
    buffer.setText(sampleText(10'000'000));
    int caret = buffer.Length() / 2;
    std::vector<double> keys;
    keys.reserve(1'000'000);
    const QString letter = QStringLiteral("k");
    QElapsedTimer t;
    for (int i = 0; i < 1'000'000; ++i) {
        t.start();
        // Every twentieth key is a backspace: 50,000 removals against 950,000 inserts, so the text
        // grows by 900,000 characters while the caret stays next to the last edit.
        if (i % 20 == 19) {
            buffer.remove(caret - 1, 1);
            --caret;
        } else {
            buffer.insert(caret, letter);
            ++caret;
        }
        keys.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    std::printf("gap buffer typing (1,000,000 keys at the middle of 10 M characters): p50 %.3f us, p99 %.3f us, "
                "worst %.3f ms\n",
                percentile(keys, 0.5), percentile(keys, 0.99), *std::max_element(keys.begin(), keys.end()) / 1000.0);
    // The wall-clock worst includes the process being descheduled on a loaded machine; the slow keys are the
    // ones that grow the gap, so time those again in thread CPU time.
    double worstCpu = 0;
    for (int i = 0; i < 100'000; ++i) {
        // Asked before the insert, so the clock is read only around the keys that find the gap
        // below MinGap. The other keys are still typed, to use the gap up.
        const bool grows = buffer.GapLength() < GapBuffer::MinGap;
        timespec a{}, b{};
        if (grows)
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        buffer.insert(caret++, letter);
        if (grows) {
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
            // Milliseconds from both fields. The nanosecond difference may be negative and the
            // seconds make up for it: from 1.9 s to 2.1 s is 1000 - 800 = 200 ms.
            worstCpu = std::max(worstCpu, double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6);
        }
    }
    std::printf("gap buffer typing: worst gap-growing key in CPU time %.3f ms\n", worstCpu);
}

void randomInserts()
{
    constexpr int size = 10'000'000;
    constexpr int edits = 10'000;
    // A fixed seed, and one list of places made before any timing, so that every contestant and
    // every round edits at the same positions.
    std::mt19937 rng(7);
    std::vector<int> places(edits);
    for (int i = 0; i < edits; ++i)
        places[size_t(i)] = std::uniform_int_distribution<int>(0, size + i)(rng);
    const QString text = sampleText(size);
    const QString letter = QStringLiteral("z");

    // A fresh buffer for each call, since the last one was left 10,000 characters longer. Filling
    // it stays outside the timing.
    const auto ours = [&] {
        GapBuffer buffer;
        buffer.setText(text);
        return bench::timeHere([&] {
            for (int p : places)
                buffer.insert(p, letter);
        });
    };
    // The floor: moving the same characters the gap moves, with memmove on a plain array.
    const auto floor = [&] {
        // The slack covers the shift of 256 below: the furthest write ends at size + edits + 256,
        // within size + edits + 512.
        std::vector<char16_t> units(size_t(size) + edits + 512);
        return bench::timeHere([&] {
            int gap = size / 2;
            for (int p : places) {
                // Only the characters between the old gap and the new place move. With the gap at
                // 100 and p = 40, the 60 characters from 40 on shift.
                const int d = std::abs(p - gap);
                const int from = std::min(p, gap);
                std::memmove(units.data() + from + 256, units.data() + from, size_t(d) * sizeof(char16_t));
                units[size_t(p)] = u'z';
                // The gap now stands after the new character, so an insert at p + 1 would move
                // nothing.
                gap = p + 1;
            }
        });
    };
    const auto qstring = [&] {
        // This shares the data of text, so the first insert also pays for one whole copy inside
        // the timing, one among 10,000 edits.
        QString s = text;
        return bench::timeHere([&] {
            for (int p : places)
                s.insert(p, letter);
        });
    };
    const auto copying = [&] {
        QString s = text;
        return bench::timeHere([&] {
            for (int i = 0; i < edits / 10; ++i) { // a tenth of the edits, scaled below: each copies 20 MB
                const int p = std::min(places[size_t(i)], int(s.size()));
                s = s.left(p) + letter + s.mid(p);
            }
        });
    };
    // Our side is measured again beside each peer, and each ratio uses the two figures of its own
    // call, so both saw the same load on the machine.
    const bench::Medians vsFloor = bench::interleaved("random inserts vs memmove floor", 3, ours, floor);
    const bench::Medians vsQString = bench::interleaved("random inserts vs QString::insert", 3, ours, qstring);
    const bench::Medians vsCopy = bench::interleaved("random inserts vs copy per edit (tenth)", 3, ours, copying);
    std::printf("ratio: gap-buffer-random-inserts/memmove-floor %.3f\n", vsFloor.ours / vsFloor.peer);
    std::printf("ratio: gap-buffer-random-inserts/QString-insert %.3f\n", vsQString.ours / vsQString.peer);
    // The peer did 1,000 of the 10,000 edits, so its time counts tenfold: 2 s measured stands for
    // 20 s.
    std::printf("ratio: gap-buffer-random-inserts/copy-per-edit %.4f\n", vsCopy.ours / (vsCopy.peer * 10));
}

void loadAndRead()
{
    // The least CPU time of five rounds, in seconds. The text is made once beforehand, so only the
    // load, one insert and the full read are timed.
    const auto once = [](int megabytes) {
        const QString text = sampleText(megabytes * 1'000'000);
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            GapBuffer buffer;
            const bench::Timing t = bench::timeHere([&] {
                buffer.setText(text);
                buffer.insert(buffer.Length() / 3, QStringLiteral("x")); // the gap away from the end
                const QString all = buffer.getText(0, buffer.Length());
                // One character was inserted, so the read must be one longer than the source; a
                // wrong result ends the run instead of giving a figure.
                if (all.size() != text.size() + 1)
                    std::abort();
            });
            best = std::min(best, t.cpu);
        }
        return best;
    };
    const double one = once(1), five = once(5), ten = once(10);
    std::printf("gap buffer load and full read: 1 MB %.2f ms, 5 MB %.2f ms, 10 MB %.2f ms\n", one * 1e3, five * 1e3,
                ten * 1e3);
    // The text doubles, so a cost linear in size gives about 2 and a quadratic one about 4.
    std::printf("ratio: gap-buffer-load-read-10MB/5MB %.3f\n", ten / five);
}

void lineTable()
{
    GapBuffer buffer;
    QString text;
    for (int i = 0; i < 100'000; ++i)
        text += QStringLiteral("line %1 of the page <b>text</b>\n").arg(i);
    buffer.setText(text);
    LineManager lines(buffer, 4);
    // The table is given only a length, so the buffer it was built on must hold the text first.
    lines.setText(buffer.Length());
    int offset = lines.getLine(50'000)->offset() + 3;
    std::vector<double> edits;
    QElapsedTimer t;
    for (int i = 0; i < 1000; ++i) {
        t.start();
        // The buffer is edited first, and the edit it returns tells the table what to replace.
        // Both steps are timed as one key, and the offset then moves on as a caret would.
        const GapBuffer::Edit e = buffer.insert(offset, QStringLiteral("x"));
        lines.replace(e.offset, e.length, QStringLiteral("x"));
        edits.push_back(double(t.nsecsElapsed()) / 1e6);
        ++offset;
    }
    std::printf("line table (1,000 inserts mid-way through 100,000 lines): p50 %.3f ms, p99 %.3f ms\n",
                percentile(edits, 0.5), percentile(edits, 0.99));
}

// CPU seconds of the children waited for so far.
double childrenCpuSeconds()
{
    // User and system time together. The total only rises through the life of the process, so a
    // caller takes the difference of two readings.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Builds the buffer and the line table untimed, then times the highlighting alone. The definition
// is the caller's and is used again for the next page.
bench::Timing highlightPage(HighlightDefinition &def, const QString &text)
{
    GapBuffer buffer;
    buffer.setText(text);
    LineManager lines(buffer, 4);
    lines.setText(buffer.Length());
    return bench::timeHere([&] {
               // Each line returns the context that the next one starts from, so the lines must go
               // in order. The first starts from a null context.
               HighlightContextPtr context;
               for (int i = 0; i < lines.Count(); ++i)
                   context = lines.getLine(i)->Highlight(&def, buffer, context, 0);
           });
}

// False, with the reason on stderr, when a peer, a page or the syntax is missing or a peer fails: a
// comparison without its peer is an error, never a ratio.
bool highlighting(const QString &syntaxDir)
{
    HighlightDefinition def;
    QFile syntax(syntaxDir + QStringLiteral("/html.xml"));
    if (!syntax.open(QIODevice::ReadOnly) || !def.loadFromXml(QString::fromUtf8(syntax.readAll()))) {
        std::fprintf(stderr, "editor_bench: html.xml not loaded\n");
        return false;
    }
    // Both peers are looked for before anything is timed, so a missing one ends the run at once.
    for (const char *peer : {"highlight", "source-highlight"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(peer)).isEmpty()) {
            std::fprintf(stderr, "editor_bench: the peer %s is not installed (scripts/bench_editor.sh installs it)\n",
                         peer);
            return false;
        }
    }
    QTemporaryDir dir;
    // The first page is also the source of the one-line page. If it is missing, nothing is made
    // from it, and the loop below stops on that same page.
    QStringList pages = {QStringLiteral("/usr/share/doc/python3.11/html/contents.html"),
                         QStringLiteral("/usr/share/doc/gcc-12-base/libstdc++/user/a01655.html"),
                         QStringLiteral("/usr/share/doc/nodejs/api/all.html")};
    {
        // A 1 MB page on one line, made from the first of them.
        QFile source(pages.front());
        if (source.open(QIODevice::ReadOnly)) {
            QByteArray bytes = source.read(1'000'000);
            // One byte for one byte, so the page keeps its size while losing every line break.
            bytes.replace('\n', ' ').replace('\r', ' ');
            QFile out(dir.filePath(QStringLiteral("one-line.html")));
            if (out.open(QIODevice::WriteOnly))
                out.write(bytes);
            // The doubled page is not added to the list; it serves only the size comparison at the
            // end. Both files are closed when this block ends, before anything reads them.
            QFile twice(dir.filePath(QStringLiteral("one-line-2x.html")));
            if (twice.open(QIODevice::WriteOnly))
                twice.write(bytes + bytes);
        }
        pages << dir.filePath(QStringLiteral("one-line.html"));
    }
    for (const QString &page : pages) {
        QFile file(page);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "editor_bench: %s missing (scripts/bench_editor.sh installs it)\n",
                         qPrintable(page));
            return false;
        }
        const QByteArray bytes = file.readAll();
        const QString text = QString::fromUtf8(bytes);
        const double mb = double(bytes.size()) / 1e6;
        const auto ours = [&] { return highlightPage(def, text); };
        // The peer's CPU time beside its wall-clock time: on a loaded machine the CPU times compare fairer.
        std::vector<double> peerCpu;
        const auto peer = [&] {
            // The difference around the command is this child's own CPU time, as it is counted
            // once the child has been waited for.
            const double before = childrenCpuSeconds();
            const bench::Timing t = bench::timeCommand(
                QStringLiteral("highlight"), {QStringLiteral("--syntax=html"), QStringLiteral("-O"), QStringLiteral("html"),
                                              QStringLiteral("-i"), page, QStringLiteral("-o"), QStringLiteral("/dev/null")});
            peerCpu.push_back(childrenCpuSeconds() - before);
            return t;
        };
        // source-highlight may take minutes on a page of one line: it gets two minutes, else it counts as not done.
        const auto peer2 = [&] {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
            QElapsedTimer timer;
            timer.start();
            process.start(QStringLiteral("source-highlight"),
                          {QStringLiteral("--src-lang=html"), QStringLiteral("--out-format=html"), QStringLiteral("-i"),
                           page, QStringLiteral("-o"), QStringLiteral("/dev/null")});
            if (!process.waitForFinished(120'000)) {
                // Killed and then waited for, so it does not go on using the processor during the
                // next measurements. The 1e9 seconds returned mark a run that did not finish and
                // still pass the failure test below, which looks for zero or less.
                process.kill();
                process.waitForFinished();
                return bench::Timing{1e9, 0};
            }
            // A crash or an error code gives an empty timing, which the check after the rounds
            // reports as a failed peer.
            if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
                return bench::Timing{};
            return bench::Timing{double(timer.nsecsElapsed()) / 1e9, 0};
        };
        const QString name = QFileInfo(page).fileName();
        // One untimed run of each first, so both start with the page and the program in the cache.
        (void)ours();
        (void)peer();
        // The warm-up run also stored a sample, which must not enter the median.
        peerCpu.clear();
        // Five rounds beside highlight, but one beside source-highlight, which may use its full
        // two minutes.
        const bench::Medians a = bench::interleaved(qPrintable(QStringLiteral("highlight ") + name), 5, ours, peer);
        const bench::Medians b = bench::interleaved(qPrintable(QStringLiteral("source-highlight ") + name), 1, ours, peer2);
        if (a.peer <= 0 || b.peer <= 0) {
            std::fprintf(stderr, "editor_bench: a peer failed on %s\n", qPrintable(name));
            return false;
        }
        // Megabytes over seconds: 1 MB in 0.02 s is 50 MB/s. A source-highlight run that was
        // stopped prints as 0.00 here, and the last lines of the loop say why.
        std::printf("highlighting %s (%.1f MB): ours %.1f MB/s, highlight %.2f MB/s, source-highlight %.2f MB/s\n",
                    qPrintable(name), mb, mb / a.ours, mb / a.peer, mb / b.peer);
        // The ratios are of times, so a value below 1 means ours was faster.
        std::printf("ratio: highlighting-%s/highlight %.3f\n", qPrintable(name), a.ours / a.peer);
        std::printf("ratio: highlighting-%s/highlight cpu-time %.3f\n", qPrintable(name),
                    a.oursCpu / bench::median(peerCpu));
        if (b.peer < 1e9)
            std::printf("ratio: highlighting-%s/source-highlight %.3f\n", qPrintable(name), b.ours / b.peer);
        else
            std::printf("source-highlight did not finish %s within two minutes\n", qPrintable(name));
    }
    // Linear in size: the one-line page and the same page twice.
    QFile one(dir.filePath(QStringLiteral("one-line.html"))), two(dir.filePath(QStringLiteral("one-line-2x.html")));
    if (one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly)) {
        const QString a = QString::fromUtf8(one.readAll()), b = QString::fromUtf8(two.readAll());
        // Starts above any real time, so the first round always replaces it; the least of three
        // rounds is kept. A ratio near 2 means the time grows in step with the size of the line.
        double ta = 1e9, tb = 1e9;
        for (int round = 0; round < 3; ++round) {
            ta = std::min(ta, highlightPage(def, a).cpu);
            tb = std::min(tb, highlightPage(def, b).cpu);
        }
        std::printf("ratio: highlighting-one-line-2MB/1MB %.3f\n", tb / ta);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    const QString syntaxDir = QStringLiteral(ORVANTA_SOURCE_DIR "/resources/syntax");
    // An optional word picks one part: buffer, lines or highlight. Without it all three run.
    const QString only = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    if (only.isEmpty() || only == u"buffer") {
        typing();
        randomInserts();
        loadAndRead();
    }
    if (only.isEmpty() || only == u"lines")
        lineTable();
    // Last, so the other figures are already printed if a peer or page is missing. highlighting()
    // is called only when chosen, and its failure becomes exit code 1 for the calling script.
    if ((only.isEmpty() || only == u"highlight") && !highlighting(syntaxDir))
        return 1;
    return 0;
}
