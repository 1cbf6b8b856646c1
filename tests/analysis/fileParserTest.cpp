/*
 * Checks how fileParser and HTMLFileParser load, search, edit and save a page, using files in
 * temporary folders and literal byte strings. The buffer keeps the page's raw bytes while several
 * calls count in characters, so many tests compare the two with offsets worked out by hand. A save
 * goes back to the file given at load time, which is why the save tests load first. Each test
 * builds its own objects and folder, so the tests need no order among themselves.
 */
#include <analysis/HTMLFileParser.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Exposes the protected text edits of the page buffer.
class Buffer : public fileParser
{
public:
    using fileParser::GetText;
    using fileParser::Replace;
    using fileParser::ReplaceAt;
    using fileParser::FindBytes;
};

// The file is flushed and closed when out leaves scope, so callers can load the returned path at
// once. A failed open is recorded with EXPECT_TRUE, since the ASSERT macros work only in functions
// that return void.
QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(fileParser, EmptyAndMissingFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Buffer fresh;
    EXPECT_TRUE(fresh.LoadFile(platform::FolderItem(write(dir, QStringLiteral("empty.html"), {}))));
    EXPECT_TRUE(fresh.Content().isEmpty());
    EXPECT_FALSE(fresh.isXHTML());

    Buffer loaded;
    ASSERT_TRUE(loaded.LoadContent("<p>kept</p>"));
    EXPECT_TRUE(loaded.LoadFile(platform::FolderItem(dir.filePath(QStringLiteral("empty.html")))));
    EXPECT_EQ(loaded.Content(), QByteArray("<p>kept</p>")) << "a file of 0 bytes leaves the text as it was";

    Buffer missing;
    const QString gone = dir.filePath(QStringLiteral("gone.html"));
    EXPECT_FALSE(missing.LoadFile(platform::FolderItem(gone)));
    missing.SetContent("<p>x</p>");
    EXPECT_FALSE(missing.SaveFile());
    EXPECT_FALSE(missing.LastError().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(gone)) << "saving never creates a file";

    Buffer never;
    EXPECT_FALSE(never.SaveFile());

    // A folder, also through a link, and a dangling link are no page.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.html")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("folder.html")), dir.filePath(QStringLiteral("to-folder.html"))));
    ASSERT_TRUE(QFile::link(gone, dir.filePath(QStringLiteral("dangling.html"))));
    for (const char *name : {"folder.html", "to-folder.html", "dangling.html"}) {
        Buffer notPage;
        EXPECT_FALSE(notPage.LoadFile(platform::FolderItem(dir.filePath(QString::fromLatin1(name))))) << name;
    }
}

TEST(fileParser, SaveReplacesThePageAndKeepsItsPermissionsAndLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = write(dir, QStringLiteral("page.html"), "<html><head></head></html>");
    // Mode 0640: read and write for the owner, read for the group, nothing for others. A save must
    // not fall back to default rights.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString link = dir.filePath(QStringLiteral("link.html"));
    ASSERT_TRUE(QFile::link(path, link));

    HTMLFileParser page;
    // Loading goes through the link, so the save has to reach the file behind it instead of
    // replacing the link with a plain file.
    ASSERT_TRUE(page.LoadFile(platform::FolderItem(link)));
    page.SetHeadCode(QStringLiteral("<x>"));
    ASSERT_TRUE(page.SaveFile()) << page.LastError().toStdString();
    EXPECT_EQ(readAll(path), QByteArray("<html><head><!--head_code_set--><x><!--/head_code_set--></head></html>"));
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link still points at the page";
    // Qt can also report the current user's rights in separate User flags; this mask keeps just
    // the nine owner, group and other bits for an exact comparison.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                                    | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(path).permissions() & mode, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // The two entries are the page and the link, which QDir::Files lists because it leads to a
    // file. QDir::Hidden makes a leftover with a dot name count too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

TEST(fileParser, AnUneditedPageIsNeverWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Mixes CR LF, a lone CR, a valid two-byte character and three bytes that are not valid UTF-8.
    // Decoding and encoding this text again would change it, so the comparisons below would notice
    // a conversion.
    const QByteArray bytes("<html>\r\n<p>caf\xc3\xa9 \xff\xfe\x80</p>\r</html>");
    const QString path = write(dir, QStringLiteral("page.html"), bytes);
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-2);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(past, QFileDevice::FileModificationTime));
    }
    HTMLFileParser page;
    ASSERT_TRUE(page.LoadFile(platform::FolderItem(path)));
    EXPECT_EQ(page.Content(), bytes);
    page.SetMetaTags(QStringLiteral("description"), QString(), false); // nothing to remove
    page.SetHeaders({QStringLiteral("none")});                          // no headings
    EXPECT_FALSE(page.IsModified());
    ASSERT_TRUE(page.SaveFile());
    EXPECT_EQ(readAll(path), bytes);
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), past.toSecsSinceEpoch());
}

TEST(fileParser, RecognisesXHTMLDocumentTypes)
{
    struct Row
    {
        const char *page;
        bool xhtml;
    };
    // The word is sought in the first document type alone and in either letter case. A line break
    // after the public identifier does no harm, one directly after the DOCTYPE keyword gives
    // false, and neither body text nor a second document type counts.
    const Row rows[] = {
        {R"(<!doctype html public "-//W3C//DTD xhtml 1.0 Strict//EN" "x.dtd"><html>)", true},
        {R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN"
            "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">)", true},
        {"<!DOCTYPE html><html>", false},
        {"<html><body>XHTML</body></html>", false},
        {"<!DOCTYPE\nhtml PUBLIC \"-//W3C//DTD XHTML 1.0//EN\">", false},
        {"<!DOCTYPE html><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0//EN\">", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.page);
        Buffer buffer;
        buffer.LoadContent(row.page);
        EXPECT_EQ(buffer.isXHTML(), row.xhtml);
    }
}

TEST(fileParser, CharacterPositionEdits)
{
    Buffer ascii;
    ascii.LoadContent("abcdefgh");
    // Positions start at 1: characters 5 and 6 are "ef", so "abcdefgh" becomes "abcdxgh". With
    // length 0 nothing is removed and the text goes in before character 5.
    ascii.ReplaceAt(5, 2, QStringLiteral("x"));
    EXPECT_EQ(ascii.Content(), QByteArray("abcdxgh"));
    ascii.LoadContent("abcdefgh");
    ascii.ReplaceAt(5, 0, QStringLiteral("x"));
    EXPECT_EQ(ascii.Content(), QByteArray("abcdexfgh"));
    ascii.LoadContent("abcdefgh");
    EXPECT_EQ(ascii.GetText(3, 4), QStringLiteral("cdef"));
    EXPECT_EQ(ascii.GetText(7, 10), QStringLiteral("gh"));
    EXPECT_EQ(ascii.GetText(20, 2), QString());

    // Characters, not bytes, on a UTF-8 page; a stray byte counts as one character.
    Buffer utf8;
    // Character 1 takes 2 bytes, character 2 takes 3, and the stray 0xFF is character 3. The
    // literal is split because "abc" would otherwise be read as more hex digits of the escape.
    utf8.LoadContent("\xc3\xa4\xe2\x82\xac\xff" "abc");
    EXPECT_EQ(utf8.GetText(2, 3), QStringLiteral("\u20ac\ufffda"));
    utf8.ReplaceAt(2, 1, QStringLiteral("\u00fc"));
    // The three bytes of the euro sign give way to two, and 0xFF stays as it was instead of being
    // written back as a replacement character.
    EXPECT_EQ(utf8.Content(), QByteArray("\xc3\xa4\xc3\xbc\xff" "abc"));

    // A two-byte charset: each character is found whole.
    Buffer sjis;
    sjis.LoadContent("<meta charset=\"Shift_JIS\">a\x82\xa0\x82\xa2" "b");
    // The tag is 26 characters long, so positions 28 and 29 are the two-byte characters and 30 is
    // "b".
    const int before = 27; // the meta tag and "a"
    EXPECT_EQ(sjis.GetText(before + 1, 2), QStringLiteral("\u3042\u3044"));
    EXPECT_EQ(sjis.GetText(before + 2, 2), QStringLiteral("\u3044b"));
    sjis.ReplaceAt(before + 2, 1, QStringLiteral("\u3046"));
    EXPECT_EQ(sjis.Content(), QByteArray("<meta charset=\"Shift_JIS\">a\x82\xa0\x82\xa4" "b"));
}

TEST(fileParser, WideCharsetPositionsFallOnCodeUnits)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        std::vector<int> starts; // byte offset of characters 1, 2, ...
    };
    // A byte order mark counts as character 1. A surrogate pair is one character of 4 bytes, while
    // a lone half or a cut-off last unit is a character of its own: in the second row the pair
    // fills bytes 4 to 7 and the next character starts at 8.
    const Row rows[] = {
        {"lone high surrogates", QByteArray("\xFF\xFE\xAE\xDA\xAE\xDA", 6), {0, 2, 4}},
        {"a pair and a lone low half", QByteArray("\xFF\xFE" "a\0" "\x3D\xD8\x00\xDE" "\x00\xDE" "b\0", 12), {0, 2, 4, 8, 10}},
        {"big-endian with a cut-off unit", QByteArray("\xFE\xFF\0a\xD8", 5), {0, 2, 4}},
        {"UTF-32", QByteArray("\xFF\xFE\0\0" "a\0\0\0" "\x00\xD8\0\0", 12), {0, 4, 8}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Buffer page;
        page.LoadContent(row.bytes);
        for (size_t i = 0; i < row.starts.size(); ++i) {
            const int position = static_cast<int>(i) + 1;
            EXPECT_EQ(page.ByteOffsetOfCharacter(position), row.starts[i]) << "character " << position;
            // The inverse direction: CharacterCount gives the number of characters that start
            // before a byte offset, so offset 8 in the second row yields 3.
            EXPECT_EQ(page.CharacterCount(row.starts[i]), position - 1);
        }
        const int past = static_cast<int>(row.starts.size()) + 1;
        EXPECT_EQ(page.ByteOffsetOfCharacter(past), row.bytes.size());
        EXPECT_EQ(page.CharacterCount(static_cast<int>(row.bytes.size())), past - 1);
    }
}

TEST(fileParser, ReplaceSimpleTextReplacesTheFirstOccurrenceIgnoringCase)
{
    Buffer buffer;
    buffer.LoadContent("<BODY>a</BODY>b</BODY>");
    buffer.ReplaceSimpleText(QStringLiteral("</body>"), QStringLiteral("X</body>"));
    EXPECT_EQ(buffer.Content(), QByteArray("<BODY>aX</body>b</BODY>"));
    buffer.ReplaceSimpleText(QStringLiteral("</html>"), QStringLiteral("none"));
    EXPECT_EQ(buffer.Content(), QByteArray("<BODY>aX</body>b</BODY>"));
}

// Byte search ignoring ASCII letter case: needles with and without a cased first byte, offsets, the ends.
TEST(fileParser, FindBytesIgnoresLetterCase)
{
    struct Case
    {
        const char *haystack;
        const char *needle;
        int from;
        int expected;
    };
    // A negative start is taken as 0, and an empty needle is not found. "aaaaab" with "aab" needs
    // the search to go back after a partial match: attempts at 0, 1 and 2 fail on the third byte,
    // and 3 matches.
    const Case cases[] = {
        {"<html><HEAD></HEAD>", "</head>", 0, 12},
        {"<html><HEAD></HEAD>", "<head>", 0, 6},
        {"<html><HEAD></HEAD>", "<head>", 7, -1},
        {"<<</body>", "</body>", 0, 2},
        {"a</bod", "</body>", 0, -1},
        {"</body>", "</body>", 0, 0},
        {"</body>", "</body>", 1, -1},
        {"x</BODY>", "</body>", -5, 1},
        {"Title TITLE", "title", 1, 6},
        {"", "<", 0, -1},
        {"abc", "", 0, -1},
        {"xX<!--Code_Set--> and <!--code_set-->", "<!--code_set-->", 0, 2},
        {"xX<!--Code_Set--> and <!--code_set-->", "<!--code_set-->", 3, 22},
        {"<!--code_set<!--code_set-->", "<!--code_set-->", 0, 12},
        {"aaaaab", "aab", 0, 3},
        {"abcABC", "c", 3, 5},
        {"!!_ <!--HEAD_code_set", "<!--head_code_set", 0, 4},
        {"<!--head_code_set", "<!--head_code_set", 1, -1},
        {"a_b A_B", "a_b", 1, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Buffer::FindBytes(c.haystack, c.needle, c.from), c.expected) << c.haystack << " / " << c.needle;
}

TEST(fileParser, ReplaceOnlyTestsThePattern)
{
    Buffer buffer;
    buffer.LoadContent("<p>one</p>");
    // A match in either letter case gives true and a miss gives false, but the replacement "x"
    // never reaches the page.
    EXPECT_TRUE(buffer.Replace(QStringLiteral("<P>"), {QStringLiteral("x")}));
    EXPECT_FALSE(buffer.Replace(QStringLiteral("<div>"), {}));
    EXPECT_EQ(buffer.Content(), QByteArray("<p>one</p>"));
}

TEST(fileParser, TakesTheCharsetThePageDeclares)
{
    struct Row
    {
        const char *name;
        QByteArray page;
        QString text; // ContentText()
    };
    // Byte 0x80 is the euro sign in windows-1252 and 0xE9 is an accented e in iso-8859-1. Neither
    // is valid UTF-8 by itself, so the expected texts need the declared charset.
    const Row rows[] = {
        {"meta charset", "<meta charset=\"windows-1252\"><p>\x80</p>", QStringLiteral("<meta charset=\"windows-1252\"><p>\u20ac</p>")},
        {"Content-Type", "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\">\xe9",
         QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\">\u00e9")},
        {"none: UTF-8", "<p>\xc3\xa9</p>", QStringLiteral("<p>\u00e9</p>")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Buffer buffer;
        buffer.LoadContent(row.page);
        EXPECT_EQ(buffer.ContentText(), row.text);
    }
}

TEST(HTMLFileParser, Readers)
{
    HTMLFileParser page;
    page.LoadContent("<html><head><title>Two\r\nlines</title>\n"
                     "\xc3\xa4\xc3\xb6<META NAME=\" Description \" CONTENT=\"d\">\n"
                     "<meta http-equiv=\"refresh\" content=\"5\"><meta charset=\"utf-8\">\n"
                     "</head><body><img src=\"a.png\" alt=\"A\"><img alt=\"no source\"><img src=\"a.png\" alt=\"again\">"
                     "</body></html>");
    EXPECT_EQ(page.GetTitle(), QStringLiteral("Two\r\nlines"));

    int start = 0;
    int length = 0;
    // The stored name has spaces around it and other letter case, yet the lookup finds it. A miss
    // sets both results to -1, replacing those of the earlier hit.
    ASSERT_TRUE(page.HasMetaTag(QStringLiteral("description"), start, length));
    // This start is counted from 0, unlike the positions that GetText and ReplaceAt take.
    EXPECT_EQ(start, 40) << "characters before the tag (42 bytes), counting each umlaut once";
    EXPECT_EQ(length, 39);
    EXPECT_FALSE(page.HasMetaTag(QStringLiteral("keywords"), start, length));
    EXPECT_EQ(start, -1);
    EXPECT_EQ(length, -1);

    platform::Dictionary meta;
    // The old entry must disappear, as GetMetaData empties the dictionary it is given. Names keep
    // their spaces, http-equiv is the key where there is no name, and the charset tag, having
    // neither, goes under an empty key.
    meta.Value(QStringLiteral("old"), 1);
    page.GetMetaData(meta);
    EXPECT_EQ(meta.Keys(), (QStringList{QStringLiteral(" Description "), QStringLiteral("refresh"), QString()}));
    EXPECT_EQ(meta.Lookup(QStringLiteral("refresh"), QString()).toString(), QStringLiteral("5"));

    // GetImages adds to what the dictionary holds. For a source that occurs twice the later
    // alternative text wins while the key keeps its place, and an image without a source goes
    // under an empty key.
    platform::Dictionary images;
    images.Value(QStringLiteral("kept"), QStringLiteral("k"));
    page.GetImages(images);
    EXPECT_EQ(images.Keys(), (QStringList{QStringLiteral("kept"), QStringLiteral("a.png"), QString()}));
    EXPECT_EQ(images.Lookup(QStringLiteral("a.png"), QString()).toString(), QStringLiteral("again"));

    HTMLFileParser bare;
    bare.LoadContent("<p>no tags</p>");
    EXPECT_EQ(bare.GetTitle(), QString());
    platform::Dictionary none;
    none.Value(QStringLiteral("x"), 1);
    bare.GetMetaData(none);
    EXPECT_EQ(none.Count(), 0);
}
