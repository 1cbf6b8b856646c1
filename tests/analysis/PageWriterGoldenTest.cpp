#include <analysis/HTMLFileParser.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

// Each case folder under tests/fixtures/pages holds input.html and expected.html: the page after the
// case's writer calls, loaded from and saved to a file, compared byte for byte. Set
// ORVANTA_UPDATE_GOLDEN=1 to write the actual pages as expected.html (then review the diff).
namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString pagesDir()
{
    return QStringLiteral(ORVANTA_FIXTURES "/pages/");
}

struct GoldenCase
{
    const char *folder;
    std::function<void(HTMLFileParser &)> write;
};

const GoldenCase kCases[] = {
    {"title_xhtml", [](HTMLFileParser &p) { p.SetTitle(QStringLiteral("Tom & Jerry </title> <b>")); }},
    {"title_missing_html5", [](HTMLFileParser &p) { p.SetTitle(QStringLiteral("New $1 \\0 title")); }},
    {"meta_in_place",
     [](HTMLFileParser &p) {
         p.SetMetaTags(QStringLiteral("description"), QStringLiteral("Say \"hi\" & <bye>"), false);
         p.SetMetaTags(QStringLiteral("keywords"), QString(), false);
     }},
    {"meta_insert_xhtml",
     [](HTMLFileParser &p) {
         p.SetMetaTags(QStringLiteral("description"), QStringLiteral("New"), false);
         p.SetMetaTags(QStringLiteral("robots"), QString(), false);
     }},
    {"meta_content_language",
     [](HTMLFileParser &p) {
         p.SetMetaTags(QStringLiteral("content-language"), QStringLiteral("en"), true);
         p.SetMetaTags(QStringLiteral("robots"), QStringLiteral("index, follow"), false);
     }},
    {"latin1_title",
     [](HTMLFileParser &p) {
         EXPECT_EQ(p.Encoding().Name(), QStringLiteral("ISO-8859-1"));
         p.SetTitle(QStringLiteral("Caf\u00e9 \u2615 Gr\u00fc\u00dfe"));
         p.SetMetaTags(QStringLiteral("description"), QStringLiteral("Gr\u00fc\u00dfe \u2615"), false);
     }},
    {"invalid_utf8",
     [](HTMLFileParser &p) {
         EXPECT_TRUE(p.SetHeaders({QStringLiteral("First \ufffd"), QStringLiteral("Caf\u00e9 neu")},
                                  {QStringLiteral("h1"), QStringLiteral("h2")}))
             << p.LastError().toStdString();
     }},
    {"headings",
     [](HTMLFileParser &p) {
         EXPECT_TRUE(p.SetHeaders({QStringLiteral("Same"), QStringLiteral("Changed"), QStringLiteral("Real <em>two</em>"),
                                   QStringLiteral("four")},
                                  {QStringLiteral("H2"), QStringLiteral("h2"), QStringLiteral("h1"), QStringLiteral("h4"),
                                   QStringLiteral("h6")}))
             << p.LastError().toStdString();
     }},
    {"links",
     [](HTMLFileParser &p) {
         EXPECT_TRUE(p.SetLinks({QStringLiteral("First"), QStringLiteral("Outer <a href=inner.html>Inner"),
                                 QStringLiteral("Inner"), QStringLiteral("Script changed "),
                                 QStringLiteral("Last <img src=\"i.png\" alt=\"\">")},
                                {QString(), QStringLiteral("Outer's \"title\""), QString(), QString(),
                                 QStringLiteral("new & title")},
                                {false, true, false},
                                {QStringLiteral("a.html"), QStringLiteral("b.html"), QStringLiteral("inner.html"),
                                 QStringLiteral("c.html"), QStringLiteral("d.html")}))
             << p.LastError().toStdString();
     }},
    {"images",
     [](HTMLFileParser &p) {
         EXPECT_TRUE(p.SetImages({QStringLiteral("Tom &amp; Jerry"), QStringLiteral("Tom & Jerry"), QStringLiteral("photo"),
                                  QStringLiteral("new <alt> & \"q\"")},
                                 {QStringLiteral("a.png"), QStringLiteral("a.png"), QStringLiteral("b.png"),
                                  QStringLiteral("c.png")}))
             << p.LastError().toStdString();
     }},
    {"iweb", [](HTMLFileParser &p) { p.ConvertHeaderTags(); }},
    {"code_blocks",
     [](HTMLFileParser &p) {
         p.SetHeadCode(QStringLiteral("<script src=\"a.js\"></script>"));
         p.SetFooterCode(QStringLiteral("<p>footer</p>"));
     }},
    {"code_blocks_replace",
     [](HTMLFileParser &p) {
         p.SetHeadCode(QStringLiteral("<script>new()</script>"));
         p.SetFooterCode(QString());
     }},
    {"footer_old_form", [](HTMLFileParser &p) { p.SetFooterCode(QStringLiteral("<p>new footer</p>")); }},
};

// Copies the case's input into dir and runs the writers on it through LoadFile and SaveFile.
QByteArray runCase(const GoldenCase &c, const QTemporaryDir &dir, const QByteArray &input)
{
    const QString page = dir.filePath(QStringLiteral("page.html"));
    QFile::remove(page);
    QFile out(page);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(input);
    out.close();
    HTMLFileParser parser;
    EXPECT_TRUE(parser.LoadFile(platform::FolderItem(page)));
    c.write(parser);
    EXPECT_TRUE(parser.SaveFile()) << parser.LastError().toStdString();
    return readAll(page);
}

} // namespace

TEST(PageWriterGolden, EachWriterGivesTheExpectedPage)
{
    const bool update = qEnvironmentVariableIntValue("ORVANTA_UPDATE_GOLDEN") == 1;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const GoldenCase &c : kCases) {
        SCOPED_TRACE(c.folder);
        const QString folder = pagesDir() + QString::fromLatin1(c.folder);
        const QByteArray input = readAll(folder + QStringLiteral("/input.html"));
        ASSERT_FALSE(input.isEmpty());
        const QByteArray actual = runCase(c, dir, input);
        if (update) {
            QFile expected(folder + QStringLiteral("/expected.html"));
            ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
            expected.write(actual);
            continue;
        }
        EXPECT_EQ(actual.toStdString(), readAll(folder + QStringLiteral("/expected.html")).toStdString());
        EXPECT_NE(actual, input) << "the case should change its page";
    }
}

TEST(PageWriterGolden, WritingTheSameValuesAgainChangesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const GoldenCase &c : kCases) {
        SCOPED_TRACE(c.folder);
        const QByteArray expected = readAll(pagesDir() + QString::fromLatin1(c.folder) + QStringLiteral("/expected.html"));
        EXPECT_EQ(runCase(c, dir, expected).toStdString(), expected.toStdString());
    }
}

TEST(PageWriterGolden, LoadAndSaveOfAnUneditedPageIsByteIdentical)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList folders = QDir(pagesDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(folders.isEmpty());
    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const QByteArray input = readAll(pagesDir() + folder + QStringLiteral("/input.html"));
        const GoldenCase noEdit{"", [](HTMLFileParser &) {}};
        EXPECT_EQ(runCase(noEdit, dir, input), input);
    }
}
