// The memory and time of the crawl's page work on one page dense with links: a generated page (default
// 60 MiB) goes through SiteCrawl::workPage as a helper thread runs it (links read, page relinked and written,
// links resolved), and the process's peak resident memory during the work is compared with the page's size. Each case runs in a fresh
// child process, so memory an earlier case gave back to the allocator cannot hide the next one's peak.
//   crawl_page_bench [MiB]
#include <acquire/CrawlPageWork.h>
#include <acquire/SiteCrawl.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

long statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Case
{
    const char *name;
    QByteArray (*link)(int i); // one link of the page
    bool relink;
};

QByteArray rooted(int i) { return "<a href=\"/d/" + QByteArray::number(i) + ".html\">x</a>\n"; }
QByteArray relative(int i) { return "<a href=\"p" + QByteArray::number(i) + ".html\">x</a>\n"; }
QByteArray repeated(int i) { return "<a href=\"p" + QByteArray::number(i % 1000) + ".html\">x</a>\n"; }
QByteArray pictures(int i) { return "<img src=\"i/" + QByteArray::number(i) + ".png\">\n"; }

void runCase(const Case &c, qsizetype bytes, const QString &folder)
{
    const long base = statusKilobytes("VmRSS:");
    CrawlPageJob job;
    job.url = QStringLiteral("http://127.0.0.1:8080/dir/dense.html");
    job.contentType = QStringLiteral("text/html");
    job.content.reserve(bytes + 64);
    int links = 0;
    while (job.content.size() < bytes)
        job.content += c.link(links++);
    job.root = std::make_shared<const CrawlPaths::OpenFolder>(CrawlPaths::OpenFolder::ofPath(folder));
    job.relativePath = QStringLiteral("dense.html");
    job.relink = c.relink;
    job.maxLinks = links; // every link kept, as a crawl allowed that many addresses would
    job.siteHost = SiteCrawl::HostOf(job.url);
    job.bodyBytes = job.content.size();
    const double page = double(job.content.size()) / 1024;
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const CrawlPageResult result = SiteCrawl::workPage(job, 0);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const long peak = statusKilobytes("VmHWM:");
    std::printf("%-30s %5.1f MiB, %8d links (%7d kept): %5.2f s, peak %6.1f MiB, %.2f x the page (%.1f bytes a link)\n",
                c.name, page / 1024, links, result.linkCount(), seconds, double(peak - base) / 1024,
                double(peak - base) / page, double(peak - base) * 1024 / links);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const qsizetype mib = argc > 1 ? std::atoi(argv[1]) : 60;
    const Case cases[] = {
        {"links from the root", rooted, true},
        {"relative links", relative, true},
        {"relative links, no relinking", relative, false},
        {"1,000 links repeated", repeated, true},
        {"pictures, relinked", pictures, true},
    };
    QTemporaryDir folder;
    for (const Case &c : cases) {
        const pid_t child = fork();
        if (child == 0) {
            runCase(c, mib << 20, folder.path());
            std::_Exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    std::printf("peak: the resident memory the page and its work took above what the process held before\n");
    return 0;
}
