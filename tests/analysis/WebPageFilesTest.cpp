/*
 * Checks how mAnalyze tells web pages from other files and how it decodes and loads its two word
 * lists. Local files are written into the fixture's site folder and judged by extension and
 * leading bytes, remote names by the name alone. LoadStopWords finds its files through
 * ORVANTA_RESOURCES and fills the shared StringFunctions::Stopwords and mAnalyze::swearWords,
 * which outlive a test. WordListLoadTest therefore saves the variable first and puts it back
 * afterwards.
 */
#include "SiteProjectFixture.h"

#include <analysis/mAnalyze.h>
#include <foundation/StringFunctions.h>
#include <platform/codec.h>

class WebPageFilesTest : public SiteProjectFixture
{
};

TEST_F(WebPageFilesTest, IsHTMLFileDecidesByExtensionThenByTheFirstTenThousandBytes)
{
    struct Row
    {
        const char *name;
        QByteArray content;
        bool page;
    };
    // 9995 filler bytes and the five of "<html" make exactly 10000, so the tag is still found; one
    // more "x" moves its last byte to 10001.
    const QByteArray filler(9995, 'x');
    const Row table[] = {
        {"index.HTM", "no markup at all", true},        // listed extension: not read
        {"a.shtml", "", true},
        {"logo.JPG", "<html><body>", false},             // never a page, whatever it holds
        {"style.css", "<html>", false},
        {"notes.txt", "Notes\n<body>text</body>", true},
        {"README", "<HTML>", true},                       // no extension: the file is read
        {"empty.xyz", "", false},
        {"edge.txt", filler + "<html", true},            // ends at byte 10000
        {"late.txt", filler + "x<html", false},          // one byte too far
        {"data.php", "<?php echo 1; ?>", false},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        writePage(QString::fromLatin1(row.name), row.content);
        EXPECT_EQ(mAnalyze::IsHTMLFile(platform::FolderItem(sitePath(QString::fromLatin1(row.name)))), row.page);
    }

    // These names have a page extension, so only the check that a real file stands there can turn
    // them down.
    ASSERT_TRUE(QDir().mkpath(sitePath(QStringLiteral("folder.html"))));
    EXPECT_FALSE(mAnalyze::IsHTMLFile(platform::FolderItem(sitePath(QStringLiteral("folder.html")))));
    EXPECT_FALSE(mAnalyze::IsHTMLFile(platform::FolderItem(sitePath(QStringLiteral("missing.html")))));
    EXPECT_FALSE(mAnalyze::IsHTMLFile(platform::FolderItem()));
}

TEST_F(WebPageFilesTest, RemoteNamesThatMayHoldAPage)
{
    struct Row
    {
        const char *name;
        bool page;
    };
    // The last extension decides, so "archive.tar.gz" is judged as "gz". A name without one is
    // refused here, while IsHTMLFile would read the file.
    const Row table[] = {
        {"index.php", true}, {"page.PL", true},    {"a.lasso", true},  {"x.Html", true},
        {"archive.tar.gz", false}, {"README", false}, {"index.", false}, {"photo.jpg", false},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(mAnalyze::checkIfCouldBeHTMLFile(QString::fromLatin1(row.name)), row.page);
    }
}

TEST(WordListTest, DecodedPiecesAreKeptAsTheyStand)
{
    // Only "\r" separates words: "\r\n" leaves the line feed on the next word, a doubled "\r"
    // gives an empty word, and so does the final one.
    const QString content = platform::EncodeBase64("and\rthe\r\nof\r\r\xc3\xa9t\xc3\xa9\r");
    EXPECT_EQ(mAnalyze::DecodeWordList(content.toLatin1()),
              (QStringList{QStringLiteral("and"), QStringLiteral("the"), QStringLiteral("\nof"), QString(),
                           QStringLiteral("\u00e9t\u00e9"), QString()}));
}

class WordListLoadTest : public SiteProjectFixture
{
protected:
    void SetUp() override
    {
        SiteProjectFixture::SetUp();
        m_savedResources = qgetenv("ORVANTA_RESOURCES");
    }
    void TearDown() override
    {
        qputenv("ORVANTA_RESOURCES", m_savedResources);
        SiteProjectFixture::TearDown();
    }
    QByteArray m_savedResources;
};

TEST_F(WordListLoadTest, TheBundledListsLoad)
{
    ASSERT_FALSE(m_savedResources.isEmpty());
    mAnalyze::LoadStopWords();
    ASSERT_TRUE(StringFunctions::Stopwords);
    ASSERT_TRUE(mAnalyze::swearWords);
    EXPECT_GT(StringFunctions::Stopwords->Count(), 100);
    for (const char *word : {"the", "AND", "Because", "you're"})
        EXPECT_TRUE(StringFunctions::Stopwords->HasKey(QString::fromUtf8(word))) << word;
    EXPECT_FALSE(StringFunctions::Stopwords->HasKey(QStringLiteral("website")));
    // DecodeWordList keeps an empty last piece, so a separator at the end of the file would show
    // up as an empty key.
    EXPECT_FALSE(StringFunctions::Stopwords->HasKey(QString())) << "no separator after the last word";
    EXPECT_GT(mAnalyze::swearWords->Count(), 10);
    EXPECT_TRUE(mAnalyze::swearWords->HasKey(QStringLiteral("BULLSHIT")));
    EXPECT_FALSE(mAnalyze::swearWords->HasKey(QStringLiteral("the")));
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(WordListLoadTest, MissingAndUnreadableFiles)
{
    const QString resources = m_dir.filePath(QStringLiteral("resources"));
    ASSERT_TRUE(QDir().mkpath(resources));
    qputenv("ORVANTA_RESOURCES", resources.toUtf8());

    // Missing files: both lists empty, the user told about each.
    mAnalyze::LoadStopWords();
    ASSERT_TRUE(StringFunctions::Stopwords && mAnalyze::swearWords);
    EXPECT_EQ(StringFunctions::Stopwords->Count(), 0);
    EXPECT_EQ(mAnalyze::swearWords->Count(), 0);
    EXPECT_EQ(m_asked.size(), 2u);

    // A stop-word file that cannot be read ends the load before the bad words are made.
    ASSERT_TRUE(QDir().mkpath(resources + QStringLiteral("/stopwords.txt")));
    // This list is readable, so its absence after the load can only come from the stop-word path,
    // which is now a directory.
    QFile bad(resources + QStringLiteral("/badwords.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(platform::EncodeBase64("darn").toLatin1());
    bad.close();
    // The load before left an empty list here; without the reset the check below could not tell it
    // from a newly made one.
    mAnalyze::swearWords.reset();
    mAnalyze::LoadStopWords();
    EXPECT_EQ(StringFunctions::Stopwords->Count(), 0);
    EXPECT_FALSE(mAnalyze::swearWords);

    // With the directory gone the stop words are missing, not unreadable, and a missing file does
    // not end the load.
    ASSERT_TRUE(QDir(resources).rmdir(QStringLiteral("stopwords.txt")));
    mAnalyze::LoadStopWords();
    ASSERT_TRUE(mAnalyze::swearWords);
    EXPECT_EQ(mAnalyze::swearWords->Keys(), QStringList{QStringLiteral("darn")});
}
