#include "SQLitePattern_p.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace platform::sqlitedetail {

namespace {

// What one comparison found. NoWildcardMatch: the rest of the value cannot match whatever a wildcard
// before it takes, so the callers trying other places for that wildcard stop at once; without it a
// pattern of several wildcards costs a power of the value's length. Stopped: the call's work ran out.
enum class Found { Match, NoMatch, NoWildcardMatch, Stopped };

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

// readChar() that adds the bytes of a character longer than one byte to `octets`. A character as SQLite reads it
// may be any number of bytes long (a lead byte takes every continuation byte after it), so its bytes are work: a
// pattern character of 50,000 bytes read again at each place of a value costs that much each time.
std::uint32_t take(const unsigned char *&z, std::int64_t &octets)
{
    if (*z < 0xc0)
        return *z++; // one byte, the step the caller spends anyway
    const unsigned char *const at = z;
    const std::uint32_t c = readChar(z);
    octets += z - at;
    return c;
}

// Whether `value` matches `pattern` from here on. `other` is LIKE's escape character (0: none) or GLOB's "[".
// The long characters' bytes read are spent with the step of the next character looked at.
Found compare(const unsigned char *pattern, const unsigned char *value, const Rules &rules, std::uint32_t other,
              Work &work)
{
    const unsigned char *escaped = nullptr; // just past the last escaped pattern character
    std::int64_t octets = 0;                // of long characters read and not yet spent
    // A step, and one for each byte of the long characters read since the last.
    const auto spent = [&work, &octets] {
        const bool goOn = work.spend(1 + octets);
        octets = 0;
        return goOn;
    };
    std::uint32_t c;
    while ((c = take(pattern, octets)) != 0) {
        if (!spent())
            return Found::Stopped;
        if (c == rules.any) {
            // A run of wildcards is one; each one-character wildcard in it takes a character now.
            while ((c = take(pattern, octets)) == rules.any || (c == rules.one && rules.one != 0)) {
                if (c == rules.one && take(value, octets) == 0)
                    return Found::NoWildcardMatch;
                if (!spent())
                    return Found::Stopped;
            }
            if (c == 0)
                return Found::Match; // a wildcard at the end takes the rest
            if (c == other) {
                if (rules.set == 0) {
                    c = take(pattern, octets); // the escaped character, looked for below
                    if (c == 0)
                        return Found::NoWildcardMatch;
                } else {
                    // A class right after the wildcard: tried at every place in turn.
                    while (*value) {
                        const Found found = compare(pattern - 1, value, rules, other, work);
                        if (found != Found::NoMatch)
                            return found;
                        const unsigned char *const at = value;
                        skipChar(value);
                        octets += value - at;
                        if (!spent())
                            return Found::Stopped;
                    }
                    return Found::NoWildcardMatch;
                }
            }
            if (!spent())
                return Found::Stopped;
            // The rest of the pattern is tried at each place the character after the wildcard stands.
            if (c < 0x80) {
                const char stop[3] = {char(rules.noCase ? asciiUpper(c) : c), char(rules.noCase ? asciiLower(c) : 0), 0};
                for (;;) {
                    const std::size_t skipped = std::strcspn(reinterpret_cast<const char *>(value), stop);
                    value += skipped;
                    if (*value == 0)
                        break;
                    ++value;
                    if (!work.spend(std::int64_t(skipped >> 4)))
                        return Found::Stopped;
                    const Found found = compare(pattern, value, rules, other, work);
                    if (found != Found::NoMatch)
                        return found;
                }
            } else {
                std::uint32_t v;
                while ((v = take(value, octets)) != 0) {
                    if (!spent())
                        return Found::Stopped;
                    if (v != c)
                        continue;
                    const Found found = compare(pattern, value, rules, other, work);
                    if (found != Found::NoMatch)
                        return found;
                }
            }
            return Found::NoWildcardMatch;
        }
        if (c == other) {
            if (rules.set == 0) {
                c = take(pattern, octets); // LIKE's escape: the next character stands for itself
                if (c == 0)
                    return Found::NoMatch;
                escaped = pattern;
            } else {
                // GLOB's class: "[abc]", "[^abc]", ranges "a-z", a "]" first stands for itself.
                const std::uint32_t v = take(value, octets);
                if (v == 0)
                    return Found::NoMatch;
                const unsigned char *const members = pattern;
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
                // The class's bytes, taken once it is read.
                octets += pattern - members;
                if (!spent())
                    return Found::Stopped;
                if (p == 0 || seen == invert)
                    return Found::NoMatch;
                continue;
            }
        }
        const std::uint32_t v = take(value, octets);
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

bool Work::lookAgain()
{
    if (!m_look) {
        m_left = std::numeric_limits<std::int64_t>::max();
        return true;
    }
    if (m_stopped || !m_look(m_owner, kStepsPerLook - m_left)) {
        m_stopped = true;
        m_left = -1;
        return false;
    }
    m_left = kStepsPerLook;
    return true;
}

void patternFunction(sqlite3_context *context, int argc, sqlite3_value **argv, bool glob, Work &work)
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
    if (!pattern || !value)
        return;
    const Found found = compare(pattern, value, rules, escape, work);
    if (found != Found::Stopped)
        sqlite3_result_int(context, found == Found::Match);
}

namespace {

// The steps of one memcmp() of `bytes` bytes (an upper bound: it stops at the first difference); it
// compares about 50 bytes a nanosecond.
std::int64_t memcmpSteps(int bytes)
{
    return 1 + (bytes >> 6);
}

// SQLite's own allocation for a result: SQLITE_TOOBIG past the connection's length limit, as the result error.
void *resultMemory(sqlite3_context *context, sqlite3_int64 bytes)
{
    if (bytes > sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1)) {
        sqlite3_result_error_toobig(context);
        return nullptr;
    }
    void *memory = sqlite3_malloc64(sqlite3_uint64(bytes));
    if (!memory)
        sqlite3_result_error_nomem(context);
    return memory;
}

} // namespace

void instrFunction(sqlite3_context *context, sqlite3_value **argv, Work &work)
{
    const int valueType = sqlite3_value_type(argv[0]);
    const int patternType = sqlite3_value_type(argv[1]);
    if (valueType == SQLITE_NULL || patternType == SQLITE_NULL)
        return;
    int valueBytes = sqlite3_value_bytes(argv[0]);
    const int patternBytes = sqlite3_value_bytes(argv[1]);
    int position = 1;
    if (patternBytes > 0) {
        // Two blobs compare bytes; otherwise both are text and a place is a character (a blob beside a text
        // is read as its bytes, which is the text SQLite makes of it).
        const bool text = valueType != SQLITE_BLOB || patternType != SQLITE_BLOB;
        const auto bytesOf = [](sqlite3_value *v) {
            return static_cast<const unsigned char *>(sqlite3_value_type(v) == SQLITE_BLOB ? sqlite3_value_blob(v)
                                                                                            : sqlite3_value_text(v));
        };
        const unsigned char *value = bytesOf(argv[0]);
        const unsigned char *pattern = bytesOf(argv[1]);
        if (!pattern || (valueBytes > 0 && !value)) {
            sqlite3_result_error_nomem(context);
            return;
        }
        const unsigned char first = pattern[0];
        while (patternBytes <= valueBytes) {
            if (value[0] == first) {
                if (!work.spend(memcmpSteps(patternBytes)))
                    return;
                if (std::memcmp(value, pattern, size_t(patternBytes)) == 0)
                    break;
            }
            ++position;
            do {
                --valueBytes;
                ++value;
            } while (text && valueBytes > 0 && (value[0] & 0xc0) == 0x80);
        }
        if (patternBytes > valueBytes)
            position = 0;
    }
    sqlite3_result_int(context, position);
}

void replaceFunction(sqlite3_context *context, sqlite3_value **argv, Work &work)
{
    const unsigned char *value = sqlite3_value_text(argv[0]);
    if (!value)
        return;
    const int valueBytes = sqlite3_value_bytes(argv[0]);
    const unsigned char *pattern = sqlite3_value_text(argv[1]);
    if (!pattern)
        return;
    if (pattern[0] == 0) {
        sqlite3_result_value(context, argv[0]); // the value itself, of its own type
        return;
    }
    const int patternBytes = sqlite3_value_bytes(argv[1]);
    const unsigned char *by = sqlite3_value_text(argv[2]);
    if (!by)
        return;
    const int byBytes = sqlite3_value_bytes(argv[2]);
    const sqlite3_int64 limit = sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
    sqlite3_int64 room = sqlite3_int64(valueBytes) + 1;
    auto *out = static_cast<unsigned char *>(resultMemory(context, room));
    if (!out)
        return;
    const int last = valueBytes - patternBytes; // the last place a match can begin
    unsigned grown = 0;
    int i = 0;
    sqlite3_int64 j = 0;
    for (; i <= last; ++i) {
        if (value[i] != pattern[0]) {
            out[j++] = value[i];
            continue;
        }
        if (!work.spend(memcmpSteps(patternBytes))) {
            sqlite3_free(out);
            return;
        }
        if (std::memcmp(value + i, pattern, size_t(patternBytes)) != 0) {
            out[j++] = value[i];
            continue;
        }
        if (byBytes > patternBytes) {
            room += byBytes - patternBytes;
            if (room - 1 > limit) {
                sqlite3_result_error_toobig(context);
                sqlite3_free(out);
                return;
            }
            // Grown at the 1st, 2nd, 4th, 8th ... longer replacement, each time by as much again.
            ++grown;
            if ((grown & (grown - 1)) == 0) {
                auto *larger = static_cast<unsigned char *>(
                    sqlite3_realloc64(out, sqlite3_uint64(room + (room - valueBytes - 1))));
                if (!larger) {
                    sqlite3_result_error_nomem(context);
                    sqlite3_free(out);
                    return;
                }
                out = larger;
            }
        }
        std::memcpy(out + j, by, size_t(byBytes));
        j += byBytes;
        i += patternBytes - 1;
    }
    std::memcpy(out + j, value + i, size_t(valueBytes - i));
    j += valueBytes - i;
    out[j] = 0;
    sqlite3_result_text64(context, reinterpret_cast<char *>(out), sqlite3_uint64(j), sqlite3_free, SQLITE_UTF8);
}

void trimFunction(sqlite3_context *context, sqlite3_value **argv, int sides, Work &work)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    const unsigned char *value = sqlite3_value_text(argv[0]);
    if (!value)
        return;
    unsigned bytes = unsigned(sqlite3_value_bytes(argv[0]));
    const unsigned char *set = sqlite3_value_text(argv[1]);
    if (!set)
        return;
    // The set's characters, each by its place and length (the set ends at its first NUL).
    int count = 0;
    for (const unsigned char *z = set; *z; ++count)
        skipChar(z);
    if (count > 0) {
        // One block for both lists, as SQLite allocates it (and refuses it past the length limit).
        void *block = resultMemory(context, sqlite3_int64(count) * sqlite3_int64(sizeof(char *) + sizeof(unsigned)));
        if (!block)
            return;
        const std::unique_ptr<void, decltype(&sqlite3_free)> owned(block, &sqlite3_free);
        auto **chars = static_cast<const unsigned char **>(block);
        auto *lengths = reinterpret_cast<unsigned *>(chars + count);
        int n = 0;
        for (const unsigned char *z = set; *z; ++n) {
            chars[n] = z;
            skipChar(z);
            lengths[n] = unsigned(z - chars[n]);
        }
        if (sides & 1) {
            while (bytes > 0) {
                int k = 0;
                unsigned length = 0;
                std::int64_t steps = 1;
                for (; k < count; ++k) {
                    length = lengths[k];
                    steps += length <= bytes ? memcmpSteps(int(length)) : 1;
                    if (length <= bytes && std::memcmp(value, chars[k], length) == 0)
                        break;
                }
                if (!work.spend(steps))
                    return;
                if (k >= count)
                    break;
                value += length;
                bytes -= length;
            }
        }
        if (sides & 2) {
            while (bytes > 0) {
                int k = 0;
                unsigned length = 0;
                std::int64_t steps = 1;
                for (; k < count; ++k) {
                    length = lengths[k];
                    steps += length <= bytes ? memcmpSteps(int(length)) : 1;
                    if (length <= bytes && std::memcmp(value + bytes - length, chars[k], length) == 0)
                        break;
                }
                if (!work.spend(steps))
                    return;
                if (k >= count)
                    break;
                bytes -= length;
            }
        }
    }
    sqlite3_result_text(context, reinterpret_cast<const char *>(value), int(bytes), SQLITE_TRANSIENT);
}

} // namespace platform::sqlitedetail
