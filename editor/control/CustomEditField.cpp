/*
 * Sets up and tears down a drawn text editor, builds its model objects on first use and applies
 * its display settings. The highlighter needs the line table and the line table needs the text
 * buffer, so asking for a later one creates the earlier ones. Open takes the pixel scale that
 * sizes are multiplied by, and it must run before measurements mean anything. A typical setter
 * stores its value, clears the cached measurement it affects, marks the lines invalid and redraws.
 * Row height and gutter width are such caches, with 0 meaning not measured yet, and both are
 * measured on one small off-screen graphics.
 */
#include "CustomEditField.h"

#include "EditorPictures.h"

#include <editor/model/EditFieldGlobals.h>

#include <platform/Desktop.h>
#include <platform/ui/Events.h>
#include <ui/SystemInfo.h>

#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

using platform::fire;

// GotFocus sets this, while Close and the destructor clear it if it still names the closing
// control. LostFocus leaves it alone, so it can name a field that no longer has the focus.
CustomEditField *CustomEditField::s_currentFocusedField = nullptr;

// Actions outlive nothing: they reach the control through this adapter, which the control owns and
// hands out only as a weak pointer.
class CustomEditField::UndoAdapter final : public iUndoOwner
{
public:
    explicit UndoAdapter(CustomEditField &field) : m_field(field) {}
    void Replace(int offset, int length, const QString &text, int eventID) override
    {
        m_field.Replace(offset, length, text, eventID);
    }
    void Insert(int offset, const QString &text) override { m_field.Insert(offset, text); }
    void Remove(int offset, int length, bool moveCaret) override { m_field.Remove(offset, length, moveCaret); }
    int TextLength() const override { return m_field.TextLength(); }
    int CaretPos() const override { return m_field.CaretPos(); }
    void setSelStart(int offset) override { m_field.setSelStart(offset); }

private:
    CustomEditField &m_field;
};

// Gives the highlighter the few calls it needs: the folding setting, the visible range and line
// invalidation. The field is held as a bare reference, so the adapter may be used only while the
// control exists.
class CustomEditField::HighlighterAdapter final : public iLineHighlighterOwner
{
public:
    explicit HighlighterAdapter(CustomEditField &field) : m_field(field) {}
    bool EnableLineFoldings() const override { return m_field.EnableLineFoldings(); }
    ModifiedLineRange &VisibleLineRange() override { return m_field.VisibleLineRange(); }
    void InvalidateLine(int line) override { m_field.InvalidateLine(line); }

private:
    CustomEditField &m_field;
};

CaretBlinker::CaretBlinker(CustomEditField &owner) : m_owner(&owner)
{
    setPeriod(500);
    setMode(ModeMultiple);
}

void CaretBlinker::Action()
{
    // The QPointer turns null when the control is destroyed, so a late tick does nothing.
    if (m_owner)
        m_owner->Redraw(true);
}

CustomEditField::CustomEditField(QWidget *parent) : Canvas(parent)
{
    m_undoAdapter = std::make_shared<UndoAdapter>(*this);
    m_highlighterAdapter = std::make_shared<HighlighterAdapter>(*this);
    // Stays set until the end of Open. Before that m_scale is 0, and a stored size of 12 would
    // come out as 0.
    m_ignoreRepaint = true;
    m_dragScrollTimer.setMode(platform::Timer::ModeOff);
    m_dragScrollTimer.setPeriod(50);
    m_dragScrollTimer.onAction = [this](platform::Timer &) { dragSelectTo(m_lastDragX, m_lastDragY); };
}

CustomEditField::~CustomEditField()
{
    runClose();
    // A control destroyed without closing still leaves no receiver behind.
    MessageCenter::unregisterReceiver(this);
    if (s_currentFocusedField == this)
        s_currentFocusedField = nullptr;
}

// --- Owned objects ------------------------------------------------------------------------------------

GapBuffer &CustomEditField::TextStorage()
{
    // The buffer and the blinker are created together on first use. Const readers such as Text and
    // Stats cannot create them, so they test m_storage themselves.
    if (!m_storage) {
        m_storage = std::make_unique<GapBuffer>();
        m_caretBlinker = std::make_unique<CaretBlinker>(*this);
    }
    return *m_storage;
}

LineManager &CustomEditField::lines()
{
    if (!m_lines) {
        // Calling TextStorage here makes sure the buffer exists before the line table is built
        // over it. Registering then lets the table's messages arrive in receiveMessage.
        m_lines = std::make_unique<LineManager>(TextStorage(), m_tabWidth);
        MessageCenter::registerForMessage(this, m_lines.get());
    }
    return *m_lines;
}

UndoManager &CustomEditField::UndoMgr()
{
    if (!m_undo)
        m_undo = std::make_unique<UndoManager>();
    return *m_undo;
}

LineHighlighter &CustomEditField::highlighter()
{
    if (!m_highlighter) {
        m_highlighter = std::make_unique<LineHighlighter>(m_highlighterAdapter, m_syntaxDefinition, m_modifiedLines,
                                                          TextStorage(), lines());
        MessageCenter::registerForMessage(this, m_highlighter.get());
    }
    return *m_highlighter;
}

ModifiedLineRange &CustomEditField::VisibleLineRange()
{
    if (!m_visibleLineRange)
        m_visibleLineRange = std::make_unique<ModifiedLineRange>();
    return *m_visibleLineRange;
}

// --- Lifecycle ----------------------------------------------------------------------------------------

void CustomEditField::Open()
{
    // Taken before onOpen fires, so a handler that sets a font or size already measures at the
    // right scale.
    m_scale = GeneralAppMethods::ScalingFactor(QWidget::window());
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_ignoreRepaint = true;
    fire(onOpen);
    // Checked after onOpen, so a font chosen earlier or by the handler is kept.
    if (m_textFont.isEmpty())
        setTextFont(QStringLiteral("SmallSystem"));
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    CalculateMaxVerticalSB();
    CalculateMaxHorizontalSB();
    setAcceptDrops(true);
    enableBlinker(m_hasFocus && m_selLength == 0);
    m_ignoreRepaint = false;
    if (m_textSelectionColor.rgb() == QColor(Qt::black).rgb() || !m_textSelectionColor.isValid())
        setTextSelectionColor(QColor());
}

void CustomEditField::Close()
{
    // Unregistering comes first, so messages sent while the highlighter is being stopped no longer
    // reach this control. The highlighter is then killed and released before the line table it was
    // built over. The text buffer is kept, so Text still answers after closing.
    MessageCenter::unregisterReceiver(this);
    if (m_highlighter && m_highlighter->isRunning())
        m_highlighter->kill();
    m_highlighter.reset();
    m_caretBlinker.reset();
    m_lines.reset();
    if (s_currentFocusedField == this)
        s_currentFocusedField = nullptr;
    fire(onClose);
}

void CustomEditField::GotFocus()
{
    m_hasFocus = true;
    // The handler runs before s_currentFocusedField changes, so CurrentFocusedField still gives
    // the earlier value inside it.
    fire(onGotFocus);
    enableBlinker(m_selLength == 0);
    Redraw();
    s_currentFocusedField = this;
}

void CustomEditField::LostFocus()
{
    CurrentEventID = 0;
    m_hasFocus = false;
    fire(onLostFocus);
    enableBlinker(false);
    InvalidateAllLines(); // the selection turns into its unfocused colour
    Redraw();
}

void CustomEditField::beep()
{
    platform::Desktop::Beep();
}

// --- Properties ---------------------------------------------------------------------------------------

int CustomEditField::scaledSize(int stored) const
{
    // A stored 0 stands for the default size and has nothing to multiply, so above scale 1 it is
    // replaced by 11. At scale 2 a stored 0 gives 22, and at scale 1 it stays 0. The product is
    // cut to a whole number: 9 at scale 1.5 gives 13.
    if (m_scale > 1 && stored == 0)
        stored = 11;
    return int(stored * m_scale);
}

void CustomEditField::setScrollPosition(int row)
{
    changeScrollValues(m_scrollPositionX, row);
    Redraw();
}

void CustomEditField::setScrollPositionX(int x)
{
    changeScrollValues(x, m_scrollPosition);
    Redraw();
}

int CustomEditField::MaxVisibleLines()
{
    const int count = lines().Count();
    // The widget height is in points and the row height in backing pixels, hence the scale. A
    // height of 300 at scale 2 with rows of 30 fits 20 rows, and a text of 8 lines gives 8. A
    // partly visible row is not counted.
    const double fit = double(height()) * m_scale / double(TextHeight());
    return int(std::min(fit, double(count)));
}

int CustomEditField::TextHeight()
{
    // The cache holds the bare font height, and the extra pixel between rows is added on return: a
    // measured 14 gives rows of 15.
    if (m_textHeight == 0)
        m_textHeight = tmpGraphics().TextHeight();
    return m_textHeight + 1;
}

void CustomEditField::setTextSize(int size)
{
    if (size == m_textSize)
        return;
    // The scaled reading turns a default size of 0 into 11 at scale 2; keep that rule for a new 0.
    m_textSize = size;
    // The cached height and longest-line figures belong to the old size, so they are cleared
    // before the scroll ranges are worked out again.
    m_textHeight = 0;
    m_lastLongestLineLength = 0;
    m_lastLongestLinePixels = 0;
    MaxLineLengthChanged(lines().LongestLineIdx());
    CalculateMaxHorizontalSB();
    CalculateMaxVerticalSB();
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setTextFont(const QString &name)
{
    if (name == m_textFont)
        return;
    m_textFont = name;
    m_textHeight = 0;
    InvalidateAllLines();
    CalculateMaxHorizontalSB();
    CalculateMaxVerticalSB();
    Redraw();
}

QString CustomEditField::Text() const
{
    return m_storage ? m_storage->getText(0, m_storage->Length()) : QString();
}

void CustomEditField::setText(const QString &text)
{
    m_loadingDocument = true;
    m_ignoreRepaint = true;
    m_caretLine = 0;
    changeSelection(0, 0, false);
    // The highlighter works on the same buffer and line table, so it is stopped before either is
    // replaced.
    if (highlighter().isRunning())
        highlighter().kill();
    // Undo steps and modified-line marks refer to positions in the old text and would be wrong in
    // the new one.
    UndoMgr().Reset();
    m_modifiedLines.Clear();
    TextStorage().setText(text);
    // The buffer is filled first, because the line table is built over it and receives just the
    // new length.
    lines().setText(int(text.size()));
    // The selection was clamped against the old text; the caret is at 0 of the new one.
    m_selStart = m_selLength = m_caretPos = 0;
    // Handlers run with the loading and ignore-repaint flags still set; the Redraw at the end
    // comes after both are cleared.
    fire(onTextChanged);
    Highlight();
    InvalidateAllLines();
    m_ignoreRepaint = false;
    m_loadingDocument = false;
    Redraw();
}

void CustomEditField::setBackColor(const QColor &c)
{
    m_backColor = c;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setCaretColor(const QColor &c)
{
    m_caretColor = c;
    Redraw();
}

void CustomEditField::setDisplayLineNumbers(bool on)
{
    m_displayLineNumbers = on;
    updateDesiredColumn(-1);
    InvalidateAllLines();
    Redraw();
}

QString CustomEditField::Stats() const
{
    // Without a buffer, a temporary empty one supplies the figures, which keeps this method const.
    const QString storage = m_storage ? m_storage->Stats() : GapBuffer().Stats();
    return storage + QStringLiteral("\nLast keydown (ms): 0, last redraw (ms): 0 Sel start: %1, Sel length: %2, CaretPos:%3")
                         .arg(m_selStart)
                         .arg(m_selLength)
                         .arg(m_caretPos);
}

void CustomEditField::setTextColor(const QColor &c)
{
    m_textColor = c;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setCaretPos(int offset)
{
    // Setting the present caret offset again leaves an existing selection alone, whereas
    // setSelStart passes on a length of 0 even then.
    if (offset != m_caretPos)
        changeSelection(offset, 0, false);
}

void CustomEditField::setSelLength(int length)
{
    changeSelection(m_selStart, length, false);
    Redraw();
}

void CustomEditField::setSelStart(int offset)
{
    changeSelection(offset, 0, false);
    Redraw();
}

void CustomEditField::setLeftMarginOffset(int px)
{
    m_leftMarginOffset = px;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setBorder(bool on)
{
    m_drawFrame = on;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setBorderColor(const QColor &c)
{
    m_frameColor = c;
    Redraw();
}

void CustomEditField::setLineNumbersColor(const QColor &c)
{
    m_lineNumbersColor = c;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setGutterBackgroundColor(const QColor &c)
{
    m_gutterBackgroundColor = c;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setGutterSeparationLineColor(const QColor &c)
{
    m_gutterSeparationLineColor = c;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setDisplayInvisibleCharacters(bool on)
{
    m_displayInvisible = on;
    updateDesiredColumn(-1);
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setTabWidth(int width)
{
    // Zero and negative widths become 1, so a tab takes up at least one column.
    m_tabWidth = std::max(1, width);
    lines().setTabWidth(m_tabWidth);
    updateDesiredColumn(-1);
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setEnableLineFoldings(bool on)
{
    // Lines are unfolded while folding is still on; otherwise they would stay hidden with folding
    // disabled.
    if (m_enableLineFoldings && !on)
        lines().unfoldAll();
    m_enableLineFoldings = on;
    // The gutter width includes the fold column, so it must be measured again.
    resetLineNumOffset();
    updateDesiredColumn(-1);
    InvalidateAllLines();
    Redraw();
}

int CustomEditField::RightMarginAtPixel()
{
    // 0 means no margin was set, so passing 0 to the setter brings the default back. A
    // default-constructed QPageLayout is invalid, so the A4 fallback applies, 595 wide at 72 dots
    // per inch.
    if (m_rightMargin == 0) {
        const QPageLayout layout; // a default setup: A4 portrait with no margins set
        m_rightMargin = layout.isValid() ? layout.paintRectPixels(72).width()
                                         : QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF())
                                               .paintRectPixels(72)
                                               .width();
    }
    return m_rightMargin;
}

void CustomEditField::setRightMarginAtPixel(int px)
{
    m_rightMargin = px;
    Redraw();
}

void CustomEditField::setDisplayRightMarginMarker(bool on)
{
    m_displayRightMarginMarker = on;
    Redraw();
}

void CustomEditField::setDisplayDirtyLines(bool on)
{
    m_displayDirtyLines = on;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setDirtyLinesColor(const QColor &c)
{
    m_dirtyLinesColor = c;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setTextSelectionColor(const QColor &c)
{
    // Black counts as unset and gives the standard highlight colour. Since rgb() ignores alpha, a
    // translucent black does too.
    if (!c.isValid() || c.rgb() == QColor(Qt::black).rgb())
        m_textSelectionColor = EditFieldGlobals::HighlightColor();
    else
        m_textSelectionColor = c;
}

void CustomEditField::setLineNumbersTextFont(const QString &name)
{
    m_lineNumbersTextFont = name;
    resetLineNumOffset();
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setLineNumbersTextSize(int size)
{
    m_lineNumbersTextSize = size;
    resetLineNumOffset();
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setReadOnly(bool on)
{
    m_readOnly = on;
    if (on)
        enableBlinker(false);
}

int CustomEditField::LineNumOffset()
{
    if (!m_displayLineNumbers)
        return 0;
    // The width of the line count in bold digits, plus 10 and any fold column: for 250 lines,
    // "250" at 21 pixels gives 31 before folding. The cache does not follow the line count by
    // itself, so resetLineNumOffset must be called when the number of digits changes.
    if (m_lineNumOffset == 0) {
        platform::Graphics &g = tmpGraphics();
        g.setTextFont(m_lineNumbersTextFont);
        g.setTextSize(LineNumbersTextSize());
        g.setBold(true);
        m_lineNumOffset = int(g.StringWidth(QString::number(lines().Count())) + 10);
        if (m_enableLineFoldings)
            m_lineNumOffset += FoldingOffset();
        tmpGraphics(); // back to the text font
    }
    return m_lineNumOffset;
}

int CustomEditField::caretDesiredColumn()
{
    // A negative m_desiredColumnCharPos means no remembered position, so the caret's own offset is
    // used.
    const int offset = m_desiredColumnCharPos < 0 ? m_caretPos : m_desiredColumnCharPos;
    int x = 0, y = 0;
    XYAtCharPos(offset, x, y);
    // Turns a view position into one within the text, independent of scrolling. With x at 130, a
    // gutter of 40, a margin of 5 and a scroll of 60, the result is 145.
    return x - LineNumOffset() - m_leftMarginOffset + m_scrollPositionX;
}

platform::Graphics &CustomEditField::tmpGraphics()
{
    // The image is there only for measuring text. Graphics, painter and image are declared so that
    // they are destroyed in that order, since a painter must end before its image goes.
    if (!m_tmpGraphics) {
        m_tmpImage = QImage(2, 2, QImage::Format_RGB32);
        m_tmpPainter = std::make_unique<QPainter>(&m_tmpImage);
        m_tmpGraphics = std::make_unique<platform::Graphics>(*m_tmpPainter, 2, 2, &m_tmpImage);
    }
    platform::Graphics &g = *m_tmpGraphics;
    // Font state is set again on each call because the graphics is shared. A caller that changes
    // it, as LineNumOffset does, affects references held elsewhere until the next call.
    g.setTextFont(m_textFont);
    g.setTextSize(TextSize());
    g.setBold(false);
    g.setItalic(false);
    g.setUnderline(false);
    return g;
}

int CustomEditField::FoldingOffset() const
{
    if (!m_enableLineFoldings)
        return 0;
    // The scale is raised to at least 1, so the column has a width even before Open. A picture 9
    // wide at scale 2 gives 20, as the 2 added is not scaled.
    return int(EditorPictures::BlockStartImage().width() * std::max(1.0f, m_scale)) + 2;
}
