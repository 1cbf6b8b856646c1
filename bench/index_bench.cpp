// Indexing real HTML trees into a project database, as the site loader does per page (file test,
// page row, load, index), beside two comparison lines over the same files: cat (reading only) and
// xmllint --html --noout (a full HTML parse). Trees: Debian documentation packages, when installed
// (libstdc++-12-doc, postgresql-doc-15, python3.11-doc); the largest tree is also indexed in parts
// to show the cost per page stays flat. Build with -DORVANTA_BENCH=ON; not run by CI.
#include <analysis/fileParser.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <platform/CooperativeLock.h>
#include <platform/Date.h>
#include <platform/FolderItem.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

struct Tree
{
    QString name;
    QString root;
    QStringList files; // every .html/.htm file, sorted
    qint64 bytes = 0;
};

std::vector<Tree> &trees()
{
    static std::vector<Tree> found = [] {
        const std::pair<const char *, const char *> candidates[] = {
            {"libstdc++", "/usr/share/doc/libstdc++-12-doc"},
            {"postgresql", "/usr/share/doc/postgresql-doc-15"},
            {"python", "/usr/share/doc/python3.11-doc/html"},
        };
        std::vector<Tree> list;
        for (const auto &[name, root] : candidates) {
            Tree tree{QString::fromLatin1(name), QString::fromLatin1(root), {}, 0};
            QDirIterator it(tree.root, {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                            QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
            while (it.hasNext()) {
                tree.files << it.next();
                tree.bytes += it.fileInfo().size();
            }
            tree.files.sort();
            if (!tree.files.isEmpty())
                list.push_back(std::move(tree));
        }
        return list;
    }();
    return found;
}

// Peak resident memory since the last reset, in MB (Linux: VmHWM, reset through clear_refs).
void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double peakMemoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void setCounters(benchmark::State &state, qint64 pages, qint64 bytes)
{
    state.counters["pages"] = double(pages);
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Index(benchmark::State &state, const Tree *tree, int parts)
{
    const int count = int(tree->files.size()) * int(state.range(0)) / parts;
    const QStringList files = tree->files.mid(0, count);
    qint64 bytes = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        DBAnalyze db;
        db.NewDB(QStringLiteral("bench.orvp"), platform::FolderItem(dir.path()));
        db.SetWebsiteFolder(platform::FolderItem(tree->root));
        db.setInHibitMsgBox(true);
        resetPeakMemory();

        QElapsedTimer timer;
        timer.start();
        db.MarkAllTagsToDelete();
        int failed = 0;
        bytes = 0;
        for (const QString &path : files) {
            const platform::FolderItem file(path);
            if (!mAnalyze::IsHTMLFile(file))
                continue;
            platform::Date stored;
            const qint64 id = db.ourSiteAddURL(file, file.ModificationDate(), true, stored);
            fileParser page;
            if (!page.LoadFile(file) || !mAnalyze::AddPageToDB(page, db, id, file, QStringLiteral("example.com")))
                ++failed;
            bytes += page.Content().size();
        }
        db.CommitDB();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["peak MB"] = peakMemoryMB();
        state.counters["failed"] = failed;
    }
    setCounters(state, count, bytes);
}

// Runs `command` with the tree's files as NUL-separated arguments through xargs, output discarded.
void runOverFiles(benchmark::State &state, const Tree *tree, const QStringList &command)
{
    QByteArray list;
    for (const QString &path : tree->files)
        list += QFile::encodeName(path) + '\0';
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral("xargs"), QStringList{QStringLiteral("-0")} + command);
        process.write(list);
        process.closeWriteChannel();
        process.waitForFinished(-1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    setCounters(state, tree->files.size(), tree->bytes);
}

void registerAll()
{
    for (const Tree &tree : trees()) {
        const std::string name = tree.name.toStdString();
        benchmark::RegisterBenchmark(("cat/" + name).c_str(), runOverFiles, &tree, QStringList{QStringLiteral("cat")})
            ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("xmllint/" + name).c_str(), runOverFiles, &tree,
                                     QStringList{QStringLiteral("xmllint"), QStringLiteral("--html"),
                                                 QStringLiteral("--noout")})
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("index/" + name).c_str(), BM_Index, &tree, 1)
            ->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    // The largest tree in quarters: time per page should not grow with the number of pages.
    if (!trees().empty()) {
        const Tree &largest = trees().front();
        benchmark::RegisterBenchmark(("index-quarters/" + largest.name.toStdString()).c_str(), BM_Index, &largest, 4)
            ->DenseRange(1, 4)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (trees().empty())
        qWarning("No documentation tree found: install libstdc++-12-doc, postgresql-doc-15 or python3.11-doc.");
    platform::CooperativeLock::Locked hold; // as the loading thread runs the indexer
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
