// The folder walk over a generated tree of 100,000 files, beside `find` over the same tree.
//
// Fair comparison: both sides read the same tree (10 x 10 folders of 1,000 files), made once and then
// read by each side before timing, so both run on a warm cache. `find <tree> -type f` reads every
// folder, tells files by the listing's entry type and writes every file's path (to the null device);
// the walk reads every folder, sorts it, tells files by the entry type and hands every visible file
// to ProcessFile as a FolderItem (its path), on its own thread, which is started and waited for inside
// the timing, as `find`'s process is started and waited for. The folder count (DirectorySize, what a
// progress bar's maximum comes from) is set beside the same `find`. The three are timed in turn, three
// times, and the medians are compared.
#include <foundation/FolderIterator.h>

#include <platform/CooperativeLock.h>
#include <platform/DirectorySize.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kTopFolders = 10;
constexpr int kSubFolders = 10;
constexpr int kFilesPerFolder = 1000; // 10 x 10 x 1000 = 100,000 files

// Made once: generating the tree takes longer than walking it.
const QTemporaryDir &tree()
{
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        auto made = std::make_unique<QTemporaryDir>();
        for (int top = 0; top < kTopFolders; ++top) {
            for (int sub = 0; sub < kSubFolders; ++sub) {
                const QString folder = made->filePath(QStringLiteral("t%1/s%2").arg(top).arg(sub));
                QDir().mkpath(folder);
                for (int i = 0; i < kFilesPerFolder; ++i) {
                    QFile file(folder + QStringLiteral("/page%1.html").arg(i));
                    if (file.open(QIODevice::WriteOnly))
                        file.write("<html></html>");
                }
            }
        }
        return made;
    }();
    return *dir;
}

class CountingIterator final : public FolderIterator
{
public:
    ~CountingIterator() override { KillAndWait(); }
    qint64 files = 0;

protected:
    void ProcessFile(const platform::FolderItem &) override { ++files; }
};

void BM_FolderWalk(benchmark::State &state)
{
    const QString root = tree().path();
    qint64 files = 0;
    for (auto _ : state) {
        CountingIterator walker;
        walker.AddFolder(platform::FolderItem(root));
        walker.Start();
        walker.Wait();
        files = walker.files;
    }
    state.counters["files"] = static_cast<double>(files);
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_FolderWalk)->Unit(benchmark::kMillisecond)->UseRealTime(); // the walk runs on its own thread

void BM_DirectorySize(benchmark::State &state)
{
    const platform::FolderItem root(tree().path());
    for (auto _ : state) {
        platform::DirectorySize size;
        benchmark::DoNotOptimize(size.Update(root, true, 1000));
    }
    state.SetItemsProcessed(state.iterations() * kTopFolders * kSubFolders * kFilesPerFolder);
}
BENCHMARK(BM_DirectorySize)->Unit(benchmark::kMillisecond);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeFind()
{
    QElapsedTimer timer;
    timer.start();
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    find.start(QStringLiteral("find"), {tree().path(), QStringLiteral("-type"), QStringLiteral("f")});
    find.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e6;
}

double timeWalk(qint64 &files)
{
    QElapsedTimer timer;
    timer.start();
    CountingIterator walker;
    walker.AddFolder(platform::FolderItem(tree().path()));
    walker.Start();
    walker.Wait();
    files = walker.files;
    return double(timer.nsecsElapsed()) / 1e6;
}

double timeCount(qint64 &files)
{
    QElapsedTimer timer;
    timer.start();
    platform::DirectorySize size;
    size.Update(platform::FolderItem(tree().path()), true, 1000);
    files = size.VisibleFilesCount();
    return double(timer.nsecsElapsed()) / 1e6;
}

void printFindComparison()
{
    qint64 files = 0;
    timeFind(); // the warm-up: every folder read once by each side
    timeWalk(files);
    timeCount(files);
    std::vector<double> walk, count, find;
    qint64 walked = 0;
    qint64 counted = 0;
    for (int run = 0; run < 3; ++run) {
        walk.push_back(timeWalk(walked));
        find.push_back(timeFind());
        count.push_back(timeCount(counted));
    }
    std::printf("folder walk: %.1f ms for %lld files; folder count: %.1f ms for %lld files; "
                "find -type f: %.1f ms (medians of 3)\n",
                median(walk), static_cast<long long>(walked), median(count), static_cast<long long>(counted),
                median(find));
    std::printf("ratio: folder walk over find %.2f\n", median(walk) / median(find));
    std::printf("ratio: folder count over find %.2f\n", median(count) / median(find));
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    platform::CooperativeLock::Locked hold; // as the application's main thread runs its code
    tree();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printFindComparison(); // last, so that the ratio lines end the output
    return 0;
}
