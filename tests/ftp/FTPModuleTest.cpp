/*
 * Goes through the free functions of FTPModule with tables of input and expected text: splitting
 * at a separator, path arithmetic, reading a directory from a reply, telling text files by
 * extension and formatting sizes. They work on strings alone, except ChangeDirectories, which also
 * rewrites a command passed in by the caller.
 */
#include <ftp/FTPCommand.h>
#include <ftp/FTPModule.h>

#include <gtest/gtest.h>

namespace {

using namespace FTPModule;

TEST(FTPModuleTest, BeforeAndAfterASeparator)
{
    const QString link = QStringLiteral("www -> public_html");
    EXPECT_EQ(GetBefore(link, QStringLiteral(" -> ")), QStringLiteral("www"));
    EXPECT_EQ(GetAfter(link, QStringLiteral(" -> ")), QStringLiteral("public_html"));
    // A missing separator gives an empty string on both sides, the same as an empty part, so the
    // result alone does not tell the two apart.
    EXPECT_EQ(GetBefore(link, QStringLiteral("#")), QString());
    EXPECT_EQ(GetAfter(link, QStringLiteral("#")), QString());
    EXPECT_EQ(GetBefore(QStringLiteral(" -> x"), QStringLiteral(" -> ")), QString());
    EXPECT_EQ(GetAfter(QStringLiteral("x -> "), QStringLiteral(" -> ")), QString());
    EXPECT_EQ(GetAfter(link, QString()), QString());
    EXPECT_EQ(Quote(QStringLiteral("a.txt")), QStringLiteral("\"a.txt\""));
}

TEST(FTPModuleTest, PathTable)
{
    EXPECT_TRUE(MatchDirectory(QStringLiteral("/docs/"), QStringLiteral("/DOCS")));
    EXPECT_TRUE(MatchDirectory(QStringLiteral("/"), QString()));
    // One trailing slash is ignored on each side, not a whole run: "//" becomes "/" while "/"
    // becomes empty, and they differ. Letter case is ignored as well.
    EXPECT_FALSE(MatchDirectory(QStringLiteral("//"), QStringLiteral("/")));

    struct Row { const char *path, *base, *parent; };
    // A path without a directory part has the base as its parent, and a relative one such as a/b
    // is first put under the base. "/a//" loses one slash and is then cut at the last one left,
    // which gives /a.
    const Row parents[] = {
        {"/", "/base", "/base"}, {"", "/base", "/base"}, {"index.html", "/base", "/base"},
        {"/docs", "/b", "/"}, {"/docs/", "/b", "/"}, {"/a/b/c/", "/b", "/a/b"},
        {"a/b", "/x", "/x/a"}, {"a/b", "/x/", "/x/a"}, {"//a", "/b", "/"}, {"/a//", "/b", "/a"},
    };
    for (const Row &r : parents)
        EXPECT_EQ(ParentDirectory(QString::fromUtf8(r.path), QString::fromUtf8(r.base)), QString::fromUtf8(r.parent)) << r.path;

    EXPECT_EQ(NameFromPath(QStringLiteral("/a/b/")), QStringLiteral("b"));
    // Only one trailing slash is dropped, so "/a//" still ends in a slash and has no name.
    EXPECT_EQ(NameFromPath(QStringLiteral("/a//")), QString());
    EXPECT_EQ(NameFromPath(QStringLiteral("/")), QString());
    EXPECT_EQ(NameFromPath(QStringLiteral("name")), QStringLiteral("name"));

    EXPECT_EQ(RelativeToAbsolute(QString(), QStringLiteral("docs")), QStringLiteral("/docs"));
    EXPECT_EQ(RelativeToAbsolute(QStringLiteral("/home"), QString()), QStringLiteral("/home/"));
    EXPECT_EQ(RelativeToAbsolute(QStringLiteral("/home/"), QStringLiteral("x")), QStringLiteral("/home/x"));
    EXPECT_EQ(RelativeToAbsolute(QStringLiteral("/any"), QStringLiteral("/etc")), QStringLiteral("/etc"));
}

TEST(FTPModuleTest, DirectoryFromReplies)
{
    struct Row { const char *message, *directory; };
    // Without quotes the directory ends at the first blank. An opening quote that is never closed
    // gives an empty result, not a guess.
    const Row rows[] = {
        {"\"/www/docs\" is the current directory", "/www/docs"},
        {"/www/docs is current", "/www/docs"},
        {"/www", "/www"},
        {"\"/www only one quote", ""},
        {"", ""},
        // A quote inside the name comes doubled.
        {"\"/a \"\"quoted\"\" b\" created", "/a \"quoted\" b"},
        {"\"\" empty", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(DirectoryFromResponse(QString::fromUtf8(r.message)), QString::fromUtf8(r.directory)) << r.message;
}

TEST(FTPModuleTest, TextFiles)
{
    EXPECT_EQ(TextExtensions().size(), 22);
    // Equal addresses show that the calls return the same list and do not build a new one.
    EXPECT_EQ(&TextExtensions(), &TextExtensions());
    // A name without a dot is itself taken as the extension, which is why "sh" passes. Only the
    // part after the last dot counts, so archive.tar.gz is judged by gz.
    for (const char *yes : {"index.HTML", "sh", "/www/a.php3", "x.Py"})
        EXPECT_TRUE(IsTextFile(QString::fromUtf8(yes))) << yes;
    for (const char *no : {"archive.tar.gz", ".htaccess", "name.", "/www/pics/", "", "/"})
        EXPECT_FALSE(IsTextFile(QString::fromUtf8(no))) << no;
}

TEST(FTPModuleTest, ChangeDirectories)
{
    FTPCommand command(QStringLiteral("NOOP"), false);
    // The trailing slash is not ignored here, unlike in MatchDirectory: "/a/" and "/a" differ and
    // a CWD is made.
    EXPECT_TRUE(ChangeDirectories(QStringLiteral("/a/"), QStringLiteral("/a"), command));
    EXPECT_EQ(command.Command(), QStringLiteral("CWD"));
    EXPECT_EQ(command.Text(), QStringLiteral("CWD /a/"));

    // When the result is false the command must keep its old content.
    FTPCommand untouched(QStringLiteral("NOOP"), false);
    EXPECT_FALSE(ChangeDirectories(QString(), QStringLiteral("/a"), untouched));
    EXPECT_FALSE(ChangeDirectories(QStringLiteral("/a"), QStringLiteral("/a"), untouched));
    EXPECT_EQ(untouched.Text(), QStringLiteral("NOOP"));
}

TEST(FTPModuleTest, FormatBytesTable)
{
    struct Row { double count; const char *text; };
    // The unit is chosen before rounding. 1048575 is one byte short of a megabyte, so it stays in
    // K and rounds up to 1024K. 1500 / 1024 is 1.46 and gives 1K, 1600 / 1024 is 1.56 and gives
    // 2K.
    const Row rows[] = {
        {0, "0B"}, {999, "999B"}, {1000, "1,000B"}, {1023, "1,023B"}, {1024, "1K"}, {1500, "1K"}, {1600, "2K"},
        {1048575, "1024K"}, {1048576, "1.0MB"}, {1572864, "1.5MB"}, {123456789, "117.7MB"},
        {1073741823, "1024.0MB"}, {1073741824, "1.0GB"}, {5.5 * 1073741824.0, "5.5GB"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(FormatBytes(r.count), QString::fromUtf8(r.text)) << r.count;
}

} // namespace
