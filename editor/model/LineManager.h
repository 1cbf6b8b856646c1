#pragma once

#include "TextLine.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>
#include <vector>

class GapBuffer;

// Kind 4's Info 2: the lines that are losing their symbols.
using TextLineList = QList<TextLinePtr>;
Q_DECLARE_METATYPE(TextLineList)

// The line table: the editor's text cut into lines (line end included), kept up to date after each edit by
// splitting again only the lines the edit touched; folding and the row-line mapping live here too. It
// reports through the message centre with itself as type and sender: kind 1 line count, 2 changed lines,
// 3 longest line, 4 lines losing symbols. Main thread only.
class LineManager
{
public:
    enum : int { KindLineCount = 1, KindLinesChanged = 2, KindLongestLine = 3, KindSymbolsRemoved = 4 };

    LineManager(const GapBuffer &storage, int tabWidth);
    LineManager(const LineManager &) = delete;
    LineManager &operator=(const LineManager &) = delete;

    // Rebuilds every line after the whole text was replaced; lineEnding becomes the text's first break.
    void setText(int length);
    void clear();
    TextLinePtr getLine(int index) const;
    int Count() const { return int(m_lines.size()); }
    // After the buffer changed: offset and removed length in the old text, the inserted text.
    void replace(int offset, int length, const QString &text);
    void insert(int offset, const QString &text) { replace(offset, 0, text); }
    void remove(int offset, int length) { replace(offset, length, QString()); }
    int getLineNumberForOffset(int offset, int endAdjustment = 0) const;
    void rescanLenghts();
    TextLinePtr getLongestLine() const { return getLine(m_longestLineIndex); }
    int LongestLineIdx() const { return m_longestLineIndex; }
    void MarkAllLinesAsChanged() { NotifyLineChangedRange(0, Count()); }
    void clearDirtyLines();
    int TabWidth() const { return m_tabWidth; }
    void setTabWidth(int value);
    // What Return inserts: the first line break of the text set last (LF when it had none).
    QString lineEnding = QStringLiteral("\n");

    // Folding and visible lines.
    int nextBlockEndLine(int line, bool fromAnyLine) const;
    int previousBlockStartLine(int line, bool fromAnyLine) const;
    int toggleLineFolding(int line);
    void foldAll();
    void unfoldAll();
    void revealLine(int line);
    int invisibleLines();
    int getNumberOfLinesNeededToView(int row);
    int getNumberOfVisibleLinesUpToLine(int line);
    int nextVisibleLine(int line);
    int previousVisibleLine(int line);

protected:
    int findLineNumberForOffset(int offset) const;
    int getNumberOfAffectedLines(int lineIndex, int offset, int length) const;
    // The offset of line index, with the pending shift of the lines after the step.
    int lineStart(int index) const;
    // Makes the offsets of every line up to index exact (the step moves forward to index).
    void applyStep(int index) const;
    // Leaves the step on line index exactly: every line up to it exact, every line after it pending.
    void placeStep(int index);
    // The lines after the step moved by delta.
    void shiftAfterStep(int delta) { m_stepDelta += delta; }
    void appendLine(TextLinePtr line);
    void insertLine(int index, TextLinePtr line);
    void removeLine(int index);
    void RemoveLineSlice(int from, int to);
    int createLines(int lineIndex, int offset, int length);
    int calcInvisibleLines();
    void RemoveLineSymbols(int first, int last);
    void NotifyLineCountChanged();
    void NotifyLineChangedRange(int first, int count);
    void NotifyMaxLineLengthChanged(int line);

private:
    void send(int kind, int info2, int info3 = -1, bool withInfo3 = false);
    int textLength() const;
    // Both row-line caches go with the hidden-line count.
    void forgetVisibility() { m_currentInvisibleLines = -1; }

    const GapBuffer &m_storage;
    std::vector<TextLinePtr> m_lines;
    // An edit moves every line after it. The shift is recorded once and applied to the lines as they are
    // asked for, so a key costs the same on any page size: each line after m_stepLine still lacks
    // m_stepDelta in its offset (when the delta is 0, every offset is exact).
    mutable int m_stepLine = 0;
    mutable int m_stepDelta = 0;
    int m_longestLineIndex = 0;
    int m_longestLineLength = 0;
    bool m_needsLongestRescan = false;
    int m_tabWidth;
    int m_currentInvisibleLines = -1;
    // Only a fold hides lines: until one does (or after unfolding all), no line needs counting.
    bool m_mayHide = false;
    QHash<int, int> m_neededCache;
    QHash<int, int> m_visibleCache;
};
