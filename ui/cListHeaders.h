#pragma once

#include <platform/ui/Canvas.h>
#include <platform/ui/Listbox.h>

#include <QImage>
#include <QPointer>

// A bar of column headings placed above a list and bound to it with SetList: it draws the list's
// headings at their widths and horizontal scroll, sorts on a click, resizes at a column edge and reports
// sideways heading drags to its owner.
class cListHeaders : public platform::Canvas
{
    Q_OBJECT

public:
    explicit cListHeaders(QWidget *parent = nullptr);

    platform::Listbox *List() const { return m_list; }
    void SetList(platform::Listbox *list);
    void DrawHeaders(platform::Graphics &g);
    // The width the list's column needs for the bar to draw its heading uncut, with room for the sort arrow.
    int HeadingWidth(int column) const;

    int HeaderDown = -1;
    int ColumnToResize = -1;
    bool AllowSort = false;
    bool AllowColumnReorder = false;
    int ColumnToMove = -1;
    int OriginalMovingColumnLeft = 0;
    int DragStartX = 0;
    bool noDrawTopLine = false;
    bool HideSortArrows = false;
    bool columnsResizable() const { return ColumnsResizable; }

    std::function<void(int column)> onColumnStartDrag;
    std::function<void(int column)> onColumnEndDrag;
    std::function<void(int x, int newLeft, int column, int startLeft)> onColumnDragging;
    std::function<void(platform::Graphics &g)> onPaintBar;

protected:
    virtual void ColumnStartDrag(int column);
    virtual void ColumnEndDrag(int column);
    virtual void ColumnDragging(int x, int newLeft, int column, int startLeft);

    void Open() override;
    void Paint(platform::Graphics &g) override;
    bool MouseDown(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void MouseUp(int x, int y) override;
    void MouseMove(int x, int y) override;

    bool ColumnsResizable = false;

private:
    int columnLeft(int column) const;
    int columnAt(int x) const; // the column under x in bar coordinates, -1 past the last
    bool inBar(int x, int y) const;
    void band(platform::Graphics &g, const QColor &top, const QColor &bottom, int left, int right);

    QPointer<platform::Listbox> m_list;
    int DragColumnOriginalWidth = 0;
    int ClickX = 0;
    bool ColumnDragStarted = false;
    QImage picSortArrowUp;
    QImage picSortArrowDown;
};
