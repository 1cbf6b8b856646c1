// "Apply to Entire Site" over a copy of the libstdc++ documentation (about 3,900 pages), beside `sed -i`
// inserting the same head block before "</head>" in the same pages.
//
// Fair comparison: a pristine copy is made once; before each round both sides get their own fresh copy of
// it (untimed), and each side is timed over its copy. Ours is the real walk: SiteCodeApplier stores the two
// codes, counts the site, and FISiteSettingsIterator reads, changes and writes every page through
// the safe writer on its own thread, recording each page written in the project database as the window does,
// committed at the end; the round is timed from Start to the end of the walk and the commit. The second
// apply with the same code is timed on our copy right after the first: every page already holds the code,
// so nothing is written. `sed -i` rewrites every page through a temporary file of its own (without fsync).
// A third figure is the first apply over another fresh copy without the database records (what the
// files alone cost). The project holds every page indexed beforehand, as loading the site leaves it
// (stored text, links, headings, images, meta tags), so each record replaces a stored index.
// The copies live on a tmpfs (/dev/shm) so that the figure is about work; a disk line follows with the
// copies under /tmp. Three rounds, medians.
#include "Comparison.h"

#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <local/sitesettings/SiteCodeApplier.h>
#include <local/sitesettings/SiteSettingsStore.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

const QString kDocs = QStringLiteral("/usr/share/doc/libstdc++-12-doc");
const QString kHeadCode = QStringLiteral("<script async src=\"https://www.googletagmanager.com/gtag/js?id=G-BENCH\"></script>");
const QString kFooterCode = QStringLiteral("<p class=\"copyright\">(c) 2026 The Example Group</p>");

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool freshCopy(const QString &from, const QString &to)
{
    return run(QStringLiteral("rm"), {QStringLiteral("-rf"), to}) && run(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
}

QStringList pagesOf(const QString &site)
{
    QStringList pages;
    QDirIterator it(site, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pages << it.next();
    return pages;
}

// A project over the site with every page indexed as loading the site indexes it (made untimed, committed).
std::unique_ptr<DBAnalyze> projectFor(const QString &folder, const QString &site)
{
    auto db = std::make_unique<DBAnalyze>();
    db->NewDB(QStringLiteral("bench.orvp"), platform::FolderItem(folder));
    db->setInHibitMsgBox(true);
    db->SetWebsiteFolder(platform::FolderItem(site));
    db->SetDomainName(QStringLiteral("docs.example.org"));
    for (const QString &path : pagesOf(site)) {
        const platform::FolderItem file(path);
        platform::Date stored;
        const qint64 id = db->ourSiteAddURL(file, file.ModificationDate(), true, stored);
        QFile page(path);
        if (id > 0 && page.open(QIODevice::ReadOnly))
            mAnalyze::AddPageToDB(page.readAll(), *db, id, file, QString());
    }
    db->CommitDB();
    return db;
}

struct Apply
{
    bench::Timing timing;
    int written = 0;
    int recorded = 0;
    QString status;
};

// With record false the pages only: no onPageWritten, as a walk without a window to record them.
Apply applyOnce(DBAnalyze &db, bool record = true)
{
    SiteCodeApplier applier;
    Apply result;
    if (record)
        applier.iterator().onPageWritten = [&](const platform::FolderItem &page, const QByteArray &content,
                                               const mAnalyze::PageRewrite &rewrite) {
            if (SiteSettingsStore::RecordWrittenPage(db, page, content, &rewrite))
                ++result.recorded;
            return QString();
        };
    applier.onFinished = [&](const QString &status) { result.status = status; };
    result.timing = bench::timeHere([&] {
        applier.Start(db, kHeadCode, kFooterCode);
        applier.iterator().Wait();
        applier.Tick();
        db.CommitDB();
    });
    result.written = applier.iterator().PagesWritten();
    return result;
}

bench::Timing sedInsert(const QString &site)
{
    QString block = QStringLiteral("<!--head_code_set-->") + kHeadCode + QStringLiteral("<!--/head_code_set-->");
    block.replace(QLatin1Char('&'), QStringLiteral("\\&"));
    const QString script = QStringLiteral("find \"$1\" -name '*.html' -print0 | xargs -0 sed -i 's|</head>|%1</head>|'").arg(block);
    return bench::timeCommand(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), site});
}

struct Figures
{
    double first = 0, second = 0, sed = 0, pagesOnly = 0;
};

// Three rounds under base: fresh copies for both sides, our first and second apply, sed.
bool measure(const QString &base, const QString &label, Figures &out)
{
    QTemporaryDir work(base + QStringLiteral("/orvanta-headfooter-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "no work folder under %s\n", qPrintable(base));
        return false;
    }
    const QString pristine = work.filePath(QStringLiteral("pristine"));
    const QString ours = work.filePath(QStringLiteral("ours"));
    const QString peer = work.filePath(QStringLiteral("peer"));
    // The documentation folder is a symbolic link (to gcc-12-base): its target is copied.
    if (!run(QStringLiteral("cp"), {QStringLiteral("-a"), QFileInfo(kDocs).canonicalFilePath(), pristine}) || pagesOf(pristine).isEmpty()) {
        std::fprintf(stderr, "%s could not be copied\n", qPrintable(kDocs));
        return false;
    }
    const int pages = static_cast<int>(pagesOf(pristine).size());
    const QString plain = work.filePath(QStringLiteral("plain"));
    std::vector<double> first, second, sed, pagesOnly;
    for (int round = 1; round <= 3; ++round) {
        const QString project = work.filePath(QStringLiteral("project%1").arg(round));
        QDir().mkpath(project);
        if (!freshCopy(pristine, ours) || !freshCopy(pristine, peer) || !freshCopy(pristine, plain))
            return false;
        std::unique_ptr<DBAnalyze> db = projectFor(project, ours);
        // Read once by both sides before timing: a warm cache for both.
        run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find \"$1\" \"$2\" \"$3\" -name '*.html' -print0 | xargs -0 cat > /dev/null"),
                                   QStringLiteral("sh"), ours, peer, plain});
        const Apply a = applyOnce(*db);
        const Apply b = applyOnce(*db);
        const bench::Timing s = sedInsert(peer);
        // The same first apply over a third copy, the pages only (the project's site folder moved there).
        db->SetWebsiteFolder(platform::FolderItem(plain));
        const Apply c = applyOnce(*db, false);
        std::printf("%s round %d: first apply %.3f s (cpu %.3f s, %d of %d pages written, %d recorded), second %.3f s "
                    "(%d written), sed -i %.3f s, first apply of the pages only %.3f s; %s\n",
                    qPrintable(label), round, a.timing.wall, a.timing.cpu, a.written, pages, a.recorded, b.timing.wall,
                    b.written, s.wall, c.timing.wall, qPrintable(a.status));
        std::fflush(stdout);
        first.push_back(a.timing.wall);
        second.push_back(b.timing.wall);
        sed.push_back(s.wall);
        pagesOnly.push_back(c.timing.wall);
        db.reset();
    }
    out = {bench::median(first), bench::median(second), bench::median(sed), bench::median(pagesOnly)};
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    mAnalyze::LoadnonHTMLFileExtensions();
    if (!QFileInfo(kDocs).isDir()) {
        std::fprintf(stderr, "%s is not installed (Debian package libstdc++-12-doc)\n", qPrintable(kDocs));
        return 1;
    }
    Figures tmpfs, disk;
    if (!measure(QStringLiteral("/dev/shm"), QStringLiteral("tmpfs"), tmpfs))
        return 1;
    // "--tmpfs-only": no disk line (for profiling).
    const bool onDisk = !app.arguments().contains(QStringLiteral("--tmpfs-only"))
        && measure(QDir::tempPath(), QStringLiteral("disk"), disk);
    std::printf("tmpfs medians: first apply %.3f s, second %.3f s, sed -i %.3f s, pages only %.3f s\n", tmpfs.first,
                tmpfs.second, tmpfs.sed, tmpfs.pagesOnly);
    if (onDisk)
        std::printf("disk medians: first apply %.3f s, second %.3f s, sed -i %.3f s, pages only %.3f s\n", disk.first,
                    disk.second, disk.sed, disk.pagesOnly);
    bench::printRatio("headfooter-first-apply-vs-sed-i-tmpfs", tmpfs.first, tmpfs.sed);
    bench::printRatio("headfooter-second-apply-vs-sed-i-tmpfs", tmpfs.second, tmpfs.sed);
    bench::printRatio("headfooter-first-apply-pages-only-vs-sed-i-tmpfs", tmpfs.pagesOnly, tmpfs.sed);
    if (onDisk) {
        bench::printRatio("headfooter-first-apply-vs-sed-i-disk", disk.first, disk.sed);
        bench::printRatio("headfooter-second-apply-vs-sed-i-disk", disk.second, disk.sed);
        bench::printRatio("headfooter-first-apply-pages-only-vs-sed-i-disk", disk.pagesOnly, disk.sed);
    }
    return 0;
}
