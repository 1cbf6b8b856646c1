/*
 * Keeps one section's suggestions in order, with Lastindex following each append, and hangs detail
 * rows below a chosen suggestion. Access by position goes through checkIndex, which throws when
 * the position is out of range.
 */
#include "cSuggestionHeading.h"

#include <platform/RuntimeException.h>
#include <platform/Thread.h>

void cSuggestionHeading::Add(const cSuggestion &suggestion)
{
    Items.push_back(suggestion);
    Lastindex = static_cast<int>(Items.size()) - 1;
}

void cSuggestionHeading::AddSuggestion(int type, const QString & /*topic*/, const QString &message)
{
    Items.emplace_back(type, message);
    Lastindex = static_cast<int>(Items.size()) - 1;
}

const cSuggestion &cSuggestionHeading::GetItem(int index) const
{
    checkIndex(index);
    return Items[static_cast<size_t>(index)];
}

void cSuggestionHeading::SetItemsFor(int index, const std::vector<cSuggestion> &wrappers)
{
    for (const cSuggestion &wrapper : wrappers) {
        // Only the first child of a wrapper is taken over; an empty one is skipped, since front()
        // needs an element. The index is checked only when there is a row to add, so a list of
        // empty wrappers never throws.
        if (!wrapper.HasChildren())
            continue;
        checkIndex(index);
        Items[static_cast<size_t>(index)].Items.push_back(wrapper.Items.front());
        platform::Thread::YieldToNext();
    }
}

void cSuggestionHeading::checkIndex(int index) const
{
    if (index < 0 || index >= static_cast<int>(Items.size()))
        throw platform::OutOfBoundsException(QStringLiteral("cSuggestionHeading: no suggestion at index %1 of %2")
                                                 .arg(index)
                                                 .arg(Items.size()));
}
