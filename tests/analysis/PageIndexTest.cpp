/*
 * Indexes small pages written to a test site and reads the database back to see which rows were
 * stored. The tests either go through the fixture's indexPage() and indexSite(), or get a page id
 * from pageId() and call AddPageToDB directly when they need control over the parser, the file or
 * a broken table. One test compares a text dump of six tables with a stored file; the others query
 * single tables by page id. The last test needs no database and checks how a link is judged
 * internal.
 */
#include "SiteProjectFixture.h"

#include <analysis/mAnalyze.h>

#include <QTextStream>

namespace {

// Keeps a stored value on one line of the dump, so a line break within a caption cannot look like
// a new row.
QString escaped(const QString &value)
{
    QString text = value;
    // Backslashes have to go first. Done last, this step would double the ones that the other
    // replacements add, and a line break would come out as two backslashes and an "n".
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return text;
}

} // namespace

class PageIndexTest : public SiteProjectFixture
{
protected:
    // The base class has to run first, because the next line already uses m_db.
    void SetUp() override
    {
        SiteProjectFixture::SetUp();
        m_db->SetDomainName(QStringLiteral("www.example.com"));
    }

    // Every row that indexing writes, table by table, each row keyed by its page's path.
    QString dump()
    {
        // Rows are labelled with the page's url instead of its id, so the text does not depend on
        // the order in which ids were given out. Where a position can repeat, the row id settles
        // the order and the dump stays stable. A new column does not show up until it is added to
        // its query.
        const std::vector<std::pair<QString, QString>> tables = {
            {QStringLiteral("ourWebsite"),
             QStringLiteral("SELECT url,title,internalLinks,outboundLinks,pageSize,modifiedOutside,fileModified "
                            "FROM ourWebsite ORDER BY url")},
            {QStringLiteral("meta"), QStringLiteral("SELECT w.url,t.name,t.caption,t.old_caption FROM meta t "
                                                    "JOIN ourWebsite w ON w.urlid=t.urlid ORDER BY w.url,t.id")},
            {QStringLiteral("anchors"),
             QStringLiteral("SELECT w.url,t.position,t.link,t.anchor,t.title,t.noFollow FROM anchors t "
                            "JOIN ourWebsite w ON w.urlid=t.urlid ORDER BY w.url,t.position,t.id")},
            {QStringLiteral("headers"),
             QStringLiteral("SELECT w.url,t.position,t.headerLevel,t.caption,t.sourceHeader,t.old_caption,t.keep "
                            "FROM headers t JOIN ourWebsite w ON w.urlid=t.urlid ORDER BY w.url,t.position,t.id")},
            {QStringLiteral("images"),
             QStringLiteral("SELECT w.url,t.position,t.imagename,t.alt,t.sourceAlt,t.old_alt,t.keep,t.checked "
                            "FROM images t JOIN ourWebsite w ON w.urlid=t.urlid ORDER BY w.url,t.position,t.id")},
            {QStringLiteral("body"), QStringLiteral("SELECT w.url,t.content FROM body t "
                                                    "JOIN ourWebsite w ON w.urlid=t.urlid ORDER BY w.url")},
        };
        QString text;
        for (const auto &[table, sql] : tables) {
            text += QStringLiteral("[") + table + QStringLiteral("]\n");
            std::unique_ptr<platform::RecordSet> rs = m_db->SQLSelect(sql);
            EXPECT_TRUE(rs) << table.toStdString();
            // A failed query is reported above and then leaves its section empty; testing rs first
            // avoids reading through a null pointer.
            for (; rs && !rs->Eof(); rs->MoveNext()) {
                QStringList fields;
                // The fields are numbered from 1 up to and including FieldCount().
                for (int i = 1; i <= rs->FieldCount(); ++i) {
                    const platform::DatabaseField field = rs->IdxField(i);
                    // NULL is written as a word, so it can be told from an empty text, which
                    // leaves nothing between the separators.
                    fields << (field.IsNull() ? QStringLiteral("NULL") : escaped(field.StringValue()));
                }
                text += fields.join(QLatin1String(" | ")) + QLatin1Char('\n');
            }
        }
        return text;
    }

    // Registers the page in the database without indexing it and returns its id, which the tests
    // then pass to AddPageToDB. The date handed back through the last argument is not needed here.
    qint64 pageId(const QString &relative)
    {
        platform::Date stored;
        return m_db->ourSiteAddURL(platform::FolderItem(sitePath(relative)), platform::Date(), true, stored);
    }
};

// The golden file is checked by hand; ORVANTA_UPDATE_GOLDEN=1 rewrites it from the current output.
TEST_F(PageIndexTest, IndexingTheBasicSiteGivesTheGoldenDump)
{
    copyFixtureSite(QStringLiteral("basic"));
    indexSite();
    const QString actual = dump();

    const QString goldenPath = QStringLiteral(ORVANTA_FIXTURES "/sites/basic.dump");
    // An unset variable reads as 0, so the file is only rewritten on request. The braces matter:
    // out is closed at their end, and the text is on disk before it is read back below.
    if (qEnvironmentVariableIntValue("ORVANTA_UPDATE_GOLDEN") == 1) {
        QFile out(goldenPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(actual.toUtf8());
    }
    // Compared as std::string because the test library prints those readably and shows a line by
    // line difference for longer texts. After a rewrite the comparison still runs, now against the
    // file just written.
    EXPECT_EQ(actual.toStdString(), QString::fromUtf8(readFile(goldenPath)).toStdString());
    EXPECT_TRUE(m_asked.empty());
}

// Shows how the tables differ when a page loses content: links, headings and images that are gone
// lose their rows, while meta rows stay.
TEST_F(PageIndexTest, ReindexingReplacesLinksEmptiesGoneDescriptionAndKeepsOtherMetaRows)
{
    writePage(QStringLiteral("p.html"),
              "<html><head><meta name=\"description\" content=\"Old\"><meta name=\"author\" content=\"Ann\">"
              "<title>Old</title></head><body><h1>Gone</h1><a href=\"a.html\">a</a><a href=\"b.html\">b</a>"
              "<img src=\"x.png\" alt=\"X\"></body></html>");
    qint64 id = 0;
    // The id is only fetched here. The later queries use it again, which also proves that indexing
    // the page a second time keeps its row.
    ASSERT_TRUE(indexPage(QStringLiteral("p.html"), &id));

    writePage(QStringLiteral("p.html"), "<html><head><title>New</title></head><body><a href=\"c.html\">c</a></body></html>");
    // Read again on its own, without a whole-site mark: the heading and image that left it go too.
    ASSERT_TRUE(indexPage(QStringLiteral("p.html")));

    EXPECT_EQ(rows(QStringLiteral("SELECT link FROM anchors WHERE urlid=? ORDER BY id"), {id}),
              QStringList{QStringLiteral("c.html")});
    // The author row keeps its old value although the tag is gone, while the description is
    // emptied instead of deleted. The keywords row is there and empty even though neither version
    // of the page had such a tag.
    EXPECT_EQ(rows(QStringLiteral("SELECT name,caption FROM meta WHERE urlid=? ORDER BY name"), {id}),
              (QStringList{QStringLiteral("author|Ann"), QStringLiteral("description|"), QStringLiteral("keywords|")}));
    // The two old links no longer count: the one relative link makes 1 internal and 0 outbound.
    EXPECT_EQ(rows(QStringLiteral("SELECT title,internalLinks,outboundLinks FROM ourWebsite WHERE urlid=?"), {id}),
              QStringList{QStringLiteral("New|1|0")});
    EXPECT_TRUE(rows(QStringLiteral("SELECT caption FROM headers WHERE urlid=?"), {id}).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("SELECT imagename FROM images WHERE urlid=?"), {id}).isEmpty());
}

// A new page has no rows to match, so its headings and images are inserted without a look; equal
// ones still keep a row each, and indexing the page again matches those rows instead of adding some.
TEST_F(PageIndexTest, EqualHeadingsAndImagesKeepARowEachOnANewPageAndWhenIndexedAgain)
{
    writePage(QStringLiteral("p.html"),
              "<html><body><h2>Same</h2><img src=\"x.png\" alt=\"A\"><h2>Same</h2><img src=\"x.png\" alt=\"B\">"
              "<h1>Other</h1></body></html>");
    qint64 id = 0;
    ASSERT_TRUE(indexPage(QStringLiteral("p.html"), &id));
    // The id is part of both queries, so rows that were deleted and inserted again under new ids
    // would not pass as unchanged.
    const QString headings = QStringLiteral("SELECT id,headerLevel,caption,position FROM headers WHERE urlid=? ORDER BY id");
    const QString images = QStringLiteral("SELECT id,imagename,alt,position FROM images WHERE urlid=? ORDER BY id");
    const QStringList firstHeadings = rows(headings, {id});
    const QStringList firstImages = rows(images, {id});
    EXPECT_EQ(firstHeadings.size(), 3);
    EXPECT_EQ(firstImages.size(), 2);
    // The two images share a file name and differ only in their alt text; each keeps its own text,
    // in page order.
    EXPECT_EQ(rows(QStringLiteral("SELECT alt FROM images WHERE urlid=? ORDER BY id"), {id}),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    ASSERT_TRUE(indexPage(QStringLiteral("p.html")));
    EXPECT_EQ(rows(headings, {id}), firstHeadings);
    EXPECT_EQ(rows(images, {id}), firstImages);
}

// The stored date and size are those of the file as it was read; a page saved since, or one indexed
// against another file, has the file looked up again.
TEST_F(PageIndexTest, StoredDateAndSizeAreTheFilesAfterALoadASaveOrForAnotherFile)
{
    writePage(QStringLiteral("p.html"), "<html><body>short</body></html>");
    writePage(QStringLiteral("other.html"), "<html><body>a longer page than p</body></html>");
    const platform::FolderItem file(sitePath(QStringLiteral("p.html")));
    const platform::FolderItem other(sitePath(QStringLiteral("other.html")));
    // Opened for reading and writing because the time can only be set on an open file, and opening
    // for writing alone would empty it. The result is false if either step fails.
    const auto setDate = [](const platform::FolderItem &f, const QDateTime &date) {
        QFile handle(f.NativePath());
        return handle.open(QIODevice::ReadWrite) && handle.setFileTime(date, QFileDevice::FileModificationTime);
    };
    // A date far from the present, and a different length, make sure that the facts of this file
    // cannot be mistaken for those of p.html.
    ASSERT_TRUE(setDate(other, QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9))));
    const qint64 id = pageId(QStringLiteral("p.html"));
    // Queries again on each call, so it shows the row as the latest AddPageToDB left it.
    const auto stored = [&] {
        return rows(QStringLiteral("SELECT pageSize,fileModified FROM ourWebsite WHERE urlid=?"), {id});
    };
    // Builds size and date in the form that rows() gives, joined by "|", from the file as it is at
    // the time of the call.
    const auto expected = [&](const platform::FolderItem &f) {
        return QStringList{QString::number(f.Length()) + QLatin1Char('|') + f.ModificationDate().SQLDateTime()};
    };

    fileParser page;
    ASSERT_TRUE(page.LoadFile(file));
    ASSERT_TRUE(mAnalyze::AddPageToDB(page, *m_db, id, file, QString()));
    EXPECT_EQ(stored(), expected(file));

    // The parser still holds p.html, but the row is to describe the file named in the call, so the
    // facts from loading do not apply.
    ASSERT_TRUE(mAnalyze::AddPageToDB(page, *m_db, id, other, QString()));
    EXPECT_EQ(stored(), expected(other));

    // Changes the file behind the parser's back. The next call must store the date from loading,
    // which by now differs from the one on disk.
    ASSERT_TRUE(setDate(file, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))));
    ASSERT_TRUE(mAnalyze::AddPageToDB(page, *m_db, id, file, QString()));
    EXPECT_NE(stored(), expected(file)); // the facts of the load, as read then
    // Setting the content changes only the parser; the file and its facts change with SaveFile()
    // below.
    page.SetContent("<html><body>a page that grew on saving</body></html>");
    ASSERT_TRUE(page.SaveFile());
    ASSERT_TRUE(mAnalyze::AddPageToDB(page, *m_db, id, file, QString()));
    EXPECT_EQ(stored(), expected(file));
    // The tags take 26 bytes and the text 26, so saving wrote the content byte for byte, with
    // nothing added.
    EXPECT_EQ(file.Length(), 52);
}

// Any failed write makes the result false, also the generic SQL error of the body row; the rows
// written before the failure stay.
TEST_F(PageIndexTest, DatabaseFailuresAreReported)
{
    // A count of -1 means that the table is not looked at, because it is the one that was dropped.
    struct Row
    {
        const char *droppedTable;
        int headings; // heading rows left afterwards
        int bodies;   // body rows left afterwards
    };
    // The counts reveal the order of the steps. Losing the meta table stops everything, and losing
    // the headers table ends the run before the body, but without the links or images table the
    // body is still written.
    const Row table[] = {
        {"body", 1, -1},
        {"anchors", 1, 1},    // links skipped, the rest indexed
        {"meta", 0, 0},       // ends before anything else
        {"headers", -1, 0},   // the sweep fails: no images, page row or body
        {"images", 1, 1},
    };
    // One heading, one link, one image and one robots tag: each step has something to write, so a
    // count of 0 means that the step was not reached.
    const QByteArray page = "<html><head><meta name=\"robots\" content=\"index\"><title>T</title></head>"
                            "<body><h2>H</h2><a href=\"x.html\">x</a><img src=\"i.png\"></body></html>";
    for (const Row &row : table) {
        SCOPED_TRACE(row.droppedTable);
        // Each row gets a page of its own, so the counts by page id cannot include rows from an
        // earlier round.
        const QString name = QStringLiteral("p-%1.html").arg(QLatin1String(row.droppedTable));
        writePage(name, page);
        const qint64 id = pageId(name);
        // The page's row is committed before the new transaction starts, so the rollback at the
        // end of the round takes back only the dropped table and what the indexing wrote.
        m_db->CommitDB();
        ASSERT_TRUE(m_db->BeginTransaction());
        ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("DROP TABLE ") + QLatin1String(row.droppedTable)));

        fileParser parser;
        ASSERT_TRUE(parser.LoadFile(platform::FolderItem(sitePath(name))));
        EXPECT_FALSE(mAnalyze::AddPageToDB(parser, *m_db, id, platform::FolderItem(sitePath(name)), {}));
        if (row.headings >= 0) {
            EXPECT_EQ(rows(QStringLiteral("SELECT id FROM headers WHERE urlid=?"), {id}).size(), row.headings);
        }
        if (row.bodies >= 0) {
            EXPECT_EQ(rows(QStringLiteral("SELECT id FROM body WHERE urlid=?"), {id}).size(), row.bodies);
        }
        // Brings the dropped table back, so the next round starts with all tables in place.
        m_db->RollBackDB();
    }
    EXPECT_TRUE(m_asked.empty()) << "database boxes were switched off";
}

TEST_F(PageIndexTest, BareBytesAreReadInTheCharsetTheirMetaTagNames)
{
    // The bytes were picked to tell charsets apart: in windows-1252 0xE9 is an accented e and 0x80
    // the euro sign, while Latin-1 has a control character at 0x80 and UTF-8 accepts neither byte
    // here. The space and the "<" after them also end the hex escapes in the literal.
    const QByteArray page = "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=windows-1252\">"
                            "<title>Caf\xe9 \x80</title></head><body></body></html>";
    writePage(QStringLiteral("w.html"), page);
    const qint64 id = pageId(QStringLiteral("w.html"));
    // This call passes the raw bytes instead of a loaded parser, so the charset has to come from
    // the page itself.
    ASSERT_TRUE(mAnalyze::AddPageToDB(page, *m_db, id, platform::FolderItem(sitePath(QStringLiteral("w.html"))), {}));
    EXPECT_EQ(rows(QStringLiteral("SELECT title FROM ourWebsite WHERE urlid=?"), {id}),
              QStringList{QStringLiteral("Caf\u00e9 \u20ac")});
    // A tag with http-equiv is stored as a meta row as well, with that value as its name.
    EXPECT_EQ(rows(QStringLiteral("SELECT caption FROM meta WHERE urlid=? AND name='content-type'"), {id}),
              QStringList{QStringLiteral("text/html; charset=windows-1252")});
}

TEST(IsInternalLinkTest, RelativeLinksAndTheOwnHostAreInternal)
{
    struct Row
    {
        const char *address;
        const char *ownSite;
        bool internal;
    };
    const Row table[] = {
        {"page.html", "example.com", true},
        {"", "example.com", true},
        {"/root.html", "", true},
        {"http://www.example.com/a.html", "example.com", true},
        {"HTTPS://EXAMPLE.COM", "example.com", true},
        {"http://example.com:8080/x", "example.com", true},
        {"http://example.com?q=1", "www.example.com/", true},
        {"http://example.com/a.html", "", false},          // no own site: absolute links are outbound
        {"http://example.com.evil.org/", "example.com", false},
        {"http://blog.example.com/", "example.com", false},
        {"https://other.org/", "example.com", false},
        {"mailto:info@example.com", "example.com", false},
        {"javascript:void(0)", "example.com", false},
        {"www.example.com/a.html", "example.com", true},
        {"//www.example.com/a.html", "example.com", true},
        {"//cdn.other.org/lib.js", "example.com", false},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(std::string(row.address) + " on " + row.ownSite);
        EXPECT_EQ(mAnalyze::IsInternalLink(QString::fromUtf8(row.address), QString::fromUtf8(row.ownSite)), row.internal);
    }
}
