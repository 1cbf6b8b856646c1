/*
 * Collects the symbols found on the lines and finds the one a given line belongs to. m_symbolLines
 * holds the lines that have symbols, each once and in the order recorded, which need not be their
 * order in the text. recordLineSymbols must run after a line's symbols change and dropLineSymbols
 * when lines go, or DocumentSymbols misses entries or lists removed lines.
 */
#include "CustomEditField.h"

#include <editor/model/TextLine.h>

void CustomEditField::recordLineSymbols(int lineIndex)
{
    const TextLinePtr line = lines().getLine(lineIndex);
    if (!line)
        return;
    const auto it = std::find(m_symbolLines.begin(), m_symbolLines.end(), line);
    const bool has = line->LineSymbols && !line->LineSymbols->empty();
    if (has && it == m_symbolLines.end())
        m_symbolLines.push_back(line);
    else if (!has && it != m_symbolLines.end())
        m_symbolLines.erase(it); // its symbols were edited away
}

void CustomEditField::dropLineSymbols(const TextLineList &gone)
{
    for (const TextLinePtr &line : gone)
        m_symbolLines.erase(std::remove(m_symbolLines.begin(), m_symbolLines.end(), line), m_symbolLines.end());
}

std::vector<DocumentSymbol> CustomEditField::DocumentSymbols() const
{
    std::vector<DocumentSymbol> symbols;
    for (const TextLinePtr &line : m_symbolLines) {
        if (!line->LineSymbols)
            continue;
        for (DocumentSymbol symbol : *line->LineSymbols) {
            // Stored offsets count from the line's start, so they stay valid when the line shifts;
            // 4 on a line at 120 is reported as 124, in a copy.
            symbol.Offset += line->offset();
            symbols.push_back(symbol);
        }
    }
    return symbols;
}

std::optional<DocumentSymbol> CustomEditField::SymbolAtLine(int lineIndex)
{
    LineManager &lm = lines();
    auto firstOf = [&](int i) -> std::optional<DocumentSymbol> {
        const TextLinePtr line = lm.getLine(i);
        if (!line || !line->LineSymbols || line->LineSymbols->empty())
            return std::nullopt;
        DocumentSymbol symbol = line->LineSymbols->front();
        symbol.Offset += line->offset();
        return symbol;
    };
    if (lineIndex < 0 || lineIndex >= lm.Count())
        return std::nullopt;
    if (auto s = firstOf(lineIndex))
        return s;
    // A block may open on the line after its heading, so the line before is tried too.
    if (lm.getLine(lineIndex)->isBlockStart)
        if (auto s = firstOf(lineIndex - 1))
            return s;
    const int o = OpeningBlockLineForLine(lineIndex);
    if (o < 0 || !lm.getLine(o))
        return std::nullopt;
    if (auto s = firstOf(o))
        return s;
    if (auto s = firstOf(o - 1))
        return s;
    // Outward through the enclosing blocks; the index only falls, so this ends at the first line.
    return o - 1 < lineIndex ? SymbolAtLine(o - 1) : std::nullopt;
}
