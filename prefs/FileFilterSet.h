#pragma once

#include "FileFilter.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// The rules of one profile asked together: whether any of them excludes a URL, as asking each in turn
// does. The download asks this of every URL it finds, so the "Full URL contains" rules with an ASCII text
// (most rules) are found in one pass over the URL, through a table keyed by their first two letters;
// other rules are asked one by one. The rules stay shared: a rule changed after the set was made is seen
// at the next question, which then makes the table again. Main thread only.
class FileFilterSet
{
public:
    FileFilterSet() = default;
    explicit FileFilterSet(std::vector<FileFilterPtr> rules);

    const std::vector<FileFilterPtr> &rules() const { return m_rules; }
    bool ExcludesURL(QStringView url) const;

private:
    struct Seen
    {
        int filter;
        int condition;
        QString text; // kept, so that a changed text has another buffer

    };
    struct Needle
    {
        QString folded; // ASCII, lower case, two characters or more
    };

    bool current() const;
    void build() const;

    std::vector<FileFilterPtr> m_rules;
    mutable std::vector<Seen> m_seen;
    mutable bool m_built = false;
    mutable bool m_anyTogether = false;
    mutable std::vector<const FileFilter *> m_oneByOne; // rules asked by themselves
    mutable std::vector<Needle> m_needles;              // sorted by their first two letters
    mutable std::vector<std::uint64_t> m_pairs;         // bit per first-two-letter pair that starts a text
    mutable std::vector<std::uint16_t> m_first;         // 128 * 128 + 1 offsets into m_needles
    mutable std::uint64_t m_singles[2] = {0, 0};        // one-letter texts: a bit per letter
};
