// Indexing real HTML trees into a project database as the site loader does per page (file test,
// page row, load, index, all in the load's one transaction), against xmllint --html --noout over
// the same files (a full HTML parse that writes nothing).
//
// Fair comparison: whole process against whole process, timed the same way (wall clock from start to
// exit, and the CPU time of the process and its children): this program indexes in a child of its
// own ("--index <root>", the file list on stdin, the project file made there too), xmllint gets the
// same list through one xargs call, so it pays a process start per few thousand files, not per file.
// Warm cache for both (one untimed read of every file first). Both sides run five times in turn and
// the medians are compared; both use one core.
// Trees: Debian documentation packages, when installed (libstdc++-12-doc, postgresql-doc-15,
// python3.11-doc). The largest tree is also indexed in quarters to show that the cost per page
// stays flat. ORVANTA_BENCH_TREES picks trees by name ("postgresql,python"). Build with
// -DORVANTA_BENCH=ON; not run by CI. ORVANTA_BENCH_KEEP_DB=<file> keeps a copy of the last project
// written (compare the sqlite3 dumps of two builds to show that a change keeps the index the same).
#include "Comparison.h"

#include <analysis/fileParser.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <platform/CooperativeLock.h>
#include <platform/Date.h>
#include <platform/FolderItem.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 5;

struct Tree
{
    QString name;
    QString root;
    QStringList files; // every .html/.htm file, sorted
    qint64 bytes = 0;
};

std::vector<Tree> findTrees()
{
    const std::pair<const char *, const char *> candidates[] = {
        {"libstdc++", "/usr/share/doc/libstdc++-12-doc"},
        {"postgresql", "/usr/share/doc/postgresql-doc-15"},
        {"python", "/usr/share/doc/python3.11-doc/html"},
    };
    // ORVANTA_BENCH_TREES: names to run (comma-separated), all when unset.
    const QStringList only = qEnvironmentVariable("ORVANTA_BENCH_TREES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::vector<Tree> list;
    for (const auto &[name, root] : candidates) {
        if (!only.isEmpty() && !only.contains(QLatin1String(name)))
            continue;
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
}

// Indexes the files into a new project; returns the time of the load (the file's creation excluded).
bench::Timing indexFiles(const Tree &tree, const QStringList &files, int *failed)
{
    QTemporaryDir dir;
    DBAnalyze db;
    db.NewDB(QStringLiteral("bench.orvp"), platform::FolderItem(dir.path()));
    db.SetWebsiteFolder(platform::FolderItem(tree.root));
    db.setInHibitMsgBox(true);
    *failed = 0;
    const bench::Timing timing = bench::timeHere([&] {
        db.MarkAllTagsToDelete();
        for (const QString &path : files) {
            const platform::FolderItem file(path);
            if (!mAnalyze::IsHTMLFile(file))
                continue;
            platform::Date stored;
            const qint64 id = db.ourSiteAddURL(file, file.ModificationDate(), true, stored);
            fileParser page;
            if (!page.LoadFile(file) || !mAnalyze::AddPageToDB(page, db, id, file, QStringLiteral("example.com")))
                ++*failed;
        }
        db.CommitDB();
    });
    // ORVANTA_BENCH_KEEP_DB: a copy of the last project written, to compare the dumps of two builds.
    if (const QString keep = qEnvironmentVariable("ORVANTA_BENCH_KEEP_DB"); !keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(QDir(dir.path()).filePath(QStringLiteral("bench.orvp")), keep);
    }
    return timing;
}

QByteArray fileList(const QStringList &files)
{
    QByteArray list;
    for (const QString &path : files)
        list += QFile::encodeName(path) + '\0';
    return list;
}

double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A command with the file list on stdin: its wall time and the CPU time of it and its children.
bench::Timing timeProcess(const QString &program, const QStringList &arguments, const QStringList &files)
{
    const double cpu = childrenCpuSeconds();
    bench::Timing t = bench::timeCommand(program, arguments, {}, fileList(files));
    t.cpu = childrenCpuSeconds() - cpu;
    return t;
}

bench::Timing runOverFiles(const QStringList &files, const QStringList &command)
{
    return timeProcess(QStringLiteral("xargs"), QStringList{QStringLiteral("-0")} + command, files);
}

// The child of the whole-process comparison: indexes the files named on stdin into a new project.
int indexChild(const QString &root)
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    Tree tree{QStringLiteral("child"), root, {}, 0};
    for (const QByteArray &name : in.readAll().split('\0'))
        if (!name.isEmpty())
            tree.files << QFile::decodeName(name);
    platform::CooperativeLock::Locked hold;
    int failed = 0;
    indexFiles(tree, tree.files, &failed);
    return failed == 0 ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    mAnalyze::LoadnonHTMLFileExtensions(); // as the application does at start-up: ".html" is then known
    if (argc == 3 && qstrcmp(argv[1], "--index") == 0)
        return indexChild(QString::fromLocal8Bit(argv[2]));
    const std::vector<Tree> trees = findTrees();
    if (trees.empty()) {
        std::fprintf(stderr, "No documentation tree found: install libstdc++-12-doc, postgresql-doc-15 or python3.11-doc.\n");
        return 1;
    }
    platform::CooperativeLock::Locked hold; // as the loading thread runs the indexer
    const QStringList xmllint{QStringLiteral("xmllint"), QStringLiteral("--html"), QStringLiteral("--noout")};

    std::vector<std::pair<std::string, double>> ratios;
    for (const Tree &tree : trees) {
        const std::string name = tree.name.toStdString();
        std::printf("%s: %lld files, %.1f MB\n", name.c_str(), static_cast<long long>(tree.files.size()),
                    double(tree.bytes) / 1e6);
        runOverFiles(tree.files, {QStringLiteral("cat")}); // warm the cache for both
        std::vector<double> peerCpu;
        const bench::Medians m = bench::interleaved(
            ("index/" + name + " vs xmllint").c_str(), kRounds,
            [&] {
                return timeProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--index"), tree.root},
                                   tree.files);
            },
            [&] {
                const bench::Timing t = runOverFiles(tree.files, xmllint);
                peerCpu.push_back(t.cpu);
                return t;
            });
        const double xmllintCpu = bench::median(peerCpu);
        // In this process as well: the cost a page without the process start and the project's creation.
        int failed = 0;
        const bench::Timing here = indexFiles(tree, tree.files, &failed);
        std::printf("%s: index %.3f s (cpu %.3f s), xmllint %.3f s (cpu %.3f s) (medians); in-process %.3f ms a page "
                    "(%d failed)\n",
                    name.c_str(), m.ours, m.oursCpu, m.peer, xmllintCpu, 1000.0 * here.wall / double(tree.files.size()),
                    failed);
        ratios.emplace_back("index/" + name + " vs xmllint --html --noout", m.peer > 0 ? m.ours / m.peer : 0);
        ratios.emplace_back("index/" + name + " cpu-time vs xmllint --html --noout",
                            xmllintCpu > 0 ? m.oursCpu / xmllintCpu : 0);
    }

    // The largest tree in quarters: the time per page should not grow with the number of pages.
    const Tree &largest = trees.front();
    for (int part = 1; part <= 4; ++part) {
        const QStringList files = largest.files.mid(0, int(largest.files.size()) * part / 4);
        int failed = 0;
        const bench::Timing t = indexFiles(largest, files, &failed);
        std::printf("index-quarters/%s %d/4: %lld pages, %.3f s, %.3f ms a page\n", largest.name.toStdString().c_str(),
                    part, static_cast<long long>(files.size()), t.wall, 1000.0 * t.wall / double(files.size()));
    }

    for (const auto &[what, value] : ratios)
        std::printf("ratio: %s %.2f\n", what.c_str(), value);
    return 0;
}
