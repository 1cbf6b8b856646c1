/*
 * Matches brackets around the caret, outlines the code block under the mouse and folds blocks of
 * lines. checkBracketAt picks the search direction from the kind of bracket, and both directions
 * end in markMatchedBracket and the onBlockCharsMatched event. The block methods rely on the start
 * and end flags of the line model; the folding ones change line visibility there first and then
 * bring the scroll range and the drawn lines up to date.
 */
#include "CustomEditField.h"

#include <editor/model/TextLine.h>

#include <platform/ui/Events.h>

using platform::fire;

namespace {
// Partners share an index in the two sets, so both must keep the same order.
const QString OpenSet = QStringLiteral("([{");
const QString CloseSet = QStringLiteral(")]}");
} // namespace

bool CustomEditField::IsBlockChar(const QString &text)
{
    return text.size() == 1 && (OpenSet.contains(text[0]) || CloseSet.contains(text[0]));
}

// The partner is found by walking the buffer outward from the bracket with a nesting count: no copy, no
// reversal, no regular expression per key. Brackets of the other two kinds never count.
int CustomEditField::PreviousBlockChar(QChar closing, int pos, QString &partner)
{
    // Left empty when closing is no closing bracket. When the search itself fails, partner is
    // already set, so only the return value tells whether a match was found.
    partner.clear();
    const int k = int(CloseSet.indexOf(closing));
    if (k < 0)
        return -1;
    const char16_t open = OpenSet[k].unicode();
    partner = OpenSet[k];
    const GapBuffer &buffer = TextStorage();
    int depth = 0;
    // The last hit is passed back unchanged, so the loop depends on findLastOf looking strictly
    // before i; the bracket at pos is therefore not counted either.
    for (int i = std::min(pos, buffer.Length()); (i = buffer.findLastOf(i, open, closing.unicode())) >= 0;) {
        const char16_t c = buffer.charAt(i);
        if (c == open) {
            // In "(a(b)c)" from position 6, the ")" at 4 raises depth to 1, the "(" at 2 lowers it
            // to 0, and the "(" at 0 is the partner.
            if (depth == 0)
                return i;
            --depth;
        } else if (c == closing.unicode()) {
            ++depth;
        }
    }
    return -1;
}

int CustomEditField::NextBlockChar(QChar opening, int pos, QString &partner)
{
    partner.clear();
    const int k = int(OpenSet.indexOf(opening));
    if (k < 0)
        return -1;
    const char16_t close = CloseSet[k].unicode();
    partner = CloseSet[k];
    const GapBuffer &buffer = TextStorage();
    int depth = 0;
    // The forward search includes index i itself, hence the start at pos + 1 and the step past
    // each hit.
    for (int i = std::max(pos + 1, 0); (i = buffer.findFirstOf(i, close, opening.unicode())) >= 0; ++i) {
        const char16_t c = buffer.charAt(i);
        if (c == close) {
            if (depth == 0)
                return i;
            --depth;
        } else if (c == opening.unicode()) {
            ++depth;
        }
    }
    return -1;
}

void CustomEditField::HighlightOpeningBlock(const QString &closing, int pos)
{
    QString partner;
    // An empty string becomes a null character, which is in neither set, so the search returns -1.
    const int at = PreviousBlockChar(closing.isEmpty() ? QChar() : closing[0], pos, partner);
    // A closing bracket without a partner beeps, whereas HighlightClosingBlock passes over an
    // unmatched opening one in silence.
    if (at < 0) {
        beep();
        return;
    }
    markMatchedBracket(at);
    fire(onBlockCharsMatched, partner, at, closing, pos);
}

void CustomEditField::HighlightClosingBlock(const QString &opening, int pos)
{
    QString partner;
    const int at = NextBlockChar(opening.isEmpty() ? QChar() : opening[0], pos, partner);
    if (at < 0)
        return;
    markMatchedBracket(at);
    // The opening bracket and its position come first in both directions, so the handler need not
    // know which one was at the caret.
    fire(onBlockCharsMatched, opening, pos, partner, at);
}

void CustomEditField::markMatchedBracket(int at)
{
    // In mode 0 nothing is highlighted; only the bracket's position is recorded.
    if (HighlightMatchingBracketsMode != 0) {
        const int line = LineNumAtCharPos(at);
        m_matchingBlockHighlight =
            std::make_shared<CharSelection>(at, 1, line, line, EditorColor(BracketHighlightColor.rgb() & 0xFFFFFF));
        m_matchingBlockHighlight->LosesFocus = false;
        InvalidateLine(line);
    } else {
        XYAtCharPos(at, m_blockBeginPosX, m_blockBeginPosY);
    }
}

void CustomEditField::checkBracketAt(int offset)
{
    // The caret can stand behind the last character, where there is nothing to read.
    if (offset < 0 || offset >= TextLength())
        return;
    const QString c = TextStorage().getCharAt(offset);
    if (!IsBlockChar(c))
        return;
    if (CloseSet.contains(c[0]))
        HighlightOpeningBlock(c, offset);
    else
        HighlightClosingBlock(c, offset);
}

// A start line found at 1 or above wins even if this line starts a block itself. For 0 or a
// negative result the line's own flag decides, and -1 means that no block start is known.
int CustomEditField::OpeningBlockLineForLine(int lineIndex)
{
    const int found = lines().previousBlockStartLine(lineIndex, true);
    const TextLinePtr line = lines().getLine(lineIndex);
    if (found >= 1)
        return found;
    if (found == 0)
        return (line && line->isBlockStart) ? lineIndex : 0;
    return (line && line->isBlockStart) ? lineIndex : -1;
}

void CustomEditField::CreateMouseOverBlockHighlight(int lineIndex)
{
    const TextLinePtr line = lines().getLine(lineIndex);
    if (!line)
        return;
    // A line that starts a block outlines its own block, not the one around it.
    const int start = line->isBlockStart ? lineIndex : OpeningBlockLineForLine(lineIndex);
    const TextLinePtr startLine = lines().getLine(start);
    if (start < 0 || !startLine)
        return;
    int x1 = 0, y1 = 0;
    XYAtCharPos(startLine->offset(), start, x1, y1);
    // If the line found starts no block, end is -1 and the present outline is left as it was.
    const int end = startLine->isBlockStart ? lines().nextBlockEndLine(start, false) : -1;
    const TextLinePtr endLine = lines().getLine(end);
    if (end < 0 || !endLine)
        return;
    int x2 = 0, y2 = 0;
    XYAtCharPos(endLine->offset(), end, x2, y2);
    // From 2 pixels above the start line's row to 2 pixels below the end line's.
    BlockOutline outline;
    outline.startLine = start;
    outline.x = m_leftMarginOffset - 3;
    // With a text height of 16, y1 = 40 and y2 = 88, the outline starts at 22 and is 68 high, so
    // it ends at 90.
    outline.y = y1 - TextHeight() - 2;
    outline.w = backingWidth() - LineNumOffset() - m_leftMarginOffset;
    outline.h = (y2 - y1) + TextHeight() + 4;
    // An outline with the same top and height is already shown, so moving the mouse within a block
    // causes no redraw.
    if (m_mouseOverBlock && m_mouseOverBlock->y == outline.y && m_mouseOverBlock->h == outline.h)
        return;
    m_mouseOverBlock = outline;
    Redraw();
}

void CustomEditField::ToggleLineFold(int lineIndex)
{
    if (!m_enableLineFoldings)
        return;
    const int start = lines().toggleLineFolding(lineIndex);
    // No fold was toggled, so repainting this one line is enough.
    if (start < 0) {
        InvalidateLine(lineIndex);
        return;
    }
    const TextLinePtr caretLine = lines().getLine(lines().getLineNumberForOffset(m_caretPos, 0));
    // The fold may have hidden the caret's line; the caret then moves to the start of the folded
    // block's first line, without a selection.
    if (caretLine && !caretLine->visible)
        changeSelection(CharPosAtLineNum(start), 0, false);
    resetLineNumOffset();
    // Must follow the folding, since that changes which lines are visible.
    CalculateMaxVerticalSB();
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::FoldAllLines()
{
    if (!m_enableLineFoldings)
        return;
    lines().foldAll();
    CalculateMaxVerticalSB();
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::UnfoldAllLines()
{
    if (!m_enableLineFoldings)
        return;
    lines().unfoldAll();
    CalculateMaxVerticalSB();
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::FoldBlockAtCaretPos()
{
    if (!m_enableLineFoldings)
        return;
    const int line = OpeningBlockLineForLine(m_caretLine);
    if (line >= 0)
        ToggleLineFold(line);
}
