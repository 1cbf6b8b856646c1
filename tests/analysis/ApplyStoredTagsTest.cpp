/*
 * Indexes pages into a temporary project database, changes the stored values and checks which
 * bytes come back into the page when they are applied. SetUp writes the input page and indexes it,
 * so m_id leads to rows that storeEdits can change; apply then loads the file afresh and writes
 * those rows into it. The order is fixed: a page has to be registered and read into the project
 * before its rows can be edited or applied. Tests that need other pages repeat these steps with
 * files and ids of their own. Results are checked in the file on disk, because text outside the
 * edited elements must stay as it was.
 */
#include <analysis/HTMLFileParser.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <platform/Date.h>
#include <platform/Dialogs.h>
#include <platform/RecordSet.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

// Applying stored values: a page indexed into a real project database, edited through the
// database's edit writers, then written back by ApplyStoredTags.
class ApplyStoredTagsTest : public ::testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test body but still run TearDown, so
    // the environment is put back in that case too.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Sends the user folders into the temporary one, so the tests do not depend on the real
        // home. The old value is kept before it is replaced, and an unset variable is kept as a
        // null array.
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            m_savedEnv.push_back({name, qgetenv(name)});
            qputenv(name, m_dir.filePath(QStringLiteral("home")).toUtf8());
        }
        // Answers a dialog at once with its action button, so that no test waits for a user.
        platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) {
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
        QDir(m_dir.path()).mkpath(QStringLiteral("site"));
        m_db = std::make_unique<DBAnalyze>();
        m_db->NewDB(QStringLiteral("project.orvp"), platform::FolderItem(m_dir.path()));
        ASSERT_EQ(m_db->LastErrorCode(), 0);
        m_db->setInHibitMsgBox(true);
        m_db->SetWebsiteFolder(platform::FolderItem(m_dir.filePath(QStringLiteral("site"))));

        m_input = readAll(QStringLiteral(ORVANTA_FIXTURES "/pages/apply_stored/input.html"));
        // readAll gives an empty array when the file cannot be opened, so an input page that is
        // not found stops the setup here.
        ASSERT_FALSE(m_input.isEmpty());
        writePage(m_input);
        platform::Date stored;
        // The page has to be on disk and have an id before it can be indexed, since AddPageToDB
        // files its rows under that id.
        m_id = m_db->ourSiteAddURL(page(), platform::Date(2024, 1, 2, 3, 4, 5), true, stored);
        ASSERT_GT(m_id, 0);
        HTMLFileParser parser;
        ASSERT_TRUE(parser.LoadFile(page()));
        ASSERT_TRUE(mAnalyze::AddPageToDB(parser, *m_db, m_id, page(), QString()));
    }

    // The project is closed first, while the temporary folder still exists and the responder can
    // still answer a dialog.
    void TearDown() override
    {
        m_db.reset();
        platform::Dialogs::setTestResponder({});
        for (const auto &[name, value] : m_savedEnv) {
            // Null means the variable did not exist before, which is different from an empty
            // value, so it is removed and not set to an empty string.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    // A file that cannot be opened and an empty file give the same result, so a caller that has to
    // tell them apart must check for itself.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString pagePath() const { return m_dir.filePath(QStringLiteral("site/index.html")); }
    platform::FolderItem page() const { return platform::FolderItem(pagePath()); }
    // Replaces the whole page, as opening for writing cuts the file to nothing. The file is closed
    // when the function returns, so a parser that loads it next sees all the bytes.
    void writePage(const QByteArray &bytes) const
    {
        QFile out(pagePath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // What the user changes in the page's detail panes.
    void storeEdits()
    {
        // Holds a plain ampersand and a dash outside ASCII, so the title has to be escaped and
        // encoded when it goes into the page.
        m_db->SetTitleForUrl(m_id, QStringLiteral("Home & garden \u2013 new"));
        ASSERT_TRUE(m_db->UpdateMetaTagByType(m_id, QStringLiteral("description"),
                                              QStringLiteral("Plants, tools & \"more\"")));
        // An empty value stands for removing the tag, which is why a failed read must not be taken
        // for an empty value.
        ASSERT_TRUE(m_db->UpdateMetaTagByType(m_id, QStringLiteral("keywords"), QString()));
        QList<qint64> ids;
        QStringList levels;
        const QStringList captions = m_db->GetHeadersForURL(m_id, ids, levels);
        ASSERT_EQ(captions.size(), 3);
        // Headings are addressed by id because text would not be enough: the second and the third
        // both read "Offers", and the third alone is changed.
        m_db->SetHeaders(m_id, {ids.at(2)}, {QStringLiteral("More offers")});
        const QList<LinkItem> links = m_db->GetLinksForURL(m_id);
        ASSERT_EQ(links.size(), 3); // the anchor opened inside the first anchor's text is a link of its own
        // The three lists run in step. The first link keeps its anchor and gets "Shop now" in the
        // last list, and the third link gets a new anchor. The second link is left out and must
        // stay as it is.
        m_db->SetLinks(m_id, {links.at(0).GetID(), links.at(2).GetID()},
                       {links.at(0).GetAnchor(), QStringLiteral("Write to us")},
                       {QStringLiteral("Shop now"), QString()});
        // Images are matched by file name. The page shows photo.jpg twice, and the single entry
        // for it leaves the later one with its alt text "Second".
        m_db->SetImagesAndAlts(m_id, {QStringLiteral("Logo &amp; name"), QStringLiteral("A photo")},
                               {QStringLiteral("logo.png"), QStringLiteral("photo.jpg")});
        ASSERT_EQ(m_db->LastErrorCode(), 0);
    }

    // Uses a new parser for each call, so the page is taken as it stands on disk at that moment.
    // The error text is copied out because the parser ends with the call.
    bool apply()
    {
        HTMLFileParser parser;
        EXPECT_TRUE(parser.LoadFile(page()));
        const bool applied = parser.ApplyStoredTags(*m_db, m_id);
        m_lastError = parser.LastError();
        return applied;
    }

    // Declared before the database, so it is destroyed after it and the project's files outlast
    // the object that uses them.
    QTemporaryDir m_dir;
    std::vector<std::pair<const char *, QByteArray>> m_savedEnv;
    std::unique_ptr<DBAnalyze> m_db;
    QByteArray m_input;
    qint64 m_id = 0;
    QString m_lastError;
};

// Compares the page after an apply with a stored result byte for byte, then repeats the round to
// show that a second apply is stable.
TEST_F(ApplyStoredTagsTest, WritesTheStoredEditsAndNothingElse)
{
    storeEdits();
    ASSERT_TRUE(apply()) << m_lastError.toStdString();
    const QString expectedPath = QStringLiteral(ORVANTA_FIXTURES "/pages/apply_stored/expected.html");
    // With the variable set to 1 the stored result is replaced by what was just written. The first
    // comparison then holds by itself, and the second one still tests the repeated apply.
    if (qEnvironmentVariableIntValue("ORVANTA_UPDATE_GOLDEN") == 1) {
        QFile expected(expectedPath);
        ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
        expected.write(readAll(pagePath()));
    }
    EXPECT_EQ(readAll(pagePath()).toStdString(), readAll(expectedPath).toStdString());

    // Indexed again and applied again: the stored values now equal the page's, so nothing changes.
    HTMLFileParser parser;
    // Without this step the rows would still describe the page from before the edits, and the
    // second apply would be checked against the wrong state.
    ASSERT_TRUE(parser.LoadFile(page()));
    ASSERT_TRUE(mAnalyze::AddPageToDB(parser, *m_db, m_id, page(), QString()));
    ASSERT_TRUE(apply()) << m_lastError.toStdString();
    EXPECT_EQ(readAll(pagePath()).toStdString(), readAll(expectedPath).toStdString());
}

// Applied, then read again on its own (no whole-site mark): the rows are the page's elements, no
// row of the heading text the edit replaced stays beside the new one.
TEST_F(ApplyStoredTagsTest, ReindexedAloneThePageHasExactlyItsCurrentHeadingsAndImages)
{
    storeEdits();
    ASSERT_TRUE(apply()) << m_lastError.toStdString();
    HTMLFileParser parser;
    ASSERT_TRUE(parser.LoadFile(page()));
    ASSERT_TRUE(mAnalyze::AddPageToDB(parser, *m_db, m_id, page(), QString()));

    QList<qint64> ids;
    QStringList levels;
    // The replaced caption would show up here as a fourth heading if its row had stayed.
    EXPECT_EQ(m_db->GetHeadersForURL(m_id, ids, levels), (QStringList{"Welcome", "Offers", "More offers"}));
    EXPECT_EQ(levels, (QStringList{"h1", "h2", "h2"}));
    QList<qint32> positions;
    // Positions are bytes from the start of the file to the heading's opening bracket. The new
    // title holds a dash that takes three bytes in UTF-8, so a count in characters would come out
    // two short for that dash alone.
    m_db->GetHeaderPositionsForURL(m_id, positions);
    const QByteArray written = readAll(pagePath());
    EXPECT_EQ(positions, (QList<qint32>{static_cast<qint32>(written.indexOf("<h1>Welcome")),
                                        static_cast<qint32>(written.indexOf("<h2>Offers")),
                                        static_cast<qint32>(written.indexOf("<h2>More offers"))}));
    QStringList alts;
    EXPECT_EQ(m_db->GetImagesAndAltsForURL(m_id, alts), (QStringList{"logo.png", "photo.jpg", "photo.jpg"}));
    EXPECT_EQ(alts, (QStringList{"Logo &amp; name", "A photo", "Second"}));

    // The applied heading keeps its saved text across the re-index, so a later outside change can be re-applied.
    std::unique_ptr<platform::RecordSet> saved = m_db->SQLSelect(
        QStringLiteral("SELECT old_caption FROM headers WHERE urlid=? AND caption=?"), {m_id, QStringLiteral("More offers")});
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->RecordCount(), 1);
    // Fields are numbered from 1, so this is the one column selected.
    EXPECT_EQ(saved->IdxField(1).StringValue(), QStringLiteral("More offers"));
}

// Looks at the file's time as well as its bytes, since writing the same bytes again would leave
// the content equal but still touch the file.
TEST_F(ApplyStoredTagsTest, AnUneditedPageIsNotRewritten)
{
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-3);
    {
        // The time can be set only on an open file. ReadWrite keeps the content, and the block
        // closes the file before the page is applied.
        QFile file(pagePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(past, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(apply()) << m_lastError.toStdString();
    EXPECT_EQ(readAll(pagePath()), m_input);
    // Compared in whole seconds, because file systems differ in how finely they store times.
    EXPECT_EQ(QFileInfo(pagePath()).lastModified().toSecsSinceEpoch(), past.toSecsSinceEpoch());
}

// Elements that no longer line up with the stored rows must stop the apply as a whole, as an edit
// could otherwise land on the wrong element.
TEST_F(ApplyStoredTagsTest, APageChangedSinceIndexingIsReportedAndLeftAlone)
{
    storeEdits();
    struct Change
    {
        const char *name;
        QByteArray from;
        QByteArray to;
        const char *reported;
    };
    // Each row breaks the match in another way: one element more, another level, another target,
    // one element fewer. The last column is a part of the error text. Links are counted from 1, so
    // "Link 3" is the contact link at index 2.
    const Change changes[] = {
        {"image added", "<img src=\"logo.png\"", "<img src=\"new.png\"><img src=\"logo.png\"", "image at byte"},
        {"heading level changed", "<h1>Welcome</h1>", "<h3>Welcome</h3>", "heading at byte"},
        {"link target changed", "contact.html", "about.html", "Link 3"},
        {"link removed", "<a href=\"contact.html\">Contact</a>", "Contact", "links"},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        // Starts from the input page each time, so the changes do not add up. The check after it
        // catches a search text that is not in the page and would leave it unchanged.
        QByteArray changed = m_input;
        changed.replace(change.from, change.to);
        ASSERT_NE(changed, m_input);
        writePage(changed);
        EXPECT_FALSE(apply());
        EXPECT_TRUE(m_lastError.contains(QString::fromLatin1(change.reported))) << m_lastError.toStdString();
        // The page keeps the outside change and gets none of the edits, not even those to elements
        // that still match.
        EXPECT_EQ(readAll(pagePath()), changed);
    }
}

// Takes one table away and checks that its tags stay as they are, while values from other tables
// are still applied.
TEST_F(ApplyStoredTagsTest, AFailedReadWritesNothingWhereAnEmptyValueWouldRemove)
{
    storeEdits();
    // The meta rows can no longer be read: their stored values must not count as empty.
    m_db->SQLExecute(QStringLiteral("ALTER TABLE meta RENAME TO meta_gone"));
    ASSERT_EQ(m_db->LastErrorCode(), 0);
    // Emptied so that the message looked for at the end can come only from the apply below.
    RuntimeExceptionPlus::ClearDebugLog();
    ASSERT_TRUE(apply()) << m_lastError.toStdString();
    const QByteArray written = readAll(pagePath());
    // The stored keywords are empty and would have removed this tag. The description likewise
    // keeps its old text instead of the edited one, since neither value could be read.
    EXPECT_TRUE(written.contains("<meta name=\"keywords\" content=\"plants, tools\">"));
    EXPECT_TRUE(written.contains("<meta name=\"description\" content=\"Plants &amp; tools\">"));
    EXPECT_TRUE(written.contains("<title>Home &amp; garden \xe2\x80\x93 new</title>"));
    EXPECT_TRUE(RuntimeExceptionPlus::GetDebugLog().contains(QStringLiteral("could not read the stored description")));
}

// The page gets an id but AddPageToDB is not called for it. There are no rows to apply then, and
// this has to be an error, not a reason to empty the page's tags.
TEST_F(ApplyStoredTagsTest, APageNeverIndexedIsLeftAlone)
{
    platform::Date stored;
    const QString other = m_dir.filePath(QStringLiteral("site/other.html"));
    QFile::copy(pagePath(), other);
    const qint64 id = m_db->ourSiteAddURL(platform::FolderItem(other), platform::Date(2024, 1, 2, 3, 4, 5), true, stored);
    ASSERT_GT(id, 0);
    HTMLFileParser parser;
    ASSERT_TRUE(parser.LoadFile(platform::FolderItem(other)));
    EXPECT_FALSE(parser.ApplyStoredTags(*m_db, id));
    EXPECT_TRUE(parser.LastError().contains(QStringLiteral("not read into the project"))) << parser.LastError().toStdString();
    EXPECT_EQ(readAll(other), m_input);
}

// Pages the indexer and the writers once read differently: indexed and applied with no edit, each
// keeps every byte. Each is a page of its own (meta rows of names a page no longer has stay).
TEST_F(ApplyStoredTagsTest, IndexedAndAppliedWithoutEditsEachHostilePageKeepsItsBytes)
{
    // Each page holds something two readers could split differently: meta names with padding or
    // other letter case, two tags for one name, elements inside comments or a script, a bracket
    // inside an attribute value, a character reference, and a quote that is not closed.
    const QByteArray pages[] = {
        "<html><head><meta name=\"description \" content=\"keep\"></head><body></body></html>",
        "<html><head><meta name=\" description\" content=\"keep\"></head><body></body></html>",
        "<html><head><meta name=\"robots \" content=\"noindex\"></head><body></body></html>",
        "<html><head><meta name=\"description \" content=\"first\"><meta name=\"Description\" content=\"second\">"
        "</head><body></body></html>",
        "<html><head><meta name=\"description\" content=\"A\"><meta itemprop=\"description\" content=\"B\">"
        "</head><body></body></html>",
        "<html><head><!-- <title>old</title> --><title>new</title></head><body><!-- <h1>c</h1> --><h1>h</h1>"
        "<script>document.write('<img src=x>')</script><img src=\"a.png\" alt=\"a > b\"></body></html>",
        "<html><head><title>T</title></head><body><a href=\"mailto:docs&#64;example.org\">Mail</a>"
        "<img src=\"b.png>\n</body></html>",
    };
    int n = 0;
    for (const QByteArray &bytes : pages) {
        SCOPED_TRACE(bytes.toStdString());
        // A new file and id for each page, so rows stored for one cannot fill a gap in the next.
        const platform::FolderItem file(m_dir.filePath(QStringLiteral("site/p%1.html").arg(++n)));
        {
            QFile out(file.NativePath());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        platform::Date stored;
        const qint64 id = m_db->ourSiteAddURL(file, platform::Date(2024, 1, 2, 3, 4, 5), true, stored);
        ASSERT_GT(id, 0);
        HTMLFileParser indexed;
        ASSERT_TRUE(indexed.LoadFile(file));
        ASSERT_TRUE(mAnalyze::AddPageToDB(indexed, *m_db, id, file, QString()));
        HTMLFileParser parser;
        ASSERT_TRUE(parser.LoadFile(file));
        // Success is required along with equal bytes: refusing the page would leave the file as it
        // was too, but would not show that the two readings agree.
        EXPECT_TRUE(parser.ApplyStoredTags(*m_db, id)) << parser.LastError().toStdString();
        EXPECT_EQ(readAll(file.NativePath()).toStdString(), bytes.toStdString());
    }
}

TEST_F(ApplyStoredTagsTest, TheIndexerReadsWhatTheWritersWrite)
{
    // The fixture's page again, with a commented-out title and link, a padded meta name and a
    // mail address written with a character reference.
    QByteArray bytes = m_input;
    bytes.replace("<title>", "<!-- <title>old</title> --><title>");
    bytes.replace("name=\"description\"", "name=\"Description \"");
    bytes.replace("</body>", "<a href=\"mailto:docs&#64;example.org#top\">Mail</a><!-- <a href=\"gone.html\">x</a> --></body>");
    ASSERT_NE(bytes, m_input);
    writePage(bytes);
    HTMLFileParser parser;
    ASSERT_TRUE(parser.LoadFile(page()));
    // Indexes the page again over the rows that SetUp stored for the same id, so what is read
    // below has to come from the changed page.
    ASSERT_TRUE(mAnalyze::AddPageToDB(parser, *m_db, m_id, page(), QString()));
    const QList<LinkItem> links = m_db->GetLinksForURL(m_id);
    ASSERT_FALSE(links.isEmpty());
    // The fragment "#top" is cut off, but the "#" inside the character reference must not count as
    // its start. A cut at the first one would leave "mailto:docs&".
    EXPECT_EQ(links.last().GetURL(), QStringLiteral("mailto:docs&#64;example.org"));
    for (const LinkItem &link : links)
        EXPECT_NE(link.GetURL(), QStringLiteral("gone.html"));
    // Asked for by the plain name although the page writes it with a capital and a blank at the
    // end, so both have to be ignored when the tag is stored.
    const QString description = m_db->GetMetaTag(m_id, QStringLiteral("description"));
    EXPECT_FALSE(description.isEmpty());

    // An edit reaches the tags the indexer read them from.
    m_db->SetTitleForUrl(m_id, QStringLiteral("newer"));
    ASSERT_TRUE(m_db->UpdateMetaTagByType(m_id, QStringLiteral("description"), QStringLiteral("e")));
    ASSERT_TRUE(apply()) << m_lastError.toStdString();
    const QByteArray written = readAll(pagePath());
    // The title inside the comment comes first in the page and has to be passed over in favour of
    // the real one.
    EXPECT_TRUE(written.contains("<!-- <title>old</title> --><title>newer</title>"));
    EXPECT_TRUE(written.contains("name=\"Description \" content=\"e\""));
    // One is in the comment and one is real. A third would mean that a new tag was added instead
    // of the old one being changed, and the next check does the same for the description.
    EXPECT_EQ(written.count("<title>"), 2);
    EXPECT_EQ(written.count("name=\"Description \""), 1);
}

// Changed in the file after it was indexed, by another editor: an element the user did not edit keeps the
// other editor's text; one the user edited too is a conflict, written only when overwriting is agreed to.
TEST_F(ApplyStoredTagsTest, AnOutsideChangeStaysUnlessTheUserEditedTheSameElement)
{
    storeEdits();
    // The result of all edits on the input page as it was indexed, from which each row's expected
    // page is derived.
    const QByteArray expected = readAll(QStringLiteral(ORVANTA_FIXTURES "/pages/apply_stored/expected.html"));
    struct Change
    {
        const char *name;
        QByteArray from;
        QByteArray to;
        QStringList conflicts;
    };
    // The first four rows touch elements that storeEdits leaves alone, the last four touch ones it
    // changes. The text "Offers" stands in two headings, so the paragraph after it is part of the
    // search text and picks out the third.
    const Change changes[] = {
        {"an unedited heading", "<h1>Welcome</h1>", "<h1>Hello</h1>", {}},
        {"an unedited anchor", ">Sale</a>", ">Sales</a>", {}},
        {"an unedited alt text", "alt=\"Second\"", "alt=\"Third\"", {}},
        {"an unedited robots tag removed", "<meta name=\"robots\" content=\"index, follow\">\n", "", {}},
        {"the edited title", "<title>Home &amp; garden</title>", "<title>Home</title>", {"title"}},
        {"the edited description", "content=\"Plants &amp; tools\"", "content=\"Plants\"", {"description"}},
        {"the edited heading", "<h2>Offers</h2>\n<p>", "<h2>Deals</h2>\n<p>", {"heading 3"}},
        {"the edited anchor", ">Contact</a>", ">Reach us</a>", {"link 3"}},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        QByteArray changed = m_input;
        changed.replace(change.from, change.to);
        ASSERT_NE(changed, m_input);
        writePage(changed);
        HTMLFileParser parser;
        ASSERT_TRUE(parser.LoadFile(page()));
        EXPECT_EQ(parser.StoredTagConflicts(*m_db, m_id), change.conflicts);
        if (change.conflicts.isEmpty()) {
            ASSERT_TRUE(apply()) << m_lastError.toStdString();
            QByteArray kept = expected;
            // An unedited element has the same bytes in the input and in the expected page, so the
            // same replacement puts the outside change into both.
            kept.replace(change.from, change.to);
            EXPECT_EQ(readAll(pagePath()).toStdString(), kept.toStdString());
            continue;
        }
        QStringList asked;
        // First the answer is no: the callback gets the conflicting elements, the apply fails,
        // Declined tells this from other failures, and the page keeps its bytes.
        HTMLFileParser refused;
        ASSERT_TRUE(refused.LoadFile(page()));
        EXPECT_FALSE(refused.ApplyStoredTags(*m_db, m_id, [&](const QStringList &elements) {
            asked = elements;
            return false;
        }));
        EXPECT_TRUE(refused.Declined());
        EXPECT_EQ(asked, change.conflicts);
        EXPECT_EQ(readAll(pagePath()), changed);
        HTMLFileParser agreed;
        ASSERT_TRUE(agreed.LoadFile(page()));
        EXPECT_TRUE(agreed.ApplyStoredTags(*m_db, m_id, [](const QStringList &) { return true; }))
            << agreed.LastError().toStdString();
        // Once agreed to, the edit replaces the outside change, and as that was the one difference
        // in the page the full expected result appears.
        EXPECT_EQ(readAll(pagePath()).toStdString(), expected.toStdString());
    }
}

// A page with white space before its first tag (or after its last), indexed a second time: Apply
// rebuilds the page as loaded from the stored text, so that text keeps the page's every byte and
// the elements stand at the positions they were read at. Every other page has its text stored
// trimmed, as earlier versions did.
TEST_F(ApplyStoredTagsTest, APageAroundWhiteSpaceTakesEditsAfterASecondIndexing)
{
    const QByteArray body = "<!DOCTYPE html>\n<html><head><title>Old</title></head><body><h1>First</h1>"
                            "<h2>Second</h2><img src=\"a.png\" alt=\"A\"></body></html>";
    // The first four entries are two pairs of equal pages. The loop trims the stored text of the
    // second in each pair, so both ways of storing it are tried on the same bytes.
    const QByteArray pages[] = {"\n" + body, "\n" + body, "\r\n \t\r\n" + body, "\r\n \t\r\n" + body, body + "\n\n",
                                "\n" + body + " \n"};
    int n = 0;
    for (const QByteArray &bytes : pages) {
        // Shows the number before it is raised, so trace 0 belongs to ws1.html.
        SCOPED_TRACE(n);
        const platform::FolderItem file(m_dir.filePath(QStringLiteral("site/ws%1.html").arg(++n)));
        {
            QFile out(file.NativePath());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        platform::Date stored;
        const qint64 id = m_db->ourSiteAddURL(file, platform::Date(2024, 1, 2, 3, 4, 5), true, stored);
        ASSERT_GT(id, 0);
        // The second pass indexes the page over rows that already exist, which is the case under
        // test.
        for (int pass = 0; pass < 2; ++pass) {
            HTMLFileParser indexed;
            ASSERT_TRUE(indexed.LoadFile(file));
            ASSERT_TRUE(mAnalyze::AddPageToDB(indexed, *m_db, id, file, QString()));
        }
        // Pages of a project an earlier version indexed twice hold their text trimmed.
        if (n % 2 == 0) {
            // The codes are tab, line feed, carriage return and space. For the fourth page this
            // drops the 6 bytes before the first tag, so positions read from the file lie 6 bytes
            // further on than in the stored text.
            ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("UPDATE body SET content=trim(content, char(9,10,13,32)) "
                                                        "WHERE urlid=?"),
                                         {id}));
        }
        // One edit each for the title, a heading and an image, so elements found in different ways
        // all have to land at the right place.
        m_db->SetTitleForUrl(id, QStringLiteral("New"));
        QList<qint64> ids;
        QStringList levels;
        ASSERT_EQ(m_db->GetHeadersForURL(id, ids, levels).size(), 2);
        m_db->SetHeaders(id, {ids.at(1)}, {QStringLiteral("Later")});
        m_db->SetImagesAndAlts(id, {QStringLiteral("B")}, {QStringLiteral("a.png")});
        HTMLFileParser parser;
        ASSERT_TRUE(parser.LoadFile(file));
        EXPECT_TRUE(parser.ApplyStoredTags(*m_db, id)) << parser.LastError().toStdString();
        // Built from the raw bytes, so the white space around the page has to survive along with
        // the three edits.
        QByteArray expected = bytes;
        expected.replace("<title>Old", "<title>New").replace("<h2>Second", "<h2>Later");
        expected.replace("alt=\"A\"", "alt=\"B\"");
        EXPECT_EQ(readAll(file.NativePath()).toStdString(), expected.toStdString());
    }
}
