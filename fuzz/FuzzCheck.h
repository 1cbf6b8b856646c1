#pragma once

// Shared by the fuzz targets: an invariant that does not hold stops the run with its name, so that
// libFuzzer keeps the input (crash-...) and the log says which promise it broke.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                                                    \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", what, __FILE__, __LINE__);                          \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace fuzz {

// The part of `before` that differs from `after`: [from, to) in before, after their common prefix
// and common suffix are taken away (an empty range for a pure insertion).
struct Window
{
    qsizetype from = 0;
    qsizetype to = 0;
    bool same = true;
};

inline Window changedWindow(const QByteArray &before, const QByteArray &after)
{
    Window window;
    if (before == after)
        return window;
    window.same = false;
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (prefix < shorter && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;
    window.from = prefix;
    window.to = before.size() - suffix;
    return window;
}

// Whether the bytes that changed lie inside [from, to) of before (an insertion may stand at either end).
inline bool changedOnlyWithin(const QByteArray &before, const QByteArray &after, qsizetype from, qsizetype to)
{
    const Window window = changedWindow(before, after);
    return window.same || (window.from >= from && window.to <= to);
}

// The fuzzer's bytes split at the first NUL: two texts for the targets that take two.
inline std::pair<QByteArray, QByteArray> splitAtNul(const uint8_t *data, size_t size)
{
    const QByteArray all(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype nul = all.indexOf('\0');
    if (nul < 0)
        return {all, QByteArray()};
    return {all.left(nul), all.mid(nul + 1)};
}

} // namespace fuzz
