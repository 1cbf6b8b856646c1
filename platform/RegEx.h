#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace platform {

// The framework's regular-expression options. Defaults: case ignored, greedy, "." stops at line
// ends, "^"/"$" match at every line end (CR, LF or CR LF) unless TreatTargetAsOneLine.
struct RegExOptions
{
    bool CaseSensitive = false;
    bool DotMatchAll = false;
    bool Greedy = true;
    bool MatchEmpty = true;          // false: an empty match is not a match
    bool ReplaceAllMatches = false;  // Replace() replaces every match, not just the first
    bool TreatTargetAsOneLine = false;
    // Byte targets are UTF-8 (invalid sequences are tolerated: they never match "." or a class,
    // but offsets stay byte offsets). False: each byte is one character, as for Windows-1252 pages;
    // the pattern is then taken as Latin-1, so write other bytes as \xNN.
    bool Utf8 = true;

    bool operator==(const RegExOptions &) const = default;
};

// One match: group 0 is the whole match, groups 1..n the pattern's capturing groups. It keeps a
// (shared, copy-on-write) copy of its target, so it stays valid after the target changes.
class RegExMatch
{
public:
    RegExMatch() = default; // the null match: no match was found

    bool isNull() const { return m_offsets.empty(); }
    explicit operator bool() const { return !isNull(); }

    // n + 1 for a pattern with n capturing groups.
    int SubExpressionCount() const { return static_cast<int>(m_offsets.size() / 2); }
    // "" for a group that took no part. Byte targets are read as UTF-8 (Latin-1 without Utf8);
    // callers with another charset decode SubExpressionBytes themselves.
    // Each index accessor throws OutOfBoundsException outside 0..SubExpressionCount()-1.
    QString SubExpressionString(int index) const;
    QByteArray SubExpressionBytes(int index) const;
    // 0-based offset into the target in its code units (bytes for a QByteArray target, UTF-16
    // units for a QString); -1 for a group that took no part.
    int SubExpressionStartB(int index) const;
    int SubExpressionLength(int index) const;
    // The replacement pattern with \0..\9 and $0..$9 expanded from this match.
    QString Replace(const QString &replacementPattern) const;

private:
    friend class RegEx;
    void check(int index) const;

    QByteArray m_bytes;
    QString m_text;
    bool m_isBytes = false;
    bool m_utf8 = true;
    std::vector<qsizetype> m_offsets; // start, end per group; -1 when unset
};

// The framework's RegEx over PCRE2: 8-bit on page bytes, 16-bit on QString. The pattern is
// compiled once per width (JIT when available) and again only when the pattern or the options
// change. Errors throw RegExException with the PCRE2 code as errorNumber: a pattern that does not
// compile, and a search that runs into the match, depth, heap or JIT stack limit (catastrophic
// backtracking in a downloaded pattern), which thus fails fast instead of hanging and is never
// mistaken for "no more matches". Not thread-safe: one object per thread.
class RegEx final
{
public:
    RegEx();
    explicit RegEx(const QString &pattern);
    ~RegEx();
    RegEx(const RegEx &) = delete;
    RegEx &operator=(const RegEx &) = delete;
    RegEx(RegEx &&) noexcept;
    RegEx &operator=(RegEx &&) noexcept;

    QString SearchPattern() const;
    // Keeps the last target and SearchStartPosition.
    void SetSearchPattern(const QString &pattern);
    QString ReplacementPattern() const;
    void SetReplacementPattern(const QString &pattern);
    RegExOptions &Options();
    const RegExOptions &Options() const;

    // Code-unit offset where Search() continues; every successful search sets it just past the match.
    int SearchStartPosition() const;
    void SetSearchStartPosition(int position);

    RegExMatch Search(const QString &target, int startPos = 0);
    RegExMatch Search(const QByteArray &target, int startPos = 0);
    // Continues on the last target from SearchStartPosition; after an empty match it moves on, so
    // a loop of Search() calls always ends.
    RegExMatch Search();

    // The target with the first match at or after startPos (every match with ReplaceAllMatches)
    // replaced by ReplacementPattern (\0..\9, $0..$9; "\\" is a backslash). For byte targets the
    // replacement is encoded as UTF-8 (Latin-1 without Utf8).
    QString Replace(const QString &target, int startPos = 0);
    QByteArray Replace(const QByteArray &target, int startPos = 0);

    // 0 after a search that ran to its end (match or no match); else the negative PCRE2 code of
    // the RegExException that the search threw.
    // A search without a match object, for hot loops: the subject is a view (never copied), positions are
    // UTF-16 offsets into it, and the groups are read with GroupStart and GroupLength until the next search.
    // Returns false when there is no match; sets SearchStartPosition like Search and throws like it.
    bool SearchView(QStringView subject, int startPos);
    // -1 for a group that took no part (or outside the pattern's groups).
    int GroupStart(int group) const;
    int GroupLength(int group) const;

    // The number of capturing groups of the pattern in its QString (16-bit) form, compiling it (with JIT
    // where available) if needed; throws RegExException when the pattern does not compile. Callers that
    // join patterns into one alternation number the groups with it instead of counting parentheses.
    int CaptureCount();
    // Whether `pattern` compiles with `options` (as the QString form does), without keeping it or
    // compiling it for JIT: the number of its capturing groups; throws RegExException when it does not
    // compile. For checking many patterns that may never run (downloaded scripts).
    static int CheckPattern(const QString &pattern, const RegExOptions &options);

    int LastErrorCode() const;
    QString LastErrorMessage() const;

    static constexpr quint32 DefaultMatchLimit = 10'000'000;
    static constexpr quint32 DefaultDepthLimit = 1'000'000;
    void SetMatchLimit(quint32 limit);
    void SetDepthLimit(quint32 limit);

    // The text with every pattern metacharacter escaped, for use as a literal inside a pattern.
    static QString Escape(const QString &text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
