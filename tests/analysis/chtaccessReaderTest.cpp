/*
 * Checks how chtaccessReader keeps its own marked block in a site's .htaccess while the user's
 * lines around it survive. ParseFromFile reads the settings from the block and collects the text
 * outside it in OtherContent; WriteContent puts that text back and appends one new block, and
 * RemoveContent writes the text without a block. HtaccessTest gives each test a temporary folder,
 * and its rewrite() runs one read and save with a new reader. Many tests repeat the save, because
 * a wrongly paired marker may do its damage only on the next read.
 */
#include <analysis/chtaccessReader.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// These lines stand between the settings and the end marker of a written block, even when no
// setting is on.
constexpr char kProtection[] = "<Files .htaccess>\norder allow,deny\ndeny from all\n</Files>\n";

class HtaccessTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    platform::FolderItem folder() const { return platform::FolderItem(m_dir.path()); }
    QString file() const { return m_dir.filePath(QStringLiteral(".htaccess")); }
    QByteArray read() const
    {
        // The placeholder keeps a file that cannot be opened apart from an empty one, which reads
        // as an empty array.
        QFile in(file());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
    void write(const QByteArray &bytes) const
    {
        // ASSERT_TRUE needs a function that returns void, so this helper returns nothing. The file
        // is closed when it goes out of scope, so the bytes are on disk before a reader opens it.
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Reads the folder's file, changes nothing and writes it back, as a save of unchanged settings does.
    QByteArray rewrite(const QString &domain = {}) const
    {
        // A new reader each time means that nothing but the file carries over from one save to the
        // next.
        chtaccessReader reader;
        reader.ParseFromFile(folder());
        // With the default empty domain the block gets no host rules, and a 404 page is written as
        // a bare path.
        reader.domain = domain;
        EXPECT_TRUE(reader.WriteContent(folder()));
        return read();
    }

    QTemporaryDir m_dir;
};

TEST_F(HtaccessTest, BlockForEachPreference)
{
    struct Row
    {
        int preference;
        const char *domain;
        bool hide;
        const char *page;
        QByteArray lines; // between the start marker and the file protection
    };
    const Row rows[] = {
        {chtaccessReader::domainWWW, "example.com", true, "/missing.html",
         "RewriteEngine On\nRewriteBase /\nRewriteCond %{HTTP_HOST} !^www.example.com$ [NC]\n"
         "RewriteRule ^(.*)$ http://www.example.com/$1 [L,R=301]\nErrorDocument 404 http://www.example.com/missing.html\n"
         "Options All -Indexes\n"},
        {chtaccessReader::domainNonWWW, "https://WWW.example.com/some/page.html", false, "",
         "RewriteEngine On\nRewriteBase /\nRewriteCond %{HTTP_HOST} !^example.com$ [NC]\n"
         "RewriteRule ^(.*)$ http://example.com/$1 [L,R=301]\n"},
        {chtaccessReader::domainNoPreference, "example.com", false, "/404.html",
         "ErrorDocument 404 http://www.example.com/404.html\n"},
        {chtaccessReader::domainWWW, "", false, "/missing.html", "ErrorDocument 404 /missing.html\n"},
        // White space in the domain would break every line that carries it.
        {chtaccessReader::domainNonWWW, "  exam ple.com\n", false, "", 
         "RewriteEngine On\nRewriteBase /\nRewriteCond %{HTTP_HOST} !^example.com$ [NC]\n"
         "RewriteRule ^(.*)$ http://example.com/$1 [L,R=301]\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.domain);
        // No reader has parsed the folder in this loop, so the last row's file must go; otherwise
        // its block would already be there when this row writes.
        QFile::remove(file());
        chtaccessReader reader;
        reader.preferredDomain = row.preference;
        reader.domain = QString::fromUtf8(row.domain);
        reader.doHideDirectoryListings = row.hide;
        reader.ErrorDocument404 = QString::fromUtf8(row.page);
        ASSERT_TRUE(reader.WriteContent(folder()));
        // The whole file is compared: no text precedes the start marker and no line feed follows
        // the end marker.
        EXPECT_EQ(read(), QByteArray("####--- Orvatna ---####\n") + row.lines + kProtection + "####--- /Orvatna ---####");

        chtaccessReader back;
        back.ParseFromFile(folder());
        // The preference is stored only in the host condition. The row with an empty domain writes
        // none, so its domainWWW comes back as no preference.
        EXPECT_EQ(back.preferredDomain, reader.domain.isEmpty() ? chtaccessReader::domainNoPreference : row.preference);
        EXPECT_EQ(back.ErrorDocument404, QString::fromUtf8(row.page));
        EXPECT_EQ(back.doHideDirectoryListings, row.hide);
        EXPECT_EQ(back.OtherContent, QString());
    }
}

TEST_F(HtaccessTest, TheDomainKeepsItsReducedForm)
{
    chtaccessReader reader;
    reader.domain = QStringLiteral("http://www.example.com/path/");
    reader.BuildContent();
    EXPECT_EQ(reader.domain, QStringLiteral("example.com"));
}

TEST_F(HtaccessTest, UsersLinesOutsideTheMarkersStayByteExact)
{
    struct Row
    {
        const char *name;
        QByteArray file;
        QByteArray userText; // what stands before the new block after one write
    };
    const QByteArray block = "####--- Orvatna ---####\nOptions All -Indexes\n####--- /Orvatna ---####";
    // Taking a block out removes the markers and what lies between, so the line feeds on both
    // sides stay: "first\n", block, "\nlast\n" becomes "first\n\nlast\n". Text without a final
    // line feed gets one, so that the start marker begins its own line. In the joined row,
    // removing the inner block brings "##" and "##--- /Orvatna ---####" together as an end marker,
    // which closes an older block that must go too and leaves "A".
    const Row rows[] = {
        {"no block, ends with LF", "AddType x .y\r\n# mine\n", "AddType x .y\r\n# mine\n"},
        {"no block, no final LF", "Redirect /a /b", "Redirect /a /b\n"},
        {"leading blank lines kept", "\n\n  Header set X 1\n", "\n\n  Header set X 1\n"},
        {"block in the middle", "first\n" + block + "\nlast\n", "first\n\nlast\n"},
        {"block at the end", "first\n" + block, "first\n"},
        {"only an end marker", "a\n####--- /Orvatna ---####\nb\n", "a\n####--- /Orvatna ---####\nb\n"},
        {"only a start marker", "a\n####--- Orvatna ---####\nb", "a\n####--- Orvatna ---####\nb\n"},
        {"end marker before the block", "####--- /Orvatna ---####\nx\n" + block + "\n",
         "####--- /Orvatna ---####\nx\n\n"},
        {"markers in other letter case", "u\n####--- ORVATNA ---####\nerrordocument 404 /x.html\n####--- /orvatna ---####\n",
         "u\n\n"},
        {"an older block behind a marker that taking a block out joins",
         "####--- Orvatna ---####\nRewriteBase /\n##" + block + "##--- /Orvatna ---####A", "A\n"},
        {"non-UTF-8 text", "# caf\xe9\n", "# caf\xe9\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        write(row.file);
        const QByteArray once = rewrite();
        ASSERT_TRUE(once.startsWith(row.userText)) << once.constData();
        // The user's text may itself hold a lone start marker, as in "only a start marker", so its
        // own count is subtracted before one new block is expected.
        EXPECT_EQ(once.count("####--- Orvatna ---####") - QByteArray(row.userText).count("####--- Orvatna ---####"), 1);
        EXPECT_TRUE(once.endsWith("####--- /Orvatna ---####"));
        // Writing again what was read gives the same file.
        EXPECT_EQ(rewrite(), once);
    }
}

TEST_F(HtaccessTest, LoneMarkersNeverMakeABlockOfTheUsersLines)
{
    // S and E stand for the start and end marker lines; the user's lines must survive every save,
    // and from the first save on the file stays the same.
    struct Row
    {
        const char *name;
        QByteArray file;
        QList<QByteArray> kept;
    };
    const QByteArray S = "####--- Orvatna ---####";
    const QByteArray E = "####--- /Orvatna ---####";
    // An end marker belongs to the nearest start marker before it. In S A S E B E, pairing the
    // first S with the first E would lose A, and pairing it with the last E would lose B as well.
    // Taking out the inner pair leaves S A B E, which looks like a block again, yet A and B must
    // survive that too.
    const Row rows[] = {
        {"S A S E B E", S + "\nA\n" + S + "\n" + E + "\nB\n" + E, {"A", "B"}},
        {"S A S x E B E", S + "\nA line\n" + S + "\nOptions All -Indexes\n" + E + "\nB line\n" + E + "\n",
         {"A line", "B line"}},
        {"S A then a block", S + "\nA\n" + S + "\n" + E, {"A"}},
        {"a block then B E", S + "\n" + E + "\nB\n" + E, {"B"}},
        {"E S A", E + "\n" + S + "\nA\n", {"A"}},
        {"S A S B", "x\r\n" + S + "\r\nA\r\n" + S + "\r\nB\r\n", {"x", "A", "B"}},
        {"taking a block out joins an end marker", S + "\nRewriteBase /\n##" + S + "\n" + E + "##--- /Orvatna ---####\nA\n", {"A"}},
        {"markers in other case", "####--- ORVATNA ---####\nA\n" + S + "\n" + E + "\nB\n####--- /orvatna ---####",
         {"A", "B"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        write(row.file);
        const QByteArray first = rewrite(QStringLiteral("example.com"));
        QList<QByteArray> lines = first.split('\n');
        // Rows with "\r\n" line ends leave a carriage return on each piece after the split, which
        // would defeat the comparison below.
        for (QByteArray &line : lines)
            line = line.trimmed();
        // Whole lines are compared, because a search for the bare letter "A" would also succeed
        // inside a line such as "Options All -Indexes".
        for (const QByteArray &line : row.kept)
            EXPECT_TRUE(lines.contains(line)) << line.constData() << " in " << first.constData();
        // A lone marker left in the text could pair with a marker of the appended block on the
        // next read, so one unchanged save would not be proof enough.
        for (int save = 0; save < 3; ++save)
            EXPECT_EQ(rewrite(QStringLiteral("example.com")), first);
    }
}

TEST_F(HtaccessTest, FixturesKeepTheUsersLinesAndSettleAfterOneSave)
{
    const struct
    {
        const char *file;
        QList<QByteArray> kept;
    } rows[] = {
        {"lone-markers.htaccess", {"A user line", "B user line"}},
        {"block-in-middle.htaccess", {"AddType text/html .shtml", "Header set X-Mine 1"}},
        {"two-blocks.htaccess", {"# mine"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        // ORVANTA_FIXTURES is joined to the literals at compile time, so it has to be a string
        // literal itself. The fixture is copied into the temporary folder, and the saves change
        // only the copy.
        QFile fixture(QStringLiteral(ORVANTA_FIXTURES "/htaccess/") + QString::fromLatin1(row.file));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        write(fixture.readAll());
        const QByteArray first = rewrite(QStringLiteral("example.com"));
        for (const QByteArray &line : row.kept)
            EXPECT_TRUE(first.contains(line)) << first.constData();
        EXPECT_EQ(rewrite(QStringLiteral("example.com")), first);
    }
}

TEST_F(HtaccessTest, ReadingTheBlockFields)
{
    struct Row
    {
        const char *name;
        QByteArray file;
        int preference;
        const char *page;
        bool hide;
    };
    const Row rows[] = {
        {"no file", {}, chtaccessReader::domainNoPreference, "", false},
        {"www", "####--- Orvatna ---####\nrewritecond %{HTTP_HOST} !^www.a.com$ [NC]\nErrorDocument 404 http://www.a.com/e.html\r\n"
                "####--- /Orvatna ---####",
         chtaccessReader::domainWWW, "/e.html", false},
        {"non-www", "####--- Orvatna ---####\nRewriteCond %{HTTP_HOST} !^a.com$\nOptions All -Indexes\n####--- /Orvatna ---####",
         chtaccessReader::domainNonWWW, "", true},
        {"a page name without a slash", "####--- Orvatna ---####\nErrorDocument 404 missing.html\n####--- /Orvatna ---####",
         chtaccessReader::domainNoPreference, "", false},
        {"the bare root", "####--- Orvatna ---####\nErrorDocument 404 http://www.a.com/\n####--- /Orvatna ---####",
         chtaccessReader::domainNoPreference, "", false},
        {"settings outside the block", "Options All -Indexes\nErrorDocument 404 /x.html\nRewriteCond %{HTTP_HOST} !^www.a.com$\n"
                                       "####--- Orvatna ---####\n####--- /Orvatna ---####",
         chtaccessReader::domainNoPreference, "", false},
        {"white space before a fragment", "####--- Orvatna ---####\nErrorDocument 404 /e.html\t#top\n####--- /Orvatna ---####",
         chtaccessReader::domainNoPreference, "/e.html", false},
        {"the root before a fragment", "####--- Orvatna ---####\nErrorDocument 404 http://www.a.com/ #top\n####--- /Orvatna ---####",
         chtaccessReader::domainNoPreference, "", false},
        {"the first of two blocks", "####--- Orvatna ---####\nErrorDocument 404 /first.html\n####--- /Orvatna ---####\n"
                                    "####--- Orvatna ---####\nErrorDocument 404 /second.html\n####--- /Orvatna ---####",
         chtaccessReader::domainNoPreference, "/first.html", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(file());
        // A null array stands for no file at all, which is not the same as an empty file. Parsing
        // still succeeds there and leaves the defaults.
        if (!row.file.isNull())
            write(row.file);
        chtaccessReader reader;
        EXPECT_TRUE(reader.ParseFromFile(folder()));
        EXPECT_EQ(reader.preferredDomain, row.preference);
        EXPECT_EQ(reader.ErrorDocument404, QString::fromUtf8(row.page));
        EXPECT_EQ(reader.doHideDirectoryListings, row.hide);
    }
}

TEST_F(HtaccessTest, ASaveOfUnchangedSettingsWritesTheValuesAsReadAndReadsThemBack)
{
    // A line of the block ends at a line feed or a carriage return, and a setting is read only from its
    // own directive: what a save writes of a value is what was read, and reads back the same.
    struct Row
    {
        const char *name;
        QByteArray block;
        const char *page;
        bool hide;
        int preference;
    };
    // In the first row the carriage returns split "Option" from "s All -Indexes". Dropping them
    // instead would join the two into "Options All -Indexes" and switch listings off, though no
    // such line was in the file. The last two rows have the text of another directive inside a 404
    // path; matching anywhere in a line would take it for that setting.
    const Row rows[] = {
        {"a carriage return inside the 404 line", "ErrorDocument 404 /missing.html Option\r\rs All -Indexes\n", "/missing.html Option",
         false, chtaccessReader::domainNoPreference},
        {"old Mac line ends", "RewriteCond %{HTTP_HOST} !^www.example.com$ [NC]\rErrorDocument 404 /missing.html\rOptions All -Indexes\r",
         "/missing.html", true, chtaccessReader::domainWWW},
        {"a 404 path that spells another directive", "ErrorDocument 404 /Options All -Indexes\n", "/Options All -Indexes", false,
         chtaccessReader::domainNoPreference},
        {"a 404 path that spells the host condition", "ErrorDocument 404 /x RewriteCond %{HTTP_HOST} !^www.a\n",
         "/x RewriteCond %{HTTP_HOST} !^www.a", false, chtaccessReader::domainNoPreference},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        write("####--- Orvatna ---####\n" + row.block + "####--- /Orvatna ---####");
        // The first pass reads the handmade block and the second reads what the first one wrote,
        // so both must give the same values.
        for (int save = 0; save < 2; ++save) {
            SCOPED_TRACE(save);
            chtaccessReader reader;
            ASSERT_TRUE(reader.ParseFromFile(folder()));
            EXPECT_EQ(reader.ErrorDocument404, QString::fromUtf8(row.page));
            EXPECT_EQ(reader.doHideDirectoryListings, row.hide);
            EXPECT_EQ(reader.preferredDomain, row.preference);
            reader.domain = QStringLiteral("example.com");
            ASSERT_TRUE(reader.WriteContent(folder()));
        }
        // The line feeds at both ends make this a match of the full line, so a cut or lengthened
        // path fails.
        EXPECT_TRUE(read().contains(QByteArray("\nErrorDocument 404 http://www.example.com") + row.page + '\n')) << read().constData();
    }
}

TEST_F(HtaccessTest, ASecondBlockIsNotWrittenBackBeforeTheNewOne)
{
    write("mine\n####--- Orvatna ---####\nErrorDocument 404 /old.html\n####--- /Orvatna ---####\n"
          "####--- Orvatna ---####\nErrorDocument 404 /older.html\n####--- /Orvatna ---####\n");
    chtaccessReader reader;
    reader.ParseFromFile(folder());
    // One line feed comes after "mine" and one after each removed block, which makes three.
    EXPECT_EQ(reader.OtherContent, QStringLiteral("mine\n\n\n"));
    reader.ErrorDocument404 = QStringLiteral("/new.html");
    ASSERT_TRUE(reader.WriteContent(folder()));

    chtaccessReader back;
    back.ParseFromFile(folder());
    // Reading takes the first block it meets. An old block written back ahead of the new one would
    // therefore hide "/new.html" at the next read.
    EXPECT_EQ(back.ErrorDocument404, QStringLiteral("/new.html"));
    EXPECT_EQ(read().count("####--- Orvatna ---####"), 1);
}

TEST_F(HtaccessTest, RemovingTheBlockLeavesTheUsersTextAsItWas)
{
    write("first\r\n####--- Orvatna ---####\nOptions All -Indexes\n####--- /Orvatna ---####\nlast");
    chtaccessReader reader;
    ASSERT_TRUE(reader.ParseFromFile(folder()));
    ASSERT_TRUE(reader.RemoveContent(folder()));
    // Unlike a save, a removal adds no line feed after "last", and the user's "\r\n" stays as it
    // was.
    EXPECT_EQ(read(), QByteArray("first\r\n\nlast"));

    QFile::remove(file());
    chtaccessReader none;
    ASSERT_TRUE(none.ParseFromFile(folder()));
    ASSERT_TRUE(none.RemoveContent(folder()));
    // The comparison is with an empty array, not "<missing>", so after a removal in a folder
    // without the file an empty one can be opened there.
    EXPECT_EQ(read(), QByteArray());
}

TEST_F(HtaccessTest, ARewriteKeepsTheFilesPermissions)
{
    // The web server must still be able to read the file after the temporary file replaced it.
    write("mine\n");
    // This is the usual mode 0644. A temporary file is commonly created for its owner alone, so a
    // replacement that kept that mode would shut the web server out.
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(file(), permissions));
    rewrite();
    // Qt also reports the rights of the current user through the User flags, which were not among
    // those set, so they are masked out before the comparison.
    EXPECT_EQ(QFile::permissions(file()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), permissions);
}

TEST_F(HtaccessTest, WritingNeedsTheFolderAndAReadableFile)
{
    chtaccessReader reader;
    // A missing folder makes the write fail; it must not be created on the way, which the next
    // check confirms.
    EXPECT_FALSE(reader.WriteContent(platform::FolderItem(m_dir.filePath(QStringLiteral("missing")))));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("missing"))));

    // A file that is there but cannot be read (here a link to nothing) is never replaced by a
    // block without the user's lines.
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("elsewhere")), file()));
    // QFile::exists follows links and gives false for this one, so by that test alone it would
    // pass for a folder without the file, where parsing succeeds. The failed parse must also hold
    // back the later write and removal on the same reader.
    chtaccessReader unreadable;
    EXPECT_FALSE(unreadable.ParseFromFile(folder()));
    EXPECT_FALSE(unreadable.WriteContent(folder()));
    EXPECT_FALSE(unreadable.RemoveContent(folder()));
    // The link must keep its target, and the target must not appear: opening the link for writing
    // would have created it.
    EXPECT_EQ(QFileInfo(file()).symLinkTarget(), m_dir.filePath(QStringLiteral("elsewhere")));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("elsewhere"))));
}

TEST_F(HtaccessTest, ALinkOutOfTheSiteFolderIsNotWrittenThrough)
{
    // The site is a subfolder here, so that a file beside it in the same temporary folder counts
    // as outside.
    const QString site = m_dir.filePath(QStringLiteral("site"));
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/conf")));
    QFile outside(m_dir.filePath(QStringLiteral("theirs.htaccess")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("Deny from all\n");
    outside.close();
    ASSERT_TRUE(QFile::link(outside.fileName(), site + QStringLiteral("/.htaccess")));

    chtaccessReader reader;
    ASSERT_TRUE(reader.ParseFromFile(platform::FolderItem(site))) << "reading through a link is harmless";
    reader.domain = QStringLiteral("example.com");
    QString why;
    // The refusal gives its reason through the second argument. A removal is refused in the same
    // way, since it would write to the linked file too.
    EXPECT_FALSE(reader.WriteContent(platform::FolderItem(site), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("outside the site folder"))) << why.toStdString();
    EXPECT_FALSE(reader.RemoveContent(platform::FolderItem(site)));
    ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
    // The outside file is compared byte for byte, because a block added to it would change a file
    // that is not part of the site.
    EXPECT_EQ(outside.readAll(), QByteArray("Deny from all\n"));
    outside.close();

    // A link that stays inside the site is written through.
    QFile::remove(site + QStringLiteral("/.htaccess"));
    // This target lies in a subfolder of the site and exists before the link is made, so the link
    // is neither broken nor leads outside.
    QFile inside(site + QStringLiteral("/conf/htaccess"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    ASSERT_TRUE(QFile::link(inside.fileName(), site + QStringLiteral("/.htaccess")));
    EXPECT_TRUE(reader.WriteContent(platform::FolderItem(site)));
    ASSERT_TRUE(inside.open(QIODevice::ReadOnly));
    // Finding the block in conf/htaccess shows that the write reached the file behind the link and
    // did not merely put a new file in the link's place.
    EXPECT_TRUE(inside.readAll().contains(kProtection));
}

} // namespace
