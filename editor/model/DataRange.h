#pragma once

#include <QtGlobal>

// A start and a length over the editor's text (characters, UTF-16 code units). The base of lines,
// segments, highlights and changed-line ranges; a subclass hears a change of length through LengthChanged.
class DataRange
{
public:
    DataRange() = default;
    DataRange(int offset, int length) : m_offset(offset), m_length(length) {}
    virtual ~DataRange() = default;
    DataRange(const DataRange &) = default;
    DataRange &operator=(const DataRange &) = default;

    int offset() const { return m_offset; }
    void setOffset(int offset) { m_offset = offset; }
    int length() const { return m_length; }
    // Raises LengthChanged only when the value differs.
    void setLength(int length);
    int EndOffset() const { return m_offset + m_length; }
    // Half-open: the offset is in the range, EndOffset is not.
    virtual bool inRange(int position) const { return m_offset <= position && position < m_offset + m_length; }

protected:
    virtual void LengthChanged() {}

private:
    int m_offset = 0;
    int m_length = 0;
};

// The overlap code of two ranges (S = self, O = other): 7 same, 3 S starts in O and both end together,
// 6 same start and S ends in O, 1 O starts in S and reaches past it, 4 S starts in O and reaches past it,
// 2 S inside O, 5 O inside S; with gaps also 8 and 9 (exactly one index between S and O, or O and S); 0 apart.
int rangeOverlapCode(const DataRange &self, const DataRange &other, bool withGaps);
