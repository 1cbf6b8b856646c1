#pragma once

#include <ui/MegaListbox.h>

// The keyword list of the local analysis window: one row per keyword, the keyword's stored id in
// column 0's cell tag; keeps the competitor statistics per keyword row and engine.
class LSTLocalKeywordListing : public MegaListbox
{
    Q_OBJECT

public:
    using MegaListbox::MegaListbox;
};
