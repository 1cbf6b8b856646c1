#pragma once

#include "HighlightContext.h"
#include "SymbolsDefinition.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// Where a top-level pass over one line stands between two of its matches: highlight() is one pass run to
// the end; a long line can be done in bounded parts (beginScan, then continueScan until it says done) over
// the same text, which gives the same runs, since each part resumes exactly where the loop stood.
struct HighlightScan
{
    int lastEnd = 0;
    int from = 0;
    HighlightContextPtr open; // the region open at the end of the line, once done
    bool done = false;
};

// A syntax definition: the top-level contexts (the built-in whitespace context first), the code-block
// markers and the symbol kinds. Built once by loadFromXml, which compiles every pattern; then only read.
// Not reentrant (its matchers keep search state): one line at a time, main thread.
class HighlightDefinition
{
public:
    HighlightDefinition();
    HighlightDefinition(const HighlightDefinition &) = delete;
    HighlightDefinition &operator=(const HighlightDefinition &) = delete;

    void addContext(HighlightContextPtr context);
    // Runs for one line (with the CR the line appends); returns the region still open at its end, or null.
    HighlightContextPtr highlight(const QString &text, SegmentList &words, PlaceholderList &placeholders,
                                  const HighlightContextPtr &openContext);
    void beginScan(QStringView text, HighlightScan &scan, SegmentList &words, PlaceholderList &placeholders,
                   const HighlightContextPtr &openContext);
    // At most maxMatches top-level matches; true once the line is done.
    bool continueScan(QStringView text, HighlightScan &scan, SegmentList &words, PlaceholderList &placeholders,
                      int maxMatches);

    // False when the document is refused or any pattern does not compile (PCRE2's message is logged).
    bool loadFromXml(const QString &text);
    bool loadFromXmlFile(const QString &path);
    // A "1.2" document with tab indentation; throws when a start marker has no end marker.
    QString toXml() const;
    bool saveAsXml(const QString &path) const;

    // Code blocks and symbols. The marker and symbol patterns are compiled once, with the engine's default
    // options (letter case ignored, "." not matching a line end).
    int isBlockStart(QStringView line);
    bool isBlockEnd(QStringView line);
    bool SupportsCodeBlocks() const { return !m_blockStart.empty() && !m_blockEnd.empty(); }
    void addBlockStartMarker(const QString &pattern, int indent);
    void addBlockEndMarker(const QString &pattern);
    void addSymbol(std::shared_ptr<SymbolsDefinition> kind);
    // Null when there are no symbol kinds or nothing matched.
    SymbolTablePtr ScanSymbols(QStringView text);

    std::vector<HighlightContextPtr> Contexts() const;
    QStringList Keywords() const;

    QString Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    EditorColor DefaultColor() const { return m_defaultColor; }
    void setDefaultColor(EditorColor color) { m_defaultColor = color; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on);
    HighlightContextPtr PlaceholderContextDef() const { return m_placeholderContext; }
    void setPlaceholderContextDef(HighlightContextPtr context) { m_placeholderContext = std::move(context); }

    QString searchPattern() const { return m_searchPattern; }
    int subExpressionCount() const { return m_subExpressionCount; }
    const std::vector<int> &subExpressionIndex() const { return m_subExpressionIndex; }
    const std::vector<std::shared_ptr<SymbolsDefinition>> &Symbols() const { return m_symbols; }
    const std::vector<std::pair<QString, int>> &blockStartMarkers() const { return m_blockStart; }
    const QStringList &blockEndMarkers() const { return m_blockEnd; }
    QString symbolPattern() const { return m_symbolPattern; }
    const std::vector<int> &symbolIndex() const { return m_symbolIndex; }
    int symbolCount() const { return m_symbolCount; }

    // Compiles every pattern and sets the matchers' patterns: call it once the definition is built (loadFromXml
    // does); highlight and the line operations use what it set. Throws RegExException or InvalidArgumentException.
    void compile();

private:
    void readDocument(const QByteArray &utf8);

    QString m_name;
    std::vector<HighlightContextPtr> m_subContexts;
    platform::RegEx m_scanner;
    EditorColor m_defaultColor = 0;
    bool m_caseSensitive = false;
    int m_subExpressionCount = 0;
    QString m_searchPattern;
    std::vector<int> m_subExpressionIndex;
    std::vector<std::pair<QString, int>> m_blockStart; // pattern, indentation step; only the first is used
    QStringList m_blockEnd;
    std::vector<std::shared_ptr<SymbolsDefinition>> m_symbols;
    int m_symbolCount = 0;
    std::vector<int> m_symbolIndex;
    QString m_symbolPattern;
    HighlightContextPtr m_placeholderContext;
    platform::RegEx m_blockStartRegex;
    platform::RegEx m_blockEndRegex;
    platform::RegEx m_symbolRegex;
};

using HighlightDefinitionPtr = std::shared_ptr<HighlightDefinition>;
