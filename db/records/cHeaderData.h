#pragma once

#include <QString>

// One stored heading: its level ("h1" to "h6"), its current text and the text the user last applied.
struct cHeaderData
{
    QString level;
    QString content;
    QString oldcontent;
};
