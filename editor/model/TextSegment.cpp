/*
 * Builds, copies and splits the runs a line is drawn from. A new run has width -1, meaning not
 * measured yet, and painting stores the measured width in it. Clones take that width along with
 * the font fields, while a split resets it in both halves.
 */
#include "TextSegment.h"

#include <algorithm>

// A background colour of 0 stands for no background.
TextSegment::TextSegment(int offset, int length, int type, EditorColor textColor, EditorColor backgroundColor,
                         bool bold, bool italic, bool underline)
    : DataRange(offset, length), Type(type), textColor(textColor), backgroundColor(backgroundColor), width(-1),
      hasBackgroundColor(backgroundColor != 0), bold(bold), italic(italic), underline(underline)
{
}

void TextSegment::copyTo(TextSegment &t) const
{
    t.backgroundColor = backgroundColor;
    t.bold = bold;
    t.hasBackgroundColor = hasBackgroundColor;
    t.italic = italic;
    t.lastFont = lastFont;
    t.lastSize = lastSize;
    t.textColor = textColor;
    t.Type = Type;
    t.underline = underline;
    t.width = width;
}

std::shared_ptr<TextSegment> TextSegment::Clone() const
{
    auto c = std::make_shared<TextSegment>();
    copyTo(*c);
    // copyTo leaves out the range, so it is set here.
    c->setOffset(offset());
    c->setLength(length());
    return c;
}

// This run keeps the first n characters: offset 10, length 8 and n = 3 leave 10 to 13 here and 13
// to 18 in the tail. The tail's length is taken before this run is shortened.
std::shared_ptr<TextSegment> TextSegment::SplitAtLength(int n)
{
    n = std::clamp(n, 0, length());
    std::shared_ptr<TextSegment> tail = Clone();
    tail->setOffset(tail->offset() + n);
    tail->setLength(length() - n);
    tail->width = -1;
    setLength(n);
    width = -1;
    return tail;
}

TextPlaceholder::TextPlaceholder(int offset, int length, int labelOffset, int labelLength, EditorColor textColor,
                                 EditorColor placeholderColor, bool bold, bool italic, bool underline)
    : TextSegment(offset, length, Placeholder, textColor, 0, bold, italic, underline), textRange(labelOffset, labelLength),
      placeholderBackgroundColor(placeholderColor == 0 ? DefaultBoxColor : placeholderColor)
{
}

std::shared_ptr<TextSegment> TextPlaceholder::Clone() const
{
    auto c = std::make_shared<TextPlaceholder>(offset(), length(), textRange.offset(), textRange.length(), textColor,
                                               backgroundColor, bold, italic, underline);
    c->lastFont = lastFont;
    c->lastSize = lastSize;
    c->Type = Type;
    c->width = width;
    // Set directly, because the constructor was given backgroundColor rather than the box colour.
    c->placeholderBackgroundColor = placeholderBackgroundColor;
    return c;
}
