/*
 * Runs a counting query for one column and fills a two-column list with the values and their
 * counts, then sorts and paints that list. Analyze does it in one go on the caller's thread;
 * AnalysisStatement, ReadCounts and ShowCounts are the same work split up, to be called in that
 * order. ShowCounts leaves behind the total and the widest count text, from which CellTextPaint
 * later works out shares and bars. Heading 0 also acts as state: sorting and the selection read
 * the analysed column back from it.
 */
#include "cLSTAnalyze.h"

#include <QFontMetricsF>

#include <spy/filters/SpyQuery.h>

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <foundation/StringFunctions.h>
#include <platform/Fonts.h>
#include <platform/RecordSet.h>

#include <QFontMetricsF>

#include <cmath>

cLSTAnalyze::cLSTAnalyze(QWidget *parent) : MegaListbox(parent)
{
    setColumnCount(2);
    setHasHeading(true);
    setHeading(0, QStringLiteral("Data"));
    setHeading(1, QStringLiteral("Amount"));
    setSelectionType(1);
    // The list asks CompareRows only while an owner's handler is set; the override decides first.
    onCompareRows = [](int, int, int, int &) { return false; };
}

DBAnalyze *cLSTAnalyze::GetDB()
{
    return onGetDB ? onGetDB() : nullptr;
}

void cLSTAnalyze::FinishedAnalysis()
{
    if (onFinishedAnalysis)
        onFinishedAnalysis();
}

// The width limits are computed from the list's width at opening: a list 300 wide lets column 0
// range from 60 to 225.
void cLSTAnalyze::Open()
{
    MegaListbox::Open();
    setColumnWidths(QStringLiteral("60%,40%"));
    setMinWidthActual(0, Width() / 5);
    setMaxWidthActual(0, Width() * 3 / 4);
    setMinWidthActual(1, 75);
}

void cLSTAnalyze::Clear()
{
    m_total = 0;
    m_maxTextWidth = 0;
    DeleteAllRows();
    FinishedAnalysis();
}

// Without a database it returns true and leaves rows and CurrentColumn as they were. A missing
// record set counts as failure only if the statement was runnable and had SQL.
bool cLSTAnalyze::Analyze(const QString &heading, const SpyQuery &query)
{
    DBAnalyze *db = GetDB();
    if (!db)
        return true;
    m_total = 0;
    m_maxTextWidth = 0;
    const SpyQuery::Statement statement = AnalysisStatement(heading, query);
    std::unique_ptr<platform::RecordSet> rs = SpyQuery::run(*db, statement);
    DeleteAllRows();
    if (!rs)
        return !statement.runnable || statement.sql.isEmpty();
    ShowCounts(mSPY::GetDBHeaderForColumnHeader(CurrentColumn), ReadCounts(*rs));
    return true;
}

SpyQuery::Statement cLSTAnalyze::AnalysisStatement(const QString &heading, const SpyQuery &query)
{
    if (!heading.isEmpty()) // an empty heading counts the last column again
        CurrentColumn = heading;
    return query.analysis(mSPY::GetDBHeaderForColumnHeader(CurrentColumn));
}

// Copies each row into plain values, so the counts no longer need the record set. Fields are
// numbered from 1: the value, then its count. Rows with a count of zero or less are dropped.
std::vector<cLSTAnalyze::Count> cLSTAnalyze::ReadCounts(platform::RecordSet &rs)
{
    std::vector<Count> counts;
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint64 count = rs.IdxField(2).Int64Value();
        if (count <= 0)
            continue;
        counts.push_back({rs.IdxField(1).Value(), rs.IdxField(1).StringValue(), count, rs.IdxField(2).StringValue()});
    }
    return counts;
}

void cLSTAnalyze::ShowCounts(const QString &column, const std::vector<Count> &counts)
{
    m_total = 0;
    m_maxTextWidth = 0;
    DeleteAllRows();
    setHeading(0, mSPY::GetColumnHeaderForDBHeader(column));
    setHeading(1, QStringLiteral("Amount"));
    m_boolean = mSPY::isBooleanColumn(column);
    const QFont font = platform::Font(TextFont(), std::floor(TextSize()));
    const QFontMetricsF metrics(font);
    for (const Count &row : counts) {
        QString shown = row.text;
        if (m_boolean) {
            // Stored as 1/0 (older files: "true"/"false").
            const QString folded = shown.trimmed().toLower();
            if (folded == QLatin1String("1") || folded == QLatin1String("true"))
                shown = QStringLiteral("Yes");
            else if (folded == QLatin1String("0") || folded == QLatin1String("false"))
                shown = QStringLiteral("No");
        }
        AddRow(QStringList{shown, row.countText});
        // The tag keeps the stored value, because the cell may now say Yes or No.
        setCellTag(LastIndex(), 0, row.stored);
        m_total += static_cast<int>(row.count);
        m_maxTextWidth = qMax(m_maxTextWidth, static_cast<int>(std::ceil(metrics.horizontalAdvance(row.countText))));
    }
    // New rows arrive in query order, so a sort the user chose earlier is applied again.
    if (SortedColumn() >= 0)
        Sort();
    FinishedAnalysis();
}

QVariantList cLSTAnalyze::GetSelectionsCriteria(QString &column) const
{
    column = mSPY::GetDBHeaderForColumnHeader(Heading(0));
    QVariantList values;
    // Selecting everything restricts nothing, so it gives the same empty result as no selection;
    // column is filled in either way.
    if (SelCount() == ListCount())
        return values;
    for (int row = 0; row < ListCount(); ++row)
        if (Selected(row))
            values << CellTag(row, 0);
    return values;
}

// Each share is rounded on its own, so three equal counts show 33% each and add up to 99. A total
// of zero gives 0%.
QString cLSTAnalyze::CountLabel(const QString &count, qint64 total)
{
    const double share = total > 0 ? count.toDouble() / double(total) : 0;
    return count + QStringLiteral(" (") + QString::number(qRound(share * 100)) + QStringLiteral("%)");
}

bool cLSTAnalyze::CompareRows(int row1, int row2, int column, int &result)
{
    // Compared as text, "12" would sort before "9"; counts and integer columns are therefore
    // compared as numbers.
    const bool numeric = column == 1 || (column == 0 && mSPY::isIntegerColumn(mSPY::GetDBHeaderForColumnHeader(Heading(0))));
    if (!numeric)
        return false;
    const qint64 a = Cell(row1, column).toLongLong();
    const qint64 b = Cell(row2, column).toLongLong();
    // Reversed: in the list's ascending direction the larger number comes first.
    result = a < b ? 1 : a > b ? -1 : 0;
    return true;
}

bool cLSTAnalyze::CellBackgroundPaint(platform::Graphics &g, int row, int column)
{
    MegaListbox::CellBackgroundPaint(g, row, column);
    if (ListCount() > 0) {
        g.setForeColor(QColor(217, 217, 217));
        const int x = ColumnWidthActual(column) - 1;
        g.DrawLine(x, 0, x, g.Height());
    }
    return false;
}

bool cLSTAnalyze::CellTextPaint(platform::Graphics &g, int row, int column, int x, int y)
{
    if (row >= ListCount())
        return MegaListbox::CellTextPaint(g, row, column, x, y);
    const bool white = Selected(row) && isActiveWindow() && hasFocus();
    const QColor text = white ? QColor(Qt::white) : QColor(Qt::black);
    if (column == 0) {
        // A text column like the others: from the left, cut on the right with an ellipsis.
        const QString value = Cell(row, 0);
        g.setForeColor(text);
        g.DrawString(QFontMetricsF(g.font()).elidedText(value, Qt::ElideRight, qMax(0, g.Width() - 3 - 6)), 3, y);
        return true;
    }
    if (column != 1)
        return MegaListbox::CellTextPaint(g, row, column, x, y);
    const int rh = GetRowHeight();
    const qint64 count = Cell(row, 1).toLongLong();
    const double share = m_total > 0 ? double(count) / m_total : 0;
    const int x0 = m_maxTextWidth + kBarGap;
    // With a count of 3 in a total of 12, a column 200 wide and count texts up to 20 wide, x0 is
    // 65, the longest bar 120 and this one 30. Rounding up keeps a tiny share visible as one
    // pixel; a column too narrow gives zero or less and no bar.
    const int barWidth = static_cast<int>(std::ceil(share * (ColumnWidthActual(1) - x0 - kBarEndInset)));
    if (barWidth > 0) {
        g.setForeColor(QColor(182, 182, 183));
        g.FillRect(x0, 3, barWidth, rh - 6);
        // Stripes every 4 pixels, kept inside the bar so that its end stays where the share puts it.
        g.setForeColor(QColor(134, 135, 136));
        for (int sx = x0; sx < x0 + barWidth; sx += 4)
            g.FillRect(sx, 3, qMin(2, x0 + barWidth - sx), rh - 6);
    }
    g.setForeColor(text);
    // Drawn after the bar so that the text stays on top where they meet.
    g.DrawString(CountLabel(Cell(row, 1), m_total), 3, y);
    return true;
}
