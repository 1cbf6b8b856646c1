#include "TwoWaySearch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Where the needle's greatest suffix starts, less one (-1: the whole needle), under the order of octets
// or its reverse, and that suffix's period.
std::pair<qsizetype, qsizetype> greatestSuffix(const unsigned char *x, qsizetype m, bool reversed)
{
    qsizetype start = -1, j = 0, k = 1, period = 1;
    while (j + k < m) {
        const unsigned char a = x[j + k];
        const unsigned char b = x[start + k];
        if (reversed ? a > b : a < b) {
            j += k;
            k = 1;
            period = j - start;
        } else if (a == b) {
            if (k != period) {
                ++k;
            } else {
                j += period;
                k = 1;
            }
        } else {
            start = j;
            j = start + 1;
            k = period = 1;
        }
    }
    return {start, period};
}

// The text's and the needle's octets and sizes, as the searches read them.
struct Octets
{
    const unsigned char *text;
    const unsigned char *needle;
    qsizetype textSize;
    qsizetype needleSize;
};

Octets octets(QByteArrayView text, QByteArrayView needle)
{
    return {reinterpret_cast<const unsigned char *>(text.data()), reinterpret_cast<const unsigned char *>(needle.data()),
            text.size(), needle.size()};
}

} // namespace

TwoWaySearch::Needle TwoWaySearch::factorise(QByteArrayView needle)
{
    const auto *x = reinterpret_cast<const unsigned char *>(needle.data());
    const qsizetype m = needle.size();
    Needle result;
    if (m < 2)
        return result;
    const auto [forward, forwardPeriod] = greatestSuffix(x, m, false);
    const auto [backward, backwardPeriod] = greatestSuffix(x, m, true);
    const qsizetype left = forward > backward ? forward : backward;   // the left half's last octet
    const qsizetype period = forward > backward ? forwardPeriod : backwardPeriod;
    result.split = left + 1;
    // The greatest suffix is at least its period long, so the comparison stays within the needle.
    result.periodic = std::memcmp(x, x + period, std::size_t(left + 1)) == 0;
    result.period = result.periodic ? period : std::max(left + 1, m - left - 1) + 1;
    return result;
}

qsizetype TwoWaySearch::find(QByteArrayView text, QByteArrayView needle, Counts &counts)
{
    if (needle.isEmpty())
        return 0;
    if (text.size() < needle.size())
        return -1;
    // Factorised only where the two-way search takes the needle, once.
    const auto factorised = [&] {
        counts.factorised += needle.size();
        return factorise(needle);
    };
    if (needle.size() <= kQuickAbove || text.size() <= kQuickFrom)
        return anchored(text, needle, factorised(), counts);
    qsizetype from = 0;
    const qsizetype found = quick(text, needle, counts, &from);
    if (found != kHandOver)
        return found;
    const qsizetype later = anchored(text.sliced(from), needle, factorised(), counts);
    return later < 0 ? -1 : from + later;
}

qsizetype TwoWaySearch::findTwoWay(QByteArrayView text, QByteArrayView needle, const Needle &factorised, Counts &counts)
{
    return needle.isEmpty() ? 0 : anchored(text, needle, factorised, counts);
}

qsizetype TwoWaySearch::quick(QByteArrayView text, QByteArrayView needle, Counts &counts, qsizetype *from)
{
    const auto [y, x, n, m] = octets(text, needle);
    if (n < m)
        return -1;
    const unsigned char lastOctet = x[m - 1];
    const qsizetype last = n - m;
    // The needle begins no sooner than where the text first holds its last octet: a text that lacks it, or
    // holds it late, is passed at memchr's pace before any table is made.
    const unsigned char *tail = y + m - 1;
    ++counts.calls;
    const void *first = std::memchr(tail, lastOctet, std::size_t(last + 1));
    if (!first) {
        counts.skipped += last + 1;
        return -1;
    }
    const qsizetype begin = static_cast<const unsigned char *>(first) - tail;
    counts.skipped += begin + 1;
    // How far the needle may move for the text's octet under its last one, that octet's own last place
    // before the end aside; octets suffice (a shorter move is always safe), so the table is cheap to fill.
    std::array<unsigned char, 256> shift;
    shift.fill(static_cast<unsigned char>(std::min<qsizetype>(m, 255)));
    for (qsizetype i = 0; i < m - 1; ++i)
        shift[x[i]] = static_cast<unsigned char>(std::min<qsizetype>(m - 1 - i, 255));
    ++counts.tables;
    counts.skipped += m;
    // Counted in locals: the octets read could alias counts.
    qsizetype compared = 0, stepped = 0, probed = 0, calls = 0;
    qsizetype found = -1;
    qsizetype judgeAt = kAlignedBeforeShifts;
    for (qsizetype j = begin; j <= last;) {
        if (++stepped >= judgeAt) {
            judgeAt = stepped + kAlignedBeforeShifts;
            // Moving fewer than 8 octets a step, memchr may pass more: the next place whose last octet is
            // the needle's is where the needle can next begin. It reads each octet at most once.
            if (j - begin < 8 * stepped) {
                const unsigned char *start = y + j + m - 1;
                const qsizetype length = last - j + 1;
                ++calls;
                const void *hit = std::memchr(start, lastOctet, std::size_t(length));
                if (!hit) {
                    probed += length;
                    break;
                }
                const qsizetype passed = static_cast<const unsigned char *>(hit) - start;
                probed += passed + 1;
                j += passed;
            }
        }
        const unsigned char under = y[j + m - 1];
        if (under == lastOctet) {
            qsizetype k = m - 2;
            while (k >= 0 && x[k] == y[j + k])
                --k;
            compared += m - 1 - k;
            if (k < 0) {
                found = j;
                break;
            }
            // No place up to j holds the needle: the two-way search goes on from the next.
            if (compared > kQuickBound * (j + m)) {
                ++counts.handedOver;
                *from = j + 1;
                found = kHandOver;
                break;
            }
        }
        j += shift[under];
    }
    counts.compared += compared;
    counts.stepped += stepped;
    counts.skipped += probed;
    counts.calls += calls;
    return found;
}

qsizetype TwoWaySearch::shifted(QByteArrayView text, QByteArrayView needle, const Needle &factorised, Counts &counts)
{
    const auto [y, x, n, m] = octets(text, needle);
    if (n < m)
        return -1;
    // How far the needle may move for the text's octet under its last one: 0 for that octet itself.
    std::array<qsizetype, 256> shift;
    shift.fill(m);
    for (qsizetype i = 0; i < m; ++i)
        shift[x[i]] = m - 1 - i;
    ++counts.tables;
    counts.skipped += m;
    const qsizetype last = n - m;
    const qsizetype split = factorised.split;
    const qsizetype period = factorised.period;
    qsizetype j = 0;
    qsizetype memory = 0;   // periodic needles: octets of the left end known to match after a shift by the period
    while (j <= last) {
        ++counts.stepped;
        qsizetype move = shift[y[j + m - 1]];
        if (move > 0) {
            // A periodic needle whose last period had an octet out of place can match only past it.
            if (factorised.periodic && memory > 0 && move < period)
                move = m - period;
            memory = 0;
            j += move;
            continue;
        }
        // The last octet matches: the right half up to it, then the left half.
        qsizetype i = std::max(split, memory);
        const qsizetype rightFrom = i;
        while (i < m - 1 && x[i] == y[i + j])
            ++i;
        counts.compared += i - rightFrom + (i < m - 1 ? 1 : 0);
        if (i < m - 1) {
            j += i - split + 1;
            memory = 0;
            continue;
        }
        const qsizetype known = factorised.periodic ? memory : 0;
        qsizetype k = split - 1;
        while (k >= known && x[k] == y[k + j])
            --k;
        counts.compared += split - 1 - k + (k >= known ? 1 : 0);
        if (k < known)
            return j;
        j += period;
        memory = factorised.periodic ? m - period : 0;
    }
    return -1;
}

qsizetype TwoWaySearch::anchored(QByteArrayView text, QByteArrayView needle, const Needle &factorised, Counts &counts)
{
    const auto [y, x, n, m] = octets(text, needle);
    if (n < m)
        return -1;
    const qsizetype last = n - m;   // the last alignment
    const qsizetype split = factorised.split;
    const qsizetype left = split - 1;
    const unsigned char first = x[split];
    // Invariant: no alignment before j holds the needle; past a match of the right half in a periodic
    // needle, the octets up to memory are known to match.
    qsizetype j = 0;
    qsizetype memory = -1;
    qsizetype aligned = 0;   // places the needle was compared at
    while (j <= last) {
        // Where the needle moves a few octets a place, the shift table passes more a step (no place
        // before j holds the needle, and nothing is known past it).
        if (memory < 0 && aligned >= kAlignedBeforeShifts && j < 8 * aligned && n - j >= kShiftedFrom) {
            const qsizetype found = shifted(text.sliced(j), needle, factorised, counts);
            return found < 0 ? -1 : j + found;
        }
        qsizetype i = std::max(left, memory) + 1;
        if (memory < 0) {
            // A mismatch at the right half's first octet moves one alignment on: a few places are looked
            // at here first (where that octet is frequent a call costs more than it passes), then memchr
            // takes those steps.
            ++counts.compared;
            const qsizetype near = std::min(last, j + kLookedAtFirst);
            while (j < near && y[j + split] != first) {
                ++j;
                ++counts.compared;
            }
            if (y[j + split] != first) {
                const unsigned char *start = y + j + split + 1;
                const std::size_t length = std::size_t(last - j);
                ++counts.calls;
                const void *hit = length == 0 ? nullptr : std::memchr(start, first, length);
                if (!hit) {
                    counts.skipped += qsizetype(length);
                    return -1;
                }
                counts.skipped += static_cast<const unsigned char *>(hit) - start + 1;
                j = (static_cast<const unsigned char *>(hit) - y) - split;
            }
            i = split + 1;
        }
        ++aligned;
        const qsizetype rightFrom = i;
        while (i < m && x[i] == y[i + j])
            ++i;
        counts.compared += i - rightFrom + (i < m ? 1 : 0);
        if (i < m) {
            j += i - left;
            memory = -1;
            continue;
        }
        const qsizetype known = factorised.periodic ? memory : -1;
        qsizetype k = left;
        while (k > known && x[k] == y[k + j])
            --k;
        counts.compared += left - k + (k > known ? 1 : 0);
        if (k <= known)
            return j;
        j += factorised.period;
        memory = factorised.periodic ? m - factorised.period - 1 : -1;
    }
    return -1;
}
