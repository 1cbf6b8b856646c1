#pragma once

#include "cSuggestionHeading.h"

#include <vector>

// The result of one advisor run: its sections in the order the rules ran. A section without
// suggestions stays in Headings; the report pages skip it.
class cSuggestionCollection final
{
public:
    void AddItem(cSuggestionHeading heading);

    std::vector<cSuggestionHeading> Headings;
};
