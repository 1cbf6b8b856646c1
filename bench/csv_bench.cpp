// The CSV reader against python's csv module and miller: generated files of 100 MB and 400 MB (fixed
// seed, 8 fields a record, a tenth of the fields quoted with commas, doubled quotes and CR LF inside),
// every field of every record read, against a python loop over csv.reader and
// `mlr --icsv --ojson cat > /dev/null`; warm cache, median of 3. Before timing, the record count and an
// MD5 of the values (fields joined by 0x1F, records ended by 0x1E) must equal python's. Also the reader's
// MB/s and the peak memory of a process that only reads the file, for both sizes.
#include "Comparison.h"

#include <support/csv/CSVParser.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A quoted field holds a comma, a doubled quote or a CR LF (never a leading blank: the reader drops
// those where python keeps them).
QByteArray makeFile(qint64 bytes)
{
    QRandomGenerator random(20261219);
    static const char *const words[] = {"tomato", "seed", "garden", "http://www.example.com/page", "heirloom",
                                        "allotment", "compost", "blight", "harvest", "greenhouse", "42", "3.14"};
    QByteArray out;
    out.reserve(bytes + 1024);
    while (out.size() < bytes) {
        for (int f = 0; f < 8; ++f) {
            if (f > 0)
                out += ',';
            QByteArray value = words[random.bounded(12)];
            value += QByteArray::number(random.bounded(100000));
            if (random.bounded(10) == 0) {
                switch (random.bounded(3)) {
                case 0: value += ", and more"; break;
                case 1: value += " \"\"quoted\"\" part"; break;
                default: value += "\r\nsecond line"; break;
                }
                out += '"' + value + '"';
            } else {
                out += value;
            }
        }
        out += '\n';
    }
    return out;
}

struct Digest
{
    qint64 records = 0;
    QByteArray md5;
};

Digest readAll(const QString &path, bool hash)
{
    Digest d;
    QCryptographicHash md5(QCryptographicHash::Md5);
    CSVParser reader = CSVParser::fromFile(path, false);
    qint64 characters = 0;
    while (!reader.Eof()) {
        const int count = reader.FieldCount();
        for (int k = 1; k <= count; ++k) {
            const QString &value = reader.IdxField(k).Value;
            characters += value.size();
            if (hash) {
                if (k > 1)
                    md5.addData(QByteArrayView("\x1f", 1));
                md5.addData(value.toUtf8());
            }
        }
        if (hash)
            md5.addData(QByteArrayView("\x1e", 1));
        ++d.records;
        reader.MoveNext();
    }
    if (!reader.LastError().isEmpty())
        std::fprintf(stderr, "reader: %s\n", qPrintable(reader.LastError()));
    d.md5 = hash ? md5.result().toHex() : QByteArray::number(characters);
    return d;
}

const char *const kPythonDigest = "import csv,hashlib,sys\n"
                                  "h=hashlib.md5();n=0\n"
                                  "with open(sys.argv[1],newline='',encoding='utf-8') as f:\n"
                                  "  for row in csv.reader(f,skipinitialspace=True):\n"
                                  "    h.update(('\\x1f'.join(row)+'\\x1e').encode('utf-8'));n+=1\n"
                                  "print(n,h.hexdigest())\n";
const char *const kPythonLoop = "import csv,sys\n"
                                "n=0\n"
                                "with open(sys.argv[1],newline='',encoding='utf-8') as f:\n"
                                "  for row in csv.reader(f,skipinitialspace=True):\n"
                                "    for v in row: n+=len(v)\n"
                                "print(n)\n";

long ownPeak()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() * 1024;
    }
    return 0;
}

long peakOf(const QString &self, const QStringList &arguments)
{
    QProcess child;
    child.start(self, arguments);
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toLong();
}

} // namespace

int main(int argc, char **argv)
{
    // A process of its own, for its peak memory: reads one file, or nothing.
    if (argc >= 2 && (QByteArray(argv[1]) == "--idle" || QByteArray(argv[1]) == "--read")) {
        QCoreApplication app(argc, argv);
        if (QByteArray(argv[1]) == "--read" && argc >= 3)
            readAll(QString::fromLocal8Bit(argv[2]), false);
        std::printf("%ld\n", ownPeak());
        return 0;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString self = QCoreApplication::applicationFilePath();
    const long base = peakOf(self, {QStringLiteral("--idle")});
    double worstVsPython = 0;
    double worstVsMlr = 0;
    bool same = true;
    for (const qint64 megabytes : {100, 400}) {
        const QString path = dir.filePath(QStringLiteral("data-%1.csv").arg(megabytes));
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(makeFile(megabytes << 20)) < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        const double size = double(QFile(path).size()) / (1 << 20);
        // The same records and values as python's, before anything is timed (this also warms the cache).
        const Digest ours = readAll(path, true);
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kPythonDigest), path});
        python.waitForFinished(-1);
        const QList<QByteArray> theirs = python.readAllStandardOutput().trimmed().split(' ');
        const bool equal = theirs.size() == 2 && theirs.at(0).toLongLong() == ours.records && theirs.at(1) == ours.md5;
        same = same && equal;
        std::printf("%lld MB (%.1f MiB): %lld records, md5 %s; python %s: %s\n", static_cast<long long>(megabytes), size,
                    static_cast<long long>(ours.records), ours.md5.constData(), theirs.join(' ').constData(),
                    equal ? "equal" : "DIFFERENT");
        bench::timeCommand(QStringLiteral("mlr"), {QStringLiteral("--icsv"), QStringLiteral("--ojson"), QStringLiteral("cat"), path});

        const auto oursTimed = [&] { return bench::timeHere([&] { readAll(path, false); }); };
        const bench::Medians vsPython = bench::interleaved("csv vs python csv", 3, oursTimed, [&] {
            return bench::timeCommand(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kPythonLoop), path});
        });
        const bench::Medians vsMlr = bench::interleaved("csv vs mlr", 3, oursTimed, [&] {
            return bench::timeCommand(QStringLiteral("mlr"),
                                      {QStringLiteral("--icsv"), QStringLiteral("--ojson"), QStringLiteral("cat"), path});
        });
        const long peak = peakOf(self, {QStringLiteral("--read"), path});
        std::printf("%lld MB: ours %.1f MB/s, python csv %.1f MB/s, mlr %.1f MB/s; peak memory %.1f MB (%.1f MB over an idle "
                    "process)\n",
                    static_cast<long long>(megabytes), size / vsPython.ours, size / vsPython.peer, size / vsMlr.peer,
                    double(peak) / (1 << 20), double(peak - base) / (1 << 20));
        worstVsPython = std::max(worstVsPython, vsPython.peer > 0 ? vsPython.ours / vsPython.peer : 0);
        worstVsMlr = std::max(worstVsMlr, vsMlr.peer > 0 ? vsMlr.ours / vsMlr.peer : 0);
        QFile::remove(path);
    }
    if (!same)
        std::printf("the records differ from python's: the ratios below compare different work\n");
    std::printf("ratio: csv-vs-python-csv %.3f\n", worstVsPython);
    std::printf("ratio: csv-vs-mlr %.3f\n", worstVsMlr);
    return same ? 0 : 1;
}
