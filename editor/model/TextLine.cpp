/*
 * Splits a line into runs, styles them by a HighlightDefinition and answers questions about widths
 * and x positions. The runs in m_words have offsets relative to the line; m_runEnds holds the
 * running sum of their widths and fits them only while both have the same size. Highlight scans in
 * one go, while beginHighlight, advanceHighlight and finishHighlight do it in portions and install
 * the result at the end. An edit goes to noteEdit first, so that fitRunsToEdit can adjust the runs
 * or Highlight can save their measured widths.
 */
#include "TextLine.h"

#include "GapBuffer.h"
#include "HighlightDefinition.h"

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/RuntimeException.h>
#include <platform/ui/Graphics.h>

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Sizes are compared as whole numbers: 11.8 and 12.2 share the key 12, so such a small difference
// causes no new measuring.
int sizeKey(double size) { return int(std::lround(size)); }

} // namespace

TextLine::TextLine(int offset, int length, int delimiterLength, int tabWidth)
    : TextSegment(LineTag{}, offset, length), delimiterLength(delimiterLength)
{
    setTabWidth(tabWidth);
}

// Splits without a definition: "a  b" with CR LF gives a word at 0, spaces at 1 and 2, a word at 3
// and one line end of length 2 at 4.
void TextLine::ParseLine(const GapBuffer &buffer, EditorColor color)
{
    m_editNote = EditNote::None;
    m_words.clear();
    forgetRunEnds();
    const QString text = buffer.getText(offset(), length());
    const auto add = [&](int start, int len, int type) {
        // Drops the empty word that would otherwise arise between two neighbouring separators or
        // at the line's start.
        if (len > 0)
            m_words.push_back(std::make_shared<TextSegment>(start, len, type, color, 0, false, false, false));
    };
    int prevEnd = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        int type = -1;
        int len = 1;
        if (c == u' ')
            type = Space;
        else if (c == u'\t')
            type = Tab;
        else if (c == u'\n')
            type = LineEnd;
        else if (c == u'\r') {
            type = LineEnd;
            if (i + 1 < n && text.at(i + 1) == u'\n')
                len = 2;
        }
        if (type < 0)
            continue;
        add(prevEnd, i - prevEnd, Word);
        add(i, len, type);
        prevEnd = i + len;
        // Steps over the LF of a CR LF pair, which already belongs to the run just added.
        i += len - 1;
    }
    if (prevEnd < n)
        add(prevEnd, n - prevEnd, Word);
}

// The note can describe one edit since the runs were made. A second edit, or one on a line without
// runs, makes it Unknown; then Highlight saves no widths and fitRunsToEdit declines.
void TextLine::noteEdit(int at, int removed, int inserted)
{
    if (m_editNote == EditNote::None && !m_words.empty()) {
        m_edit = {at, removed, inserted};
        m_editNote = EditNote::One;
    } else {
        m_editNote = EditNote::Unknown;
    }
}

void TextLine::keepWidths(const SegmentList &old, const NotedEdit &edit)
{
    // A run wholly before the edit has the same text at the same place; one wholly after it has the same
    // text moved by the edit's change of length. Both lists are in line order.
    const int delta = edit.inserted - edit.removed;
    // Both lists are walked once, as k moves forward only. With 2 characters inserted at 4, a new
    // run at 9 is looked up at its old offset 7.
    size_t k = 0;
    for (const auto &s : m_words) {
        // A placeholder's shown text comes from its textRange, which is not compared here, so it
        // gets no old width.
        if (s->Type == Placeholder)
            continue;
        int from = -1;
        if (s->EndOffset() <= edit.at)
            from = s->offset();
        else if (s->offset() >= edit.at + edit.inserted)
            from = s->offset() - delta;
        else
            continue;
        while (k < old.size() && old[k]->offset() < from)
            ++k;
        if (k == old.size())
            break;
        const TextSegment &o = *old[k];
        // A negative width marks an unmeasured run. The font key is copied with the width, so
        // measureRuns can tell whether the width fits the font in use.
        if (o.offset() == from && o.length() == s->length() && o.Type == s->Type && o.bold == s->bold
            && o.italic == s->italic && o.underline == s->underline && o.width >= 0) {
            s->width = o.width;
            s->lastFont = o.lastFont;
            s->lastSize = o.lastSize;
        }
    }
}

// Scans the whole line from the given start context and returns the context left open at its end.
// The result is null for an empty line, without a definition, or when a pattern fails.
HighlightContextPtr TextLine::Highlight(HighlightDefinition *definition, const GapBuffer &buffer,
                                        const HighlightContextPtr &context, EditorColor color)
{
    SegmentList old;
    // The old runs are of use only if one noted edit explains how the text changed; they are moved
    // out before the list is cleared.
    if (m_editNote == EditNote::One)
        old = std::move(m_words);
    const NotedEdit edit = m_edit;
    m_editNote = EditNote::None;
    m_provisional = false;
    m_words.clear();
    forgetRunEnds();
    m_placeholders.clear();
    LineSymbols.reset();
    // Set to true only at the very end, so the early returns leave the line marked as not
    // highlighted.
    m_highlighted = false;
    m_startKnown = true;
    m_startContext = context;
    if (length() == 0)
        return nullptr;
    if (!definition) {
        ParseLine(buffer, color);
        return nullptr;
    }
    // Every definition matches the appended CR as a run of its own, which is then dropped.
    const QString withCr = buffer.getTextAppending(offset(), length(), u'\r');
    try {
        HighlightContextPtr open = definition->highlight(withCr, m_words, m_placeholders, context);
        installHighlight(*definition, QStringView(withCr).chopped(1), std::move(open));
        if (!old.empty())
            keepWidths(old, edit);
    } catch (const platform::RegExException &e) {
        // Left plain (a pattern ran into the engine's match or depth limit): the rest of the page goes on.
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Line at %1 left plain: %2").arg(offset()).arg(e.message()));
        // The scan may have filled the lists in part before it threw; this replaces them with
        // plain runs.
        leavePlain(buffer, color);
        return nullptr;
    }
    m_highlighted = true;
    return Context;
}

// The common last step of Highlight and finishHighlight. On entry m_words must still hold the run
// of the appended CR, since the last run is taken off, while text comes without the CR. Both
// callers run it inside a try, because a pattern can fail here too.
void TextLine::installHighlight(HighlightDefinition &definition, QStringView text, HighlightContextPtr open)
{
    Context = std::move(open);
    if (!m_words.empty())
        m_words.pop_back();
    isBlockStart = definition.isBlockStart(text) != 0;
    isBlockEnd = definition.isBlockEnd(text);
    LineSymbols = definition.ScanSymbols(text);
}

// Clears the context as well, so that nothing from the failed scan is left open at the line's end.
void TextLine::leavePlain(const GapBuffer &buffer, EditorColor color)
{
    m_placeholders.clear();
    LineSymbols.reset();
    ParseLine(buffer, color);
    Context.reset();
}

// Leaves the line as it is: text, scan state and new runs gather in the pending object, and the
// old runs can be shown meanwhile. A pattern failure is not thrown on but recorded in failed, for
// finishHighlight to act on.
std::unique_ptr<TextLine::PendingHighlight> TextLine::beginHighlight(HighlightDefinition &definition,
                                                                     const GapBuffer &buffer,
                                                                     const HighlightContextPtr &context) const
{
    auto pending = std::make_unique<PendingHighlight>();
    pending->withCr = buffer.getTextAppending(offset(), length(), u'\r');
    pending->start = context;
    try {
        definition.beginScan(pending->withCr, pending->scan, pending->words, pending->placeholders, context);
    } catch (const platform::RegExException &e) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Line at %1 left plain: %2").arg(offset()).arg(e.message()));
        pending->failed = true;
    }
    return pending;
}

// To be called until it returns true. A failed scan counts as done, so the caller goes on to
// finishHighlight, which then makes the line plain.
bool TextLine::advanceHighlight(HighlightDefinition &definition, PendingHighlight &pending, int maxMatches)
{
    if (pending.failed)
        return true;
    try {
        return definition.continueScan(pending.withCr, pending.scan, pending.words, pending.placeholders, maxMatches);
    } catch (const platform::RegExException &e) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("A long line left plain: %1").arg(e.message()));
        pending.failed = true;
        return true;
    }
}

// Returns false, with the line untouched, when the text is no longer the one beginHighlight
// copied; the scan's result is then of no use.
bool TextLine::finishHighlight(HighlightDefinition &definition, const GapBuffer &buffer, PendingHighlight &pending)
{
    // The sizes are compared first, which spares fetching the text when they differ: a line of
    // length 10 needs a copy of 11, with the CR.
    if (length() == 0 || pending.withCr.size() != length() + 1
        || buffer.getTextAppending(offset(), length(), u'\r') != pending.withCr)
        return false;
    // The runs shown until now describe the current text (fitted to each edit), so every new run that
    // has the place, length and style of one of them keeps its measured width.
    SegmentList old = std::move(m_words);
    m_editNote = EditNote::None;
    m_provisional = false;
    forgetRunEnds();
    m_placeholders.clear();
    LineSymbols.reset();
    m_highlighted = false;
    m_startKnown = true;
    m_startContext = pending.start;
    if (pending.failed) {
        leavePlain(buffer, 0);
        return true;
    }
    m_words = std::move(pending.words);
    m_placeholders = std::move(pending.placeholders);
    try {
        installHighlight(definition, QStringView(pending.withCr).chopped(1), pending.scan.open);
    } catch (const platform::RegExException &e) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Line at %1 left plain: %2").arg(offset()).arg(e.message()));
        leavePlain(buffer, 0);
        return true;
    }
    // An edit placed at the largest int puts the new runs before it, so they are looked up at
    // their own offsets without a shift.
    keepWidths(old, {std::numeric_limits<int>::max(), 0, 0});
    m_highlighted = true;
    return true;
}

// Adjusts the present runs to one insertion or deletion without a scan, so they fit the text until
// the next highlight. The checks that return false come before the first change, so a refused edit
// leaves runs and note as they were.
bool TextLine::fitRunsToEdit(const GapBuffer &buffer)
{
    if (m_editNote != EditNote::One || m_words.empty())
        return false;
    const NotedEdit e = m_edit;
    // True for a replacement as well as for an edit that changes nothing; just a pure insertion or
    // a pure deletion goes on.
    if ((e.removed > 0) == (e.inserted > 0))
        return false;
    const int delta = e.inserted - e.removed;
    // The run that takes the edit: for an insertion the word it extends (the one ending at or holding the
    // place, else the one starting there); for a deletion the run holding the whole deleted range.
    const auto first = std::lower_bound(m_words.begin(), m_words.end(), e.at,
                                        [](const std::shared_ptr<TextSegment> &s, int at) { return s->EndOffset() < at; });
    if (first == m_words.end())
        return false;
    size_t k = size_t(first - m_words.begin());
    bool erase = false;
    if (e.inserted > 0) {
        const QString typed = buffer.getText(offset() + e.at, e.inserted);
        for (const QChar c : typed) {
            // These characters would need runs of their own. A typed space is let through and
            // stays part of the word until the next scan.
            if (c == u'\t' || c == u'\r' || c == u'\n')
                return false;
        }
        // With "ab cd", typing at 2 extends "ab", which ends there. Typing at 3 finds the space
        // first, which is no word, and moves on to "cd", which starts there.
        const bool inFirst = m_words[k]->offset() < e.at && m_words[k]->Type == Word;
        if (!inFirst) {
            if (m_words[k]->EndOffset() == e.at)
                ++k;
            if (k >= m_words.size() || m_words[k]->offset() != e.at || m_words[k]->Type != Word)
                return false;
        }
    } else {
        // A run that ends at the place lies before the deleted range; the next one holds its first
        // character.
        if (m_words[k]->EndOffset() == e.at)
            ++k;
        if (k >= m_words.size())
            return false;
        const TextSegment &s = *m_words[k];
        // A deletion that reaches into a second run is refused.
        if (s.offset() > e.at || s.EndOffset() < e.at + e.removed)
            return false;
        // A run may vanish whole if it is a word or a space; a shortened run must be a word, and
        // tabs, line ends and placeholders are left to a new scan.
        erase = s.length() == e.removed;
        if (!(s.Type == Word || (erase && s.Type == Space)))
            return false;
    }
    // Has to be read before a run is erased below, as that changes the size of m_words.
    const bool endsKnown = m_runEnds.size() == m_words.size();
    TextSegment &s = *m_words[k];
    if (erase) {
        // Ends 10, 14, 34 become 10, 30 when the middle run of width 4 goes. With a stale run its
        // index and the ends could no longer be trusted together, so the ends are dropped instead.
        if (endsKnown && m_staleRun < 0) {
            const double w = s.width;
            m_runEnds.erase(m_runEnds.begin() + std::ptrdiff_t(k));
            for (size_t j = k; j < m_runEnds.size(); ++j)
                m_runEnds[j] -= w;
        } else {
            forgetRunEnds();
        }
        m_words.erase(m_words.begin() + std::ptrdiff_t(k));
    } else {
        s.setLength(s.length() + delta);
        if (endsKnown && m_staleRun < 0) {
            m_staleRun = int(k); // its old width stays in the ends until it is measured again
            m_staleWidth = s.width;
        } else if (!endsKnown || m_staleRun != int(k)) {
            forgetRunEnds(); // the run made stale before has width -1 already
        }
        s.width = -1;
        ++k;
    }
    // After an erase k is already the run that followed; after a change of length it was moved one
    // on. So only the runs behind the edit are shifted.
    for (size_t j = k; j < m_words.size(); ++j) {
        TextSegment &after = *m_words[j];
        after.setOffset(after.offset() + delta);
        if (after.Type == Placeholder) {
            auto &p = static_cast<TextPlaceholder &>(after);
            p.textRange.setOffset(p.textRange.offset() + delta);
        }
    }
    // The runs describe the text again, so the next edit can be noted as a single one.
    m_editNote = EditNote::None;
    m_provisional = true;
    return true;
}

QString TextLine::CharToDisplayAt(const GapBuffer &buffer, int index, bool showInvisibles) const
{
    const char16_t ch = buffer.charAt(offset() + index);
    if (ch == u'\t')
        return m_tabChar;
    if (ch == u'\n' || ch == u'\r')
        return showInvisibles ? QStringLiteral("\u00B6") : QString();
    return QString(QChar(ch));
}

// Gives the text whose width measureRuns takes as the run's width. A placeholder's two spaces on
// either side therefore count as part of it.
QString TextLine::displayText(const GapBuffer &buffer, const TextSegment &s, bool showInvisibles) const
{
    switch (s.Type) {
    case Space:
        return QStringLiteral(" ");
    case Tab:
        return m_tabChar;
    case LineEnd:
        return showInvisibles ? QStringLiteral("\u00B6") : QString();
    case Placeholder: {
        const auto &p = static_cast<const TextPlaceholder &>(s);
        return QStringLiteral("  ") + buffer.getText(offset() + p.textRange.offset(), p.textRange.length())
            + QStringLiteral("  ");
    }
    default:
        return buffer.getText(offset() + s.offset(), s.length());
    }
}

bool TextLine::fontDiffers(const TextSegment &s, const platform::Graphics &g) const
{
    return s.lastFont != g.TextFont() || s.lastSize != sizeKey(g.TextSize());
}

void TextLine::setFontOf(TextSegment &s, const platform::Graphics &g) const
{
    s.lastFont = g.TextFont();
    s.lastSize = sizeKey(g.TextSize());
}

bool TextLine::runEndsCurrent(const platform::Graphics &g, bool showInvisibles) const
{
    return m_staleRun < 0 && runEndsKeyed(g, showInvisibles);
}

// Tells whether the ends were made for this font, size, line style and display of invisibles. It
// ignores a stale run, which lets measureRuns repair the ends instead of making them anew;
// runEndsCurrent also demands that no run is stale.
bool TextLine::runEndsKeyed(const platform::Graphics &g, bool showInvisibles) const
{
    return !m_runEnds.empty() && m_runEnds.size() == m_words.size() && m_runInvisibles == showInvisibles
        && m_runSize == sizeKey(g.TextSize()) && m_runBold == bold && m_runItalic == italic
        && m_runUnderline == underline && m_runFont == g.TextFont();
}

// Brings the run widths and their running sums up to date, by repairing one stale run or by a pass
// over the whole line. It leaves the graphics object in the style of the run shaped last.
void TextLine::measureRuns(const GapBuffer &buffer, platform::Graphics &g, bool showInvisibles)
{
    if (m_staleRun >= 0 && size_t(m_staleRun) < m_words.size() && runEndsKeyed(g, showInvisibles)) {
        // Only one run's text changed since the ends were made: it alone is shaped, the ends after it move.
        TextSegment &s = *m_words[size_t(m_staleRun)];
        const bool b = s.bold || bold, u = s.underline || underline, i = s.italic || italic;
        if (g.Bold() != b)
            g.setBold(b);
        if (g.Underline() != u)
            g.setUnderline(u);
        if (g.Italic() != i)
            g.setItalic(i);
        const double old = m_staleWidth;
        s.width = g.StringWidth(displayText(buffer, s, showInvisibles));
        setFontOf(s, g);
        // With ends 10, 30, 34 and a stale second run that grew from 20 to 26, the change of 6
        // gives 10, 36, 40. The run's own end moves too, so the loop starts at it.
        const double change = s.width - old;
        for (size_t j = size_t(m_staleRun); j < m_runEnds.size(); ++j)
            m_runEnds[j] += change;
        m_staleRun = -1;
        return;
    }
    m_staleRun = -1;
    m_runEnds.clear();
    m_runEnds.reserve(m_words.size());
    // A page's runs repeat (tag names, punctuation, spaces): each text is shaped once per style here.
    std::array<QHash<QString, double>, 8> measured;
    // The font key is compared and stored once per run: over a long line's runs that walk is the cost.
    const QString font = g.TextFont();
    const int size = sizeKey(g.TextSize());
    // The switch changes the shown text of line ends, so when it differs from the last full pass
    // the stored widths are not used.
    const bool sameInvisibles = showInvisibles == m_showInvisible;
    double end = 0;
    for (const auto &s : m_words) {
        const bool keyed = s->lastSize == size && s->lastFont == font;
        if (!keyed || !sameInvisibles || s->width < 0) {
            const bool b = s->bold || bold, u = s->underline || underline, i = s->italic || italic;
            if (g.Bold() != b)
                g.setBold(b);
            if (g.Underline() != u)
                g.setUnderline(u);
            if (g.Italic() != i)
                g.setItalic(i);
            const QString text = displayText(buffer, *s, showInvisibles);
            // The style picks one of eight tables by its bits, bold 1, underline 2 and italic 4:
            // bold italic text uses table 5. The same text has another width in another style.
            QHash<QString, double> &known = measured[size_t(b) | size_t(u) << 1 | size_t(i) << 2];
            const auto it = known.constFind(text);
            s->width = it != known.cend() ? *it : *known.insert(text, g.StringWidth(text));
        }
        if (!keyed) {
            s->lastFont = font;
            s->lastSize = size;
        }
        end += s->width;
        m_runEnds.push_back(end);
    }
    m_showInvisible = showInvisibles;
    // Together with the lines below, this records what the ends were made for; runEndsKeyed
    // compares against it on the next call.
    m_runInvisibles = showInvisibles;
    m_runFont = g.TextFont();
    m_runSize = sizeKey(g.TextSize());
    m_runBold = bold;
    m_runItalic = italic;
    m_runUnderline = underline;
}

// The width of the first upTo characters; a negative upTo stands for the whole line, for which a
// known total is returned without going through the runs.
float TextLine::TextWidth(const GapBuffer &buffer, platform::Graphics &g, bool showInvisibles, int upTo)
{
    if (upTo == 0)
        return 0;
    if (upTo < 0) {
        upTo = length();
        // The comparison has to come before setFontOf below, which overwrites the font the stored
        // width belongs to.
        if (fontDiffers(*this, g))
            width = 0;
        if (TotalWidth() > 0)
            return float(TotalWidth());
    }
    setFontOf(*this, g);
    if (m_words.empty())
        ParseLine(buffer, 0);
    if (m_words.empty())
        return float(g.StringWidth(buffer.getText(offset(), length())));
    if (!runEndsCurrent(g, showInvisibles))
        measureRuns(buffer, g, showInvisibles);
    // The run holding upTo is the first that ends at or after it; the runs before it count whole.
    const auto it = std::lower_bound(m_words.begin(), m_words.end(), upTo,
                                     [](const std::shared_ptr<TextSegment> &s, int at) { return s->EndOffset() < at; });
    if (it == m_words.end())
        return float(m_runEnds.back());
    const size_t k = size_t(it - m_words.begin());
    const TextSegment &s = **it;
    // With "ab cd" and upTo 4 the run is "cd", so the result is the end of the space plus the
    // width of "c". Runs other than words count whole even when upTo falls inside them.
    if (s.Type == Word && upTo < s.EndOffset()) {
        g.setBold(s.bold);
        g.setItalic(s.italic);
        g.setUnderline(s.underline);
        const double before = k > 0 ? m_runEnds[k - 1] : 0.0;
        return float(before + g.StringWidth(buffer.getText(offset() + s.offset(), std::max(0, upTo - s.offset()))));
    }
    return float(m_runEnds[k]);
}

// Null for a line without runs. With ends 10, 14, 34, an x of 10 gives the first run and 11 the
// second.
std::shared_ptr<TextSegment> TextLine::LocalSegmentForXPos(int x) const
{
    if (m_words.empty())
        return nullptr;
    if (m_runEnds.size() == m_words.size()) {
        // A negative x gives the last run, the same answer as the walk below, where no run matches
        // it.
        if (x < 0)
            return m_words.back();
        const auto it = std::lower_bound(m_runEnds.begin(), m_runEnds.end(), double(x));
        return it == m_runEnds.end() ? m_words.back() : m_words[size_t(it - m_runEnds.begin())];
    }
    float pos = 0;
    std::shared_ptr<TextSegment> last;
    for (const auto &s : m_words) {
        last = s;
        if (pos <= x && x <= pos + float(s->width))
            return s;
        pos += float(s->width);
    }
    return last;
}

// Answers from current ends alone and measures nothing. The result is -1, with start left unset,
// when the ends are out of date or x lies beyond the last run; otherwise start is the x at which
// the run begins.
int TextLine::MeasuredRunAtX(const platform::Graphics &g, bool showInvisibles, double x, double &start) const
{
    if (!runEndsCurrent(g, showInvisibles))
        return -1;
    const auto it = std::lower_bound(m_runEnds.begin(), m_runEnds.end(), x);
    if (it == m_runEnds.end())
        return -1;
    const size_t k = size_t(it - m_runEnds.begin());
    start = k > 0 ? m_runEnds[k - 1] : 0.0;
    return int(k);
}

// A tab is shown as this many spaces, and as nothing for zero or less. Stored widths and ends may
// contain the old tab width, so they are given up.
void TextLine::setTabWidth(int value)
{
    m_tabChar = value > 0 ? QString(value, u' ') : QString();
    forgetRunEnds();
    for (const auto &s : m_words)
        s->width = -1;
}

void TextLine::AppendHighlightedWords(std::vector<std::shared_ptr<CharSelection>> &list, int lineIndex) const
{
    appendBackgrounds(list, lineIndex, 0, m_words.size());
}

void TextLine::AppendHighlightedWords(std::vector<std::shared_ptr<CharSelection>> &list, int lineIndex,
                                      const platform::Graphics &g, bool showInvisibles, double left,
                                      double right) const
{
    // Without current ends the window cannot be mapped to runs, so the backgrounds of the whole
    // line are added.
    if (!runEndsCurrent(g, showInvisibles)) {
        AppendHighlightedWords(list, lineIndex);
        return;
    }
    // With ends 10, 14, 34 and a window from 12 to 20, from is the second run and last becomes 3,
    // so the second and third runs are looked at.
    const auto from = std::lower_bound(m_runEnds.begin(), m_runEnds.end(), left);
    const auto to = std::upper_bound(from, m_runEnds.end(), right);
    // The run that reaches past right starts inside the window too.
    const size_t last = to == m_runEnds.end() ? m_words.size() : size_t(to - m_runEnds.begin()) + 1;
    appendBackgrounds(list, lineIndex, size_t(from - m_runEnds.begin()), last);
}

// Run offsets are relative to the line, and the line's offset is added to place the highlight in
// the document. The upper bound is also held to the number of runs.
void TextLine::appendBackgrounds(std::vector<std::shared_ptr<CharSelection>> &list, int lineIndex, size_t from,
                                 size_t to) const
{
    for (size_t k = from; k < to && k < m_words.size(); ++k) {
        const TextSegment &s = *m_words[k];
        if (s.hasBackgroundColor)
            list.push_back(std::make_shared<CharSelection>(offset() + s.offset(), s.length(), lineIndex, lineIndex,
                                                           s.backgroundColor));
    }
}

// Takes a document offset, while placeholders are stored relative to the line, hence the
// subtraction.
std::shared_ptr<TextPlaceholder> TextLine::PlaceholderForOffset(int absolute) const
{
    for (const auto &p : m_placeholders) {
        if (p->inRange(absolute - offset()))
            return p;
    }
    return nullptr;
}

// Finds the first listed placeholder that starts strictly after the offset, so a caller standing
// at the start of one moves on to another; null when none follows in this line.
std::shared_ptr<TextPlaceholder> TextLine::NextPlaceholderFromOffset(int absolute) const
{
    for (const auto &p : m_placeholders) {
        if (offset() + p->offset() > absolute)
            return p;
    }
    return nullptr;
}
