#pragma once

#include "Control.h"
#include "DragItem.h"
#include "Graphics.h"
#include "TextField.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace platform {

// The framework's multi-column list: a flat row store painted a visible row at a time. Rows and columns
// count from 0; a row or column outside raises OutOfBoundsException. The heading, when shown, is 21
// points high; the list scrolls vertically by whole rows (ScrollPosition is the top row) and
// horizontally by points. Coordinates of the mouse notifications are the list's own.
//
// The notifications are protected virtuals; each one's default raises the owner's std::function of the
// same name (onCellClick ...), unset meaning False, "" or nothing. A True CellBackgroundPaint or
// CellTextPaint suppresses the list's own drawing of that part; a True CellClick or MouseDown answers the
// press as handled (no selection, no editing).
class Listbox : public QAbstractScrollArea, public Control
{
    Q_OBJECT

public:
    enum CellTypes : int { TypeDefault = 0, TypeNormal = 1, TypeCheckbox = 2, TypeEditable = 3 };
    enum : int { HeadingHeight = 21 };

    explicit Listbox(QWidget *parent = nullptr);
    ~Listbox() override;

    // Columns
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    void setColumnCount(int count);
    QString Heading(int column) const;
    void setHeading(int column, const QString &text);
    int ColumnWidthActual(int column) const;
    void setColumnWidthActual(int column, int width);
    int MinWidthActual(int column) const;
    void setMinWidthActual(int column, int width);
    int MaxWidthActual(int column) const; // 0: no maximum
    void setMaxWidthActual(int column, int width);
    // Widths as text, "120,80,-1": a negative or missing width shares the room left over.
    void setColumnWidths(const QString &widths);
    QString ColumnWidths() const { return m_columnWidths; }
    int ColumnType(int column) const;
    void setColumnType(int column, int type);
    int ColumnAlignmentOffset(int column) const;
    void setColumnAlignmentOffset(int column, int offset);
    // Where a cell text too long for its column is cut (the end, unless set): addresses and file names
    // that share a long start are told apart by their ends.
    void setColumnElide(int column, Qt::TextElideMode mode);
    int ColumnSortDirection(int column) const;
    void setColumnSortDirection(int column, int direction);
    int SortedColumn() const { return m_sortedColumn; }
    void setSortedColumn(int column);
    int HeadingIndex() const { return m_sortedColumn; }
    bool HasHeading() const { return m_hasHeading; }
    void setHasHeading(bool shown);
    int HeaderHeight() const { return m_hasHeading ? HeadingHeight : 0; }
    bool ColumnsResizable() const { return m_columnsResizable; }
    void setColumnsResizable(bool resizable) { m_columnsResizable = resizable; }

    // Rows
    int ListCount() const { return static_cast<int>(m_rows.size()); }
    void AddRow(const QStringList &texts);
    void AddRow(const QString &text) { AddRow(QStringList{text}); }
    void AddFolder(const QStringList &texts);
    void InsertRow(int row, const QString &text, int indentation = 0);
    void RemoveRow(int row);
    void DeleteAllRows();
    int LastIndex() const { return m_lastIndex; }
    // Many rows at once: the texts row by row, without a repaint per row.
    void AddRows(std::vector<QStringList> rows);

    // Cells; Cell(-1, -1) is the whole contents, tab between cells and LF between rows.
    QString Cell(int row, int column) const;
    // The cell's text without a copy, for passes over many rows; an empty text for a cell never written.
    const QString &cellText(int row, int column) const;
    // For such a pass: asks the memory for the texts of the cells some rows below, so that the pass
    // does not wait on each row's text in turn.
    void prefetchCellText(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    QVariant CellTag(int row, int column) const;
    void setCellTag(int row, int column, const QVariant &tag);
    bool CellCheck(int row, int column) const;
    void setCellCheck(int row, int column, bool checked);
    int CellState(int row, int column) const; // 0 unchecked, 1 checked, 2 indeterminate
    void setCellState(int row, int column, int state);
    int CellType(int row, int column) const;
    void setCellType(int row, int column, int type);
    QVariant RowTag(int row) const;
    void setRowTag(int row, const QVariant &tag);

    // Selection: SelectionType 0 single, 1 multiple. ListIndex is the first selected row, -1 for none.
    int SelectionType() const { return m_selectionType; }
    void setSelectionType(int type) { m_selectionType = type; }
    int ListIndex() const;
    void setListIndex(int row);
    int SelCount() const { return m_selCount; }
    bool Selected(int row) const;
    void setSelected(int row, bool selected);

    // Folders
    bool Hierarchical() const { return m_hierarchical; }
    void setHierarchical(bool hierarchical) { m_hierarchical = hierarchical; }
    bool RowIsFolder(int row) const;
    bool Expanded(int row) const;
    void setExpanded(int row, bool expanded);
    int RowDepth(int row) const;

    // Geometry and scrolling
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(int height);
    int RowHeight() const;
    int ScrollPosition() const { return m_scrollPosition; }
    void setScrollPosition(int row);
    int ScrollPositionX() const { return m_scrollX; }
    void setScrollPositionX(int x);
    bool ScrollBarVertical() const { return m_scrollBarVertical; }
    void setScrollBarVertical(bool on);
    bool ScrollBarHorizontal() const { return m_scrollBarHorizontal; }
    void setScrollBarHorizontal(bool on);
    int RowFromXY(int x, int y) const;
    int ColumnFromXY(int x, int y) const;
    int visibleRows() const;
    void InvalidateCell(int row, int column);
    void Invalidate() { viewport()->update(); }
    void Refresh() { viewport()->repaint(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    QString TextFont() const { return m_fontName; }
    void setTextFont(const QString &name) { m_fontName = name; }
    double TextSize() const { return m_fontSize; }
    void setTextSize(double size) { m_fontSize = size; }

    // Editing
    void EditCell(int row, int column);
    TextField *ActiveCell() const { return m_editor.data(); }

    // Sorting: by the sorted column's texts ignoring case (CompareRows can decide), equal texts keep
    // their order. PressHeader acts as a click on that column's heading.
    void Sort();
    void PressHeader(int column);

    bool EnableDrag() const { return m_enableDrag; }
    void setEnableDrag(bool enable) { m_enableDrag = enable; }
    bool EnableDragReorder() const { return m_enableDragReorder; }
    void setEnableDragReorder(bool enable) { m_enableDragReorder = enable; }

    // Owner events
    std::function<bool(Graphics &, int row, int column)> onCellBackgroundPaint;
    std::function<bool(Graphics &, int row, int column, int x, int y)> onCellTextPaint;
    std::function<bool(int row, int column, int x, int y)> onCellClick;
    std::function<void(int row, int column)> onCellAction;
    std::function<bool(int row, int column, const QString &key)> onCellKeyDown;
    std::function<void()> onChange;
    std::function<void()> onDoubleClick;
    std::function<bool(int column)> onSortColumn;
    std::function<bool(int row1, int row2, int column, int &result)> onCompareRows;
    std::function<void(int row)> onExpandRow;
    std::function<void(int row)> onCollapseRow;
    std::function<bool(int x, int y)> onMouseDown;
    std::function<void(int x, int y)> onMouseDrag;
    std::function<void(int x, int y)> onMouseUp;
    std::function<void(int x, int y)> onMouseMove;
    std::function<void()> onMouseEnter;
    std::function<void()> onMouseExit;
    std::function<bool(int x, int y, int deltaX, int deltaY)> onMouseWheel;
    std::function<bool(const QString &key)> onKeyDown;
    std::function<void()> onGotFocus;
    std::function<void()> onLostFocus;
    std::function<bool(int x, int y, DragItem &item, int action)> onDragOver;
    std::function<void(DragItem &item, int action)> onDragExit;
    std::function<void(DragItem &item, int action)> onDropObject;
    std::function<bool(DragItem &item, int row)> onDragRow;
    // A row dragged to another place in the list while EnableDragReorder is on (and EnableDrag off):
    // True refuses the move. The new position is the row index it would take.
    std::function<bool(int newPosition, int parentRow)> onDragReorderRows;

protected:
    virtual bool CellBackgroundPaint(Graphics &g, int row, int column);
    virtual bool CellTextPaint(Graphics &g, int row, int column, int x, int y);
    virtual bool CellClick(int row, int column, int x, int y);
    virtual void CellAction(int row, int column);
    virtual bool CellKeyDown(int row, int column, const QString &key);
    virtual void Change();
    virtual void DoubleClick();
    virtual bool SortColumn(int column);
    virtual bool CompareRows(int row1, int row2, int column, int &result);
    // Numbers to sort a column by, one per row (keys arrives sized to ListCount), made once per sort:
    // True sorts by them, the smaller first in the ascending direction, equal ones in their order;
    // CompareRows is then not asked.
    virtual bool ColumnSortKeys(int column, std::vector<double> &keys);
    virtual void ExpandRow(int row);
    virtual void CollapseRow(int row);
    virtual bool MouseDown(int x, int y);
    virtual void MouseDrag(int x, int y);
    virtual void MouseUp(int x, int y);
    virtual void MouseMove(int x, int y);
    virtual void MouseEnter();
    virtual void MouseExit();
    virtual bool MouseWheel(int x, int y, int deltaX, int deltaY);
    virtual bool KeyDown(const QString &key);
    virtual void GotFocus();
    virtual void LostFocus();
    virtual bool DragOver(int x, int y, DragItem &item, int action);
    virtual void DragExit(DragItem &item, int action);
    virtual void DropObject(DragItem &item, int action);
    virtual bool DragRow(DragItem &item, int row);
    virtual bool DragReorderRows(int newPosition, int parentRow);

    // The whole list into a painter of the list's size (the paint event, pictures of the list).
    void paintList(QPainter &painter, QRect area);
    // Draws one column into a painter: its heading and visible cells (no screen capture needed).
    void paintColumn(QPainter &painter, int column, int headerHeight);
    virtual void paintHeading(QPainter &painter, int width);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent *event) override;

private:
    struct CellData
    {
        QString text;
        QVariant tag;
        int type = TypeDefault;
        int state = 0;
    };
    struct Row
    {
        std::vector<CellData> cells;
        QVariant tag;
        bool selected = false;
        bool folder = false;
        bool expanded = false;
        int depth = 0;
    };
    struct Column
    {
        QString heading;
        int width = 100;
        QString widthSpec; // as given by ColumnWidths; empty: share the room left
        int minWidth = 0;
        int maxWidth = 0;
        int type = TypeNormal;
        int alignmentOffset = 0;
        int sortDirection = 1;
        Qt::TextElideMode elide = Qt::ElideRight;
    };

    void checkRow(int row) const;
    void checkColumn(int column) const;
    void checkCell(int row, int column) const;
    CellData &cell(int row, int column);
    const CellData *cellIfAny(int row, int column) const;
    int insertRow(int at, const QStringList &texts, bool folder, int depth);
    void removeRows(int from, int count);
    void selectionChanged();
    void clearSelection();
    void updateScrollBars();
    void applyScrollBars();
    void layoutColumns();
    int indentOf(int row) const;
    void handlePress(QMouseEvent *event);
    void moveSelection(int to, bool extend);
    void finishEditing(bool keep);
    QRect editorGeometry() const;
    void headerClicked(int column);

    std::vector<Row> m_rows;
    std::vector<Column> m_columns;
    QString m_columnWidths;
    int m_sortedColumn = -1;
    bool m_hasHeading = false;
    bool m_columnsResizable = false;
    int m_lastIndex = -1;
    int m_selectionType = 0;
    int m_selCount = 0;
    int m_anchor = -1;
    bool m_hierarchical = false;
    int m_defaultRowHeight = -1;
    int m_scrollPosition = 0;
    int m_scrollX = 0;
    bool m_scrollBarVertical = true;
    bool m_scrollBarHorizontal = false;
    QString m_fontName = QStringLiteral("SmallSystem");
    double m_fontSize = 0;
    int m_insertAt = -1;       // while a folder expands, where its children go
    int m_insertDepth = 0;
    bool m_tracking = false;   // a press answered True by MouseDown: drags and the release come here
    bool m_pressed = false;
    QPoint m_pressAt;
    int m_pressRow = -1;
    bool m_enableDrag = false;
    bool m_enableDragReorder = false;
    bool m_reordering = false; // a row of this list is being dragged to a new place
    bool m_updatingScrollBars = false;
    bool m_scrollBarsDirty = false;
    bool m_scrollBarsQueued = false;
    DragItem m_dragItem;
    QPointer<TextField> m_editor;
    int m_editRow = -1;
    int m_editColumn = -1;
};

} // namespace platform
