// The record of what a site folder sent: what it trusts after a reload, what it never trusts (an older
// record without the server's time, a file changed since), and record files it must not read.
#include <ftp/publish/PublishRecord.h>

#include <ftp/FTPListItem.h>

#include <platform/FolderItem.h>
#include <platform/SafeFile.h>

#include <tests/support/TempHome.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>

#include <functional>

namespace {

constexpr int kPort = 21;
const QString kHost = QStringLiteral("ftp.example.org");
const QString kLogin = QStringLiteral("site");

struct RecordFixture : ::testing::Test {
    TempHome home;
    QTemporaryDir dir;
    QString sitePath() const { return dir.filePath(QStringLiteral("site")); }
    QString pagePath() const { return sitePath() + QStringLiteral("/index.html"); }
    platform::FolderItem site() const { return platform::FolderItem(sitePath()); }
    QString recordPath() const { return PublishRecord::FileFor(site(), kHost, kPort, kLogin); }

    void SetUp() override
    {
        QDir().mkpath(sitePath());
        write("12345");
    }
    void write(const QByteArray &bytes) const
    {
        QFile file(pagePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    struct stat state() const
    {
        struct stat info {};
        ::stat(QFile::encodeName(pagePath()).constData(), &info);
        return info;
    }
    // The server's listing entry of the page, as a relist after the upload gave it.
    static std::shared_ptr<FTPListItem> listed(qint64 size = 5)
    {
        auto item = std::make_shared<FTPListItem>(
            QStringLiteral("-rw-r--r--    1 0        0        %1 Jan 01  2020 index.html").arg(size), QStringLiteral("/site"));
        item->SetLastModified(QDateTime::fromSecsSinceEpoch(1700000040));
        return item;
    }
    // The page as sent just now, the server giving it `seconds` (none: no MDTM).
    PublishedFile sent(std::optional<qint64> seconds) const
    {
        const struct stat info = state();
        return {platform::FolderItem(pagePath()), info.st_size, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, listed(),
                qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec, seconds};
    }
    std::optional<qint64> kept() const
    {
        return PublishRecord::Load(site(), kHost, kPort, kLogin).ServerTimeIfUnchanged(platform::FolderItem(pagePath()), *listed());
    }
};

} // namespace

// Saved and loaded again, the record keeps the page at the server's time to the second; not without one,
// not once the local page's change time moved, not for another listing of it.
TEST_F(RecordFixture, ASentFileIsKeptOnlyAtTheServersTimeWithTheLocalFileUntouched)
{
    PublishRecord record = PublishRecord::Load(site(), kHost, kPort, kLogin);
    record.Remember(sent(1700000042));
    ASSERT_TRUE(record.Save()) << record.Error().toStdString();
    EXPECT_EQ(kept(), std::optional<qint64>(1700000042));
    EXPECT_EQ(PublishRecord::Load(site(), kHost, kPort, kLogin).ServerTimeIfUnchanged(platform::FolderItem(pagePath()), *listed(6)),
              std::nullopt)
        << "another size listed";

    // The same bytes' size written again and its modification time set back: the change time still moved.
    const struct stat before = state();
    write("54321");
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(pagePath()).constData(), times, 0), 0);
    ASSERT_EQ(state().st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_NE(state().st_ctim.tv_nsec + state().st_ctim.tv_sec, before.st_ctim.tv_nsec + before.st_ctim.tv_sec);
    EXPECT_EQ(kept(), std::nullopt);

    // Sent by a server that gives no MDTM: nothing to keep it by.
    record = PublishRecord::Load(site(), kHost, kPort, kLogin);
    record.Remember(sent(std::nullopt));
    ASSERT_TRUE(record.Save());
    EXPECT_EQ(kept(), std::nullopt);
}

// A record written before the times were kept still loads, and keeps nothing on its word; a pipe or an
// oversized file at the record's path is no record, read at once.
TEST_F(RecordFixture, RecordFilesItCannotTrustOrMustNotReadAreNoRecord)
{
    const struct stat info = state();
    const auto nanoseconds = [](const struct timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    const QByteArray oldLine = "/site/index.html\t5\t" + QByteArray::number(nanoseconds(info.st_mtim)) + "\t5\t1700000040\n";
    struct Case {
        const char *what;
        std::function<void(const QString &)> make;
    };
    const Case cases[] = {
        {"the first form", [&](const QString &path) { ASSERT_TRUE(platform::SafeFile::writeAll(path, "Orvanta published files 1\n" + oldLine)); }},
        {"a named pipe", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a file past the limit, whose first line would keep the page",
         [&](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("Orvanta published files 2\n/site/index.html\t5\t" + QByteArray::number(nanoseconds(info.st_mtim)) + '\t'
                        + QByteArray::number(nanoseconds(info.st_ctim)) + "\t5\t1700000040\t1700000042\n");
             ASSERT_TRUE(file.resize(PublishRecord::kMaxBytes + 1));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(recordPath());
        QDir().mkpath(QFileInfo(recordPath()).path());
        c.make(recordPath());
        PublishRecord record = PublishRecord::Load(site(), kHost, kPort, kLogin);
        EXPECT_EQ(record.ServerTimeIfUnchanged(platform::FolderItem(pagePath()), *listed()), std::nullopt);
        // What this run sends replaces it.
        record.Remember(sent(1700000042));
        ASSERT_TRUE(record.Save()) << record.Error().toStdString();
        EXPECT_EQ(kept(), std::optional<qint64>(1700000042));
    }
}
