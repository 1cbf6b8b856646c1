// The zip reader against Info-ZIP: extraction against "unzip -q -d", verifying every entry against
// "unzip -tq", and opening and listing a 60,000-entry archive against "zipinfo -1". Inputs: a copy of the
// libstdc++-12-doc tree and one generated 500 MB file, each zipped once by "zip -r -6 -q". Medians of 3
// runs after a warm-up; each comparison ends with a "ratio:" line (our time over unzip's), then peak RSS of
// extracting the 500 MB file against a 50 MB one.
#include "Comparison.h"

#include <support/zip/ZipArchive.h>
#include <support/zip/ZipEntry.h>

#include <platform/CooperativeLock.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRounds = 3;
const QString kDocs = QStringLiteral("/usr/share/doc/libstdc++-12-doc");

bool run(const QString &dir, const QString &program, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStandardPaths::findExecutable(program), args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Files first, then folders from the last, as the zip thread extracts.
bool extractAll(const QString &archive, const QString &dest)
{
    ZipArchive z;
    if (!z.Open(archive))
        return false;
    bool ok = true;
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 1; n <= z.EntryCount(); ++n) {
            ZipEntry *e = z.Entry(pass == 0 ? n : z.EntryCount() + 1 - n);
            if (e->IsFolder() != (pass == 1))
                continue;
            if (!e->Extract(e->MakeDestination(platform::FolderItem(dest), false), true, true, false, false)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(e->RawPath()), qPrintable(e->ErrorMessage()));
                ok = false;
            }
        }
    }
    return ok;
}

bool verifyAll(const QString &archive)
{
    ZipArchive z;
    if (!z.Open(archive))
        return false;
    bool ok = true;
    for (int n = 1; n <= z.EntryCount(); ++n)
        ok = z.Entry(n)->Verify() && ok;
    return ok;
}

int listAll(const QString &archive)
{
    ZipArchive z;
    return z.Open(archive) ? static_cast<int>(z.AllEntriesAsRawPaths().size()) : -1;
}

// Text with a fifth of random bytes, from a fixed seed.
void generate(const QString &path, qint64 size)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    std::mt19937 random(20261219);
    const QByteArray words("the quick brown fox jumps over the lazy dog while zip archives keep their entries ");
    QByteArray block;
    block.reserve(1 << 20);
    qint64 written = 0;
    while (written < size) {
        block.clear();
        while (block.size() < (1 << 20)) {
            if (random() % 5 == 0) {
                for (int i = 0; i < 16; ++i)
                    block += static_cast<char>(random() & 0xFF);
            } else {
                const auto at = static_cast<qsizetype>(random() % (words.size() - 64));
                block += words.mid(at, 64);
            }
        }
        const qint64 n = std::min<qint64>(block.size(), size - written);
        f.write(block.constData(), n);
        written += n;
    }
}

qint64 treeBytes(const QString &root, int *files)
{
    qint64 bytes = 0;
    *files = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
        ++*files;
    }
    return bytes;
}

// Peak resident memory (MB) of a child process that extracts archive into dest.
double peakRssOfExtraction(const QString &archive, const QString &dest)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(extractAll(archive, dest) ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Ratios
{
    QString what;
    double extraction;
    double verify;
};
QList<Ratios> extractionRatios;

void compare(const char *what, const QString &root, const QString &archive, qint64 bytes, int files)
{
    const QString path = root + "/" + archive;
    int round = 0;
    auto fresh = [&](const char *side) {
        const QString dest = root + "/out-" + side + QString::number(++round);
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        return dest;
    };
    // Warm-up: both read the archive once, so both run from the page cache.
    extractAll(path, fresh("warm"));
    run(root, "unzip", {"-q", "-o", archive, "-d", fresh("warm")});
    const bench::Medians x = bench::interleaved(
        what, kRounds, [&] { const QString d = fresh("ours"); return bench::timeHere([&] { extractAll(path, d); }); },
        [&] { return bench::timeCommand("unzip", {"-q", "-o", path, "-d", fresh("unzip")}); });
    std::printf("%s extraction: ours %.1f MB/s, %.0f files/s; unzip %.1f MB/s\n", what, bytes / 1e6 / x.ours,
                files / x.ours, bytes / 1e6 / x.peer);
    for (const QString &d : QDir(root).entryList({"out-*"}, QDir::Dirs))
        QDir(root + "/" + d).removeRecursively();
    const bench::Medians v = bench::interleaved(
        what, kRounds, [&] { return bench::timeHere([&] { verifyAll(path); }); },
        [&] { return bench::timeCommand("unzip", {"-tq", path}); });
    std::printf("%s verify: ours %.1f MB/s; unzip -t %.1f MB/s\n", what, bytes / 1e6 / v.ours, bytes / 1e6 / v.peer);
    extractionRatios.append({QString::fromLatin1(what), x.ours / x.peer, v.ours / v.peer});
}

} // namespace

int main(int argc, char **argv)
{
    platform::CooperativeLock::Locked hold; // as the application's main thread runs its code
    // zip_bench --extract ARCHIVE FOLDER: one extraction alone, for a profiler.
    if (argc == 4 && QByteArray(argv[1]) == "--extract")
        return extractAll(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    if (argc == 3 && QByteArray(argv[1]) == "--list")
        return listAll(QString::fromLocal8Bit(argv[2])) > 0 ? 0 : 1;
    if (QStandardPaths::findExecutable("unzip").isEmpty() || QStandardPaths::findExecutable("zip").isEmpty() ||
        !QFileInfo(kDocs).isDir()) {
        std::fprintf(stderr, "needs zip, unzip and libstdc++-12-doc\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString root = dir.path();

    // (a) the documentation tree
    run(root, "cp", {"-rL", kDocs, root + "/docs"});
    int docFiles = 0;
    const qint64 docBytes = treeBytes(root + "/docs", &docFiles);
    run(root, "zip", {"-r", "-6", "-q", "docs.zip", "docs"});
    QDir(root + "/docs").removeRecursively();
    std::printf("docs: %d files, %.0f MB, archive %.0f MB\n", docFiles, docBytes / 1e6,
                QFileInfo(root + "/docs.zip").size() / 1e6);
    compare("docs", root, "docs.zip", docBytes, docFiles);

    // (b) one 500 MB file, and a 50 MB one for the memory comparison
    generate(root + "/big.bin", 500LL * 1000 * 1000);
    run(root, "zip", {"-6", "-q", "big.zip", "big.bin"});
    QFile::remove(root + "/big.bin");
    generate(root + "/small.bin", 50LL * 1000 * 1000);
    run(root, "zip", {"-6", "-q", "small.zip", "small.bin"});
    QFile::remove(root + "/small.bin");
    compare("big", root, "big.zip", 500LL * 1000 * 1000, 1);
    const double bigRss = peakRssOfExtraction(root + "/big.zip", root + "/rss-big");
    const double smallRss = peakRssOfExtraction(root + "/small.zip", root + "/rss-small");
    std::printf("peak RSS: 500 MB file %.1f MB, 50 MB file %.1f MB, difference %.1f MB\n", bigRss, smallRss,
                bigRss - smallRss);

    // (c) opening and listing 60,000 entries
    run(root, "python3", {"-c", "import zipfile\n"
                                "with zipfile.ZipFile('many.zip', 'w') as z:\n"
                                "    for i in range(60000): z.writestr('d%03d/f%05d.txt' % (i % 500, i), b'x')\n"});
    listAll(root + "/many.zip");
    run(root, "zipinfo", {"-1", "many.zip"});
    const bench::Medians l = bench::interleaved(
        "list", kRounds, [&] { return bench::timeHere([&] { listAll(root + "/many.zip"); }); },
        [&] { return bench::timeCommand("zipinfo", {"-1", root + "/many.zip"}); });
    std::printf("list: ours %.0f entries/s\n", 60000 / l.ours);

    for (const Ratios &r : extractionRatios) {
        bench::printRatio(qPrintable(r.what + " extraction over unzip"), r.extraction, 1);
        bench::printRatio(qPrintable(r.what + " verify over unzip -t"), r.verify, 1);
    }
    bench::printRatio("open and list 60000 entries over zipinfo -1", l.ours, l.peer);
    return 0;
}
