#pragma once

#include "HighlightContext.h"
#include "HighlightDefinition.h"
#include "SymbolsDefinition.h"
#include "TextSegment.h"

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

class GapBuffer;

namespace platform {
class Graphics;
class Picture;
}

// One editor line: a range of the gap buffer, its line end included, with its styled runs (segments,
// relative to the line start). The line table owns it; highlighting fills its runs, painting measures them.
class TextLine : public TextSegment
{
public:
    TextLine(int offset, int length, int delimiterLength, int tabWidth);

    // Replaces the runs by the plain split into words, single spaces, tabs and line ends.
    void ParseLine(const GapBuffer &buffer, EditorColor color);
    // Highlights the whole line starting inside context; returns (and keeps in Context) the context open
    // at its end. Without a definition the line is split plainly. A line whose patterns hit the engine's
    // limits is left plain (and ends in no context).
    HighlightContextPtr Highlight(HighlightDefinition *definition, const GapBuffer &buffer,
                                  const HighlightContextPtr &context, EditorColor color);
    // The line table tells of an edit inside the line (positions from the line start): the next Highlight
    // keeps the measured width of every run that the edit left as it was, so a key on a long line does not
    // measure the whole line again. A second edit before that forgets what the first told.
    void noteEdit(int at, int removed, int inserted);
    void noteUnknownEdit() { m_editNote = EditNote::Unknown; }

    // A very long line is highlighted in bounded parts (a whole pass over a megabyte takes a hundred
    // milliseconds): a key on it first fits the runs it has to the noted edit (fitRunsToEdit), so the key
    // shows at once, and the pending highlight then gives exactly the runs of a fresh Highlight.
    static constexpr int LongLineLength = 65536;
    // The edited word run grows or shrinks (or a one-character run goes) and the runs after it move; the
    // context, block marks and symbols stay as they were until the pending highlight is installed. False,
    // and nothing changed, when the note is not one insertion or deletion inside one word run (or a space).
    bool fitRunsToEdit(const GapBuffer &buffer);
    // Runs made by fitRunsToEdit and not yet replaced by a highlight.
    bool isProvisional() const { return m_provisional; }
    struct PendingHighlight
    {
        QString withCr;
        HighlightContextPtr start;
        HighlightScan scan;
        SegmentList words;
        PlaceholderList placeholders;
        bool failed = false; // a pattern hit the engine's limits: the line is left plain
    };
    std::unique_ptr<PendingHighlight> beginHighlight(HighlightDefinition &definition, const GapBuffer &buffer,
                                                     const HighlightContextPtr &context) const;
    // At most maxMatches top-level matches more; true once done.
    static bool advanceHighlight(HighlightDefinition &definition, PendingHighlight &pending, int maxMatches);
    // Installs a done pending highlight as Highlight would have; false (nothing changed) when the line's
    // text is no longer the text it read.
    bool finishHighlight(HighlightDefinition &definition, const GapBuffer &buffer, PendingHighlight &pending);
    // Whether the line was last highlighted starting inside exactly this context.
    bool startedIn(const HighlightContextPtr &context) const { return m_startKnown && m_startContext == context; }
    HighlightContextPtr startContext() const { return m_startContext; }

    QString CharToDisplayAt(const GapBuffer &buffer, int index, bool showInvisibles) const;
    // upTo < 0: the whole line (the width cached by the last paint when the font is unchanged).
    float TextWidth(const GapBuffer &buffer, platform::Graphics &g, bool showInvisibles, int upTo);
    // The segment under x (pixels from the line's left edge); ties go to the left; past the end the last.
    std::shared_ptr<TextSegment> LocalSegmentForXPos(int x) const;
    // With every run measured for g's font and these invisibles: the index of the first run whose right
    // edge reaches x (pixels from the line's left edge, x >= 0), and its left edge in start. -1 when the
    // runs are not all measured for that font, or x lies past the end.
    int MeasuredRunAtX(const platform::Graphics &g, bool showInvisibles, double x, double &start) const;
    void setTabWidth(int value);
    int TotalWidth() const { return int(width); }
    int ScreenWidth() const { return int(width); }

    // Paints the text layer with its baseline at y (Part of the editor's paint).
    void Paint(const GapBuffer &buffer, platform::Graphics &g, double x, double y, EditorColor color,
               bool showInvisibles, int selStart, int selLength, bool leadingWhitespace);
    // Prints the line from baseline y, wrapping into rows of width pixels if asked; returns the rows used.
    int PrinterPaint(const GapBuffer &buffer, platform::Graphics &g, double x, double y, int width, EditorColor color,
                     bool showInvisibles, bool wrap);
    void AppendHighlightedWords(std::vector<std::shared_ptr<CharSelection>> &list, int lineIndex) const;
    // Only the runs that reach into [left, right] (pixels from the line's left edge) when the runs are
    // measured for g's font; else every run.
    void AppendHighlightedWords(std::vector<std::shared_ptr<CharSelection>> &list, int lineIndex,
                                const platform::Graphics &g, bool showInvisibles, double left, double right) const;

    std::shared_ptr<TextPlaceholder> PlaceholderForOffset(int offset) const;
    bool HasPlaceholders() const { return !m_placeholders.empty(); }
    std::shared_ptr<TextPlaceholder> NextPlaceholderFromOffset(int offset) const;

    const SegmentList &words() const { return m_words; }
    const PlaceholderList &placeholders() const { return m_placeholders; }
    bool isHighlighted() const { return m_highlighted; }
    QString TABCHAR() const { return m_tabChar; }

    int delimiterLength = 0;
    HighlightContextPtr Context; // open at the end of the line after the last Highlight
    std::shared_ptr<platform::Picture> icon;
    bool isBlockStart = false;
    bool isBlockEnd = false;
    bool folded = false;
    bool visible = true;
    SymbolTablePtr LineSymbols;
    bool isDirty = false;

protected:
    void LengthChanged() override { isDirty = true; }

private:
    QString displayText(const GapBuffer &buffer, const TextSegment &segment, bool showInvisibles) const;
    void setFontOf(TextSegment &segment, const platform::Graphics &g) const;
    bool fontDiffers(const TextSegment &segment, const platform::Graphics &g) const;
    // The run ends: where each run ends from the line's left edge, cumulated in paint order, for the font
    // key they were measured with. Empty until every run has been measured; forgotten whenever the runs
    // are made again (an edited line is highlighted again) or the tab width changes.
    bool runEndsCurrent(const platform::Graphics &g, bool showInvisibles) const;
    void measureRuns(const GapBuffer &buffer, platform::Graphics &g, bool showInvisibles);
    bool runEndsKeyed(const platform::Graphics &g, bool showInvisibles) const;
    void appendBackgrounds(std::vector<std::shared_ptr<CharSelection>> &list, int lineIndex, size_t from,
                           size_t to) const;
    void forgetRunEnds()
    {
        m_runEnds.clear();
        m_staleRun = -1;
    }
    struct NotedEdit
    {
        int at = 0, removed = 0, inserted = 0;
    };
    // Gives the new runs the widths of the old runs with the same text and style, by the edit.
    void keepWidths(const SegmentList &old, const NotedEdit &edit);
    void installHighlight(HighlightDefinition &definition, QStringView text, HighlightContextPtr open);
    void leavePlain(const GapBuffer &buffer, EditorColor color);
    void applyRunStyle(platform::Graphics &g, const TextSegment &s, EditorColor color, const QColor &invisible) const;
    void paintRun(const GapBuffer &buffer, platform::Graphics &g, const TextSegment &s, double x, double y,
                  bool showInvisibles, int selStart, int selLength) const;
    void drawPlaceholderBox(platform::Graphics &g, const TextPlaceholder &p, double x, double y, bool screen,
                            int selStart, int selLength) const;

    SegmentList m_words;
    NotedEdit m_edit;
    bool m_provisional = false;
    // The run whose text fitRunsToEdit changed while the run ends were current: only it is measured again.
    int m_staleRun = -1;
    double m_staleWidth = 0;
    enum class EditNote : unsigned char { None, One, Unknown } m_editNote = EditNote::None;
    PlaceholderList m_placeholders;
    bool m_showInvisible = false;
    bool m_highlighted = false;
    QString m_tabChar;
    bool m_startKnown = false;
    HighlightContextPtr m_startContext;
    std::vector<double> m_runEnds;
    QString m_runFont;
    int m_runSize = 0;
    bool m_runInvisibles = false;
    bool m_runBold = false;
    bool m_runItalic = false;
    bool m_runUnderline = false;
};

using TextLinePtr = std::shared_ptr<TextLine>;
