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
#include <limits>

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
    // The page as sent just now, the server giving it `seconds` (none: no MDTM), its reply read at
    // `answeredMs` on the local clock.
    PublishedFile sent(std::optional<qint64> seconds, qint64 answeredMs = 0, std::shared_ptr<FTPListItem> entry = listed()) const
    {
        const struct stat info = state();
        return {platform::FolderItem(pagePath()), info.st_size, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, std::move(entry),
                qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec, seconds, answeredMs};
    }
    // MDTM asked at `askedMs` on the local clock gave the page `seconds`.
    static ConfirmedCopy confirmed(qint64 seconds, qint64 askedMs, std::shared_ptr<FTPListItem> entry = listed())
    {
        return {std::move(entry), seconds, askedMs, askedMs + 20};
    }
    bool vouched(const std::shared_ptr<FTPListItem> &entry = listed()) const
    {
        const std::optional<RecordedCopy> found = copy(entry);
        return found && found->listingVouches;
    }
    std::optional<RecordedCopy> copy(const std::shared_ptr<FTPListItem> &entry = listed()) const
    {
        return PublishRecord::Load(site(), kHost, kPort, kLogin).KeptCopy(platform::FolderItem(pagePath()), *entry);
    }
    // The server time the saved record keeps the page at.
    std::optional<qint64> kept() const
    {
        const std::optional<RecordedCopy> found = copy();
        return found ? std::optional<qint64>(found->serverSeconds) : std::nullopt;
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
    EXPECT_EQ(PublishRecord::Load(site(), kHost, kPort, kLogin).KeptCopy(platform::FolderItem(pagePath()), *listed(6)).has_value(),
              false)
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
        EXPECT_FALSE(record.KeptCopy(platform::FolderItem(pagePath()), *listed()).has_value());
        // What this run sends replaces it.
        record.Remember(sent(1700000042));
        ASSERT_TRUE(record.Save()) << record.Error().toStdString();
        EXPECT_EQ(kept(), std::optional<qint64>(1700000042));
    }
}

// The server's clock had reached the page's time (42 s past the minute) when the reply came at `answered`:
// a confirmation asked once the local clock went on past the rest of that minute (and a margin) lets the
// listing vouch for the page, saved and loaded; one asked sooner, one with another time, one for another
// listing of it, or one whose listing shows the day only (in any time zone) does not.
TEST_F(RecordFixture, AConfirmationPastTheServersMinuteLetsTheListingVouch)
{
    constexpr qint64 seconds = 1700000042;
    constexpr qint64 answered = 1700000042500;
    const auto dated = [](qint64 listedSeconds) {
        auto entry = listed();
        entry->SetLastModified(QDateTime::fromSecsSinceEpoch(listedSeconds));
        return entry;
    };
    struct Case {
        const char *what;
        std::shared_ptr<FTPListItem> sentWith; // the listing entry just after the upload
        ConfirmedCopy copy;
        bool vouches;
    };
    const auto zone = dated(1700000040 - 5 * 3600);
    const auto day = dated(1699920000);
    const auto dayInZone = dated(1699920000 + 3 * 3600);
    const Case cases[] = {
        {"asked 20 s on, within the minute and the margin", listed(), confirmed(seconds, answered + 20000), false},
        {"asked 60 s on", listed(), confirmed(seconds, answered + 60000), true},
        {"listed in another time zone, asked 60 s on", zone, confirmed(seconds, answered + 60000, zone), true},
        {"another server time", listed(), confirmed(seconds + 1, answered + 600000), false},
        {"another listed minute", listed(), confirmed(seconds, answered + 600000, dated(1700000100)), false},
        {"listed to the day", day, confirmed(seconds, answered + 600000, day), false},
        {"listed to the day in another time zone", dayInZone, confirmed(seconds, answered + 600000, dayInZone), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(recordPath());
        PublishRecord record = PublishRecord::Load(site(), kHost, kPort, kLogin);
        record.Remember(sent(seconds, answered, c.sentWith));
        record.Confirmed(c.copy);
        ASSERT_TRUE(record.Save()) << record.Error().toStdString();
        EXPECT_EQ(copy(c.sentWith).has_value(), true);
        EXPECT_EQ(vouched(c.sentWith), c.vouches);
    }

    // Vouched, the page is still the copy sent only while the local file is as it was.
    write("54321");
    EXPECT_FALSE(copy().has_value());
}

// A record of the second form knows no moment the server's time was seen at: its files are kept at their
// server time as before, the first confirmation only gives them that moment, and a later one past the
// minute lets the listing vouch. The record is then saved in the current form.
TEST_F(RecordFixture, ARecordOfTheSecondFormVouchesOnlyAfterTwoConfirmations)
{
    const struct stat info = state();
    const auto nanoseconds = [](const struct timespec &t) { return QByteArray::number(qint64(t.tv_sec) * 1000000000 + t.tv_nsec); };
    QDir().mkpath(QFileInfo(recordPath()).path());
    ASSERT_TRUE(platform::SafeFile::writeAll(recordPath(), "Orvanta published files 2\n/site/index.html\t5\t" + nanoseconds(info.st_mtim) + '\t'
                                                               + nanoseconds(info.st_ctim) + "\t5\t1700000040\t1700000042\n"));
    EXPECT_EQ(kept(), std::optional<qint64>(1700000042));
    EXPECT_FALSE(vouched());

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const qint64 asked : {now, now + 61000}) {
        PublishRecord record = PublishRecord::Load(site(), kHost, kPort, kLogin);
        record.Confirmed(confirmed(1700000042, asked));
        ASSERT_TRUE(record.Save()) << record.Error().toStdString();
        EXPECT_EQ(kept(), std::optional<qint64>(1700000042));
        EXPECT_EQ(vouched(), asked != now) << "asked " << asked - now << " ms on";
    }
    QFile saved(recordPath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readLine(), QByteArray("Orvanta published files 3\n"));
}

// A record line whose numbers no run wrote (a moment seen before the epoch's range, times past any
// calendar, a size below zero) is no record: nothing is kept on its word, and a confirmation of the page
// does no arithmetic on it (the subtraction from a moment of INT64_MIN overflowed).
TEST_F(RecordFixture, ALineWithNumbersOutOfRangeIsNoRecord)
{
    const struct stat info = state();
    const auto nanoseconds = [](const struct timespec &t) { return QByteArray::number(qint64(t.tv_sec) * 1000000000 + t.tv_nsec); };
    const QByteArray min = QByteArray::number(std::numeric_limits<qint64>::min());
    const QByteArray max = QByteArray::number(std::numeric_limits<qint64>::max());
    struct Case {
        const char *what;
        QByteArray localSize, listedSize, listedSeconds, serverSeconds, seenMs;
    };
    const Case cases[] = {
        {"seen at INT64_MIN", "5", "5", "1700000040", "1700000042", min},
        {"seen at zero", "5", "5", "1700000040", "1700000042", "0"},
        {"server time INT64_MAX", "5", "5", "1700000040", max, "1700000042500"},
        {"listed at INT64_MIN", "5", "5", min, "1700000042", "1700000042500"},
        {"a local size below zero", "-5", "5", "1700000040", "1700000042", "1700000042500"},
        {"a listed size below zero", "5", "-5", "1700000040", "1700000042", "1700000042500"},
    };
    QDir().mkpath(QFileInfo(recordPath()).path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(platform::SafeFile::writeAll(recordPath(), "Orvanta published files 3\n/site/index.html\t" + c.localSize + '\t'
                                                                   + nanoseconds(info.st_mtim) + '\t' + nanoseconds(info.st_ctim) + '\t'
                                                                   + c.listedSize + '\t' + c.listedSeconds + '\t' + c.serverSeconds
                                                                   + '\t' + c.seenMs + "\t0\n"));
        EXPECT_FALSE(copy().has_value());
        PublishRecord record = PublishRecord::Load(site(), kHost, kPort, kLogin);
        record.Confirmed(confirmed(1700000042, QDateTime::currentMSecsSinceEpoch()));
        ASSERT_TRUE(record.Save()) << record.Error().toStdString();
        EXPECT_FALSE(vouched());
    }
    // The same line with the numbers a run writes is a record.
    ASSERT_TRUE(platform::SafeFile::writeAll(recordPath(), "Orvanta published files 3\n/site/index.html\t5\t" + nanoseconds(info.st_mtim) + '\t'
                                                               + nanoseconds(info.st_ctim) + "\t5\t1700000040\t1700000042\t1700000042500\t0\n"));
    EXPECT_EQ(kept(), std::optional<qint64>(1700000042));
}
