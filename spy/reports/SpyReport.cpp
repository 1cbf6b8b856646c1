#include "SpyReport.h"

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <platform/RecordSet.h>
#include <platform/text.h>
#include <spy/filters/SpyQuery.h>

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

QStringList BuildLines(DBAnalyze *db, const QList<Section> &sections, const QString &styleSheet, const QDate &today)
{
    QStringList lines;
    lines << QStringLiteral("<html>") << QStringLiteral("<head>") << QStringLiteral("<style>")
          << EscapeStyleSheet(styleSheet) << QStringLiteral("</style>") << QStringLiteral("</head>")
          << QStringLiteral("<body>");
    const QString td1 = QStringLiteral("<td class='row1'>");
    const QString td2 = QStringLiteral("<td class='row2'>");
    const QString tdEnd = QStringLiteral("</td>");
    const QString trStart = QStringLiteral("<tr>");
    const QString trEnd = QStringLiteral("</tr>");
    qint64 stripe = 0;
    for (const Section &section : sections) {
        // A section without a condition has nothing to select: the editor never makes one.
        if (!db || !section.filter || section.filter->SQL.isEmpty())
            continue;
        const SpyQuery query(section.filter.get(), today);
        std::unique_ptr<platform::RecordSet> rs = SpyQuery::run(*db, query.section(section.filter->myColumns));
        if (!rs || rs->RecordCount() == 0)
            continue;
        lines << QStringLiteral("<h1>") << EscapeHTML(section.title) << QStringLiteral("</h1>");
        lines << QStringLiteral("<table width='100' cellspacing='0' cellpadding='5'>") << trStart;
        const int fields = rs->FieldCount();
        for (int f = 1; f <= fields; ++f)
            lines << QStringLiteral("<th nowrap='nowrap'>")
                  << EscapeHTML(mSPY::GetColumnHeaderForDBHeader(rs->IdxField(f).Name())) << QStringLiteral("</th>");
        lines << trEnd;
        lines.reserve(lines.size() + qsizetype(rs->RecordCount()) * (2 + 3 * fields) + 2);
        for (; !rs->Eof(); rs->MoveNext()) {
            ++stripe;
            const QString &cell = (stripe % 2) ? td1 : td2;
            lines << trStart;
            for (int f = 1; f <= fields; ++f)
                lines << cell << EscapeHTML(rs->IdxField(f).StringValue()) << tdEnd;
            lines << trEnd;
        }
        lines << QStringLiteral("</table>");
    }
    lines << QStringLiteral("</body>") << QStringLiteral("</html>");
    return lines;
}

QString Join(const QStringList &lines)
{
    return lines.join(platform::EndOfLine());
}

} // namespace SpyReport
