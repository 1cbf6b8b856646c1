/*
 * Takes a section by value and moves it to the end of Headings.
 */
#include "cSuggestionCollection.h"

#include <utility>

void cSuggestionCollection::AddItem(cSuggestionHeading heading)
{
    Headings.push_back(std::move(heading));
}
