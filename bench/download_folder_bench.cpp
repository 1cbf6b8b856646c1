// The 31st download of one name: DownloadFolder::Take passing over 30 earlier folders of 20,000 files each,
// beside a listing of each of those folders whole (what a take had done to judge it empty).
//
// Fair comparison: both sides open the same 30 folders on a warm cache and judge each one; the take also makes,
// locks and gives back the 31st. Its sweeps of the passed-over folders run on their own thread once per process:
// the first round waits for them apart, outside both timings. Medians of the rounds (ORVANTA_BENCH_ROUNDS, 5).
#include "Comparison.h"

#include <acquire/DownloadFolder.h>
#include <platform/FolderListing.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFolders = 30;
constexpr int kFilesEach = 20000;

int rounds()
{
    const int asked = qEnvironmentVariableIntValue("ORVANTA_BENCH_ROUNDS");
    return asked > 0 ? asked : 5;
}

} // namespace

int main()
{
    QTemporaryDir work;
    const QString name = QStringLiteral("example.com");
    const platform::FolderItem parent(work.path());
    for (int i = 0; i < kFolders; ++i) {
        // Earlier downloads' folders, marked as a take marks them: the sweeps judge them as they would.
        DownloadFolder::Take(parent, DownloadFolder::Candidate(name, i), DownloadFolder::Writer::Crawl).reset();
        const QString folder = work.filePath(DownloadFolder::Candidate(name, i));
        for (int file = 0; file < kFilesEach; ++file)
            QFile(folder + QStringLiteral("/page%1.html").arg(file)).open(QIODevice::WriteOnly);
    }
    std::vector<double> takes, listings;
    for (int round = 0; round < rounds(); ++round) {
        QElapsedTimer timer;
        timer.start();
        int empty = 0;
        for (int i = 0; i < kFolders; ++i) {
            const int fd = ::open(QFile::encodeName(work.filePath(DownloadFolder::Candidate(name, i))).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            empty += platform::listFolder(fd).size() <= 1; // the mark alone
            ::close(fd);
        }
        listings.push_back(timer.nsecsElapsed() / 1e9);
        timer.restart();
        DownloadFolder::Claim claim = DownloadFolder::Take(parent, name, DownloadFolder::Writer::Crawl);
        takes.push_back(timer.nsecsElapsed() / 1e9);
        if (empty != 0 || !claim.numbered())
            return 1;
        claim.giveBack();
        DownloadFolder::WaitForSweeps();
    }
    const double take = bench::median(takes);
    const double listing = bench::median(listings);
    std::printf("take of the 31st: %.2f ms; the 30 folders listed whole: %.2f ms\n", take * 1e3, listing * 1e3);
    std::printf("ratio: take_vs_whole_listing %.3f\n", take / listing);
    return 0;
}
