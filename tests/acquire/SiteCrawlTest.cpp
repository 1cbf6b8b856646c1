// The crawl engine against scripted servers on 127.0.0.1: what is listed, fetched and kept, what an
// answer does to the page already on disk, the bounds, Stop and Pause, profiles and charsets.
#include "CrawlFixture.h"

#include <acquire/cDownloadWebsite.h>
#include <platform/HTTPSocket.h>
#include <platform/SafeFile.h>
#include <prefs/SiteProfile.h>

#include <QTest>

#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

// Gives a 200 answer the text/html type. The tests use it for pages whose links are to be
// followed, while plain bytes such as images go out through HttpResponse::ok directly.
HttpResponse html(const QByteArray &body)
{
    HttpResponse r = HttpResponse::ok(body);
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    return r;
}

// Plants a file as an earlier crawl or an edit would have left it, making missing parent folders
// and truncating what was there. The ASSERT returns from this helper only: a failed open marks the
// test as failed, but the calling test goes on. The bytes are flushed when f is destroyed, so they
// are on disk once the call returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST_F(CrawlTest, ASiteIsCopiedAndOnlyItsOwnCompleteAnswersAreKept)
{
    // The port is known only once the server listens, yet its answers must contain it. The handler
    // therefore captures it by reference, and it must be set before the first request, which run()
    // brings about.
    quint16 port = 0;
    LocalHttpServer server([&port](const HttpRequest &r) -> HttpResponse {
        // The same server under another host name. A link wrongly followed there would still
        // arrive here, with localhost in its Host header, and be caught by the check on the
        // requests below.
        const QByteArray other = "http://localhost:" + QByteArray::number(port);
        const QByteArray t = r.target;
        if (t == "/robots.txt")
            return HttpResponse::ok("User-agent: *\nDisallow: /private/\n");
        // The start page links to one example of each kind of answer. a.html appears twice, the
        // second time as an absolute address with a fragment, and must still be fetched once.
        if (t == "/")
            return html("<html><head><link rel=stylesheet href=\"s.css\"></head><body>"
                        "<a href=\"a.html\">a</a> <a href=\"sub/\">sub</a> <a href=\"" + other + "/offsite.html\">x</a>"
                        "<a href=\"mailto:me@example.com\">m</a> <a href=\"#top\">t</a> <img src=\"img.png\">"
                        "<a href=\"missing.html\">1</a><a href=\"forbidden.html\">2</a><a href=\"broken.html\">3</a>"
                        "<a href=\"moved.html\">4</a><a href=\"away.html\">5</a><a href=\"loop1.html\">6</a>"
                        "<a href=\"see.html\">7</a><a href=\"temp.html\">8</a><a href=\"perm.html\">9</a>"
                        "<a href=\"private/x.html\">p</a><a href=\"based.html\">b</a>"
                        "<a href=\"http://127.0.0.1:" + QByteArray::number(port) + "/a.html#again\">a</a>"
                        // Its host is a substring of the start address, but another host.
                        "<a href=\"http://0.0.1:" + QByteArray::number(port) + "/x.html\">x</a></body></html>");
        // These pages link back to the start page, so the crawl has to recognise an address it
        // already lists or it would go round for ever.
        if (t == "/a.html" || t == "/sub/" || t == "/a2.html" || t == "/s303.html" || t == "/s307.html" || t == "/s308.html")
            return html("<p>" + t + "</p><a href=\"/\">home</a>");
        // more.css and bg.png are named nowhere but in this style sheet, so their files prove that
        // both @import and url() are read from CSS.
        if (t == "/s.css") {
            HttpResponse css = HttpResponse::ok("@import \"more.css\"; a { background: url(bg.png) }");
            css.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/css")));
            return css;
        }
        if (t == "/more.css" || t == "/bg.png" || t == "/img.png")
            return HttpResponse::ok("bytes of " + t);
        // The link is relative, but the base address moves it to the other host, so rel.html
        // resolves off the site and must get no row.
        if (t == "/based.html")
            return html("<base href=\"" + other + "/other/\"><a href=\"rel.html\">r</a>");
        if (t == "/missing.html")
            return HttpResponse::withStatus(404);
        if (t == "/forbidden.html")
            return HttpResponse::withStatus(403);
        if (t == "/broken.html") {
            // The error carries a body that looks like a page, so a crawl that saved whatever body
            // arrived would overwrite the old broken.html.
            HttpResponse r = HttpResponse::withStatus(500);
            r.body = "<html>server error page</html>";
            return r;
        }
        // A redirect within the site gives its target a row of its own: the content is saved as
        // a2.html, and no moved.html is written.
        if (t == "/moved.html")
            return HttpResponse::redirect(301, "/a2.html");
        if (t == "/away.html")
            return HttpResponse::redirect(302, other + "/elsewhere.html");
        // The two pages redirect to each other. Each address is requested once, and as the target
        // is then already listed, both rows end as Done without a file.
        if (t == "/loop1.html")
            return HttpResponse::redirect(301, "loop2.html");
        if (t == "/loop2.html")
            return HttpResponse::redirect(301, "/loop1.html");
        if (t == "/see.html")
            return HttpResponse::redirect(303, "/s303.html");
        if (t == "/temp.html")
            return HttpResponse::redirect(307, "/s307.html");
        if (t == "/perm.html")
            return HttpResponse::redirect(308, "/s308.html");
        return HttpResponse::withStatus(404);
    });
    ASSERT_TRUE(server.isListening());
    port = server.port();
    const QString start = server.url();

    // Pages left from an earlier crawl: an error answer must not replace or remove them.
    crawl.setStartAddress(start);
    // Asking for the folder here makes it exist before the run, so that old pages can be planted
    // where this same crawl will write. In the folder's name the colon before the port becomes a
    // semicolon.
    ASSERT_FALSE(crawl.getSiteFolderLoc().isNull());
    EXPECT_EQ(crawl.siteFolder().NativePath(),
              downloads() + QStringLiteral("/Orvanta Websites/127.0.0.1;") + QString::number(port));
    writeFile(sitePath() + QStringLiteral("/broken.html"), "old broken");
    writeFile(sitePath() + QStringLiteral("/missing.html"), "old missing");

    ASSERT_TRUE(run(start));
    EXPECT_EQ(view.finished, 1);
    EXPECT_EQ(view.domain, QStringLiteral("127.0.0.1:") + QString::number(port));
    // The redirecting addresses leave no file of their own, only their targets do. forbidden.html
    // is absent because it had no earlier copy, while broken.html and missing.html are the planted
    // ones. The address sub/ is saved as sub/index.html, and robots.txt is kept like a page.
    EXPECT_EQ(files(), (QStringList{"a.html", "a2.html", "based.html", "bg.png", "broken.html", "img.png", "index.html",
                                    "missing.html", "more.css", "robots.txt", "s.css", "s303.html", "s307.html",
                                    "s308.html", "sub/index.html"}));
    EXPECT_EQ(read(QStringLiteral("broken.html")), "old broken");
    EXPECT_EQ(read(QStringLiteral("missing.html")), "old missing");
    EXPECT_EQ(read(QStringLiteral("sub/index.html")), "<p>/sub/</p><a href=\"/\">home</a>");

    struct Expect
    {
        const char *path;
        int state;
        int code;
    };
    // A redirect counts as Done with code 0 although it saved nothing. A failed row carries the
    // HTTP status, or a code of the crawl's own such as kExcludedByRobots when no request was
    // made.
    for (const Expect &e : {Expect{"/missing.html", CrawlRow::Failed, 404}, Expect{"/forbidden.html", CrawlRow::Failed, 403},
                            Expect{"/broken.html", CrawlRow::Failed, 500}, Expect{"/moved.html", CrawlRow::Done, 0},
                            Expect{"/a2.html", CrawlRow::Done, 0}, Expect{"/loop1.html", CrawlRow::Done, 0},
                            Expect{"/loop2.html", CrawlRow::Done, 0},
                            Expect{"/private/x.html", CrawlRow::Failed, CrawlRow::kExcludedByRobots}}) {
        SCOPED_TRACE(e.path);
        const int row = rowOf(server.url(QString::fromLatin1(e.path)));
        // This must stop the test, because the row number is used as an index straight after.
        ASSERT_GE(row, 0);
        EXPECT_EQ(crawl.row(row).state, e.state);
        EXPECT_EQ(crawl.row(row).code, e.code);
    }
    EXPECT_EQ(crawl.row(rowOf(server.url(QStringLiteral("/private/x.html")))).statusText(),
              QStringLiteral("Excluded by robots.txt"));
    EXPECT_EQ(crawl.row(rowOf(server.url(QStringLiteral("/missing.html")))).statusText(), QStringLiteral("Not Found"));
    // Off-site links, redirects and base addresses are never listed, so no row waits for ever.
    for (int i = 0; i < crawl.rowCount(); ++i) {
        EXPECT_TRUE(crawl.row(i).url.startsWith(start)) << crawl.row(i).url.toStdString();
        // The comparison relies on the order of the states: Done and Failed come after the states
        // of a row that is still waiting or running.
        EXPECT_GE(crawl.row(i).state, CrawlRow::Done) << crawl.row(i).url.toStdString();
    }
    for (const HttpRequest &r : server.requests()) {
        EXPECT_TRUE(r.header("Host").startsWith("127.0.0.1")) << r.target.toStdString();
        EXPECT_NE(r.target, "/private/x.html");
    }
    // loop1.html is reached from the start page and again from loop2's redirect, a.html from two
    // spellings of its address. Neither may cause a second request.
    EXPECT_EQ(hits(server, "/loop1.html"), 1);
    EXPECT_EQ(hits(server, "/a.html"), 1);
    // Without a profile's filters every known address has a row, so the two counts agree. The
    // profile test below shows them differing.
    EXPECT_EQ(view.known, crawl.rowCount());
}

// A host crawled before has its folder, which may be a project's site folder with edits: a new crawl of it
// takes the next numbered folder and reports that one, and the first keeps its bytes.
TEST_F(CrawlTest, ASecondCrawlOfAHostTakesANewFolderAndLeavesTheFirstAsItWas)
{
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target == "/")
            return html("<a href=\"a.html\">a</a> <a href=\"b.html\">b</a>");
        if (r.target == "/a.html" || r.target == "/b.html")
            return html("<title>server's</title>");
        return HttpResponse::withStatus(404);
    });
    // Maps each relative path to its bytes, so that two states of a folder can be compared whole.
    // Hidden and system files are included, so an added, removed or altered mark or temporary file
    // would show as well. A file that can't be opened counts as empty.
    const auto contents = [](const QString &folder) {
        std::map<QString, QByteArray> out;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            out[QDir(folder).relativeFilePath(f.fileName())] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }
        return out;
    };
    ASSERT_TRUE(run(server.url()));
    const QString first = sitePath();
    EXPECT_EQ(first, downloads() + QStringLiteral("/Orvanta Websites/127.0.0.1;") + QString::number(server.port()));
    // Stands for an edit made after the crawl. It differs from what the server sends, so a later
    // crawl writing into this folder could not go unnoticed.
    writeFile(first + QStringLiteral("/a.html"), "<title>applied, not yet published</title>");
    const std::map<QString, QByteArray> before = contents(first);
    ASSERT_EQ(before.size(), 4u); // three pages and the download's mark
    ASSERT_EQ(before.count(QLatin1String(DownloadFolder::kMarkName)), 1u);

    // The second round starts when the folder ending in 2 exists too, so it must move on to 3.
    // Each round uses a new SiteCrawl, since the fixture's crawl already holds the first folder.
    for (const char *suffix : {" 2", " 3"}) {
        SCOPED_TRACE(suffix);
        // Declared before the crawl that reports to it, so that it is destroyed after it.
        RecordingCrawlView secondView;
        SiteCrawl second{secondView};
        CrawlSettings settings;
        settings.dispatchIntervalMs = 0;
        second.setSettings(settings);
        second.setStartAddress(server.url());
        ASSERT_TRUE(second.listStartPage(server.url()));
        second.StartDownloadingListedWebsites();
        ASSERT_TRUE(testsupport::waitUntil([&] { return secondView.finished > 0; }, 30000));
        EXPECT_EQ(second.siteFolder().NativePath(), first + QLatin1String(suffix));
        EXPECT_EQ(secondView.site, second.siteFolder()) << "the project is made of the folder taken";
        QFile page(second.siteFolder().NativePath() + QStringLiteral("/a.html"));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_EQ(page.readAll(), "<title>server's</title>");
        second.close();
        if (QLatin1String(suffix) == QLatin1String(" 2")) {
            // As a crawl killed there had left it: the next crawl passes the folder over and sweeps its page copy,
            // by the crawl's mark, and nothing of another writer's shape.
            const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - platform::kLeftoverCopyAgeSeconds - 60, 0}};
            // The modification time lies one minute beyond the age at which a copy counts as left
            // over, and UTIME_OMIT leaves the access time alone. Both files are equally old, so
            // only the shape of the name can decide which one is swept.
            for (const char *name : {"/.orvanta-download-2.part", "/.a.html.a1B2c3.part"}) {
                writeFile(second.siteFolder().NativePath() + QLatin1String(name), "cut");
                // The ageing has to follow writeFile, which closes the file: a later write would
                // set the modification time to now and make the copy look in use.
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(second.siteFolder().NativePath() + QLatin1String(name)).constData(),
                                      old, 0),
                          0);
            }
        }
    }
    EXPECT_EQ(contents(first), before);
    // The sweep can still be at work when the crawl reports its end, so both checks on the
    // leftover copies must wait for it.
    DownloadFolder::WaitForSweeps();
    EXPECT_FALSE(QFile::exists(first + QStringLiteral(" 2/.orvanta-download-2.part")));
    EXPECT_TRUE(QFile::exists(first + QStringLiteral(" 2/.a.html.a1B2c3.part")));
}

TEST_F(CrawlTest, TooLargeStalledAndBrokenFetchesLeaveTheOldPageAndNoTemporaryFile)
{
    CrawlSettings s = crawl.settings();
    // Shortens the wait for a silent server to 400 ms, so that the stall is reached within the
    // test.
    s.stallMs = 400;
    s.dispatchIntervalMs = 0;
    crawl.setSettings(s);
    // Needed here, not just quicker: this server drops every path it doesn't know, /robots.txt
    // among them. An unanswered robots.txt excludes the whole site, and none of the four pages
    // would be tried.
    crawl.ReadRobots = false;
    LocalHttpServer server([](const HttpRequest &r) -> HttpResponse {
        if (r.target == "/")
            return html("<a href=\"big.html\"></a><a href=\"stall.html\"></a><a href=\"reset.html\"></a>"
                        "<a href=\"refused.html\"></a>");
        HttpResponse page = html({});
        // Announces 10 GiB (10 * 1024^3 bytes) and sends headers only. The crawl can refuse it by
        // the announced length alone, as no byte of the body ever comes.
        if (r.target == "/big.html") {
            page.announceLength = false;
            page.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("10737418240")));
            page.mode = HttpResponse::Mode::HeadersOnly;
        } else if (r.target == "/stall.html") {
            page.mode = HttpResponse::Mode::Silent;
        } else if (r.target == "/reset.html") {
            // Promises 100000 bytes but sends 26. The short body must count as a lost connection
            // and not be saved as a complete page.
            page.announceLength = false;
            page.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("100000")));
            page.body = "<html>the first bytes only";
        } else {
            page.mode = HttpResponse::Mode::Drop;
        }
        return page;
    });
    crawl.setStartAddress(server.url());
    ASSERT_FALSE(crawl.getSiteFolderLoc().isNull());
    // Each old page holds its own name, so the check below also notices a page that was replaced
    // by another one's bytes.
    for (const char *name : {"big.html", "stall.html", "reset.html", "refused.html"})
        writeFile(sitePath() + u'/' + QLatin1String(name), QByteArray("old ") + name);

    ASSERT_TRUE(run(server.url()));
    struct Expect
    {
        const char *name;
        int code;
    };
    // A body cut short and a connection closed without any answer give the same code,
    // kLostConnection.
    for (const Expect &e : {Expect{"big.html", CrawlRow::kTooLarge}, Expect{"stall.html", CrawlRow::kTimedOut},
                            Expect{"reset.html", platform::HTTPSocket::kLostConnection},
                            Expect{"refused.html", platform::HTTPSocket::kLostConnection}}) {
        SCOPED_TRACE(e.name);
        const int row = rowOf(server.url(QStringLiteral("/") + QLatin1String(e.name)));
        ASSERT_GE(row, 0);
        EXPECT_EQ(crawl.row(row).state, CrawlRow::Failed);
        EXPECT_EQ(crawl.row(row).code, e.code);
        EXPECT_EQ(read(QLatin1String(e.name)), QByteArray("old ") + e.name);
    }
    EXPECT_EQ(crawl.row(rowOf(server.url(QStringLiteral("/big.html")))).statusText(), QStringLiteral("Too large"));
    EXPECT_EQ(crawl.row(rowOf(server.url(QStringLiteral("/stall.html")))).statusText(), QStringLiteral("Timed Out"));
    // index.html is the only new file. The other four are the planted pages, and no partly written
    // copy lies beside them.
    EXPECT_EQ(files(), (QStringList{"big.html", "index.html", "refused.html", "reset.html", "stall.html"}));
    EXPECT_EQ(view.finished, 1);
    EXPECT_EQ(hits(server, "/stall.html"), 1); // the stall is reported once and not retried
}

TEST_F(CrawlTest, ExistingPagesOfOneFolderAreAllReplacedAndNoCopyIsLeft)
{
    // The pages are written beside the downloads by several helpers at once: replacing many pages of one
    // folder must give each its own bytes, through copies of their own.
    crawl.ReadRobots = false;
    constexpr int kPages = 60;
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target == "/") {
            QByteArray links;
            for (int i = 0; i < kPages; ++i)
                links += "<a href=\"d/p" + QByteArray::number(i) + ".html\">" + QByteArray::number(i) + "</a>";
            return html(links);
        }
        // The body names its own address and is 20000 bytes longer than that, so copies shared or
        // mixed between two pages would show in the comparison.
        return html("new " + r.target + QByteArray(20000, 'x'));
    });
    crawl.setStartAddress(server.url());
    ASSERT_FALSE(crawl.getSiteFolderLoc().isNull());
    QStringList expected{QStringLiteral("index.html")};
    // Made here as well as in writeFile, because an ASSERT in the test itself ends the test if the
    // folder can't be made.
    ASSERT_TRUE(QDir().mkpath(sitePath() + QStringLiteral("/d")));
    for (int i = 0; i < kPages; ++i) {
        const QString name = QStringLiteral("d/p%1.html").arg(i);
        writeFile(sitePath() + u'/' + name, "old");
        expected << name;
    }
    writeFile(sitePath() + QStringLiteral("/index.html"), "old");
    ASSERT_TRUE(run(server.url()));
    for (int i = 0; i < kPages; ++i) {
        const QByteArray target = "/d/p" + QByteArray::number(i) + ".html";
        EXPECT_EQ(read(QString::fromLatin1(target.mid(1))), "new " + target + QByteArray(20000, 'x')) << target.constData();
    }
    // The names were added by number, but files() gives them in string order, where p10.html comes
    // before p2.html.
    expected.sort();
    EXPECT_EQ(files(), expected);
    // The 60 linked pages and the start page.
    EXPECT_EQ(view.done, kPages + 1);
}

TEST_F(CrawlTest, AFullDiskKeepsTheOldPage)
{
    crawl.ReadRobots = false;
    const QByteArray big(256 * 1024, 'x');
    QByteArray pictures; // relinked, it goes to its file in pieces: the write fails part of the way
    for (int i = 0; pictures.size() < 512 * 1024; ++i)
        pictures += "<img src=\"i/" + QByteArray::number(i) + ".png\">\n";
    // big.html and new.html both get the 256 KiB body, one with an old file and one without. The
    // start page is small enough to be written under the limit, so the crawl gets as far as its
    // links.
    LocalHttpServer server([&big, &pictures](const HttpRequest &r) {
        if (r.target == "/pictures.html")
            return html(pictures);
        return r.target == "/" ? html("<a href=\"big.html\"></a><a href=\"new.html\"></a><a href=\"pictures.html\"></a>")
                               : html(big);
    });
    crawl.setStartAddress(server.url());
    ASSERT_FALSE(crawl.getSiteFolderLoc().isNull());
    writeFile(sitePath() + QStringLiteral("/big.html"), "old page");
    writeFile(sitePath() + QStringLiteral("/pictures.html"), "old pictures");

    // The file size limit stands in for a full disk: writes past it fail with EFBIG.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. With it ignored, the write past the limit returns an
    // error instead, which is what a full disk does.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    rlimit low = saved;
    low.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    // The result is kept and checked only after the limit and the signal handler are restored. An
    // ASSERT here would leave the test early, and every later test in the process would run under
    // the 64 KiB limit.
    const bool finished = run(server.url());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    ASSERT_TRUE(finished);
    const int row = rowOf(server.url(QStringLiteral("/big.html")));
    ASSERT_GE(row, 0);
    EXPECT_EQ(crawl.row(row).state, CrawlRow::Failed);
    EXPECT_EQ(read(QStringLiteral("big.html")), "old page");
    EXPECT_EQ(crawl.row(rowOf(server.url(QStringLiteral("/pictures.html")))).state, CrawlRow::Failed);
    EXPECT_EQ(read(QStringLiteral("pictures.html")), "old pictures");
    // A page that had no file leaves none, rather than a cut one.
    EXPECT_EQ(crawl.row(rowOf(server.url(QStringLiteral("/new.html")))).state, CrawlRow::Failed);
    EXPECT_EQ(files(), (QStringList{"big.html", "index.html", "pictures.html"}));
}

TEST_F(CrawlTest, StopMidRequestFinishesOnceAndLeavesNothingBehind)
{
    crawl.ReadRobots = false;
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target == "/")
            return html("<a href=\"slow1.html\"></a><a href=\"slow2.html\"></a>");
        HttpResponse silent;
        silent.mode = HttpResponse::Mode::HeadersOnly; // the body never comes
        silent.announceLength = false;
        // Promises 1000 bytes that never come, so both requests are certain to be under way when
        // Stop is called.
        silent.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("1000")));
        return silent;
    });
    crawl.setStartAddress(server.url());
    ASSERT_TRUE(crawl.listStartPage(server.url()));
    crawl.StartDownloadingListedWebsites();
    // Both requests must have reached the server before Stop. Otherwise the test would only stop
    // rows that are still waiting.
    ASSERT_TRUE(testsupport::waitUntil([&] { return hits(server, "/slow1.html") + hits(server, "/slow2.html") == 2; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return crawl.SocketRunning(); }));
    crawl.stop();
    // Checked with no wait in between: stop() reports the end before it returns.
    EXPECT_EQ(view.finished, 1);
    const int changes = view.changed;
    // Once the server has seen every connection close, the crawl's sockets are gone. Delivering
    // the queued events after that gives any late one its chance to change the view before the
    // counts are compared.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.closedCount() == server.connectionCount(); }));
    ASSERT_TRUE(testsupport::deliverQueued());
    // Stop on a crawl that has already ended, and a request for the next file after it, must
    // neither report a second end nor start a fetch.
    crawl.stop();
    crawl.GetNextFile();
    EXPECT_EQ(view.finished, 1);
    EXPECT_EQ(view.changed, changes); // no late event reached the crawl
    EXPECT_EQ(files(), QStringList{QStringLiteral("index.html")});
}

TEST_F(CrawlTest, WhilePausedNoRequestIsMade)
{
    crawl.ReadRobots = false;
    LocalHttpServer server([](const HttpRequest &r) {
        return r.target == "/" ? html("<a href=\"a.html\"></a><a href=\"b.html\"></a>") : html("page");
    });
    crawl.setStartAddress(server.url());
    ASSERT_TRUE(crawl.listStartPage(server.url()));
    crawl.StartDownloadingListedWebsites();
    // Pause follows the start directly, before events are handled again, so even the start page
    // must not be requested until resume().
    crawl.pause();
    ASSERT_TRUE(testsupport::outlast(300));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(crawl.isPaused());
    crawl.resume();
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.finished > 0; }));
    EXPECT_EQ(files(), (QStringList{"a.html", "b.html", "index.html"}));
    // The start page and its two links: pausing neither lost a row nor counted one twice.
    EXPECT_EQ(view.done, 3);
    EXPECT_EQ(view.known, 3);
}

TEST_F(CrawlTest, AProfileStripsVariablesFromRequestsAndFiltersAddresses)
{
    crawl.ReadRobots = false;
    LocalHttpServer server([](const HttpRequest &r) {
        return r.target == "/" ? html("<a href=\"page.php?session=1&amp;id=2\"></a><a href=\"skip/x.html\"></a>"
                                      "<a href=\"skip/y.html\"></a><a href=\"docs/\"></a>")
                               : html("page");
    });
    SiteProfileSettings profile;
    // Written in capitals while the address has session in small letters: names of variables are
    // matched without regard to case.
    profile.variables = {QStringLiteral("SESSION")};
    profile.filters.push_back(std::make_shared<FileFilter>(FileFilter::FilterFullURL, FileFilter::ConditionContains,
                                                           QStringLiteral("/skip/")));
    profile.defaultFileName = QStringLiteral("default.htm");
    crawl.applyProfile(profile);
    ASSERT_TRUE(run(server.url()));
    // The variable is left out of the request only. The row and the file keep the full address, so
    // page.php?session=1&id=2 is fetched as /page.php?id=2 but saved under its original query.
    EXPECT_EQ(hits(server, "/page.php?id=2"), 1);
    EXPECT_GE(rowOf(server.url(QStringLiteral("/page.php?session=1&id=2"))), 0);
    EXPECT_EQ(files(), (QStringList{"default.htm", "docs/default.htm", "page.php?session=1&id=2"}));
    // Rows exist for the start page, page.php and docs/. The two addresses under skip/ get none
    // but still count as known and as done, which makes 5 and lets the progress reach its total.
    EXPECT_EQ(crawl.rowCount(), 3);
    EXPECT_EQ(view.known, 5); // the filtered addresses count once each, and are never fetched
    EXPECT_EQ(view.done, 5);
}

TEST_F(CrawlTest, ARelinkedPageKeepsItsCharset)
{
    crawl.ReadRobots = false;
    // These bytes are not valid UTF-8, so a page decoded as UTF-8 and written back would come out
    // changed.
    const QByteArray cyrillic = "\xcf\xf0\xe8\xe2\xe5\xf2"; // "Привет" in windows-1251
    LocalHttpServer server([&cyrillic](const HttpRequest &r) {
        if (r.target != "/")
            return HttpResponse::ok("png");
        HttpResponse page = HttpResponse::ok("<html><body><p>" + cyrillic + "</p><img src=\"pic.png\"></body></html>");
        // The charset is named in the header alone. Nothing inside the page tells it, so the crawl
        // has to carry it from the answer to the rewriting.
        page.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=windows-1251")));
        return page;
    });
    ASSERT_TRUE(run(server.url()));
    // The picture's relative address has become a full one on the server, which proves that the
    // page was rewritten and not just copied. The bytes of the text around it are unchanged.
    EXPECT_EQ(read(QStringLiteral("index.html")),
              "<html><body><p>" + cyrillic + "</p><img src=\"" + server.url(QStringLiteral("/pic.png")).toUtf8()
                  + "\"></body></html>");
    EXPECT_TRUE(exists(QStringLiteral("pic.png")));
}

TEST_F(CrawlTest, TheLetterCaseOfSchemeAndHostMakesNoNewRowThatOfThePathDoes)
{
    crawl.ReadRobots = false;
    quint16 port = 0;
    LocalHttpServer server([&port](const HttpRequest &r) {
        if (r.target != "/")
            return html("page");
        // The second link is the first one with its scheme in capitals. The third differs in the
        // path, which is case-sensitive, so with the start page there are three rows.
        return html("<a href=\"a.html\"></a><a href=\"HTTP://127.0.0.1:" + QByteArray::number(port)
                    + "/a.html\"></a><a href=\"A.html\"></a>");
    });
    port = server.port();
    ASSERT_TRUE(run(server.url()));
    EXPECT_EQ(crawl.rowCount(), 3);
    EXPECT_EQ(hits(server, "/a.html"), 1);
    EXPECT_EQ(hits(server, "/A.html"), 1);
}

TEST_F(CrawlTest, BoundsOnAddressesAndTheirLength)
{
    crawl.ReadRobots = false;
    CrawlSettings s = crawl.settings();
    // The start page counts towards the limit, so 3 leaves room for two of the ten short links:
    // p0.html and p1.html.
    s.maxAddresses = 3;
    s.maxURLLength = 100;
    crawl.setSettings(s);
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target != "/")
            return html("page");
        // The name alone has 125 characters, over the limit of 100. It stands first on the page,
        // so if a refused address used up a place, p1.html would be missing below.
        QByteArray links = "<a href=\"" + QByteArray(120, 'l') + ".html\"></a>";
        for (int i = 0; i < 10; ++i)
            links += "<a href=\"p" + QByteArray::number(i) + ".html\"></a>";
        return html(links);
    });
    ASSERT_TRUE(run(server.url()));
    EXPECT_EQ(crawl.rowCount(), 3);
    EXPECT_EQ(files(), (QStringList{"index.html", "p0.html", "p1.html"}));
}

TEST_F(CrawlTest, ASecondStartReusesTheDownloadersAndListedRowsNeedNoSiteFolder)
{
    crawl.ReadRobots = false;
    // Every answer links to more.html, so a crawl that followed links in spite of this setting
    // would show as a request for it.
    crawl.FollowAllLinks = false;
    LocalHttpServer server([](const HttpRequest &r) { return html("fresh " + r.target + "<a href=\"more.html\"></a>"); });
    const QString folder = home.path() + QStringLiteral("/project");
    writeFile(folder + QStringLiteral("/one.html"), "edited one");
    writeFile(folder + QStringLiteral("/two.html"), "edited two");
    crawl.setStartAddress(server.url());
    // The row names its own target file, in a folder outside the site folder. The fetched page
    // must go there and replace the edited one.
    ASSERT_TRUE(crawl.addRow(server.url(QStringLiteral("/one.html")), server.url(QStringLiteral("/one.html")),
                             platform::FolderItem(folder + QStringLiteral("/one.html"))));
    crawl.StartDownloadingListedWebsites();
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.finished == 1; }));
    // Plain pointers, kept only to compare identity: the crawl still owns the downloaders. The
    // second start must use the same six objects, in the same order.
    std::vector<const cDownloadWebsite *> first;
    for (const auto &d : crawl.downloaders())
        first.push_back(d.get());
    ASSERT_EQ(first.size(), 6u);

    // The first row is still in the list, already done. The second start has to fetch this new one
    // and report its own end, which brings the count to 2.
    ASSERT_TRUE(crawl.addRow(server.url(QStringLiteral("/two.html")), server.url(QStringLiteral("/two.html")),
                             platform::FolderItem(folder + QStringLiteral("/two.html"))));
    crawl.StartDownloadingListedWebsites();
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.finished == 2; }));
    ASSERT_EQ(crawl.downloaders().size(), 6u);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(crawl.downloaders()[i].get(), first[i]);
    QFile one(folder + QStringLiteral("/one.html")), two(folder + QStringLiteral("/two.html"));
    ASSERT_TRUE(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
    // The relative link is still as the server sent it, so saving these pages did not rewrite it.
    EXPECT_EQ(one.readAll(), "fresh /one.html<a href=\"more.html\"></a>");
    EXPECT_EQ(two.readAll(), "fresh /two.html<a href=\"more.html\"></a>");
    EXPECT_EQ(hits(server, "/more.html"), 0); // links are not followed
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"one.html", "two.html"}));
}

TEST_F(CrawlTest, AnHTTPSSiteIsCrawledOverVerifiedTLS)
{
    const testsupport::TestCertificate certificate = testsupport::makeCertificate(QStringLiteral("crawl"));
    ASSERT_TRUE(certificate.valid);
    LocalHttpServer server([](const HttpRequest &r) {
        return r.target == "/" ? html("<a href=\"a.html\"></a>") : html("secure " + r.target);
    }, &certificate);
    // The server's certificate is made for this test, and no system store knows it. It is accepted
    // only because its file is named here as the authority.
    crawl.setCertificateAuthorityFile(certificate.certFile);
    ASSERT_TRUE(server.url().startsWith(QStringLiteral("https://")));
    ASSERT_TRUE(run(server.url()));
    EXPECT_EQ(read(QStringLiteral("a.html")), "secure /a.html");

    // Without the certificate's authority nothing is saved.
    RecordingCrawlView otherView;
    // A separate crawl, so that the authority file set on the first one does not apply to it.
    SiteCrawl untrusting(otherView);
    CrawlSettings s;
    s.dispatchIntervalMs = 0;
    untrusting.setSettings(s);
    untrusting.setStartAddress(server.url(QStringLiteral("/other/")));
    // The target lies in the first crawl's site folder, where exists() looks. That crawl had no
    // link to b.html, so a file of that name could only come from this one.
    ASSERT_TRUE(untrusting.addRow(server.url(QStringLiteral("/b.html")), server.url(QStringLiteral("/b.html")),
                                  crawl.siteFolder().Child(QStringLiteral("b.html"))));
    untrusting.StartDownloadingListedWebsites();
    ASSERT_TRUE(testsupport::waitUntil([&] { return otherView.finished == 1; }));
    EXPECT_EQ(untrusting.row(0).state, CrawlRow::Failed);
    EXPECT_FALSE(exists(QStringLiteral("b.html")));
}

// robots.txt that gives a server error, or no answer at all: its rules are unknown, so nothing else is fetched
// and every row says why.
class CrawlRobotsUnreachableTest : public CrawlTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(CrawlRobotsUnreachableTest, NothingButRobotsTxtIsFetched)
{
    const int status = GetParam(); // 0: the connection closes without an answer
    LocalHttpServer server([status](const HttpRequest &r) -> HttpResponse {
        if (r.target == "/robots.txt") {
            // For 0 the status is never seen, because Drop closes the connection first. 200 merely
            // fills the place.
            HttpResponse failed = HttpResponse::withStatus(status == 0 ? 200 : status);
            if (status == 0)
                failed.mode = HttpResponse::Mode::Drop;
            return failed;
        }
        // This page has a link, so the single row asserted below also shows that the start page
        // was never read.
        return html("<a href=\"a.html\">a</a>");
    });
    // The crawl must still end by itself: an unreachable robots.txt fails the listed row and does
    // not leave it waiting.
    ASSERT_TRUE(run(server.url()));
    EXPECT_EQ(view.finished, 1);
    ASSERT_EQ(crawl.rowCount(), 1);
    EXPECT_EQ(crawl.row(0).state, CrawlRow::Failed);
    EXPECT_EQ(crawl.row(0).statusText(), QStringLiteral("Excluded: robots.txt unreachable"));
    for (const HttpRequest &r : server.requests())
        EXPECT_EQ(r.target, "/robots.txt");
    EXPECT_FALSE(exists(QStringLiteral("robots.txt")));
}

// Two server errors and, as 0, a connection that closes without an answer.
INSTANTIATE_TEST_SUITE_P(ServerErrorsAndNoAnswer, CrawlRobotsUnreachableTest, ::testing::Values(500, 503, 0));

// robots.txt behind a chain of redirects: five are followed and the final file's rules apply; after a
// longer chain there is no file, and everything is allowed.
class CrawlRobotsRedirectTest : public CrawlTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(CrawlRobotsRedirectTest, FiveRedirectsAreFollowed)
{
    // The number of redirects before the rules: /robots.txt leads to /r1.txt, each file leads to
    // the next, and /r<hops>.txt holds the rules.
    const int hops = GetParam();
    const QByteArray rules = "User-agent: *\nDisallow: /private/\n";
    LocalHttpServer server([hops, rules](const HttpRequest &r) -> HttpResponse {
        const QByteArray t = r.target;
        // Must be tested first, because /robots.txt also starts with /r and ends with .txt and
        // would match the next branch.
        if (t == "/robots.txt")
            return HttpResponse::redirect(301, "/r1.txt");
        if (t.startsWith("/r") && t.endsWith(".txt")) {
            // Cuts out the number between "/r" and ".txt", six characters in all: "/r3.txt" has 7,
            // so mid(2, 1) gives "3".
            const int n = t.mid(2, t.size() - 6).toInt();
            // Odd numbers answer 302 and even ones 307, with a relative target: for 6 hops,
            // /r1.txt sends 302 to r2.txt. The chain thus mixes kinds of redirect, and each target
            // must be resolved against the file before it.
            return n < hops ? HttpResponse::redirect(n % 2 ? 302 : 307, "r" + QByteArray::number(n + 1) + ".txt")
                            : HttpResponse::ok(rules);
        }
        return html(t == "/" ? QByteArray("<a href=\"private/x.html\">p</a><a href=\"a.html\">a</a>") : QByteArray("page"));
    });
    ASSERT_TRUE(run(server.url()));
    // With 6 hops, /r5.txt is reached by the fifth redirect and answers with a sixth, which is not
    // followed. /r6.txt is then never requested, the private page is fetched and no robots.txt is
    // saved.
    const bool followed = hops <= 5;
    const int privateRow = rowOf(server.url(QStringLiteral("/private/x.html")));
    ASSERT_GE(privateRow, 0);
    EXPECT_EQ(crawl.row(privateRow).code, followed ? CrawlRow::kExcludedByRobots : 0);
    EXPECT_EQ(crawl.row(rowOf(server.url(QStringLiteral("/a.html")))).state, CrawlRow::Done);
    EXPECT_EQ(hits(server, "/private/x.html"), followed ? 0 : 1);
    for (int n = 1; n <= hops; ++n)
        EXPECT_EQ(hits(server, "/r" + QByteArray::number(n) + ".txt"), n <= 5 ? 1 : 0) << n;
    // "<missing>" is what read() gives for a file that doesn't exist.
    EXPECT_EQ(read(QStringLiteral("robots.txt")), followed ? rules : QByteArray("<missing>"));
}

// The shortest chain, the longest one that is followed and the first that is too long.
INSTANTIATE_TEST_SUITE_P(Chains, CrawlRobotsRedirectTest, ::testing::Values(1, 5, 6));

TEST(CrawlSite, TheStartHostAndItsSubdomainsAreTheSite)
{
    RecordingCrawlView view;
    SiteCrawl crawl(view);
    // The start host has a leading www, yet example.com and docs.example.com count as the site
    // too: the www is left out when hosts are compared.
    crawl.setStartAddress(QStringLiteral("http://www.example.com/start/"));
    struct Case
    {
        const char *url;
        bool onSite;
    };
    // The host must equal the site's or end in it after a dot, so myexample.com and ample.com
    // fail. Letter case, the port, a final dot and a user name before @ make no difference, and a
    // site name in the query or before another host's @ doesn't count. A host with a backslash or
    // a percent escape is refused, not interpreted, and only http and https addresses qualify.
    for (const Case &c : {Case{"http://example.com/x", true}, Case{"HTTPS://WWW.Example.COM:8080/x", true},
                          Case{"http://docs.example.com/", true}, Case{"http://example.com./x", true},
                          Case{"http://user@example.com/", true}, Case{"http://ample.com/", false},
                          Case{"http://myexample.com/", false}, Case{"http://example.com.evil.example/", false},
                          Case{"http://evil.example/?u=example.com", false}, Case{"http://example.com@evil.example/", false},
                          Case{"http://example.com\\@evil.example/", false}, Case{"http://ex%61mple.com/", false},
                          Case{"ftp://example.com/", false}, Case{"mailto:me@example.com", false},
                          Case{"javascript:go('http://example.com/')", false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(crawl.isOnSite(QString::fromLatin1(c.url)), c.onSite);
    }
}

TEST(CrawlStyleSheets, LinksOfAStyleSheet)
{
    // The url() links come first, in the order of the text, and the @import with a bare string
    // follows, so a.css is last though it is written first. Blanks around c.png are dropped, the
    // one inside "d e.png" stays, and the data: address is left out since there is nothing to
    // fetch.
    EXPECT_EQ(SiteCrawl::StyleSheetLinks("@import \"a.css\"; @import url('b.css'); x{background:url( c.png )}"
                                         " y{background:url(\"d e.png\")} z{src:url(data:font/woff;base64,AA)}"),
              (QStringList{"b.css", "c.png", "d e.png", "a.css"}));
}

} // namespace
