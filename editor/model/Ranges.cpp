/*
 * Merges new highlights and changed-line ranges into the stored ones and hands the results out
 * again. Both add methods walk the stored ranges once, compare them with the new object by overlap
 * code, and append the new object last. Objects are shared and changed in place, so the caller's
 * pointer shows the merged range afterwards.
 */
#include "Ranges.h"

#include <platform/RuntimeException.h>

#include <algorithm>

// Offset 3 and length 2 give 3, then 4, then -1. A restart is applied here, not when it is
// requested, so several changes between two calls count as one and the latest offset is used.
int ModifiedLineRange::CurrentIndex()
{
    if (m_needsReset > 0) {
        m_currentIndex = offset();
        m_needsReset = 0;
    }
    const int r = m_currentIndex;
    if (r >= 0) {
        m_currentIndex = r + 1;
        if (m_currentIndex >= offset() + length())
            m_currentIndex = -1;
    }
    return r;
}

std::shared_ptr<CharSelection> CharSelectionManager::AddSelection(std::shared_ptr<CharSelection> n)
{
    if (!n)
        throw platform::NilObjectException(QStringLiteral("AddSelection: no selection"));
    if (n->length() == 0)
        return nullptr;
    // A single pass that re-reads the size: pieces appended on the way are met later in the same pass.
    for (int i = 0; i < int(m_selections.size()); ++i) {
        const std::shared_ptr<CharSelection> e = m_selections[size_t(i)];
        const int k = e->OverlapsSelection(*n);
        if (k == 0)
            continue;
        if (e->SelectionColor == n->SelectionColor) {
            // The new highlight grows to the union: a stored 10 to 20 and a new 15 to 25 make
            // offset 10, length 15. Later entries are compared with the grown one.
            n->StartLine = std::min(n->StartLine, e->StartLine);
            n->EndLine = std::max(n->EndLine, e->EndLine);
            const int start = std::min(n->offset(), e->offset());
            const int end = std::max(n->EndOffset(), e->EndOffset());
            n->setOffset(start);
            n->setLength(end - start);
            m_selections.erase(m_selections.begin() + i);
            // The next entry has moved into this slot; stepping back keeps it in the pass.
            --i;
        } else if (k == 1 || k == 5) {
            // The piece is built before e is shortened, because it needs the old end and end line
            // of e. It still starts at the new highlight's offset and is compared with it later in
            // this pass.
            auto p = std::make_shared<CharSelection>(n->offset(), e->EndOffset() - n->offset(), n->StartLine, e->EndLine,
                                                     e->SelectionColor);
            p->LosesFocus = e->LosesFocus;
            p->Rounded = e->Rounded;
            m_selections.push_back(p);
            e->setLength(n->offset() - e->offset());
            e->EndLine = n->StartLine;
        } else if (k == 4) {
            // Length first: it needs the old end. With e from 10 to 30 and n ending at 20, the
            // length becomes 10 and then the offset 20.
            e->setLength(e->EndOffset() - n->EndOffset());
            e->setOffset(n->EndOffset());
            e->StartLine = n->EndLine;
        } else {
            m_selections.erase(m_selections.begin() + i);
            --i;
        }
    }
    m_selections.push_back(n);
    m_selectionCount = int(m_selections.size());
    return n;
}

std::vector<std::shared_ptr<CharSelection>> CharSelectionManager::SelectionsForLine(int line) const
{
    std::vector<std::shared_ptr<CharSelection>> result;
    for (const auto &s : m_selections) {
        if (s->IsLineIndexInRange(line))
            result.push_back(s);
    }
    return result;
}

void CharSelectionManager::Clear()
{
    m_selections.clear();
    m_selectionCount = 0;
}

std::shared_ptr<ModifiedLineRange> ModifiedLineRangeManager::AddRange(std::shared_ptr<ModifiedLineRange> n)
{
    if (!n)
        throw platform::NilObjectException(QStringLiteral("AddRange: no range"));
    if (n->length() == 0)
        return nullptr;
    for (int i = 0; i < int(m_ranges.size()); ++i) {
        const auto &e = m_ranges[size_t(i)];
        if (e->OverlapsRange(*n) == 0)
            continue;
        const int start = std::min(n->offset(), e->offset());
        const int end = std::max(n->EndOffset(), e->EndOffset());
        n->setOffset(start);
        n->setLength(end - start);
        m_ranges.erase(m_ranges.begin() + i);
        --i;
    }
    m_ranges.push_back(n);
    return n;
}

std::shared_ptr<ModifiedLineRange> ModifiedLineRangeManager::NextRange()
{
    if (m_ranges.empty())
        throw platform::OutOfBoundsException(QStringLiteral("NextRange: no range is pending"));
    auto r = m_ranges.back();
    m_ranges.pop_back();
    return r;
}

bool ModifiedLineRangeManager::containsLine(int line) const
{
    return std::any_of(m_ranges.begin(), m_ranges.end(), [line](const auto &r) { return r->inRange(line); });
}
