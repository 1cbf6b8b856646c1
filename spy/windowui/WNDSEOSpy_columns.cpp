// The result columns: the Library's saved columns and widths, reordering by dragging a heading (with
// its ghost), View > Columns and its copy on the header bar, and the analysis list's header bar.
#include "WNDSEOSpy.h"

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <foundation/Preferences.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Picture.h>

#include <QPainter>

namespace {

// Database column names joined by commas. The built-in set is handed over as the fallback for a
// preference that has not been stored.
QString defaultColumnsSetting()
{
    return Preferences::StringValue(QStringLiteral("Default_Columns"), mSPY::DefaultColumns());
}

// The built-in widths are joined into the same comma text that the preference holds, so the caller
// parses one format whichever it gets.
QString defaultWidthsSetting()
{
    QStringList widths;
    for (int width : mSPY::ColumnWidths())
        widths << QString::number(width);
    return Preferences::StringValue(QStringLiteral("Default_Column_Widths"), widths.join(QLatin1Char(',')));
}

} // namespace

void WNDSEOSpy::cListHeaders1_Open()
{
    cListHeaders1->SetList(LSTResults);
    const QStringList names = defaultColumnsSetting().split(QLatin1Char(','));
    const QStringList widths = defaultWidthsSetting().split(QLatin1Char(','));
    LSTResults->setColumnCount(int(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        LSTResults->setHeading(i, mSPY::GetColumnHeaderForDBHeader(names[i].trimmed()));
        // Widths pair with names by position. When fewer widths than names are stored, the
        // remaining columns keep the width they have until keepHeadingsWhole raises it.
        if (i < widths.size())
            LSTResults->setColumnWidthActual(i, int(SpyResults::leadingNumber(widths[i])));
    }
    // Stored widths may be narrower than a heading (a squeezed column is saved as it was).
    keepHeadingsWhole();
}

void WNDSEOSpy::keepHeadingsWhole()
{
    for (int c = 0; c < LSTResults->ColumnCount(); ++c) {
        // For example, a heading that needs 72 turns a stored 40 into 72, while one that needs 30
        // turns it into 50. A column already wider than its minimum is left alone.
        const int minimum = qMax(50, cListHeaders1->HeadingWidth(c));
        LSTResults->setMinWidthActual(c, minimum);
        if (LSTResults->ColumnWidthActual(c) < minimum)
            LSTResults->setColumnWidthActual(c, minimum);
    }
}

// Prepares the drag: paints the column, heading included, into m_ghost, shows it on Canvas1 and
// marks the column in the list. ColumnDragging then moves that canvas, and ColumnEndDrag hides it
// and saves the order.
void WNDSEOSpy::cListHeaders1_ColumnStartDrag(int column)
{
    const int K = LSTResults->ColumnLeft(column);
    const int X = LSTResults->ScrollPositionX();
    const int W = LSTResults->ColumnWidthActual(column);
    // Signed count of the column's pixels out of view: positive when cut at the left, negative at
    // the right. With K 100 and X 130 it is 30; with a list 500 wide, X 0, K 450 and W 100 it is
    // 500 - 450 - 100 - 16 = -66, which leaves 34 shown.
    int hidden = 0;
    if (K < X)
        hidden = X - K;
    else if (LSTResults->width() + X < K + W)
        hidden = LSTResults->width() + X - K - W - 16;
    const int barHeight = cListHeaders1->height();
    Canvas1->move(Canvas1->x(), cListHeaders1->y());
    Canvas1->resize(W, LSTResults->height() + barHeight);
    const platform::Picture column1 = LSTResults->GetColumnAsPicture(column, barHeight);
    QImage ghost(column1.image().size(), QImage::Format_ARGB32_Premultiplied);
    ghost.fill(Qt::transparent);
    {
        QPainter painter(&ghost);
        QRect shown = ghost.rect();
        // The picture may have more pixels than the column is wide. At 200 pixels for a W of 100
        // the ratio is 2, so 30 hidden units clip 60 picture pixels. A zero width must not become
        // a divisor.
        const double ratio = W > 0 ? double(ghost.width()) / W : 1.0;
        if (hidden > 0)
            shown.setLeft(int(hidden * ratio));
        else if (hidden < 0)
            shown.setWidth(ghost.width() + int(hidden * ratio));
        painter.setClipRect(shown);
        painter.setOpacity(0.8);
        painter.drawImage(0, 0, column1.composed());
        painter.setOpacity(0.35);
        painter.fillRect(shown, QColor(0x30, 0x30, 0x30));
    }
    // Set only after painting, because the clip above is reckoned in raw picture pixels. From here
    // on the ghost draws at the column's own width.
    ghost.setDevicePixelRatio(W > 0 ? double(ghost.width()) / W : 1.0);
    m_ghost = ghost;
    Canvas1->onPaint = [this](platform::Graphics &g) { g.painter().drawImage(0, 0, m_ghost); };
    Canvas1->setVisible(true);
    Canvas1->raise();
    Canvas1->update();
    // The dragged column's current position, which follows each swap. ColumnDragging swaps nothing
    // while it is negative.
    m_overColumn = column;
    LSTResults->setDraggingColumn(column);
}

// Finds the column the ghost has reached and swaps the dragged one there. A pointer past either
// end of the header bar scrolls the list and takes the target from the edge now in view; inside
// the bar the ghost moves and its leading edge decides.
void WNDSEOSpy::cListHeaders1_ColumnDragging(int x, int newLeft, int column, int)
{
    const int HL = cListHeaders1->x();
    const int HW = cListHeaders1->width();
    const int GW = Canvas1->width();
    const int N = LSTResults->ColumnCount();
    int target = -1;
    if (x <= 0) {
        if (LSTResults->ScrollPositionX() > 0)
            LSTResults->setScrollPositionX(qMax(0, LSTResults->ScrollPositionX() - std::abs(newLeft / 2)));
        target = LSTResults->isWithinColumn(LSTResults->ScrollPositionX(), N - 1, true);
    } else if (x >= HW) {
        // The step is half the ghost's overhang: newLeft 460, GW 100 and HW 500 give 60 / 2 = 30,
        // so dragging further out scrolls faster.
        LSTResults->setScrollPositionX(LSTResults->ScrollPositionX() + std::abs((newLeft + GW - HW) / 2));
        target = LSTResults->isWithinColumn(LSTResults->ScrollPositionX() + LSTResults->width() - 4, N - 1, false);
    } else {
        const int left = newLeft + HL;
        const int GL = Canvas1->x();
        // Without sideways movement there is no direction, hence no leading edge to test.
        if (left == GL)
            return;
        // Must be settled before the move, since GL is the ghost's previous position.
        const bool movingLeft = left < GL;
        Canvas1->move(left, Canvas1->y());
        const int X = LSTResults->ScrollPositionX();
        // Adding X and taking off HL turns a window position into one within the scrolled columns:
        // left 250, X 30 and HL 200 give 80. Moving right tests the ghost's right edge instead.
        target = movingLeft ? LSTResults->isWithinColumn(left + X - HL, column, true)
                            : LSTResults->isWithinColumn(left + GW + X - HL, column, false);
    }
    if (target >= 0 && target != m_overColumn && m_overColumn >= 0) {
        LSTResults->SwapColumn(target, m_overColumn);
        m_overColumn = target;
        LSTResults->Invalidate();
        cListHeaders1->Invalidate();
    }
}

void WNDSEOSpy::cListHeaders1_ColumnEndDrag(int)
{
    LSTResults->setDraggingColumn(-1);
    Canvas1->setVisible(false);
    Canvas1->move(-1000, Canvas1->y());
    m_overColumn = -1;
    // The order is read back from the headings as the swaps left them, and turned into database
    // names because those are what is stored.
    QStringList names;
    for (int c = 0; c < LSTResults->ColumnCount(); ++c)
        names << mSPY::GetDBHeaderForColumnHeader(LSTResults->Heading(c));
    const QString joined = names.join(QLatin1Char(','));
    const FilterDetailsPtr group = LSTGroups->GetSelectedGroup();
    // A selected group stores the order as its own. Without a group, only the first row writes the
    // default columns; with another row or no row selected, nothing is saved.
    if (group) {
        LSTGroups->UpdateGroup(group, LSTGroups->ListIndex(), group->SQL, joined, group->Name);
    } else if (LSTGroups->ListIndex() == 0) {
        Preferences::setStringValue(QStringLiteral("Default_Columns"), joined);
    }
    LSTResults->Invalidate();
    cListHeaders1->Invalidate();
}

bool WNDSEOSpy::cListHeaders1_ConstructContextualMenu(int x, int y)
{
    platform::MenuItem *columns = platform::MenuBar::instance().item(QStringLiteral("ViewColumns"));
    if (columns == nullptr)
        return true;
    EnableMenuItemsEvent(); // the check marks of the moment
    // A copy of View > Columns: its members keep their names and indexes, so a choice runs the same command.
    platform::MenuItem copy(QStringLiteral("Columns"));
    for (int i = 0; i < columns->Count(); ++i) {
        platform::MenuItem *member = columns->Item(i);
        if (member == nullptr)
            continue;
        auto item = std::make_unique<platform::MenuItem>(member->Text(), member->Tag());
        item->setName(member->Name());
        item->setIndex(member->Index());
        item->setChecked(member->Checked());
        copy.Append(std::move(item));
    }
    // The index is looked up again in the menu bar, so the copy may go once the choice is made. A
    // dismissed popup gives null and changes nothing.
    if (platform::MenuItem *chosen = copy.PopUp(cListHeaders1->mapToGlobal(QPoint(x, y))))
        ColumnsColumns_Action(chosen->Index());
    return true;
}

bool WNDSEOSpy::ColumnsColumns_Action(int index)
{
    platform::MenuItem *columns = platform::MenuBar::instance().item(QStringLiteral("ViewColumns"));
    if (columns == nullptr)
        return true;
    // Resets the check marks from the headings in the list, so the toggle below starts from the
    // columns really shown and not from old marks.
    EnableMenuItemsEvent();
    if (platform::MenuItem *member = platform::MenuBar::instance().member(QStringLiteral("ColumnsColumns"), index))
        member->setChecked(!member->Checked());
    // The saved list follows the menu's order. With IP, Domain and Country checked, choosing
    // Domain leaves the tags of IP and Country.
    QStringList names;
    for (int i = 0; i < columns->Count(); ++i)
        if (platform::MenuItem *member = columns->Item(i); member != nullptr && member->Checked())
            names << member->Tag().toString();
    const QString joined = names.join(QLatin1Char(','));
    const qint64 id = LSTGroups->GetSelectedGroupID();
    // An id below 1 means no stored group, so the choice becomes the default. For a group, both
    // the project and the copy in memory are updated before the relisting.
    if (id < 1) {
        Preferences::setStringValue(QStringLiteral("Default_Columns"), joined);
    } else if (cDB) {
        cDB->GroupsSetColumns(id, joined);
        if (FilterDetailsPtr group = LSTGroups->GetSelectedGroup())
            group->myColumns = joined;
    }
    LSTGroups->RelistSelectedGroup();
    return true;
}

void WNDSEOSpy::cListHeaders2_Open()
{
    cListHeaders2->SetList(LSTAnalyze);
    LSTAnalyze->setHeading(0, QStringLiteral("Data"));
    LSTAnalyze->setHeading(1, QStringLiteral("Amount"));
    LSTAnalyze->setSortedColumn(1);
}
