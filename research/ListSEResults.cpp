#include "ListSEResults.h"

#include <foundation/mLocalization.h>
#include <platform/Desktop.h>
#include <platform/ui/Graphics.h>
#include <ui/WindowHelpers.h>

#include <QFontMetrics>
#include <QPainter>
#include <QUrl>

namespace {
const QString kHeadingTag = QStringLiteral("<h>");
const QColor kHeadingBack(0xE8, 0xEF, 0xFA);
const QColor kHeadingBand(0xCD, 0xDC, 0xF3);
const QColor kNoValue(0xC0, 0xC0, 0xC0);
constexpr int kBandWidth = 20;

QString elided(const platform::Graphics &g, const QString &text, int width)
{
    return QFontMetrics(g.font()).elidedText(text, Qt::ElideRight, qMax(0, width));
}
}

ListSEResults::ListSEResults(QWidget *parent) : MegaListbox(parent) {}

void ListSEResults::AddResult(const QString &text)
{
    if (NoRows)
        DeleteAllRows();
    NoRows = false;
    AddRow(text);
}

bool ListSEResults::isHeadingRow(int row) const
{
    return row >= 0 && row < ListCount() && CellTag(row, 0).toString() == kHeadingTag;
}

int ListSEResults::urlColumn() const
{
    for (int c = 0; c < ColumnCount(); ++c) {
        if (Heading(c) == QLatin1String("URL"))
            return c;
    }
    return -1;
}

int ListSEResults::ArrowRowAt(int x, int y) const
{
    const int column = urlColumn();
    if (column < 0 || y < HeaderHeight())
        return -1;
    const int row = RowFromXY(x, y);
    if (row < 0 || row >= ListCount() || isHeadingRow(row) || Cell(row, column).isEmpty())
        return -1;
    const int right = ColumnLeft(column) + ColumnWidthActual(column) - ScrollPositionX();
    return x >= right - kArrowStrip && x < right ? row : -1;
}

const platform::Picture &ListSEResults::arrow(bool selected)
{
    return selected ? GLobals::GoToSelected : GLobals::GoToNormal;
}

bool ListSEResults::CellBackgroundPaint(platform::Graphics &g, int row, int column)
{
    if (!isHeadingRow(row))
        return MegaListbox::CellBackgroundPaint(g, row, column);
    g.setForeColor(kHeadingBack);
    g.FillRect(0, 0, g.Width(), g.Height());
    if (column == 0) {
        g.setForeColor(kHeadingBand);
        g.FillRect(0, 0, kBandWidth, g.Height());
    }
    return true;
}

bool ListSEResults::CellTextPaint(platform::Graphics &g, int row, int column, int x, int y)
{
    if (isHeadingRow(row)) {
        // The keyword runs across the row: each cell draws its part of the one text.
        g.setTextFont(QStringLiteral("System"));
        g.setBold(true);
        g.setForeColor(Qt::black);
        const int start = kBandWidth + 5 - ColumnLeft(column);
        g.DrawString(elided(g, Cell(row, 0), GetActualColumnWidths() - kBandWidth - 10), start, y);
        return true;
    }
    MegaListbox::CellTextPaint(g, row, column, x, y);
    const QString text = Cell(row, column);
    const bool url = column == urlColumn();
    int left = column == 0 ? x + kResultIndent : x;
    int right = g.Width() - 4;
    if (url && !text.isEmpty()) {
        const platform::Picture &picture = arrow(Selected(row));
        if (!picture.isNull())
            g.DrawPicture(picture, g.Width() - kArrowStrip, (g.Height() - picture.Height()) / 2);
        right = g.Width() - kArrowStrip - 2;
    }
    if (text.isEmpty()) {
        g.setForeColor(kNoValue);
        g.DrawString(elided(g, QStringLiteral("no value"), right - left), left, y);
    } else {
        g.DrawString(elided(g, text, right - left), left, y);
    }
    return true;
}

bool ListSEResults::MouseDown(int x, int y)
{
    const int row = ArrowRowAt(x, y);
    if (row < 0)
        return MegaListbox::MouseDown(x, y);
    // Addresses come from search-engine pages: only web addresses go to the browser.
    const QUrl address(Cell(row, urlColumn()).trimmed());
    if (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https"))
        platform::Desktop::OpenURL(address.toString());
    return true;
}

void ListSEResults::paintEvent(QPaintEvent *event)
{
    MegaListbox::paintEvent(event);
    if (ListCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(QColor(0x80, 0x80, 0x80));
    const QRect area = viewport()->rect().adjusted(0, HeaderHeight(), 0, 0);
    painter.drawText(area, Qt::AlignCenter, mLocalization::kSelectKeywordForRankData());
}
