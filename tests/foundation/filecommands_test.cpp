/*
 * Exercises the FileCommands helpers on real files in throwaway folders, from size and name
 * formatting to folder creation, trash, page encodings and application folders. Tests that reach
 * per-user places create a TempHome first, so that the data and temporary paths they compare lie
 * below it. Tests that expect messages create a ScriptedDialogs before the call and read the
 * recorded requests from it afterwards. Many cases are tables of rows, with SCOPED_TRACE naming
 * the row that failed. The DirectoryStructure fixture adds a base folder with a neighbour, so that
 * anything made outside the base can be noticed.
 */
#include <tests/support/TempHome.h>

#include <foundation/FileCommands.h>
#include <foundation/RuntimeExceptionPlus.h>

#include <platform/RuntimeException.h>
#include <platform/ScriptedDialogs.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <unistd.h>

using platform::FolderItem;

namespace {

// A failed ASSERT returns from this helper only: the failure is recorded, but the calling test
// runs on. The bytes are on disk when the helper returns, because the QFile destructor closes the
// file.
void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

TEST(FileCommands, FormatsSizesByPowersOf1024WithoutRounding)
{
    struct Row
    {
        double bytes;
        const char *text;
    };
    // Below a megabyte the fraction is dropped: 1536 / 1024 is 1.5 and shows as "1 K", and 1048575
    // is still "1023 K". From a megabyte on, up to two decimals are kept and the rest is cut off,
    // so 1.999 MB shows as 1.99 and not as 2.
    const Row rows[] = {
        {0, "0 b"},
        {1023, "1023 b"},
        {1024, "1 K"},
        {1536, "1 K"},
        {1048575, "1023 K"},
        {1048576, "1 MB"},
        {1572864, "1.5 MB"},
        {2097152, "2 MB"},
        {1048576 * 1.999, "1.99 MB"},
        {1073741824.0, "1 GB"},
        {1073741824.0 * 3.14159, "3.14 GB"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FileCommands::FormatFileSize(row.bytes), QString::fromLatin1(row.text));
    }
    EXPECT_EQ(FileCommands::Trunc(3.14159, 2), QStringLiteral("3.14"));
    // The second argument is an upper limit on decimals, with no zeros added to reach it.
    EXPECT_EQ(FileCommands::Trunc(3.1, 2), QStringLiteral("3.1"));
    EXPECT_EQ(FileCommands::Trunc(3, 2), QStringLiteral("3"));
    EXPECT_EQ(FileCommands::Trunc(9.99, 0), QStringLiteral("9"));
}

TEST(FileCommands, ExtensionRulesForNamesAndItems)
{
    QTemporaryDir dir;
    const FolderItem folder(dir.path());
    struct Row
    {
        const char *name;
        const char *textExtension;  // ExtractExtension of the name as text
        const char *itemExtension;  // Extension of an item of that name
        const char *withoutText;    // NameWithoutExtension of the text
        const char *withoutItem;    // NameWithoutExtension of the item
    };
    // A text and an item differ only in the extension they report: an item gives none when it is
    // longer than 9 characters. The name is still cut at the last dot, so for "x.abcdefghij" the
    // item reports "x" and an empty extension, and the two no longer add up to the full name. A
    // dot at the end belongs to the name, while ".htaccess" is all extension.
    const Row rows[] = {
        {"index.html", "html", "html", "index", "index"},
        {"a.b.c", "c", "c", "a.b", "a.b"},
        {".htaccess", "htaccess", "htaccess", "", ""},
        {"file.", "", "", "file.", "file."},
        {"README", "", "", "README", "README"},
        {"archive.tar.gz", "gz", "gz", "archive.tar", "archive.tar"},
        {"x.abcdefghi", "abcdefghi", "abcdefghi", "x", "x"},   // 9 characters: still an extension
        {"x.abcdefghij", "abcdefghij", "", "x", "x"},          // 10: not for an item
        {"backup.tar_2013_05_01", "tar_2013_05_01", "", "backup", "backup"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        // No file of this name is created; the rules need only the name of the item.
        const FolderItem item = folder.Child(name);
        EXPECT_EQ(FileCommands::ExtractExtension(name), QString::fromLatin1(row.textExtension));
        EXPECT_EQ(FileCommands::Extension(item), QString::fromLatin1(row.itemExtension));
        EXPECT_EQ(FileCommands::ExtractExtension(item), QString::fromLatin1(row.itemExtension));
        EXPECT_EQ(FileCommands::NameWithoutExtension(name), QString::fromLatin1(row.withoutText));
        EXPECT_EQ(FileCommands::NameWithoutExtension(item), QString::fromLatin1(row.withoutItem));
    }
    // A null item is answered with an empty extension, but asking for its name without extension
    // throws.
    EXPECT_EQ(FileCommands::ExtractExtension(FolderItem()), QString());
    EXPECT_THROW(FileCommands::NameWithoutExtension(FolderItem()), platform::NilObjectException);
}

TEST(FileCommands, DisplayPathRunsFromTheTopWithFoldersEndingInSlash)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("site"));
    writeFile(dir.path() + QStringLiteral("/site/index.html"));
    const FolderItem site = FolderItem(dir.path()).Child(QStringLiteral("site"));
    EXPECT_EQ(FileCommands::GetDisplayPath(site.Child(QStringLiteral("index.html"))),
              site.NativePath() + QStringLiteral("/index.html"));
    // The added slash tells a folder from a file. The root, checked next, already is a slash and
    // does not get a second one.
    EXPECT_EQ(FileCommands::GetLongAbsolutePathWithSlash(site), site.NativePath() + QStringLiteral("/"));
    EXPECT_EQ(FileCommands::GetDisplayPath(FolderItem(QStringLiteral("/"))), QStringLiteral("/"));
    EXPECT_THROW(FileCommands::GetDisplayPath(FolderItem()), platform::NilObjectException);
}

TEST(FileCommands, HiddenFilesAndEquality)
{
    QTemporaryDir dir;
    writeFile(dir.path() + QStringLiteral("/index.html"));
    writeFile(dir.path() + QStringLiteral("/.DS_Store"));
    const FolderItem folder(dir.path());
    const FolderItem index = folder.Child(QStringLiteral("index.html"));
    // A name that starts with a dot is hidden even with an empty list.
    EXPECT_TRUE(FileCommands::IsInvisibleFile(folder.Child(QStringLiteral(".DS_Store")), {}));
    EXPECT_FALSE(FileCommands::IsInvisibleFile(index, {}));
    // The second argument holds several names in one string, separated by spaces.
    EXPECT_TRUE(FileCommands::IsInvisibleFile(index, QStringLiteral("Thumbs.db index.html")));
    EXPECT_FALSE(FileCommands::IsInvisibleFile(index, QStringLiteral("INDEX.HTML"))); // exact search
    EXPECT_FALSE(FileCommands::IsInvisibleFile(FolderItem(), QStringLiteral("x")));

    // The two paths are spelled differently but lead to the same file, so comparing the texts
    // would not be enough.
    EXPECT_TRUE(FileCommands::Equal(index, FolderItem(dir.path() + QStringLiteral("/./index.html"))));
    const FolderItem missing = folder.Child(QStringLiteral("missing"));
    // Equality needs an existing file: a missing item does not even equal itself.
    EXPECT_FALSE(FileCommands::Equal(missing, missing));
    EXPECT_FALSE(FileCommands::Equal(index, FolderItem()));
    EXPECT_FALSE(FileCommands::FileIsOK(missing));
    EXPECT_TRUE(FileCommands::FileIsOK(index));
}

TEST(FileCommands, ErrorTextsAndTheirDisplay)
{
    struct Row
    {
        int code;
        const char *text;
    };
    // Two families of codes lead to the same texts, for example 101 and -35. A code outside the
    // table, 0 included, keeps its number in the text so that it can still be looked up.
    const Row rows[] = {
        {100, "The destination item could not be found"},
        {101, "The file or folder could not be found"},
        {-35, "The file or folder could not be found"},
        {102, "You do not have permission to perform this action on the current file"},
        {103, "The action could not be performed because there is not enough memory"},
        {-41, "The action could not be performed because there is not enough memory"},
        {104, "The file is currently in use by another process"},
        {105, "The name provided is invalid. The name may be in use by another file in the same directory or contain "
              "invalid characters. Please specify a different name."},
        {-37, "The name provided is invalid. The name may be in use by another file in the same directory or contain "
              "invalid characters. Please specify a different name."},
        {-10, "Make sure the folder you are copying the files to is on the same volume as the source folder."},
        {0, "Unknown error: 0"},
        {106, "Unknown error: 106"},
        {-43, "Unknown error: -43"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(FileCommands::GetFileSystemError(row.code), QString::fromLatin1(row.text));
        EXPECT_EQ(FileCommands::GetFileSystemErrorMsg(row.code), QString::fromLatin1(row.text));
    }

    // Has to exist before DisplayError is called, so that the messages are recorded here.
    platform::ScriptedDialogs user;
    FileCommands::DisplayError(102, {});
    // With a text of its own, that text becomes the message and the error text moves to the
    // explanation. With an empty one, as in the call before, the error text is the message and the
    // explanation stays empty.
    FileCommands::DisplayError(101, QStringLiteral("Could not open the project."));
    ASSERT_EQ(user.count(), 2);
    EXPECT_EQ(user.requests()[0].message, FileCommands::GetFileSystemError(102));
    EXPECT_EQ(user.requests()[0].explanation, QString());
    EXPECT_EQ(user.requests()[1].message, QStringLiteral("Could not open the project."));
    EXPECT_EQ(user.requests()[1].explanation, FileCommands::GetFileSystemError(101));
}

// Gives each test a fresh base folder with a neighbour called outside, both in one temporary
// folder, so that a path escaping from the base leaves a trace the test can look for.
class DirectoryStructure : public ::testing::Test
{
protected:
    // Lists what stands below the base, by name and with each folder before its contents. Folders
    // end in a slash: a/b gives "a/" and "a/b/". A link is listed without a slash and not
    // followed, so the contents of its target do not appear.
    QStringList tree() const
    {
        QStringList found;
        const QString root = m_dir.path() + QStringLiteral("/base");
        // A std::function and not auto, because the lambda calls itself by name.
        std::function<void(const QString &)> walk = [&](const QString &path) {
            // Hidden entries are included, so a stray folder starting with a dot would be noticed
            // too.
            for (const QFileInfo &info : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                                   QDir::Name)) {
                // The extra 1 removes the slash after the base path, which leaves a path relative
                // to the base.
                found << info.filePath().mid(root.size() + 1) + (info.isDir() && !info.isSymLink() ? "/" : "");
                if (info.isDir() && !info.isSymLink())
                    walk(info.filePath());
            }
        };
        walk(root);
        return found;
    }
    void SetUp() override
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("base"));
        QDir(m_dir.path()).mkpath(QStringLiteral("outside"));
        base = FolderItem(m_dir.path() + QStringLiteral("/base"));
    }

    QTemporaryDir m_dir;
    FolderItem base;
};

TEST_F(DirectoryStructure, MakesTheFoldersOfAPagePath)
{
    struct Row
    {
        const char *path;
        QStringList made;
    };
    // The part after the last slash is the page and is not made, so "page.html" makes nothing
    // while "a/b/" makes both folders. Empty parts and "." are skipped, and a colon becomes a
    // semicolon. Query and fragment are cut off before the path is split; otherwise the slashes in
    // "?dir=/x/y/z" would produce folders.
    const Row rows[] = {
        {"/a/b/page.html", {"a/", "a/b/"}},
        {"a/b/", {"a/", "a/b/"}},
        {"page.html", {}},
        {"x:y/page.html", {"x;y/"}},
        {"a//./b/page.html", {"a/", "a/b/"}},
        {"shop/list.php?dir=/x/y/z#top/q", {"shop/"}},
        {"docs/page.html#/part/two", {"docs/"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        // tree() reports everything below the base, so folders left by the previous row would fail
        // this one.
        QDir(base.NativePath()).removeRecursively();
        QDir().mkpath(base.NativePath());
        EXPECT_TRUE(FileCommands::CreateDirectoryStructure(base, QString::fromLatin1(row.path)));
        EXPECT_EQ(tree(), row.made);
    }
    // A null base is answered with false, without an exception.
    EXPECT_FALSE(FileCommands::CreateDirectoryStructure(FolderItem(), QStringLiteral("a/b.html")));
}

TEST_F(DirectoryStructure, AFileInTheWayIsRenamedAside)
{
    // A plain file takes the name that the path needs for a folder.
    writeFile(base.NativePath() + QStringLiteral("/a"), "old");
    ASSERT_TRUE(FileCommands::CreateDirectoryStructure(base, QStringLiteral("a/page.html")));
    EXPECT_TRUE(base.Child(QStringLiteral("a")).IsFolder());
    const QStringList aside = QDir(base.NativePath()).entryList({QStringLiteral("a_temp_*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    // The first 7 characters are "a_temp_"; what follows must read as a positive number.
    EXPECT_TRUE(aside.first().mid(7).toLongLong() > 0) << aside.first().toStdString(); // the seconds count
}

// A downloaded site names these paths; none of them may make or enter a folder outside the base.
TEST_F(DirectoryStructure, NeverLeavesTheBaseFolder)
{
    // A relative link target is resolved from the folder that holds the link, so base/out leads to
    // the neighbour outside. The path "out/made/page.html" contains no "..", and only looking at
    // the link itself can show that it leaves the base.
    ASSERT_EQ(::symlink("../outside", QFile::encodeName(base.NativePath() + QStringLiteral("/out")).constData()), 0);
    // Some paths go down before they climb: "a/../../escaped" takes one step in and two out, so
    // checking only the first part would miss it.
    for (const char *path : {"../escaped/page.html", "a/../../escaped/page.html", "a/b/../../../x/p.html",
                             "out/made/page.html", "..", "../page.html"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(FileCommands::CreateDirectoryStructure(base, QString::fromLatin1(path)));
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"base", "outside"}));
    EXPECT_TRUE(QDir(m_dir.path() + QStringLiteral("/outside")).isEmpty());
    // Only the link is left: a refused path must not leave its harmless first part behind, such as
    // the "a" of "a/../../escaped".
    EXPECT_EQ(tree(), QStringList{"out"});

    // An absolute-looking part stays a name under the base.
    EXPECT_TRUE(FileCommands::CreateDirectoryStructure(base, QStringLiteral("//etc/cron.d/page.html")));
    EXPECT_TRUE(base.Child(QStringLiteral("etc")).Child(QStringLiteral("cron.d")).IsFolder());
}

TEST(FileCommands, MovesToTheTrashWithoutRenamingInPlace)
{
    // Declared before the moves, so that the trash they use is the one below this temporary home.
    const TempHome home;
    QDir(home.path()).mkpath(QStringLiteral("one"));
    QDir(home.path()).mkpath(QStringLiteral("two"));
    writeFile(home.path() + QStringLiteral("/one/report.pdf"), "1");
    writeFile(home.path() + QStringLiteral("/two/report.pdf"), "2");
    EXPECT_TRUE(FileCommands::MoveToTrash(FolderItem(home.path() + QStringLiteral("/one/report.pdf"))));
    EXPECT_TRUE(FileCommands::MoveToTrash(FolderItem(home.path() + QStringLiteral("/two/report.pdf"))));
    const QStringList trashed = QDir(home.dataPath() + QStringLiteral("/Trash/files")).entryList(QDir::Files);
    // Both files have the same name, and the second must not replace the first: one keeps
    // "report.pdf" and the other arrives under a different name.
    EXPECT_EQ(trashed.size(), 2);
    EXPECT_TRUE(trashed.contains(QStringLiteral("report.pdf")));
    // This file was moved above, so the path no longer exists and the answer is false.
    EXPECT_FALSE(FileCommands::MoveToTrash(FolderItem(home.path() + QStringLiteral("/one/report.pdf"))));
    EXPECT_FALSE(FileCommands::MoveToTrash(FolderItem()));
}

TEST(FileCommands, ARefusedTrashMoveIsLoggedAndLeavesTheFileAsItWas)
{
    const TempHome home;
    QDir().mkpath(home.dataPath());
    writeFile(home.dataPath() + QStringLiteral("/Trash"), "not a folder"); // no trash can be made
    writeFile(home.path() + QStringLiteral("/report.pdf"), "keep");
    // The log may hold entries from earlier tests, and the check below looks at its very
    // beginning.
    RuntimeExceptionPlus::ClearDebugLog();

    EXPECT_FALSE(FileCommands::MoveToTrash(FolderItem(home.path() + QStringLiteral("/report.pdf"))));
    EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/report.pdf")));
    // The pattern would also find a copy such as "report 2.pdf", so this shows that the file was
    // not renamed on the way to the failed move.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("report*")}, QDir::Files), QStringList{"report.pdf"});
    EXPECT_TRUE(RuntimeExceptionPlus::GetDebugLog().startsWith(QStringLiteral("Can't move file 'report.pdf' to trash.")))
        << RuntimeExceptionPlus::GetDebugLog().toStdString();
}

TEST(FileCommands, GuessesPageEncodingFromTheMarkAndTheMetaTags)
{
    struct Row
    {
        const char *file;
        const char *encoding;
    };
    // A known charset in a meta tag wins over the byte order mark: the file with only a mark gives
    // UTF-16LE, the one with mark and tag gives the tag's utf-16. With neither, or without a
    // readable file, the answer is UTF-8.
    const Row rows[] = {
        {"utf8-bom.html", "UTF-8"},
        {"utf16le-bom.html", "UTF-16LE"},
        {"utf16le-bom-meta.html", "utf-16"},  // the meta tag is read from a sample aligned on the mark
        {"utf16be-bom-meta.html", "utf-16"},
        {"latin1-meta.html", "ISO-8859-1"},
        {"meta-first.html", "windows-1252"},  // a tag in the very first bytes counts
        {"meta-after-1000.html", "UTF-8"},    // past the sample
        {"unknown-then-known.html", "UTF-8"}, // an unknown charset ends the search
        {"html5-charset.html", "windows-1252"},
        {"plain.html", "UTF-8"},
        {"no-such-file.html", "UTF-8"},
    };
    const QString folder = QStringLiteral(ORVANTA_FIXTURES "/page-encoding/");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        const platform::TextEncoding guessed =
            FileCommands::GuessFileEncodingForPage(FolderItem(folder + QString::fromLatin1(row.file)));
        EXPECT_TRUE(guessed.IsValid());
        // Compared without regard to case, because the name may come back as the page spelled it.
        EXPECT_EQ(guessed.Name().toUpper(), QString::fromLatin1(row.encoding).toUpper());
    }
    EXPECT_EQ(FileCommands::GuessFileEncodingForPage(FolderItem()).Name(), QStringLiteral("UTF-8"));
}

TEST(FileCommands, MetaCharsetFallsBackToTheGivenDefault)
{
    const platform::TextEncoding latin1(QStringLiteral("ISO-8859-1"));
    const QString noMeta = QStringLiteral("<html><head><title>x</title></head></html>");
    EXPECT_EQ(FileCommands::GuessHTMLFileEncoding(noMeta, latin1).Name(), QStringLiteral("ISO-8859-1"));
    // An invalid default is not handed back; UTF-8 takes its place.
    EXPECT_EQ(FileCommands::GuessHTMLFileEncoding(noMeta, platform::TextEncoding()).Name(), QStringLiteral("UTF-8"));
    // The first tag declares a content type without a charset and ends the search there. The
    // Shift_JIS of the second tag is not used, and the default is returned.
    const QString emptyName =
        QStringLiteral("<meta http-equiv='Content-Type' content='text/html'><meta charset=Shift_JIS>");
    EXPECT_EQ(FileCommands::GuessHTMLFileEncoding(emptyName, latin1).Name(), QStringLiteral("ISO-8859-1"));
    // Tag names in capitals and attribute values without quotes have to be recognised as well.
    const QString unquoted = QStringLiteral("<META http-equiv=content-type content=\"text/html;charset=Shift_JIS\">");
    EXPECT_EQ(FileCommands::GuessHTMLFileEncoding(unquoted, latin1).Name(), QStringLiteral("Shift_JIS"));
}

// Over bytes the search reads each byte as one Latin-1 character: the same answers as over the text.
TEST(FileCommands, MetaCharsetOfBytesAnswersAsOfTheirLatin1Text)
{
    const platform::TextEncoding latin1(QStringLiteral("ISO-8859-1"));
    // Besides the cases above, the pages hold bytes such as E9 and FF that are not valid UTF-8
    // where they stand, an unknown charset before a known one, and a tag that is never closed.
    const QByteArray pages[] = {
        "<html><head><title>x</title></head></html>",
        "<meta http-equiv='Content-Type' content='text/html'><meta charset=Shift_JIS>",
        "<META http-equiv=content-type content=\"text/html;charset=Shift_JIS\">",
        "<p>\xE9t\xE9 \xFF</p><meta name='x' content='\xE9'><Meta CHARSET='windows-1252'>",
        "<meta charset='no-such-set'><meta charset='UTF-8'>",
        "<meta charset='utf-8'",
    };
    for (const QByteArray &page : pages) {
        SCOPED_TRACE(page.toStdString());
        // The second default is invalid, so the fallback to UTF-8 is compared too.
        for (const platform::TextEncoding &fallback : {latin1, platform::TextEncoding()})
            EXPECT_EQ(FileCommands::GuessHTMLFileEncodingOfBytes(page, fallback).Name(),
                      FileCommands::GuessHTMLFileEncoding(QString::fromLatin1(page), fallback).Name());
    }
    // The loop only shows that both functions agree; this fixed answer would reveal it if both
    // were wrong in the same way.
    EXPECT_EQ(FileCommands::GuessHTMLFileEncodingOfBytes("<Meta CHARSET='windows-1252'>", latin1).Name().toLower(),
              QStringLiteral("windows-1252"));
}

TEST(FileCommands, ApplicationFoldersAreMadeOnceAndAFileInTheWayIsReported)
{
    const TempHome home;
    platform::ScriptedDialogs user;
    const FolderItem support = FileCommands::GetApplicationSupportFolder(QStringLiteral("Orvanta"));
    EXPECT_EQ(support.NativePath(), home.dataPath() + QStringLiteral("/Orvanta"));
    EXPECT_TRUE(support.IsFolder());
    // The folder exists by now, so the second call must find it and return the same item without
    // an error.
    EXPECT_EQ(FileCommands::GetApplicationSupportFolder(QStringLiteral("Orvanta")), support);
    const FolderItem temporary = FileCommands::GetApplicationTemporaryFolder(QStringLiteral("Orvanta"));
    EXPECT_EQ(temporary.NativePath(), home.path() + QStringLiteral("/tmp/Orvanta"));
    EXPECT_TRUE(temporary.IsFolder());
    EXPECT_EQ(user.count(), 0);

    // A plain file under the folder's name means the folder can neither be used nor made.
    writeFile(home.dataPath() + QStringLiteral("/Blocked"));
    // With no folder to return, the call first shows the message and then throws, so a caller does
    // not get a null item.
    EXPECT_THROW(FileCommands::GetApplicationSupportFolder(QStringLiteral("Blocked")), platform::NilObjectException);
    ASSERT_EQ(user.count(), 1);
    EXPECT_EQ(user.last().message, QStringLiteral("Could not create application folder."));
    EXPECT_EQ(user.last().explanation,
              QStringLiteral("The system reported an error: ") + FileCommands::GetFileSystemError(105));

    writeFile(home.path() + QStringLiteral("/tmp/Blocked"));
    EXPECT_THROW(FileCommands::GetApplicationTemporaryFolder(QStringLiteral("Blocked")), platform::NilObjectException);
    EXPECT_EQ(user.last().message, QStringLiteral("Could not create Temporary folder."));
}

// The temporary folder is everybody's: what stands under the name already is used only when it is a
// real folder of this user, and that is kept to this user alone.
TEST(FileCommands, TheTemporaryFolderIsThisUsersAlone)
{
    const TempHome home;
    platform::ScriptedDialogs user;
    const QString tmp = home.path() + QStringLiteral("/tmp");
    // lstat describes a link itself and not its target. The mask keeps the permission bits and
    // drops the file type, and -1, which no mode can equal, stands for a path that could not be
    // read.
    auto mode = [](const QString &path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };

    EXPECT_EQ(mode(FileCommands::GetApplicationTemporaryFolder(QStringLiteral("Fresh")).NativePath()), 0700);

    QDir().mkpath(tmp + QStringLiteral("/Wide"));
    // Set explicitly, because the umask would take bits away from the mode that mkpath asks for.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp + QStringLiteral("/Wide")).constData(), 0777), 0);
    // An existing folder of this user is accepted, but narrowed from 0777 to 0700 before it is
    // returned.
    EXPECT_EQ(mode(FileCommands::GetApplicationTemporaryFolder(QStringLiteral("Wide")).NativePath()), 0700);

    // A link in its place, even to a folder of ours, is refused and left alone.
    QDir().mkpath(home.path() + QStringLiteral("/elsewhere"));
    // A known mode other than 0700, so that the check further down can tell whether permissions
    // were changed through the link.
    ASSERT_EQ(::chmod(QFile::encodeName(home.path() + QStringLiteral("/elsewhere")).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/elsewhere"), tmp + QStringLiteral("/Linked")));
    EXPECT_THROW(FileCommands::GetApplicationTemporaryFolder(QStringLiteral("Linked")), platform::NilObjectException);
    EXPECT_EQ(user.count(), 1);
    EXPECT_EQ(user.last().message, QStringLiteral("Could not create Temporary folder."));
    EXPECT_TRUE(QFileInfo(tmp + QStringLiteral("/Linked")).isSymLink());
    EXPECT_EQ(mode(home.path() + QStringLiteral("/elsewhere")), 0755);

    if (::geteuid() != 0)
        return; // only root can give a folder to another user
    QDir().mkpath(tmp + QStringLiteral("/Theirs"));
    // The user id only has to differ from the one running the test, which is 0 at this point; no
    // such account needs to exist.
    ASSERT_EQ(::chown(QFile::encodeName(tmp + QStringLiteral("/Theirs")).constData(), 4242, 4242), 0);
    EXPECT_THROW(FileCommands::GetApplicationTemporaryFolder(QStringLiteral("Theirs")), platform::NilObjectException);
    // A folder of another user is reported with the permission text, code 102, and not with the
    // text for a name in use, code 105, that a file in the way gets.
    EXPECT_EQ(user.last().explanation,
              QStringLiteral("The system reported an error: ") + FileCommands::GetFileSystemError(102));
}

TEST(FileCommands, MoveObjectMovesIntoAFolderUnderANewName)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("dest"));
    writeFile(dir.path() + QStringLiteral("/Orvanta-new"), "new");
    writeFile(dir.path() + QStringLiteral("/dest/taken"), "old");
    const FolderItem folder(dir.path());
    FolderItem moved;
    // The name is taken in the destination, so nothing is moved: the result item stays null and
    // the source remains, which the second call depends on.
    EXPECT_FALSE(FileCommands::MoveObject(folder.Child(QStringLiteral("Orvanta-new")), folder.Child(QStringLiteral("dest")),
                                          QStringLiteral("taken"), moved, 1));
    EXPECT_TRUE(moved.isNull());
    ASSERT_TRUE(FileCommands::MoveObject(folder.Child(QStringLiteral("Orvanta-new")), folder.Child(QStringLiteral("dest")),
                                         QStringLiteral("Orvanta"), moved, 1));
    EXPECT_EQ(moved.NativePath(), dir.path() + QStringLiteral("/dest/Orvanta"));
    // Three bytes is the length of "new", so the content came along with the name.
    EXPECT_EQ(moved.Length(), 3);
    // A move and not a copy: the old name must be gone.
    EXPECT_FALSE(folder.Child(QStringLiteral("Orvanta-new")).Exists());
}

} // namespace
