#include <spy/transfer/ResultsExport.h>

#include <tests/support/SmallDisk.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace spytransfer;

namespace {

// Cells that trip writers: quotes, commas, line ends, non-ASCII, markup, a control character.
ExportTable awkwardTable()
{
    ExportTable table;
    table.headings = {QStringLiteral("URL"), QStringLiteral("URL PageRank"), QStringLiteral("Google+ Count"),
                      QStringLiteral("Anchor Text")};
    table.rows << QStringList{QStringLiteral("http://a.example/?q=1&r=2"), QStringLiteral("4"), QStringLiteral("1234567"),
                              QStringLiteral("say \"hi\", then <go>")};
    table.rows << QStringList{QStringLiteral("https://b.example/caf\u00e9"), QStringLiteral(""), QStringLiteral("0"),
                              QStringLiteral("two\r\nlines\tand tab\u0001")};
    return table;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray golden(const char *name)
{
    return readAll(QStringLiteral(ORVANTA_SOURCE_DIR "/tests/spy/transfer/golden/") + QLatin1String(name));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(ResultsExport, WritersMatchTheGoldenFiles)
{
    const ExportTable table = awkwardTable();
    EXPECT_EQ(toXML(table), golden("results.xml"));
    EXPECT_EQ(toCSV(table), golden("results.csv"));
    EXPECT_EQ(toTSV(table), golden("results.tsv"));
}

TEST(ResultsExport, EmptyListGivesHeadingsOnly)
{
    ExportTable table;
    table.headings = {QStringLiteral("URL"), QStringLiteral("Title")};
    EXPECT_EQ(toCSV(table), QByteArray("\"URL\",\"Title\"\r\n"));
    EXPECT_EQ(toTSV(table), QByteArray("URL\tTitle\n"));
    const QByteArray xml = toXML(table);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_TRUE(xml.contains("<header>URL</header>"));
    EXPECT_FALSE(xml.contains("<result>"));
}

TEST(ResultsExport, ElementNamesAreValid)
{
    const std::pair<const char *, const char *> cases[] = {
        {"URL PageRank", "urlpagerank"}, {"E-mail", "e-mail"}, {"Google+ Count", "google_count"},
        {"1st Seen", "_1stseen"}, {"XML Sitemap", "xmlsitemap"}, {"", "_"}};
    for (const auto &[heading, name] : cases)
        EXPECT_EQ(elementName(QString::fromUtf8(heading)), QByteArray(name)) << heading;
}

TEST(ResultsExport, CellsASpreadsheetWouldRunAsFormulasStayText)
{
    struct Case
    {
        QString cell;
        QString csv; // the cell as written, quoted
        QString tsv;
    };
    const Case cases[] = {
        {QStringLiteral("=HYPERLINK(\"http://evil\")"), QStringLiteral("\"'=HYPERLINK(\"\"http://evil\"\")\""),
         QStringLiteral("'=HYPERLINK(\"http://evil\")")},
        {QStringLiteral("+1+2"), QStringLiteral("\"'+1+2\""), QStringLiteral("'+1+2")},
        {QStringLiteral("-2+3"), QStringLiteral("\"'-2+3\""), QStringLiteral("'-2+3")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("\"'@SUM(A1)\""), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("\t=1"), QStringLiteral("\"'\t=1\""), QStringLiteral("' =1")},
        {QStringLiteral("\r=1"), QStringLiteral("\"'\r=1\""), QStringLiteral("' =1")},
        {QStringLiteral("\"=1+1\""), QStringLiteral("\"\"\"=1+1\"\"\""), QStringLiteral("'\"=1+1\"")},
        {QStringLiteral("\"@SUM(A1)\""), QStringLiteral("\"\"\"@SUM(A1)\"\"\""), QStringLiteral("'\"@SUM(A1)\"")},
        {QStringLiteral("a=1"), QStringLiteral("\"a=1\""), QStringLiteral("a=1")},
        {QStringLiteral(" =1"), QStringLiteral("\" =1\""), QStringLiteral(" =1")},
        {QString(), QStringLiteral("\"\""), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell.toStdString());
        ExportTable table;
        table.headings = {QStringLiteral("URL")};
        table.rows << QStringList{c.cell};
        EXPECT_EQ(toCSV(table), (QStringLiteral("\"URL\"\r\n") + c.csv + QStringLiteral("\r\n")).toUtf8());
        EXPECT_EQ(toTSV(table), (QStringLiteral("URL\n") + c.tsv + QStringLiteral("\n")).toUtf8());
    }
}

TEST(ResultsExport, CsvReadsBackAndXmlIsWellFormed)
{
    QTemporaryDir dir;
    const ExportTable table = awkwardTable();
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    const QString xml = dir.filePath(QStringLiteral("out.xml"));
    ASSERT_TRUE(saveExport(csv, toCSV(table)).isEmpty());
    ASSERT_TRUE(saveExport(xml, toXML(table)).isEmpty());

    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys; json.dump(list(csv.reader(open(sys.argv[1], newline='', "
                                 "encoding='utf-8'))), sys.stdout)"),
                  csv});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    ASSERT_EQ(rows.size(), table.rows.size() + 1);
    EXPECT_EQ(rows.at(0), table.headings);
    for (qsizetype r = 0; r < table.rows.size(); ++r)
        EXPECT_EQ(rows.at(r + 1), table.rows.at(r));

    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xml});
    ASSERT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}

TEST(ResultsExport, FailedWriteLeavesTheOldFileAndNamesTheReason)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Website Backlinks.csv"));
    const QByteArray old("old contents\n");
    ASSERT_TRUE(writeFile(target, old));

    // A replacement succeeds and leaves nothing beside the file.
    EXPECT_TRUE(saveExport(target, "new\n").isEmpty());
    EXPECT_EQ(readAll(target), QByteArray("new\n"));
    ASSERT_TRUE(writeFile(target, old));

    // The file size limit is hit half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const QString error = saveExport(target, QByteArray(1024 * 1024, 'x'));
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(target), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Website Backlinks.csv")});
    EXPECT_TRUE(exportFailureHeadline(target).contains(QStringLiteral("\"Website Backlinks.csv\"")));

    // A folder that is not there.
    EXPECT_FALSE(saveExport(dir.filePath(QStringLiteral("missing/out.csv")), "x").isEmpty());
}

TEST(ResultsExport, AFullDiskSaysTheDiskIsFullAndKeepsTheOldExport)
{
    SmallDisk disk(128 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    const QString target = disk.filePath(QStringLiteral("Website Backlinks.csv"));
    const QByteArray old("old contents\n");
    ASSERT_TRUE(writeFile(target, old));
    disk.fillLeaving(8 * 1024);
    // Small enough that a buffered writer would hold it all until its last flush.
    const QString error = saveExport(target, QByteArray(12 * 1024, 'x'));
    EXPECT_EQ(error, QStringLiteral("Could not write %1: the disk is full").arg(target));
    EXPECT_EQ(readAll(target), old);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("Website Backlinks.csv"), QStringLiteral("filler")}));
}
