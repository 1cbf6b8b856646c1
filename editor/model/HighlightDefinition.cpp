#include "HighlightDefinition.h"
#include "SubContextPattern_p.h"

#include <platform/RuntimeException.h>

#include <algorithm>
#include <limits>

HighlightDefinition::HighlightDefinition()
{
    m_scanner.Options().DotMatchAll = true;
    auto ws = std::make_shared<HighlightContext>(false, false);
    ws->setName(HighlightContext::WhitespaceName);
    ws->setEntryRegEx(HighlightContext::WhitespacePattern);
    addContext(ws);
}

void HighlightDefinition::setCaseSensitive(bool on)
{
    m_caseSensitive = on;
    m_scanner.Options().CaseSensitive = on;
    for (const auto &c : m_subContexts)
        c->setEndCaseSensitive(on);
}

void HighlightDefinition::addContext(HighlightContextPtr context)
{
    if (!context)
        return;
    if (context != m_placeholderContext && m_placeholderContext)
        context->setPlaceholderContextDef(m_placeholderContext);
    context->setEndCaseSensitive(m_caseSensitive);
    appendSubContextPattern(context->contextRegEx(), m_searchPattern, m_subExpressionCount, m_subExpressionIndex);
    m_subContexts.push_back(std::move(context));
}

void HighlightDefinition::compile()
{
    m_scanner.SetSearchPattern(m_searchPattern);
    m_scanner.CaptureCount();
    for (const auto &c : m_subContexts)
        c->compile();
    if (!m_blockStart.empty()) {
        m_blockStartRegex.SetSearchPattern(m_blockStart.front().first);
        m_blockStartRegex.CaptureCount();
    }
    if (!m_blockEnd.isEmpty()) {
        m_blockEndRegex.SetSearchPattern(m_blockEnd.front());
        m_blockEndRegex.CaptureCount();
    }
    if (!m_symbolPattern.isEmpty()) {
        m_symbolRegex.SetSearchPattern(m_symbolPattern);
        m_symbolRegex.CaptureCount();
    }
}

HighlightContextPtr HighlightDefinition::highlight(const QString &line, SegmentList &words, PlaceholderList &placeholders,
                                                   const HighlightContextPtr &openContext)
{
    HighlightScan scan;
    beginScan(line, scan, words, placeholders, openContext);
    continueScan(line, scan, words, placeholders, std::numeric_limits<int>::max());
    return scan.open;
}

void HighlightDefinition::beginScan(QStringView text, HighlightScan &scan, SegmentList &words,
                                    PlaceholderList &placeholders, const HighlightContextPtr &openContext)
{
    scan = {};
    if (openContext) {
        // The line starts inside a region left open by the line above.
        bool open = false;
        scan.lastEnd = openContext->highlight(text, 0, 0, 0, words, placeholders, &open);
        if (open)
            scan.open = openContext;
        scan.from = scan.lastEnd;
    }
}

bool HighlightDefinition::continueScan(QStringView text, HighlightScan &scan, SegmentList &words,
                                       PlaceholderList &placeholders, int maxMatches)
{
    if (scan.done)
        return true;
    const auto defaultRun = [&](int offset, int length) {
        words.push_back(std::make_shared<TextSegment>(offset, length, TextSegment::Word, m_defaultColor, 0, false, false, false));
    };
    for (int matches = 0; !scan.open && scan.from <= text.size(); ++matches) {
        if (matches == maxMatches)
            return false;
        if (!m_scanner.SearchView(text, scan.from))
            break;
        const int k = contextForMatch(m_scanner, m_subExpressionIndex);
        if (k < 0)
            break;
        const int ms = m_scanner.GroupStart(0);
        const int ml = m_scanner.GroupLength(0);
        if (ms > scan.lastEnd)
            defaultRun(scan.lastEnd, ms - scan.lastEnd);
        scan.lastEnd = ms;
        const HighlightContextPtr &context = m_subContexts[size_t(k)];
        int end = ms + ml;
        if (context->isPlaceholder) {
            appendPlaceholderRun(*context, m_scanner, size_t(k), m_subExpressionIndex, m_subExpressionCount, 0, words,
                                 placeholders);
        } else {
            bool open = false;
            end = context->highlight(text, ms, ml, 0, words, placeholders, &open);
            if (open)
                scan.open = context;
        }
        scan.lastEnd = std::max(scan.lastEnd, end);
        // Never match twice at one place: an empty match moves the search on by one character.
        scan.from = scan.lastEnd > ms ? scan.lastEnd : ms + 1;
    }
    if (text.size() > scan.lastEnd)
        defaultRun(scan.lastEnd, int(text.size()) - scan.lastEnd);
    scan.done = true;
    return true;
}

std::vector<HighlightContextPtr> HighlightDefinition::Contexts() const
{
    std::vector<HighlightContextPtr> result;
    for (const auto &c : m_subContexts) {
        if (c->Name() != HighlightContext::WhitespaceName)
            result.push_back(c);
    }
    return result;
}

QStringList HighlightDefinition::Keywords() const
{
    QStringList list;
    for (const auto &c : m_subContexts)
        c->ListKeywords(list);
    list.sort(Qt::CaseInsensitive);
    return list;
}

void HighlightDefinition::addBlockStartMarker(const QString &pattern, int indent)
{
    for (auto &entry : m_blockStart) {
        if (entry.first == pattern) {
            entry.second = indent;
            return;
        }
    }
    m_blockStart.emplace_back(pattern, indent);
}

void HighlightDefinition::addBlockEndMarker(const QString &pattern)
{
    if (!m_blockEnd.contains(pattern))
        m_blockEnd << pattern;
}

int HighlightDefinition::isBlockStart(QStringView line)
{
    if (m_blockStart.empty())
        return 0;
    return m_blockStartRegex.SearchView(line, 0) ? m_blockStart.front().second : 0;
}

bool HighlightDefinition::isBlockEnd(QStringView line)
{
    if (m_blockEnd.isEmpty())
        return false;
    return m_blockEndRegex.SearchView(line, 0);
}

void HighlightDefinition::addSymbol(std::shared_ptr<SymbolsDefinition> kind)
{
    if (!kind)
        return;
    platform::RegEx counter(kind->EntryRegex());
    const int groups = counter.CaptureCount();
    m_symbols.push_back(kind);
    ++m_symbolCount;
    m_symbolIndex.push_back(m_symbolCount);
    if (!m_symbolPattern.isEmpty())
        m_symbolPattern += u'|';
    m_symbolPattern += u'(' + kind->EntryRegex() + u')';
    m_symbolCount += groups;
}

SymbolTablePtr HighlightDefinition::ScanSymbols(QStringView text)
{
    if (m_symbolPattern.isEmpty())
        return nullptr;
    auto table = std::make_shared<SymbolTable>();
    int from = 0;
    while (from <= text.size() && m_symbolRegex.SearchView(text, from)) {
        const int k = contextForMatch(m_symbolRegex, m_symbolIndex);
        if (k < 0)
            break;
        const int ms = m_symbolRegex.GroupStart(0);
        const int ml = m_symbolRegex.GroupLength(0);
        const QString name = text.mid(ms, ml).trimmed().toString();
        if (!name.isEmpty()) {
            DocumentSymbol symbol{name, ms, m_symbols[size_t(k)]->Type()};
            const auto same = std::find_if(table->begin(), table->end(), [&](const DocumentSymbol &s) {
                return s.Name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (same != table->end())
                *same = symbol;
            else
                table->push_back(symbol);
        }
        from = ml > 0 ? ms + ml : ms + 1;
    }
    return table->empty() ? nullptr : table;
}
