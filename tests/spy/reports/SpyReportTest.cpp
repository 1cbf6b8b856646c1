// The report page as exact lines over a real spy project database.
#include <tests/spy/SpyProject.h>

#include <spy/reports/SpyReport.h>

#include <platform/RecordSet.h>
#include <platform/text.h>

#include <optional>
#include <vector>

namespace {

// The tests fill the project's urls table first and build afterwards, since a page shows what the
// table holds when it is built. Lines are compared one by one, so a difference points at one tag
// or value.
class SpyReportPage : public SpyProject
{
protected:
    // The column text is cut at commas only, so a name with spaces or semicolons in it stays one
    // entry of the list. The broken column list further down relies on that.
    static SpyReport::Section section(const QString &title, const QString &sql, const QString &columns)
    {
        auto filter = std::make_shared<FilterDetails>(title, true, columns.split(QLatin1Char(',')), sql);
        return {title, filter};
    }
    QStringList build(const QList<SpyReport::Section> &sections, const QString &style = QStringLiteral("b{}"))
    {
        // The day is fixed, so that no result depends on when the test runs.
        return SpyReport::BuildLines(m_db.get(), sections, style, QDate(2026, 12, 19));
    }
    static QStringList frame(const QString &style, const QStringList &body = {})
    {
        // The style text is one entry at index 3, however many carriage returns it holds. Seven
        // entries before the body and two after it make the nine lines of an empty page.
        return QStringList{QStringLiteral("<html>"), QStringLiteral("<head>"), QStringLiteral("<style>"), style,
                           QStringLiteral("</style>"), QStringLiteral("</head>"), QStringLiteral("<body>")}
               + body + QStringList{QStringLiteral("</body>"), QStringLiteral("</html>")};
    }
    // The cell classes of the page's data cells, one per row.
    static QStringList rowClasses(const QStringList &lines)
    {
        QStringList out;
        // Only the line straight after a <tr> is looked at, which gives one class per row however
        // many cells it has. Heading rows are passed over because their cells begin with <th. In
        // "<td class='row1'>" the class starts after 11 characters, so mid(11, 4) gives "row1".
        for (int i = 0; i + 1 < lines.size(); ++i)
            if (lines.at(i) == QLatin1String("<tr>") && lines.at(i + 1).startsWith(QLatin1String("<td")))
                out << lines.at(i + 1).mid(11, 4);
        return out;
    }
};

} // namespace

TEST(SpyReportStyle, DefaultStyleSheetIs278BytesIn22CarriageReturnLines)
{
    const QString style = SpyReport::DefaultStyleSheet();
    EXPECT_EQ(style.toUtf8().size(), 278);
    // 22 pieces mean 21 carriage returns. The last piece is two spaces and not empty, so the text
    // does not end with a carriage return.
    const QStringList lines = style.split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines.first(), QStringLiteral("body {"));
    EXPECT_EQ(lines.at(4), QStringLiteral("  "));
    EXPECT_EQ(lines.at(13), QStringLiteral("background-color: #cddcf3;"));
    EXPECT_EQ(lines.last(), QStringLiteral("  "));
    EXPECT_FALSE(style.contains(QLatin1Char('\n')));
}

TEST_F(SpyReportPage, NoSectionOrNoMatchGivesTheNineLineFrame)
{
    const QString style = SpyReport::DefaultStyleSheet();
    EXPECT_EQ(build({}, style), frame(style));
    // BuildPage is called without a day here and must still give the same frame as BuildLines with
    // a fixed one.
    EXPECT_EQ(SpyReport::BuildPage(m_db.get(), {}, style), SpyReport::Join(frame(style)));
    // Rank 1 fails the condition "> 4", so the section runs and finds nothing. It must then add
    // neither heading nor empty table, just like a page with no section at all.
    addUrl({{QStringLiteral("url"), QStringLiteral("http://a.example/")}, {QStringLiteral("pageRank"), 1}});
    const QStringList lines = build({section(QStringLiteral("Strong"), QStringLiteral("pageRank  > 4"), QStringLiteral("url"))}, style);
    EXPECT_EQ(lines.size(), 9);
    EXPECT_EQ(lines, frame(style));
    // Join puts a line end between lines and none after the last, so nine lines hold eight. The
    // carriage returns inside the style sheet do not count as line ends.
    EXPECT_EQ(SpyReport::Join(lines).count(platform::EndOfLine()), 8);
}

TEST_F(SpyReportPage, TwoSectionsGiveExactTablesWithStripesRunningOn)
{
    addUrl({{QStringLiteral("url"), QStringLiteral("http://a.example/")}, {QStringLiteral("pageRank"), 5}});
    addUrl({{QStringLiteral("url"), QStringLiteral("http://b.example/")}, {QStringLiteral("pageRank"), 6}});
    addUrl({{QStringLiteral("url"), QStringLiteral("http://c.example/")}, {QStringLiteral("pageRank"), 7}});
    addUrl({{QStringLiteral("url"), QStringLiteral("http://d.example/")}, {QStringLiteral("pageRank"), 1}});
    // Ranks 5, 6 and 7 match the first section, 6 and 7 the last, and nothing matches the middle
    // one. The link with rank 1 stands in no table.
    const QStringList lines = build({
        section(QStringLiteral("Strong"), QStringLiteral("pageRank  > 4"), QStringLiteral("url,pageRank")),
        section(QStringLiteral("None"), QStringLiteral("pageRank  > 100"), QStringLiteral("url")),
        section(QStringLiteral("Top two"), QStringLiteral("pageRank  > 5"), QStringLiteral("url")),
    });
    // Every cell takes three lines: opening tag, value, closing tag. The class is the same for all
    // cells of a row, and the first value is the row's number.
    auto row = [](const char *cls, const QStringList &values) {
        QStringList out{QStringLiteral("<tr>")};
        for (const QString &v : values)
            out << QStringLiteral("<td class='%1'>").arg(QLatin1String(cls)) << v << QStringLiteral("</td>");
        return out << QStringLiteral("</tr>");
    };
    // The first heading is empty because it stands over the row numbers. The others are the
    // display names of the columns, such as "URL PageRank" for pageRank.
    auto head = [](const QStringList &headings) {
        QStringList out{QStringLiteral("<table width='100' cellspacing='0' cellpadding='5'>"), QStringLiteral("<tr>")};
        for (const QString &h : headings)
            out << QStringLiteral("<th nowrap='nowrap'>") << h << QStringLiteral("</th>");
        return out << QStringLiteral("</tr>");
    };
    // Each table numbers its rows from 1.
    QStringList body{QStringLiteral("<h1>"), QStringLiteral("Strong"), QStringLiteral("</h1>")};
    body << head({QString(), QStringLiteral("URL"), QStringLiteral("URL PageRank")})
         << row("row1", {QStringLiteral("1"), QStringLiteral("http://a.example/"), QStringLiteral("5")})
         << row("row2", {QStringLiteral("2"), QStringLiteral("http://b.example/"), QStringLiteral("6")})
         << row("row1", {QStringLiteral("3"), QStringLiteral("http://c.example/"), QStringLiteral("7")}) << QStringLiteral("</table>");
    body << QStringLiteral("<h1>") << QStringLiteral("Top two") << QStringLiteral("</h1>");
    // Numbers start again at 1 but stripes do not: the first table ended on its third row with
    // row1, so this one begins with row2.
    body << head({QString(), QStringLiteral("URL")}) << row("row2", {QStringLiteral("1"), QStringLiteral("http://b.example/")})
         << row("row1", {QStringLiteral("2"), QStringLiteral("http://c.example/")}) << QStringLiteral("</table>");
    EXPECT_EQ(lines, frame(QStringLiteral("b{}"), body));
    // The window's one-text build writes the same page.
    EXPECT_EQ(SpyReport::BuildPage(m_db.get(), {section(QStringLiteral("Strong"), QStringLiteral("pageRank  > 4"), QStringLiteral("url,pageRank")),
                                                section(QStringLiteral("Top two"), QStringLiteral("pageRank  > 5"), QStringLiteral("url"))},
                                   QStringLiteral("b{}"), QDate(2026, 12, 19)),
              SpyReport::Join(lines));
    // Three rows of the first table and two of the last alternate without a break, so the section
    // without matches between them has not moved the stripes.
    EXPECT_EQ(rowClasses(lines), (QStringList{QStringLiteral("row1"), QStringLiteral("row2"), QStringLiteral("row1"),
                                              QStringLiteral("row2"), QStringLiteral("row1")}));
}

// Six rows imported out of URL order come in URL order (the database reads them through its URL index):
// they are numbered 1 to 6 from the top, whatever their import order.
TEST_F(SpyReportPage, RowsAreNumberedAsTheyStand)
{
    for (const char *host : {"d", "b", "a", "f", "c", "e"})
        addUrl({{QStringLiteral("url"), QStringLiteral("http://%1.example/").arg(QLatin1String(host))}, {QStringLiteral("pageRank"), 5}});
    const QStringList lines = build({section(QStringLiteral("By URL"), QStringLiteral("url  LIKE '%example%'"), QStringLiteral("url"))});
    QStringList numbers, urls;
    for (qsizetype i = 0; i + 4 < lines.size(); ++i)
        if (lines.at(i) == QLatin1String("<tr>") && lines.at(i + 1).startsWith(QLatin1String("<td"))) {
            numbers << lines.at(i + 2);
            urls << lines.at(i + 5).mid(7, 1);
        }
    EXPECT_EQ(urls.join(QString()), QStringLiteral("abcdef"));
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                    QStringLiteral("5"), QStringLiteral("6")}));
}

TEST_F(SpyReportPage, NullGivesAnEmptyCellLine)
{
    addUrl({{QStringLiteral("url"), QStringLiteral("http://a.example/")}, {QStringLiteral("pageRank"), 5}});
    const QStringList lines = build({section(QStringLiteral("S"), QStringLiteral("pageRank  > 4"), QStringLiteral("title"))});
    // The row has two cells, its number and the title, so the last opening tag belongs to the
    // title. The assertion after it stops the test when no cell was written, as the index would
    // then be -1.
    const qsizetype at = lines.lastIndexOf(QStringLiteral("<td class='row1'>"));
    ASSERT_GT(at, 0);
    // The title was never set. Its cell still keeps its three lines, with an empty one in the
    // middle, so cells can be found by counting lines.
    EXPECT_EQ(lines.at(at + 1), QString());
    EXPECT_EQ(lines.at(at + 2), QStringLiteral("</td>"));
}

TEST_F(SpyReportPage, AFailingSectionIsLeftOutAndTheRestStays)
{
    addUrl({{QStringLiteral("url"), QStringLiteral("http://a.example/")}, {QStringLiteral("pageRank"), 5}});
    // A column list from a damaged template: the odd name stays one quoted identifier and fails alone.
    const QStringList lines = build({
        section(QStringLiteral("Broken"), QStringLiteral("pageRank  > 4"), QStringLiteral("url FROM urls; DROP TABLE urls; --")),
        section(QStringLiteral("Unknown column"), QStringLiteral("pageRank  > 4"), QStringLiteral("nosuchcolumn")),
        section(QStringLiteral("Fine"), QStringLiteral("pageRank  > 4"), QStringLiteral("url")),
    });
    EXPECT_FALSE(lines.contains(QStringLiteral("Broken")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Unknown column")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Fine")));
    // The link is still there, so nothing after the semicolon in the column name ran as a
    // statement of its own.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM urls")).toInt(), 1);
    EXPECT_FALSE(m_asked.empty()); // the database told the user about the failing statements
}

TEST_F(SpyReportPage, UsersTextsNeverAddMarkup)
{
    const QString hostile = QStringLiteral("</style><script>alert(1)</script><img src=x onerror=alert(2)> \"q\" 'a' & b");
    addUrl({{QStringLiteral("url"), QStringLiteral("http://a.example/")}, {QStringLiteral("title"), hostile},
            {QStringLiteral("pageRank"), 5}});
    // The same text goes in by all three ways open to a user: the section's title, a value from
    // the database and the style sheet.
    const QStringList lines =
        build({section(hostile, QStringLiteral("pageRank  > 4"), QStringLiteral("title"))}, QStringLiteral("b{} ") + hostile);
    // Inside <style> only "</" could end the element; everywhere else no "<" of a user's text is left.
    QStringList outside = lines;
    // The style line is taken out because it is escaped by another rule than the rest of the page.
    outside.removeAt(3);
    const QString page = SpyReport::Join(outside);
    EXPECT_FALSE(page.contains(QStringLiteral("<script")));
    EXPECT_FALSE(page.contains(QStringLiteral("<img")));
    // The counts with and without the style line are equal only if that line holds no "</" at all.
    EXPECT_EQ(SpyReport::Join(lines).count(QStringLiteral("</")), page.count(QStringLiteral("</")));
    const QString escaped = QStringLiteral("&lt;/style&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;img src=x onerror=alert(2)&gt; "
                                           "&quot;q&quot; &#39;a&#39; &amp; b");
    EXPECT_EQ(lines.count(escaped), 2); // the title and the value
    // Within the style element just the "</" is changed, to "<\/". Quotes, ampersands and opening
    // tags stay as typed, since a browser reads this element as plain text up to its closing tag.
    EXPECT_EQ(lines.at(3), QStringLiteral("b{} <\\/style><script>alert(1)<\\/script><img src=x onerror=alert(2)> \"q\" 'a' & b"));
}

// The window puts its page together from tables read on another thread: for the same rows it is the text BuildPage
// writes, stripes running on across tables, escaping, empty values and sections that add nothing included.
TEST_F(SpyReportPage, TablesReadElsewhereGiveTheTextBuildPageWrites)
{
    const QString hostile = QStringLiteral("</td><b>\"q\" 'a' & b");
    addUrl({{QStringLiteral("url"), QStringLiteral("http://a.example/")}, {QStringLiteral("title"), hostile}, {QStringLiteral("pageRank"), 5}});
    addUrl({{QStringLiteral("url"), QStringLiteral("http://b.example/")}, {QStringLiteral("pageRank"), 6}});
    addUrl({{QStringLiteral("url"), QStringLiteral("http://c.example/")}, {QStringLiteral("pageRank"), 7}});
    // One section of each kind: a title that needs escaping, no match, no filter at all, a column
    // that does not exist, and a column (country) whose values were never set.
    const QList<SpyReport::Section> sections{
        section(hostile, QStringLiteral("pageRank  > 4"), QStringLiteral("url,title,pageRank")),
        section(QStringLiteral("None"), QStringLiteral("pageRank  > 100"), QStringLiteral("url")),
        {QStringLiteral("No condition"), nullptr},
        section(QStringLiteral("Unknown column"), QStringLiteral("pageRank  > 4"), QStringLiteral("nosuchcolumn")),
        section(QStringLiteral("Top two"), QStringLiteral("pageRank  > 5"), QStringLiteral("url,country")),
    };
    const QDate today(2026, 12, 19);
    std::vector<SpyReport::Table> tables;
    for (const SpyReport::Section &s : sections) {
        // The empty table is added before anything can fail, so tables.at(i) belongs to
        // sections.at(i) even when a section has no statement or its statement does not run.
        tables.emplace_back();
        if (const std::optional<SpyQuery::Statement> statement = SpyReport::sectionStatement(s, today))
            if (std::unique_ptr<platform::RecordSet> rs = SpyQuery::run(*m_db, *statement))
                tables.back() = SpyReport::ReadTable(s.title, *rs);
    }
    EXPECT_FALSE(SpyReport::sectionStatement(sections.at(2), today));
    EXPECT_EQ(tables.at(0).rows, 3);
    const QString page = SpyReport::PageOf(QStringLiteral("b{} </style>"), tables);
    EXPECT_EQ(page, SpyReport::BuildPage(m_db.get(), sections, QStringLiteral("b{} </style>"), today));
    // Only the first and the last section have rows. The three between them leave no heading
    // behind.
    EXPECT_EQ(page.count(QStringLiteral("<h1>")), 2);
    // The stripe runs on: the second row of the first table (4 cells) and the first of the last (3 cells).
    EXPECT_EQ(page.count(QStringLiteral("class='row2'")), 4 + 3);
}
