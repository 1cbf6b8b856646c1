/*
 * Turns text into coloured runs by walking a tree of contexts. Adding a sub-context copies its
 * pattern into the parent's joined pattern, compile hands the joined patterns to the scanners, and
 * highlight then finds matches level by level and descends into the context whose group matched.
 * Patterns must therefore be complete before a context is added, and compile must come before
 * highlight. Runs are appended in text order, and placeholder runs also go into a list of their
 * own.
 */
#include "HighlightContext.h"
#include "SubContextPattern_p.h"

#include <platform/RuntimeException.h>

int countCapturingGroups(const QString &pattern)
{
    // Counts an opening parenthesis unless it is escaped, inside a character class or followed by
    // a question mark, so (a[(])(?:b)\( has one group.
    int count = 0;
    bool escaped = false;
    bool inClass = false;
    bool classJustOpened = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\\' && !escaped) {
            escaped = true;
            classJustOpened = false;
        } else if (c == u'(') {
            if (!inClass && !escaped && (i + 1 >= pattern.size() || pattern.at(i + 1) != u'?'))
                ++count;
            escaped = false;
            classJustOpened = false;
        } else if (c == u'[') {
            if (!inClass && !escaped) {
                inClass = true;
                classJustOpened = true;
            } else {
                escaped = false;
                classJustOpened = false;
            }
        } else if (c == u']' && !escaped) {
            // A closing bracket right after the opening one is a member of the class and does not
            // end it: in [](] the parenthesis is still inside.
            if (!classJustOpened)
                inClass = false;
            classJustOpened = false;
        } else {
            escaped = false;
            classJustOpened = false;
        }
    }
    return count;
}

int contextForMatch(const platform::RegEx &re, const std::vector<int> &subExpressionIndex)
{
    // Only one alternative of the level takes part, and its wrapping group is the first group equal to the
    // whole match; groups of alternatives that did not match are unset.
    for (size_t k = 0; k < subExpressionIndex.size(); ++k) {
        // With wrapping groups 1, 3 and 4, a match that sets group 3 but not group 1 returns 1.
        if (re.GroupStart(subExpressionIndex[k]) >= 0)
            return int(k);
    }
    return -1;
}

void appendPlaceholderRun(const HighlightContext &placeholder, const platform::RegEx &match, size_t k,
                          const std::vector<int> &subExpressionIndex, int subExpressionCount, int lineBase,
                          SegmentList &words, PlaceholderList &placeholders)
{
    const int start = match.GroupStart(0);
    const int length = match.GroupLength(0);
    const int wrapper = subExpressionIndex[k];
    // The groups of context k run from its wrapper to just before the next wrapper, or to the last
    // group of the level. With wrappers 1 and 3 and five groups, context 0 ends at 2 and context 1
    // at 5.
    const int last = k + 1 < subExpressionIndex.size() ? subExpressionIndex[k + 1] - 1 : subExpressionCount;
    int labelStart = start;
    int labelLength = length;
    if (last > wrapper && match.GroupStart(last) >= 0) {
        labelStart = match.GroupStart(last);
        labelLength = match.GroupLength(last);
    }
    auto p = std::make_shared<TextPlaceholder>(lineBase + start, length, lineBase + labelStart, labelLength,
                                               placeholder.HighlightColor(), placeholder.BackgroundColor(),
                                               placeholder.Bold(), placeholder.Italic(), placeholder.Underline());
    // Both lists hold the same object, so a change made through one is seen through the other.
    words.push_back(p);
    placeholders.push_back(p);
}

HighlightContext::HighlightContext(bool caseSensitive, bool withWhitespace)
{
    m_scanner.Options().DotMatchAll = true;
    m_scanner.Options().CaseSensitive = caseSensitive;
    m_endScanner.Options().DotMatchAll = true;
    m_endScanner.Options().CaseSensitive = caseSensitive;
    if (withWhitespace) {
        // Built without whitespace of its own, which ends the recursion. It gets its name and
        // pattern before it is added, and being first it is the one setBackgroundColor finds at
        // the front.
        auto ws = std::make_shared<HighlightContext>(false, false);
        ws->setName(WhitespaceName);
        ws->setEntryRegEx(WhitespacePattern);
        addSubContext(ws);
    }
}

void HighlightContext::addSubContext(std::shared_ptr<HighlightContext> context)
{
    if (!context)
        return;
    context->setEndCaseSensitive(caseSensitive());
    // highlight uses one index for m_subExpressionIndex and m_subContexts, so the two must grow in
    // the same order.
    appendSubContextPattern(context->contextRegEx(), m_searchPattern, m_subExpressionCount, m_subExpressionIndex);
    m_subContexts.push_back(std::move(context));
}

void HighlightContext::addKeyword(const QString &keyword)
{
    if (!keyword.isEmpty())
        m_keywords << keyword;
}

void HighlightContext::addRegEx(const QString &pattern)
{
    if (!pattern.isEmpty())
        m_regexes << pattern;
}

QString HighlightContext::subContextRegEx()
{
    // The first non-empty result is kept, and addSubContext does not clear it: sub-contexts belong
    // in place before the first call.
    if (!m_subContextRegExCache.isEmpty())
        return m_subContextRegExCache;
    if (m_subContexts.empty())
        return {};
    QStringList parts;
    for (const auto &c : m_subContexts)
        parts << c->contextRegEx();
    m_subContextRegExCache = u'(' + parts.join(u'|') + u')';
    return m_subContextRegExCache;
}

QString HighlightContext::contextRegEx()
{
    // The first source that is filled wins and the others are not mixed in: start pattern, entry
    // pattern, keywords, plain patterns, then sub-contexts. Keywords are joined unescaped between
    // word boundaries, so if and else give \b(if|else)\b.
    if (!m_startRegex.isEmpty())
        return m_startRegex;
    if (!m_entryRegex.isEmpty())
        return m_entryRegex;
    if (!m_contextRegExCache.isEmpty())
        return m_contextRegExCache;
    if (!m_keywords.isEmpty())
        m_contextRegExCache = QStringLiteral("\\b(") + m_keywords.join(u'|') + QStringLiteral(")\\b");
    else if (!m_regexes.isEmpty())
        m_contextRegExCache = u'(' + m_regexes.join(u'|') + u')';
    else
        m_contextRegExCache = subContextRegEx();
    return m_contextRegExCache;
}

void HighlightContext::setBackgroundColor(EditorColor color)
{
    m_backgroundColor = color;
    if (!m_subContexts.empty() && m_subContexts.front()->Name() == WhitespaceName)
        m_subContexts.front()->setBackgroundColor(color);
    // Colour 0 counts as no background.
    m_hasBackgroundColor = color != 0;
}

void HighlightContext::setPlaceholderContextDef(const std::shared_ptr<HighlightContext> &context)
{
    if (m_placeholderContext || !context || context.get() == this)
        return;
    // Set before the descent, so a context reached a second time stops at the check above.
    m_placeholderContext = context;
    // The whitespace contexts are left out, so spaces, tabs and line ends stay runs of their own kinds.
    for (const auto &sub : m_subContexts) {
        if (sub != context && sub->Name() != WhitespaceName)
            sub->setPlaceholderContextDef(context);
    }
    // Added after the loop, which must not see its vector change. As the last alternative it gives
    // way to the other sub-contexts when several match at one place.
    addSubContext(context);
}

std::vector<std::shared_ptr<HighlightContext>> HighlightContext::Contexts() const
{
    std::vector<std::shared_ptr<HighlightContext>> result;
    for (const auto &c : m_subContexts) {
        if (c->Name() != WhitespaceName)
            result.push_back(c);
    }
    return result;
}

void HighlightContext::ListKeywords(QStringList &list) const
{
    list << m_keywords;
    for (const auto &c : m_subContexts)
        c->ListKeywords(list);
}

void HighlightContext::compile()
{
    // The built-in whitespace sub-context alone is no pattern of the context's own.
    const bool hasOwnPattern = !m_startRegex.trimmed().isEmpty() || !m_entryRegex.trimmed().isEmpty()
        || !m_keywords.isEmpty() || !m_regexes.isEmpty() || !Contexts().empty();
    if (!hasOwnPattern || contextRegEx().trimmed().isEmpty())
        throw platform::InvalidArgumentException(QStringLiteral("The context \"%1\" has no pattern").arg(m_name));
    if (!m_searchPattern.isEmpty()) {
        m_scanner.SetSearchPattern(m_searchPattern);
        m_scanner.CaptureCount();
    }
    if (isRegion()) {
        m_endScanner.SetSearchPattern(m_endRegex);
        m_endScanner.CaptureCount();
    }
    for (const auto &c : m_subContexts) {
        // The placeholder context is also in m_subContexts; skipping it here keeps this call from
        // compiling it twice.
        if (c.get() != m_placeholderContext.get())
            c->compile();
    }
    if (m_placeholderContext)
        m_placeholderContext->compile();
}

void HighlightContext::appendRun(SegmentList &words, int offset, int length, int type) const
{
    // Bold, italic and underline go to word runs; spaces, tabs and line ends take just the
    // colours.
    if (type == TextSegment::Word)
        words.push_back(std::make_shared<TextSegment>(offset, length, type, m_color, m_backgroundColor, m_bold, m_italic,
                                                      m_underline));
    else
        words.push_back(std::make_shared<TextSegment>(offset, length, type, m_color, m_backgroundColor, false, false, false));
}

int HighlightContext::highlight(QStringView text, int start, int matchLength, int lineBase, SegmentList &words,
                                PlaceholderList &placeholders, bool *open)
{
    // Finds the context's end first, then splits the text up to it among the sub-contexts. A
    // nested context thus cannot reach past the end of its parent, and an end match counts even
    // where a sub-context would cover it.
    int end = start + matchLength;
    bool stillOpen = false;
    if (isRegion()) {
        // The end is sought only after the whole start match.
        if (m_endScanner.SearchView(text, start + matchLength)) {
            end = m_endScanner.GroupStart(0) + m_endScanner.GroupLength(0);
        } else {
            end = int(text.size());
            stillOpen = true;
        }
    }
    if (open)
        *open = stillOpen;
    // Positions from here on count from start. With start 4, a match of 2 and an end match of 2 at
    // 10, end is 12, own holds 8 characters and base is lineBase + 4.
    const QStringView own = text.mid(start, end - start);
    const int base = lineBase + start;
    if (!m_searchPattern.isEmpty()) {
        int lastEnd = 0;
        int from = 0;
        // from may equal the size, which lets a pattern match empty at the very end.
        while (from <= own.size() && m_scanner.SearchView(own, from)) {
            const int k = contextForMatch(m_scanner, m_subExpressionIndex);
            // The text from lastEnd on then becomes one word run below.
            if (k < 0)
                break;
            const int ms = m_scanner.GroupStart(0);
            const int ml = m_scanner.GroupLength(0);
            if (ms > lastEnd)
                appendRun(words, base + lastEnd, ms - lastEnd, TextSegment::Word);
            lastEnd = ms;
            HighlightContext &sub = *m_subContexts[size_t(k)];
            int subEnd = ms + ml;
            if (sub.isPlaceholder)
                appendPlaceholderRun(sub, m_scanner, size_t(k), m_subExpressionIndex, m_subExpressionCount, base, words,
                                     placeholders);
            else
                subEnd = sub.highlight(own, ms, ml, base, words, placeholders, nullptr);
            // A match of 2 at 3 continues at 5. An empty one at 3 continues at 4 but leaves
            // lastEnd at 3, so that character still gets into a later run.
            lastEnd = std::max(lastEnd, subEnd);
            // Never match twice at one place: an empty match moves the search on by one character.
            from = lastEnd > ms ? lastEnd : ms + 1;
        }
        if (own.size() > lastEnd)
            appendRun(words, base + lastEnd, int(own.size()) - lastEnd, TextSegment::Word);
    } else if (own == u" ") {
        appendRun(words, base, 1, TextSegment::Space);
    } else if (own == u"\t") {
        appendRun(words, base, 1, TextSegment::Tab);
    } else if (own == u"\n" || own == u"\r" || own == u"\r\n") {
        appendRun(words, base, int(own.size()), TextSegment::LineEnd);
    } else if (!own.isEmpty()) {
        appendRun(words, base, int(own.size()), TextSegment::Word);
    }
    return end;
}
