#pragma once

#include <ui/MegaListbox.h>

// The statistics list (hidden "Title Stats" on the local analysis window): hierarchical, one heading.
class listStats : public MegaListbox
{
    Q_OBJECT

public:
    explicit listStats(QWidget *parent = nullptr);
};
