#include <tests/db/FaultyVfs.h>
#include <tests/spy/SpyProject.h>

#include <spy/transfer/UrlImport.h>
#include <support/csv/CSVParser.h>

#include <foundation/PreferenceKeys.h>
#include <platform/Date.h>
#include <platform/SQLiteDatabase.h>

#include <QFile>
#include <QProcess>

using namespace spytransfer;

namespace {

class UrlImport : public SpyProject
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QStringList urls() { return column(QStringLiteral("SELECT url FROM urls ORDER BY urlid")); }
    QStringList column(const QString &sql)
    {
        QStringList out;
        for (auto rs = m_db->SQLSelect(sql); rs && !rs->Eof(); rs->MoveNext())
            out << rs->IdxField(1).StringValue();
        return out;
    }
    ImportResult csv(const QByteArray &text, const QHash<QString, QString> &mapping, bool skipHeading = false)
    {
        CSVParser records(QString::fromUtf8(text), false);
        if (skipHeading)
            records.MoveNext();
        return importCSV(*m_db, records, mapping, QStringLiteral("urls"), skipHeading ? 2 : 1);
    }
    QString dump()
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {m_dir.filePath(QStringLiteral("spy.orvp")), QStringLiteral(".dump")});
        EXPECT_TRUE(sqlite.waitForFinished(30000));
        return QString::fromUtf8(sqlite.readAllStandardOutput());
    }
    const QHash<QString, QString> urlOnField1{{QStringLiteral("field1"), QStringLiteral("URL")}};
};

} // namespace

TEST_F(UrlImport, TargetsAreTheCataloguedColumnsInTableOrder)
{
    const ImportTargets targets = importTargets(*m_db, QStringLiteral("urls"));
    ASSERT_GT(targets.catalogued(), 3);
    EXPECT_EQ(targets.headings.first(), QStringLiteral("Do not Import"));
    QStringList expected;
    for (const QString &column : m_db->LinksDb()->FieldNames(QStringLiteral("urls")))
        if (!mSPY::GetColumnHeaderForDBHeader(column).isEmpty())
            expected << column;
    EXPECT_EQ(targets.columns.mid(1), expected);
    EXPECT_FALSE(targets.columns.contains(QStringLiteral("urlid")));

    // Field i presets target i; field K presets "Do not Import"; fields past K get no row.
    const int k = targets.catalogued();
    const QList<int> rows = defaultMapping(k + 5, targets);
    ASSERT_EQ(rows.size(), k);
    EXPECT_EQ(rows.first(), 1);
    EXPECT_EQ(rows.at(k - 2), k - 1);
    EXPECT_EQ(rows.last(), 0);
    EXPECT_EQ(defaultMapping(2, targets), (QList<int>{1, 2}));
}

TEST_F(UrlImport, CsvStoresOnlyFullAddressesOfTheUrlField)
{
    const QByteArray text = "URL,Title\n"
                            "http://a.example/,A\n"
                            "bare.example,B\n"
                            "www.c.example,C\n"
                            "\n"
                            "https://d.example/x,D,extra,fields,beyond\n"
                            "\"http://e.example/\x01\",E\n";
    const ImportResult result = csv(text, urlOnField1);
    EXPECT_FALSE(result.failed) << result.error.toStdString();
    EXPECT_EQ(urls(), (QStringList{"http://a.example/", "https://d.example/x"}));
    EXPECT_EQ(result.imported, 2);
    EXPECT_EQ(result.refused, 4) << "the heading line, the two bare hosts and the control character; the blank line is no refusal";
    ASSERT_EQ(result.firstRefused.size(), 4);
    EXPECT_EQ(result.firstRefused.at(0).line, 1);
    EXPECT_EQ(result.firstRefused.at(0).reason, QStringLiteral("not a full address"));
    EXPECT_EQ(result.firstRefused.at(1).line, 3);
    EXPECT_EQ(result.firstRefused.at(2).line, 4);
    EXPECT_EQ(result.firstRefused.at(3).line, 7);
    EXPECT_EQ(result.firstRefused.at(3).reason, QStringLiteral("holds a control character"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM history")).toInt(), 0);

    // Skipping the heading line numbers the records from 2; a second import adds every URL again.
    const ImportResult again = csv(text, urlOnField1, true);
    EXPECT_EQ(again.imported, 2);
    EXPECT_EQ(again.firstRefused.first().line, 3);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM urls WHERE url='https://d.example/x'")).toInt(), 2);
}

TEST_F(UrlImport, OnlyHttpAndHttpsAddressesWithAHostAreAccepted)
{
    struct Case
    {
        const char *line;
        bool accepted;
    };
    const Case cases[] = {
        {"http://a.example/", true},
        {"HTTPS://b.example:8080/x?y=1#z", true},
        {"http://127.0.0.1:8081/", true},
        {"javascript:alert(1)", false},
        {"=HYPERLINK(\"http://evil\")", false},
        {"JavaScript://a.example/%0Aalert(1)", false},
        {"ftp://files.example/", false},
        {"file:///etc/passwd", false},
        {"mailto:a@b.example", false},
        {"data:text/html,<script>", false},
        {"http:///no-host", false},
        {"http://", false},
        {"www.example.com", false},
        {"//a.example/", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        m_db->SQLExecute(QStringLiteral("DELETE FROM urls"));
        const QByteArray line(c.line);
        const ImportResult fromCsv = csv("\"" + QByteArray(line).replace("\"", "\"\"") + "\"\n", urlOnField1);
        EXPECT_EQ(fromCsv.imported, c.accepted ? 1 : 0);
        EXPECT_EQ(urls(), c.accepted ? QStringList{QString::fromLatin1(c.line)} : QStringList{});
        m_db->SQLExecute(QStringLiteral("DELETE FROM urls"));
        const ImportResult fromText = importText(*m_db, write(QStringLiteral("l.txt"), line + "\n"), platform::Date(2024, 1, 2));
        EXPECT_EQ(fromText.imported, c.accepted ? 1 : 0);
        if (!c.accepted) {
            ASSERT_EQ(fromText.firstRefused.size(), 1);
            EXPECT_EQ(fromText.firstRefused.first().reason, QStringLiteral("not a full address"));
        }
    }
}

TEST_F(UrlImport, CsvLeftmostAcceptedUrlFieldWinsAndAMappingNeedsUrl)
{
    const QHash<QString, QString> both{{QStringLiteral("field1"), QStringLiteral("URL")},
                                       {QStringLiteral("field2"), QStringLiteral("URL")},
                                       {QStringLiteral("field3"), QStringLiteral("Title")}};
    csv("no address,http://second.example/,T\nhttp://first.example/,http://second.example/,T\n", both);
    EXPECT_EQ(urls(), (QStringList{"http://second.example/", "http://first.example/"}));
    EXPECT_EQ(column(QStringLiteral("SELECT title FROM urls ORDER BY urlid")), (QStringList{"T", "T"}))
        << "the mapped title is stored with its URL";
    const QHash<QString, QString> twoTitles{{QStringLiteral("field1"), QStringLiteral("Title")},
                                            {QStringLiteral("field2"), QStringLiteral("URL")},
                                            {QStringLiteral("field3"), QStringLiteral("Title")},
                                            {QStringLiteral("field4"), QStringLiteral("Do not Import")}};
    csv("Left,http://third.example/,Right,skipped\n", twoTitles);
    EXPECT_EQ(value(QStringLiteral("SELECT title FROM urls WHERE url='http://third.example/'")).toString(),
              QStringLiteral("Left"));
    EXPECT_TRUE(mapsURL(both));
    EXPECT_FALSE(mapsURL({{QStringLiteral("field1"), QStringLiteral("Title")}}));
}

TEST_F(UrlImport, TextLinesEndAtAnyLineEndAndRepeatAsExisting)
{
    const QString path = write(QStringLiteral("list.txt"),
                               "\xEF\xBB\xBFhttp://a.example/\r\nhttp://b.example/\rhttp://c.example/  \n\nnot an address\nhttp://d.example/");
    const platform::Date first(2024, 1, 2, 3, 4, 5);
    ImportResult result = importText(*m_db, path, first);
    EXPECT_FALSE(result.failed) << result.error.toStdString();
    EXPECT_EQ(urls(), (QStringList{"http://a.example/", "http://b.example/", "http://c.example/  ", "http://d.example/"}));
    EXPECT_EQ(result.imported, 4);
    EXPECT_EQ(result.refused, 1);
    EXPECT_EQ(result.firstRefused.first().line, 5);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM urls WHERE url LIKE '%' || char(13) || '%'")).toInt(), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT status FROM urls")), QStringList{QStringLiteral("New")});

    const platform::Date second(2024, 2, 3, 4, 5, 6);
    result = importText(*m_db, path, second);
    EXPECT_EQ(urls().size(), 4);
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT status FROM urls")), QStringList{QStringLiteral("Existing")});
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT dateChecked FROM urls")), QStringList{second.SQLDateTime()});
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM history WHERE urlid=1")).toInt(), 2);
}

TEST_F(UrlImport, TextLeavesAScannedUrlAloneWhileNoDuplicateLinksIsOn)
{
    addUrl({{QStringLiteral("url"), QStringLiteral("http://scanned.example/")}, {QStringLiteral("seName"), QStringLiteral("Google")}});
    const QString path = write(QStringLiteral("list.txt"), "http://scanned.example/\n");
    ImportResult result = importText(*m_db, path, platform::Date(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(result.imported, 0);
    EXPECT_EQ(result.keptAsScanned, 1);
    EXPECT_EQ(urls().size(), 1);
    EXPECT_TRUE(importMessage(result).explanation.contains(QStringLiteral("already found by a search engine")));

    Preferences::setBooleanValue(QLatin1String(PreferenceKeys::kNoDuplicateLinks), false);
    result = importText(*m_db, path, platform::Date(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(result.imported, 1);
    EXPECT_EQ(urls().size(), 2);
}

TEST_F(UrlImport, TextRefusesNulInvalidUtf8AndBinaryAndNamesTheFirstTwenty)
{
    QByteArray bytes("http://ok.example/\nhttp://nul.example/");
    bytes.append('\0');
    bytes.append("x\nhttp://bad.example/\xC3\x28\n");
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 37) % 256));
    const QString path = write(QStringLiteral("mixed.txt"), bytes + binary);
    const ImportResult result = importText(*m_db, path, platform::Date(2024, 1, 2, 3, 4, 5));
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(urls(), QStringList{QStringLiteral("http://ok.example/")});
    EXPECT_GT(result.refused, 20);
    ASSERT_EQ(result.firstRefused.size(), kNamedRefusals);
    EXPECT_EQ(result.firstRefused.at(0).line, 2);
    EXPECT_EQ(result.firstRefused.at(0).reason, QStringLiteral("holds a NUL character"));
    EXPECT_EQ(result.firstRefused.at(1).line, 3);
    EXPECT_EQ(result.firstRefused.at(1).reason, QStringLiteral("not UTF-8 text"));

    const ImportMessage message = importMessage(result);
    EXPECT_EQ(message.headline, QStringLiteral("1 URL imported"));
    EXPECT_TRUE(message.explanation.startsWith(QString::number(result.refused) + QStringLiteral(" lines refused.")));
    EXPECT_TRUE(message.explanation.contains(QStringLiteral("The first 20:")));
    EXPECT_TRUE(message.explanation.contains(QStringLiteral("Line 2: holds a NUL character")));
    EXPECT_EQ(message.explanation.count(QStringLiteral("\nLine ")), 20);
}

TEST_F(UrlImport, TextOfAMillionLinesIsStreamed)
{
    const QString path = m_dir.filePath(QStringLiteral("million.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block;
        for (int i = 1; i <= 1000000; ++i) {
            block += i % 10000 == 0 ? QByteArray("http://host.example/") + QByteArray::number(i) : QByteArray("line");
            block += '\n';
            if (block.size() > 1 << 20) {
                file.write(block);
                block.clear();
            }
        }
        file.write(block);
    }
    const ImportResult result = importText(*m_db, path, platform::Date(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(result.imported, 100);
    EXPECT_EQ(result.refused, 1000000 - 100);
    EXPECT_EQ(result.firstRefused.size(), kNamedRefusals);
    EXPECT_EQ(urls().last(), QStringLiteral("http://host.example/1000000"));
    QFile::remove(path);

    // A CR LF split by the reader's 1 MiB block is one line end; an over-long line is refused unread.
    const QString split = write(QStringLiteral("split.txt"),
                                QByteArray(1024 * 1024 - 1, 'a') + "\r\nbad\r\nhttp://split.example/");
    const ImportResult second = importText(*m_db, split, platform::Date(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(second.imported, 1);
    ASSERT_EQ(second.firstRefused.size(), 2);
    EXPECT_EQ(second.firstRefused.at(0).line, 1);
    EXPECT_TRUE(second.firstRefused.at(0).reason.startsWith(QStringLiteral("longer than")));
    EXPECT_EQ(second.firstRefused.at(1).line, 2);
}

TEST_F(UrlImport, FailureMidImportTakesBackOnlyTheImportsRows)
{
    addUrl({{QStringLiteral("url"), QStringLiteral("http://committed.example/")}});
    m_db->CommitDB();
    const QString before = dump();
    // Work of the window that is not committed yet must survive the import's failure.
    addUrl({{QStringLiteral("url"), QStringLiteral("http://pending.example/")}});
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON urls WHEN NEW.url LIKE '%fail%' BEGIN SELECT RAISE(ABORT, 'disk said no'); END")));

    const QString path = write(QStringLiteral("list.txt"), "http://one.example/\nhttp://two.example/\nhttp://fail.example/\nhttp://four.example/\n");
    ImportResult result = importText(*m_db, path, platform::Date(2024, 1, 2, 3, 4, 5));
    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("disk said no"))) << result.error.toStdString();
    EXPECT_EQ(urls(), (QStringList{"http://committed.example/", "http://pending.example/"}));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM history")).toInt(), 0);
    const ImportMessage message = importMessage(result);
    EXPECT_TRUE(message.explanation.contains(QStringLiteral("Nothing of the file was imported.")));
    EXPECT_TRUE(m_asked.empty()) << "one message, the caller's; no box of the database's own";

    result = csv("http://one.example/\nhttp://fail.example/\n", urlOnField1);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(urls(), (QStringList{"http://committed.example/", "http://pending.example/"}));

    m_db->RollBackDB();
    EXPECT_EQ(dump(), before);
}

TEST_F(UrlImport, WritesFailingMidImportLeaveTheProjectFileAsItWas)
{
    addUrl({{QStringLiteral("url"), QStringLiteral("http://committed.example/")}});
    m_db->CommitDB();
    // The project again, on a file system whose writes fail once the import has begun.
    m_db.reset();
    FaultyVfs vfs;
    m_db = std::make_unique<DBAnalyze>();
    m_db->NewDB(QStringLiteral("spy.orvp"), platform::FolderItem(m_dir.path()));
    ASSERT_EQ(m_db->LastErrorCode(), 0);
    m_db->CommitDB();
    const QString before = dump();
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("PRAGMA cache_size=10")));
    QByteArray lines;
    for (int i = 0; i < 5000; ++i)
        lines += "http://many" + QByteArray::number(i) + ".example/a-longer-path-so-that-pages-fill-up\n";
    const QString path = write(QStringLiteral("many.txt"), lines);
    vfs.failWrites(-1, 20); // the journal and the first spilled pages go through
    const ImportResult result = importText(*m_db, path, platform::Date(2024, 1, 2, 3, 4, 5));
    vfs.failWrites(0);
    EXPECT_GT(vfs.failedWrites(), 0);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.imported, 0);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_TRUE(importMessage(result).explanation.endsWith(QStringLiteral("Nothing of the file was imported.")));
    m_db->RollBackDB();
    m_db.reset();
    EXPECT_EQ(dump(), before);
}
