// The list control: its own events, opening and focus, rows, row buttons and cell option menus.
#include "MegaListbox.h"
#include "MegaListboxParts.h"

#include "SystemInfo.h"

#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/StringUtils.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/Fonts.h>
#include <platform/RuntimeException.h>
#include <platform/Ticks.h>
#include <platform/ui/Events.h>
#include <platform/ui/Keys.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Window.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <numeric>

using platform::fire;
using platform::Graphics;
using namespace megalistboxparts;

// ----- MegaListbox -----

MegaListbox::MegaListbox(QWidget *parent) : Listbox(parent)
{
    setAcceptDrops(true);
}

MegaListbox::~MegaListbox()
{
    // Run here because virtual calls made from the base destructor would no longer reach this
    // class's overrides.
    runClose();
}

// Own events
void MegaListbox::EnableMenuItemsEvent() { fire(onEnableMenuItems); }
bool MegaListbox::CellDoubleClick(int row, int column) { return fire(onCellDoubleClick, row, column); }
void MegaListbox::CellOptionChange(int row, int column, const QString &text, int index) { fire(onCellOptionChange, row, column, text, index); }
void MegaListbox::CellMouseOver(int row, int column) { fire(onCellMouseOver, row, column); }
void MegaListbox::CellMouseOut() { fire(onCellMouseOut); }
void MegaListbox::CellMouseEnter(int row, int column) { fire(onCellMouseEnter, row, column); }
void MegaListbox::CellMouseExit(int row, int column) { fire(onCellMouseExit, row, column); }
// A true answer makes Change() return before SelectionChanged, and before LastRow and OldSelCount
// move on.
bool MegaListbox::LastSelectedRow(int row) { return fire(onLastSelectedRow, row); }
bool MegaListbox::ShowMenuHere(int row, int column, int x, int y) { return fire(onShowMenuHere, row, column, x, y); }
void MegaListbox::DroppedOnRow(int row, platform::DragItem &item) { fire(onDroppedOnRow, row, item); }
void MegaListbox::ListButtonAction(cListButton &button, int row) { fire(onListButtonAction, button, row); }
void MegaListbox::DraggingOverRow(int row) { fire(onDraggingOverRow, row); }
bool MegaListbox::PreventHighlightOnDragOver(int row, platform::DragItem &item) { return fire(onPreventHighlightOnDragOver, row, item); }
void MegaListbox::PreBackGroundPaint(Graphics &g, int row, int column) { fire(onPreBackGroundPaint, g, row, column); }
// Asked by layoutButtons() for every button without a Caption of its own, so on each hit test as
// well; the handler should be quick and give a steady answer for a row.
QString MegaListbox::GetButtonCaption(int row) { return fire(onGetButtonCaption, row); }
bool MegaListbox::AddRowToXML(int row, xmlNodePtr &parent, XmlDocument &doc, xmlNodePtr &node) { return fire(onAddRowToXML, row, parent, doc, node); }
void MegaListbox::DoubleClickRow(int row) { fire(onDoubleClickRow, row); }
bool MegaListbox::DeleteKey() { return fire(onDeleteKey); }
void MegaListbox::SelectionChanged(int row) { fire(onSelectionChanged, row); }
void MegaListbox::scrolledX(int delta) { fire(onScrolledX, delta); }
void MegaListbox::PassToWindowMouseWheel(int x, int y, int deltaX, int deltaY) { fire(onPassToWindowMouseWheel, x, y, deltaX, deltaY); }

// ----- open, close, focus, selection chain, Select All -----

void MegaListbox::Open()
{
    // The -1 values mean no row or column yet. They are set before Listbox::Open(), so whatever
    // that runs finds a clean start.
    mLastClickColumn = -1;
    mLastClickRow = -1;
    LastRow = -1;
    const QWidget *w = QWidget::window();
    retinaScaleFactor = GeneralAppMethods::ScalingFactor(w);
    isRetina = retinaScaleFactor > 1.0f;
    mDraggingcolumn = -1;
    Listbox::Open();
    if (AutoHideScrollBarLion && ScrollExtensions::ScrollBarBehavior() == 1) {
        // A timer left from an earlier opening is reused. Its action captures this, so it must not
        // outlive the list; Close() stops and destroys it.
        if (!m_tmrHideScrollbars) {
            m_tmrHideScrollbars = std::make_unique<platform::Timer>();
            m_tmrHideScrollbars->setMode(platform::Timer::ModeOff);
            m_tmrHideScrollbars->onAction = [this](platform::Timer &timer) { HideScrollBars(timer); };
        }
        HideScrollBars(*m_tmrHideScrollbars);
    }
}

void MegaListbox::Close()
{
    if (m_tmrHideScrollbars) {
        m_tmrHideScrollbars->setMode(platform::Timer::ModeOff);
        m_tmrHideScrollbars.reset();
    }
    Listbox::Close();
}

void MegaListbox::GotFocus()
{
    HasFocus = true;
    Listbox::GotFocus();
}

void MegaListbox::LostFocus()
{
    HasFocus = false;
    Listbox::LostFocus();
}

// Turns the list's raw change into SelectionChanged plus the ordinary Change. The selection count
// is compared as well as the index: growing a selection from one row to three can leave
// ListIndex() at 3, yet it has changed. DontFireChange holds back only Listbox::Change();
// SelectionChanged and the bookkeeping still run. LastRow is updated last, so during both calls it
// still holds the previous row.
void MegaListbox::Change()
{
    if (NoChange)
        return;
    if (LastSelectedRow(LastRow))
        return;
    const int index = ListIndex();
    if (index != LastRow || SelCount() != OldSelCount)
        SelectionChanged(index);
    if (!DontFireChange)
        Listbox::Change();
    LastRow = index;
    OldSelCount = SelCount();
}

void MegaListbox::EnableMenuItems()
{
    // Select All also makes sense while a cell is being edited, whatever the selection type.
    if (platform::MenuItem *item = platform::MenuBar::instance().item(QStringLiteral("EditSelectAll")))
        if (SelectionType() == 1 || ActiveCell() != nullptr)
            item->setEnabled(true);
    EnableMenuItemsEvent();
}

bool MegaListbox::MenuAction(const QString &name)
{
    if (name.compare(QLatin1String("EditSelectAll"), Qt::CaseInsensitive) == 0)
        return _EditSelectAll_Action();
    return false;
}

bool MegaListbox::_EditSelectAll_Action()
{
    if (SelectionType() == 0)
        return false;
    // Mutes Change() while the rows are selected one by one, so 500 rows end in the single
    // Listbox::Change() below rather than a run of events.
    NoChange = true;
    for (int r = ListCount() - 1; r >= 0; --r)
        setSelected(r, true);
    NoChange = false;
    Listbox::Change();
    return true;
}

// ----- rows -----

void MegaListbox::AddRow(const QString &first, const QString &second, const QStringList &further)
{
    // The row with all its texts at once: the same row as adding it empty and setting each cell.
    QStringList texts{first};
    texts.reserve(2 + further.size());
    // A one-column list given only the first text must not get the empty second one, or the row
    // would count as too long.
    if (ColumnCount() > 1 || !second.isEmpty() || !further.isEmpty())
        texts << second;
    texts << further;
    // With two columns and three texts, the row is added with the first two, and then the
    // exception names column 2. A caller that catches it therefore still has the new row.
    const bool beyond = texts.size() > ColumnCount();
    if (beyond)
        texts = texts.mid(0, ColumnCount());
    Listbox::AddRow(texts);
    if (beyond) // as a cell write beyond the columns would, after the row is added
        throw platform::OutOfBoundsException(QStringLiteral("Column %1 is out of bounds").arg(ColumnCount()));
}

// Nothing thrown in here reaches the caller: the failure is logged and the rows added before it
// stay. With unique set, each text is compared with column 0 ignoring case, including rows added
// by this same call, so "a" followed by "A" gives one row.
void MegaListbox::AddArray(const QStringList &texts, bool unique)
{
    try {
        for (const QString &text : texts) {
            if (unique && IndexOf(text, 0, 0) >= 0)
                continue;
            Listbox::AddRow(text);
        }
        setScrollBarVertical(ScrollBarVertical());
    } catch (const platform::RuntimeException &e) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("MegaListbox.AddArray dropped %1: %2").arg(e.className(), e.message()));
    } catch (const std::exception &e) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("MegaListbox.AddArray dropped an exception: %1").arg(QString::fromUtf8(e.what())));
    }
}

void MegaListbox::RemoveSingleRow(int row)
{
    if (SelCount() != 1) {
        RemoveRow(row);
        return;
    }
    RemoveRow(row);
    // The selection goes to the row that moved up into the gap, or to the new last row. Removing
    // row 4 of five leaves four rows and selects row 3; removing the only row ends with index -1.
    if (row > ListCount() - 1) {
        setListIndex(row - 1);
    } else {
        // Going through -1 makes the same row number count as a change, since Change() compares
        // the index with LastRow and a different row now has that number.
        setListIndex(-1);
        setListIndex(row);
    }
}

void MegaListbox::RemoveSelectedRows()
{
    // Counted before the loop, because removals lower SelCount(). Going upwards from the end keeps
    // the indexes of unvisited rows valid, and the loop stops once all counted rows are gone.
    const int count = SelCount();
    if (count == 0)
        return;
    int removed = 0;
    for (int r = ListCount() - 1; r >= 0 && removed < count; --r)
        if (Selected(r)) {
            RemoveRow(r);
            ++removed;
        }
}

void MegaListbox::doEditCell(int row, int column)
{
    EditCell(row, column);
    // There may be no editor after EditCell(), hence the test. The length of 10000 is simply large
    // enough to cover ordinary cell text.
    if (platform::TextField *editor = ActiveCell()) {
        editor->setSelStart(0);
        editor->setSelLength(10000);
    }
}

int MegaListbox::IndexOf(const QString &text, int column, int startRow) const
{
    // A negative start counts as 0, and a start past the last row answers -1.
    for (int r = qMax(0, startRow); r < ListCount(); ++r)
        if (Cell(r, column).compare(text, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

int MegaListbox::IndexOfInstr(const QString &text, int column, int startRow) const
{
    for (int r = qMax(0, startRow); r < ListCount(); ++r)
        if (Cell(r, column).contains(text, Qt::CaseInsensitive))
            return r;
    return -1;
}

int MegaListbox::getRowByText(const QString &text, int column) const
{
    return IndexOf(text, column, 0);
}

int MegaListbox::getRowByTag(const QString &tag, int column) const
{
    for (int r = 0; r < ListCount(); ++r)
        if (CellTag(r, column).toString().compare(tag, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

bool MegaListbox::HasACheckedRow(int column) const
{
    for (int r = 0; r < ListCount(); ++r)
        if (CellCheck(r, column))
            return true;
    return false;
}

int MegaListbox::GetNumberOfCheckedRows(int column) const
{
    int count = 0;
    for (int r = 0; r < ListCount(); ++r)
        count += CellCheck(r, column) ? 1 : 0;
    return count;
}

void MegaListbox::DeselectAllCheckedItems(int column)
{
    for (int r = ListCount() - 1; r >= 0; --r)
        setCellCheck(r, column, false);
}

// Sets the check boxes of a column, not the row selection; false clears them.
void MegaListbox::SelectAll(int column, bool value)
{
    for (int r = 0; r < ListCount(); ++r)
        setCellCheck(r, column, value);
}

QStringList MegaListbox::GetCheckedRowsAsText(int column) const
{
    QStringList texts;
    for (int r = 0; r < ListCount(); ++r)
        if (CellState(r, 0) == 1)
            texts << Cell(r, column);
    return texts;
}

void MegaListbox::GetSelectedRows(int column, QStringList &texts) const
{
    int left = SelCount();
    // Works upwards, so with rows 1 and 4 selected the text of row 4 is added first. Entries
    // already in the list are kept.
    for (int r = ListCount() - 1; r >= 0 && left > 0; --r)
        if (Selected(r)) {
            texts << Cell(r, column);
            --left;
        }
}

QStringList MegaListbox::GetColumnAsArray(int column) const
{
    QStringList texts;
    texts.reserve(ListCount());
    for (int r = 0; r < ListCount(); ++r)
        texts << Cell(r, column);
    return texts;
}

QVariantList MegaListbox::GetColumnTagsAsArray(int column) const
{
    QVariantList tags;
    for (int r = 0; r < ListCount(); ++r)
        tags << CellTag(r, column);
    return tags;
}

platform::Dictionary MegaListbox::GetColumnsAsDictionary(int keyColumn, int valueColumn) const
{
    platform::Dictionary result;
    for (int r = 0; r < ListCount(); ++r)
        result.Value(Cell(r, keyColumn), Cell(r, valueColumn));
    return result;
}

int MegaListbox::GetRowHeight() const
{
    // A default height of -1 means none is set, and the list's actual row height is used.
    // InButton() and DrawPopup() both place things by this value.
    return DefaultRowHeight() != -1 ? DefaultRowHeight() : RowHeight();
}

void MegaListbox::CallDoubleClick()
{
    if (ListIndex() >= 0)
        DoubleClickRow(ListIndex());
}

int MegaListbox::DoubleClickTime() const
{
    // Converts milliseconds to ticks of 1/60 second: 500 ms gives 30. Multiplying before dividing
    // keeps the integer result from dropping to 0.
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() * 60 / 1000;
}

// ----- buttons and popups -----

void MegaListbox::AddButton(std::shared_ptr<cListButton> button)
{
    // Order matters: the first button added is placed furthest right.
    Buts.push_back(std::move(button));
}

QString MegaListbox::getButtonCaptionForRow(int row)
{
    return GetButtonCaption(row);
}

int MegaListbox::getButtonWidthForRow(int row)
{
    // Font and padding must match layoutButtons(), or this width would differ from the button's
    // real one.
    const QFontMetricsF metrics(platform::Font(QStringLiteral("SmallSystem"), 0, true));
    return int(metrics.horizontalAdvance(GetButtonCaption(row)) + ButtonPadding);
}

std::vector<MegaListbox::ButtonPlace> MegaListbox::layoutButtons(int row, int cellWidth)
{
    // One layout for drawing and hitting: captions per row, bold SmallSystem + 16, 5-point gaps,
    // button 0 rightmost.
    std::vector<ButtonPlace> places;
    const QFontMetricsF metrics(platform::Font(QStringLiteral("SmallSystem"), 0, true));
    int used = 0;
    for (const auto &button : Buts) {
        const QString caption = button->Caption.isEmpty() ? GetButtonCaption(row) : button->Caption;
        // A button skipped here takes no room, so the buttons after it move right.
        if (caption.compare(NoButton, Qt::CaseInsensitive) == 0)
            continue;
        const int w = int(metrics.horizontalAdvance(caption) + ButtonPadding);
        // With a cell 200 wide, a gap of 5 and widths 60 and 40, the first button makes used 65
        // and ends at 195. The second makes it 110 and ends at 130, covering 90 to 130, which
        // leaves 5 before the first one starts at 135.
        used += w + ButtonGap;
        places.push_back({button, caption, cellWidth - used + w, w});
    }
    return places;
}

std::shared_ptr<cListButton> MegaListbox::InButton(int x, int y)
{
    // The heading is ruled out before the row lookup, and ButtonColumn must be an existing column
    // before its left edge and width are asked for.
    if (Buts.empty() || (HasHeading() && y <= HeaderHeight()) || ButtonColumn < 0 || ButtonColumn >= ColumnCount())
        return nullptr;
    const int row = GetRowFromY(y);
    if (row < 0 || row >= ListCount())
        return nullptr;
    const int cellLeft = ColumnLeft(ButtonColumn) - ScrollPositionX();
    const int rh = GetRowHeight();
    // Centres the button in its row, counting from the first visible row. With a heading of 20,
    // row 5, scroll position 3, row height 24 and a button height of 16, top is 20 + 48 + 4 = 72,
    // so y from 72 to 87 hits.
    const int top = (HasHeading() ? HeaderHeight() : 0) + (row - ScrollPosition()) * rh + (rh - ButtonHeight) / 2;
    if (y < top || y >= top + ButtonHeight)
        return nullptr;
    for (const ButtonPlace &place : layoutButtons(row, ColumnWidthActual(ButtonColumn))) {
        const int right = cellLeft + place.right;
        // The left edge belongs to the button and the right edge does not, matching the vertical
        // test above.
        if (x >= right - place.width && x < right)
            return place.button;
    }
    return nullptr;
}

void MegaListbox::setColumnOptions(int column, std::shared_ptr<MegaListOptions> options)
{
    if (column < 0)
        throw platform::OutOfBoundsException(QStringLiteral("Column %1 is out of bounds").arg(column));
    // Grows the table on demand: column 4 in an empty table makes five entries, the first four
    // null. The column count is not checked, so options may be set before the columns exist.
    // Passing null takes a column's options away.
    if (static_cast<size_t>(column) >= mPopupOptions.size())
        mPopupOptions.resize(static_cast<size_t>(column) + 1);
    mPopupOptions[static_cast<size_t>(column)] = std::move(options);
    InvalidateCell(-1, column);
}

std::shared_ptr<MegaListOptions> MegaListbox::ColumnOptions(int column) const
{
    // Null stands both for a column outside the table and for one without options, so hasOptions()
    // can be asked about any column.
    if (column < 0 || static_cast<size_t>(column) >= mPopupOptions.size())
        return nullptr;
    return mPopupOptions[static_cast<size_t>(column)];
}

bool MegaListbox::hasOptions(int column) const
{
    return ColumnOptions(column) != nullptr;
}

bool MegaListbox::isEditable(int row, int column) const
{
    // Either setting is enough, so a cell in an editable column is editable whatever its own type.
    return CellType(row, column) == TypeEditable || ColumnType(column) == TypeEditable;
}

void MegaListbox::DisplayOptionsMenu(int row, int column)
{
    ActivePopupMenu = std::make_unique<MegaListPopup>();
    // This copy of the pointer keeps the options alive while the menu is open, even if the column
    // is given others meanwhile.
    const std::shared_ptr<MegaListOptions> options = ColumnOptions(column);
    const int index = ActivePopupMenu->Show(options ? *options : MegaListOptions());
    // The size is checked again after the menu closes because the array is shared with its maker
    // and may have become shorter in the meantime.
    if (index == -1 || !options || index >= options->Options->size())
        return;
    const QString text = options->Options->at(index);
    // The cell is written before the event, so a handler that reads the cell finds the new text.
    setCell(row, column, text);
    InvalidateCell(row, column);
    CellOptionChange(row, column, text, index);
}

void MegaListbox::DrawPopup(Graphics &g, int y)
{
    const QColor saved = g.ForeColor();
    g.setForeColor(Qt::black);
    // The two triangles sit 4 to 8 points from the right edge, around the middle of the row that
    // starts at y. For y = 0 and a row height of 20, mid is 10: the upper one runs from 8 up to
    // its tip at 5, the lower one from 12 down to 15. The caller's colour is put back afterwards.
    const int mid = int(y + GetRowHeight() / 2.0);
    const int w = g.Width();
    g.FillPolygon({w - 8, mid - 2, w - 4, mid - 2, w - 6, mid - 5});
    g.FillPolygon({w - 8, mid + 2, w - 4, mid + 2, w - 6, mid + 5});
    g.setForeColor(saved);
}
