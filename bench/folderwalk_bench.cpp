// The folder walk over a generated tree of 100,000 files, beside `find` over the same tree.
#include <foundation/FolderIterator.h>

#include <platform/CooperativeLock.h>
#include <platform/DirectorySize.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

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

void printFindComparison()
{
    QElapsedTimer timer;
    timer.start();
    QProcess find;
    find.start(QStringLiteral("find"), {tree().path(), QStringLiteral("-type"), QStringLiteral("f")});
    find.waitForFinished(-1);
    const qint64 elapsed = timer.elapsed();
    const qsizetype lines = find.readAllStandardOutput().count('\n');
    std::printf("find %s -type f: %lld ms for %lld files (comparison)\n", qPrintable(tree().path()),
                static_cast<long long>(elapsed), static_cast<long long>(lines));
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    platform::CooperativeLock::Locked hold; // as the application's main thread runs its code
    tree();
    printFindComparison();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
