#pragma once

#include "ListCellRecords.h"

#include <platform/ui/MenuItem.h>

// The popup menu a list opens for an option column.
class MegaListPopup : public platform::MenuItem
{
public:
    // Fills the menu with the options (tag = index), shows it at the pointer and answers the chosen
    // index, -1 when dismissed.
    int Show(const MegaListOptions &options);

protected:
    bool Action() override { return false; }

private:
    int mSelection = -1;
    MegaListOptions mOptions;
};
