#pragma once

#include "CustomEditFieldPrinter.h"
#include "SuggestionWindow.h"

#include <editor/model/GapBuffer.h>
#include <editor/model/HighlightDefinition.h>
#include <editor/model/LineHighlighter.h>
#include <editor/model/LineManager.h>
#include <editor/model/MessageCenter.h>
#include <editor/model/Ranges.h>
#include <editor/model/UndoManager.h>

#include <platform/Timer.h>
#include <platform/ui/Canvas.h>
#include <platform/ui/Picture.h>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDrag;
class QScrollBar;

namespace platform {
class MenuItem;
}
class CustomEditField;

// The caret's blink timer: 500 ms, repeating; it asks its control for a caret repaint and never keeps
// the control alive.
class CaretBlinker : public platform::Timer
{
public:
    explicit CaretBlinker(CustomEditField &owner);

protected:
    void Action() override;

private:
    QPointer<CustomEditField> m_owner;
};

// The drawn source editor: a gap buffer, its line table and undo history, a background highlighter, and a
// back buffer that repaints only the lines marked since the last paint. Coordinates are backing pixels
// (widget points times the scale taken when the control opens). Every text change goes through Replace or
// Remove, every selection change through changeSelection, every scroll through changeScrollValues.
class CustomEditField : public platform::Canvas, public iMessageReceiver
{
    Q_OBJECT

public:
    explicit CustomEditField(QWidget *parent = nullptr);
    ~CustomEditField() override;

    // --- Properties ---------------------------------------------------------------------------------
    int ScrollPosition() const { return m_scrollPosition; }
    void setScrollPosition(int row);
    int ScrollPositionX() const { return m_scrollPositionX; }
    void setScrollPositionX(int x);
    int MaxVisibleLines();
    int TextHeight();
    void setTextHeight(int value) { m_textHeight = value; }
    int TextSize() const { return scaledSize(m_textSize); }
    void setTextSize(int size);
    QString TextFont() const { return m_textFont; }
    void setTextFont(const QString &name);
    QString Text() const;
    void setText(const QString &text);
    QString SelText() const;
    void setSelText(const QString &text);
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor &c);
    QColor CaretColor() const { return m_caretColor; }
    void setCaretColor(const QColor &c);
    bool DisplayLineNumbers() const { return m_displayLineNumbers; }
    void setDisplayLineNumbers(bool on);
    QString Stats() const;
    QColor TextColor() const { return m_textColor; }
    void setTextColor(const QColor &c);
    int CaretPos() const { return m_caretPos; }
    void setCaretPos(int offset);
    int SelLength() const { return m_selLength; }
    void setSelLength(int length);
    int SelStart() const { return m_selStart; }
    void setSelStart(int offset);
    HighlightDefinitionPtr SyntaxDefinition() const { return m_syntaxDefinition; }
    void setSyntaxDefinition(HighlightDefinitionPtr definition);
    int LeftMarginOffset() const { return m_leftMarginOffset; }
    void setLeftMarginOffset(int px);
    bool Border() const { return m_drawFrame; }
    void setBorder(bool on);
    QColor BorderColor() const { return m_frameColor; }
    void setBorderColor(const QColor &c);
    QColor LineNumbersColor() const { return m_lineNumbersColor; }
    void setLineNumbersColor(const QColor &c);
    QColor GutterBackgroundColor() const { return m_gutterBackgroundColor; }
    void setGutterBackgroundColor(const QColor &c);
    QColor GutterSeparationLineColor() const { return m_gutterSeparationLineColor; }
    void setGutterSeparationLineColor(const QColor &c);
    bool DisplayInvisibleCharacters() const { return m_displayInvisible; }
    void setDisplayInvisibleCharacters(bool on);
    int TextLength() const { return m_storage ? m_storage->Length() : 0; }
    int TabWidth() const { return m_tabWidth; }
    void setTabWidth(int width);
    bool ThickInsertionPoint() const { return m_thickInsertionPoint; }
    void setThickInsertionPoint(bool on) { m_thickInsertionPoint = on; }
    bool EnableLineFoldings() const { return m_enableLineFoldings; }
    void setEnableLineFoldings(bool on);
    int RightMarginAtPixel();
    void setRightMarginAtPixel(int px);
    bool DisplayRightMarginMarker() const { return m_displayRightMarginMarker; }
    void setDisplayRightMarginMarker(bool on);
    static CustomEditField *CurrentFocusedField() { return s_currentFocusedField; }
    bool IgnoreRepaint() const { return m_ignoreRepaint; }
    void setIgnoreRepaint(bool on) { m_ignoreRepaint = on; }
    bool DisplayDirtyLines() const { return m_displayDirtyLines; }
    void setDisplayDirtyLines(bool on);
    QColor DirtyLinesColor() const { return m_dirtyLinesColor; }
    void setDirtyLinesColor(const QColor &c);
    QColor TextSelectionColor() const { return m_textSelectionColor; }
    void setTextSelectionColor(const QColor &c);
    int CaretLine() const { return m_caretLine; }
    int GutterWidth() { return LineNumOffset(); }
    QString LineNumbersTextFont() const { return m_lineNumbersTextFont; }
    void setLineNumbersTextFont(const QString &name);
    int LineNumbersTextSize() const { return scaledSize(m_lineNumbersTextSize); }
    void setLineNumbersTextSize(int size);
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    ModifiedLineRange &VisibleLineRange();
    float retinaScalingFactor() const { return m_scale; }
    bool hasFocus() const { return m_hasFocus; }

    // Plain public settings read by the Parts that use them.
    bool EnableAutocomplete = false;
    bool HighlightMatchingBrackets = true;
    bool AutoIndentNewLines = true;
    bool AutoCloseBrackets = false;
    bool AutocompleteAppliesStandardCase = true;
    bool ClearHighlightedRangesOnTextChange = true;
    int HighlightMatchingBracketsMode = 0;
    QColor BracketHighlightColor = QColor(0xFFFF00);
    int RightScrollMargin = 150;
    bool HighlightBlocksOnMouseOverGutter = false;

    // --- Editing, clipboard, undo and saving -------------------------------------------------------
    void Replace(int offset, int length, const QString &text, int eventID);
    void Insert(int offset, const QString &text) { Replace(offset, 0, text, -1); }
    void Remove(int offset, int length, bool moveCaret);
    void AppendText(const QString &text) { Insert(TextLength(), text); }
    void SelectAll();
    void Copy();
    void Paste();
    void Undo();
    void Redo();
    bool CanUndo() { return UndoMgr().CanUndo(); }
    bool CanRedo() { return UndoMgr().CanRedo(); }
    void ResetUndo();
    bool IsDirty() { return UndoMgr().isDirty(); }
    void ResetUndoDirtyFlag() { UndoMgr().ResetDirtyFlag(); }
    void ClearDirtyLines();
    // Indents every line after the first from the one above it.
    void ReindentText();
    int LineCount() { return lines().Count(); }
    // Writes the text through the safe writer (a link is written through, to the file it names): the old
    // file stays whole unless the new one was written and synced.
    // An empty encoding writes UTF-8.
    bool Save(const QString &path, const QString &encoding = QString());

    // --- Caret, selection and coordinates ----------------------------------------------------------
    int CharPosAtXY(int x, int y);
    void XYAtCharPos(int offset, int &x, int &y);
    void XYAtCharPos(int offset, int line, int &x, int &y);
    int CharPosAtLineNum(int line);
    void SelectLine(int line, bool redraw);
    int LineNumAtCharPos(int offset) { return lines().getLineNumberForOffset(offset, 0); }
    void changeSelection(int start, int length, bool byDoubleClick);

    // --- Drag and drop and menus -------------------------------------------------------------------
    // The raw type an editor accepts besides text (only text is acted on).
    static const QString ObjectIdMimeType;
    static CustomEditField *DragSource() { return s_dragSource; }
    // A drop at DragTextPos (set by the drag over the control): copies from elsewhere, moves within.
    void DropText(const QString &text);
    int DragTextPos() const { return m_dragTextPos; }
    void setDragTextPos(int offset) { m_dragTextPos = offset; }
    void EnableMenuItems() override;
    bool MenuAction(const QString &name) override;
    // Runs a started text drag (the platform's drag loop unless a test drives it).
    std::function<void(QDrag &)> dragRunner;

    // --- Block matching and folding ----------------------------------------------------------------
    static bool IsBlockChar(const QString &text);
    // The partner's offset (-1: none); partner receives the partner character.
    int PreviousBlockChar(QChar closing, int pos, QString &partner);
    int NextBlockChar(QChar opening, int pos, QString &partner);
    void HighlightOpeningBlock(const QString &closing, int pos);
    void HighlightClosingBlock(const QString &opening, int pos);
    int OpeningBlockLineForLine(int lineIndex);
    // The outline of a block, in back-buffer pixels; x is measured from the text area's left edge.
    struct BlockOutline
    {
        int startLine = -1;
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
    };
    // The block shown undimmed while the pointer hovers over the fold column; none when not shown.
    const std::optional<BlockOutline> &MouseOverBlock() const { return m_mouseOverBlock; }
    // Outlines the block that holds the line (its innermost enclosing block); no change when the line
    // is in no closed block, and no repaint while the outline stays the same.
    void CreateMouseOverBlockHighlight(int lineIndex);
    void ToggleLineFold(int lineIndex);
    void FoldAllLines();
    void UnfoldAllLines();
    void FoldBlockAtCaretPos();

    // --- Find, bookmarks, highlighted ranges and placeholders -------------------------------------
    // The new SelStart, or -1. start < 0: from the end of the selection. The text is taken literally.
    int Find(const QString &text, bool ignoreCase, bool wrap, bool redraw, int start = -1);
    void HighlightCharacterRange(int offset, int length, const QColor &colour, bool rounded);
    void ClearHighlightedCharacterRanges();
    void AddBookmark(int line);
    void ClearBookmark(int line);
    void ClearBookmarks();
    QList<int> BookmarkList() const;
    bool LineHasBookmark(int line) const { return m_bookmarks.contains(line); }
    void SelectNextPlaceholder();

    // --- Autocomplete ------------------------------------------------------------------------------
    AutocompleteOptionsPtr CurrentAutocompleteOptions() const { return m_currentAutocompleteOptions; }
    QString trailingSuggestion() const { return m_trailingSuggestion; }
    QString OptionForTrailingSuggestion;
    SuggestionWindow *currentSuggestionWindow() const { return m_suggestionWindow.get(); }
    bool fetchAutocompleteOptions();
    void AutocompleteManual();

    // --- Document symbols --------------------------------------------------------------------------
    // The symbols of every line that has some, each at its offset in the text, in the order lines got them.
    std::vector<DocumentSymbol> DocumentSymbols() const;
    std::optional<DocumentSymbol> SymbolAtLine(int lineIndex);
    std::optional<DocumentSymbol> CaretSymbol() { return SymbolAtLine(m_caretLine); }
    int SymbolCount() const { return int(m_symbolLines.size()); }

    // --- Printing ----------------------------------------------------------------------------------
    // A printer for the graphics, which gets the editor's font (CustomEditFieldPrinter's factory).
    CustomEditFieldPrinter makePrinter(platform::Graphics &g);

    // --- Drawing -----------------------------------------------------------------------------------
    void InvalidateLine(int line);
    void InvalidateAllLines();
    void Redraw(bool caretOnly = false);

    // --- Gutter ------------------------------------------------------------------------------------
    QImage LineIcon(int line);
    void setLineIcon(int line, const QImage &icon);
    void ClearLineIcons();
    int FoldingOffset() const;

    // --- Scrolling ---------------------------------------------------------------------------------
    void SetScrollbars(QScrollBar *horizontal, QScrollBar *vertical);
    void PageUp();
    void PageDown();
    void ScrollHome() { setScrollPosition(0); }
    void ScrollEnd() { setScrollPosition(LineCount()); }

    // --- Highlighting ------------------------------------------------------------------------------
    void receiveMessage(Message &message) override;
    // Highlights every line again.
    void ReHighlight();
    LineHighlighter *currentHighlighter() const { return m_highlighter.get(); }

    // --- Events (an unset handler answers false, 0 or nothing). Open, Close, MouseDown, MouseMove,
    // MouseUp, KeyDown, GotFocus and LostFocus are the canvas's own handlers.
    std::function<void(int line, int column, int length)> onSelChanged;
    std::function<void(int count)> onLineCountChanged;
    std::function<void(float width)> onMaxLineLengthChanged;
    std::function<void()> onTextChanged;
    std::function<void()> onHighlightingComplete;
    std::function<bool(int line, QColor &color)> onUseBackgroundColorForLine;
    std::function<void(int offset, const QString &text)> onTextInserted;
    std::function<void(int offset, const QString &text)> onTextRemoved;
    std::function<void()> onScrollValuesChanged;
    std::function<void(platform::Graphics &)> onPaintOver;
    std::function<void(int line, platform::Graphics &, int x, int y, int w, int h)> onPaintBelowLine;
    std::function<void(int line, platform::Graphics &, int x, int y, int w, int h)> onPaintAboveLine;
    std::function<void()> onHorizontalScrollValueChanged;
    std::function<void()> onVerticalScrollValueChanged;

    std::function<void(const QString &matched, int matchedAt, const QString &typed, int typedAt)> onBlockCharsMatched;

    std::function<QImage(int line)> onUseBookmarkIconForLine;
    std::function<void()> onEnableMenuItems;
    std::function<void(const QString &label, int line, const TextLinePtr &, const std::shared_ptr<TextPlaceholder> &,
                       bool byDoubleClick)>
        onPlaceholderSelected;
    std::function<AutocompleteOptionsPtr(const QString &prefix)> onAutocompleteOptionsForPrefix;
    std::function<bool(const QString &key, bool optionsExist)> onShouldTriggerAutocomplete;
    std::function<bool(int &x, int &y)> onShouldDisplaySuggestionWindowAtPos;
    std::function<bool(platform::MenuItem &menu, int x, int y)> onConstructContextualMenu;
    std::function<void(int line, int x, int y)> onGutterClicked;

    // Test seams: each line whose text row a paint redrew, and the beep.
    std::function<void(int line)> onLinePainted;
    // Repeats a selection drag while the pointer is held outside the text, so the view keeps scrolling.
    platform::Timer &dragScrollTimer() { return m_dragScrollTimer; }

protected:
    // s with its characters (code points) in reverse order: a search backwards runs forwards over it.
    static QString Reverse(const QString &s);
    // Owned model objects, made on first use; never null.
    GapBuffer &TextStorage();
    LineManager &lines();
    ModifiedLineRangeManager &modifiedLines() { return m_modifiedLines; }
    LineHighlighter &highlighter();
    UndoManager &UndoMgr();
    CharSelectionManager &HighlightedRanges() { return m_highlightedRanges; }
    int LineNumOffset();
    void resetLineNumOffset() { m_lineNumOffset = 0; }
    int caretDesiredColumn();

    void Open() override;
    void Close() override;
    void Paint(platform::Graphics &g) override;
    bool MouseDown(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void MouseUp(int x, int y) override;
    void MouseMove(int x, int y) override;
    bool KeyDown(const QString &key) override;
    void GotFocus() override;
    void LostFocus() override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void HandleTextDrag();
    // Selection drags, in backing pixels: the selection to the point, then the scrolling it asks for.
    void dragSelectTo(int x, int y);
    void HandleVerticalMouseDrag(int x, int y);
    void HandleHorizontalMouseDrag(int x, int y);
    void clearMouseOverBlock();

    // Editing helpers.
    void DeleteChars(bool forward);
    void HandleTextChanged();
    void markChangedLines(int offset, int length);
    void Highlight();

    // Caret helpers.
    void PaintCaret(int offset, platform::Graphics &g);
    void enableBlinker(bool on);
    float XposForOffset(const TextLine &line, int offset);
    int offsetForXPos(TextLine &line, int x);
    int wordColumnAt(TextLine &line, int t);
    void moveCaretUp();
    void moveCaretLeft();
    void moveCaretRight();
    void moveCaretDown();
    void updateDesiredColumn(int offset);
    int nextNonAlpha(int offset);
    int previousNonAlpha(int offset);
    static bool IsAlpha(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    void selectWordAt(int offset);
    DataRange CurrentWord();
    void AutocompleteEOL();
    void AutocompleteOptionSelected(const QString &text);
    void AutocompleteCancelled(bool refocus);
    void receiveSuggestionMessage(Message &message);
    void retireSuggestionWindow();
    void recordLineSymbols(int lineIndex);
    void dropLineSymbols(const TextLineList &gone);
    void markMatchedBracket(int at);
    void checkBracketAt(int offset);

    // Drawing helpers.
    void DrawContents(platform::Graphics &g);
    platform::Graphics &tmpGraphics();
    void PaintHighlightedBlock(platform::Graphics &g);
    void PaintMouseOverBlock(platform::Graphics &g);
    bool onHiddenPage() const;
    void DrawGutterRow(platform::Graphics &g, int line, int top, int rowH);

    // Keys.
    bool HandleKeyDown(const QString &key);
    QString indentationOf(const TextLine &line);
    // The previous line's indentation, one tab deeper or shallower by the definition's block markers.
    QString adjustedIndentation(const TextLine &previous);
    int IndentNewLine(int lineIndex, const TextLinePtr &line, bool moveCaret);
    int IndentBlockEndLine(int lineIndex, bool moveCaret);
    int ReindentLine(int lineIndex);

    // Scrolling.
    void changeScrollValues(int h, int v);
    void ViewToCharPos(int line, int offset);
    void ViewToCharPos(int offset) { ViewToCharPos(LineNumAtCharPos(offset), offset); }
    void CalculateMaxVerticalSB();
    void CalculateMaxHorizontalSB();
    void LineCountChanged();
    void MaxLineLengthChanged(int index);
    int rowOfLine(int line);
    int lineOfRow(int row);

    int CurrentEventID = 0;
    bool typing = false;

private:
    void afterUndoStep();
    class UndoAdapter;
    class HighlighterAdapter;
    int scaledSize(int stored) const;
    void beep();
    int backingWidth() const { return int(width() * m_scale); }

    // Settings.
    QString m_textFont;
    int m_textSize = 0;
    bool m_displayLineNumbers = false;
    int m_leftMarginOffset = 0;
    int m_scrollPosition = 0;
    bool m_drawFrame = false;
    QColor m_backColor = Qt::white;
    QColor m_frameColor = Qt::black;
    int m_textHeight = 0;
    int m_lineNumOffset = 0;
    int m_selStart = 0;
    int m_selLength = 0;
    bool m_caretState = false;
    bool m_hasFocus = false;
    QColor m_caretColor = Qt::black;
    QColor m_gutterBackgroundColor = QColor(0xEEEEEE);
    QColor m_lineNumbersColor = QColor(0x888888);
    QColor m_gutterSeparationLineColor = QColor(0xCCCCCC);
    int m_selectedLine = -1;
    int m_caretPos = 0;
    int m_scrollPositionX = 0;
    QColor m_textColor = Qt::black;
    int m_caretLine = 0;
    float m_lastLongestLinePixels = 0;
    int m_lastLongestLineLength = 0;
    int m_lastLongestLineIndex = -1;
    QPointer<QScrollBar> m_horizontalSB;
    QPointer<QScrollBar> m_verticalSB;
    bool m_ignoreRepaint = false;
    HighlightDefinitionPtr m_syntaxDefinition;
    bool m_displayInvisible = false;
    int m_tabWidth = 4;
    bool m_thickInsertionPoint = true;
    bool m_enableLineFoldings = false;
    int m_linesOnScreen = 0;
    int m_desiredColumnCharPos = -1;
    int m_rightMargin = 0;
    bool m_displayRightMarginMarker = false;
    bool m_displayDirtyLines = false;
    QColor m_dirtyLinesColor = QColor(0xFF9999);
    QColor m_textSelectionColor;
    QString m_lineNumbersTextFont = QStringLiteral("System");
    int m_lineNumbersTextSize = 9;
    bool m_readOnly = false;
    bool m_loadingDocument = false;
    float m_scale = 0;

    // Mouse.
    int m_lastMouseDownX = 0;
    int m_lastMouseDownY = 0;
    int m_lastMouseUpX = -100;
    int m_lastMouseUpY = -100;
    int m_lastClickTicks = -1000;
    int m_clickCount = 0;
    int m_anchor = 0;
    bool m_dragging = false;
    bool m_dragTextOnDrag = false;
    std::optional<DataRange> m_dragTextSelection;
    int m_dragTextPos = 0;
    int m_lastDragTicks = 0;
    int m_lastDragX = 0;
    int m_lastDragY = 0;
    platform::Timer m_dragScrollTimer;
    bool m_cursorIsIbeam = false;
    std::optional<BlockOutline> m_mouseOverBlock;
    static CustomEditField *s_dragSource;

    // Owned objects.
    std::unique_ptr<GapBuffer> m_storage;
    std::unique_ptr<CaretBlinker> m_caretBlinker;
    std::unique_ptr<LineManager> m_lines;
    std::unique_ptr<UndoManager> m_undo;
    std::unique_ptr<LineHighlighter> m_highlighter;
    std::shared_ptr<iUndoOwner> m_undoAdapter;
    std::shared_ptr<iLineHighlighterOwner> m_highlighterAdapter;
    ModifiedLineRangeManager m_modifiedLines;
    CharSelectionManager m_highlightedRanges;
    std::unique_ptr<ModifiedLineRange> m_visibleLineRange;

    // Block matching: a matched block shown for one paint, or the ring's place (-1: none pending).
    std::shared_ptr<CharSelection> m_matchingBlockHighlight;
    int m_blockBeginPosX = -1;
    int m_blockBeginPosY = -1;

    QSet<int> m_bookmarks;
    AutocompleteOptionsPtr m_currentAutocompleteOptions;
    QString m_trailingSuggestion;
    int m_autocompleteSuggestionInsertionX = 0;
    std::unique_ptr<SuggestionWindow> m_suggestionWindow;
    std::vector<std::unique_ptr<SuggestionWindow>> m_retiredWindows;
    std::vector<TextLinePtr> m_symbolLines;

    // Drawing.
    QImage m_backBuffer;
    QSet<int> m_invalidLines;
    bool m_fullRefresh = true;
    std::optional<CharSelection> m_previouslyDrawnSelection;
    QImage m_tmpImage;
    std::unique_ptr<QPainter> m_tmpPainter;
    std::unique_ptr<platform::Graphics> m_tmpGraphics;

    static CustomEditField *s_currentFocusedField;
};
