#pragma once

#include "Ranges.h"

#include <QString>

#include <memory>

// One styled run of an editor line; its offset is relative to the line start. Widths are cached with the
// font name and size they were measured with (-1: measure again).
class TextSegment : public DataRange
{
public:
    enum : int { Word = 0, Space = 1, Tab = 2, LineEnd = 3, Placeholder = 4 };

    TextSegment() : TextSegment(0, 0, Word, 0, 0, false, false, false) {}
    TextSegment(int offset, int length, int type, EditorColor textColor, EditorColor backgroundColor, bool bold,
                bool italic, bool underline);

    // A plain TextSegment with the same range, styles and width cache, also for a line.
    virtual std::shared_ptr<TextSegment> Clone() const;
    // Keeps the first n characters (clamped to 0 .. length) and returns the rest; both widths are forgotten.
    std::shared_ptr<TextSegment> SplitAtLength(int n);

    // Packed to 72 bytes: a page holds a segment per word, space and tag, over a million for a 6 MB page.
    int Type = Word;
    int lastSize = 0;
    EditorColor textColor = 0;
    EditorColor backgroundColor = 0;
    double width = -1;
    QString lastFont;
    bool hasBackgroundColor = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;

protected:
    // For TextLine, whose constructor leaves the segment fields at their defaults and width 0.
    struct LineTag
    {
    };
    TextSegment(LineTag, int offset, int length) : DataRange(offset, length) { width = 0; }
    void copyTo(TextSegment &target) const;
};

// A run shown as a rounded box with a label (textRange, relative to the line start, inside the run).
class TextPlaceholder : public TextSegment
{
public:
    static constexpr EditorColor DefaultBoxColor = 0xE9EFFA;

    TextPlaceholder(int offset, int length, int labelOffset, int labelLength, EditorColor textColor,
                    EditorColor placeholderColor, bool bold, bool italic, bool underline);

    std::shared_ptr<TextSegment> Clone() const override;
    // Strictly inside: neither end counts, so a caret just before or after is not in the placeholder.
    bool inRange(int position) const override { return offset() < position && position < offset() + length(); }

    DataRange textRange;
    EditorColor placeholderBackgroundColor = DefaultBoxColor;
};

static_assert(sizeof(TextSegment) <= 72, "a segment and its shared count fit a 96-byte heap chunk");
