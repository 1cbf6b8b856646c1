#pragma once

#include <QByteArrayView>

// The first place of a needle in a text by Crochemore and Perrin's two-way search: linear in the worst
// case whatever the two hold (at most about two comparisons an octet), in constant space; the needle is
// factorised when the two-way search is needed (linear in the needle, which is no longer than the text
// it is looked for in), so callers keep no state per needle. It looks for the octet where the needle's right
// half starts with memchr, so a text that seldom holds it is passed at memchr's pace; where the needle
// turns out to move only a few octets a place in a long text, the rest is searched with a table of shifts
// for the octet under the needle's last one (as glibc does for long needles), which passes most texts
// several octets a step and stays linear. A needle of more than 5 octets in more than 500 is first searched
// by the last octet's shift alone (Horspool's search, as QByteArrayView::indexOf does), from the first place
// memchr finds its last octet at (no table is made for a text that lacks it), cheap where the
// text seldom matches the needle's tail; once that has compared more than kQuickBound octets a place it
// passed, the two-way search takes over from there, so the whole stays linear. Where it moves only a few
// octets a step, memchr finds the next place whose last octet is the needle's. The search counts what it
// does, so that a caller can weigh it by its work, not by the clock.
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
        qsizetype skipped = 0;    // octets memchr passed over, and the needle's octets read into a table
        qsizetype calls = 0;      // memchr calls
        qsizetype stepped = 0;    // places whose shift was looked up
        qsizetype tables = 0;     // shift tables made
        qsizetype handedOver = 0; // first searches that gave way to the two-way search
        qsizetype factorised = 0; // octets of needles factorised (about four comparisons each)
    };
    // No shift table is made for less of the text than this: it would cost more than it spares.
    static constexpr qsizetype kShiftedFrom = 512;
    // Places looked at for the right half's first octet before memchr is called.
    static constexpr qsizetype kLookedAtFirst = 8;
    // Places compared at before the mean move is judged: less than 8 octets a place, the shift table takes over.
    static constexpr qsizetype kAlignedBeforeShifts = 64;
    // The first search by the last octet's shift is taken for needles longer than this in texts longer than
    // kQuickFrom (where a shift table pays); it hands over once its comparisons pass kQuickBound times the
    // places it passed and the needle's length.
    static constexpr qsizetype kQuickAbove = 5;
    static constexpr qsizetype kQuickFrom = 500;
    static constexpr qsizetype kQuickBound = 4;
    // As text.indexOf(needle); counts adds to *counts.
    static qsizetype find(QByteArrayView text, QByteArrayView needle, Counts &counts);
    // The same by the two-way search alone, needle factorised as factorised (tests compare the two).
    static qsizetype findTwoWay(QByteArrayView text, QByteArrayView needle, const Needle &factorised, Counts &counts);

private:
    // The first search: the needle's place, -1 where it is missing, or kHandOver with *from the first place
    // not yet ruled out.
    static constexpr qsizetype kHandOver = -2;
    static qsizetype quick(QByteArrayView text, QByteArrayView needle, Counts &counts, qsizetype *from);
    static qsizetype anchored(QByteArrayView text, QByteArrayView needle, const Needle &factorised, Counts &counts);
    static qsizetype shifted(QByteArrayView text, QByteArrayView needle, const Needle &factorised, Counts &counts);
};
