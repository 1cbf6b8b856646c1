#include "MegaListbox.h"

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

namespace {

const QString NoButton = QStringLiteral("*nobutton*");
constexpr int ButtonPadding = 16;
constexpr int ButtonGap = 5;
constexpr int ButtonHeight = 16;
constexpr int ScrollStrip = 16;

// The row-to-row part of the selection gradient, from start (i = 0) to end (i = rh).
QColor blend(const QColor &start, const QColor &end, int i, int rh)
{
    const double a = rh > 0 ? double(i) / rh : 0;
    const double b = rh > 0 ? double(rh - i) / rh : 1;
    return QColor(int(a * end.red() + b * start.red()), int(a * end.green() + b * start.green()),
                  int(a * end.blue() + b * start.blue()));
}

// A heading as an XML element name: spaces dropped, lower case, then every character a name may not
// hold becomes "_", with "_" in front when the name may not start as it does.
QByteArray elementName(const QString &heading)
{
    QString name = heading.toLower().remove(QLatin1Char(' '));
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            c = QLatin1Char('_');
    if (name.isEmpty() || !(name.at(0).isLetter() || name.at(0) == QLatin1Char('_'))
        || name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        name.prepend(QLatin1Char('_'));
    return name.toUtf8();
}

const xmlChar *xml(const QByteArray &bytes)
{
    return reinterpret_cast<const xmlChar *>(bytes.constData());
}

} // namespace

// ----- XmlDocument -----

XmlDocument::XmlDocument() : m_doc(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0"))) {}

XmlDocument::~XmlDocument()
{
    xmlFreeDoc(m_doc);
}

QByteArray XmlDocument::toString(bool indented) const
{
    xmlChar *text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(m_doc, &text, &size, "UTF-8", indented ? 1 : 0);
    QByteArray result(reinterpret_cast<const char *>(text), size);
    xmlFree(text);
    return result;
}

// ----- MegaListbox -----

MegaListbox::MegaListbox(QWidget *parent) : Listbox(parent)
{
    setAcceptDrops(true);
}

MegaListbox::~MegaListbox()
{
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
bool MegaListbox::LastSelectedRow(int row) { return fire(onLastSelectedRow, row); }
bool MegaListbox::ShowMenuHere(int row, int column, int x, int y) { return fire(onShowMenuHere, row, column, x, y); }
void MegaListbox::DroppedOnRow(int row, platform::DragItem &item) { fire(onDroppedOnRow, row, item); }
void MegaListbox::ListButtonAction(cListButton &button, int row) { fire(onListButtonAction, button, row); }
void MegaListbox::DraggingOverRow(int row) { fire(onDraggingOverRow, row); }
bool MegaListbox::PreventHighlightOnDragOver(int row, platform::DragItem &item) { return fire(onPreventHighlightOnDragOver, row, item); }
void MegaListbox::PreBackGroundPaint(Graphics &g, int row, int column) { fire(onPreBackGroundPaint, g, row, column); }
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
    mLastClickColumn = -1;
    mLastClickRow = -1;
    LastRow = -1;
    const QWidget *w = QWidget::window();
    retinaScaleFactor = GeneralAppMethods::ScalingFactor(w);
    isRetina = retinaScaleFactor > 1.0f;
    mDraggingcolumn = -1;
    Listbox::Open();
    if (AutoHideScrollBarLion && ScrollExtensions::ScrollBarBehavior() == 1) {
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
    if (ColumnCount() > 1 || !second.isEmpty() || !further.isEmpty())
        texts << second;
    texts << further;
    const bool beyond = texts.size() > ColumnCount();
    if (beyond)
        texts = texts.mid(0, ColumnCount());
    Listbox::AddRow(texts);
    if (beyond) // as a cell write beyond the columns would, after the row is added
        throw platform::OutOfBoundsException(QStringLiteral("Column %1 is out of bounds").arg(ColumnCount()));
}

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
    if (row > ListCount() - 1) {
        setListIndex(row - 1);
    } else {
        setListIndex(-1);
        setListIndex(row);
    }
}

void MegaListbox::RemoveSelectedRows()
{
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
    if (platform::TextField *editor = ActiveCell()) {
        editor->setSelStart(0);
        editor->setSelLength(10000);
    }
}

int MegaListbox::IndexOf(const QString &text, int column, int startRow) const
{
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
    return DefaultRowHeight() != -1 ? DefaultRowHeight() : RowHeight();
}

void MegaListbox::CallDoubleClick()
{
    if (ListIndex() >= 0)
        DoubleClickRow(ListIndex());
}

int MegaListbox::DoubleClickTime() const
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() * 60 / 1000;
}

// ----- buttons and popups -----

void MegaListbox::AddButton(std::shared_ptr<cListButton> button)
{
    Buts.push_back(std::move(button));
}

QString MegaListbox::getButtonCaptionForRow(int row)
{
    return GetButtonCaption(row);
}

int MegaListbox::getButtonWidthForRow(int row)
{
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
        if (caption.compare(NoButton, Qt::CaseInsensitive) == 0)
            continue;
        const int w = int(metrics.horizontalAdvance(caption) + ButtonPadding);
        used += w + ButtonGap;
        places.push_back({button, caption, cellWidth - used + w, w});
    }
    return places;
}

std::shared_ptr<cListButton> MegaListbox::InButton(int x, int y)
{
    if (Buts.empty() || (HasHeading() && y <= HeaderHeight()) || ButtonColumn < 0 || ButtonColumn >= ColumnCount())
        return nullptr;
    const int row = GetRowFromY(y);
    if (row < 0 || row >= ListCount())
        return nullptr;
    const int cellLeft = ColumnLeft(ButtonColumn) - ScrollPositionX();
    const int rh = GetRowHeight();
    const int top = (HasHeading() ? HeaderHeight() : 0) + (row - ScrollPosition()) * rh + (rh - ButtonHeight) / 2;
    if (y < top || y >= top + ButtonHeight)
        return nullptr;
    for (const ButtonPlace &place : layoutButtons(row, ColumnWidthActual(ButtonColumn))) {
        const int right = cellLeft + place.right;
        if (x >= right - place.width && x < right)
            return place.button;
    }
    return nullptr;
}

void MegaListbox::setColumnOptions(int column, std::shared_ptr<MegaListOptions> options)
{
    if (column < 0)
        throw platform::OutOfBoundsException(QStringLiteral("Column %1 is out of bounds").arg(column));
    if (static_cast<size_t>(column) >= mPopupOptions.size())
        mPopupOptions.resize(static_cast<size_t>(column) + 1);
    mPopupOptions[static_cast<size_t>(column)] = std::move(options);
    InvalidateCell(-1, column);
}

std::shared_ptr<MegaListOptions> MegaListbox::ColumnOptions(int column) const
{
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
    return CellType(row, column) == TypeEditable || ColumnType(column) == TypeEditable;
}

void MegaListbox::DisplayOptionsMenu(int row, int column)
{
    ActivePopupMenu = std::make_unique<MegaListPopup>();
    const std::shared_ptr<MegaListOptions> options = ColumnOptions(column);
    const int index = ActivePopupMenu->Show(options ? *options : MegaListOptions());
    if (index == -1 || !options || index >= options->Options->size())
        return;
    const QString text = options->Options->at(index);
    setCell(row, column, text);
    InvalidateCell(row, column);
    CellOptionChange(row, column, text, index);
}

void MegaListbox::DrawPopup(Graphics &g, int y)
{
    const QColor saved = g.ForeColor();
    g.setForeColor(Qt::black);
    const int mid = int(y + GetRowHeight() / 2.0);
    const int w = g.Width();
    g.FillPolygon({w - 8, mid - 2, w - 4, mid - 2, w - 6, mid - 5});
    g.FillPolygon({w - 8, mid + 2, w - 4, mid + 2, w - 6, mid + 5});
    g.setForeColor(saved);
}

// ----- painting -----

bool MegaListbox::CellBackgroundPaint(Graphics &g, int row, int column)
{
    if (ScrollPositionX() != lastScrollX)
        scrolledX(ScrollPositionX() - lastScrollX);
    lastScrollX = ScrollPositionX();
    const int w = g.Width();
    const int h = g.Height();
    if (mDraggingcolumn >= 0 && column == mDraggingcolumn) {
        g.setForeColor(QColor(0xB0, 0xB0, 0xB0));
        g.FillRect(0, 0, w, h);
        return true;
    }
    PreBackGroundPaint(g, row, column);
    if (UseAlternateRows) {
        g.setForeColor(row % 2 == 0 ? EvenColor : OddColor);
        g.FillRect(0, 0, w, h);
        if (drawRowBorders) {
            g.setForeColor(QColor(0xED, 0xED, 0xED));
            g.DrawLine(0, 0, w, 0);
            g.setForeColor(QColor(0xF7, 0xF9, 0xFC));
            g.DrawLine(0, 1, w, 1);
            g.setForeColor(QColor(0xE8, 0xEA, 0xED));
            g.DrawLine(0, h, w, h);
        }
    }
    const bool exists = row < ListCount();
    if (exists) {
        if (UseGradient && Selected(row)) {
            const bool focused = Active() && isEnabled() && HasFocus;
            const QColor start = focused ? SelectionGradientStart : QColor(0xA1, 0xB0, 0xCF);
            const QColor end = focused ? SelectionGradientEnd : QColor(0x71, 0x85, 0xAB);
            const QColor top = focused ? SelectionGradientTop : QColor(0x91, 0xA0, 0xC0);
            const int rh = GetRowHeight();
            for (int i = 0; i <= rh; ++i) {
                g.setForeColor(blend(start, end, i, rh));
                g.DrawLine(-1, i, w, i);
            }
            g.setForeColor(top);
            g.DrawLine(0, 0, w, 0);
        }
        if (column == ButtonColumn)
            drawButtons(g, row);
        if (!NoAutoDrawOptionsMenu && hasOptions(column))
            DrawPopup(g, 0);
    }
    // The owner's paint is asked once per cell: its True answer stops the rest.
    if (Listbox::CellBackgroundPaint(g, row, column))
        return true;
    if (exists && row == dragOverRow && column == 0) {
        g.setPenWidth(2);
        g.setPenHeight(2);
        g.setForeColor(Selected(row) ? QColor(Qt::white) : QColor(0x3E, 0x54, 0xDE));
        const int rh = GetRowHeight();
        g.DrawRoundRect(0, 0, w - 3, rh, rh / 2, rh / 2);
        g.setPenWidth(1);
        g.setPenHeight(1);
    }
    return UseGradient;
}

platform::Picture MegaListbox::buttonPicture(const cListButton &button, const QString &caption, int w, bool selected)
{
    platform::Picture picture(isRetina ? 2 * w : w, isRetina ? 32 : 16);
    const int pw = picture.Width();
    const int ph = picture.Height();
    {
        auto pg = picture.graphics();
        if (button.Beveled) {
            pg->setForeColor(QColor(0xA0, 0xA0, 0xA0));
            pg->DrawRoundRect(0, 0, pw, ph, 16, 16);
        } else {
            pg->setForeColor(selected ? QColor(Qt::white) : QColor(0x88, 0x99, 0xBC));
            pg->FillRoundRect(0, 0, pw, ph, 16, 16);
        }
    }
    {
        auto mg = picture.Mask().graphics();
        mg->setForeColor(Qt::white);
        mg->FillRect(0, 0, pw, ph);
        mg->setForeColor(Qt::black);
        mg->FillRoundRect(0, 0, pw, ph, 16, 16);
    }
    {
        auto pg = picture.graphics();
        pg->setForeColor(button.Beveled ? QColor(0x22, 0x22, 0x22)
                                        : (selected ? QColor(0x88, 0xA0, 0xC6) : QColor(Qt::white)));
        pg->setTextFont(isRetina ? QStringLiteral("System") : QStringLiteral("SmallSystem"));
        pg->setTextSize(isRetina ? 22 : 0);
        pg->setBold(true);
        const int tx = (pw - int(pg->StringWidth(caption))) / 2 + 1;
        const int ty = (ph - pg->TextHeight()) / 2 + pg->TextAscent();
        pg->DrawString(caption, tx, ty);
    }
    return picture;
}

void MegaListbox::drawButtons(Graphics &g, int row)
{
    const bool selected = Selected(row);
    const int rh = GetRowHeight();
    for (const ButtonPlace &place : layoutButtons(row, g.Width())) {
        const int w = place.width;
        // A button looks the same wherever its caption, style and row state are the same: drawn once, kept
        // for later paints (the cache is small: a list shows few captions).
        const QString key = QStringLiteral("%1|%2|%3|%4|%5").arg(place.caption).arg(place.button->Beveled).arg(selected).arg(isRetina).arg(w);
        auto found = m_buttonPictures.constFind(key);
        if (found == m_buttonPictures.constEnd()) {
            if (m_buttonPictures.size() > 256)
                m_buttonPictures.clear();
            found = m_buttonPictures.insert(key, buttonPicture(*place.button, place.caption, w, selected).composed());
        }
        const QImage &image = *found;
        const int pw = image.width();
        const int ph = image.height();
        const int left = place.right - w;
        if (isRetina)
            g.DrawImage(image, left, (rh - ph / 2) / 2, int(pw * 0.5), int(ph * 0.5));
        else
            g.DrawImage(image, left, (rh - ph) / 2);
    }
}

bool MegaListbox::CellTextPaint(Graphics &g, int row, int column, int x, int y)
{
    if (mDraggingcolumn >= 0 && column == mDraggingcolumn)
        return true;
    if (UseGradient && row < ListCount())
        g.setForeColor(Selected(row) ? QColor(Qt::white) : QColor(Qt::black));
    if (!NoAutoDrawOptionsMenu && hasOptions(column))
        DrawPopup(g, 0);
    return Listbox::CellTextPaint(g, row, column, x, y);
}

// ----- mouse -----

int MegaListbox::GetRowFromY(int y) const
{
    const int rh = GetRowHeight();
    if (rh == 0)
        return ScrollPosition();
    return (HasHeading() ? y - HeadingHeight : y) / rh + ScrollPosition();
}

bool MegaListbox::IsMouseInScrollbar(int x, int y)
{
    MouseInScrollBar = false;
    if ((ScrollBarVertical() && Width() - ScrollStrip <= x && x < Width())
        || (ScrollBarHorizontal() && Height() - ScrollStrip <= y && y < Height())) {
        MouseInScrollBar = true;
        return true;
    }
    return false;
}

void MegaListbox::HideScrollBars(platform::Timer &timer)
{
    if (!m_tmrHideScrollbars)
        return;
    if (QGuiApplication::mouseButtons() == Qt::NoButton && !MouseInScrollBar) {
        setScrollBarHorizontal(false);
        setScrollBarVertical(false);
        Invalidate();
    } else {
        timer.Reset();
    }
}

void MegaListbox::MouseEnter()
{
    curRow = -1;
    curCol = -1;
    Listbox::MouseEnter();
}

void MegaListbox::MouseExit()
{
    curRow = -1;
    curCol = -1;
    CellMouseOut();
    HelpTags::HideTag();
    if (m_tmrHideScrollbars) {
        MouseInScrollBar = false;
        m_tmrHideScrollbars->Reset();
    }
    Listbox::MouseExit();
}

void MegaListbox::MouseMove(int x, int y)
{
    Listbox::MouseMove(x, y);
    curRow = RowFromXY(x, y);
    curCol = ColumnFromXY(x, y);
    if (m_tmrHideScrollbars && MouseInScrollBar)
        m_tmrHideScrollbars->Reset();
    MouseInScrollBar = false;
    if ((ScrollBarVertical() && x >= Width() - ScrollStrip) || (ScrollBarHorizontal() && y >= Height() - ScrollStrip)) {
        MouseInScrollBar = true;
        return;
    }
    if (curRow >= 0 && curCol >= 0)
        CellMouseOver(curRow, curCol);
    if (HasHeading() && y < HeaderHeight())
        return;
    const int rh = GetRowHeight();
    const int r = RowFromXY(x, y);
    if (r > ListCount() - 1)
        return;
    int col = 0;
    int left = 0;
    int sum = 0;
    bool found = false;
    for (int i = 0; i < ColumnCount(); ++i) {
        if (x + ScrollPositionX() < sum + ColumnWidthActual(i)) {
            col = i;
            left = sum;
            found = true;
            break;
        }
        sum += ColumnWidthActual(i);
    }
    CellMouseOver(curRow, curCol);
    if (ShowHelpTag && r >= 0) {
        const QString text = Cell(r, col);
        const double width = QFontMetricsF(platform::Font(TextFont(), TextSize())).horizontalAdvance(text);
        // Right of the last column no column is measured: no tag there.
        if (found && ColumnWidthActual(col) < width) {
            const QPoint at = mapToGlobal(QPoint(left - ScrollPositionX(), rh * (r - ScrollPosition() + 2)));
            HelpTags::ShowTag(at.x(), at.y(), text);
        } else {
            HelpTags::HideTag();
        }
    }
    if (r != curRow || col != curCol) {
        CellMouseEnter(r, col);
        curRow = r;
        curCol = col;
    }
    if (WasInColumn)
        CellMouseExit(curRow, curCol);
}

bool MegaListbox::MouseDown(int x, int y)
{
    if (m_tmrHideScrollbars && IsMouseInScrollbar(x, y))
        m_tmrHideScrollbars->Reset();
    draggingFromSelf = true;
    if (!Buts.empty() && InButton(x, y)) {
        LastClickX = x;
        LastClickY = y;
        return true;
    }
    return Listbox::MouseDown(x, y);
}

void MegaListbox::MouseUp(int x, int y)
{
    if (m_tmrHideScrollbars && !IsMouseInScrollbar(x, y))
        m_tmrHideScrollbars->Reset();
    draggingFromSelf = false;
    const int r = GetRowFromY(y);
    if (r < ListCount() && qAbs(x - LastClickX) < 6 && qAbs(y - LastClickY) < 6)
        if (std::shared_ptr<cListButton> button = InButton(x, y))
            ListButtonAction(*button, r);
    Listbox::MouseUp(x, y);
}

bool MegaListbox::CellClick(int row, int column, int x, int y)
{
    if (hasOptions(column) && !ShowMenuHere(row, column, x, y)) {
        const bool arrows = x > ColumnWidthActual(column) - 20;
        if ((!isEditable(row, column) && !OnlyAllowMenuFromArrows) || arrows) {
            DisplayOptionsMenu(row, column);
            return true;
        }
    }
    const int now = platform::Ticks();
    if (UseDoubleClick && now - mLastClickTicks <= DoubleClickTime() && row == mLastClickRow && column == mLastClickColumn)
        return CellDoubleClick(row, column);
    mLastClickTicks = now;
    mLastClickRow = row;
    mLastClickColumn = column;
    return Listbox::CellClick(row, column, x, y);
}

void MegaListbox::DoubleClick()
{
    if (Hierarchical() && !PreventExpandingOnDBClick && ListIndex() >= 0)
        setExpanded(ListIndex(), !Expanded(ListIndex()));
    Listbox::DoubleClick();
    DoubleClickRow(ListIndex());
}

bool MegaListbox::SortColumn(int column)
{
    if (disableHeaders)
        return true;
    return Listbox::SortColumn(column);
}

void MegaListbox::CellAction(int row, int column)
{
    if (!preventCellAction)
        Listbox::CellAction(row, column);
}

// ----- keys -----

bool MegaListbox::KeyDown(const QString &key)
{
    const int code = key.isEmpty() ? 0 : key.at(0).unicode();
    if (Hierarchical() && ListIndex() >= 0 && (code == platform::Key::Left || code == platform::Key::Right)) {
        setExpanded(ListIndex(), code == platform::Key::Right);
        return true;
    }
    if ((code == platform::Key::Backspace || code == platform::Key::Delete) && DeleteKey())
        return true;
    if (EnableTabColumns && code == platform::Key::Tab && DoTabKey(-1, 0))
        return true;
    if (Listbox::KeyDown(key))
        return true;
    if (!EnableTypeSelection)
        return false;
    const int now = platform::Ticks();
    const bool typeKey = code >= 32 && code <= 126 && !platform::optionKey() && !platform::commandKey()
                         && !platform::controlKey();
    if (!typeKey) {
        mTypeBuffer = key;
        mLastTypeTime = now;
        return false;
    }
    if (now < mLastTypeTime + 30)
        mTypeBuffer += key;
    else
        mTypeBuffer = key;
    mLastTypeTime = now;
    // The row chosen is the first, in the texts' case-insensitive order (equal texts in row order), whose
    // start is at or after the typed characters: the least such text, found in one pass over the rows.
    const qsizetype n = mTypeBuffer.size();
    int best = -1;
    QStringView bestText;
    for (int r = 0; r < ListCount(); ++r) {
        const QStringView text(cellText(r, TypeSelectColumn));
        if (text.left(n).compare(mTypeBuffer, Qt::CaseInsensitive) < 0)
            continue;
        if (best < 0 || text.compare(bestText, Qt::CaseInsensitive) < 0) {
            best = r;
            bestText = text;
        }
    }
    if (best >= 0)
        setListIndex(best);
    return true;
}

bool MegaListbox::CellKeyDown(int row, int column, const QString &key)
{
    if (Listbox::CellKeyDown(row, column, key))
        return false;
    if (EnableTabColumns && key == QString(QChar(platform::Key::Tab)))
        return DoTabKey(row, column);
    return false;
}

bool MegaListbox::DoTabKey(int row, int column)
{
    const int last = ColumnCount() - 1;
    auto open = [this](int r, int c) {
        EditCell(r, c);
        if (platform::TextField *editor = ActiveCell()) {
            editor->setSelStart(0);
            editor->setSelLength(1000000);
        }
        return true;
    };
    if (platform::shiftKey()) {
        if (row == -1)
            row = ListCount();
        for (int r = row; r >= 0; --r) {
            const int from = r == row ? column - 1 : last;
            for (int c = from; c >= 0; --c)
                if (r < ListCount() && isEditable(r, c))
                    return open(r, c);
        }
    } else {
        if (row == -1 && last > 0)
            row = 0;
        if (row == -1)
            row = 0, column = -1;
        for (int r = row; r < ListCount(); ++r) {
            const int from = r == row ? column + 1 : 0;
            for (int c = from; c <= last; ++c)
                if (isEditable(r, c))
                    return open(r, c);
        }
    }
    setListIndex(-1);
    return false;
}

// ----- drag and drop -----

bool MegaListbox::DragOver(int x, int y, platform::DragItem &item, int action)
{
    if (!EnableDragFeedback)
        return Listbox::DragOver(x, y, item, action);
    const int rh = GetRowHeight();
    int r = GetRowFromY(y);
    if (r < 0 || r > ListCount() - 1) {
        droppedOnRow = -1;
        dragOverRow = -1;
        InvalidateCell(r, -1);
        r = -1;
    }
    if (PreventHighlightOnDragOver(r, item)) {
        droppedOnRow = -1;
        InvalidateCell(r, -1);
        InvalidateCell(dragOverRow, -1);
        dragOverRow = -1;
        return !(EnableDragReorder() && draggingFromSelf);
    }
    droppedOnRow = r;
    if (r != dragOverRow)
        InvalidateCell(dragOverRow, -1);
    // One row per step: the pointer in the bottom strip (or above the rows) scrolls by one row.
    if (y > Height() - rh)
        setScrollPosition(ScrollPosition() + 1);
    else if (y < HeaderHeight())
        setScrollPosition(ScrollPosition() - 1);
    DraggingOverRow(r);
    InvalidateCell(r, -1);
    dragOverRow = r;
    return false;
}

void MegaListbox::DragExit(platform::DragItem &item, int action)
{
    const int was = dragOverRow;
    dragOverRow = -1;
    Refresh();
    InvalidateCell(was, -1);
    Listbox::DragExit(item, action);
}

void MegaListbox::DropObject(platform::DragItem &item, int action)
{
    do {
        DroppedOnRow(droppedOnRow, item);
    } while (item.NextItem());
    droppedOnRow = -1;
    dragOverRow = -1;
    Invalidate();
    Listbox::DropObject(item, action);
}

// ----- wheel -----

bool MegaListbox::MouseWheel(int x, int y, int deltaX, int deltaY)
{
    MouseInScrollBar = IsMouseInScrollbar(x, y);
    if (!ScrollBarHorizontal())
        setScrollBarHorizontal(true);
    if (!ScrollBarVertical())
        setScrollBarVertical(true);
    if (m_tmrHideScrollbars) {
        m_tmrHideScrollbars->Reset();
        m_tmrHideScrollbars->setPeriod(1000);
        m_tmrHideScrollbars->setMode(platform::Timer::ModeSingle);
    }
    const int rh = qMax(1, RowHeight());
    const int last = (ListCount() * rh - Height() + 20) / rh;
    if (last < 1 || (ScrollPosition() == 0 && deltaY < 0) || (last <= ScrollPosition() + 1 && deltaY > 0)) {
        PassToWindowMouseWheel(x, y, deltaX, deltaY);
        return false;
    }
    return Listbox::MouseWheel(x, y, deltaX, deltaY);
}

// ----- export and clipboard -----

std::unique_ptr<XmlDocument> MegaListbox::AsXML()
{
    auto document = std::make_unique<XmlDocument>();
    xmlNodePtr results = xmlNewDocNode(document->doc(), nullptr, xml(QByteArrayLiteral("results")), nullptr);
    if (results == nullptr) {
        platform::Dialogs::messageBox(QStringLiteral("Query Error ") + QStringLiteral("the results element could not be made"));
        return nullptr;
    }
    xmlDocSetRootElement(document->doc(), results);
    std::vector<QByteArray> names;
    for (int c = 0; c < ColumnCount(); ++c) {
        const QByteArray text = Heading(c).remove(QLatin1Char(' ')).toUtf8();
        xmlNodePtr header = xmlNewChild(results, nullptr, xml(QByteArrayLiteral("header")), nullptr);
        xmlAddChild(header, xmlNewDocText(document->doc(), xml(text)));
        names.push_back(elementName(Heading(c)));
    }
    xmlNodePtr parent = results;
    xmlNodePtr node = nullptr;
    for (int r = 0; r < ListCount(); ++r) {
        if (AddRowToXML(r, parent, *document, node))
            continue;
        xmlNodePtr result = xmlNewChild(parent, nullptr, xml(QByteArrayLiteral("result")), nullptr);
        for (int c = 0; c < ColumnCount(); ++c) {
            xmlNodePtr element = xmlNewChild(result, nullptr, xml(names[static_cast<size_t>(c)]), nullptr);
            xmlAddChild(element, xmlNewDocText(document->doc(), xml(Cell(r, c).toUtf8())));
        }
    }
    return document;
}

QString MegaListbox::AsCSV() const
{
    static const QString lineEnd = QStringLiteral("\r\n");
    auto quoted = [](const QString &text) { return QLatin1Char('"') + StringUtils::CSVify(text) + QLatin1Char('"'); };
    QStringList fields;
    for (int c = 0; c < ColumnCount(); ++c)
        fields << quoted(Heading(c));
    QString text = fields.join(QLatin1Char(',')) + lineEnd;
    for (int r = 0; r < ListCount(); ++r) {
        fields.clear();
        for (int c = 0; c < ColumnCount(); ++c)
            fields << quoted(Cell(r, c));
        text += fields.join(QLatin1Char(',')) + lineEnd;
    }
    return text;
}

QString MegaListbox::AsTabDelimited() const
{
    static const QRegularExpression separators(QStringLiteral("[\t\r\n]"));
    auto flat = [](QString text) { return text.replace(separators, QStringLiteral(" ")); };
    QStringList fields;
    for (int c = 0; c < ColumnCount(); ++c)
        fields << flat(Heading(c));
    QStringList lines{fields.join(QLatin1Char('\t'))};
    for (int r = 0; r < ListCount(); ++r) {
        fields.clear();
        for (int c = 0; c < ColumnCount(); ++c)
            fields << flat(Cell(r, c));
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void MegaListbox::CopyColumnToClipboard(int column) const
{
    platform::Desktop::SetClipboardText(GetColumnAsArray(column).join(QLatin1Char('\n')));
}

void MegaListbox::PastClipboardtoColumn(int column)
{
    static const QRegularExpression lineEnds(QStringLiteral("\r\n|\r|\n"));
    const QString text = platform::Desktop::ClipboardText();
    if (column >= ColumnCount() || text.isEmpty())
        return;
    for (const QString &piece : text.split(lineEnds)) {
        Listbox::AddRow(QString());
        setCell(LastIndex(), column, piece);
    }
}

// ----- column layout -----

int MegaListbox::GetActualColumnWidths() const
{
    int total = 0;
    for (int c = 0; c < ColumnCount(); ++c)
        total += ColumnWidthActual(c);
    return total;
}

int MegaListbox::ColumnLeft(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return 0;
    int left = 0;
    for (int c = 0; c < column; ++c)
        left += ColumnWidthActual(c);
    return left;
}

int MegaListbox::GetColumnFromHeader(const QString &heading) const
{
    for (int c = 0; c < ColumnCount(); ++c)
        if (Heading(c).compare(heading, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int MegaListbox::isWithinColumn(int x, int, bool movingLeft) const
{
    for (int c = 0; c < ColumnCount(); ++c) {
        const double left = ColumnLeft(c);
        const double w = ColumnWidthActual(c);
        if (movingLeft ? (left < x && x < left + w / 2) : (left + w / 2 < x && x < left + w))
            return c;
    }
    return -1;
}

void MegaListbox::ColumnWidthsSave()
{
    if (!savedColumnWidths)
        savedColumnWidths.emplace();
    for (int c = 0; c < ColumnCount(); ++c)
        if (ColumnWidthActual(c) > 0)
            savedColumnWidths->insert(Heading(c).toCaseFolded(), {Heading(c), ColumnWidthActual(c)});
}

void MegaListbox::ColumnWidthsApply(int defaultWidth)
{
    if (!savedColumnWidths)
        return;
    QStringList texts;
    for (int c = 0; c < ColumnCount(); ++c) {
        const auto found = savedColumnWidths->constFind(Heading(c).toCaseFolded());
        const int width = found == savedColumnWidths->constEnd() ? defaultWidth : found->second;
        if (width >= 0)
            setColumnWidthActual(c, width);
        texts << QString::number(width);
    }
    setColumnWidths(texts.join(QLatin1Char(',')));
}

void MegaListbox::SwapColumn(int a, int b)
{
    if (a == b)
        return;
    const int widthA = ColumnWidthActual(a);
    setColumnWidthActual(a, ColumnWidthActual(b));
    setColumnWidthActual(b, widthA);
    const QString headingA = Heading(a);
    setHeading(a, Heading(b));
    setHeading(b, headingA);
    if (mDraggingcolumn == a)
        mDraggingcolumn = b;
    else if (mDraggingcolumn == b)
        mDraggingcolumn = a;
    for (int r = 0; r < ListCount(); ++r) {
        const QString textA = Cell(r, a);
        setCell(r, a, Cell(r, b));
        setCell(r, b, textA);
        const QVariant tagA = CellTag(r, a);
        setCellTag(r, a, CellTag(r, b));
        setCellTag(r, b, tagA);
    }
    const int sorted = SortedColumn();
    if (sorted >= 0) {
        const int direction = ColumnSortDirection(sorted);
        if (sorted == a) {
            setSortedColumn(b);
            setColumnSortDirection(b, direction);
        } else if (sorted == b) {
            setSortedColumn(a);
            setColumnSortDirection(a, direction);
        }
    }
}

bool MegaListbox::HorizontalScrollBarVisible() const
{
    const int last = ColumnCount() - 1;
    return ScrollBarHorizontal() && Width() < ColumnLeft(last) + ColumnWidthActual(last);
}

platform::Picture MegaListbox::GetColumnAsPicture(int column, int headerHeight)
{
    // Drawn, not captured: the column's heading band and its visible cells, exactly its width.
    const int hs = HorizontalScrollBarVisible() ? 14 : 0;
    const int w = ColumnWidthActual(column);
    const int h = headerHeight + viewport()->height() - hs;
    const double scale = isRetina ? 2.0 : 1.0;
    platform::Picture picture(int(w * scale), int(h * scale));
    QPainter painter(&picture.image());
    painter.scale(scale, scale);
    if (headerHeight > 0) {
        QLinearGradient band(0, 0, 0, headerHeight);
        band.setColorAt(0, QColor(0xDA, 0xDA, 0xDA));
        band.setColorAt(1, QColor(0xEC, 0xEC, 0xEC));
        painter.fillRect(0, 0, w, headerHeight, band);
        painter.setPen(QColor(0x44, 0x44, 0x44));
        painter.setFont(platform::Font(QStringLiteral("SmallSystem"), 0, true));
        painter.drawText(QRect(5, 0, w - 10, headerHeight), Qt::AlignVCenter | Qt::AlignLeft, Heading(column));
        painter.fillRect(w - 1, 0, 1, headerHeight, QColor(0xBA, 0xBA, 0xBA));
    }
    const int savedDragging = mDraggingcolumn;
    mDraggingcolumn = -1; // the picture shows the column itself, not its grey gap
    paintColumn(painter, column, headerHeight);
    mDraggingcolumn = savedDragging;
    return picture;
}

void MegaListbox::setDraggingColumn(int column)
{
    mDraggingcolumn = column;
    InvalidateCell(-1, column);
    Refresh();
}
