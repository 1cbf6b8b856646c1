// The sitemap reader against libxml2's own streaming check: a generated 50,000-URL sitemap (about 10 MB,
// fixed seed) and its gzip form, LoadString plus a HasURL of the last entry against
// `xmllint --stream --noout` (and `gzip -dc | xmllint --stream --noout -`); warm cache, median of 5.
// Also the peak memory of one load in a process of its own against the file size, and the best processor
// time at twice the entries against that at n.
#include "Comparison.h"

#include <spy/details/SitemapParser.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace {

QByteArray makeSitemap(int entries)
{
    QRandomGenerator random(20261219);
    static const char *const words[] = {"docs", "manual", "sql", "select", "table", "index", "tutorial", "admin",
                                        "backup", "release", "notes", "functions", "string", "numeric", "types"};
    static const char *const frequencies[] = {"always", "hourly", "daily", "weekly", "monthly", "yearly", "never"};
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    out.reserve(entries * 210);
    for (int i = 0; i < entries; ++i) {
        QByteArray path;
        const int depth = 2 + int(random.bounded(3));
        for (int d = 0; d < depth; ++d)
            path += QByteArray(words[random.bounded(15)]) + '-' + QByteArray::number(random.bounded(1000)) + '/';
        path += "page-" + QByteArray::number(i) + ".html";
        out += "  <url>\n    <loc>https://www.example.com/" + path + "</loc>\n";
        out += "    <lastmod>20" + QByteArray::number(10 + random.bounded(16)) + "-0" + QByteArray::number(1 + random.bounded(9))
               + "-1" + QByteArray::number(random.bounded(10)) + "T10:00:00+00:00</lastmod>\n";
        out += "    <changefreq>" + QByteArray(frequencies[random.bounded(7)]) + "</changefreq>\n";
        out += "    <priority>0." + QByteArray::number(random.bounded(10)) + "</priority>\n  </url>\n";
    }
    out += "</urlset>\n";
    return out;
}

QByteArray gzipped(const QByteArray &data)
{
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Reads the file as the run does and looks up its last entry.
bool loadAndFind(const QString &path, const QString &lastURL)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    SitemapParser parser;
    return parser.LoadString(f.readAll()) && parser.HasURL(lastURL) != nullptr;
}

// This process's peak resident memory in bytes (VmHWM), as a child prints it.
long ownPeak()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() * 1024L;
    }
    return -1;
}

// Peak resident memory of this program run with the arguments in a process of its own.
long peakOf(const QString &self, const QStringList &arguments)
{
    QProcess child;
    child.start(self, arguments);
    child.waitForFinished(120000);
    return child.exitCode() == 0 ? child.readAllStandardOutput().trimmed().toLong() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (QByteArray(argv[1]) == "--idle" || QByteArray(argv[1]) == "--load")) {
        QCoreApplication app(argc, argv);
        if (QByteArray(argv[1]) == "--load" && (argc < 4 || !loadAndFind(QString::fromLocal8Bit(argv[2]), QString::fromUtf8(argv[3]))))
            return 1;
        std::printf("%ld\n", ownPeak());
        return 0;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int n = qEnvironmentVariableIntValue("SITEMAP_N") > 0 ? qEnvironmentVariableIntValue("SITEMAP_N") : 50000;
    const QByteArray plain = makeSitemap(n);
    const QString plainFile = dir.filePath(QStringLiteral("sitemap.xml"));
    const QString gzFile = dir.filePath(QStringLiteral("sitemap.xml.gz"));
    write(plainFile, plain);
    write(gzFile, gzipped(plain));
    SitemapParser probe;
    probe.LoadString(plain);
    const QString last = probe.GetURL(probe.Count() - 1);
    std::printf("sitemap: %d entries, %lld bytes, gzip %lld bytes\n", probe.Count(), qint64(plain.size()),
                qint64(QFile(gzFile).size()));
    if (!loadAndFind(plainFile, last) || !loadAndFind(gzFile, last)) {
        std::printf("the generated sitemap did not read back\n");
        return 1;
    }
    // Warm the page cache for both sides.
    bench::timeCommand(QStringLiteral("xmllint"), {QStringLiteral("--stream"), QStringLiteral("--noout"), plainFile});

    const bench::Medians flat = bench::interleaved(
        "plain", 5, [&] { return bench::timeHere([&] { loadAndFind(plainFile, last); }); },
        [&] { return bench::timeCommand(QStringLiteral("xmllint"), {QStringLiteral("--stream"), QStringLiteral("--noout"), plainFile}); });
    const bench::Medians gz = bench::interleaved(
        "gzip", 5, [&] { return bench::timeHere([&] { loadAndFind(gzFile, last); }); },
        [&] {
            return bench::timeCommand(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("gzip -dc \"$0\" | xmllint --stream --noout -"), gzFile});
        });

    // Twice the entries.
    const QByteArray doubled = makeSitemap(2 * n);
    const QString doubledFile = dir.filePath(QStringLiteral("sitemap2.xml"));
    write(doubledFile, doubled);
    SitemapParser probe2;
    probe2.LoadString(doubled);
    const QString last2 = probe2.GetURL(probe2.Count() - 1);
    std::vector<double> t1, t2;
    for (int i = 0; i < 7; ++i) {
        t1.push_back(bench::timeHere([&] { loadAndFind(plainFile, last); }).cpu);
        t2.push_back(bench::timeHere([&] { loadAndFind(doubledFile, last2); }).cpu);
    }

    const QString self = QCoreApplication::applicationFilePath();
    const long base = peakOf(self, {QStringLiteral("--idle")});
    const long peak = peakOf(self, {QStringLiteral("--load"), plainFile, last});
    const long peakGz = peakOf(self, {QStringLiteral("--load"), gzFile, last});
    std::printf("memory: peak of one load %.1f MB (gzip %.1f MB) above an idle run, file %.1f MB\n",
                double(peak - base) / 1048576.0, double(peakGz - base) / 1048576.0, double(plain.size()) / 1048576.0);
    bench::printRatio("sitemap-vs-xmllint-stream", flat.ours, flat.peer);
    bench::printRatio("sitemap-gz-vs-xmllint-stream", gz.ours, gz.peer);
    bench::printRatio("sitemap-memory-vs-file-size", double(peak - base), double(plain.size()));
    // Best processor times of alternating rounds, as the other size-bound benchmarks take them.
    bench::printRatio("sitemap-2n-vs-n", *std::min_element(t2.begin(), t2.end()), *std::min_element(t1.begin(), t1.end()));
    return 0;
}
