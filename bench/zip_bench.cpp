// The zip reader against Info-ZIP: extraction against "unzip -q -d", verifying every entry against
// "unzip -tq", and listing a 60,000-entry archive as a whole process (tests/zip/lister's zip_list, or
// "zip_bench --list" without the tests, each printing the names) against "unzip -l" and "zipinfo -1"
// (--list-only runs that comparison alone). Inputs: a copy of the
// libstdc++-12-doc tree and one generated 500 MB file, each zipped once by "zip -r -6 -q". Medians of 3
// runs after a warm-up; each comparison ends with a "ratio:" line (our time over unzip's), then peak RSS of
// extracting the 500 MB file against a 50 MB one.
// The writer on the same two inputs: AddFolderContents and Close against "zip -r -6 -q", AddItemToRoot of
// the 500 MB file against "zip -6 -q" (with both archives' sizes and the peak RSS of storing 500 MB against
// 50 MB), the tree twice over against once, and extraction through the zip thread against "unzip -q -d".
#include "Comparison.h"

#include <foundation/messenger.h>
#include <support/zip/ZipArchive.h>
#include <support/zip/ZipEntry.h>
#include <support/zipthread/ZipThread.h>

#include <platform/ui/Application.h>

#include <platform/CooperativeLock.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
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

struct ListTimes
{
    double ours = 0, unzipL = 0, zipinfo1 = 0;
} listRatios;

void printListRatios()
{
    bench::printRatio("list 60000 entries over unzip -l (whole process)", listRatios.ours, listRatios.unzipL);
    bench::printRatio("list 60000 entries over zipinfo -1 (whole process)", listRatios.ours, listRatios.zipinfo1);
}

int listAll(const QString &archive)
{
    ZipArchive z;
    return z.Open(archive) ? static_cast<int>(z.AllEntriesAsRawPaths().size()) : -1;
}

// zip_bench --list ARCHIVE: the whole process that lists an archive's names, one a line, as "zipinfo -1"
// prints them; the comparison runs it against Info-ZIP's listers.
int printListing(const QString &archive)
{
    ZipArchive z;
    if (!z.Open(archive))
        return 1;
    QByteArray out;
    for (const QString &path : z.AllEntriesAsRawPaths()) {
        out += path.toUtf8();
        out += '\n';
    }
    return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) ? 0 : 1;
}

bench::Timing timeProcess(const QString &program, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    if (!run(QDir::tempPath(), program, args))
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
    return {double(timer.nsecsElapsed()) / 1e9, 0};
}

// (c) listing a 60,000-entry archive, whole process against whole process: ours, "unzip -l", "zipinfo -1".
void compareListing(const QString &root, const QString &self)
{
    run(root, "python3", {"-c", "import zipfile\n"
                                "with zipfile.ZipFile('many.zip', 'w') as z:\n"
                                "    for i in range(60000): z.writestr('d%03d/f%05d.txt' % (i % 500, i), b'x')\n"});
    const QString many = root + "/many.zip";
    listAll(many);
    std::vector<double> ours, unzipL, zipinfo1;
    for (int round = 0; round < 12; ++round) { // the first of each is a warm-up; the rest give medians of 11
        const double o = timeProcess(self, self.endsWith("zip_list") ? QStringList{many} : QStringList{"--list", many}).wall;
        const double u = timeProcess("unzip", {"-l", many}).wall;
        const double z = timeProcess("zipinfo", {"-1", many}).wall;
        std::printf("list run %d: ours %.3f s, unzip -l %.3f s, zipinfo -1 %.3f s\n", round + 1, o, u, z);
        if (round == 0)
            continue;
        ours.push_back(o);
        unzipL.push_back(u);
        zipinfo1.push_back(z);
    }
    listRatios = {bench::median(ours), bench::median(unzipL), bench::median(zipinfo1)};
    std::printf("list: ours %.0f entries/s\n", 60000 / listRatios.ours);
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


// ---- the writing side

bool compressFolder(const QString &folder, const QString &archive)
{
    QFile::remove(archive);
    auto z = std::make_shared<ZipArchive>();
    if (!z->Create(archive))
        return false;
    const bool added = z->AddFolderContents(folder, QFileInfo(folder).fileName(), 0, ZipArchive::AliasAsFile, true);
    return z->Close() && added;
}

bool compressFile(const QString &file, const QString &archive)
{
    QFile::remove(archive);
    auto z = std::make_shared<ZipArchive>();
    if (!z->Create(archive))
        return false;
    const bool added = z->AddItemToRoot(file, 0, true) > 0;
    return z->Close() && added;
}

double peakRssOf(const std::function<bool()> &work)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Waits in the event loop for the thread's final message.
class FinalMessage final : public messenger
{
public:
    bool SendMessage(const QString &name, const QVariant &) override
    {
        if (name == QLatin1String("Uncompressed") || name == QLatin1String("Error")) {
            ok = name == QLatin1String("Uncompressed");
            loop.quit();
        }
        return false;
    }
    QEventLoop loop;
    bool ok = false;
};

bool threadExtract(const QString &archive, const QString &dest)
{
    auto z = std::make_shared<ZipArchive>();
    if (!z->Open(archive))
        return false;
    auto receiver = std::make_shared<FinalMessage>();
    ZipThread::Create()->Decompress(std::move(z), dest, true, receiver);
    receiver->loop.exec();
    return receiver->ok;
}

struct WriteRatio
{
    QString what;
    double value;
};
QList<WriteRatio> writeRatios;

void compareCompression(const char *what, const QString &root, const QString &input, bool folder)
{
    const QString ours = root + "/ours-" + what + ".zip";
    const QString theirs = root + "/zip-" + what + ".zip";
    auto oursRun = [&] { return folder ? compressFolder(input, ours) : compressFile(input, ours); };
    const QString parent = QFileInfo(input).absolutePath();
    const QString name = QFileInfo(input).fileName();
    auto theirsArgs = [&] {
        return folder ? QStringList({"-r", "-6", "-q", theirs, name}) : QStringList({"-6", "-q", theirs, name});
    };
    oursRun();
    QFile::remove(theirs);
    run(parent, "zip", theirsArgs());
    const bench::Medians m = bench::interleaved(
        what, kRounds, [&] { return bench::timeHere([&] { oursRun(); }); },
        [&] {
            QFile::remove(theirs);
            QProcess p;
            p.setWorkingDirectory(parent);
            QElapsedTimer t;
            t.start();
            p.start(QStandardPaths::findExecutable("zip"), theirsArgs());
            p.waitForFinished(-1);
            return bench::Timing {t.elapsed() / 1000.0, 0};
        });
    const double oursSize = QFileInfo(ours).size();
    const double zipSize = QFileInfo(theirs).size();
    std::printf("%s compression: ours %.3f s, zip %.3f s; archives: ours %.0f bytes, zip %.0f bytes (%.2f%%)\n", what,
                m.ours, m.peer, oursSize, zipSize, 100.0 * (oursSize / zipSize - 1));
    writeRatios.append({QString::fromLatin1(what) + " compression over zip", m.ours / m.peer});
    writeRatios.append({QString::fromLatin1(what) + " archive size over zip's", oursSize / zipSize});
}

void compareThreadExtraction(const QString &root, const QString &archive)
{
    int round = 0;
    auto fresh = [&](const char *side) {
        const QString dest = root + "/tout-" + side + QString::number(++round);
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        return dest;
    };
    threadExtract(root + "/" + archive, fresh("warm"));
    const bench::Medians x = bench::interleaved(
        "thread", kRounds,
        [&] {
            const QString d = fresh("ours");
            return bench::timeHere([&] { threadExtract(root + "/" + archive, d); });
        },
        [&] { return bench::timeCommand("unzip", {"-q", "-o", root + "/" + archive, "-d", fresh("unzip")}); });
    for (const QString &d : QDir(root).entryList({"tout-*"}, QDir::Dirs))
        QDir(root + "/" + d).removeRecursively();
    writeRatios.append({"docs extraction through the zip thread over unzip", x.ours / x.peer});
}

} // namespace

int main(int argc, char **argv)
{
    // zip_bench --list ARCHIVE: a lister's process, which needs no application object.
    if (argc == 3 && QByteArray(argv[1]) == "--list") {
        platform::CooperativeLock::Locked hold;
        return printListing(QString::fromLocal8Bit(argv[2]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv); // the zip thread's timer and hand-off need the event loop
    platform::CooperativeLock::Locked hold; // as the application's main thread runs its code
    // zip_bench --extract ARCHIVE FOLDER: one extraction alone, for a profiler.
    if (argc == 4 && QByteArray(argv[1]) == "--extract")
        return extractAll(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    // zip_bench --compress FOLDER ARCHIVE: one compression alone.
    if (argc == 4 && QByteArray(argv[1]) == "--compress")
        return compressFolder(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    if (QStandardPaths::findExecutable("unzip").isEmpty() || QStandardPaths::findExecutable("zip").isEmpty() ||
        !QFileInfo(kDocs).isDir()) {
        std::fprintf(stderr, "needs zip, unzip and libstdc++-12-doc\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString root = dir.path();
    // The lister process: zip_list (built with the tests) loads only what the zip library needs; this
    // program's own --list loads every library of the application.
    const QString lister = QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/zip/lister/zip_list");
    const QString self = QFileInfo(lister).isExecutable() ? QFileInfo(lister).canonicalFilePath()
                                                          : QCoreApplication::applicationFilePath();
    std::printf("lister: %s\n", qPrintable(self));
    // zip_bench --list-only: the listing comparison alone.
    if (argc == 2 && QByteArray(argv[1]) == "--list-only") {
        compareListing(root, self);
        printListRatios();
        return 0;
    }

    // (a) the documentation tree
    run(root, "cp", {"-rL", kDocs, root + "/docs"});
    int docFiles = 0;
    const qint64 docBytes = treeBytes(root + "/docs", &docFiles);
    run(root, "zip", {"-r", "-6", "-q", "docs.zip", "docs"});
    QDir(root + "/docs").removeRecursively();
    std::printf("docs: %d files, %.0f MB, archive %.0f MB\n", docFiles, docBytes / 1e6,
                QFileInfo(root + "/docs.zip").size() / 1e6);
    compare("docs", root, "docs.zip", docBytes, docFiles);
    compareThreadExtraction(root, "docs.zip");
    // The writer on the same tree, and on the tree twice over.
    run(root, "unzip", {"-q", "docs.zip", "-d", root + "/tree"});
    compareCompression("docs", root, root + "/tree/docs", true);
    {
        QElapsedTimer once;
        once.start();
        compressFolder(root + "/tree/docs", root + "/once.zip");
        const double t1 = once.elapsed() / 1000.0;
        run(root, "mkdir", {"-p", root + "/twice"});
        run(root, "cp", {"-r", root + "/tree/docs", root + "/twice/a"});
        run(root, "cp", {"-r", root + "/tree/docs", root + "/twice/b"});
        QElapsedTimer twice;
        twice.start();
        compressFolder(root + "/twice", root + "/twice.zip");
        const double t2 = twice.elapsed() / 1000.0;
        std::printf("twice the files: %.3f s against %.3f s (%.2fx)\n", t2, t1, t2 / t1);
        writeRatios.append({"twice the files over once (target 2.2)", t2 / t1});
        QDir(root + "/twice").removeRecursively();
        QFile::remove(root + "/once.zip");
        QFile::remove(root + "/twice.zip");
    }
    QDir(root + "/tree").removeRecursively();

    // (b) one 500 MB file, and a 50 MB one for the memory comparison
    generate(root + "/big.bin", 500LL * 1000 * 1000);
    run(root, "zip", {"-6", "-q", "big.zip", "big.bin"});
    compareCompression("big", root, root + "/big.bin", false);
    generate(root + "/small.bin", 50LL * 1000 * 1000);
    run(root, "zip", {"-6", "-q", "small.zip", "small.bin"});
    {
        const double big = peakRssOf([&] { return compressFile(root + "/big.bin", root + "/rss-big.zip"); });
        const double small = peakRssOf([&] { return compressFile(root + "/small.bin", root + "/rss-small.zip"); });
        std::printf("peak RSS storing: 500 MB file %.1f MB, 50 MB file %.1f MB, difference %.1f MB\n", big, small,
                    big - small);
    }
    QFile::remove(root + "/big.bin");
    QFile::remove(root + "/small.bin");
    for (const char *f : {"/rss-big.zip", "/rss-small.zip", "/ours-big.zip", "/zip-big.zip"})
        QFile::remove(root + f);
    compare("big", root, "big.zip", 500LL * 1000 * 1000, 1);
    const double bigRss = peakRssOfExtraction(root + "/big.zip", root + "/rss-big");
    const double smallRss = peakRssOfExtraction(root + "/small.zip", root + "/rss-small");
    std::printf("peak RSS: 500 MB file %.1f MB, 50 MB file %.1f MB, difference %.1f MB\n", bigRss, smallRss,
                bigRss - smallRss);

    compareListing(root, self);

    for (const Ratios &r : extractionRatios) {
        bench::printRatio(qPrintable(r.what + " extraction over unzip"), r.extraction, 1);
        bench::printRatio(qPrintable(r.what + " verify over unzip -t"), r.verify, 1);
    }
    printListRatios();
    for (const WriteRatio &r : writeRatios)
        bench::printRatio(qPrintable(r.what), r.value, 1);
    return 0;
}
