#include "SQLitePattern_p.h"

#include <cstdint>
#include <cstring>

namespace platform::sqlitedetail {

namespace {

// What one comparison found. NoWildcardMatch: the rest of the value cannot match whatever a wildcard
// before it takes, so the callers trying other places for that wildcard stop at once; without it a
// pattern of several wildcards costs a power of the value's length.
enum class Found { Match, NoMatch, NoWildcardMatch };

struct Rules
{
    std::uint32_t any;     // "%" or "*"; 0 when it is LIKE's escape character
    std::uint32_t one;     // "_" or "?"; 0 when it is LIKE's escape character
    std::uint32_t set;     // GLOB's "[", 0 for LIKE
    bool noCase;           // LIKE: ASCII letters match either case
};

// One character, read as SQLite reads UTF-8 (it stores what it was given, so malformed text must read the
// same way): a lead byte takes every continuation byte after it; a character written longer than it needs,
// a surrogate and U+FFFE/U+FFFF read as U+FFFD; a stray continuation byte is a character of its own. The
// text ends with a NUL, which reads as 0 (and is passed).
std::uint32_t readChar(const unsigned char *&z)
{
    std::uint32_t c = *z++;
    if (c < 0xc0)
        return c;
    c = c < 0xe0 ? c & 0x1f : c < 0xf0 ? c & 0x0f : c < 0xf8 ? c & 0x07 : c < 0xfc ? c & 0x03 : c < 0xfe ? c & 0x01 : 0;
    while ((*z & 0xc0) == 0x80)
        c = (c << 6) + (0x3f & *z++);
    if (c < 0x80 || (c & 0xfffff800) == 0xd800 || (c & 0xfffffffe) == 0xfffe)
        c = 0xfffd;
    return c;
}

void skipChar(const unsigned char *&z)
{
    if (*z++ >= 0xc0) {
        while ((*z & 0xc0) == 0x80)
            ++z;
    }
}

std::uint32_t asciiLower(std::uint32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

std::uint32_t asciiUpper(std::uint32_t c)
{
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

// Whether `value` matches `pattern` from here on. `other` is LIKE's escape character (0: none) or GLOB's "[".
Found compare(const unsigned char *pattern, const unsigned char *value, const Rules &rules, std::uint32_t other)
{
    const unsigned char *escaped = nullptr; // just past the last escaped pattern character
    std::uint32_t c;
    while ((c = readChar(pattern)) != 0) {
        if (c == rules.any) {
            // A run of wildcards is one; each one-character wildcard in it takes a character now.
            while ((c = readChar(pattern)) == rules.any || (c == rules.one && rules.one != 0)) {
                if (c == rules.one && readChar(value) == 0)
                    return Found::NoWildcardMatch;
            }
            if (c == 0)
                return Found::Match; // a wildcard at the end takes the rest
            if (c == other) {
                if (rules.set == 0) {
                    c = readChar(pattern); // the escaped character, looked for below
                    if (c == 0)
                        return Found::NoWildcardMatch;
                } else {
                    // A class right after the wildcard: tried at every place in turn.
                    while (*value) {
                        const Found found = compare(pattern - 1, value, rules, other);
                        if (found != Found::NoMatch)
                            return found;
                        skipChar(value);
                    }
                    return Found::NoWildcardMatch;
                }
            }
            // The rest of the pattern is tried at each place the character after the wildcard stands.
            if (c < 0x80) {
                const char stop[3] = {char(rules.noCase ? asciiUpper(c) : c), char(rules.noCase ? asciiLower(c) : 0), 0};
                for (;;) {
                    value += std::strcspn(reinterpret_cast<const char *>(value), stop);
                    if (*value == 0)
                        break;
                    ++value;
                    const Found found = compare(pattern, value, rules, other);
                    if (found != Found::NoMatch)
                        return found;
                }
            } else {
                std::uint32_t v;
                while ((v = readChar(value)) != 0) {
                    if (v != c)
                        continue;
                    const Found found = compare(pattern, value, rules, other);
                    if (found != Found::NoMatch)
                        return found;
                }
            }
            return Found::NoWildcardMatch;
        }
        if (c == other) {
            if (rules.set == 0) {
                c = readChar(pattern); // LIKE's escape: the next character stands for itself
                if (c == 0)
                    return Found::NoMatch;
                escaped = pattern;
            } else {
                // GLOB's class: "[abc]", "[^abc]", ranges "a-z", a "]" first stands for itself.
                const std::uint32_t v = readChar(value);
                if (v == 0)
                    return Found::NoMatch;
                bool seen = false;
                bool invert = false;
                std::uint32_t prior = 0;
                std::uint32_t p = readChar(pattern);
                if (p == '^') {
                    invert = true;
                    p = readChar(pattern);
                }
                if (p == ']') {
                    seen = v == ']';
                    p = readChar(pattern);
                }
                while (p != 0 && p != ']') {
                    if (p == '-' && pattern[0] != ']' && pattern[0] != 0 && prior > 0) {
                        p = readChar(pattern);
                        if (v >= prior && v <= p)
                            seen = true;
                        prior = 0;
                    } else {
                        if (v == p)
                            seen = true;
                        prior = p;
                    }
                    p = readChar(pattern);
                }
                if (p == 0 || seen == invert)
                    return Found::NoMatch;
                continue;
            }
        }
        const std::uint32_t v = readChar(value);
        if (c == v)
            continue;
        if (rules.noCase && c < 0x80 && v < 0x80 && asciiLower(c) == asciiLower(v))
            continue;
        if (c == rules.one && pattern != escaped && v != 0)
            continue;
        return Found::NoMatch;
    }
    return *value == 0 ? Found::Match : Found::NoMatch;
}

int charCount(const unsigned char *z)
{
    int n = 0;
    while (*z) {
        skipChar(z);
        ++n;
    }
    return n;
}

} // namespace

void patternFunction(sqlite3_context *context, int argc, sqlite3_value **argv, bool glob)
{
    // As the linked library was built (LIKE_DOESNT_MATCH_BLOBS: no blob matches; CASE_SENSITIVE_LIKE).
    static const bool blobsNeverMatch = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") != 0;
    static const bool caseSensitiveLike = sqlite3_compileoption_used("CASE_SENSITIVE_LIKE") != 0;
    if (blobsNeverMatch && (sqlite3_value_type(argv[0]) == SQLITE_BLOB || sqlite3_value_type(argv[1]) == SQLITE_BLOB)) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The limit keeps the recursion (one level a wildcard) shallow.
    if (sqlite3_value_bytes(argv[0]) > sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    Rules rules = glob ? Rules{'*', '?', '[', false} : Rules{'%', '_', 0, !caseSensitiveLike};
    std::uint32_t escape = rules.set;
    if (argc == 3) {
        const unsigned char *text = sqlite3_value_text(argv[2]);
        if (!text)
            return; // NULL
        if (charCount(text) != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = readChar(text);
        if (escape == rules.any)
            rules.any = 0;
        if (escape == rules.one)
            rules.one = 0;
    }
    const unsigned char *pattern = sqlite3_value_text(argv[0]);
    const unsigned char *value = sqlite3_value_text(argv[1]);
    if (pattern && value)
        sqlite3_result_int(context, compare(pattern, value, rules, escape) == Found::Match);
}

} // namespace platform::sqlitedetail
