#pragma once

#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// Where the pieces of wildcard rules stand in one address, so that a decision among many such rules reads
// the address once rather than once per rule: the address's suffixes in sorted order (about 4 bytes an
// octet, made in linear time), with where those beginning with each octet and each pair of octets start.
// A piece's places are a run of that order, found by a binary search among the suffixes of its first
// pair; the least and greatest place of a run come from a table of the order's blocks.
class RobotsAddressIndex
{
public:
    explicit RobotsAddressIndex(QByteArrayView address);
    struct Run   // suffixes [low, high) of the sorted order
    {
        int low = 0;
        int high = 0;
    };
    // As address.indexOf(piece, from) when the first and last places of the piece tell: the place, or -1;
    // kFar when the piece begins both before and after from, with its run in *run.
    static constexpr qsizetype kFar = -2;
    qsizetype locate(QByteArrayView piece, qsizetype from, Run *run)
    {
        // A piece past the end, or whose first pair is missing, is refused here, before anything is kept
        // (most pieces of a hostile file are, and the call would cost more than the answer).
        if (piece.isEmpty())
            return from <= m_address.size() ? from : -1;
        if (from + piece.size() > m_address.size()
            || (piece.size() > 1 && !hasPair(std::size_t(static_cast<unsigned char>(piece[0])) << 8 | static_cast<unsigned char>(piece[1]))))
            return -1;
        return locateKnown(piece, from, run);
    }
    // The first place at or after from in the run, or -1: through a table made at the first call, or
    // (firstAmong) by reading the run's places.
    qsizetype farFind(Run run, qsizetype from);
    qsizetype firstAmong(Run run, qsizetype from);
    bool toured() const { return !m_sortedRuns.empty(); }

private:
    // locate past the refusals: the piece's run, kept for the pieces looked up last, tells.
    qsizetype locateKnown(QByteArrayView piece, qsizetype from, Run *run);
    Run runOf(QByteArrayView piece) const;
    std::pair<int, int> extremes(Run run) const;   // the least and the greatest place of a run
    void makeRuns();
    int firstFrom(int lo, int hi, int from) const;
    bool hasPair(std::size_t pair) const { return (m_pairSeen[pair >> 6] >> (pair & 63)) & 1; }

    QByteArrayView m_address;
    std::vector<int> m_suffixes;
    std::vector<int> m_octetFirst;   // 257: where the suffixes beginning with each octet start
    // The run of suffixes beginning with each pair that occurs.
    std::array<std::uint64_t, 1024> m_pairSeen{};
    std::unique_ptr<int[]> m_pairFirst, m_pairEnd;
    // The least and greatest place within 2^k blocks of kBlock suffixes, for each k.
    static constexpr int kBlock = 64;
    std::vector<std::vector<int>> m_least, m_most;
    // Made when a piece begins both before and after the place asked for: the order's places sorted in
    // aligned runs of 2^k for each k, to find the first one after a place in a few searches.
    std::vector<std::vector<int>> m_sortedRuns;
    struct Known
    {
        QByteArrayView piece;   // the rule's own octets, which outlast the index
        Run run;
        int least = 0;
        int most = 0;
    };
    std::array<Known, 64> m_known;
    struct FewPlaces
    {
        std::size_t reads = 0;     // times its places were read one by one
        std::vector<int> sorted;   // its places in order, once they are sorted
    };
    std::unordered_map<std::uint64_t, FewPlaces> m_sortedPlaces;   // runs of few places, by their bounds
    std::size_t m_sortedTotal = 0;
};
