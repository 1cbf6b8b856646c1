/*
 * Splits the buffer's text into a table of lines and adjusts that table after each edit, then
 * builds folding and the row mapping on it. An edit reaches replace after the buffer has changed,
 * so the table still describes the old text while m_storage holds the new one. A one-character
 * edit is patched into its line where possible; other edits cut the touched region again through
 * createLines. Offsets below the edit stay stale by one shared delta until getLine or applyStep
 * settles them, so code reading m_lines directly must not trust offset() past m_stepLine.
 * Hidden-line counts and row caches are rebuilt on demand once forgetVisibility has run.
 */
#include "LineManager.h"

#include "GapBuffer.h"
#include "MessageCenter.h"

#include <platform/RuntimeException.h>

#include <algorithm>

namespace {

// The two vectors run in parallel and hold at least one entry, even for empty text. The lengths
// add up to the size of the text.
struct LineLengths
{
    std::vector<int> lengths;    // each line with its delimiter
    std::vector<int> delimiters; // 0, 1 or 2; the last entry is the text after the last delimiter
};

// CR LF is one delimiter; a lone CR or LF is one too. The piece after the last delimiter is always an entry.
LineLengths FindLineLengths(const QString &text)
{
    // For "a\r\nb" the CR at index 1 gives delimiter 2 and length 1 + 2 - 0 = 3, the next piece
    // starts at 3, and the tail adds length 1 with delimiter 0.
    LineLengths result;
    const int n = int(text.size());
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c != u'\r' && c != u'\n')
            continue;
        const int delim = (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') ? 2 : 1;
        result.lengths.push_back(i + delim - start);
        result.delimiters.push_back(delim);
        // Moves i onto the LF of a CR LF pair so that the loop's increment passes it; otherwise
        // that LF would count as a second line break.
        i += delim - 1;
        start = i + 1;
    }
    result.lengths.push_back(n - start);
    result.delimiters.push_back(0);
    return result;
}

// A line that both ends one block and starts another is neither startOnly nor endOnly, so it
// leaves the nesting depth unchanged in the walks below.
bool startOnly(const TextLine &l) { return l.isBlockStart && !l.isBlockEnd; }
bool endOnly(const TextLine &l) { return l.isBlockEnd && !l.isBlockStart; }

} // namespace

LineManager::LineManager(const GapBuffer &storage, int tabWidth) : m_storage(storage), m_tabWidth(tabWidth) {}

int LineManager::textLength() const { return m_storage.Length(); }

void LineManager::send(int kind, int info2, int info3, bool withInfo3)
{
    // With nobody listening no message is built, which matters because a single edit can report
    // several times.
    if (!MessageCenter::hasReceivers(this))
        return;
    auto message = std::make_shared<Message>(this, this);
    message->addInfo(1, kind);
    message->addInfo(2, info2);
    if (withInfo3)
        message->addInfo(3, info3);
    MessageCenter::sendMessage(message);
}

void LineManager::NotifyLineCountChanged() { send(KindLineCount, Count()); }
void LineManager::NotifyLineChangedRange(int first, int count) { send(KindLinesChanged, first, count, true); }
void LineManager::NotifyMaxLineLengthChanged(int line) { send(KindLongestLine, line); }

void LineManager::setText(int length)
{
    clear();
    // With the table just cleared, createLines appends at least one line, even for length 0, so
    // front() below is valid. An empty text leaves the longest-line index at -1, and that value is
    // what gets reported.
    createLines(0, 0, length);
    const TextLinePtr first = m_lines.front();
    lineEnding = first->delimiterLength > 0
        ? m_storage.getText(first->EndOffset() - first->delimiterLength, first->delimiterLength)
        : QStringLiteral("\n");
    NotifyLineCountChanged();
    NotifyMaxLineLengthChanged(m_longestLineIndex);
}

void LineManager::clear()
{
    // Must run before the lines go, since it looks them up by index. On an empty table the range
    // is 0 to -1 and nothing happens.
    RemoveLineSymbols(0, Count() - 1);
    m_lines.clear();
    m_longestLineIndex = -1;
    m_longestLineLength = 0;
    m_needsLongestRescan = false;
    m_mayHide = false;
    m_stepLine = 0;
    m_stepDelta = 0;
    lineEnding = QStringLiteral("\n");
    forgetVisibility();
}

TextLinePtr LineManager::getLine(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    // Settles the pending shift up to this line, so the caller sees an exact offset. An index at
    // or before the step leaves the step alone, so replace can look up its edited line without
    // disturbing placeStep's work.
    if (index > m_stepLine && m_stepDelta != 0)
        applyStep(index);
    return m_lines[size_t(index)];
}

int LineManager::findLineNumberForOffset(int offset) const
{
    if (m_lines.empty())
        return -1;
    // The last line whose start is at or before offset.
    int low = 0;
    // Searches through lineStart, which adds the pending shift without writing it, so a lookup
    // does not settle any lines. With starts 0, 5, 9 and offset 5, low goes to 2, high comes down
    // to 2 and the result is 1. A negative offset gives -1, and one past the text gives the last
    // line.
    int high = Count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (offset < lineStart(mid))
            high = mid;
        else
            low = mid + 1;
    }
    return low - 1;
}

int LineManager::getLineNumberForOffset(int offset, int endAdjustment) const
{
    if (offset == 0)
        return 0;
    // replace passes the removed length as endAdjustment: after a plain removal the buffer is
    // already shorter, and adding that length gives back the old end of the text that the table
    // still describes.
    if (offset == textLength() + endAdjustment) {
        if (m_lines.empty())
            return 0;
        // Count() is one past the table, so a caller that indexes with the result has to limit it,
        // as replace does.
        return m_lines.back()->delimiterLength > 0 ? Count() : Count() - 1;
    }
    return findLineNumberForOffset(offset);
}

int LineManager::getNumberOfAffectedLines(int lineIndex, int offset, int length) const
{
    if (length == 0)
        return 1;
    // Reads the line's own offset, so the step must already have reached lineIndex; replace calls
    // placeStep first.
    const TextLine &line = *m_lines[size_t(lineIndex)];
    if (line.delimiterLength == 0)
        return 1;
    const int end = offset + length;
    if (end < line.EndOffset())
        return 1;
    // The removal takes the line's whole delimiter, so the next line joins this one. With "ab\n"
    // at offset 0, removing 1 character at offset 2 ends at 3, the line's end, and two lines are
    // affected.
    if (end == line.EndOffset())
        return 2;
    return getLineNumberForOffset(end, 0) - lineIndex + 1;
}

int LineManager::lineStart(int index) const
{
    const int raw = m_lines[size_t(index)]->offset();
    return index > m_stepLine ? raw + m_stepDelta : raw;
}

void LineManager::applyStep(int index) const
{
    // With no shift pending every offset is exact, so the step may move forward without touching a
    // line.
    if (m_stepDelta == 0) {
        m_stepLine = std::max(m_stepLine, index);
        return;
    }
    const int last = std::min(index, Count() - 1);
    for (int i = m_stepLine + 1; i <= last; ++i) {
        TextLine &line = *m_lines[size_t(i)];
        line.setOffset(line.offset() + m_stepDelta);
    }
    // No line is left behind the step, so the delta is used up. Keeping it would shift the offsets
    // a second time.
    if (last >= Count() - 1) {
        m_stepDelta = 0;
        m_stepLine = std::max(index, 0);
    } else {
        m_stepLine = std::max(m_stepLine, last);
    }
}

void LineManager::placeStep(int index)
{
    // A single delta serves all lines after the step, so the step has to stand exactly on the
    // edited line before shiftAfterStep adds to it.
    if (m_stepDelta == 0 || index >= m_stepLine) {
        applyStep(index);
        m_stepLine = index;
        return;
    }
    // Behind the step: take the shift back off the lines in between when they are few, otherwise settle
    // every line and start again here.
    if (m_stepLine - index <= std::max(Count() / 10, 1024)) {
        for (int i = index + 1; i <= m_stepLine; ++i) {
            TextLine &line = *m_lines[size_t(i)];
            line.setOffset(line.offset() - m_stepDelta);
        }
    } else {
        applyStep(Count() - 1);
    }
    m_stepLine = index;
}

void LineManager::appendLine(TextLinePtr line)
{
    const int length = line->length();
    // Has to come before the push: with a delta still pending, the new line would lie after the
    // step and have the shift added to its exact offset. A line of equal length does not displace
    // the longest one.
    applyStep(Count() - 1); // the new last line's offset is exact
    m_lines.push_back(std::move(line));
    if (length > m_longestLineLength) {
        m_longestLineIndex = Count() - 1;
        m_longestLineLength = length;
        NotifyMaxLineLengthChanged(m_longestLineIndex);
    }
}

void LineManager::insertLine(int index, TextLinePtr line)
{
    const int length = line->length();
    // The new line's offset is exact, so it joins the lines up to the step.
    applyStep(index - 1);
    if (index <= m_stepLine + 1)
        ++m_stepLine;
    m_lines.insert(m_lines.begin() + index, std::move(line));
    // The index follows the longest line when lines are placed before it.
    if (m_longestLineIndex >= index)
        ++m_longestLineIndex;
    if (length > m_longestLineLength) {
        m_longestLineIndex = index;
        m_longestLineLength = length;
        NotifyMaxLineLengthChanged(m_longestLineIndex);
    }
}

void LineManager::removeLine(int index)
{
    RemoveLineSymbols(index, index);
    // Brings the line inside the settled part, so that lowering the step by one keeps it on the
    // same line as before. Losing the longest line only sets a flag here; replace rescans once, at
    // its end.
    applyStep(index);
    if (index <= m_stepLine)
        --m_stepLine;
    m_lines.erase(m_lines.begin() + index);
    if (index == m_longestLineIndex)
        m_needsLongestRescan = true;
    else if (index < m_longestLineIndex)
        --m_longestLineIndex;
}

void LineManager::RemoveLineSlice(int from, int to)
{
    const int ub = Count() - 1;
    // The slice runs from from up to but not including to. A negative from, or a to below 1,
    // counts back from the end of the table: with 10 lines, to = 0 means 10 and to = -1 means 9.
    if (from < 0)
        from += ub + 1;
    if (to < 1)
        to += ub + 1;
    // An edit within one line reaches this with from equal to to and removes nothing.
    if (from >= to)
        return;
    RemoveLineSymbols(from, to - 1);
    if (m_longestLineIndex >= from && m_longestLineIndex <= to)
        m_needsLongestRescan = true;
    else if (m_longestLineIndex > to)
        m_longestLineIndex -= to - from;
    const int end = std::min(to, ub + 1);
    applyStep(end - 1);
    m_stepLine = m_stepLine >= end ? m_stepLine - (end - from) : std::min(m_stepLine, from - 1);
    m_lines.erase(m_lines.begin() + from, m_lines.begin() + end);
}

// Cuts a range of the current buffer into lines placed at lineIndex and returns how many it made.
// The caller must first remove the old lines of that range and afterwards correct the offsets of
// the lines that follow.
int LineManager::createLines(int lineIndex, int offset, int length)
{
    const QString text = length > 0 ? m_storage.getText(offset, length) : QString();
    const LineLengths found = FindLineLengths(text);
    int sum = 0;
    int made = 0;
    if (lineIndex < Count()) {
        // Inside the table: the new lines go in with one move of the lines after them, then the longest-line
        // index follows each as insertLine would have.
        const size_t n = found.lengths.size() - 1;
        // The last entry found gets no line here: for a region ending in a line break it is an
        // empty piece, and the next line of the table already stands there. "a\nb\n" gives lengths
        // 2, 2, 0 and thus two lines.
        std::vector<TextLinePtr> created;
        created.reserve(n);
        for (size_t e = 0; e < n; ++e) {
            created.push_back(
                std::make_shared<TextLine>(offset + sum, found.lengths[e], found.delimiters[e], m_tabWidth));
            sum += found.lengths[e];
        }
        applyStep(lineIndex - 1);
        // The created lines have exact offsets, so the step moves past them; otherwise a pending
        // delta would be added to them as well.
        if (lineIndex <= m_stepLine + 1)
            m_stepLine += int(n);
        m_lines.insert(m_lines.begin() + lineIndex, created.begin(), created.end());
        // With the longest line at 7 and two lines placed at 4, the index goes to 8 and then 9,
        // unless one of the new lines is longer and takes its place.
        for (size_t e = 0; e < n; ++e) {
            const int index = lineIndex + int(e);
            if (m_longestLineIndex >= index)
                ++m_longestLineIndex;
            if (created[e]->length() > m_longestLineLength) {
                m_longestLineIndex = index;
                m_longestLineLength = created[e]->length();
                NotifyMaxLineLengthChanged(m_longestLineIndex);
            }
        }
        made = int(n);
    }
    // After the branch above made equals the number of line breaks, so this loop has work only
    // when lines are added at the end of the table.
    for (size_t e = size_t(made); e + 1 < found.lengths.size(); ++e) {
        auto line = std::make_shared<TextLine>(offset + sum, found.lengths[e], found.delimiters[e], m_tabWidth);
        if (lineIndex + made >= Count())
            appendLine(line);
        else
            insertLine(lineIndex + made, line);
        sum += found.lengths[e];
        ++made;
    }
    // At the end of the table the tail becomes a line too, even when empty, so a text that ends in
    // a line break has an empty last line for the caret.
    if (lineIndex + made >= Count()) {
        appendLine(std::make_shared<TextLine>(offset + sum, int(text.size()) - sum, 0, m_tabWidth));
        ++made;
    }
    NotifyLineChangedRange(lineIndex, made);
    return made;
}

void LineManager::replace(int offset, int length, const QString &text)
{
    if (m_lines.empty()) {
        setText(textLength());
        return;
    }
    const int oldCount = Count();
    // The lookup can give -1 or Count(), hence the clamp.
    int lineNumber = std::clamp(getLineNumberForOffset(offset, length), 0, Count() - 1);
    // The edit's lines get exact offsets; the lines after them move once, by the step's delta.
    placeStep(lineNumber);
    TextLinePtr first = m_lines[size_t(lineNumber)];
    // Taken from the line as it was before the edit; the merge below changes its length and
    // delimiter.
    const int contentEnd = first->EndOffset() - first->delimiterLength;
    const bool inTwoCharDelimiter = first->delimiterLength == 2 && offset >= contentEnd;
    const bool strictlyInDelimiter = offset > contentEnd && offset < first->EndOffset();
    HighlightContextPtr kept;
    bool keptSet = false;
    bool joined = false;

    if (length > 0) {
        const int n = std::min(getNumberOfAffectedLines(lineNumber, offset, length), Count() - lineNumber);
        // The last affected line needs an exact offset, because the merged length is the distance
        // from the first line's start to its end. Both are still positions in the old text.
        applyStep(lineNumber + n - 1);
        const TextLinePtr last = m_lines[size_t(lineNumber + n - 1)];
        // A replacement can put back as many lines as it removed, and the count comparison at the
        // end would then not reset the caches.
        if (n >= 2 && invisibleLines() > 0)
            forgetVisibility();
        kept = last->Context;
        keptSet = true;
        joined = n >= 2;
        // The first line takes over everything up to the end of the last one. Deleting the LF of
        // "ab\n" before "cd\n" makes it 6 long, and the deleting path then reduces it to 5 for
        // "abcd\n".
        first->setLength(last->EndOffset() - first->offset());
        first->delimiterLength = last->delimiterLength;
        RemoveLineSlice(lineNumber + 1, lineNumber + n);
    }

    // The fast paths change one line in place. They are taken only when no line break can appear or go:
    // a typed line-break character, a character typed inside a CR LF, a character of a CR LF deleted, or a
    // deletion that leaves a CR right before an LF all take the general path.
    const int newLength = textLength();
    const bool crBeforeLf = offset > 0 && offset < newLength && m_storage.charAt(offset - 1) == u'\r'
        && m_storage.charAt(offset) == u'\n';
    const bool typing = length == 0 && text.size() == 1 && text.at(0) != u'\r' && text.at(0) != u'\n'
        && text != lineEnding && !strictlyInDelimiter;
    const bool deleting = length == 1 && text.isEmpty() && !inTwoCharDelimiter && !crBeforeLf;

    if (typing) {
        RemoveLineSymbols(lineNumber, lineNumber);
        first->noteEdit(offset - first->offset(), 0, 1);
        first->setLength(first->length() + 1);
        // The step stands on this line, so one addition moves all later lines and none of them has
        // to be written.
        shiftAfterStep(1);
        NotifyLineChangedRange(lineNumber, 1);
        if (first->length() > m_longestLineLength) {
            m_longestLineIndex = lineNumber;
            m_longestLineLength = first->length();
            NotifyMaxLineLengthChanged(lineNumber);
        }
    } else if (deleting) {
        RemoveLineSymbols(lineNumber, lineNumber);
        if (joined)
            first->noteUnknownEdit(); // its runs cover only the first of the two lines
        else
            first->noteEdit(offset - first->offset(), 1, 0);
        first->setLength(first->length() - 1);
        // RemoveLineSlice leaves the step on this line even when two lines were joined, so the
        // shift starts at the right place.
        shiftAfterStep(-1);
        NotifyLineChangedRange(lineNumber, 1);
        // The longest line has become shorter and another may now exceed it; only a rescan can
        // tell.
        if (lineNumber == m_longestLineIndex)
            m_needsLongestRescan = true;
        else if (first->length() > m_longestLineLength) { // two lines joined
            m_longestLineIndex = lineNumber;
            m_longestLineLength = first->length();
            NotifyMaxLineLengthChanged(lineNumber);
        }
    } else {
        // An LF that now follows the lone CR ending the line above joins that line's delimiter.
        if (lineNumber > 0 && first->offset() < newLength && m_storage.charAt(first->offset()) == u'\n') {
            const TextLinePtr above = m_lines[size_t(lineNumber - 1)];
            if (above->delimiterLength == 1 && m_storage.charAt(above->EndOffset() - 1) == u'\r') {
                // Deleting X from "a\rX\n" brings us here: the line above grows from 2 to 4, the X
                // line is removed, and the region becomes 4 - 1 = 3 characters, which createLines
                // reads as a single line ending in CR LF.
                above->setLength(above->length() + first->length());
                above->delimiterLength = first->delimiterLength;
                removeLine(lineNumber);
                --lineNumber;
                first = above;
            }
        }
        // The line object is about to be replaced, and its folded flag with it, so the block is
        // opened while its head is still in the table.
        if (first->folded && offset == first->EndOffset() - first->delimiterLength)
            toggleLineFolding(lineNumber);
        // Turns the old length into the region's length in the changed buffer. Inserting "x\ny" at
        // offset 1 of "ab\n" gives 3 + 3 - 0 = 6, cut into "ax\n" and "yb\n".
        const int regionLength = first->length() + int(text.size()) - length;
        const int start = first->offset();
        removeLine(lineNumber);
        const int made = createLines(lineNumber, start, regionLength);
        // The lines after the region start where it now ends.
        if (lineNumber + made < Count()) {
            placeStep(lineNumber + made - 1);
            const int regionEnd = made > 0 ? m_lines[size_t(lineNumber + made - 1)]->EndOffset() : start;
            // Measures the gap instead of using the edit's size: if the next line is recorded at 3
            // and the region now ends at 6, the later lines move by 3. lineStart includes any
            // older pending shift, so the new one adds up correctly.
            shiftAfterStep(regionEnd - lineStart(lineNumber + made));
        }
        // The rebuild made new line objects, so the Context taken from the last affected line is
        // handed to the first of them and that line is reported again.
        if (keptSet && kept) {
            m_lines[size_t(lineNumber)]->Context = kept;
            NotifyLineChangedRange(lineNumber, 1);
        }
    }

    // Done once, after all lines are in place, because the index may have pointed at a removed
    // line in the meantime.
    if (m_needsLongestRescan || m_longestLineIndex >= Count())
        rescanLenghts();
    if (Count() != oldCount) {
        // Lines came or went: the row-line caches no longer describe them.
        forgetVisibility();
        NotifyLineCountChanged();
    }
}

void LineManager::rescanLenghts()
{
    m_longestLineIndex = -1;
    // Starting at -1 lets a line of length 0 win, so any table with lines gets a valid index.
    // Among equal lengths the first line wins.
    m_longestLineLength = -1;
    for (int i = 0; i < Count(); ++i) {
        if (m_lines[size_t(i)]->length() > m_longestLineLength) {
            m_longestLineIndex = i;
            m_longestLineLength = m_lines[size_t(i)]->length();
        }
    }
    m_needsLongestRescan = false;
    if (m_longestLineIndex >= 0)
        NotifyMaxLineLengthChanged(m_longestLineIndex);
}

void LineManager::clearDirtyLines()
{
    for (const auto &line : m_lines)
        line->isDirty = false;
}

void LineManager::setTabWidth(int value)
{
    m_tabWidth = value;
    for (const auto &line : m_lines)
        line->setTabWidth(value);
}

// Folding and visible lines.

int LineManager::nextBlockEndLine(int line, bool fromAnyLine) const
{
    const TextLinePtr l = getLine(line);
    if (!l || (!fromAnyLine && !l->isBlockStart))
        return -1;
    int depth = 0;
    const int last = Count() - 1;
    for (int i = line + 1; i <= last; ++i) {
        const TextLine &t = *m_lines[size_t(i)];
        if (depth == 0 && t.isBlockEnd)
            return i;
        if (startOnly(t))
            ++depth;
        else if (endOnly(t))
            --depth;
    }
    return -1;
}

// The same walk upwards with the roles swapped: ends raise the depth and starts lower it. With
// fromAnyLine, a line inside a block finds the head of that block.
int LineManager::previousBlockStartLine(int line, bool fromAnyLine) const
{
    const TextLinePtr l = getLine(line);
    if (!l || (!fromAnyLine && !l->isBlockEnd))
        return -1;
    int depth = 0;
    for (int i = line - 1; i >= 0; --i) {
        const TextLine &t = *m_lines[size_t(i)];
        if (depth == 0 && t.isBlockStart)
            return i;
        if (endOnly(t))
            ++depth;
        else if (startOnly(t))
            --depth;
    }
    return -1;
}

// Accepts either end of a block and returns its head line, or -1. A line that is both an end and a
// start acts as the head of the block it starts. A marker without a partner is cleared, so the
// line no longer counts as that end of a block.
int LineManager::toggleLineFolding(int line)
{
    const TextLinePtr l = getLine(line);
    if (!l || (!l->isBlockStart && !l->isBlockEnd))
        return -1;
    int start = line;
    int end = line;
    if (l->isBlockStart) {
        end = nextBlockEndLine(line, false);
        if (end < 0) {
            l->isBlockStart = false;
            return -1;
        }
    } else {
        start = previousBlockStartLine(line, false);
        if (start < 0) {
            l->isBlockEnd = false;
            return -1;
        }
    }
    TextLine &head = *m_lines[size_t(start)];
    head.folded = !head.folded;
    if (head.folded) {
        m_mayHide = true;
        // The end line is hidden together with the content; only the head stays on screen.
        for (int i = start + 1; i <= end; ++i)
            m_lines[size_t(i)]->visible = false;
    } else {
        // The content of a nested block shows only when that block is open and its surroundings show.
        std::vector<bool> stack{true};
        // The top of the stack tells whether lines at the current depth show. Visibility is set
        // before the push or pop, so a nested folded head shows while its content and end line
        // stay hidden. The block's own end line finds only the base entry, which the size check
        // keeps.
        for (int i = start + 1; i <= end; ++i) {
            TextLine &t = *m_lines[size_t(i)];
            t.visible = stack.back();
            if (startOnly(t))
                stack.push_back(!t.folded && stack.back());
            else if (endOnly(t) && stack.size() > 1)
                stack.pop_back();
        }
    }
    // The caches go before the message, so that a receiver asking for row positions gets the new
    // ones. Count() itself is unchanged; the message stands for a change in the visible rows.
    forgetVisibility();
    NotifyLineCountChanged();
    return start;
}

void LineManager::foldAll()
{
    // Nested blocks are folded as well, so opening an outer block later still shows the inner ones
    // closed. Each fold sends its own message.
    for (int i = 0; i < Count(); ++i) {
        const TextLine &t = *m_lines[size_t(i)];
        if (t.isBlockStart && !t.folded)
            toggleLineFolding(i);
    }
}

void LineManager::unfoldAll()
{
    // Folding never changes Count(), so the number of visible lines is compared, and it has to be
    // taken before the flags are reset.
    const int before = Count() - invisibleLines();
    for (const auto &line : m_lines) {
        line->folded = false;
        line->visible = true;
    }
    m_mayHide = false;
    forgetVisibility();
    if (Count() - invisibleLines() != before)
        NotifyLineCountChanged();
}

void LineManager::revealLine(int line)
{
    if (line < 0 || line >= Count())
        throw platform::OutOfBoundsException(QStringLiteral("revealLine: no line %1").arg(line));
    // Walks up opening folded heads until it meets a visible line. An inner block may be opened
    // while its surroundings are still hidden; opening the outer one then works out the visibility
    // of everything within it again.
    for (int i = line; i >= 0; --i) {
        const TextLinePtr t = m_lines[size_t(i)];
        if (t->folded)
            toggleLineFolding(i);
        if (t->visible)
            break;
    }
}

int LineManager::invisibleLines()
{
    // A negative value means not yet counted. Counting also empties both row caches, so methods
    // that use a cache call this first and cannot read entries from before a fold or edit.
    if (m_currentInvisibleLines < 0)
        m_currentInvisibleLines = calcInvisibleLines();
    return m_currentInvisibleLines;
}

int LineManager::calcInvisibleLines()
{
    m_neededCache.clear();
    m_visibleCache.clear();
    if (!m_mayHide)
        return 0;
    return int(std::count_if(m_lines.begin(), m_lines.end(), [](const TextLinePtr &l) { return !l->visible; }));
}

int LineManager::getNumberOfLinesNeededToView(int row)
{
    if (invisibleLines() == 0)
        return row;
    const auto cached = m_neededCache.constFind(row);
    if (cached != m_neededCache.constEnd())
        return *cached;
    int visibleCount = 0;
    int result = Count() - 1;
    for (int i = 0; i < Count(); ++i) {
        if (m_lines[size_t(i)]->visible && ++visibleCount > row) {
            result = i;
            break;
        }
    }
    m_neededCache.insert(row, result);
    return result;
}

int LineManager::getNumberOfVisibleLinesUpToLine(int line)
{
    if (invisibleLines() == 0)
        return line;
    const auto cached = m_visibleCache.constFind(line);
    if (cached != m_visibleCache.constEnd())
        return *cached;
    // The range is checked only when something is hidden; otherwise the line number has already
    // been returned as it came.
    if (line < 0 || line >= Count())
        throw platform::OutOfBoundsException(QStringLiteral("No line %1").arg(line));
    int hidden = 0;
    for (int i = 0; i <= line; ++i)
        hidden += m_lines[size_t(i)]->visible ? 0 : 1;
    m_visibleCache.insert(line, line - hidden);
    return line - hidden;
}

int LineManager::nextVisibleLine(int line)
{
    if (invisibleLines() == 0)
        return line;
    // The given line itself counts if it is visible. When everything from there down is hidden,
    // the search turns upwards.
    for (int i = std::max(line, 0); i < Count(); ++i) {
        if (m_lines[size_t(i)]->visible)
            return i;
    }
    return previousVisibleLine(line);
}

int LineManager::previousVisibleLine(int line)
{
    if (invisibleLines() == 0)
        return line;
    for (int i = std::min(line, Count() - 1); i >= 0; --i) {
        if (m_lines[size_t(i)]->visible)
            return i;
    }
    return -1;
}

void LineManager::RemoveLineSymbols(int first, int last)
{
    // The message holds shared pointers to the lines, so they outlive their removal from the table
    // and can still be read when a queued message arrives. Up to three lines are reported at once,
    // larger ranges through the queue.
    TextLineList lines;
    for (int i = first; i <= last; ++i) {
        const TextLinePtr line = getLine(i);
        if (line && line->LineSymbols && !line->LineSymbols->empty())
            lines << line;
    }
    if (lines.isEmpty())
        return;
    auto message = std::make_shared<Message>(this, this);
    message->addInfo(1, int(KindSymbolsRemoved));
    message->addInfo(2, QVariant::fromValue(lines));
    if (last - first <= 2)
        MessageCenter::sendMessage(message);
    else
        MessageCenter::queueMessage(message);
}
