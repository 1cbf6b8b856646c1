// The crawl's robots.txt decisions: a hostile file of about 1 MiB of short wildcard rules against a long
// address, and a typical file against typical addresses. The "ratio:" lines give the median time of one
// hostile decision at 2x and 4x the address length over the median at 1x (1 when the length does not
// count, 2 and 4 when every rule scans the address); for the shapes where every piece is found near the
// one before, the median decision over the median of the same decision read by the plain scan alone (at
// most a little over 1); and for those and the long shapes, the decision over the same decision with the
// address indexed at once, as decisions read before scanning went first (at most about 1 where that was
// fast), all measured in this run, in the thread's processor time. The long shapes print the worst of
// three decisions on addresses as long as the crawl lets through (65,536 characters), which should stay
// within about 100 ms. The "memory:" lines give the most the heap held during one decision above what it
// held before it. The shapes where the index or its far table could cost more than the scan they spare
// (runs of thousands of places just past a window, random CJK rules and runs, up to 65,537 characters)
// give each decision over the plain scan's in the same run (at most about 1.5), with the way it took and
// its counted work; "--shapes" runs those alone, "--shapes <name>" the one of that name (for a profiler).
// Build with -DORVANTA_BENCH=ON; not run by CI.
#include <analysis/HTTPRobots.h>

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <random>
#include <vector>

// The heap in use and its peak, for the memory of one decision.
namespace {
std::atomic<std::size_t> g_heapInUse{0};
std::atomic<std::size_t> g_heapPeak{0};
} // namespace

void *operator new(std::size_t size)
{
    // The size stands before the block, so that delete knows what it frees.
    void *block = std::malloc(size + 16);
    if (!block)
        throw std::bad_alloc();
    *static_cast<std::size_t *>(block) = size;
    const std::size_t now = g_heapInUse += size;
    std::size_t peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char *>(block) + 16;
}

void operator delete(void *pointer) noexcept
{
    if (!pointer)
        return;
    void *block = static_cast<char *>(pointer) - 16;
    g_heapInUse -= *static_cast<std::size_t *>(block);
    std::free(block);
}

void operator delete(void *pointer, std::size_t) noexcept
{
    operator delete(pointer);
}

namespace {

constexpr int kHostileRules = 65534;

// 65,534 rules "/*a<n>b" under "*": each has the literal prefix "/" and a piece no address below holds.
const QString &hostileFile()
{
    static const QString text = [] {
        QString t = QStringLiteral("User-agent: *\n");
        for (int i = 0; i < kHostileRules; ++i)
            t += QStringLiteral("Disallow: /*a%1b\n").arg(i);
        return t;
    }();
    return text;
}

QString longAddress(int length)
{
    return u'/' + QString(length - 1, u'a');
}

const QString kTypicalFile = QStringLiteral(
    "# robots.txt for a shop\n"
    "User-agent: *\n"
    "Disallow: /wp-admin/\n"
    "Allow: /wp-admin/admin-ajax.php\n"
    "Disallow: /cgi-bin/\n"
    "Disallow: /cart/\n"
    "Disallow: /checkout/\n"
    "Disallow: /my-account/\n"
    "Disallow: /*?replytocom=\n"
    "Disallow: /*?add-to-cart=*\n"
    "Disallow: /*.pdf$\n"
    "Disallow: /search\n"
    "Allow: /search/help\n"
    "Disallow: /tmp/\n"
    "Disallow: /private/\n"
    "Disallow: /*/print$\n"
    "\n"
    "User-agent: Googlebot\n"
    "Disallow: /nogoogle/\n"
    "\n"
    "User-agent: Orvanta\n"
    "Disallow: /drafts/\n"
    "Disallow: /*.bak$\n"
    "Allow: /drafts/public/\n"
    "Disallow: /*?session=\n"
    "\n"
    "Sitemap: https://www.example.com/sitemap.xml\n");

QStringList typicalAddresses()
{
    QStringList addresses;
    for (int i = 0; i < 20; ++i) {
        addresses << QStringLiteral("/products/item-%1.html").arg(i) << QStringLiteral("/drafts/post-%1").arg(i)
                  << QStringLiteral("/blog/2024/%1/some-long-article-title-here?utm_source=news").arg(i)
                  << QStringLiteral("/files/manual-%1.pdf").arg(i) << QStringLiteral("/search?q=%1").arg(i);
    }
    return addresses;
}

void BM_HostileDecision(benchmark::State &state)
{
    HTTPRobots robots;
    robots.ParseRobots(hostileFile());
    const QString address = longAddress(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
}
BENCHMARK(BM_HostileDecision)->Name("robots/hostile-1MiB-decision")->Arg(4097)->Unit(benchmark::kMillisecond);

// The last rule matches at the end of the address: the decision is found, not only refused.
void BM_HostileDecisionMatching(benchmark::State &state)
{
    HTTPRobots robots;
    robots.ParseRobots(hostileFile());
    const QString tail = QStringLiteral("a%1b").arg(kHostileRules - 1);
    const QString address = longAddress(4097 - int(tail.size())) + tail;
    for (auto _ : state)
        benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
}
BENCHMARK(BM_HostileDecisionMatching)->Name("robots/hostile-1MiB-decision-matching")->Unit(benchmark::kMillisecond);

// About 1 MiB of rules of 100 pieces "b", "ba", ... "baaaaaa" each, against an address of a "b" every 31
// characters: every piece is found, most of them far from where the one before ended, and the last
// piece of each rule nowhere.
QString farPiecesAddress(int length = 4097)
{
    QString address = QStringLiteral("/");
    while (address.size() < length)
        address += u'b' + QString(30, u'a');
    address.truncate(length);
    return address;
}

const QString &farPiecesFile()
{
    static const QString text = [] {
        QString file = QStringLiteral("User-agent: *\n");
        for (int i = 0; file.size() < (1 << 20); ++i) {
            QString pattern = QStringLiteral("/");
            for (int k = 0; k < 100; ++k)
                pattern += QStringLiteral("*b") + QString((i + k) % 7, u'a');
            file += QStringLiteral("Disallow: %1*c%2\n").arg(pattern).arg(i);
        }
        return file;
    }();
    return text;
}

void BM_HostileFarPieces(benchmark::State &state)
{
    HTTPRobots robots;
    robots.ParseRobots(farPiecesFile());
    const QString address = farPiecesAddress();
    for (auto _ : state)
        benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
}
BENCHMARK(BM_HostileFarPieces)->Name("robots/hostile-1MiB-far-pieces-decision")->Unit(benchmark::kMillisecond);

// About 1 MiB of rules of 62 pieces "b" and a last piece no address holds, against 4,097 characters with a
// "b" every 65: every piece is found 65 octets after the one before.
QString nearBAddress()
{
    QString address = QStringLiteral("/");
    for (int i = 0; i < 63; ++i)
        address += QString(64, u'a') + u'b';
    return address + u'a';
}

const QString &nearBFile()
{
    static const QString text = [] {
        QString t = QStringLiteral("User-agent: *\n");
        QString pieces;
        for (int k = 0; k < 62; ++k)
            pieces += QStringLiteral("*b");
        for (int i = 0; t.size() < (1 << 20); ++i)
            t += QStringLiteral("Disallow: /%1*c%2\n").arg(pieces).arg(i);
        return t;
    }();
    return text;
}

// About 1 MiB (in UTF-8) of rules of 455 pieces of one CJK character and a last piece no address holds,
// against 4,096 CJK characters with that one every 9th: 81 octets apart once percent-encoded.
QString cjkAddress()
{
    QString address = QStringLiteral("/");
    for (int i = 0; i < 4095; ++i)
        address += QChar(char16_t(0x4E00 + (i + 1) % 9));
    return address;
}

const QString &cjkFile()
{
    static const QString text = [] {
        QString t = QStringLiteral("User-agent: *\n");
        QString pieces;
        for (int k = 0; k < 455; ++k)
            pieces += QStringLiteral("*") + QChar(char16_t(0x4E00));
        while (t.toUtf8().size() < (1 << 20) - 2000)
            t += QStringLiteral("Disallow: /%1*y\n").arg(pieces);
        return t;
    }();
    return text;
}

void BM_NearPieces(benchmark::State &state)
{
    HTTPRobots robots;
    robots.ParseRobots(nearBFile());
    const QString address = nearBAddress();
    for (auto _ : state)
        benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
}
BENCHMARK(BM_NearPieces)->Name("robots/hostile-1MiB-near-b-pieces-decision")->Unit(benchmark::kMillisecond);

void BM_CJKPieces(benchmark::State &state)
{
    HTTPRobots robots;
    robots.ParseRobots(cjkFile());
    const QString address = cjkAddress();
    for (auto _ : state)
        benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
}
BENCHMARK(BM_CJKPieces)->Name("robots/hostile-1MiB-cjk-pieces-decision")->Unit(benchmark::kMillisecond);

void BM_HostileParse(benchmark::State &state)
{
    for (auto _ : state) {
        HTTPRobots robots;
        robots.ParseRobots(hostileFile());
        benchmark::DoNotOptimize(robots.Lines().size());
    }
}
BENCHMARK(BM_HostileParse)->Name("robots/hostile-1MiB-parse")->Unit(benchmark::kMillisecond);

// 100 decisions of a typical file for its own crawler.
void BM_TypicalDecisions(benchmark::State &state)
{
    HTTPRobots robots;
    robots.ParseRobots(kTypicalFile);
    const QStringList addresses = typicalAddresses();
    for (auto _ : state)
        for (const QString &address : addresses)
            benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
}
BENCHMARK(BM_TypicalDecisions)->Name("robots/typical-100-decisions")->Unit(benchmark::kMicrosecond);

constexpr int kRuns = 5;
constexpr qsizetype kNeverBy = qsizetype(1) << 40;
// As decisions read before scanning went first: an address of any length indexed at once, a 64-octet
// window, far places asked of the index's table at once, no lookup scanning first.
constexpr HTTPRobots::Tuning kIndexAtOnce{0, kNeverBy, 64, 0, 0, 0, false};

// The processor time this thread has taken, in seconds: the figures hold on a busy machine too.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Median seconds of one hostile decision on an address of the length.
double hostileDecisionSeconds(const HTTPRobots &robots, int length)
{
    const QString address = longAddress(length);
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const double start = threadSeconds();
        benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
        times.push_back(threadSeconds() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Median seconds of one decision of robots on the address.
double decisionSeconds(const HTTPRobots &robots, const QString &address)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const double start = threadSeconds();
        benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
        times.push_back(threadSeconds() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One shape's median decision over the median of the same decision read by the plain scan alone.
void printOverScan(const char *name, const QString &file, const QString &address)
{
    HTTPRobots robots;
    robots.ParseRobots(file);
    const double decided = decisionSeconds(robots, address);
    robots.SetTuning({kNeverBy, 0, 0, 0});
    const double scanned = decisionSeconds(robots, address);
    std::printf("robots-%s: %.3f ms, by the scan alone %.3f ms (medians of %d runs)\n", name, decided * 1e3, scanned * 1e3,
                kRuns);
    std::printf("ratio: robots-%s-over-scan %.2f\n", name, decided / scanned);
    robots.SetTuning(kIndexAtOnce);
    const double before = decisionSeconds(robots, address);
    std::printf("robots-%s: by the index at once %.3f ms\n", name, before * 1e3);
    std::printf("ratio: robots-%s-over-index-at-once %.2f\n", name, decided / before);
}

// The slowest of three runs of one decision, in seconds: one decision holds the crawl's thread.
double worstDecisionSeconds(const HTTPRobots &robots, const QString &address)
{
    double worst = 0;
    for (int run = 0; run < 3; ++run) {
        const double start = threadSeconds();
        benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
        worst = std::max(worst, threadSeconds() - start);
    }
    return worst;
}

// About 1 MiB (in UTF-8) of rules whose first piece after the "*" is text.arg(i) (or text when it has no
// "%1"), each with a last piece "c<i>".
QString megabyteOf(const QString &rule)
{
    QString file = QStringLiteral("User-agent: *\n");
    for (int i = 0; file.toUtf8().size() < (1 << 20); ++i)
        file += QStringLiteral("Disallow: /*%1*c%2\n").arg(rule).arg(i);
    return file;
}

// Addresses of as many characters as the crawl's longest setting lets through.
constexpr int kLongestAddress = 65536;

QString repeatedTo(const QString &unit, int length)
{
    QString address = QStringLiteral("/");
    while (address.size() < length)
        address += unit;
    address.truncate(length);
    return address;
}

// "a"s with a space every 500 characters; the "b"s every 2,100 characters stand just past a lookup's
// window apart.
QString spacedAddress(int length, QChar between, int every)
{
    return repeatedTo(QString(every - 1, u'a') + between, length);
}

// The long shapes: the worst decision, its compared form's length, and the ratio over the index at once
// (as before any scanning went first) where that is measured too.
void printLong(const char *name, const QString &file, const QString &address, bool againstIndexAtOnce)
{
    HTTPRobots robots;
    robots.ParseRobots(file);
    const double worst = worstDecisionSeconds(robots, address);
    std::printf("robots-%s: %d characters, worst decision %.3f ms (of 3 runs)\n", name, int(address.size()), worst * 1e3);
    if (!againstIndexAtOnce)
        return;
    robots.SetTuning(kIndexAtOnce);
    const double before = worstDecisionSeconds(robots, address);
    std::printf("robots-%s: by the index at once %.3f ms\n", name, before * 1e3);
    std::printf("ratio: robots-%s-over-index-at-once %.2f\n", name, worst / before);
}

// One shape's decision over the same decision read by the plain scan alone, both in this run: the
// medians of three turns taken in alternation, in the thread's processor time, so that the machine's
// load falls on neither.
const char *g_onlyShape = nullptr;   // "--shapes <name>": that shape alone

bool shapeSkipped(const char *name)
{
    return g_onlyShape && std::strcmp(g_onlyShape, name) != 0;
}

void printShapeOverScan(const char *name, const QString &file, const QString &address)
{
    if (shapeSkipped(name))
        return;
    HTTPRobots ours, scan;
    ours.ParseRobots(file);
    scan.ParseRobots(file);
    scan.SetTuning({kNeverBy, 0, 0, 0});
    std::vector<double> oursTimes, scanTimes;
    for (int run = 0; run < 3; ++run) {
        for (HTTPRobots *robots : {&ours, &scan}) {
            const double start = threadSeconds();
            benchmark::DoNotOptimize(robots->DisallowFor(QStringLiteral("Orvanta"), address));
            (robots == &ours ? oursTimes : scanTimes).push_back(threadSeconds() - start);
        }
    }
    std::sort(oursTimes.begin(), oursTimes.end());
    std::sort(scanTimes.begin(), scanTimes.end());
    const double decided = oursTimes[1], scanned = scanTimes[1];
    std::printf("robots-%s: %d characters, %.3f ms, by the scan alone %.3f ms (processor time, medians of 3 runs)\n",
                name, int(address.size()), decided * 1e3, scanned * 1e3);
    // The way the decision took and its counted work beside the scan's: the same on every run.
    HTTPRobots::DecisionCost way, scanWay;
    ours.DisallowFor(QStringLiteral("Orvanta"), address, &way);
    scan.DisallowFor(QStringLiteral("Orvanta"), address, &scanWay);
    std::printf("robots-%s: %s%s%s, work %.1f M units (%.3f ns each), by the scan alone %.1f M (%.3f ns each)\n", name,
                way.indexed ? "indexed" : "scanned", way.toured ? ", far table" : "", way.scansFirst ? ", scanning first" : "",
                double(way.work) / 1e6, decided * 1e9 / double(std::max<qint64>(1, way.work)), double(scanWay.work) / 1e6,
                scanned * 1e9 / double(std::max<qint64>(1, scanWay.work)));
    std::printf("ratio: robots-%s-over-scan %.2f\n", name, decided / scanned);
}

// Runs of "a" then "b" (3,000 each, just past a lookup's window apart), and about 1 MiB of rules of 16 to
// mostPieces pieces of the two in turn, each ending in last(i).
QString runsAddress(const QString &first, const QString &second, int run, int length)
{
    return repeatedTo(first.repeated(run) + second.repeated(run), length);
}

template<typename Last>
QString runsFile(const QString &first, const QString &second, int mostPieces, Last last)
{
    QString file = QStringLiteral("User-agent: *\n");
    for (int i = 0; file.toUtf8().size() < (1 << 20); ++i) {
        QString pattern = QStringLiteral("/");
        const int pieces = 16 + i % (mostPieces - 15);
        for (int k = 0; k < pieces; ++k)
            pattern += u'*' + (k % 2 == 0 ? first : second);
        file += QStringLiteral("Disallow: %1*%2\n").arg(pattern, last(i));
    }
    return file;
}

// Random rules over CJK pieces against an address of random runs of "日" and "本": pieces found near,
// far and nowhere, in no order a rule could plan for.
QString randomCJKFile(unsigned seed, int rules)
{
    std::mt19937 random(seed);
    const auto pick = [&random](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    const QString pieces[] = {QStringLiteral("日"), QStringLiteral("本"), QStringLiteral("日本"), QStringLiteral("本日"),
                              QStringLiteral("日日"), QStringLiteral("本本本"), QStringLiteral("日本日")};
    QString file = QStringLiteral("User-agent: *\n");
    for (int rule = 0; rule < rules; ++rule) {
        QString pattern = QStringLiteral("/");
        for (int n = pick(1, 12); n > 0; --n)
            pattern += u'*' + pieces[pick(0, int(std::size(pieces)) - 1)];
        if (pick(0, 2) == 0)
            pattern += QStringLiteral("*c%1").arg(rule);
        file += (pick(0, 3) == 0 ? QStringLiteral("Allow: ") : QStringLiteral("Disallow: ")) + pattern + u'\n';
    }
    return file;
}

QString randomCJKAddress(unsigned seed, int length)
{
    std::mt19937 random(seed);
    QString address = QStringLiteral("/");
    for (bool nichi = true; address.size() < length; nichi = !nichi)
        address += QString(std::uniform_int_distribution<int>(1, 700)(random), QChar(nichi ? 0x65E5 : 0x672C));
    address.truncate(length);
    return address;
}

// The heap one decision took above what was in use before it.
std::size_t decisionHeap(const HTTPRobots &robots, const QString &address)
{
    const std::size_t before = g_heapInUse.load();
    g_heapPeak = before;
    benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
    return g_heapPeak.load() - before;
}

// Shape W: rules "/*b" + 254 "a" + "*c<i>" (bytes of them in all) against runs of "b" and 200 "a": the long
// piece's right half matches every run of "a" up to the next "b", so a search that compares back from the
// piece's end and moves one octet reads each run about 200 times, and, the piece found, counted by the
// octets it passed, it never let the index be made.
QString wFile(int bytes)
{
    QString file = QStringLiteral("User-agent: *\n");
    for (int i = 0; file.size() < bytes; ++i)
        file += QStringLiteral("Disallow: /*b%1*c%2\n").arg(QString(254, u'a')).arg(i);
    return file;
}

// The piece itself stands halfway, so each rule's search reads the runs before it, then looks for "c<i>".
QString wAddress(int length)
{
    const QString runs = repeatedTo(u'b' + QString(200, u'a'), length / 2);
    const QString address = runs + u'b' + QString(254, u'a');
    return address + repeatedTo(u'b' + QString(200, u'a'), length - int(address.size()) + 1).mid(1);
}

// Shape R: files whose pieces never occur, though their octets do: 254 "a" and "b<i>" against runs of
// "a" (a long piece), and "/*a<n>b" against the same (short pieces).
QString rLongFile(int bytes)
{
    QString file = QStringLiteral("User-agent: *\n");
    for (int i = 0; file.size() < bytes; ++i)
        file += QStringLiteral("Disallow: /*%1b%2\n").arg(QString(254, u'a')).arg(i);
    return file;
}

// The same shape by the index at once, beside it.
void printIndexAtOnce(const char *name, const QString &file, const QString &address)
{
    if (shapeSkipped(name))
        return;
    HTTPRobots robots;
    robots.ParseRobots(file);
    robots.SetTuning(kIndexAtOnce);
    std::printf("robots-%s: by the index at once %.3f ms (worst of 3 runs)\n", name, worstDecisionSeconds(robots, address) * 1e3);
}

void printShapes()
{
    // W and R first, at the default length and the longest: each over the scan, and the index at once.
    for (const int length : {4096, kLongestAddress}) {
        const int bytes = length == 4096 ? 346 * 1000 : 686 * 1000;
        const QString w = wFile(bytes), r = rLongFile(bytes);
        const QString as = QString(length - 1, u'a').prepend(u'/');
        const QByteArray wName = QStringLiteral("w-%1KB-%2").arg(bytes / 1000).arg(length).toUtf8();
        const QByteArray rName = QStringLiteral("r-long-%1KB-%2").arg(bytes / 1000).arg(length).toUtf8();
        const QByteArray hName = QStringLiteral("r-short-1MiB-%1").arg(length).toUtf8();
        printShapeOverScan(wName.constData(), w, wAddress(length));
        printIndexAtOnce(wName.constData(), w, wAddress(length));
        printShapeOverScan(rName.constData(), r, as);
        printIndexAtOnce(rName.constData(), r, as);
        printShapeOverScan(hName.constData(), hostileFile(), as);
        printIndexAtOnce(hName.constData(), hostileFile(), as);
    }

    // Each decision over the plain scan's, on shapes where the index, its table of far places or its
    // sorted runs could cost more than the scan they spare: pieces with thousands of places each just
    // past a lookup's window, on addresses as long as the crawl lets through (and one character more),
    // random CJK rules and runs, and CJK runs just past the window at the default length.
    const QString a = QStringLiteral("a"), b = QStringLiteral("b");
    const QString missingLast = runsFile(a, b, 32, [](int i) { return QStringLiteral("c%1").arg(i); });
    const QString anchoredLast = runsFile(a, b, 32, [](int i) { return QStringLiteral("b%1$").arg(i % 10); });
    printShapeOverScan("ascii-runs-c-65536", missingLast, runsAddress(a, b, 3000, kLongestAddress));
    printShapeOverScan("ascii-runs-anchored-65536", anchoredLast, runsAddress(a, b, 3000, kLongestAddress));
    printShapeOverScan("ascii-runs-c-65537", missingLast, runsAddress(a, b, 3000, kLongestAddress + 1));
    printShapeOverScan("ascii-runs-anchored-4096", anchoredLast, runsAddress(a, b, 3000, 4096));
    for (unsigned seed = 1; seed <= 3; ++seed)
        printShapeOverScan(qPrintable(QStringLiteral("cjk-random-%1-65535").arg(seed)), randomCJKFile(seed, 300),
                           randomCJKAddress(seed, kLongestAddress - 1));
    const QString nichi = QStringLiteral("日"), hon = QStringLiteral("本");
    printShapeOverScan("cjk-runs-4096", runsFile(nichi, hon, 16, [](int i) { return QStringLiteral("c%1").arg(i); }),
                       runsAddress(nichi, hon, 230, 4096));
    // The hostile file against those runs: no rule's first octet there, so the scan is cheap but long.
    printShapeOverScan("hostile-cjk-runs-4096", hostileFile(), runsAddress(nichi, hon, 230, 4096));
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // "--shapes": only the decisions over the plain scan's.
    const bool shapesOnly = argc > 1 && std::strcmp(argv[1], "--shapes") == 0;
    if (shapesOnly && argc > 2)
        g_onlyShape = argv[2];
    if (!shapesOnly)
        benchmark::RunSpecifiedBenchmarks();
    printShapes();
    if (shapesOnly) {
        benchmark::Shutdown();
        return 0;
    }
    HTTPRobots robots;
    robots.ParseRobots(hostileFile());
    const int n = 4097;
    const double once = hostileDecisionSeconds(robots, n);
    const double twice = hostileDecisionSeconds(robots, 2 * n);
    const double fourTimes = hostileDecisionSeconds(robots, 4 * n);
    std::printf("robots-hostile-decision: n=%d %.3f ms, 2n %.3f ms, 4n %.3f ms (medians of %d runs)\n", n, once * 1e3,
                twice * 1e3, fourTimes * 1e3, kRuns);
    std::printf("ratio: robots-hostile-decision-2x %.2f\n", twice / once);
    std::printf("ratio: robots-hostile-decision-4x %.2f\n", fourTimes / once);
    {
        HTTPRobots atOnce;
        atOnce.ParseRobots(hostileFile());
        atOnce.SetTuning(kIndexAtOnce);
        const double before = hostileDecisionSeconds(atOnce, n);
        std::printf("robots-hostile-decision: by the index at once %.3f ms\n", before * 1e3);
        std::printf("ratio: robots-hostile-decision-over-index-at-once %.2f\n", once / before);
    }
    printOverScan("near-b-pieces", nearBFile(), nearBAddress());
    printOverScan("cjk-pieces", cjkFile(), cjkAddress());
    printOverScan("far-pieces", farPiecesFile(), farPiecesAddress());
    // Addresses as long as the crawl lets through: 1 MiB of "/*日日*c<i>" against "日本" repeated (every
    // pair of octets of the piece occurs, the piece nowhere), "/*%20aa%20*c<i>" against "a"s with a space
    // every 500 characters, pieces "ba" just past a lookup's window apart, and the files above.
    const QString nichi = megabyteOf(QStringLiteral("日日"));
    printLong("cjk-nichi-7400", nichi, repeatedTo(QStringLiteral("日本"), 7400), true);
    printLong("cjk-nichi-65536", nichi, repeatedTo(QStringLiteral("日本"), kLongestAddress), true);
    printLong("ascii-spaced-65536", megabyteOf(QStringLiteral("%20aa%20")), spacedAddress(kLongestAddress, u' ', 500), true);
    printLong("past-window-65536", megabyteOf(QStringLiteral("*ba").repeated(31).mid(1)),
              spacedAddress(kLongestAddress, u'b', 2100), false);
    printLong("hostile-cjk-65536", hostileFile(), repeatedTo(QStringLiteral("日本"), kLongestAddress), false);
    // Rules whose pieces are found near, then "/*日日*c<i>": lookups that scan first while most find their
    // piece near must not scan the address for the missing ones.
    {
        QString file = QStringLiteral("User-agent: *\n");
        for (int i = 0; i < 4000; ++i)
            file += QStringLiteral("Disallow: /%1*c%2\n").arg(QStringLiteral("*本").repeated(60)).arg(i);
        for (int i = 0; i < 30000; ++i)
            file += QStringLiteral("Disallow: /*日日*c%1\n").arg(i);
        printLong("near-then-missing-65536", file, repeatedTo(QStringLiteral("日本"), kLongestAddress), false);
    }
    // 200-piece rules of "日日" against "日本" with "日日" every 302 characters: every piece just past the
    // window, on the longest compared form.
    {
        QString file = QStringLiteral("User-agent: *\n");
        while (file.size() < (1 << 19))
            file += QStringLiteral("Disallow: /%1*c%2\n").arg(QStringLiteral("*日日").repeated(200)).arg(file.size());
        printLong("cjk-past-window-65536", file,
                  repeatedTo(QStringLiteral("日本").repeated(150) + QStringLiteral("日日"), kLongestAddress), false);
    }
    printLong("far-pieces-65536", farPiecesFile(), farPiecesAddress(kLongestAddress), false);
    printLong("near-b-pieces-65536", nearBFile(), repeatedTo(QString(64, u'a') + u'b', kLongestAddress), false);
    {
        HTTPRobots pieces;
        pieces.ParseRobots(cjkFile());
        std::printf("memory: robots-decision-cjk-pieces %zu bytes\n", decisionHeap(pieces, cjkAddress()));
    }
    // What one decision takes of the heap: the hostile file against a CJK address of the default length,
    // and against addresses of 65,536 and 1,048,576 characters.
    const QString cjk4096 = QString(4095, QChar(char16_t(0x4E2D))).prepend(u'/');
    const QString cjk65536 = QString(65535, QChar(char16_t(0x4E2D))).prepend(u'/');
    const QString ascii1Mi = longAddress(1 << 20);
    std::printf("memory: robots-decision-cjk-4096 %zu bytes\n", decisionHeap(robots, cjk4096));
    std::printf("memory: robots-decision-cjk-65536 %zu bytes\n", decisionHeap(robots, cjk65536));
    std::printf("memory: robots-decision-ascii-1Mi %zu bytes\n", decisionHeap(robots, ascii1Mi));
    benchmark::Shutdown();
    return 0;
}
