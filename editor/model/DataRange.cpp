/*
 * Stores a range's length, with a notification on change, and classifies how two ranges lie to
 * each other.
 */
#include "DataRange.h"

void DataRange::setLength(int length)
{
    if (length == m_length)
        return;
    m_length = length;
    LengthChanged();
}

// The first match wins, so the exact cases come before the looser ones: equal ranges give 7 before
// containment is tested. 0 means that no relation was found.
int rangeOverlapCode(const DataRange &s, const DataRange &o, bool withGaps)
{
    if (s.offset() == o.offset() && s.length() == o.length())
        return 7;
    if (o.inRange(s.offset()) && s.EndOffset() == o.EndOffset())
        return 3;
    if (s.offset() == o.offset() && o.inRange(s.EndOffset()))
        return 6;
    if (s.inRange(o.offset()) && !s.inRange(o.EndOffset()))
        return 1;
    if (o.inRange(s.offset()) && !o.inRange(s.EndOffset()))
        return 4;
    if (o.inRange(s.offset()) && o.inRange(s.EndOffset()))
        return 2;
    if (s.inRange(o.offset()) && s.inRange(o.EndOffset()))
        return 5;
    if (withGaps) {
        // Exactly one position lies between the two: s at 0 with length 5 and o at 6 give 8.
        if (s.offset() + s.length() + 1 == o.offset())
            return 8;
        if (o.offset() + o.length() + 1 == s.offset())
            return 9;
    }
    return 0;
}
