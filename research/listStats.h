#pragma once

#include <ui/MegaListbox.h>

// The statistics list (hidden "Title Stats" on the local analysis window).
class listStats : public MegaListbox
{
    Q_OBJECT

public:
    using MegaListbox::MegaListbox;
};
