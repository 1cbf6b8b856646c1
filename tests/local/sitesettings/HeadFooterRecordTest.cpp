// Recording the pages the head-and-footer walk writes, with each page's edits: the project ends, table by
// table, as indexing the written pages afresh leaves it, and as indexing each written page whole does,
// while rows the edits did not touch keep their ids (only what changed is written).
#include <local/sitesettings/SiteCodeApplier.h>
#include <local/sitesettings/SiteSettingsStore.h>

#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <platform/Dialogs.h>
#include <platform/RecordSet.h>
#include <tests/support/TempHome.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char *const kScript = "<script async src=\"https://t.example/t.js\"></script>";
const char *const kFooter = "<p>(c) <a href=\"https://example.com/about.html\" title=\"About\">Example</a></p>";

// name, bytes
const std::vector<std::pair<const char *, QByteArray>> &sitePages()
{
    static const std::vector<std::pair<const char *, QByteArray>> pages = {
        {"plain.html",
         "<html><head><title>Plain</title><meta name=\"description\" content=\"About plain\">"
         "<a href=\"/in-head.html\">head link</a></head>\n<body><h1>One</h1><p><a href=\"a.html\" title=\"A\">to a</a> "
         "<img src=\"x.png\" alt=\"X\"> <a href=\"https://other.org/\" rel=\"nofollow\">out</a></p><h2>Two</h2>"
         "<img src=\"y.png\"><a href=\"b.html\">b</a>\n</body></html>\n"},
        {"nohead.html", "<html><body><h1>No head</h1><a href=\"plain.html\">back</a></body></html>\n"},
        {"hascode.html", QByteArray("<html><head><title>Done</title><!--head_code_set-->") + kScript
                             + "<!--/head_code_set--></head><body><a href=\"plain.html\">p</a><!--code_set-->" + kFooter
                             + "<!--/code_set--></body></html>\n"},
        {"latin1.html", "<html><head><meta charset=\"windows-1252\"><title>Caf\xe9</title></head><body><h1>Men\xfc</h1>"
                        "<a href=\"caf\xe9.html\" title=\"\xe0 la carte\">caf\xe9</a></body></html>\n"},
        {"robots.html", "<html><head><meta name=\"robots\" content=\"index,nofollow\"></head><body>"
                        "<a href=\"a.html\">a</a></body></html>\n"},
        {"notutf8.html", "<html><head><title>\xff</title></head><body><h3>\xfe\xff</h3><a href=\"x.html\">\xc3</a>"
                         "<img src=\"\xe9.png\" alt=\"\xff\"></body></html>\n"},
        {"oldfooter.html", "<html><head></head><body><a href=\"a.html\">a</a><!--code_set--><a href=\"old.html\">old</a>"
                           "</body></html>\n"},
        {"unclosed.html", "<html><head><a href=\"q.html\" title=\"never closed></head><body><h1>U</h1>"
                          "<a href=\"r.html\">r</a></body></html>\n"},
    };
    return pages;
}

class HeadFooterRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) {
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
    }
    void TearDown() override { platform::Dialogs::setTestResponder({}); }

    QString makeSite(const QString &name)
    {
        const QString site = home.path() + QLatin1Char('/') + name;
        QDir().mkpath(site);
        for (const auto &[page, bytes] : sitePages()) {
            QFile f(site + QLatin1Char('/') + QLatin1String(page));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        return site;
    }

    // A project over the site with every page indexed, in the order of sitePages (so ids match).
    std::unique_ptr<DBAnalyze> indexedProject(const QString &name, const QString &site)
    {
        auto db = std::make_unique<DBAnalyze>();
        const QString folder = home.path() + QStringLiteral("/project-") + name;
        QDir().mkpath(folder);
        db->NewDB(QStringLiteral("p.orvp"), platform::FolderItem(folder));
        EXPECT_EQ(db->LastErrorCode(), 0);
        db->setInHibitMsgBox(true);
        db->SetWebsiteFolder(platform::FolderItem(site));
        for (const auto &[page, bytes] : sitePages()) {
            const platform::FolderItem file(site + QLatin1Char('/') + QLatin1String(page));
            platform::Date stored;
            const qint64 id = db->ourSiteAddURL(file, file.ModificationDate(), true, stored);
            QFile in(file.NativePath());
            EXPECT_TRUE(id > 0 && in.open(QIODevice::ReadOnly));
            EXPECT_TRUE(mAnalyze::AddPageToDB(in.readAll(), *db, id, file, QString())) << page;
        }
        db->CommitDB();
        return db;
    }

    // The walk with the window's recording: with the edits (fast) or the written bytes alone (whole).
    QStringList apply(DBAnalyze &db, const QString &head, const QString &footer, bool withEdits)
    {
        SiteCodeApplier applier;
        QStringList written;
        applier.iterator().onPageWritten = [&](const platform::FolderItem &page, const QByteArray &content,
                                               const mAnalyze::PageRewrite &rewrite) {
            EXPECT_TRUE(SiteSettingsStore::RecordWrittenPage(db, page, content, withEdits ? &rewrite : nullptr));
            written << page.Name();
            return QString();
        };
        EXPECT_TRUE(applier.Start(db, head, footer));
        applier.iterator().Wait();
        applier.Tick();
        db.CommitDB();
        written.sort();
        return written;
    }

    // Every page table's rows, page by page in row order, all columns but the row id and the listing
    // date (and the file date when asked); texts trimmed when asked (a new body row keeps its text as read, a replaced one
    // is trimmed).
    static std::vector<std::string> rows(DBAnalyze &db, bool withFileDate, bool trimBody)
    {
        std::vector<std::string> out;
        for (const char *table : {"ourWebsite", "anchors", "headers", "images", "meta", "body", "bold", "keywords"}) {
            std::unique_ptr<platform::RecordSet> columns
                = db.SQLSelect(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {QLatin1String(table)});
            EXPECT_TRUE(columns);
            QStringList picked;
            for (; columns && !columns->Eof(); columns->MoveNext()) {
                const QString name = columns->IdxField(1).StringValue();
                // dateChecked is when the project first listed the page.
                if (name == QLatin1String("id") || name == QLatin1String("dateChecked")
                    || (!withFileDate && name == QLatin1String("fileModified")))
                    continue;
                if (trimBody && name == QLatin1String("content"))
                    picked << QStringLiteral("quote(trim(content,char(32,9,10,13)))");
                else
                    picked << QStringLiteral("quote(%1)").arg(name);
            }
            const QString order = QLatin1String(table) == QLatin1String("ourWebsite") ? QStringLiteral("urlid")
                                                                                      : QStringLiteral("urlid,id");
            std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                                                       .arg(picked.join(QStringLiteral("||'|'||")),
                                                                            QLatin1String(table), order));
            EXPECT_TRUE(rs) << table;
            for (; rs && !rs->Eof(); rs->MoveNext())
                out.push_back((QLatin1String(table) + QLatin1Char(' ') + rs->IdxField(1).StringValue()).toStdString());
        }
        return out;
    }

    static QList<qint64> linkIds(DBAnalyze &db, const char *page)
    {
        QList<qint64> ids;
        std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(
            QStringLiteral("SELECT anchors.id FROM anchors JOIN ourWebsite ON ourWebsite.urlid=anchors.urlid "
                           "WHERE ourWebsite.url=? ORDER BY anchors.id"),
            {QLatin1String(page)});
        for (; rs && !rs->Eof(); rs->MoveNext())
            ids << rs->IdxField(1).Int64Value();
        return ids;
    }

    TempHome home;
};

struct Codes
{
    const char *name;
    QString head;
    QString footer;
    QString secondFooter; // a second apply with another footer code when not empty
};

TEST_F(HeadFooterRecordTest, TheProjectEndsAsAFreshIndexOfTheWrittenPages)
{
    const std::vector<Codes> cases = {
        {"script head, footer with a link", QLatin1String(kScript), QLatin1String(kFooter), {}},
        {"a link in the head code", QStringLiteral("<link rel=\"stylesheet\" href=\"s.css\"><a href=\"/top.html\">top</a>"),
         QStringLiteral("<p>plain</p>"), {}},
        {"the footer replaced by a second apply", QLatin1String(kScript), QLatin1String(kFooter),
         QStringLiteral("<p><a href=\"https://example.com/new.html\">new</a> <img src=\"badge.png\" alt=\"B\"></p>")},
    };
    for (const Codes &codes : cases) {
        SCOPED_TRACE(codes.name);
        const QString tag = QString::number(&codes - cases.data());
        const QString fastSite = makeSite(QStringLiteral("fast") + tag);
        const QString wholeSite = makeSite(QStringLiteral("whole") + tag);
        std::unique_ptr<DBAnalyze> fast = indexedProject(QStringLiteral("fast") + tag, fastSite);
        std::unique_ptr<DBAnalyze> whole = indexedProject(QStringLiteral("whole") + tag, wholeSite);
        const QList<qint64> plainLinks = linkIds(*fast, "plain.html");

        QStringList written = apply(*fast, codes.head, codes.footer, true);
        EXPECT_EQ(apply(*whole, codes.head, codes.footer, false), written);
        if (!codes.secondFooter.isEmpty()) {
            written = apply(*fast, codes.head, codes.secondFooter, true);
            EXPECT_EQ(apply(*whole, codes.head, codes.secondFooter, false), written);
        }
        EXPECT_TRUE(written.contains(QStringLiteral("plain.html")));
        EXPECT_TRUE(written.contains(QStringLiteral("nohead.html")));
        EXPECT_EQ(written.contains(QStringLiteral("hascode.html")), !codes.secondFooter.isEmpty() || &codes == &cases[1]);

        // The same rows as indexing each written page whole (row ids and file dates aside: other files).
        EXPECT_EQ(rows(*fast, false, false), rows(*whole, false, false));

        // The same rows as a new project indexing the written files, the written pages then recorded as
        // not changed outside (as the walk records them).
        std::unique_ptr<DBAnalyze> fresh = indexedProject(QStringLiteral("fresh") + tag, fastSite);
        for (const QString &page : written)
            fresh->SQLExecute(QStringLiteral("UPDATE ourWebsite SET modifiedOutside=0 WHERE url=?"), {page});
        fresh->CommitDB();
        EXPECT_EQ(rows(*fast, true, true), rows(*fresh, true, true));

        // Only the changed rows written: plain.html's links before the apply keep their rows.
        const QList<qint64> after = linkIds(*fast, "plain.html");
        if (&codes == &cases[0]) {
            ASSERT_EQ(after.size(), plainLinks.size() + 1);
            EXPECT_EQ(after.mid(0, plainLinks.size()), plainLinks);
        }
    }
}

TEST_F(HeadFooterRecordTest, AnEditListThatDoesNotMatchTheBytesIndexesThePageWhole)
{
    const QString site = makeSite(QStringLiteral("site"));
    std::unique_ptr<DBAnalyze> db = indexedProject(QStringLiteral("p"), site);
    const platform::FolderItem file(site + QStringLiteral("/plain.html"));
    const QByteArray before = sitePages().front().second;
    QByteArray after = before;
    after.insert(after.indexOf("</body>"), "<a href=\"z.html\">z</a>");
    mAnalyze::PageRewrite rewrite{before, file.ModificationDate(), before.size(), {}};
    // Wrong places and lengths, an edit past the end, and overlapping edits: each falls back to the whole page.
    const std::vector<std::vector<mAnalyze::ByteEdit>> wrong = {
        {{3, 0, 22}},
        {{int(before.size()) + 5, 0, 22}},
        {{10, 0, 30}, {20, 0, -8}},
        {},
    };
    for (const auto &edits : wrong) {
        rewrite.edits = edits;
        ASSERT_TRUE(mAnalyze::ReindexEditedPage(rewrite, after, *db, 1, file, QString()));
        std::unique_ptr<platform::RecordSet> rs
            = db->SQLSelect(QStringLiteral("SELECT link,position FROM anchors WHERE urlid=1 ORDER BY id DESC LIMIT 1"));
        ASSERT_TRUE(rs && rs->RecordCount() == 1);
        EXPECT_EQ(rs->IdxField(1).StringValue(), QStringLiteral("z.html"));
        EXPECT_EQ(rs->IdxField(2).IntegerValue(), after.indexOf("<a href=\"z.html\""));
        // The next round starts from the page before again.
        ASSERT_TRUE(mAnalyze::AddPageToDB(before, *db, 1, file, QString()));
    }
    // The edit found from the bytes turns the one into the other.
    const mAnalyze::ByteEdit edit = mAnalyze::EditBetween(before, after);
    EXPECT_EQ(edit.removed, 0);
    EXPECT_EQ(before.left(edit.offset) + after.mid(edit.offset, edit.inserted) + before.mid(edit.offset), after);
    EXPECT_EQ(mAnalyze::EditBetween(after, after).inserted, 0);
}

} // namespace
