#pragma once

#include "DataRange.h"

#include <QtGlobal>

#include <memory>
#include <vector>

// Colours of the editor model: 0xRRGGBB; 0 (black) also stands for "no background".
using EditorColor = quint32;

// A coloured highlight over characters that also knows the lines it touches (both ends included).
class CharSelection : public DataRange
{
public:
    CharSelection() = default;
    CharSelection(int offset, int length, int startLine, int endLine, EditorColor color)
        : DataRange(offset, length), StartLine(startLine), EndLine(endLine), SelectionColor(color), LosesFocus(true)
    {
    }

    // Codes 0 to 7 of rangeOverlapCode, without the gap codes.
    int OverlapsSelection(const CharSelection &other) const { return rangeOverlapCode(*this, other, false); }
    bool IsLineIndexInRange(int line) const { return StartLine <= line && line <= EndLine; }

    int StartLine = 0;
    int EndLine = 0;
    EditorColor SelectionColor = 0;
    bool LosesFocus = false;
    bool Rounded = false;
};

// A range of line indexes (offset .. offset + length - 1) with a cursor that hands them out one by one;
// a change of length or ResetIndex restarts it at the offset.
class ModifiedLineRange : public DataRange
{
public:
    ModifiedLineRange() = default;
    ModifiedLineRange(int offset, int length) : DataRange(offset, length), m_currentIndex(offset) {}

    int OverlapsRange(const ModifiedLineRange &other) const { return rangeOverlapCode(*this, other, true); }
    bool NextIndex() const { return m_currentIndex >= 0 || m_needsReset > 0; }
    void ResetIndex() { ++m_needsReset; }
    // The next index, or -1 once run out (until a restart).
    int CurrentIndex();

protected:
    void LengthChanged() override { ++m_needsReset; }

private:
    int m_currentIndex = 0;
    int m_needsReset = 0;
};

// The editor's highlighted character ranges: a new highlight absorbs overlapping ones of its colour and
// cuts itself out of those of other colours. Keeps the objects it is given and changes them in place.
class CharSelectionManager
{
public:
    // Null (nothing stored) for a highlight of length 0.
    std::shared_ptr<CharSelection> AddSelection(std::shared_ptr<CharSelection> selection);
    std::vector<std::shared_ptr<CharSelection>> SelectionsForLine(int line) const;
    void Clear();
    int SelectionCount() const { return m_selectionCount; }
    const std::vector<std::shared_ptr<CharSelection>> &selections() const { return m_selections; }

private:
    std::vector<std::shared_ptr<CharSelection>> m_selections; // oldest first
    int m_selectionCount = 0;
};

// The changed-line ranges waiting for the highlighter: a new range absorbs those it overlaps or that lie
// one line away; ranges are taken out last in, first out.
class ModifiedLineRangeManager
{
public:
    void Clear() { m_ranges.clear(); }
    // Null for a range of length 0.
    std::shared_ptr<ModifiedLineRange> AddRange(std::shared_ptr<ModifiedLineRange> range);
    // The range added last; the manager must not be empty (throws OutOfBoundsException).
    std::shared_ptr<ModifiedLineRange> NextRange();
    bool containsLine(int line) const;
    int RangeCount() const { return int(m_ranges.size()); }
    const std::vector<std::shared_ptr<ModifiedLineRange>> &ranges() const { return m_ranges; }

private:
    std::vector<std::shared_ptr<ModifiedLineRange>> m_ranges;
};
