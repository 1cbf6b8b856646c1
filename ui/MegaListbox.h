#pragma once

#include "ListCellRecords.h"
#include "MegaListPopup.h"

#include <platform/Dictionary.h>
#include <platform/Timer.h>
#include <platform/ui/Listbox.h>
#include <platform/ui/Picture.h>

#include <libxml/tree.h>

#include <QHash>

#include <memory>
#include <optional>
#include <vector>

// An XML document of libxml2, freed with its owner.
class XmlDocument
{
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    xmlDocPtr doc() const { return m_doc; }
    xmlNodePtr root() const { return xmlDocGetRootElement(m_doc); }
    // The document as UTF-8 text; indented re-indents it.
    QByteArray toString(bool indented = false) const;

private:
    xmlDocPtr m_doc;
};

// The list nearly every window shows: check columns, cell buttons and option popups, alternate rows and
// gradient selection, hover and help tags, type-to-select, Tab between editable cells, drop feedback,
// self-hiding scroll bars, remembered widths, swappable columns, export and clipboard columns.
// The owner sets the on... handlers; a subclass overrides the protected virtual that raises each.
class MegaListbox : public platform::Listbox
{
    Q_OBJECT

public:
    explicit MegaListbox(QWidget *parent = nullptr);
    ~MegaListbox() override;

    // ----- properties -----
    bool UseDoubleClick = false;
    bool UseGradient = false;
    std::unique_ptr<MegaListPopup> ActivePopupMenu;
    bool UseAlternateRows = false;
    bool ShowHelpTag = false;
    int LastRow = -1;
    bool DontFireChange = false;
    int dragOverRow = -1;
    bool EnableDragFeedback = false;
    int droppedOnRow = -1;
    bool HasFocus = false;
    int LastClickX = 0;
    int LastClickY = 0;
    bool disableHeaders = false;
    QColor EvenColor{0xF1, 0xF4, 0xF7};
    QColor OddColor{0xFA, 0xFA, 0xFA};
    QColor SelectionGradientStart{0x5D, 0x94, 0xD6};
    QColor SelectionGradientEnd{0x19, 0x56, 0xAD};
    QColor SelectionGradientTop{0x45, 0x80, 0xC8};
    int ButtonColumn = 0;
    bool EnableTypeSelection = false;
    int TypeSelectColumn = 0;
    bool NoChange = false;
    bool EnableTabColumns = false;
    bool PreventExpandingOnDBClick = false;
    float retinaScaleFactor = 0.0f;
    bool AutoHideScrollBarLion = false;
    bool drawRowBorders = true;
    bool preventCellAction = false;
    bool OnlyAllowMenuFromArrows = false;

    int DraggingColumn() const { return mDraggingcolumn; }
    void setDraggingColumn(int column);
    bool isRetinaDisplay() const { return isRetina; }
    int currentRow() const { return curRow; }
    int currentColumn() const { return curCol; }
    platform::Timer *hideScrollBarsTimer() const { return m_tmrHideScrollbars.get(); }
    bool draggingFromSelfNow() const { return draggingFromSelf; }

    // ----- rows, look-ups, selection, check columns -----
    using Listbox::AddRow;
    void AddRow(const QString &first, const QString &second = {}, const QStringList &further = {});
    void AddArray(const QStringList &texts, bool unique);
    void RemoveSingleRow(int row);
    void RemoveSelectedRows();
    void doEditCell(int row, int column);
    int IndexOf(const QString &text, int column, int startRow) const;
    int IndexOfInstr(const QString &text, int column, int startRow) const;
    int getRowByText(const QString &text, int column) const;
    int getRowByTag(const QString &tag, int column) const;
    bool HasACheckedRow(int column) const;
    int GetNumberOfCheckedRows(int column) const;
    void DeselectAllCheckedItems(int column);
    void SelectAll(int column, bool value);
    QStringList GetCheckedRowsAsText(int column) const;
    void GetSelectedRows(int column, QStringList &texts) const;
    QStringList GetColumnAsArray(int column) const;
    QVariantList GetColumnTagsAsArray(int column) const;
    platform::Dictionary GetColumnsAsDictionary(int keyColumn, int valueColumn) const;
    int GetRowHeight() const;
    void CallDoubleClick();
    bool _EditSelectAll_Action();

    // ----- buttons and option popups -----
    void AddButton(std::shared_ptr<cListButton> button);
    const std::vector<std::shared_ptr<cListButton>> &buttons() const { return Buts; }
    std::shared_ptr<cListButton> InButton(int x, int y);
    QString getButtonCaptionForRow(int row);
    int getButtonWidthForRow(int row);
    void setColumnOptions(int column, std::shared_ptr<MegaListOptions> options);
    std::shared_ptr<MegaListOptions> ColumnOptions(int column) const;

    // ----- rows from positions, scroll bars -----
    int GetRowFromY(int y) const;
    void HideScrollBars(platform::Timer &timer);

    // ----- export and clipboard -----
    std::unique_ptr<XmlDocument> AsXML();
    QString AsCSV() const;
    QString AsTabDelimited() const;
    void CopyColumnToClipboard(int column) const;
    void PastClipboardtoColumn(int column);

    // ----- column layout -----
    int GetActualColumnWidths() const;
    int ColumnLeft(int column) const;
    int GetColumnFromHeader(const QString &heading) const;
    int isWithinColumn(int x, int column, bool movingLeft) const;
    void ColumnWidthsSave();
    void ColumnWidthsApply(int defaultWidth);
    void SwapColumn(int a, int b);
    platform::Picture GetColumnAsPicture(int column, int headerHeight);

    // ----- owner events (those shared with the base list are the base's on... handlers) -----
    std::function<void()> onEnableMenuItems;
    std::function<bool(int row, int column)> onCellDoubleClick;
    std::function<void(int row, int column, const QString &text, int index)> onCellOptionChange;
    std::function<void(int row, int column)> onCellMouseOver;
    std::function<void()> onCellMouseOut;
    std::function<void(int row, int column)> onCellMouseEnter;
    std::function<void(int row, int column)> onCellMouseExit;
    std::function<bool(int row)> onLastSelectedRow;
    std::function<bool(int row, int column, int x, int y)> onShowMenuHere;
    std::function<void(int row, platform::DragItem &item)> onDroppedOnRow;
    std::function<void(cListButton &button, int row)> onListButtonAction;
    std::function<void(int row)> onDraggingOverRow;
    std::function<bool(int row, platform::DragItem &item)> onPreventHighlightOnDragOver;
    std::function<void(platform::Graphics &g, int row, int column)> onPreBackGroundPaint;
    std::function<QString(int row)> onGetButtonCaption;
    std::function<bool(int row, xmlNodePtr &parent, XmlDocument &doc, xmlNodePtr &node)> onAddRowToXML;
    std::function<void(int row)> onDoubleClickRow;
    std::function<bool()> onDeleteKey;
    std::function<void(int row)> onSelectionChanged;
    std::function<void(int delta)> onScrolledX;
    std::function<void(int x, int y, int deltaX, int deltaY)> onPassToWindowMouseWheel;

protected:
    // Own events
    virtual void EnableMenuItemsEvent();
    virtual bool CellDoubleClick(int row, int column);
    virtual void CellOptionChange(int row, int column, const QString &text, int index);
    virtual void CellMouseOver(int row, int column);
    virtual void CellMouseOut();
    virtual void CellMouseEnter(int row, int column);
    virtual void CellMouseExit(int row, int column);
    virtual bool LastSelectedRow(int row);
    virtual bool ShowMenuHere(int row, int column, int x, int y);
    virtual void DroppedOnRow(int row, platform::DragItem &item);
    virtual void ListButtonAction(cListButton &button, int row);
    virtual void DraggingOverRow(int row);
    virtual bool PreventHighlightOnDragOver(int row, platform::DragItem &item);
    virtual void PreBackGroundPaint(platform::Graphics &g, int row, int column);
    virtual QString GetButtonCaption(int row);
    virtual bool AddRowToXML(int row, xmlNodePtr &parent, XmlDocument &doc, xmlNodePtr &node);
    virtual void DoubleClickRow(int row);
    virtual bool DeleteKey();
    virtual void SelectionChanged(int row);
    virtual void scrolledX(int delta);
    virtual void PassToWindowMouseWheel(int x, int y, int deltaX, int deltaY);

    // The base list's notifications, answered here first
    void Open() override;
    void Close() override;
    void GotFocus() override;
    void LostFocus() override;
    void Change() override;
    bool CellBackgroundPaint(platform::Graphics &g, int row, int column) override;
    bool CellTextPaint(platform::Graphics &g, int row, int column, int x, int y) override;
    bool CellClick(int row, int column, int x, int y) override;
    void CellAction(int row, int column) override;
    bool CellKeyDown(int row, int column, const QString &key) override;
    void DoubleClick() override;
    bool SortColumn(int column) override;
    bool MouseDown(int x, int y) override;
    void MouseUp(int x, int y) override;
    void MouseMove(int x, int y) override;
    void MouseEnter() override;
    void MouseExit() override;
    bool MouseWheel(int x, int y, int deltaX, int deltaY) override;
    bool KeyDown(const QString &key) override;
    bool DragOver(int x, int y, platform::DragItem &item, int action) override;
    void DragExit(platform::DragItem &item, int action) override;
    void DropObject(platform::DragItem &item, int action) override;
    void EnableMenuItems() override;
    bool MenuAction(const QString &name) override;

    void DrawPopup(platform::Graphics &g, int y);

private:
    struct ButtonPlace
    {
        std::shared_ptr<cListButton> button;
        QString caption;
        int right; // in the cell, from its left edge
        int width;
    };
    std::vector<ButtonPlace> layoutButtons(int row, int cellWidth);
    bool hasOptions(int column) const;
    bool isEditable(int row, int column) const;
    int DoubleClickTime() const;
    void DisplayOptionsMenu(int row, int column);
    bool DoTabKey(int row, int column);
    bool HorizontalScrollBarVisible() const;
    bool IsMouseInScrollbar(int x, int y);
    void drawButtons(platform::Graphics &g, int row);
    platform::Picture buttonPicture(const cListButton &button, const QString &caption, int w, bool selected);

    int mLastClickColumn = -1;
    int mLastClickRow = -1;
    int mLastClickTicks = 0;
    std::vector<std::shared_ptr<MegaListOptions>> mPopupOptions;
    int curCol = 0;
    int curRow = 0;
    bool WasInColumn = false;
    bool NoAutoDrawOptionsMenu = false;
    std::vector<std::shared_ptr<cListButton>> Buts;
    int mLastTypeTime = 0;
    QString mTypeBuffer;
    std::optional<QHash<QString, std::pair<QString, int>>> savedColumnWidths; // folded heading -> width
    int mDraggingcolumn = -1;
    int OldSelCount = -1;
    int lastScrollX = 0;
    bool isRetina = false;
    std::unique_ptr<platform::Timer> m_tmrHideScrollbars;
    bool draggingFromSelf = false;
    bool MouseInScrollBar = false;
    QHash<QString, QImage> m_buttonPictures; // composed button pictures by caption, style and state
};
