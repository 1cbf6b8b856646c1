/*
 * Answers whether any rule in a list excludes a URL, scanning the URL once for all full-address
 * contains rules with ASCII texts. ExcludesURL first asks current whether the rules still look as
 * build last saw them, and has build remake the tables if not. The scan tries one-letter texts,
 * then a bit per letter pair, then the longer texts behind that pair; the remaining rules go
 * through DoExcludeURL. The tables are mutable, so a const question may rewrite them.
 */
#include "FileFilterSet.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kLetters = 128;

struct AsciiLower
{
    char16_t table[kLetters];
    constexpr AsciiLower() : table()
    {
        for (int c = 0; c < kLetters; ++c)
            table[c] = char16_t(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
};
constexpr AsciiLower kLower;

inline char16_t fold(char16_t c)
{
    // A character outside ASCII may still fold into it, as the Kelvin sign folds to k, so the scan
    // tests the folded value.
    return c < kLetters ? kLower.table[c] : char16_t(QChar::toCaseFolded(char32_t(c)));
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

FileFilterSet::FileFilterSet(std::vector<FileFilterPtr> rules) : m_rules(std::move(rules)) {}

bool FileFilterSet::current() const
{
    if (!m_built)
        return false;
    for (size_t i = 0; i < m_rules.size(); ++i) {
        if (!m_rules[i])
            continue;
        const FileFilter &rule = *m_rules[i];
        const Seen &seen = m_seen[i];
        if (rule.Filter != seen.filter || rule.Condition != seen.condition || rule.ConditionText.constData() != seen.text.constData()
            || rule.ConditionText.size() != seen.text.size())
            return false;
    }
    return true;
}

void FileFilterSet::build() const
{
    m_seen.clear();
    m_oneByOne.clear();
    m_needles.clear();
    m_singles[0] = m_singles[1] = 0;
    m_anyTogether = false;
    for (const FileFilterPtr &rule : m_rules) {
        if (!rule) {
            // A null rule still takes a place, because current reads m_seen by the same index as
            // m_rules.
            m_seen.push_back({});
            continue;
        }
        m_seen.push_back({rule->Filter, rule->Condition, rule->ConditionText});
        const bool together = rule->Filter == FileFilter::FilterFullURL && rule->Condition == FileFilter::ConditionContains
                              && isAscii(rule->ConditionText);
        if (!together) {
            // The raw pointer stays valid because m_rules shares ownership of the rule.
            m_oneByOne.push_back(rule.get());
            continue;
        }
        const QString folded = rule->ConditionText.toCaseFolded();
        if (folded.isEmpty())
            continue; // an empty text matches nothing
        // The letter a is 97, so it sets bit 33 of m_singles[1].
        if (folded.size() == 1)
            m_singles[folded.at(0).unicode() / 64] |= std::uint64_t(1) << (folded.at(0).unicode() % 64);
        else
            m_needles.push_back({folded});
        m_anyTogether = true;
    }
    // Two ASCII letters give a number below 16384: ab is 97 * 128 + 98 = 12514, which is bit 34 of
    // m_pairs[195].
    const auto key = [](const Needle &n) { return n.folded.at(0).unicode() * kLetters + n.folded.at(1).unicode(); };
    std::sort(m_needles.begin(), m_needles.end(), [&key](const Needle &a, const Needle &b) { return key(a) < key(b); });
    m_pairs.assign(kLetters * kLetters / 64, 0);
    for (const Needle &needle : m_needles)
        m_pairs[size_t(key(needle)) / 64] |= std::uint64_t(1) << (key(needle) % 64);
    m_first.assign(kLetters * kLetters + 1, 0);
    size_t next = 0;
    // m_first[k] counts the texts whose key is below k, so pair k's texts run from m_first[k] up
    // to m_first[k + 1]. With keys 12514, 12514 and 12515, the entries from 12514 on are 0, 2 and
    // 3. This needs the sort above, and the extra last entry serves the highest pair.
    for (int k = 0; k <= kLetters * kLetters; ++k) {
        while (next < m_needles.size() && key(m_needles[next]) < k)
            ++next;
        m_first[size_t(k)] = std::uint16_t(next);
    }
    m_built = true;
}

bool FileFilterSet::ExcludesURL(QStringView url) const
{
    if (!current())
        build();
    const char16_t *h = reinterpret_cast<const char16_t *>(url.data());
    const qsizetype n = url.size();
    if (m_anyTogether && n > 0) {
        const std::uint64_t *pairs = m_pairs.data();
        const std::uint16_t *first = m_first.data();
        const Needle *needles = m_needles.data();
        const std::uint64_t single0 = m_singles[0], single1 = m_singles[1];
        const auto isSingle = [single0, single1](char16_t c) { return ((c < 64 ? single0 >> c : single1 >> (c - 64)) & 1) != 0; };
        char16_t c0 = fold(h[0]);
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c1 = i + 1 < n ? fold(h[i + 1]) : 0;
            if (c0 < kLetters) {
                if (isSingle(c0))
                    return true;
                // The key is only meaningful when c1 is ASCII: a (97) followed by 128 would give
                // 12544, the key of b followed by 0.
                const unsigned k = unsigned(c0) * kLetters + c1;
                // A small bit table first: most letter pairs start no text.
                if (c1 < kLetters && ((pairs[k / 64] >> (k % 64)) & 1) != 0) {
                    for (unsigned j = first[k], end = first[k + 1]; j < end; ++j) {
                        const QString &needle = needles[j].folded;
                        const qsizetype m = needle.size();
                        // A QStringView need not end in a NUL, so a text that would run past the
                        // end is skipped before any reading.
                        if (i + m > n)
                            continue;
                        const char16_t *p = reinterpret_cast<const char16_t *>(needle.constData());
                        // The pair key has already settled the first two letters.
                        qsizetype q = 2;
                        while (q < m && fold(h[i + q]) == p[q])
                            ++q;
                        if (q == m)
                            return true;
                    }
                }
            }
            c0 = c1;
        }
    }
    // Any rule that excludes is enough, so asking these after the others changes no answer.
    for (const FileFilter *rule : m_oneByOne)
        if (rule->DoExcludeURL(url))
            return true;
    return false;
}
