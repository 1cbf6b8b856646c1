/*
 * Checks the publishing rules without a server: mostly tables of input and expected answer, run
 * through static functions that read a server address, choose the files to skip, judge names,
 * parse a modify time, word the summary and measure a folder. The tests share no state, and one
 * that needs files builds them in its own temporary folder, removed when the test ends. The table
 * loops use EXPECT, so a failing row does not hide the rows after it.
 */
#include <ftp/publish/PublishRules.h>

#include <ftp/FTPListItem.h>

#include <platform/FolderItem.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utime.h>

TEST(PublishRules, ServerTextGivesHostAndPort)
{
    struct Case {
        const char *typed;
        const char *host;
        int port;
        bool valid;
    };
    const Case cases[] = {
        {"ftp.example.org", "ftp.example.org", 21, true},
        {"http://www.example.org", "www.example.org", 21, true},
        {"HTTPS://example.org/some/page.html", "example.org", 21, true},
        {"ftp://example.org:2121/pub", "example.org", 2121, true},
        {"www.example.org", "www.example.org", 21, true},
        {"127.0.0.1:2100", "127.0.0.1", 2100, true},
        {"  host  ", "host", 21, true},
        {"host:0", "", 21, false},
        {"host:99999", "", 21, false},
        {"host:abc", "", 21, false},
        {"http://", "", 21, false},
        {"", "", 21, false},
    };
    for (const Case &c : cases) {
        const auto address = PublishRules::ParseServer(QString::fromUtf8(c.typed));
        EXPECT_EQ(address.valid, c.valid) << c.typed;
        // The host and port in the invalid rows are fillers; nothing is claimed about what those
        // fields hold then.
        if (c.valid) {
            EXPECT_EQ(address.host, QString::fromUtf8(c.host)) << c.typed;
            EXPECT_EQ(address.port, c.port) << c.typed;
        }
    }
}

TEST(PublishRules, SkipRuleLeavesOutOnlyAsNewSameSizeCopies)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    // Closed before the time is set, since a buffered write flushed later would move the
    // modification time to now.
    file.close();
    const qint64 localSeconds = 1700000000;
    utimbuf times{static_cast<time_t>(localSeconds), static_cast<time_t>(localSeconds)};
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
    const platform::FolderItem local(path);

    // The size reaches the item through the listing line, the date through SetLastModified, which
    // replaces the line's own date. Zero seconds stands for an invalid date, not for 1970.
    auto entry = [](qint64 seconds, const char *size) {
        auto item = std::make_unique<FTPListItem>(
            QStringLiteral("-rw-r--r--    1 0        0        %1 Jan 01  2020 page.html").arg(QString::fromLatin1(size)), QStringLiteral("/"));
        if (seconds)
            item->SetLastModified(QDateTime::fromSecsSinceEpoch(seconds));
        else
            item->SetLastModified(QDateTime());
        return item;
    };
    struct Case {
        const char *what;
        qint64 remote;
        const char *size;
        bool skip;
    };
    // A skip needs both a remote date no older than the local one and an equal size. The local
    // file has 5 bytes, so 1699999999 is sent again, 1700003600 with 5 bytes is skipped, and the
    // same date with 6 bytes is sent.
    const Case cases[] = {
        {"no date", 0, "5", false},
        {"a second earlier", localSeconds - 1, "5", false},
        {"equal date and size", localSeconds, "5", true},
        {"newer, same size", localSeconds + 3600, "5", true},
        {"newer, other size", localSeconds + 3600, "6", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PublishRules::ShouldSkip(local, entry(c.remote, c.size).get()), c.skip) << c.what;
    EXPECT_FALSE(PublishRules::ShouldSkip(local, nullptr));
    // A local file gone since its folder was read is not passed over as published (a 0-byte remote copy
    // would match its length of 0): the walk meets it and tells.
    EXPECT_FALSE(PublishRules::ShouldSkip(platform::FolderItem(path + QStringLiteral(".gone")), entry(localSeconds + 3600, "0").get()));
}

TEST(PublishRules, PublishableAndSendableNames)
{
    // Names with a leading dot stay home, except the two server files below, matched in any case.
    // A leading space does not hide a name.
    EXPECT_FALSE(PublishRules::IsPublishableName(QStringLiteral(".DS_Store")));
    EXPECT_TRUE(PublishRules::IsPublishableName(QStringLiteral(".htaccess")));
    EXPECT_TRUE(PublishRules::IsPublishableName(QStringLiteral(".HTPASSWD")));
    EXPECT_TRUE(PublishRules::IsPublishableName(QStringLiteral(" notes.html")));
    // A line break inside a name would end the FTP command early, and the server would read the
    // rest as another command.
    EXPECT_FALSE(PublishRules::IsSendableName(QStringLiteral("a\nb")));
    EXPECT_FALSE(PublishRules::IsSendableName(QStringLiteral("a\rb")));
    EXPECT_FALSE(PublishRules::IsSendableName(QString(QStringLiteral("ab")).insert(1, QChar(0))));
    EXPECT_EQ(PublishRules::PartName(QStringLiteral("index.html")), QStringLiteral(".index.html.orvanta-part"));
}

TEST(PublishRules, ModifyTimeIsReadToTheSecondInUTC)
{
    struct Case {
        const char *reply;
        qint64 seconds; // -1: not a time
    };
    // Fourteen digits are needed, with white space around them allowed. Thirteen digits, a
    // trailing letter, month 13 or hour 25 give no time.
    const Case cases[] = {
        {"20231114221320", 1700000000},
        {" 20231114221320\r\n", 1700000000},
        {"20231114221320.987", 1700000000}, // the fraction is dropped, never rounded up
        {"20260329023000", 1774751400},     // an hour a European clock change skips is still a UTC time
        {"2023111422132", -1},
        {"20231114221320x", -1},
        {"2023111422132a", -1},
        {"20231332221320", -1},
        {"20231114256000", -1},
        {"", -1},
    };
    for (const Case &c : cases) {
        const std::optional<qint64> seconds = PublishRules::ParseModifyTime(QString::fromLatin1(c.reply));
        EXPECT_EQ(seconds.value_or(-1), c.seconds) << c.reply;
    }
}

TEST(PublishRules, SentSummaryTellsHowFarARunGot)
{
    // Noun and verb follow the total, not the number sent: "0 of 1 file was", yet "0 of 0 files
    // were". The bracket appears only when some files were up to date.
    const struct {
        qint64 sent, upToDate, total;
        const char *told;
    } cases[] = {
        {16, 0, 1173, "16 of 1,173 files were sent."},
        {0, 0, 1, "0 of 1 file was sent."},
        {1, 0, 1, "1 of 1 file was sent."},
        {0, 0, 0, "0 of 0 files were sent."},
        {16, 1000, 1173, "16 of 1,173 files were sent (1,000 already up to date)."},
        {1234567, 0, 2000000, "1,234,567 of 2,000,000 files were sent."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PublishRules::SentSummary(c.sent, c.upToDate, c.total), QString::fromUtf8(c.told));
}

// The files Upload counts for "N of M files were sent" are the ones whose bytes the bar counts: hidden
// names, links and folders left out.
TEST(PublishRules, MeasureCountsThePublishableFiles)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("site/sub/empty"));
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(QStringLiteral("site/") + name));
        // A failed ASSERT leaves only this lambda; the test goes on and fails at the counts too.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("index.html"), "12345");
    write(QStringLiteral(".htaccess"), "123");
    write(QStringLiteral(".DS_Store"), "1234567");
    write(QStringLiteral("sub/page.html"), "12");
    write(QStringLiteral("sub/zero.txt"), "");
    // If the link were followed, the result would be 5 files and 15 bytes.
    QFile::link(dir.filePath(QStringLiteral("site/index.html")), dir.filePath(QStringLiteral("site/sub/link.html")));
    const PublishRules::SiteMeasure measure = PublishRules::Measure(platform::FolderItem(dir.filePath(QStringLiteral("site"))));
    // The empty zero.txt counts as a file though it adds no bytes.
    EXPECT_EQ(measure.files, 4);
    // 5 + 3 + 2 + 0; counting .DS_Store would give 17.
    EXPECT_EQ(measure.bytes, 10);
    EXPECT_EQ(PublishRules::LogicalSize(platform::FolderItem(dir.filePath(QStringLiteral("site")))), 10);
}
