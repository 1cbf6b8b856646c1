#pragma once

#include "TextSegment.h"

#include <platform/RegEx.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct _xmlNode;

using SegmentList = std::vector<std::shared_ptr<TextSegment>>;
using PlaceholderList = std::vector<std::shared_ptr<TextPlaceholder>>;

// The capturing groups of a pattern by the hand rule (escaped, in class, class just opened). The engine's
// own count (RegEx::CaptureCount) numbers the joined patterns; this rule is kept to check they agree.
int countCapturingGroups(const QString &pattern);

// One context of a syntax definition: a region (start and end pattern, may stay open past a line) or a
// token (entry pattern, keywords, plain patterns or sub-contexts). Its sub-contexts are joined into one
// alternation, each wrapped in its own group, searched with one compiled pattern per level.
class HighlightContext
{
public:
    static inline const QString WhitespaceName = QStringLiteral("fieldwhitespace");
    static inline const QString WhitespacePattern = QStringLiteral("([ ]|\\t|\\x0A|(?:\\x0D\\x0A?))");

    // caseSensitive: this context's own matcher (its sub-contexts); withWhitespace: adds the built-in
    // whitespace sub-context first.
    HighlightContext(bool caseSensitive, bool withWhitespace);
    HighlightContext(const HighlightContext &) = delete;
    HighlightContext &operator=(const HighlightContext &) = delete;

    // A context is complete before it is added: the parent copies its pattern then. Throws RegExException
    // when the joined pattern does not compile.
    void addSubContext(std::shared_ptr<HighlightContext> context);
    void addKeyword(const QString &keyword);
    void addRegEx(const QString &pattern);
    QString contextRegEx();

    // Highlights the context found at start (matchLength characters matched) in text, appending runs at
    // lineBase + text positions. Returns the end of the context's text in text; *open is set when it is a
    // region whose end was not found.
    int highlight(QStringView text, int start, int matchLength, int lineBase, SegmentList &words,
                  PlaceholderList &placeholders, bool *open);

    std::vector<std::shared_ptr<HighlightContext>> Contexts() const;
    void ListKeywords(QStringList &list) const;

    // Compiles every pattern of this context and of its sub-contexts; throws RegExException with PCRE2's
    // message, or InvalidArgumentException for a context without any pattern.
    void compile();

    void loadFromXmlNode(_xmlNode *node);
    void appendToXMLNode(_xmlNode *parent, int depth) const;

    QString Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    EditorColor HighlightColor() const { return m_color; }
    void setHighlightColor(EditorColor color) { m_color = color; }
    EditorColor BackgroundColor() const { return m_backgroundColor; }
    // Also colours the whitespace sub-context, so spaces in a coloured context share its background.
    void setBackgroundColor(EditorColor color);
    bool HasBackgroundColor() const { return m_hasBackgroundColor; }
    QString StartRegEx() const { return m_startRegex; }
    void setStartRegEx(const QString &pattern) { m_startRegex = pattern; }
    QString EndRegEx() const { return m_endRegex; }
    void setEndRegEx(const QString &pattern) { m_endRegex = pattern; }
    QString EntryRegEx() const { return m_entryRegex; }
    void setEntryRegEx(const QString &pattern) { m_entryRegex = pattern; }
    bool Bold() const { return m_bold; }
    void setBold(bool on) { m_bold = on; }
    bool Italic() const { return m_italic; }
    void setItalic(bool on) { m_italic = on; }
    bool Underline() const { return m_underline; }
    void setUnderline(bool on) { m_underline = on; }
    std::shared_ptr<HighlightContext> PlaceholderContextDef() const { return m_placeholderContext; }
    // Once only: adds it as the last sub-context and hands it to every sub-context but whitespace ones.
    void setPlaceholderContextDef(const std::shared_ptr<HighlightContext> &context);
    bool isPlaceholder = false;

    // Asked for every run: a view's trim makes no string.
    bool isRegion() const { return !m_endRegex.isEmpty() && !QStringView(m_startRegex).trimmed().isEmpty(); }
    bool caseSensitive() const { return m_scanner.Options().CaseSensitive; }
    // The end pattern follows the case rule of the level that finds the context.
    void setEndCaseSensitive(bool on) { m_endScanner.Options().CaseSensitive = on; }
    QString searchPattern() const { return m_searchPattern; }
    int subExpressionCount() const { return m_subExpressionCount; }
    const std::vector<int> &subExpressionIndex() const { return m_subExpressionIndex; }
    const std::vector<std::shared_ptr<HighlightContext>> &subContexts() const { return m_subContexts; }
    const QStringList &keywords() const { return m_keywords; }
    const QStringList &regexes() const { return m_regexes; }

private:
    QString subContextRegEx();
    void appendRun(SegmentList &words, int offset, int length, int type) const;

    EditorColor m_color = 0;
    QString m_name;
    std::vector<std::shared_ptr<HighlightContext>> m_subContexts;
    QString m_startRegex;
    QString m_endRegex;
    QStringList m_keywords;
    QStringList m_regexes;
    QString m_entryRegex;
    platform::RegEx m_scanner;    // the sub-contexts' alternation
    platform::RegEx m_endScanner; // the end pattern of a region
    QString m_subContextRegExCache;
    QString m_contextRegExCache;
    int m_subExpressionCount = 0;
    QString m_searchPattern;
    std::vector<int> m_subExpressionIndex;
    EditorColor m_backgroundColor = 0;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    bool m_hasBackgroundColor = false;
    std::shared_ptr<HighlightContext> m_placeholderContext;
};

using HighlightContextPtr = std::shared_ptr<HighlightContext>;

// Index of the context whose wrapping group took part in the last match of re, or -1 (the level stops).
int contextForMatch(const platform::RegEx &re, const std::vector<int> &subExpressionIndex);
// Appends a placeholder run for a match of context k of a level (the placeholder context) at lineBase +
// match positions; its label is the last group inside the placeholder pattern's own wrapping group (the
// whole match when the pattern has no group or that group took no part).
void appendPlaceholderRun(const HighlightContext &placeholder, const platform::RegEx &match, size_t k,
                          const std::vector<int> &subExpressionIndex, int subExpressionCount, int lineBase,
                          SegmentList &words, PlaceholderList &placeholders);
