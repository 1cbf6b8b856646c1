#pragma once

#include <ui/MegaListbox.h>

// The search-result list of the local analysis window ("<h>" heading rows, go-to arrows).
class ListSEResults : public MegaListbox
{
    Q_OBJECT

public:
    using MegaListbox::MegaListbox;
};
