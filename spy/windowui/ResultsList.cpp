// The result list: row ids, numeric sorting, the special cells (change arrows, go-to arrows,
// relative dates, domain ages) and the list's own cell backgrounds.
#include "ResultsList.h"

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <foundation/mLocalization.h>
#include <platform/RecordSet.h>
#include <platform/ui/Graphics.h>
#include <spy/window/SpyResults.h>
#include <ui/WindowHelpers.h>

#include <QPainter>

namespace {

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Draws a text cut with an ellipsis to the width, measured in the drawing's own font.
void drawCondensed(platform::Graphics &g, const QString &text, int x, int y, int width)
{
    if (g.StringWidth(text) <= width) {
        g.DrawString(text, x, y);
        return;
    }
    const QString ellipsis = QStringLiteral("\u2026");
    qsizetype low = 0;
    qsizetype high = text.size();
    // Binary search for the longest prefix that fits together with the ellipsis. Rounding mid up
    // guarantees progress: with low 4 and high 5 it tries 5, whereas rounding down would try 4
    // forever.
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (g.StringWidth(text.left(mid) + ellipsis) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    // When not even one character fits, low is still 0 and the ellipsis is drawn alone, whatever
    // its width.
    g.DrawString(text.left(low) + ellipsis, x, y);
}

} // namespace

ResultsList::ResultsList(QWidget *parent) : MegaListbox(parent)
{
}

qint64 ResultsList::GetID(int row) const
{
    // A tag that holds no number reads as id 0.
    return RowTag(row).toLongLong();
}

void ResultsList::SetID(int row, qint64 id)
{
    setRowTag(row, QVariant::fromValue<qint64>(id));
}

void ResultsList::AddURL(const QString &url, qint64 id)
{
    AddRow(QStringList{url});
    // The id goes to the last row, so this relies on AddRow appending.
    SetID(ListCount() - 1, id);
}

int ResultsList::GetRowWithID(qint64 id) const
{
    // Linear scan from the top: with duplicate ids the first row wins, and -1 means no row carries
    // the id.
    for (int row = 0; row < ListCount(); ++row)
        if (GetID(row) == id)
            return row;
    return -1;
}

void ResultsList::RemoveAllRows()
{
    DeleteAllRows();
    // The cache is keyed by urlid, not by row, so without this a refilled list would go on
    // comparing against values read before the refill. m_kinds may stay, as it depends on headings
    // alone.
    m_previous.clear();
}

void ResultsList::setEmptyText(const QString &text)
{
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    viewport()->update();
}

QString ResultsList::emptyText() const
{
    return m_emptyText.isEmpty() ? mLocalization::kNoRankData() : m_emptyText;
}

DBAnalyze *ResultsList::GetDB()
{
    return onGetDB ? onGetDB() : nullptr;
}

QDateTime ResultsList::now() const
{
    return clock ? clock() : QDateTime::currentDateTime();
}

bool ResultsList::isLinkHeading(const QString &heading)
{
    return sameText(heading, QStringLiteral("URL")) || sameText(heading, QStringLiteral("Anchor Link"));
}

bool ResultsList::isHistoryHeading(const QString &heading)
{
    // The history test works on database column names, so the heading is translated first.
    return mSPY::isHistoryColumn(mSPY::GetDBHeaderForColumnHeader(heading));
}

ResultsList::CellKind ResultsList::kindOf(const QString &heading) const
{
    // Asked for every painted cell: the heading's kind is worked out once.
    auto found = m_kinds.constFind(heading);
    if (found != m_kinds.constEnd())
        return found.value();
    CellKind kind = CellKind::Plain;
    if (isHistoryHeading(heading))
        kind = CellKind::History;
    else if (isLinkHeading(heading))
        kind = CellKind::Link;
    else if (sameText(heading, QStringLiteral("Link Last Found")) || sameText(heading, QStringLiteral("Date Checked")))
        kind = CellKind::RelativeDate;
    else if (sameText(heading, QStringLiteral("Domain Age")))
        kind = CellKind::Age;
    // Plain is stored too, so ordinary columns also skip the comparisons next time. The key is the
    // heading as spelled; the kind depends on nothing else, so entries need no clearing.
    m_kinds.insert(heading, kind);
    return kind;
}

bool ResultsList::inGoToZone(int x, int column) const
{
    // The column's right edge, shifted by the horizontal scroll. With left 100, width 200 and
    // scroll 50 it is 250, and the zone covers x from 229 to 249.
    const int right = ColumnLeft(column) + ColumnWidthActual(column) - ScrollPositionX();
    return x > right - kGoToZone && x < right;
}

// ----- sorting -----

bool ResultsList::ColumnSortKeys(int column, std::vector<double> &keys)
{
    // Returning false leaves keys untouched, so a column that is not an integer column gets no
    // numeric keys.
    if (!mSPY::isIntegerColumn(mSPY::GetDBHeaderForColumnHeader(Heading(column))))
        return false;
    // Negated: in the ascending direction the largest number comes first.
    for (int r = 0; r < ListCount(); ++r) {
        prefetchCellText(r, column);
        // The values 5 and 300 become -5 and -300, which puts 300 first. The vector is indexed
        // without being resized, so the caller must pass at least ListCount() entries.
        keys[size_t(r)] = -SpyResults::leadingNumber(cellText(r, column));
    }
    return true;
}

// ----- painting -----

std::optional<qint32> ResultsList::previousValue(int row, int column)
{
    // Keyed by urlid and database column, so sorting rows or moving columns leaves cached values
    // valid.
    const QString name = mSPY::GetDBHeaderForColumnHeader(Heading(column));
    const QPair<qint64, QString> key(GetID(row), name);
    auto found = m_previous.constFind(key);
    if (found != m_previous.constEnd())
        return found.value();
    // A miss loads a whole block of rows and then looks again. If the fetch could not run, nothing
    // was cached, the result is nullopt and the next call tries again.
    fetchPreviousValues(row);
    found = m_previous.constFind(key);
    if (found != m_previous.constEnd())
        return found.value();
    return std::nullopt;
}

void ResultsList::fetchPreviousValues(int row)
{
    // One statement for every history column of the rows on view (and this one): a paint asks for
    // the visible rows' previous values only, and only once.
    QStringList columns;
    for (int c = 0; c < ColumnCount(); ++c)
        if (isHistoryHeading(Heading(c)))
            columns << mSPY::GetDBHeaderForColumnHeader(Heading(c));
    // At least 1, because the height is divided by it below.
    const int rowHeight = qMax(1, GetRowHeight());
    const int first = qMin(row, ScrollPosition());
    // One row beyond the full ones covers a partly visible last row. With scroll position 40, a
    // viewport of 220 and rows of 22, the last is 51, or the list's end if that comes sooner.
    const int last = qMax(row, qMin(ListCount() - 1, ScrollPosition() + viewport()->height() / rowHeight + 1));
    QVariantList ids;
    QStringList marks;
    for (int r = first; r <= last; ++r) {
        // Asking for row 5 while the view starts at 40 keeps row 5 and skips 6 to 39. A fetch
        // stores all its columns together, so the first history column stands for the whole row
        // here; the requested row is exempt, as it may lack only another column.
        if (r != row && (r < ScrollPosition() || m_previous.contains({GetID(r), columns.value(0)})))
            continue;
        ids << GetID(r);
        marks << QStringLiteral("?");
    }
    DBAnalyze *db = GetDB();
    if (db == nullptr || columns.isEmpty() || ids.isEmpty())
        return;
    QStringList selected;
    // The previous value of a history column is stored under the same name with pre_ in front.
    // Column names become part of the statement's text, while the ids are bound to the question
    // marks.
    for (const QString &name : columns)
        selected << QStringLiteral("pre_") + name;
    // Counted before the statement runs, so failed reads count as well.
    ++m_previousQueries;
    // Asked for by a paint, which opens no box: a failed read leaves the values unknown (no arrow), and a later
    // paint reads them again.
    const bool inhibited = db->inHibitMsgBox();
    db->setInHibitMsgBox(true);
    std::unique_ptr<platform::RecordSet> rs
        = db->SQLSelect(QStringLiteral("SELECT urlid,") + selected.join(QLatin1Char(',')) + QStringLiteral(" FROM urls WHERE urlid IN (")
                            + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                        ids);
    // Puts back the earlier state instead of false, since a caller may already have been holding
    // boxes back.
    db->setInHibitMsgBox(inhibited);
    if (!rs)
        return;
    // Ids without a row in urls read 0.
    for (const QVariant &id : ids)
        for (const QString &name : columns)
            m_previous.insert({id.toLongLong(), name}, 0);
    for (; !rs->Eof(); rs->MoveNext()) {
        const qint64 id = rs->IdxField(1).Int64Value();
        // Fields count from 1 and urlid is the first, so columns[0] is field 2. The insert
        // replaces the 0 stored above.
        for (int i = 0; i < columns.size(); ++i)
            m_previous.insert({id, columns[i]}, rs->IdxField(i + 2).IntegerValue());
    }
}

std::optional<int> ResultsList::knownDirection(int row, int column)
{
    const std::optional<qint32> known = previousValue(row, column);
    if (!known)
        return std::nullopt;
    const qint32 current = qint32(SpyResults::leadingNumber(Cell(row, column)));
    const qint32 previous = *known;
    // A previous value of -1 gives no change, whatever the current number is.
    if (current == previous || previous == -1)
        return 0;
    // A smaller Alexa rank is the better one.
    const bool better = sameText(Heading(column), QStringLiteral("Alexa Rank")) ? current < previous : current > previous;
    // Going from 10 to 12 gives 1 in an ordinary column; under Alexa Rank, going from 5000 to 3000
    // gives 1 and the reverse gives -1.
    return better ? 1 : -1;
}

int ResultsList::changeDirection(int row, int column)
{
    // Unknown and unchanged both become 0 here; painting calls knownDirection itself because it
    // has to tell them apart.
    return knownDirection(row, column).value_or(0);
}

QString ResultsList::displayText(int row, int column) const
{
    const QString text = Cell(row, column);
    switch (kindOf(Heading(column))) {
    case CellKind::History:
        return SpyResults::thousands(qint32(SpyResults::leadingNumber(text)));
    case CellKind::RelativeDate:
        // The column's width is passed along, so the wording can depend on it and must be worked
        // out again after a resize.
        return SpyResults::relativeDate(text, ColumnWidthActual(column), now());
    case CellKind::Age: {
        const QString age = SpyResults::domainAge(text, now());
        return age.isEmpty() ? text : age;
    }
    default:
        return text;
    }
}

bool ResultsList::CellTextPaint(platform::Graphics &g, int row, int column, int x, int y)
{
    // Rows past the end have no cell to read, and a column being dragged is left to the base
    // class.
    if (row >= ListCount() || (DraggingColumn() >= 0 && column == DraggingColumn()))
        return MegaListbox::CellTextPaint(g, row, column, x, y);
    const CellKind kind = kindOf(Heading(column));
    if (kind == CellKind::Plain)
        return MegaListbox::CellTextPaint(g, row, column, x, y);
    const int width = ColumnWidthActual(column);
    const int rowHeight = DefaultRowHeight() > 0 ? DefaultRowHeight() : GetRowHeight();
    // Centres the text vertically, one pixel low: row height 22, text height 14 and ascent 11 give
    // 4 + 11 + 1 = 16.
    const int baseline = (rowHeight - g.TextHeight()) / 2 + g.TextAscent() + 1;
    switch (kind) {
    case CellKind::History: {
        // No arrow while the previous value is unknown.
        if (const std::optional<int> direction = knownDirection(row, column)) {
            const QImage &arrow = *direction == 0 ? mSPY::picNoChangeArrow()
                                  : *direction > 0 ? mSPY::picUpArrow()
                                                   : mSPY::picDownArrow();
            if (!arrow.isNull())
                g.DrawImage(arrow, width - arrow.width() - 10, (rowHeight - arrow.height()) / 2);
        }
        // Keeps the right 26 pixels free. The arrow ends 10 pixels from the edge, so one up to 16
        // pixels wide never touches the text.
        drawCondensed(g, displayText(row, column), x, baseline, width - x - 26);
        return true;
    }
    case CellKind::Link: {
        const QString text = Cell(row, column);
        if (!text.isEmpty()) {
            const platform::Picture &arrow = Selected(row) ? GLobals::GoToSelected : GLobals::GoToNormal;
            // The arrow starts 22 pixels from the right edge, matching kGoToZone; change both
            // together or clicks will miss the picture.
            g.DrawPicture(arrow, width - 22, (rowHeight - 12) / 2);
        }
        drawCondensed(g, text, x, baseline, width - x - 26);
        return true;
    }
    case CellKind::RelativeDate:
        drawCondensed(g, displayText(row, column), x, baseline, width - x - 4);
        return true;
    case CellKind::Age: {
        const QString age = SpyResults::domainAge(Cell(row, column), now());
        // Without an age the base class draws the cell's raw text, the same fallback displayText
        // makes.
        if (age.isEmpty())
            return MegaListbox::CellTextPaint(g, row, column, x, y);
        drawCondensed(g, age, x, baseline, width - x - 4);
        return true;
    }
    default:
        return MegaListbox::CellTextPaint(g, row, column, x, y);
    }
}

bool ResultsList::CellBackgroundPaint(platform::Graphics &g, int row, int column)
{
    // The base class paints first, and what follows goes over its result; when it returns true,
    // nothing is added.
    if (MegaListbox::CellBackgroundPaint(g, row, column))
        return true;
    const int w = g.Width();
    const int h = g.Height();
    // Tested before Selected(), so the selection is never asked about a row that does not exist.
    if (row >= ListCount()) {
        g.setForeColor(QColor(0xE8, 0xEF, 0xFA));
        g.FillRect(0, 0, w, h);
    } else if (Selected(row)) {
        // Only a focused selection of several rows is repainted: the highlight starts one pixel
        // down, leaving a white line between neighbouring selected rows. Otherwise a selected row
        // keeps the base's background.
        if ((HasFocus || hasFocus()) && SelCount() > 1) {
            g.setForeColor(Qt::white);
            g.FillRect(0, 0, w, h);
            g.setForeColor(GLobals::DarkHighLightColor);
            g.FillRect(0, 1, w, h - 1);
            return true;
        }
    } else {
        // The list's own pale blue; the first pixel column keeps the colour the base painted.
        g.setForeColor(QColor(0xE8, 0xEF, 0xFA));
        g.FillRect(1, 0, w - 1, h);
    }
    if (ListCount() == 0 && row == 0 && column == 0) {
        g.setTextFont(QStringLiteral("System"));
        const int ascent = g.TextAscent();
        g.setForeColor(Qt::white);
        const QString text = emptyText();
        // Drawn in white one pixel lower, then in black on top, which gives the text a light lower
        // edge. The order matters.
        g.DrawString(text, 5, ascent + 6);
        g.setForeColor(Qt::black);
        g.DrawString(text, 5, ascent + 5);
    }
    // A one-pixel column divider at the right edge, left out while the list is empty so that it
    // does not cut through the message.
    if (ListCount() > 0) {
        g.setForeColor(QColor(0xD9, 0xD9, 0xD9));
        g.DrawLine(w - 1, 0, w - 1, h);
    }
    return false;
}
