#include "SpyReport.h"

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <platform/RecordSet.h>
#include <platform/text.h>
#include <spy/filters/SpyQuery.h>

#include <algorithm>
#include <utility>

namespace SpyReport {

QString DefaultStyleSheet()
{
    static const char *const lines[] = {
        "body {", "font-family:Arial;", "font-size:11px;", "}", "  ", "  ",
        "th {text-align:left;", "background-color: #0000ff;", "color: #ffffff;", "font-size:12px;", "}", "  ",
        ".row1 {text-align:left;", "background-color: #cddcf3;", "color: #000000;", "}", "  ",
        ".row2 {text-align:left;", "background-color: #e8effa;", "color: #000000;", "}", "  ",
    };
    QStringList out;
    for (const char *line : lines)
        out << QString::fromLatin1(line);
    return out.join(QLatin1Char('\r'));
}

QString EscapeHTML(const QString &text)
{
    // Most values hold nothing to escape: they are passed on as they are, without a copy.
    const auto special = [](QChar c) {
        const char16_t u = c.unicode();
        return u == '&' || u == '<' || u == '>' || u == '"' || u == '\'';
    };
    if (std::none_of(text.cbegin(), text.cend(), special))
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString EscapeStyleSheet(const QString &text)
{
    QString out = text;
    return out.replace(QLatin1String("</"), QLatin1String("<\\/"));
}

namespace {

const QString &tag(int which)
{
    static const QString tags[] = {
        QStringLiteral("<html>"), QStringLiteral("<head>"), QStringLiteral("<style>"), QStringLiteral("</style>"),
        QStringLiteral("</head>"), QStringLiteral("<body>"), QStringLiteral("<h1>"), QStringLiteral("</h1>"),
        QStringLiteral("<table width='100' cellspacing='0' cellpadding='5'>"), QStringLiteral("</table>"),
        QStringLiteral("<th nowrap='nowrap'>"), QStringLiteral("</th>"), QStringLiteral("<td class='row1'>"),
        QStringLiteral("<td class='row2'>"), QStringLiteral("</td>"), QStringLiteral("<tr>"), QStringLiteral("</tr>"),
        QStringLiteral("</body>"), QStringLiteral("</html>"),
    };
    return tags[which];
}
enum Tag { Html, Head, Style, StyleEnd, HeadEnd, Body, H1, H1End, TableTag, TableEnd, Th, ThEnd, Td1, Td2, TdEnd, Tr, TrEnd,
           BodyEnd, HtmlEnd };

template <typename Sink>
void putHead(const QString &styleSheet, Sink &put)
{
    for (const Tag t : {Html, Head, Style})
        put(tag(t));
    put(EscapeStyleSheet(styleSheet));
    for (const Tag t : {StyleEnd, HeadEnd, Body})
        put(tag(t));
}

template <typename Sink>
void putFoot(Sink &put)
{
    put(tag(BodyEnd));
    put(tag(HtmlEnd));
}

// A section's rows straight from its record set: escaped as they are written.
class RecordRows
{
public:
    explicit RecordRows(platform::RecordSet &rs) : m_rs(rs) {}
    int fields() const { return m_rs.FieldCount(); }
    QString heading(int f) const { return EscapeHTML(mSPY::GetColumnHeaderForDBHeader(m_rs.IdxField(f).Name())); }
    bool atEnd() const { return m_rs.Eof(); }
    void next() { m_rs.MoveNext(); }
    QString cell(int f) const { return EscapeHTML(m_rs.IdxField(f).StringValue()); }

private:
    platform::RecordSet &m_rs;
};

// A section's rows as a table read earlier holds them (escaped already).
class TableRows
{
public:
    explicit TableRows(const Table &table) : m_table(table) {}
    int fields() const { return int(m_table.names.size()); }
    QString heading(int f) const { return EscapeHTML(mSPY::GetColumnHeaderForDBHeader(m_table.names.at(f - 1))); }
    bool atEnd() const { return m_row >= m_table.rows; }
    void next() { ++m_row; }
    const QString &cell(int f) const { return m_table.cells.at(m_row * (fields() - 1) + f - 2); }

private:
    const Table &m_table;
    qint64 m_row = 0;
};

// One section's heading and table. The stripe class (row1, row2) runs on across all tables of the page.
template <typename Rows, typename Sink>
void putSection(const QString &escapedTitle, Rows &rows, qint64 &stripe, Sink &put)
{
    put(tag(H1));
    put(escapedTitle);
    put(tag(H1End));
    put(tag(TableTag));
    put(tag(Tr));
    const int fields = rows.fields();
    for (int f = 1; f <= fields; ++f) {
        put(tag(Th));
        put(rows.heading(f));
        put(tag(ThEnd));
    }
    put(tag(TrEnd));
    // The first column numbers the section's rows as they stand, from 1: the page id it selects
    // follows the import, not the order the rows come in.
    qint64 number = 0;
    for (; !rows.atEnd(); rows.next()) {
        ++stripe;
        const QString &cell = tag((stripe % 2) ? Td1 : Td2);
        put(tag(Tr));
        put(cell);
        put(QString::number(++number));
        put(tag(TdEnd));
        for (int f = 2; f <= fields; ++f) {
            put(cell);
            put(rows.cell(f));
            put(tag(TdEnd));
        }
        put(tag(TrEnd));
    }
    put(tag(TableEnd));
}

// The page's lines, one at a time, to a sink: a list for callers that look at lines, or the joined
// text itself, which saves a list of a million lines on a large report.
template <typename Sink>
void buildPage(DBAnalyze *db, const QList<Section> &sections, const QString &styleSheet, const QDate &today, Sink &&put)
{
    putHead(styleSheet, put);
    qint64 stripe = 0;
    for (const Section &section : sections) {
        if (!db)
            continue;
        const std::optional<SpyQuery::Statement> statement = sectionStatement(section, today);
        if (!statement)
            continue;
        std::unique_ptr<platform::RecordSet> rs = SpyQuery::run(*db, *statement);
        if (!rs || rs->RecordCount() == 0)
            continue;
        RecordRows rows(*rs);
        putSection(EscapeHTML(section.title), rows, stripe, put);
    }
    putFoot(put);
}

// Appends lines to one text with the platform line end between them, growing it by doubling.
class PageText
{
public:
    PageText() { m_page.reserve(4096); }
    void operator()(const QString &line)
    {
        if (!m_first)
            m_page += m_end;
        m_first = false;
        if (m_page.capacity() - m_page.size() < line.size() + m_end.size())
            m_page.reserve(m_page.capacity() * 2 + line.size());
        m_page += line;
    }
    QString take() { return std::move(m_page); }

private:
    const QString m_end = platform::EndOfLine();
    QString m_page;
    bool m_first = true;
};

} // namespace

QStringList BuildLines(DBAnalyze *db, const QList<Section> &sections, const QString &styleSheet, const QDate &today)
{
    QStringList lines;
    buildPage(db, sections, styleSheet, today, [&lines](const QString &line) { lines << line; });
    return lines;
}

QString BuildPage(DBAnalyze *db, const QList<Section> &sections, const QString &styleSheet, const QDate &today)
{
    PageText page;
    buildPage(db, sections, styleSheet, today, page);
    return page.take();
}

std::optional<SpyQuery::Statement> sectionStatement(const Section &section, const QDate &today)
{
    // A section without a condition has nothing to select: the editor never makes one. A damaged one never runs.
    if (!section.filter || section.filter->SQL.isEmpty())
        return std::nullopt;
    const SpyQuery query(section.filter.get(), today);
    SpyQuery::Statement statement = query.section(section.filter->myColumns);
    if (!statement.runnable)
        return std::nullopt;
    return statement;
}

Table ReadTable(const QString &title, platform::RecordSet &rs)
{
    Table table;
    table.title = EscapeHTML(title);
    if (rs.RecordCount() == 0)
        return table;
    RecordRows rows(rs);
    const int fields = rows.fields();
    for (int f = 1; f <= fields; ++f)
        table.names << rs.IdxField(f).Name();
    if (fields > 1)
        table.cells.reserve(qsizetype(rs.RecordCount()) * (fields - 1));
    for (; !rows.atEnd(); rows.next()) {
        ++table.rows;
        for (int f = 2; f <= fields; ++f)
            table.cells << rows.cell(f);
    }
    return table;
}

QString PageOf(const QString &styleSheet, const std::vector<Table> &tables)
{
    PageText page;
    putHead(styleSheet, page);
    qint64 stripe = 0;
    for (const Table &table : tables) {
        if (table.rows == 0)
            continue;
        TableRows rows(table);
        putSection(table.title, rows, stripe, page);
    }
    putFoot(page);
    return page.take();
}

QString Join(const QStringList &lines)
{
    return lines.join(platform::EndOfLine());
}

} // namespace SpyReport
