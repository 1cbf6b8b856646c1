#include "RobotsAddressIndex.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>

namespace {

// The suffix array of s (values 0..upper) by induced sorting (SA-IS): linear in the length, and reading
// and writing its arrays mostly in order, so that a long address is sorted in a few milliseconds.
std::vector<int> suffixArray(const std::vector<int> &s, int upper)
{
    const int n = int(s.size());
    if (n < 8) {
        std::vector<int> sa(std::size_t(n), 0);
        for (int i = 0; i < n; ++i)
            sa[std::size_t(i)] = i;
        std::sort(sa.begin(), sa.end(), [&s, n](int l, int r) {
            return std::lexicographical_compare(s.begin() + l, s.begin() + n, s.begin() + r, s.begin() + n);
        });
        return sa;
    }
    std::vector<int> sa(std::size_t(n), -1);
    // Whether the suffix at i is smaller than the one after it.
    std::vector<bool> smaller(std::size_t(n), false);
    for (int i = n - 2; i >= 0; --i) {
        const auto at = std::size_t(i);
        smaller[at] = s[at] == s[at + 1] ? bool(smaller[at + 1]) : s[at] < s[at + 1];
    }
    // Where each value's larger suffixes (sumL) and smaller ones (sumS) begin.
    std::vector<int> sumL(std::size_t(upper) + 2, 0), sumS(std::size_t(upper) + 2, 0);
    for (int i = 0; i < n; ++i) {
        const auto v = std::size_t(s[std::size_t(i)]);
        if (!smaller[std::size_t(i)])
            ++sumS[v];
        else
            ++sumL[v + 1];
    }
    for (std::size_t v = 0; v <= std::size_t(upper); ++v) {
        sumS[v] += sumL[v];
        sumL[v + 1] += sumS[v];
    }
    std::vector<int> bucket(std::size_t(upper) + 2);
    const auto induce = [&](const std::vector<int> &lms) {
        std::fill(sa.begin(), sa.end(), -1);
        std::copy(sumS.begin(), sumS.end(), bucket.begin());
        for (const int d : lms)
            if (d != n)
                sa[std::size_t(bucket[std::size_t(s[std::size_t(d)])]++)] = d;
        std::copy(sumL.begin(), sumL.end(), bucket.begin());
        sa[std::size_t(bucket[std::size_t(s[std::size_t(n - 1)])]++)] = n - 1;
        for (int i = 0; i < n; ++i) {
            const int v = sa[std::size_t(i)];
            if (v >= 1 && !smaller[std::size_t(v - 1)])
                sa[std::size_t(bucket[std::size_t(s[std::size_t(v - 1)])]++)] = v - 1;
        }
        std::copy(sumL.begin(), sumL.end(), bucket.begin());
        for (int i = n - 1; i >= 0; --i) {
            const int v = sa[std::size_t(i)];
            if (v >= 1 && smaller[std::size_t(v - 1)])
                sa[std::size_t(--bucket[std::size_t(s[std::size_t(v - 1)]) + 1])] = v - 1;
        }
    };
    // The leftmost smaller suffixes: sorted by their runs up to the next one, then by the rest, recursively.
    std::vector<int> lmsIndex(std::size_t(n) + 1, -1);
    std::vector<int> lms;
    for (int i = 1; i < n; ++i)
        if (!smaller[std::size_t(i - 1)] && smaller[std::size_t(i)]) {
            lmsIndex[std::size_t(i)] = int(lms.size());
            lms.push_back(i);
        }
    const int m = int(lms.size());
    induce(lms);
    if (m > 0) {
        std::vector<int> sortedLms;
        sortedLms.reserve(std::size_t(m));
        for (const int v : sa)
            if (lmsIndex[std::size_t(v)] != -1)
                sortedLms.push_back(v);
        std::vector<int> reduced(static_cast<std::size_t>(m), 0);
        int reducedUpper = 0;
        reduced[std::size_t(lmsIndex[std::size_t(sortedLms[0])])] = 0;
        for (int i = 1; i < m; ++i) {
            int l = sortedLms[std::size_t(i - 1)], r = sortedLms[std::size_t(i)];
            const int endL = lmsIndex[std::size_t(l)] + 1 < m ? lms[std::size_t(lmsIndex[std::size_t(l)] + 1)] : n;
            const int endR = lmsIndex[std::size_t(r)] + 1 < m ? lms[std::size_t(lmsIndex[std::size_t(r)] + 1)] : n;
            bool same = true;
            if (endL - l != endR - r) {
                same = false;
            } else {
                while (l < endL && s[std::size_t(l)] == s[std::size_t(r)]) {
                    ++l;
                    ++r;
                }
                if (l == n || s[std::size_t(l)] != s[std::size_t(r)])
                    same = false;
            }
            if (!same)
                ++reducedUpper;
            reduced[std::size_t(lmsIndex[std::size_t(sortedLms[std::size_t(i)])])] = reducedUpper;
        }
        const std::vector<int> reducedSa = suffixArray(reduced, reducedUpper);
        for (int i = 0; i < m; ++i)
            sortedLms[std::size_t(i)] = lms[std::size_t(reducedSa[std::size_t(i)])];
        induce(sortedLms);
    }
    return sa;
}

} // namespace

RobotsAddressIndex::RobotsAddressIndex(QByteArrayView address)
    : m_address(address)
{
    const auto n = std::size_t(address.size());
    const auto octet = [&address](std::size_t i) { return std::size_t(static_cast<unsigned char>(address[qsizetype(i)])); };
    std::vector<int> values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = int(octet(i));
    m_suffixes = suffixArray(values, 255);
    values = {};

    // The sorted suffixes of each octet, and of each pair of octets, stand together. Only the places of the
    // pairs that occur are written (and so touched).
    m_octetFirst.assign(257, 0);
    for (std::size_t i = 0; i < n; ++i)
        ++m_octetFirst[octet(i) + 1];
    for (std::size_t c = 1; c <= 256; ++c)
        m_octetFirst[c] += m_octetFirst[c - 1];
    m_pairFirst = std::make_unique_for_overwrite<int[]>(std::size_t(1) << 16);
    m_pairEnd = std::make_unique_for_overwrite<int[]>(std::size_t(1) << 16);
    for (std::size_t k = 0; k < n; ++k) {
        const auto place = std::size_t(m_suffixes[k]);
        if (place + 1 >= n)
            continue;
        const std::size_t pair = octet(place) << 8 | octet(place + 1);
        if (!hasPair(pair)) {
            m_pairSeen[pair >> 6] |= std::uint64_t(1) << (pair & 63);
            m_pairFirst[pair] = int(k);
        }
        m_pairEnd[pair] = int(k) + 1;
    }

    const std::size_t blocks = (n + kBlock - 1) / kBlock;
    m_least.emplace_back(blocks, 0);
    m_most.emplace_back(blocks, 0);
    for (std::size_t b = 0; b < blocks; ++b) {
        const auto begin = m_suffixes.begin() + qsizetype(b * kBlock);
        const auto end = m_suffixes.begin() + qsizetype(std::min(n, (b + 1) * kBlock));
        const auto [least, most] = std::minmax_element(begin, end);
        m_least[0][b] = *least;
        m_most[0][b] = *most;
    }
    for (std::size_t span = 2; span <= blocks; span *= 2) {
        const std::vector<int> &least = m_least.back(), &most = m_most.back();
        std::vector<int> nextLeast(blocks - span + 1), nextMost(blocks - span + 1);
        for (std::size_t b = 0; b + span <= blocks; ++b) {
            nextLeast[b] = std::min(least[b], least[b + span / 2]);
            nextMost[b] = std::max(most[b], most[b + span / 2]);
        }
        m_least.push_back(std::move(nextLeast));
        m_most.push_back(std::move(nextMost));
    }
}

RobotsAddressIndex::Run RobotsAddressIndex::runOf(QByteArrayView piece) const
{
    const auto first = std::size_t(static_cast<unsigned char>(piece[0]));
    if (piece.size() == 1)
        return {m_octetFirst[first], m_octetFirst[first + 1]};
    const std::size_t pair = first << 8 | static_cast<unsigned char>(piece[1]);
    if (!hasPair(pair))
        return {};
    const Run run{m_pairFirst[pair], m_pairEnd[pair]};
    if (piece.size() == 2)
        return run;
    // The suffixes of the pair, after it: those less than the rest of the piece, then those it begins.
    const QByteArrayView rest = piece.sliced(2);
    const char *address = m_address.data();
    const qsizetype size = m_address.size();
    const auto begin = m_suffixes.begin() + run.low, end = m_suffixes.begin() + run.high;
    const auto compared = [&](int place) {
        const qsizetype tail = size - place - 2;
        const int order = std::memcmp(address + place + 2, rest.data(), std::size_t(std::min(tail, rest.size())));
        return order != 0 ? order : tail < rest.size() ? -1 : 0;
    };
    const auto low = std::partition_point(begin, end, [&](int place) { return compared(place) < 0; });
    const auto high = std::partition_point(low, end, [&](int place) { return compared(place) == 0; });
    return {int(low - m_suffixes.begin()), int(high - m_suffixes.begin())};
}

std::pair<int, int> RobotsAddressIndex::extremes(Run run) const
{
    int least = std::numeric_limits<int>::max(), most = -1;
    const auto take = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            least = std::min(least, m_suffixes[std::size_t(i)]);
            most = std::max(most, m_suffixes[std::size_t(i)]);
        }
    };
    const int firstBlock = (run.low + kBlock - 1) / kBlock, endBlock = run.high / kBlock;
    if (endBlock <= firstBlock) {
        take(run.low, run.high);
        return {least, most};
    }
    take(run.low, firstBlock * kBlock);
    take(endBlock * kBlock, run.high);
    // Two spans of 2^k blocks that together cover the blocks whole.
    std::size_t k = 0;
    while ((std::size_t(2) << k) <= std::size_t(endBlock - firstBlock))
        ++k;
    const auto a = std::size_t(firstBlock), b = std::size_t(endBlock) - (std::size_t(1) << k);
    least = std::min({least, m_least[k][a], m_least[k][b]});
    most = std::max({most, m_most[k][a], m_most[k][b]});
    return {least, most};
}

void RobotsAddressIndex::makeRuns()
{
    const std::size_t n = m_suffixes.size();
    m_sortedRuns.push_back(m_suffixes);
    for (std::size_t run = 2; run / 2 < n; run *= 2) {
        std::vector<int> merged = m_sortedRuns.back();
        for (std::size_t at = 0; at < merged.size(); at += run) {
            const auto middle = merged.begin() + qsizetype(std::min(at + run / 2, merged.size()));
            const auto end = merged.begin() + qsizetype(std::min(at + run, merged.size()));
            std::inplace_merge(merged.begin() + qsizetype(at), middle, end);
        }
        m_sortedRuns.push_back(std::move(merged));
    }
}

int RobotsAddressIndex::firstFrom(int lo, int hi, int from) const
{
    // [lo, hi) as aligned runs of 2^k places, each sorted: one search in each.
    int best = -1;
    auto at = std::size_t(lo);
    while (at < std::size_t(hi)) {
        std::size_t k = 0;
        while (k + 1 < m_sortedRuns.size() && at % (std::size_t(2) << k) == 0 && at + (std::size_t(2) << k) <= std::size_t(hi))
            ++k;
        const std::size_t run = std::size_t(1) << k;
        const std::vector<int> &sorted = m_sortedRuns[k];
        const auto begin = sorted.begin() + qsizetype(at);
        const auto found = std::lower_bound(begin, begin + qsizetype(run), from);
        if (found != begin + qsizetype(run) && (best < 0 || *found < best))
            best = *found;
        at += run;
    }
    return best;
}

qsizetype RobotsAddressIndex::locateKnown(QByteArrayView piece, qsizetype from, Run *run)
{
    // Rules repeat their pieces: the runs of the last pieces looked up are kept, by the piece's octets.
    std::size_t hash = std::size_t(piece.size());
    for (const char c : piece)
        hash = hash * 31 + static_cast<unsigned char>(c);
    Known &known = m_known[hash % m_known.size()];
    if (known.piece != piece) {
        known.piece = piece;
        known.run = runOf(piece);
        if (known.run.low < known.run.high)
            std::tie(known.least, known.most) = extremes(known.run);
    }
    const Run found = known.run;
    if (found.low == found.high)
        return -1;
    const int least = known.least, most = known.most;
    if (least >= from)
        return least;
    if (most < from)
        return -1;
    *run = found;
    return kFar;
}

qsizetype RobotsAddressIndex::firstAmong(Run run, qsizetype from)
{
    // A run is read place by place until those reads have cost about what sorting it costs (as many
    // reads as the log of its places); then it is sorted once, while all sorted runs hold no more places
    // than the address has octets twice. A run asked once or twice is never sorted in vain.
    const std::uint64_t key = std::uint64_t(std::uint32_t(run.low)) << 32 | std::uint32_t(run.high);
    const auto places = std::size_t(run.high - run.low);
    FewPlaces &few = m_sortedPlaces[key];
    if (few.sorted.empty()) {
        std::size_t sortReads = 1;
        while ((std::size_t(1) << sortReads) < places)
            ++sortReads;
        if (++few.reads > sortReads && m_sortedTotal + places <= 2 * m_suffixes.size()) {
            few.sorted.assign(m_suffixes.begin() + run.low, m_suffixes.begin() + run.high);
            std::sort(few.sorted.begin(), few.sorted.end());
            m_sortedTotal += places;
        }
    }
    if (!few.sorted.empty()) {
        const auto found = std::lower_bound(few.sorted.begin(), few.sorted.end(), from);
        return found == few.sorted.end() ? -1 : *found;
    }
    int best = -1;
    for (int i = run.low; i < run.high; ++i)
        if (const int place = m_suffixes[std::size_t(i)]; place >= from && (best < 0 || place < best))
            best = place;
    return best;
}

qsizetype RobotsAddressIndex::farFind(Run run, qsizetype from)
{
    if (from >= m_address.size())
        return -1;
    if (m_sortedRuns.empty())
        makeRuns();
    return firstFrom(run.low, run.high, int(from));
}

