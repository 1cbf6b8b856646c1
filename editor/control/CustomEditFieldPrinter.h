#pragma once

#include <editor/model/DataRange.h>

#include <QColor>

#include <optional>

class GapBuffer;
class LineManager;

namespace platform {
class Graphics;
}

// Prints an editor's lines block by block onto any graphics (a PDF printer's page, a picture): each block
// answers the last line it drew, so the next page starts on the line after it.
class CustomEditFieldPrinter
{
public:
    CustomEditFieldPrinter(platform::Graphics *g, const GapBuffer &storage, LineManager &lines, const QColor &defaultColor,
                           bool displayInvisible);

    // The index of the last line drawn, or -1. lineRange: line indexes (offset .. offset + length - 1),
    // or all lines.
    int DrawBlock(int x, int y, int width, int height, std::optional<DataRange> lineRange, bool wrap, bool lineNumbers);

protected:
    const GapBuffer &TextStorage;
    LineManager &lines;
    platform::Graphics *g;
    QColor defaultColor;
    bool displayInvisible;
};
