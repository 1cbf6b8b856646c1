#pragma once

#include "cSuggestion.h"

#include <QString>

#include <vector>

// One section of an advisor result ("Title", "Meta Tags", ...) and its suggestions in filing order.
// A producer adds a finding, then at once hands its detail rows over with SetItemsFor(Lastindex).
class cSuggestionHeading final
{
public:
    // Both set Lastindex to the index of the suggestion just added.
    void Add(const cSuggestion &suggestion);
    // The topic is not kept: Heading names the section.
    void AddSuggestion(int type, const QString &topic, const QString &message);
    // Throws platform::OutOfBoundsException outside Items.
    const cSuggestion &GetItem(int index) const;
    // Attaches the first child of each wrapper, in order, as a child of Items[index]; wrappers without
    // a child are skipped and further children ignored. An index outside Items throws
    // platform::OutOfBoundsException on reaching the first wrapper with a child, before attaching it.
    void SetItemsFor(int index, const std::vector<cSuggestion> &wrappers);

    std::vector<cSuggestion> Items;
    QString Heading;
    int Lastindex = 0; // 0 before the first suggestion

private:
    void checkIndex(int index) const;
};
