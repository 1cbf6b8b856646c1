/*
 * Feeds single directory-listing lines to FTPListItem and compares the fields it reads from them.
 * Tables of rows go through one check function, which builds the item under a fixed base directory
 * and skips the fields a row leaves at their defaults. Tests that depend on the date pin a clock
 * first, because a line with a time but no year gets its year from "now". The last tests cover
 * which names may be used locally and what a second parse leaves behind.
 */
#include <ftp/FTPListItem.h>

#include <gtest/gtest.h>

namespace {

// Pins "now" for dates that carry a time instead of a year.
class FixedClock
{
public:
    explicit FixedClock(const QDateTime &now) { FTPListItem::SetClock([now] { return now; }); }
    // The clock is static and shared by all items, so it is taken away again when the test ends.
    // Otherwise a later test would still read this one's pinned time.
    ~FixedClock() { FTPListItem::SetClock(nullptr); }
};

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

// A null owner, group or link and a negative count mean "not checked". An empty string is checked:
// the row without a group column expects "" and fails if some other word is taken for the group.
struct Row {
    const char *line;
    bool valid;
    const char *type;
    const char *name;
    double size;
    QDateTime date;    // null: not checked
    const char *owner = nullptr;
    const char *group = nullptr;
    int count = -1;
    const char *link = nullptr;
};

// The default base is what relative link targets are resolved against, so "-> public_html" becomes
// /www/public_html. ASSERT_EQ leaves only this function, so a failing row does not stop the
// caller's loop over the rest.
void check(const Row &r, const QString &base = QStringLiteral("/www"))
{
    const FTPListItem item(QString::fromUtf8(r.line), base);
    SCOPED_TRACE(r.line);
    ASSERT_EQ(item.IsValid(), r.valid);
    if (!r.valid)
        return;
    EXPECT_EQ(item.Type(), QString::fromUtf8(r.type));
    EXPECT_EQ(item.Name(), QString::fromUtf8(r.name));
    // Sizes are doubles, which hold whole numbers beyond 32 bits exactly. The 5368709120 bytes of
    // disk.img can therefore be compared without a tolerance.
    EXPECT_EQ(item.Size(), r.size);
    if (r.date.isValid()) {
        EXPECT_EQ(item.LastModified(), r.date);
    }
    if (r.owner) {
        EXPECT_EQ(item.Owner(), QString::fromUtf8(r.owner));
    }
    if (r.group) {
        EXPECT_EQ(item.Group(), QString::fromUtf8(r.group));
    }
    if (r.count >= 0) {
        EXPECT_EQ(item.Count(), r.count);
    }
    if (r.link) {
        EXPECT_EQ(item.LinksTo(), QString::fromUtf8(r.link));
    }
}

TEST(FTPListItemTest, TheBasicLayouts)
{
    const FixedClock clock(at(2026, 6, 15, 12));
    // DOS times are on a 12-hour clock: 02:05PM is 14:05, 12:30PM stays 12:30 and 12:10AM becomes
    // 0:10. A device line has two numbers where the size would be, and the second is read as the
    // size, so "1, 3" gives 3. Its type is empty, yet the line is valid. An ISO date such as
    // 2009-01-15 makes the line invalid.
    const Row rows[] = {
        {"-rw-r--r--   1 web  staff    1234 Mar  3 14:05 index.html", true, "File", "index.html", 1234, at(2026, 3, 3, 14, 5), "web", "staff", 1},
        {"drwxr-xr-x   2 web  staff    4096 Jan 15  2009 images", true, "Directory", "images", 4096, at(2009, 1, 15)},
        {"lrwxrwxrwx   1 web  staff      11 Jan 15 12:34 www -> public_html", true, "Link", "www", 11, {}, nullptr, nullptr, -1, "/www/public_html"},
        {"-rw-r--r--   1 web  staff      10 Jan 15 12:34 my  file.txt", true, "File", "my  file.txt", 10, {}},
        {"-rw-r--r-- 1 web 10 Jan 15 12:34 a", true, "File", "a", 10, {}, "web", ""},
        {"drwxrwxrwx  folder        0 May 10  1996 network", true, "Directory", "network", 0, at(1996, 5, 10), "", "", 0},
        {"d [RWCEAFMS] admin  512 Apr 28 15:50 data", true, "Directory", "data", 512, {}, "admin"},
        {"crw-rw-rw- 1 root root 1, 3 Jan 1 2009 null", true, "", "null", 3, at(2009, 1, 1)},
        {"-rw-r--r-- 1 web staff 10 Jan 15 12:34 .htaccess", true, "File", ".htaccess", 10, {}},
        {"total 24", false, "", "", 0, {}},
        {"", false, "", "", 0, {}},
        {"drwxr-xr-x 2 web staff 4096 2009-01-15 images", false, "", "", 0, {}},
        {"01-15-09  02:05PM              1234 index.html", true, "File", "index.html", 1234, at(2009, 1, 15, 14, 5)},
        {"12-31-99  12:30PM       <DIR>          old", true, "Directory", "old", 0, at(1999, 12, 31, 12, 30)},
        {"01-15-09  12:10AM                 1 a.txt", true, "File", "a.txt", 1, at(2009, 1, 15, 0, 10)},
        // Blanks inside a DOS name are kept.
        {"01-15-09  10:30AM                 5 my file.txt", true, "File", "my file.txt", 5, {}},
    };
    for (const Row &r : rows)
        check(r);

    // A dot file parses as a valid item but is not visible. The base "/" must not lead to a
    // doubled slash, and an empty base still gives an absolute path.
    const FTPListItem hidden(QStringLiteral("-rw-r--r-- 1 web staff 10 Jan 15 12:34 .htaccess"), QStringLiteral("/"));
    EXPECT_FALSE(hidden.Visible());
    EXPECT_EQ(hidden.Path(), QStringLiteral("/.htaccess"));
    EXPECT_EQ(FTPListItem(QStringLiteral("01-15-09  02:05PM 1234 index.html"), QString()).Path(), QStringLiteral("/index.html"));
    EXPECT_EQ(FTPListItem(QStringLiteral("01-15-09  02:05PM 1234 index.html"), QStringLiteral("/www")).Path(),
              QStringLiteral("/www/index.html"));
}

TEST(FTPListItemTest, RealServers)
{
    const FixedClock clock(at(2026, 6, 15, 12));
    // One blank ends the date column and all that follows is the name, so two blanks before "lead"
    // give " lead", and trailing blanks stay. Two-digit years fall in either century: 99 is 1999
    // in the table above, 10 is 2010 here. An absolute link target is kept as it is, while a
    // relative one is put under the base.
    const Row rows[] = {
        // vsftpd (numeric ids, zero-padded day)
        {"-rw-r--r--    1 1000     1000         1234 Mar 03 14:05 index.html", true, "File", "index.html", 1234, at(2026, 3, 3, 14, 5), "1000", "1000", 1},
        {"drwxr-xr-x    2 0        0            4096 Dec 24  2025 pub", true, "Directory", "pub", 4096, at(2025, 12, 24)},
        // pyftpdlib
        {"-rw-r--r--   1 user     group      123456 Jun 14 09:41 report.pdf", true, "File", "report.pdf", 123456, at(2026, 6, 14, 9, 41), "user", "group"},
        // GNU ls -l
        {"-rw-r--r-- 1 anna users 5368709120 Feb  7  2024 disk.img", true, "File", "disk.img", 5368709120.0, at(2024, 2, 7), "anna", "users"},
        // busybox ls -l
        {"-rw-r--r--    1 root     root            0 Jan  1 00:00 empty", true, "File", "empty", 0, at(2026, 1, 1), "root", "root"},
        // NetWare
        {"- [RWCEAFMS] admin           1234 Apr 28 15:50 file.txt", true, "File", "file.txt", 1234, at(2026, 4, 28, 15, 50), "admin"},
        // IIS with four-digit years and 24-hour times
        {"01-15-2009  14:05                 1234 index.html", true, "File", "index.html", 1234, at(2009, 1, 15, 14, 5)},
        {"12-31-2025  23:59       <DIR>          logs", true, "Directory", "logs", 0, at(2025, 12, 31, 23, 59)},
        {"01-02-10  09:07AM                  7 ten.txt", true, "File", "ten.txt", 7, at(2010, 1, 2, 9, 7)},
        // links and devices
        {"lrwxrwxrwx 1 root root 7 Mar 1 10:00 bin -> usr/bin", true, "Link", "bin", 7, {}, nullptr, nullptr, -1, "/www/usr/bin"},
        {"lrwxrwxrwx 1 root root 7 Mar 1 10:00 abs -> /etc/passwd", true, "Link", "abs", 7, {}, nullptr, nullptr, -1, "/etc/passwd"},
        {"brw-rw---- 1 root disk 8, 0 Jun 10 08:00 sda", true, "", "sda", 0, {}},
        {"prw-r--r-- 1 root root 0 Jun 10 08:00 fifo", true, "", "fifo", 0, {}},
        {"srwxrwxrwx 1 root root 0 Jun 10 08:00 sock", true, "", "sock", 0, {}},
        // Only a link splits at the arrow.
        {"-rw-r--r-- 1 web staff 1 Jun 10 08:00 a -> b", true, "File", "a -> b", 1, {}},
        // An owner or group that is a month name is not the date.
        {"-rw-r--r-- 1 may jun 42 Jan 15 12:34 x", true, "File", "x", 42, at(2026, 1, 15, 12, 34), "may", "jun"},
        // Leading, double and trailing blanks
        {"-rw-r--r-- 1 web staff 1 Jun 10 08:00  lead", true, "File", " lead", 1, {}},
        {"-rw-r--r-- 1 web staff 1 Jun 10 08:00 two  blanks", true, "File", "two  blanks", 1, {}},
        {"-rw-r--r-- 1 web staff 1 Jun 10 08:00 trail ", true, "File", "trail ", 1, {}},
        {"-rw-r--r-- 1 web staff 1 Jun 10  2020 old trail  ", true, "File", "old trail  ", 1, {}},
        // The permission column is ten letters (ls may add one mark), or NetWare's one letter and rights.
        {"-rw10 Jan 15 12:34 .htaccess", false, "", "", 0, {}},
        {"-rw-r--r-- Jan 15 12:34 no-size", false, "", "", 0, {}},
        {"-rw-r--r--x 1 web staff 10 Jan 15 12:34 eleven", false, "", "", 0, {}},
        {"-rw-r--r 1 web staff 10 Jan 15 12:34 nine", false, "", "", 0, {}},
        {"- 1 web staff 10 Jan 15 12:34 one-letter", false, "", "", 0, {}},
        {"drwxr-xr-x+ 2 web staff 4096 Jan 15  2009 acl", true, "Directory", "acl", 4096, at(2009, 1, 15), "web", "staff", 2},
        {"-rw-r--r--. 1 web staff 10 Jan 15  2009 context", true, "File", "context", 10, {}},
        {"-rw-r--r--@ 1 web staff 10 Jan 15  2009 xattr", true, "File", "xattr", 10, {}},
        // UTF-8 and Latin-1 names arrive already decoded.
        {"-rw-r--r-- 1 web staff 1 Jun 10 08:00 caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt", true, "File", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt", 1, {}},
    };
    for (const Row &r : rows)
        check(r);
}

TEST(FTPListItemTest, TimeAgainstYearAtNewYear)
{
    // At half past midnight on New Year's Day, Dec 31 23:59 would lie in the future if read as
    // 2027, so it must become 2026. Jan 1 00:10 is twenty minutes ago and stays in 2027. A line
    // that states its year takes that year, with the time at midnight.
    const FixedClock clock(at(2027, 1, 1, 0, 30));
    check({"-rw-r--r-- 1 web staff 1 Dec 31 23:59 late", true, "File", "late", 1, at(2026, 12, 31, 23, 59)});
    check({"-rw-r--r-- 1 web staff 1 Jan  1 00:10 early", true, "File", "early", 1, at(2027, 1, 1, 0, 10)});
    check({"-rw-r--r-- 1 web staff 1 Dec 31  2026 year", true, "File", "year", 1, at(2026, 12, 31)});
}

TEST(FTPListItemTest, NamesSafeToUseLocally)
{
    // Only the exact names "." and ".." are refused for their dots, so "..x" and ".htaccess" pass.
    const char *safe[] = {"index.html", ".htaccess", "a b", "caf\xc3\xa9", "..x"};
    // Both kinds of slash are refused wherever they stand, as are control characters, here a tab
    // and DEL (0x7f).
    const char *unsafe[] = {".", "..", "../x", "/etc/passwd", "a\\b", "a\tb", "a\x7f"};
    // The name is set directly, without a listing line, so the result depends on the name check
    // and not on the parser.
    auto item = [](const char *name) {
        FTPListItem i;
        i.SetName(QString::fromUtf8(name));
        return i;
    };
    for (const char *n : safe)
        EXPECT_TRUE(item(n).IsSafeName()) << n;
    for (const char *n : unsafe)
        EXPECT_FALSE(item(n).IsSafeName()) << n;
    FTPListItem nul;
    // The NUL is appended as a QChar because a C string would end at it and the test would only
    // see "a". The default item after it shows that an empty name is refused too.
    nul.SetName(QString(u'a') + QChar(0));
    EXPECT_FALSE(nul.IsSafeName());
    EXPECT_FALSE(FTPListItem().IsSafeName());
}

TEST(FTPListItemTest, ParseAgainResetsTheFields)
{
    const FixedClock clock(at(2026, 6, 15, 12));
    // The first line fills the name and the link target, and the second cannot be parsed. "bin"
    // and its target must not survive in the reused item, but the base and the text are those of
    // the failed call, so a caller can still tell what was refused.
    FTPListItem item(QStringLiteral("lrwxrwxrwx 1 root root 7 Mar 1 10:00 bin -> usr/bin"), QStringLiteral("/"));
    item.Parse(QStringLiteral("total 3"), QStringLiteral("/x"));
    EXPECT_FALSE(item.IsValid());
    EXPECT_TRUE(item.Name().isEmpty());
    EXPECT_TRUE(item.LinksTo().isEmpty());
    EXPECT_EQ(item.base(), QStringLiteral("/x"));
    EXPECT_EQ(item.Text(), QStringLiteral("total 3"));
}

} // namespace
