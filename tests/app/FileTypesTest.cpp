/*
 * Checks the file types offered by the file choosers: first their names, codes and filter strings,
 * then which file names each one matches. Both tests reach the types through the static accessors
 * of FileTypes1.
 */
#include <foundation/FileTypes1.h>

#include <gtest/gtest.h>

namespace {

TEST(FileTypes1, TheTypesAndTheirChooserFilters)
{
    FileTypes1::_Initialize();
    EXPECT_EQ(FileTypes1::any().Name, QStringLiteral("any"));
    EXPECT_EQ(FileTypes1::any().MacType, QStringLiteral("????"));
    EXPECT_EQ(FileTypes1::any().filter(), QStringLiteral("any (*)"));
    EXPECT_EQ(FileTypes1::CSV().Extensions, QStringLiteral(".csv"));
    EXPECT_EQ(FileTypes1::CSV().MacType, QStringLiteral("TEXT"));
    // Each extension appears in lower and upper case, so a chooser that compares exactly still
    // shows both forms. The filter also lists txt, though Extensions holds just .csv.
    EXPECT_EQ(FileTypes1::CSV().filter(), QStringLiteral("CSV (*.csv *.CSV *.txt *.TXT)"));
    EXPECT_EQ(FileTypes1::Image().Name, QStringLiteral("image"));
    EXPECT_EQ(FileTypes1::Image().filter(),
              QStringLiteral("image (*.jpeg *.JPEG *.jpg *.JPG *.png *.PNG *.gif *.GIF *.ico *.ICO)"));
    EXPECT_EQ(FileTypes1::AnalyzeDBFile().MacType, QStringLiteral("PXDB"));
    EXPECT_EQ(FileTypes1::AnalyzeDBFile().MacCreator, QStringLiteral("BQTR"));
    EXPECT_EQ(&FileTypes1::CSV(), &FileTypes1::CSV()); // the kept object, not a copy
}

TEST(FileTypes1, MatchingGoesByExtensionInEitherCase)
{
    struct Case
    {
        const char *file;
        bool any, csv, image;
    };
    // Only the last extension counts, so "archive.csv.zip" is no CSV file, and a bare "csv"
    // without a dot is none either. The any type accepts each row, even a name without an
    // extension.
    const Case cases[] = {
        {"links.csv", true, true, false},        {"LINKS.CSV", true, true, false},   {"urls.txt", true, true, false},
        {"favicon.ico", true, false, true},       {"Logo.JpEg", true, false, true},   {"photo.jpg", true, false, true},
        {"anim.gif", true, false, true},          {"shot.png", true, false, true},    {"project.orvp", true, false, false},
        {"csv", true, false, false},              {"archive.csv.zip", true, false, false}, {"noextension", true, false, false},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.file);
        EXPECT_EQ(FileTypes1::any().matches(name), c.any) << c.file;
        EXPECT_EQ(FileTypes1::CSV().matches(name), c.csv) << c.file;
        EXPECT_EQ(FileTypes1::Image().matches(name), c.image) << c.file;
    }
}

} // namespace
