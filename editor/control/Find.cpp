/*
 * Searches the text, keeps highlighted ranges and bookmarks, and steps through placeholders.
 * Find() and SelectNextPlaceholder() show their result through changeSelection(), and Find() by
 * default starts from the current selection's end. Highlights and bookmarks are held apart from
 * the selection; their methods alter the collection first and then invalidate the lines concerned,
 * so the following paint sees the new state.
 */
#include "CustomEditField.h"

#include <editor/model/TextLine.h>

#include <platform/ui/Events.h>

#include <algorithm>

using platform::fire;

QString CustomEditField::Reverse(const QString &s)
{
    if (s.size() < 2)
        return s;
    // By code point, so a character outside the BMP keeps its surrogate pair in order.
    QList<uint> characters = s.toUcs4();
    std::reverse(characters.begin(), characters.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), characters.size());
}

int CustomEditField::Find(const QString &text, bool ignoreCase, bool wrap, bool redraw, int start)
{
    if (text.isEmpty())
        return -1;
    // Starting behind the selection makes repeated calls walk on: in "abcabc" with the first "abc"
    // selected, start is 3 and the second one is found.
    if (start < 0)
        start = m_selStart + m_selLength;
    // A literal search: nothing of the text is a pattern.
    const qsizetype at = Text().indexOf(text, std::clamp(start, 0, TextLength()),
                                        ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (at < 0) {
        if (!wrap)
            return -1;
        beep();
        // wrap is passed as false, so the second pass from 0 is the last one and a missing text
        // ends in -1.
        return Find(text, ignoreCase, false, redraw, 0);
    }
    const int offset = int(at);
    const int line = LineNumAtCharPos(offset);
    // A match in a hidden line has its line revealed before the selection moves there.
    if (const TextLinePtr tl = lines().getLine(line); tl && !tl->visible) {
        lines().revealLine(line);
        CalculateMaxVerticalSB();
        InvalidateAllLines();
    }
    changeSelection(offset, int(text.size()), false);
    if (redraw)
        Redraw();
    return m_selStart;
}

void CustomEditField::HighlightCharacterRange(int offset, int length, const QColor &colour, bool rounded)
{
    if (offset >= TextLength() || length == 0 || offset < 0)
        return;
    // Cuts a range at the text's end: with 10 characters, offset 8 and length 5 leave 2.
    if (offset + length >= TextLength())
        length = TextLength() - offset;
    auto range = std::make_shared<CharSelection>(offset, length, LineNumAtCharPos(offset),
                                                 LineNumAtCharPos(offset + length), EditorColor(colour.rgb() & 0xFFFFFF));
    range->Rounded = rounded;
    range->LosesFocus = false;
    // The lines come from the stored range, and none is invalidated when AddSelection() returns
    // nothing.
    if (auto stored = m_highlightedRanges.AddSelection(range))
        for (int i = stored->StartLine; i <= stored->EndLine; ++i)
            InvalidateLine(i);
}

void CustomEditField::ClearHighlightedCharacterRanges()
{
    if (m_highlightedRanges.SelectionCount() == 0)
        return;
    m_highlightedRanges.Clear();
    InvalidateAllLines();
}

void CustomEditField::AddBookmark(int line)
{
    m_bookmarks.insert(line);
    InvalidateLine(line);
    Redraw();
}

void CustomEditField::ClearBookmark(int line)
{
    if (!m_bookmarks.remove(line))
        return;
    InvalidateLine(line);
    Redraw();
}

void CustomEditField::ClearBookmarks()
{
    m_bookmarks.clear();
    InvalidateAllLines();
    Redraw();
}

QList<int> CustomEditField::BookmarkList() const
{
    QList<int> list(m_bookmarks.begin(), m_bookmarks.end());
    std::sort(list.begin(), list.end());
    return list;
}

void CustomEditField::SelectNextPlaceholder()
{
    int from = m_caretPos;
    const int first = m_caretLine;
    LineManager &lm = lines();
    auto select = [this](const TextLine &line, const TextPlaceholder &p) {
        // A placeholder's offset counts from its line: line offset 100, placeholder offset 4 and
        // length 6 put the caret at 107, in its middle.
        changeSelection(line.offset() + p.offset() + p.length() / 2, 0, false);
        Redraw();
    };
    for (int i = first; i < lm.Count(); ++i) {
        const TextLinePtr line = lm.getLine(i);
        if (!line || !line->visible)
            continue;
        if (auto p = line->NextPlaceholderFromOffset(from)) {
            select(*line, *p);
            return;
        }
        from = line->offset() + line->length();
    }
    // The wrap includes the caret's own line, to reach a placeholder lying before the caret there.
    for (int i = 0; i <= first && i < lm.Count(); ++i) {
        const TextLinePtr line = lm.getLine(i);
        if (!line || !line->visible || line->placeholders().empty())
            continue;
        select(*line, *line->placeholders().front());
        return;
    }
}
