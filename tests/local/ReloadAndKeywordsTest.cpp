// Reload and re-download of selected pages; keywords and the competitor download.
#include "LocalFixture.h"

#include <db/DBAnalyze.h>
#include <local/sitesettings/SiteCodeApplier.h>
#include <local/sitesettings/SiteSettingsStore.h>
#include <foundation/messagenames.h>

#include <functional>

namespace {

class SelectedPages : public LocalFixture
{
protected:
    void SetUp() override
    {
        LocalFixture::SetUp();
        writeFile(QStringLiteral("index.html"), page("Home"));
        writeFile(QStringLiteral("docs/guide.html"), page("Guide"));
        makeProject(siteFolder());
        ASSERT_TRUE(openAndLoad());
        window.rows << PageRow{platform::FolderItem(sitePath(QStringLiteral("docs"))), 0, false, true}
                    << PageRow{platform::FolderItem(sitePath(QStringLiteral("docs/guide.html"))),
                               pageId(QStringLiteral("docs/guide.html")), false, false}
                    << PageRow{platform::FolderItem(sitePath(QStringLiteral("index.html"))),
                               pageId(QStringLiteral("index.html")), false, false};
    }
};

TEST_F(SelectedPages, ReDownloadBuildsOneURLPerSelectedPageFile)
{
    project.Database()->SetDomainName(QStringLiteral("example.com"));
    struct Case
    {
        QList<int> rows;
        bool option;
        QStringList urls;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, false, {"http://example.com/docs/guide.html", "http://example.com/index.html"}},
        {{3}, true, {"https://example.com/index.html"}},
    };
    for (const Case &c : cases) {
        window.selected = c.rows;
        window.optionKey = c.option;
        project.ReDownloadSelectedPages();
        EXPECT_EQ(window.reDownloadURLs, c.urls);
        EXPECT_EQ(window.reDownloadSite, c.option ? QStringLiteral("https://example.com") : QStringLiteral("http://example.com"));
        EXPECT_FALSE(window.listEnabled);
    }
    project.SendMessage(QString(MessageNames::kSelectedPagesUpdated), QString());
    EXPECT_TRUE(window.listEnabled);
    EXPECT_TRUE(window.reDownloadClosed);
}

// The server's copy would undo what Apply wrote into a page: the re-download asks first, naming the pages Orvanta
// changed; Skip fetches the others only. A page with values stored but not applied is still the downloaded file,
// and one read anew from the server's copy since holds the edits no more: neither is asked about.
TEST_F(SelectedPages, ReDownloadAsksBeforeReplacingPagesChangedInOrvanta)
{
    using Answer = LocalAnalysisWindow::ReplaceAnswer;
    DBAnalyze &db = *project.Database();
    db.SetDomainName(QStringLiteral("example.com"));
    const QString guide = QStringLiteral("http://example.com/docs/guide.html");
    const QString home = QStringLiteral("http://example.com/index.html");
    const qint64 homeId = pageId(QStringLiteral("index.html"));
    const qint64 guideId = pageId(QStringLiteral("docs/guide.html"));
    auto edit = [&](qint64 id, const QString &title) {
        PageEdits loaded;
        loaded.title = db.GetTitleForURL(id);
        PageEdits edits = loaded;
        edits.title = title;
        return project.UpdateDatabaseforURL(id, edits, loaded);
    };
    window.selected = {2, 3}; // the guide, the home page
    project.ReDownloadSelectedPages();
    EXPECT_TRUE(window.askedToReplace.isEmpty()) << "nothing changed: no question";
    EXPECT_EQ(window.reDownloadURLs, (QStringList{guide, home}));

    ASSERT_TRUE(edit(homeId, QStringLiteral("Applied")));
    ASSERT_TRUE(project.UpdateFile(platform::FolderItem(sitePath(QStringLiteral("index.html"))), homeId));
    ASSERT_TRUE(edit(guideId, QStringLiteral("Stored only")));
    const QByteArray applied = readFile(sitePath(QStringLiteral("index.html")));
    ASSERT_TRUE(applied.contains("Applied"));
    struct Case
    {
        Answer answer;
        QStringList fetched;
    };
    for (const Case &c : {Case{Answer::Cancel, {}}, Case{Answer::SkipChanged, {guide}}, Case{Answer::Replace, {guide, home}}}) {
        SCOPED_TRACE(int(c.answer));
        window.askedToReplace.clear();
        window.reDownloadURLs.clear();
        window.listEnabled = false;
        window.replaceAnswer = c.answer;
        project.ReDownloadSelectedPages();
        EXPECT_EQ(window.askedToReplace, QStringList{QStringLiteral("index.html +others")});
        EXPECT_EQ(window.reDownloadURLs, c.fetched);
        EXPECT_EQ(window.listEnabled, c.fetched.isEmpty());
        EXPECT_EQ(readFile(sitePath(QStringLiteral("index.html"))), applied);
    }
    // Skipping the one page selected fetches nothing.
    window.selected = {3};
    window.askedToReplace.clear();
    window.reDownloadURLs.clear();
    window.replaceAnswer = Answer::SkipChanged;
    project.ReDownloadSelectedPages();
    EXPECT_EQ(window.askedToReplace, QStringList{QStringLiteral("index.html")});
    EXPECT_TRUE(window.reDownloadURLs.isEmpty());
    EXPECT_TRUE(window.listEnabled);

    // The server's copy came and was read: the edit is only stored now, and the page is replaced without a question.
    writeFile(QStringLiteral("index.html"), page("Home"));
    project.ReloadSelectedPages();
    window.askedToReplace.clear();
    project.ReDownloadSelectedPages();
    EXPECT_TRUE(window.askedToReplace.isEmpty());
    EXPECT_EQ(window.reDownloadURLs, QStringList{home});
}

// Whatever Orvanta wrote into a page since it came (an applied title, a description applied beside a title stored
// before the server's copy replaced the page, a link's anchor or title, nofollow, the head and footer code) the
// server's copy would undo: the re-download names every such page and fetches the page left as it came without a
// question. A page the run wrote holds the server's bytes again and is not asked about; one it could not fetch is.
TEST_F(SelectedPages, ReDownloadAsksAboutEveryKindOfChangeMadeInOrvanta)
{
    using Answer = LocalAnalysisWindow::ReplaceAnswer;
    DBAnalyze &db = *project.Database();
    db.SetDomainName(QStringLiteral("example.com"));
    const QByteArray served = "<html><head><title>Served</title><meta name=\"description\" content=\"As served\"></head>"
                              "<body><p><a href=\"index.html\" title=\"Home page\">Back home</a></p></body></html>";
    struct Case
    {
        const char *page;
        std::function<void(PageEdits &)> edit; // none: left as it came
    };
    const Case cases[] = {
        {"title.html", [](PageEdits &e) { e.title = QStringLiteral("Applied title"); }},
        {"description.html", [](PageEdits &e) { e.description = QStringLiteral("Applied description"); }},
        {"anchor.html", [](PageEdits &e) { e.linkAnchors[0] = QStringLiteral("Our home"); }},
        {"linktitle.html", [](PageEdits &e) { e.linkTitles[0] = QStringLiteral("The first page"); }},
        {"nofollow.html", [](PageEdits &e) { e.followLinks = false; }},
        {"untouched.html", {}},
    };
    QList<platform::FolderItem> files;
    window.selected.clear();
    for (const Case &c : cases) {
        writeFile(QLatin1String(c.page), served);
        files << platform::FolderItem(sitePath(QLatin1String(c.page)));
        const qint64 id = project.EnterPage(files.last(), false);
        ASSERT_GT(id, 0);
        window.selected << int(window.rows.size());
        window.rows << PageRow{files.last(), id, false, false};
    }
    const auto apply = [&](const QString &name, const std::function<void(PageEdits &)> &edit) {
        const qint64 id = pageId(name);
        PageEdits loaded;
        loaded.title = db.GetTitleForURL(id);
        loaded.description = db.GetMetaTag(id, QStringLiteral("description"));
        for (const QString &link : rows(QStringLiteral("SELECT id,anchor,title FROM anchors WHERE urlid=? ORDER BY position"), {id})) {
            const QStringList fields = link.split(u'|');
            loaded.linkIds << fields.at(0).toLongLong();
            loaded.linkAnchors << fields.at(1);
            loaded.linkTitles << fields.at(2);
        }
        PageEdits edits = loaded;
        edit(edits);
        const QByteArray before = readFile(sitePath(name));
        EXPECT_TRUE(project.UpdateDatabaseforURL(id, edits, loaded)) << name.toStdString();
        EXPECT_TRUE(project.UpdateFile(platform::FolderItem(sitePath(name)), id)) << project.UpdateFileError.toStdString();
        EXPECT_NE(readFile(sitePath(name)), before) << name.toStdString();
    };
    // The pages fetched, ","-joined.
    const auto reDownload = [&](Answer answer) {
        window.askedToReplace.clear();
        window.reDownloadFiles.clear();
        window.replaceAnswer = answer;
        project.ReDownloadSelectedPages();
        QStringList fetched;
        for (const platform::FolderItem &file : window.reDownloadFiles)
            fetched << file.Name();
        return fetched.join(u',').toStdString();
    };
    const auto asked = [&] { return window.askedToReplace.join(u'/').toStdString(); };
    const std::string all = "title.html,description.html,anchor.html,linktitle.html,nofollow.html,untouched.html";
    // The server's copy came for the pages the run wrote.
    const auto serverCopyCame = [&](const QStringList &pages) {
        QStringList written;
        for (const QString &name : pages) {
            writeFile(name, served);
            written << sitePath(name);
        }
        project.SendMessage(QString(MessageNames::kSelectedPagesUpdated), written);
    };

    // The description goes in beside the title applied before the server's copy replaced the page.
    apply(QStringLiteral("description.html"), cases[0].edit);
    EXPECT_EQ(reDownload(Answer::Replace), all);
    serverCopyCame({QStringLiteral("description.html")});
    for (const Case &c : cases)
        if (c.edit)
            apply(QLatin1String(c.page), c.edit);
    EXPECT_EQ(reDownload(Answer::SkipChanged), "untouched.html");
    EXPECT_EQ(asked(), "title.html|description.html|anchor.html|linktitle.html|nofollow.html +others");

    // Replaced: the pages the run wrote are the server's again; the one it could not fetch keeps its question.
    EXPECT_EQ(reDownload(Answer::Replace), all);
    serverCopyCame({QStringLiteral("title.html"), QStringLiteral("description.html"), QStringLiteral("anchor.html"),
                    QStringLiteral("linktitle.html"), QStringLiteral("untouched.html")});
    EXPECT_EQ(reDownload(Answer::Cancel), "");
    EXPECT_EQ(asked(), "nofollow.html +others");

    // The site's head and footer code goes into every page.
    SiteCodeApplier applier;
    applier.iterator().onPageWritten = [&](const platform::FolderItem &page, const QByteArray &content,
                                           const mAnalyze::PageRewrite &rewrite) {
        EXPECT_TRUE(SiteSettingsStore::RecordWrittenPage(db, page, content, &rewrite));
        return QString();
    };
    ASSERT_TRUE(applier.Start(db, QStringLiteral("<script src=\"t.js\"></script>"), QStringLiteral("<p>Footer</p>")));
    applier.iterator().Wait();
    applier.Tick();
    ASSERT_TRUE(readFile(sitePath(QStringLiteral("untouched.html"))).contains("head_code_set"));
    EXPECT_EQ(reDownload(Answer::Cancel), "");
    EXPECT_EQ(asked(), "title.html|description.html|anchor.html|linktitle.html|nofollow.html|untouched.html");
}

// A project from before the pages' origins were kept takes each page's bytes at its next load, though the file may
// hold edits applied back then: while it still has those bytes, the saved values tell, as they did; any change
// after is a change. A page the run wrote holds the server's bytes and asks no more.
TEST_F(SelectedPages, AnOlderProjectsPagesAreJudgedByTheirSavedValuesUntilTheyChangeAgain)
{
    DBAnalyze *db = project.Database();
    db->SetDomainName(QStringLiteral("example.com"));
    const qint64 homeId = pageId(QStringLiteral("index.html"));
    PageEdits loaded;
    loaded.title = db->GetTitleForURL(homeId);
    PageEdits edits = loaded;
    edits.title = QStringLiteral("Applied back then");
    ASSERT_TRUE(project.UpdateDatabaseforURL(homeId, edits, loaded));
    ASSERT_TRUE(project.UpdateFile(platform::FolderItem(sitePath(QStringLiteral("index.html"))), homeId));
    ASSERT_TRUE(db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET originSize=NULL,originDigest=NULL,originLate=NULL")));
    db->CommitDB();
    project.CloseDB();
    ASSERT_TRUE(openAndLoad());
    db = project.Database();
    window.rows << PageRow{platform::FolderItem(sitePath(QStringLiteral("docs/guide.html"))),
                           pageId(QStringLiteral("docs/guide.html")), false, false}
                << PageRow{platform::FolderItem(sitePath(QStringLiteral("index.html"))), homeId, false, false};
    window.selected = {int(window.rows.size()) - 2, int(window.rows.size()) - 1};
    ASSERT_EQ(rows(QStringLiteral("SELECT count(*) FROM ourWebsite WHERE originLate=1")), QStringList{"2"});

    const auto askedNow = [&](LocalAnalysisWindow::ReplaceAnswer answer) {
        window.askedToReplace.clear();
        window.replaceAnswer = answer;
        project.ReDownloadSelectedPages();
        return window.askedToReplace.join(u'/').toStdString();
    };
    EXPECT_EQ(askedNow(LocalAnalysisWindow::ReplaceAnswer::Cancel), "index.html +others");
    writeFile(QStringLiteral("docs/guide.html"), page("Guide, edited by hand"));
    EXPECT_EQ(askedNow(LocalAnalysisWindow::ReplaceAnswer::Replace), "docs/guide.html|index.html");
    QStringList written;
    for (const char *name : {"docs/guide.html", "index.html"}) {
        writeFile(QLatin1String(name), page("Served"));
        written << sitePath(QLatin1String(name));
    }
    project.SendMessage(QString(MessageNames::kSelectedPagesUpdated), written);
    EXPECT_EQ(askedNow(LocalAnalysisWindow::ReplaceAnswer::Cancel), "");
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM ourWebsite WHERE originLate=1")), QStringList{"0"});
}

// The server's copy of an iWeb page has its headings escaped; reading it in repairs them in the file. That is
// Orvanta's own repair, not a change of the user's: the next re-download asks nothing.
TEST_F(SelectedPages, TheRepairOfADownloadedIWebPageIsNoChangeOfTheUsers)
{
    project.Database()->SetDomainName(QStringLiteral("example.com"));
    window.selected = {3};
    project.ReDownloadSelectedPages();
    writeFile(QStringLiteral("index.html"), "<html><head><meta name=\"iWeb-Build\" content=\"local-build-20240101\" />"
                                            "<title>Home</title></head><body><p>&lt;h2&gt;Escaped&lt;/h2&gt;</p></body></html>");
    project.SendMessage(QString(MessageNames::kSelectedPagesUpdated), QStringList{sitePath(QStringLiteral("index.html"))});
    ASSERT_TRUE(readFile(sitePath(QStringLiteral("index.html"))).contains("<h2>Escaped</h2>"));
    window.askedToReplace.clear();
    project.ReDownloadSelectedPages();
    EXPECT_TRUE(window.askedToReplace.isEmpty()) << window.askedToReplace.join(u'/').toStdString();
}

TEST_F(SelectedPages, ReDownloadNeedsADomainAndAPageFile)
{
    platform::ScriptedDialogs dialogs;
    window.selected = {2};
    project.ReDownloadSelectedPages();
    EXPECT_EQ(dialogs.last().message,
              QStringLiteral("Please enter a domain in the Site Settings window in order to re-download the selceted pages."));
    EXPECT_TRUE(window.siteSettingsOpened);
    EXPECT_TRUE(window.listEnabled);
    project.Database()->SetDomainName(QStringLiteral("example.com"));
    window.selected = {0, 1};
    window.listEnabled = false;
    project.ReDownloadSelectedPages();
    EXPECT_EQ(dialogs.last().message, QStringLiteral("No webpage files were selected."));
    EXPECT_TRUE(window.listEnabled);
    EXPECT_TRUE(window.reDownloadURLs.isEmpty());
}

TEST_F(SelectedPages, ReloadReindexesPagesAndSkipsOnesThatDoNotLoad)
{
    const qint64 guide = pageId(QStringLiteral("docs/guide.html"));
    const qint64 home = pageId(QStringLiteral("index.html"));
    writeFile(QStringLiteral("docs/guide.html"), page("Guide, downloaded again"));
    writeFile(QStringLiteral("index.html"), ""); // the download left it empty
    window.selected = {1, 2, 3};
    project.ReloadSelectedPages();
    EXPECT_EQ(project.Database()->GetTitleForURL(guide), QStringLiteral("Guide, downloaded again"));
    // Not indexed from empty text: its stored headings stay.
    EXPECT_EQ(project.Database()->GetTitleForURL(home), QStringLiteral("Home"));
    QList<qint64> ids;
    QStringList levels;
    EXPECT_EQ(project.Database()->GetHeadersForURL(home, ids, levels), QStringList{"Heading"});
    // One selected row is selected again, so its details load afresh.
    window.selected = {3};
    project.ReloadSelectedPages();
    EXPECT_EQ(window.selected, QList<int>{3});
}

TEST_F(SelectedPages, NewKeywordNeedsAPageRow)
{
    platform::ScriptedDialogs dialogs;
    window.SelectRow(-1);
    project.CreateNewKeyword(); // no row: nothing at all
    EXPECT_EQ(dialogs.count(), 0);
    window.SelectRow(0);
    project.CreateNewKeyword();
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Select a webpage to add your keywords too."));
    EXPECT_TRUE(window.keywords.isEmpty());
    window.SelectRow(3);
    project.CreateNewKeyword();
    EXPECT_EQ(window.keywords, QStringList{"New Keyword"});
    EXPECT_EQ(project.UnsavedFiles(), QList<qint64>{pageId(QStringLiteral("index.html"))});
}

TEST_F(SelectedPages, CompetitorsNeedAPageAndKeywords)
{
    platform::ScriptedDialogs dialogs;
    window.SelectRow(-1);
    project.GetCompetitorsForKeyword();
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Please select a web page."));
    window.SelectRow(3);
    project.GetCompetitorsForKeyword();
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Please add keywords for this web page first."));
    EXPECT_EQ(window.topResultsPage, -2);
    window.keywords = {QStringLiteral("spades")};
    window.keywordRow = 0;
    project.GetCompetitorsForKeyword();
    EXPECT_EQ(window.topResultsPage, pageId(QStringLiteral("index.html")));
    EXPECT_EQ(window.topResultsKeyword, QStringLiteral("spades"));
}

TEST_F(SelectedPages, FoundPagesDownloadLastFirstAndCommitOnce)
{
    platform::ScriptedDialogs dialogs;
    window.keywordRow = 0;
    QList<cFoundURL> found;
    for (const char *url : {"http://a.example/", "http://b.example/", "http://c.example/"})
        found << cFoundURL{QString::fromLatin1(url), 0, QStringLiteral("spades")};
    project.SendMessage(QString(MessageNames::kSRDone), QVariant::fromValue(found));
    EXPECT_EQ(window.downloadMaximum, 3);
    for (int i = 0; i < 3; ++i) {
        cCompetitorPageInfo info;
        info.URL = window.downloaded.last();
        info.PageContent = QStringLiteral("<html><head><title>Competitor</title></head><body>spades</body></html>");
        EXPECT_FALSE(project.SendMessage(QString(MessageNames::kCADone), QVariant::fromValue(info)));
    }
    EXPECT_EQ(window.downloaded, (QStringList{"http://c.example/", "http://b.example/", "http://a.example/"}));
    EXPECT_EQ(window.downloadProgress, 3);
    EXPECT_TRUE(window.downloadClosed);
    EXPECT_EQ(window.keywordReselected, 0);
    // A wrong value is told and the download goes on.
    project.SendMessage(QString(MessageNames::kCADone), QStringLiteral("junk"));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Wrong information retrieved"));
    project.SendMessage(QString(MessageNames::kSRDone), QVariant::fromValue(QList<cFoundURL>{}));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("No results found for the selected search engine."));
}

TEST_F(SelectedPages, NewKeywordsReloadOnlyTheSelectedPagesList)
{
    const qint64 id = pageId(QStringLiteral("index.html"));
    project.Database()->UpdateMetaTagByType(id, QStringLiteral("keywords"), QStringLiteral("spades , rakes,  shears"));
    window.SelectRow(2);
    project.SendMessage(QString(MessageNames::kNewKeywords), id);
    EXPECT_TRUE(window.keywords.isEmpty());
    window.SelectRow(3);
    project.SendMessage(QString(MessageNames::kNewKeywords), id);
    EXPECT_EQ(window.keywords, (QStringList{"spades", "rakes", "shears"}));
    EXPECT_FALSE(window.report.pages.isEmpty());
}

TEST(ResultsHeaders, NineColumnsInOrder)
{
    FakeWindow window;
    LocalProject project(window);
    QStringList keys;
    for (const auto &[key, heading] : project.ResultsHeaders())
        keys << key + u'=' + heading;
    EXPECT_EQ(keys, (QStringList{"url=URL", "rank=Rank", "title=Title", "metaDescription=Meta Description",
                                 "metaKeywords=Meta Keywords", "pageSize=Page Size", "httpStatus=HTTP Status",
                                 "contentType=Content Type", "sitemapPriority=Sitemap Priority"}));
}

} // namespace
