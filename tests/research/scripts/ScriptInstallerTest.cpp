#include "ScriptsFixture.h"

#include <research/scripts/SEXMLParser.h>
#include <research/scripts/XMLUpdaterStrings.h>

#include <platform/MainThread.h>

#include <QDeadlineTimer>

namespace {

const QString kPattern = QStringLiteral("<h3><a href=\"([^\"]+)\">(.*?)</a></h3>");

struct Item
{
    QString name = QStringLiteral("Google US");
    QString url = QStringLiteral("http://127.0.0.1:1/search?q=[^0]&start=[^4]");
    QString parsecode = kPattern;
    QString country = QStringLiteral("United States");
    QString type = QStringLiteral("keyword");
    QString rawUrl;       // written as it stands in place of url's Base64 when not empty
    QString rawParsecode;
};

QString b64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QByteArray document(const QList<Item> &items, const QString &version = QStringLiteral("1.1"))
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<searchengines version=\"%1\">\n").arg(version);
    for (const Item &item : items) {
        xml += QStringLiteral("  <item>\n    <name>%1</name>\n    <url>%2</url>\n    <parsecode>%3</parsecode>\n"
                              "    <country>%4</country>\n    <type>%5</type>\n  </item>\n")
                   .arg(item.name.toHtmlEscaped(), item.rawUrl.isEmpty() ? b64(item.url) : item.rawUrl,
                        item.rawParsecode.isEmpty() ? b64(item.parsecode) : item.rawParsecode,
                        item.country.toHtmlEscaped(), item.type);
    }
    return (xml + QStringLiteral("</searchengines>\n")).toUtf8();
}

class ScriptInstallerTest : public ScriptsFixture
{
};

TEST_F(ScriptInstallerTest, DocumentsInstallOrAreRefusedWhole)
{
    struct Case
    {
        const char *what;
        QByteArray doc;
        bool success = false;
        QStringList added;           // NewSearchEngines on success
        QString errorHas;            // on failure, a part of ErrorMessage
        bool damaged = false;
    };
    Item quoted;
    quoted.name = QStringLiteral("Bing's \"UK\"");
    quoted.country = QStringLiteral("Côte d'Ivoire");
    Item second;
    second.name = QStringLiteral("Yandex RU");
    second.type = QStringLiteral("backlink");
    second.parsecode = QStringLiteral("<li>([^<]*)</li>");
    Item longName;
    longName.name = QString(201, u'n');
    Item control;
    control.name = QStringLiteral("Bad\u009FName");
    Item badType;
    badType.type = QStringLiteral("Keyword");
    Item ftp;
    ftp.url = QStringLiteral("ftp://example.com/[^0]");
    Item noHost;
    noHost.url = QStringLiteral("http:///search?q=[^0]");
    Item blank;
    blank.url = QStringLiteral("http://example.com/search?q=[^0] &x=1");
    Item lineEnd;
    lineEnd.url = QStringLiteral("http://example.com/search?q=[^0]\r\nHost: evil");
    Item huge;
    huge.url = QStringLiteral("http://example.com/?q=") + QString(8200, u'a');
    Item notBase64;
    notBase64.rawUrl = QStringLiteral("aHR0cDovL2V4YW1wbGUuY29t*");
    Item notCompiling;
    notCompiling.parsecode = QStringLiteral("<a href=\"(([^\"]*)\">");
    Item oneGroup;
    oneGroup.parsecode = QStringLiteral("<a href=\"([^\"]*)\">");
    Item empty;
    empty.parsecode.clear();
    empty.rawParsecode = QStringLiteral("");
    Item noName;
    noName.name.clear();

    const QByteArray good = document({quoted, second});
    const QList<Case> cases = {
        {"two new engines, quotes kept", good, true, {quoted.name, second.name}, {}, false},
        {"no item", document({}), true, {}, {}, false},
        {"names in capitals", QByteArray("<SearchEngines version=\"1.1\"><ITEM><Name>Caps</Name><URL>") + b64("https://caps.example/?q=[^0]").toLatin1()
                                  + "</URL><ParseCode>" + b64(kPattern).toLatin1() + "</ParseCode><Type>keyword</Type></ITEM></SearchEngines>",
         true, {"Caps"}, {}, false},
        {"version 1.0", document({quoted}, QStringLiteral("1.0")), false, {}, XMLUpdaterStrings::kXMLDialogVersionTooOld()},
        {"no version", QByteArray("<searchengines><item><name>A</name></item></searchengines>"), false, {},
         XMLUpdaterStrings::kXMLDialogVersionTooOld()},
        {"error document, last message wins",
         QByteArray("<error><message>first</message><message>Scripts are down for maintenance</message></error>"), false,
         {}, QStringLiteral("Scripts are down for maintenance")},
        {"other root", QByteArray("<html><body/></html>"), false, {}, QStringLiteral("no search-engine script document")},
        {"malformed", QByteArray("<searchengines version=\"1.1\">\n<item><name>A</name></itm>\n</searchengines>"), false,
         {}, QStringLiteral("line 2"), true},
        {"truncated", good.left(good.size() / 2), false, {}, QStringLiteral("damaged at line"), true},
        {"entity declarations", QByteArray("<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                                           "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]><searchengines version=\"1.1\"><item>"
                                           "<name>&b;</name></item></searchengines>"),
         false, {}, QStringLiteral("document type declaration")},
        {"external entity", QByteArray("<?xml version=\"1.0\"?><!DOCTYPE s SYSTEM \"http://127.0.0.1:1/x.dtd\">"
                                       "<searchengines version=\"1.1\"/>"),
         false, {}, QStringLiteral("document type declaration")},
        {"empty name", document({quoted, noName}), false, {}, QStringLiteral("Item 2, line")},
        {"name too long", document({longName}), false, {}, QStringLiteral("1 to 200 characters")},
        {"control character", document({control}), false, {}, QStringLiteral("control character")},
        {"type in capitals", document({badType}), false, {}, QStringLiteral("\"keyword\" or \"backlink\"")},
        {"ftp address", document({quoted, second, ftp}), false, {}, QStringLiteral("Item 3 (\"Google US\")")},
        {"address without host", document({noHost}), false, {}, QStringLiteral("no http:// or https:// address")},
        {"blank in address", document({blank}), false, {}, QStringLiteral("line end, NUL or blank")},
        {"line end in address", document({lineEnd}), false, {}, QStringLiteral("line end, NUL or blank")},
        {"address over 8 KB", document({huge}), false, {}, QStringLiteral("longer than 8192 bytes")},
        {"address not Base64", document({notBase64}), false, {}, QStringLiteral("no valid Base64")},
        {"pattern does not compile", document({notCompiling}), false, {}, QStringLiteral("does not compile")},
        {"keyword pattern with one group", document({oneGroup}), false, {}, QStringLiteral("1 capture groups")},
        {"empty pattern", document({empty}), false, {}, QStringLiteral("parse code is empty")},
    };
    const qint64 kept = addEngine(QStringLiteral("Kept Engine"), QStringLiteral("http://kept.example/?q=[^0]"));
    ASSERT_GT(kept, 0);
    const QStringList before = engines();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SEXMLParser parser;
        EXPECT_EQ(parser.ParseXML(c.doc), c.success) << parser.ErrorMessage.toStdString();
        EXPECT_EQ(parser.Success, c.success);
        EXPECT_EQ(parser.DocumentDamaged, c.damaged);
        if (c.success) {
            EXPECT_EQ(parser.NewSearchEngines, c.added);
            EXPECT_EQ(parser.Maximum, c.added.size() - 1);
            EXPECT_TRUE(parser.ErrorMessage.isEmpty());
            // Installed rows are removed again so that every case starts from the same table.
            EXPECT_EQ(engines().size(), before.size() + c.added.size());
            db().SQLExecute(QStringLiteral("DELETE FROM searchengines WHERE id>?"), {kept});
            db().CommitDB();
        } else {
            EXPECT_TRUE(parser.ErrorMessage.contains(c.errorHas)) << parser.ErrorMessage.toStdString();
            EXPECT_TRUE(parser.NewSearchEngines.isEmpty());
        }
        EXPECT_EQ(engines(), before);
    }
}

TEST_F(ScriptInstallerTest, InstalledValuesAreStoredAsWrittenAndUpdatesKeepOtherRows)
{
    const qint64 kept = addEngine(QStringLiteral("Old Engine"), QStringLiteral("http://old.example/?q=[^0]"));
    addEngine(QStringLiteral("Google US"), QStringLiteral("http://stale.example/?q=[^0]"));
    Item google;
    google.country = QStringLiteral("O'Neill land");
    Item googleBacklink = google;
    googleBacklink.type = QStringLiteral("backlink");
    Item duplicateFirst;
    duplicateFirst.name = QStringLiteral("Dup");
    Item duplicateLast = duplicateFirst;
    duplicateLast.country = QStringLiteral("Last Wins");

    SEXMLParser parser;
    ASSERT_TRUE(parser.ParseXML(document({google, googleBacklink, duplicateFirst, duplicateLast})))
        << parser.ErrorMessage.toStdString();
    // The existing keyword row is updated; the backlink one of the same name is new; the duplicate is listed once.
    EXPECT_EQ(parser.NewSearchEngines, (QStringList{"Google US", "Dup"}));
    const QStringList rows = engines();
    EXPECT_TRUE(rows.contains(QString::number(kept) + QStringLiteral("|Old Engine|http://old.example/?q=[^0]|United States|")
                              + QStringLiteral("<a href=\"([^\"]*)\">([^<]*)</a>|keyword")));
    EXPECT_EQ(rows.filter(QStringLiteral("|Google US|http://127.0.0.1:1/search?q=[^0]&start=[^4]|O'Neill land|")).size(), 2);
    EXPECT_EQ(rows.filter(QStringLiteral("stale.example")).size(), 0);
    EXPECT_EQ(rows.filter(QStringLiteral("|Dup|")), (QStringList{rows.filter(QStringLiteral("|Dup|")).value(0)}));
    EXPECT_TRUE(rows.filter(QStringLiteral("|Dup|")).value(0).contains(QStringLiteral("|Last Wins|")));
}

TEST_F(ScriptInstallerTest, TheOwnersTypeRestrictsTheInstallation)
{
    Item keyword;
    Item backlink;
    backlink.name = QStringLiteral("Links");
    backlink.type = QStringLiteral("backlink");
    SEXMLParser parser;
    parser.onGetSEType = [] { return QStringLiteral("BACKLINK"); };
    ASSERT_TRUE(parser.ParseXML(document({keyword, backlink})));
    EXPECT_EQ(parser.NewSearchEngines, (QStringList{"Links"}));
    EXPECT_EQ(parser.progress, 1);
    EXPECT_EQ(engines().filter(QStringLiteral("|Google US|")).size(), 0);
}

TEST_F(ScriptInstallerTest, EachRunStartsWithEmptyLists)
{
    Item first;
    Item other;
    other.name = QStringLiteral("Other");
    SEXMLParser parser;
    ASSERT_TRUE(parser.ParseXML(document({first})));
    ASSERT_TRUE(parser.ParseXML(document({other})));
    EXPECT_EQ(parser.Items.size(), 1);
    EXPECT_EQ(parser.NewSearchEngines, (QStringList{"Other"}));
}

TEST_F(ScriptInstallerTest, AFailedBeginWritesNothing)
{
    // A change left pending by someone else: BEGIN fails, and no statement may run in that transaction.
    ASSERT_TRUE(db().SQLExecute(QStringLiteral("INSERT INTO projects (projectName) VALUES ('pending')")));
    const QStringList before = engines();
    SEXMLParser parser;
    EXPECT_FALSE(parser.ParseXML(document({Item()})));
    EXPECT_TRUE(parser.ErrorMessage.startsWith(QStringLiteral("Error updating database. "))) << parser.ErrorMessage.toStdString();
    db().RollBackDB();
    EXPECT_EQ(engines(), before);
}

TEST_F(ScriptInstallerTest, ADatabaseFailureRollsTheWholeDocumentBack)
{
    ASSERT_TRUE(db().SQLExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON searchengines WHEN NEW.name='Third' "
                                               "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END")));
    db().CommitDB();
    const QStringList before = engines();
    Item a, b, c;
    b.name = QStringLiteral("Second");
    c.name = QStringLiteral("Third");
    SEXMLParser parser;
    EXPECT_FALSE(parser.ParseXML(document({a, b, c})));
    EXPECT_TRUE(parser.ErrorMessage.contains(QStringLiteral("refused by trigger"))) << parser.ErrorMessage.toStdString();
    EXPECT_FALSE(parser.Success);
    EXPECT_EQ(engines(), before);
    // The connection is usable afterwards: nothing is left pending.
    EXPECT_TRUE(db().BeginTransaction());
    db().RollBackDB();
}

TEST_F(ScriptInstallerTest, LimitsOfSizeAndItemCount)
{
    QList<Item> many(SEXMLParser::kMaxItems + 1);
    for (int i = 0; i < many.size(); ++i)
        many[i].name = QStringLiteral("E%1").arg(i);
    SEXMLParser parser;
    EXPECT_FALSE(parser.ParseXML(document(many)));
    EXPECT_TRUE(parser.ErrorMessage.contains(QStringLiteral("more than 10000 items")));
    QByteArray big = document({Item()});
    big.insert(big.indexOf("<item>"), QByteArray(SEXMLParser::kMaxDocumentBytes, ' '));
    EXPECT_FALSE(parser.ParseXML(big));
    EXPECT_TRUE(parser.ErrorMessage.contains(QStringLiteral("larger than")));
    EXPECT_EQ(engines().size(), 1); // the seeded backlink engine only
}

TEST_F(ScriptInstallerTest, AKillDuringTheInstallationRollsItBack)
{
    QList<Item> items(3000);
    for (int i = 0; i < items.size(); ++i)
        items[i].name = QStringLiteral("Engine %1").arg(i);
    const QByteArray doc = document(items);
    const QStringList before = engines();
    SEXMLParser parser;
    parser.onRun = [&doc](SEXMLParser &p) { p.ParseXML(doc); };
    // Past the 20th item the install waits (a kill ends the wait), so the kill always lands mid-install.
    parser.onGetSEType = [&parser] {
        while (parser.progress >= 20)
            platform::Thread::Sleep(20);
        return QString();
    };
    parser.Start();
    ASSERT_TRUE(platform::waitUntil([&] { return parser.progress >= 20 || parser.State() == platform::Thread::ThreadState::NotRunning; },
                                    QDeadlineTimer(30000)));
    ASSERT_NE(parser.State(), platform::Thread::ThreadState::NotRunning) << "the installation ended before the kill";
    parser.KillAndWait();
    EXPECT_FALSE(parser.Success);
    EXPECT_EQ(engines(), before);
    EXPECT_TRUE(db().BeginTransaction());
    db().RollBackDB();
}

} // namespace

namespace {

TEST(SuccessTextTest, SixNamesAreListedAndTheRestCounted)
{
    struct Case
    {
        int names;
        QString tail; // what the text ends with
    };
    const QString updated = XMLUpdaterStrings::kXMLSearchEngineScriptsUpdated();
    const QString added = QStringLiteral("\n\n") + XMLUpdaterStrings::kXMLAsWellSearchEngines() + QStringLiteral("\n\n");
    const Case cases[] = {
        {0, updated},
        {6, added + QStringLiteral("N1\nN2\nN3\nN4\nN5\nN6\n")},
        {7, added + QStringLiteral("N1\nN2\nN3\nN4\nN5\nN6\n1 more")},
        {8, added + QStringLiteral("N1\nN2\nN3\nN4\nN5\nN6\n2 more")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names);
        QStringList names;
        for (int i = 1; i <= c.names; ++i)
            names << QStringLiteral("N%1").arg(i);
        const QString text = XMLUpdaterStrings::SuccessText(names);
        EXPECT_TRUE(text.startsWith(updated));
        EXPECT_TRUE(text.endsWith(c.tail)) << text.toStdString();
    }
}

} // namespace
