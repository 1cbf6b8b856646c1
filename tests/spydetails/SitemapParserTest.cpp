#include <spy/details/SitemapParser.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(ORVANTA_FIXTURES "/offpage/") + QString::fromLatin1(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray gzip(const QByteArray &data)
{
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.truncate(static_cast<qsizetype>(zs.total_out));
    deflateEnd(&zs);
    return out;
}

TEST(SitemapParserTest, UrlsetEntries)
{
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "gzip" : "plain");
        SitemapParser p;
        const QByteArray bytes = fixture("sitemap-urlset.xml");
        ASSERT_TRUE(p.LoadString(compressed ? gzip(bytes) : bytes)) << p.FailureReason().toStdString();
        ASSERT_EQ(p.Count(), 5);
        EXPECT_FALSE(p.IsIndex());
        EXPECT_EQ(p.GetURL(0), QStringLiteral("http://example.com/"));
        EXPECT_FLOAT_EQ(p.GetPriority(0), 1.0f);
        EXPECT_EQ(p.Items()[0].GetFrequency(), QStringLiteral("daily"));
        EXPECT_EQ(p.Items()[0].GetModificationDate(), QStringLiteral("2026-12-01"));
        EXPECT_FLOAT_EQ(p.GetPriority(1), 0.8f);
        EXPECT_EQ(p.GetPriority(2), 0.0f) << "no priority is 0, not 0.5";
        EXPECT_EQ(p.GetPriority(4), 0.0f) << "a priority that is no number";
        // A padded loc keeps its blanks; only the exact text finds it.
        EXPECT_EQ(p.GetURL(3), QStringLiteral("\n      http://example.com/padded.html\n    "));
        EXPECT_EQ(p.HasURL(QStringLiteral("http://example.com/padded.html")), nullptr);
        ASSERT_NE(p.HasURL(QStringLiteral("HTTP://EXAMPLE.COM/ABOUT.HTML")), nullptr);
        EXPECT_FLOAT_EQ(p.HasURL(QStringLiteral("http://example.com/about.html"))->GetPriority(), 0.8f);
        EXPECT_EQ(p.HasURL(QStringLiteral("http://example.com/about.html/")), nullptr);
        EXPECT_EQ(p.HasURL(QStringLiteral("http://example.com/folder")), nullptr) << "a trailing / is not added or removed";
        EXPECT_NE(p.HasURL(QStringLiteral("http://example.com/folder/")), nullptr);
    }
}

TEST(SitemapParserTest, GzipFileReadsLikeItsText)
{
    SitemapParser p;
    p.LoadFile(platform::FolderItem(QStringLiteral(ORVANTA_FIXTURES "/offpage/sitemap-urlset.xml.gz")));
    EXPECT_EQ(p.LastError, 0);
    ASSERT_EQ(p.Count(), 5);
    EXPECT_FLOAT_EQ(p.GetPriority(1), 0.8f);
}

TEST(SitemapParserTest, IndexReadsOneEntryPerSitemap)
{
    SitemapParser p;
    ASSERT_TRUE(p.LoadString(fixture("sitemap-index.xml")));
    EXPECT_TRUE(p.IsIndex());
    ASSERT_EQ(p.Count(), 2);
    EXPECT_EQ(p.GetURL(1), QStringLiteral("http://example.com/sitemap-docs.xml.gz"));
    EXPECT_EQ(p.Items()[0].GetModificationDate(), QStringLiteral("2026-11-30T10:00:00+00:00"));
    EXPECT_EQ(p.GetPriority(0), 0.0f);
}

TEST(SitemapParserTest, SmallDocuments)
{
    struct Case { const char *why; QByteArray text; bool loads; int count; };
    const Case cases[] = {
        {"declaration and empty root", "<?xml version=\"1.0\"?><urlset/>", true, 0},
        {"white space and comments are no entries", "<urlset>\n <!-- c -->\n <url><loc>a</loc></url>\n</urlset>", true, 1},
        {"empty text", "", false, 0},
        {"not XML", "User-agent: *\nDisallow: /", false, 0},
        {"truncated", "<urlset><url><loc>http://example.com/</loc></url><url><lo", false, 0},
        {"a later element wins", "<urlset><url><loc>a</loc><loc>b</loc></url></urlset>", true, 1},
        {"CDATA loc", "<urlset><url><loc><![CDATA[http://example.com/?a&b]]></loc></url></urlset>", true, 1},
        {"damaged gzip", QByteArray("\x1f\x8b\x08\x00garbage", 12), false, 0},
        {"NUL bytes after the root", QByteArray("<urlset><url><loc>a</loc></url></urlset>\n\0\0", 43), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        SitemapParser p;
        EXPECT_EQ(p.LoadString(c.text), c.loads);
        EXPECT_EQ(p.Count(), c.count);
        EXPECT_EQ(p.LastError, 0);
    }
    SitemapParser later;
    ASSERT_TRUE(later.LoadString("<urlset><url><loc>a</loc><loc>b</loc></url></urlset>"));
    EXPECT_EQ(later.GetURL(0), QStringLiteral("b"));
    SitemapParser cdata;
    ASSERT_TRUE(cdata.LoadString("<urlset><url><loc><![CDATA[http://example.com/?a&b]]></loc></url></urlset>"));
    EXPECT_EQ(cdata.GetURL(0), QStringLiteral("http://example.com/?a&b"));
}

TEST(SitemapParserTest, HostileDocumentsAreRefusedWithNothingRead)
{
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&lol" + (i > 1 ? QByteArray::number(i - 1) : QByteArray()) + ";";
        laughs += "\">";
    }
    laughs += "]><urlset><url><loc>&lol9;</loc></url></urlset>";
    struct Case { const char *why; QByteArray text; };
    const Case cases[] = {
        {"an entity naming a local file",
         "<?xml version=\"1.0\"?><!DOCTYPE urlset [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<urlset><url><loc>&x;</loc></url></urlset>"},
        {"an outside DTD", "<?xml version=\"1.0\"?><!DOCTYPE urlset SYSTEM \"http://127.0.0.1:9/x.dtd\">"
                           "<urlset><url><loc>http://example.com/</loc></url></urlset>"},
        {"billion laughs", laughs},
        {"an undeclared entity", "<urlset><url><loc>&x;</loc></url></urlset>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        SitemapParser p;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(p.LoadString(c.text));
        EXPECT_EQ(p.Count(), 0);
        EXPECT_LT(clock.elapsed(), 2000);
    }
}

TEST(SitemapParserTest, DocumentsPastTheCapAreRefusedAtTheCap)
{
    QByteArray entry = "<url><loc>http://example.com/page-with-a-fairly-long-name.html</loc><priority>0.5</priority></url>\n";
    QByteArray big = "<urlset>";
    big.reserve(61 << 20);
    while (big.size() < (60 << 20))
        big += entry;
    big += "</urlset>";
    SitemapParser plain;
    EXPECT_FALSE(plain.LoadString(big));
    EXPECT_EQ(plain.Count(), 0);

    // A bomb: a small gzip that inflates past the cap.
    SitemapParser bomb;
    const QByteArray compressed = gzip(big);
    ASSERT_LT(compressed.size(), 2 << 20);
    EXPECT_FALSE(bomb.LoadString(compressed));
    EXPECT_EQ(bomb.Count(), 0);
    EXPECT_TRUE(bomb.FailureReason().contains(QStringLiteral("limit")));

    // Under the cap the same kind of document reads.
    SitemapParser small;
    small.MaximumBytes = qint64(big.size()) + 1;
    EXPECT_TRUE(small.LoadString(big));
}

TEST(SitemapParserTest, LoadFileErrors)
{
    QTemporaryDir dir;
    SitemapParser missing;
    missing.LoadFile(platform::FolderItem(dir.filePath(QStringLiteral("none.xml"))));
    EXPECT_EQ(missing.LastError, -1);
    EXPECT_EQ(missing.Count(), 0);
    SitemapParser nil;
    nil.LoadFile(platform::FolderItem());
    EXPECT_EQ(nil.LastError, -1);

    const QString path = dir.filePath(QStringLiteral("sitemap.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fixture("sitemap-urlset.xml"));
    f.close();
    SitemapParser read;
    read.LoadFile(platform::FolderItem(path));
    EXPECT_EQ(read.LastError, 0);
    EXPECT_EQ(read.Count(), 5);
}

TEST(SitemapParserTest, EntryLimitKeepsTheFirstEntries)
{
    SitemapParser p;
    p.MaximumEntries = 2;
    ASSERT_TRUE(p.LoadString(fixture("sitemap-urlset.xml")));
    EXPECT_EQ(p.Count(), 2);
    EXPECT_EQ(p.GetURL(1), QStringLiteral("http://example.com/about.html"));
}

} // namespace
