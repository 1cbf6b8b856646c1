/*
 * Builds FTPListing objects from whole directory texts and checks how they are split into lines,
 * which lines become items and what is logged about the others. Bad lines are skipped without
 * spoiling the listing, and a cap can end the parse early. Filtered listings are made from a
 * parsed one and share its items. Some tests read the debug log, which is global, so they clear it
 * before they parse.
 */
#include <ftp/FTPListing.h>

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/RuntimeException.h>

#include <gtest/gtest.h>

namespace {

int occurrences(const QString &log, const QString &what) { return static_cast<int>(log.count(what)); }

TEST(FTPListingTest, ParsesValidLinesAndLogsTheRest)
{
    // Entries left by earlier tests would be counted below, so the log has to be emptied before
    // the listing is built.
    RuntimeExceptionPlus::ClearDebugLog();
    const QString text = QStringLiteral("total 8\r\n"
                                        "-rw-r--r-- 1 web staff 10 Jan 15 12:34 a.html\r\n"
                                        "drwxr-xr-x 2 web staff 4096 Jan 15 2009 pics\r\n");
    // CR LF counts as one line end. The text has three lines plus the empty rest after the last
    // break, which makes the four lines named in the log.
    const FTPListing listing(QStringLiteral("/www"), text);
    EXPECT_EQ(listing.Count(), 2);
    EXPECT_TRUE(listing.IsValid());
    EXPECT_EQ(listing.Item(0)->Path(), QStringLiteral("/www/a.html"));
    EXPECT_TRUE(listing.Item(1)->IsDirectory());
    EXPECT_EQ(listing.Text(), text);
    EXPECT_EQ(QString(listing), QStringLiteral("/www"));
    EXPECT_THROW(listing.Item(2), platform::OutOfBoundsException);
    EXPECT_THROW(listing.Item(-1), platform::OutOfBoundsException);

    const QString log = RuntimeExceptionPlus::GetDebugLog();
    EXPECT_EQ(occurrences(log, QStringLiteral("FTPListing.Parse: newItem is not valid: ")), 2); // "total", last empty line
    EXPECT_EQ(occurrences(log, QStringLiteral("Line Count: 4")), 2);
    EXPECT_EQ(occurrences(log, QStringLiteral("myPath: /www")), 2);
    // The whole text is logged, its line breaks escaped: one entry stays one line of the log.
    EXPECT_TRUE(log.contains(QStringLiteral("Data: total 8\\r\\n-rw-r--r-- 1 web staff 10 Jan 15 12:34 a.html\\r\\n")));
    EXPECT_FALSE(log.contains(u'\r'));
}

TEST(FTPListingTest, TheEntryCapStopsTheParse)
{
    const QString text = QStringLiteral("total 3\n"
                                        "-rw-r--r-- 1 web staff 10 Jan 15 12:34 a\n"
                                        "garbage\n"
                                        "-rw-r--r-- 1 web staff 10 Jan 15 12:34 b\n"
                                        "-rw-r--r-- 1 web staff 10 Jan 15 12:34 c\n");
    // Only valid entries count towards the cap; "total 3" and "garbage" do not. A cap of 2 keeps a
    // and b and reports an overflow because c is left over. A cap of 3 is just filled and is no
    // overflow, and 0 means no limit.
    for (qsizetype cap : {0, 2, 3, 4}) {
        SCOPED_TRACE(cap);
        const FTPListing listing(QStringLiteral("/"), text, cap);
        EXPECT_EQ(listing.Overflow(), cap == 2);
        EXPECT_EQ(listing.Count(), cap == 2 ? 2 : 3);
        EXPECT_EQ(listing.Item(listing.Count() - 1)->Name(), cap == 2 ? QStringLiteral("b") : QStringLiteral("c"));
    }
}

TEST(FTPListingTest, EmptyRelativeAndPathOnly)
{
    const FTPListing empty(QStringLiteral("/www"), QString());
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_FALSE(empty.IsValid());

    // A base that does not start with a slash is dropped, not completed: "www" becomes an empty
    // base and the item's path is /x, not /www/x.
    const FTPListing relative(QStringLiteral("www"), QStringLiteral("-rw-r--r-- 1 a b 1 Jan 1 2009 x\n"));
    EXPECT_EQ(relative.Item(0)->Path(), QStringLiteral("/x"));
    EXPECT_EQ(relative.Item(0)->base(), QString());

    const FTPListing pathOnly(QStringLiteral("/p"));
    EXPECT_EQ(pathOnly.Path(), QStringLiteral("/p"));
    EXPECT_EQ(pathOnly.Count(), 0);
    EXPECT_FALSE(pathOnly.IsValid());

    // CR alone and LF alone end lines too.
    const FTPListing mixed(QStringLiteral("/"), QStringLiteral("-rw-r--r-- 1 a b 1 Jan 1 2009 x\r-rw-r--r-- 1 a b 1 Jan 1 2009 y\nz"));
    EXPECT_EQ(mixed.Count(), 2);
}

TEST(FTPListingTest, VisibleAndInvisibleShareEntries)
{
    const FTPListing dots(QStringLiteral("/w"),
                          QStringLiteral("drwxr-xr-x 2 a b 1 Jan 1 2009 .\ndrwxr-xr-x 2 a b 1 Jan 1 2009 ..\n"));
    EXPECT_EQ(dots.VisibleFiles().Count(), 0);
    // A filtered listing stays valid even with nothing in it, unlike the listing of an empty text
    // above. IsValid therefore does not say whether there are items.
    EXPECT_TRUE(dots.VisibleFiles().IsValid());
    const FTPListing hidden = dots.InvisibleFiles();
    ASSERT_EQ(hidden.Count(), 2);
    // The addresses are compared: the filtered listing holds the same item objects, not copies.
    EXPECT_EQ(hidden.Item(0).get(), dots.Item(0).get());
    EXPECT_EQ(hidden.Text(), dots.Text());
}

TEST(FTPListingTest, AFloodOfBadLinesIsLoggedBriefly)
{
    RuntimeExceptionPlus::ClearDebugLog();
    QString text;
    // 500 bad lines and the empty rest after the last break make 501. The summary speaks of 481
    // more, so 20 are logged one by one.
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("garbage line number %1 ").arg(i) + QString(3000, u'x') + u'\n';
    const FTPListing listing(QStringLiteral("/"), text);
    EXPECT_FALSE(listing.IsValid());
    const QString log = RuntimeExceptionPlus::GetDebugLog();
    EXPECT_EQ(occurrences(log, QStringLiteral("newItem is not valid")), FTPListing::kMaxLoggedLines);
    EXPECT_TRUE(log.contains(QStringLiteral("481 more lines are not valid")));
    EXPECT_FALSE(log.contains(QString(1001, u'x'))) << "lines and data are cut at 1,000 characters";
    // Shows that a long line is shortened, not left out. The words before the x's use up part of
    // the 1,000 characters, so the check asks for a run of only 900.
    EXPECT_TRUE(log.contains(QString(900, u'x')));
}

} // namespace
