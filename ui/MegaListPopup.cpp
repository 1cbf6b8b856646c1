/*
 * Rebuilds the menu for each showing, last item removed first, and reads the choice back from the
 * item's tag.
 */
#include "MegaListPopup.h"

int MegaListPopup::Show(const MegaListOptions &options)
{
    mSelection = -1;
    mOptions = options;
    for (int i = Count() - 1; i >= 0; --i)
        Remove(i);
    for (qsizetype i = 0; i < options.Options->size(); ++i)
        Append(options.Options->at(i), static_cast<int>(i));
    if (platform::MenuItem *chosen = PopUp())
        mSelection = chosen->Tag().toInt();
    return mSelection;
}
