#include "SpyReport.h"

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <platform/RecordSet.h>
#include <platform/text.h>
#include <spy/filters/SpyQuery.h>

#include <algorithm>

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

// The page's lines, one at a time, to a sink: a list for callers that look at lines, or the joined
// text itself, which saves a list of a million lines on a large report.
template <typename Sink>
void buildPage(DBAnalyze *db, const QList<Section> &sections, const QString &styleSheet, const QDate &today, Sink &&put)
{
    static const QString html = QStringLiteral("<html>"), head = QStringLiteral("<head>"), style = QStringLiteral("<style>"),
                         styleEnd = QStringLiteral("</style>"), headEnd = QStringLiteral("</head>"), body = QStringLiteral("<body>"),
                         h1 = QStringLiteral("<h1>"), h1End = QStringLiteral("</h1>"),
                         table = QStringLiteral("<table width='100' cellspacing='0' cellpadding='5'>"),
                         tableEnd = QStringLiteral("</table>"), th = QStringLiteral("<th nowrap='nowrap'>"),
                         thEnd = QStringLiteral("</th>"), td1 = QStringLiteral("<td class='row1'>"),
                         td2 = QStringLiteral("<td class='row2'>"), tdEnd = QStringLiteral("</td>"), tr = QStringLiteral("<tr>"),
                         trEnd = QStringLiteral("</tr>"), bodyEnd = QStringLiteral("</body>"), htmlEnd = QStringLiteral("</html>");
    put(html);
    put(head);
    put(style);
    put(EscapeStyleSheet(styleSheet));
    put(styleEnd);
    put(headEnd);
    put(body);
    qint64 stripe = 0;
    for (const Section &section : sections) {
        // A section without a condition has nothing to select: the editor never makes one.
        if (!db || !section.filter || section.filter->SQL.isEmpty())
            continue;
        const SpyQuery query(section.filter.get(), today);
        std::unique_ptr<platform::RecordSet> rs = SpyQuery::run(*db, query.section(section.filter->myColumns));
        if (!rs || rs->RecordCount() == 0)
            continue;
        put(h1);
        put(EscapeHTML(section.title));
        put(h1End);
        put(table);
        put(tr);
        const int fields = rs->FieldCount();
        for (int f = 1; f <= fields; ++f) {
            put(th);
            put(EscapeHTML(mSPY::GetColumnHeaderForDBHeader(rs->IdxField(f).Name())));
            put(thEnd);
        }
        put(trEnd);
        // The first column numbers the section's rows as they stand, from 1: the page id it selects
        // follows the import, not the order the rows come in.
        qint64 number = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            ++stripe;
            const QString &cell = (stripe % 2) ? td1 : td2;
            put(tr);
            put(cell);
            put(QString::number(++number));
            put(tdEnd);
            for (int f = 2; f <= fields; ++f) {
                put(cell);
                put(EscapeHTML(rs->IdxField(f).StringValue()));
                put(tdEnd);
            }
            put(trEnd);
        }
        put(tableEnd);
    }
    put(bodyEnd);
    put(htmlEnd);
}

} // namespace

QStringList BuildLines(DBAnalyze *db, const QList<Section> &sections, const QString &styleSheet, const QDate &today)
{
    QStringList lines;
    buildPage(db, sections, styleSheet, today, [&lines](const QString &line) { lines << line; });
    return lines;
}

QString BuildPage(DBAnalyze *db, const QList<Section> &sections, const QString &styleSheet, const QDate &today)
{
    const QString end = platform::EndOfLine();
    QString page;
    page.reserve(4096);
    bool first = true;
    buildPage(db, sections, styleSheet, today, [&](const QString &line) {
        if (!first)
            page += end;
        first = false;
        if (page.capacity() - page.size() < line.size() + end.size())
            page.reserve(page.capacity() * 2 + line.size());
        page += line;
    });
    return page;
}

QString Join(const QStringList &lines)
{
    return lines.join(platform::EndOfLine());
}

} // namespace SpyReport
