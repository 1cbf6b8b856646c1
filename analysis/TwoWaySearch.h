#pragma once

#include <QByteArrayView>

// The first place of a needle in a text by Crochemore and Perrin's two-way search: at most about two
// comparisons an octet of the text whatever the two hold, in constant space once the needle is
// factorised (made once per needle and kept with it). The octet where the needle's right half starts is
// looked for with memchr, so a text that seldom holds it is passed at memchr's pace. The search counts
// what it does, so that a caller can weigh it by its work rather than by the clock.
class TwoWaySearch
{
public:
    // The needle's critical factorisation: its right half begins at split, and its period where it is
    // periodic (the left half recurs there), else the shift past a mismatch in its left half.
    struct Needle
    {
        qsizetype split = 0;
        qsizetype period = 1;
        bool periodic = false;
    };
    static Needle factorise(QByteArrayView needle);

    // What one search did.
    struct Counts
    {
        qsizetype compared = 0;   // octets of the text compared with the needle
        qsizetype skipped = 0;    // octets memchr passed over
        qsizetype calls = 0;      // memchr calls
    };
    // As text.indexOf(needle), needle factorised as factorised; counts adds to *counts.
    static qsizetype find(QByteArrayView text, QByteArrayView needle, const Needle &factorised, Counts &counts);
};
