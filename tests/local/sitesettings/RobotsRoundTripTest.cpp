// robots.txt through the site settings as a user changes it: real-world shapes loaded into rows, one row
// added, removed or changed, saved; Python's urllib.robotparser then answers who may fetch what. A save
// that changes no rule leaves the file alone.
#include <local/sitesettings/SiteSettingsStore.h>

#include <db/DBAnalyze.h>
#include <platform/ui/Picture.h>
#include <tests/support/TempHome.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <functional>

#include <gtest/gtest.h>

namespace {

using SiteSettingsStore::BlockedPage;

// Reads the file as urllib.robotparser reads a fetched one (UTF-8, split into lines) and answers one line
// per question: "1" or "0" for can_fetch and the crawl delay; then the sitemaps.
const char kAsk[] = R"(
import sys, urllib.robotparser
parser = urllib.robotparser.RobotFileParser()
with open(sys.argv[1], 'rb') as f:
    parser.parse(f.read().decode('utf-8').splitlines())
for question in sys.stdin.read().splitlines():
    agent, path = question.split('\t')
    print('1' if parser.can_fetch(agent, path) else '0', parser.crawl_delay(agent))
print(' '.join(parser.site_maps() or []))
)";

// One can_fetch question and the answer expected for it. Agent and path travel to Python as a
// single line split at a tab, so neither may hold a tab or a line break. The delay is compared as
// printed text, so it is written "10", not as a number.
struct Question
{
    const char *agent;
    const char *path;
    bool allowed;
    const char *delay = nullptr; // checked when given ("None" for none)
};

// GoogleTest builds a new fixture for each TEST_F, so the two tests share no site or project. The
// cases looped over inside the first test do share one, and each starts by overwriting robots.txt.
class RobotsRoundTripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The result is empty when there is no python3. That is not checked here, so the test that
        // asks Python nothing can still run without it.
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        site = home.path() + QStringLiteral("/site");
        QDir().mkpath(site);
        db.NewDB(QStringLiteral("project.orvp"), platform::FolderItem(home.path()));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // project that could not be created.
        ASSERT_EQ(db.LastErrorCode(), 0);
        db.setInHibitMsgBox(true);
        db.SetWebsiteFolder(platform::FolderItem(site));
        // A known starting domain, so that the later change to example.org can be seen in the
        // project.
        db.SetDomainName(QStringLiteral("example.com"));
    }

    // WriteOnly empties an existing file first, and without the Text flag the line ends reach the
    // disk exactly as given. The file is closed when the function returns, so a Load right after
    // it sees the bytes. A failed ASSERT here leaves only this helper; the test itself goes on.
    void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives a marker text instead of empty bytes, so a comparison
    // fails with a readable reason and is not mistaken for an empty file.
    QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString robotsPath() const { return site + QStringLiteral("/robots.txt"); }
    platform::FolderItem folder() const { return platform::FolderItem(site); }

    // The answers, one line per question, then the sitemap line.
    QStringList ask(const std::vector<Question> &questions)
    {
        // With -c the script text is the program, and the path after it becomes sys.argv[1]. The
        // questions go through standard input.
        QProcess process;
        process.start(python, {QStringLiteral("-c"), QString::fromLatin1(kAsk), robotsPath()});
        QByteArray input;
        for (const Question &q : questions)
            input += QByteArray(q.agent) + '\t' + QByteArray(q.path) + '\n';
        process.write(input);
        // The script reads its input to the end before it answers, so without closing the channel
        // it would wait until the timeout below.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        // An exception in the script, such as bytes that are not UTF-8, ends Python with a nonzero
        // code, and its traceback is then shown with the failure.
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // The last print also ends in a line break, so the split leaves one empty entry at the
        // end: four questions give four answers, the sitemap line and that empty entry, six in
        // all.
        return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    }

    // Declared before the database, so it is constructed first and destroyed last; the project's
    // folder lies inside it.
    TempHome home;
    QString python;
    QString site;
    DBAnalyze db;
};

} // namespace

// Each case goes the whole way: write the file, load it, edit the rows, save, let Python judge the
// saved file, then load it again. Checking both the rules' effect and the reloaded rows catches a
// file that reads well in one but not in the other.
TEST_F(RobotsRoundTripTest, ARowChangedMeansWhatTheUserAskedAndNothingElse)
{
    ASSERT_FALSE(python.isEmpty()) << "python3 is among the packages the tests need";
    const struct
    {
        const char *name;
        QByteArray file;
        // Compared in file order. A group with several agents gives one row with the names joined,
        // as "Googlebot, Bingbot", and Allow lines give no row.
        QList<BlockedPage> rows;                          // as loaded
        std::function<void(QList<BlockedPage> &)> edit;   // what the user does to the rows
        // They cover the changed rule and its neighbours. After /private/ is blocked for Googlebot
        // in the first case, Googlebot must still get /index.html and Bingbot must still be
        // refused it.
        std::vector<Question> questions;                  // asked of the saved file
        const char *sitemaps;
        // Needed when one edited row splits a group. Adding /tmp/ for Bingbot to a group shared
        // with Googlebot leaves the user three rows, but the saved file loads into four, since
        // /private/ now stands once for each bot. When left empty, the edited rows are expected.
        QList<BlockedPage> reloaded = {};                 // the rows the saved file loads into, when not the user's
    } cases[] = {
        {"blocks all but one crawler",
         "User-agent: *\nDisallow: /\n\nUser-agent: Googlebot\nAllow: /\n",
         {{"/", "*"}},
         [](QList<BlockedPage> &rows) { rows.append(BlockedPage{"/private/", "Googlebot"}); },
         {{"Bingbot", "/index.html", false}, {"Googlebot", "/index.html", true}, {"Googlebot", "/private/a.html", false},
          {"Googlebot-Image", "/index.html", true}},
         ""},
        {"several agents per group, a row removed",
         "User-agent: Googlebot\nUser-agent: Bingbot\nDisallow: /private/\n\nUser-agent: *\nDisallow: /\n",
         {{"/private/", "Googlebot, Bingbot"}, {"/", "*"}},
         [](QList<BlockedPage> &rows) { rows.removeAt(0); },
         {{"Googlebot", "/private/a.html", true}, {"Bingbot", "/index.html", true}, {"Slurp", "/index.html", false}},
         ""},
        {"several agents per group, a row for one of them",
         "User-agent: Googlebot\nUser-agent: Bingbot\nDisallow: /private/\n\nUser-agent: *\nDisallow: /\n",
         {{"/private/", "Googlebot, Bingbot"}, {"/", "*"}},
         [](QList<BlockedPage> &rows) { rows.append(BlockedPage{"/tmp/", "Bingbot"}); },
         {{"Bingbot", "/tmp/a.html", false}, {"Bingbot", "/private/a.html", false}, {"Bingbot", "/index.html", true},
          {"Googlebot", "/tmp/a.html", true}, {"Googlebot", "/private/a.html", false}, {"Slurp", "/tmp/a.html", false}},
         "",
         // Bingbot got a group of its own, with the shared group's rule.
         {{"/private/", "Bingbot"}, {"/tmp/", "Bingbot"}, {"/private/", "Googlebot"}, {"/", "*"}}},
        {"comments and blank lines between groups",
         "# robots.txt for example.com\n\n# Everyone\nUser-agent: *\nDisallow: /cgi-bin/\nDisallow: /tmp/\n\n"
         "# A greedy crawler\nUser-agent: BadBot\nDisallow: /\n\n# end\n",
         {{"/cgi-bin/", "*"}, {"/tmp/", "*"}, {"/", "BadBot"}},
         [](QList<BlockedPage> &rows) { rows.removeAt(1); },
         {{"Googlebot", "/tmp/a.html", true}, {"Googlebot", "/cgi-bin/x", false}, {"BadBot", "/index.html", false},
          {"BadBot", "/tmp/a.html", false}},
         ""},
        {"Crawl-delay and unknown fields",
         "User-agent: *\nCrawl-delay: 10\nDisallow: /search\nRequest-rate: 1/5\nHost: www.example.com\nNoindex: /old/\n\n"
         "User-agent: Googlebot\nDisallow: /nogoogle/\n\nSitemap: http://www.example.com/sitemap.xml\n",
         {{"/search", "*"}, {"/nogoogle/", "Googlebot"}},
         [](QList<BlockedPage> &rows) { rows.append(BlockedPage{"/drafts/", "*"}); },
         {{"Slurp", "/drafts/a.html", false, "10"}, {"Slurp", "/search?q=seo", false, "10"}, {"Slurp", "/index.html", true},
          {"Googlebot", "/drafts/a.html", true, "None"}, {"Googlebot", "/nogoogle/a.html", false}, {"Googlebot", "/search", true}},
         "http://www.example.com/sitemap.xml"},
        {"CRLF line ends",
         "User-agent: *\r\nDisallow: /private/\r\n\r\nUser-agent: Googlebot\r\nAllow: /private/press/\r\nDisallow: /private/\r\n",
         {{"/private/", "*"}, {"/private/", "Googlebot"}},
         [](QList<BlockedPage> &rows) { rows.removeAt(0); },
         {{"Slurp", "/private/a.html", true}, {"Googlebot", "/private/a.html", false}, {"Googlebot", "/private/press/a.html", true}},
         ""},
        {"a byte order mark",
         "\xEF\xBB\xBFUser-agent: *\nDisallow: /private/\n\nSitemap: http://www.example.com/sitemap.xml\n",
         {{"/private/", "*"}},
         [](QList<BlockedPage> &rows) { rows.append(BlockedPage{"/tmp/", "*"}); },
         {{"Slurp", "/private/a.html", false}, {"Slurp", "/tmp/a.html", false}, {"Slurp", "/index.html", true}},
         "http://www.example.com/sitemap.xml"},
        {"a row's bot changed",
         "User-agent: *\nDisallow: /private/\nDisallow: /tmp/\n",
         {{"/private/", "*"}, {"/tmp/", "*"}},
         [](QList<BlockedPage> &rows) { rows[0].agent = QStringLiteral("Googlebot"); },
         {{"Slurp", "/private/a.html", true}, {"Slurp", "/tmp/a.html", false}, {"Googlebot", "/private/a.html", false},
          {"Googlebot", "/index.html", true}},
         ""},
        {"rules before any agent line, the only group's last row removed",
         "Disallow: /nobody/\nUser-agent: Googlebot\nDisallow: /g/\n",
         {{"/nobody/", ""}, {"/g/", "Googlebot"}},
         [](QList<BlockedPage> &rows) { rows.removeAt(1); },
         {{"Googlebot", "/g/a.html", true}, {"Googlebot", "/nobody/a.html", true}, {"Slurp", "/g/a.html", true}},
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(robotsPath(), c.file);
        SiteSettingsStore::Values values = SiteSettingsStore::Load(db, folder());
        EXPECT_EQ(values.blockedPages, c.rows);
        c.edit(values.blockedPages);
        // The same values that Load filled are passed on, with only the rows edited, because they
        // also carry robotsAsLoaded, the state the save compares with. No favicon is given.
        const SiteSettingsStore::Outcome outcome = SiteSettingsStore::Update(&db, folder(), values, nullptr);
        EXPECT_TRUE(outcome.written);
        EXPECT_EQ(outcome.message, QString());
        const QByteArray saved = read(robotsPath());
        // Puts the saved file into the message of any failure in the rest of this round.
        SCOPED_TRACE(saved.toStdString());

        const QStringList answers = ask(c.questions);
        // The two extra entries are the sitemap line and the empty one after the last line break.
        // This must be fatal, as the loop below indexes the answers by question.
        ASSERT_EQ(answers.size(), static_cast<qsizetype>(c.questions.size()) + 2);
        for (std::size_t i = 0; i < c.questions.size(); ++i) {
            const Question &q = c.questions[i];
            SCOPED_TRACE(std::string(q.agent) + " " + q.path);
            // A line such as "0 10" holds the permission and then the crawl delay; "None" stands
            // there when the agent has no delay.
            const QStringList answer = answers[static_cast<qsizetype>(i)].split(QLatin1Char(' '));
            EXPECT_EQ(answer.value(0), q.allowed ? QStringLiteral("1") : QStringLiteral("0"));
            if (q.delay) {
                EXPECT_EQ(answer.value(1), QString::fromLatin1(q.delay));
            }
        }
        EXPECT_EQ(answers[static_cast<qsizetype>(c.questions.size())], QString::fromLatin1(c.sitemaps));

        // The saved file loads into the rows the user left (in the file's order).
        const auto sorted = [](QList<BlockedPage> rows) {
            // Order is left out of the comparison because a new row is saved within its agent's
            // group. In the Crawl-delay case /drafts/ is appended after Googlebot's row, yet
            // belongs to the * group, which comes earlier in the file. Duplicates still count, as
            // sorting keeps them.
            std::sort(rows.begin(), rows.end(), [](const BlockedPage &a, const BlockedPage &b) {
                return std::pair(a.path, a.agent) < std::pair(b.path, b.agent);
            });
            return rows;
        };
        EXPECT_EQ(sorted(SiteSettingsStore::Load(db, folder()).blockedPages),
                  sorted(c.reloaded.isEmpty() ? values.blockedPages : c.reloaded));
        // The lines no row shows stay: comments, unknown fields, the file's line end.
        for (const QByteArray &line : c.file.split('\n')) {
            // Trimming drops the carriage return that splitting at the line feed leaves behind in
            // a CRLF file.
            const QByteArray kept = line.trimmed();
            if (kept.startsWith('#') || kept.startsWith("Host") || kept.startsWith("Noindex") || kept.startsWith("Crawl")) {
                EXPECT_TRUE(saved.contains(kept)) << kept.toStdString();
            }
        }
        if (c.file.contains("\r\n")) {
            // Equal counts mean that no line feed stands without its carriage return, so added
            // lines took the file's own line end too.
            EXPECT_EQ(saved.count("\r\n"), saved.count('\n'));
        }
    }
}

TEST_F(RobotsRoundTripTest, ASaveThatChangesNoRuleLeavesTheFileUntouched)
{
    // Mixes what a rewrite could disturb: a byte order mark, CRLF, a comment, a crawl delay, an
    // Allow line, a group of two agents and an unknown field.
    const QByteArray file = "\xEF\xBB\xBF# Crawlers\r\nUser-agent: *\r\nCrawl-delay: 10\r\nDisallow: /private/\r\n"
                            "Allow: /private/open.html\r\n\r\nUser-agent: Googlebot\r\nUser-agent: Bingbot\r\nDisallow: /drafts/\r\n"
                            "Host: example.com\r\n\r\nSitemap: http://www.example.com/sitemap.xml\r\n";
    write(robotsPath(), file);
    // A time long past, so any later write shows. It has no fraction of a second, so a file system
    // that stores whole seconds gives it back unchanged.
    const QDateTime old = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    const auto setOld = [&] {
        QFile f(robotsPath());
        // The file must be open for its time to be set. ReadWrite keeps the content, where
        // WriteOnly alone would empty it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    };
    setOld();

    // The domain and the favicon change; the rows and sitemaps are as loaded, or changed and changed back.
    SiteSettingsStore::Values values = SiteSettingsStore::Load(db, folder());
    // This and the favicon give the save real work, so the untouched robots.txt is not simply the
    // result of a save that did nothing.
    values.domain = QStringLiteral("example.org");
    platform::Picture favicon(16, 16);
    favicon.image().fill(qRgb(10, 20, 30));
    EXPECT_EQ(SiteSettingsStore::Update(&db, folder(), values, &favicon).message, QString());
    values.blockedPages.append(BlockedPage{"/x/", "*"});
    values.blockedPages.removeLast();
    // Swaps the two loaded rows, /private/ and /drafts/. The order of the rows alone must not
    // count as a changed rule.
    values.blockedPages.move(0, 1);
    EXPECT_EQ(SiteSettingsStore::Update(&db, folder(), values, &favicon).message, QString());
    // Values put together without a load: the file as it is stands for what was loaded.
    SiteSettingsStore::Values unloaded = values;
    // Done on a copy whose rows are still in swapped order, so this path has to ignore the order
    // as well.
    unloaded.robotsAsLoaded.reset();
    SiteSettingsStore::Update(&db, folder(), unloaded, nullptr);
    EXPECT_EQ(read(robotsPath()), file);
    // The bytes alone would not reveal a rewrite with the same content; the time does. It was set
    // once, before the three saves, so it covers them all.
    EXPECT_EQ(QFileInfo(robotsPath()).lastModified().toUTC(), old);
    EXPECT_EQ(db.GetDomainName(), QStringLiteral("example.org"));
    EXPECT_TRUE(QFile::exists(site + QStringLiteral("/favicon.ico")));

    // No robots.txt and no rows: none is made.
    QFile::remove(robotsPath());
    SiteSettingsStore::Update(&db, folder(), SiteSettingsStore::Load(db, folder()), nullptr);
    EXPECT_FALSE(QFile::exists(robotsPath()));

    // A rule changed in the file since the load stays when the user changed another.
    write(robotsPath(), file);
    values = SiteSettingsStore::Load(db, folder());
    // Changes the file after the load, as another program might. The copy is needed because
    // replace works in place and the original is const. The added rule lands in the group of
    // Googlebot and Bingbot, while the user's new row below is for *.
    write(robotsPath(), QByteArray(file).replace("Disallow: /drafts/", "Disallow: /drafts/\r\nDisallow: /outside-edit/"));
    values.blockedPages.append(BlockedPage{"/mine/", "*"});
    SiteSettingsStore::Update(&db, folder(), values, nullptr);
    const QByteArray saved = read(robotsPath());
    EXPECT_TRUE(saved.contains("Disallow: /outside-edit/\r\n")) << saved.toStdString();
    // The new rule is expected directly after the last rule of the * group, ahead of the blank
    // line that ends it, and with CRLF.
    EXPECT_TRUE(saved.contains("Allow: /private/open.html\r\nDisallow: /mine/\r\n")) << saved.toStdString();
}
