#pragma once

// LIKE, GLOB, instr(), replace() and the trims as SQLite's own functions compute them, for the checked
// stand-ins that replace them on each connection (SQLiteDatabase.cpp); not for other folders.

#include <sqlite3.h>

#include <cstdint>
#include <limits>

namespace platform::sqlitedetail {

// The work of one call, counted as it is done in steps of about a nanosecond: one for each pattern character
// compared and one more for each byte of a character longer than one byte (SQLite reads a lead byte with every
// continuation byte after it), one for each character of a set tried, one for each 16 bytes that strcspn()
// passes and each 64 that memcmp() compares. Every
// kStepsPerLook steps (some tens of microseconds) the owner is asked whether the call may go on; once told
// no, the call stops at once without a result and the caller fails it. A default Work never stops.
class Work
{
public:
    static constexpr std::int64_t kStepsPerLook = 1 << 16;
    // steps: done since the last look. false: stop.
    using Look = bool (*)(void *owner, std::int64_t steps);

    Work() = default;
    Work(Look look, void *owner) : m_look(look), m_owner(owner), m_left(kStepsPerLook) {}

    // false once the call must stop.
    bool spend(std::int64_t steps)
    {
        m_left -= steps;
        return m_left >= 0 || lookAgain();
    }
    bool stopped() const { return m_stopped; }
    // Steps done since the last look (the owner was not told of them).
    std::int64_t unlooked() const { return m_look && !m_stopped ? kStepsPerLook - m_left : 0; }

private:
    bool lookAgain();

    Look m_look = nullptr;
    void *m_owner = nullptr;
    std::int64_t m_left = std::numeric_limits<std::int64_t>::max();
    bool m_stopped = false;
};

// like(pattern, value[, escape]) or glob(pattern, value) with SQLite's results and errors: NULL when an
// argument is NULL, ASCII-only case folding for LIKE, UTF-8 read as SQLite reads it (malformed text
// too), "LIKE or GLOB pattern too complex" past the connection's pattern limit, "ESCAPE expression must
// be a single character", and blobs as the linked SQLite was built to treat them.
void patternFunction(sqlite3_context *context, int argc, sqlite3_value **argv, bool glob, Work &work);
// instr(value, pattern): characters before the first place plus one (bytes for two blobs), 0 if none.
void instrFunction(sqlite3_context *context, sqlite3_value **argv, Work &work);
// replace(value, pattern, by), SQLite's "string or blob too big" past the length limit included.
void replaceFunction(sqlite3_context *context, sqlite3_value **argv, Work &work);
// trim(value, characters) (sides 3), ltrim (1), rtrim (2).
void trimFunction(sqlite3_context *context, sqlite3_value **argv, int sides, Work &work);

} // namespace platform::sqlitedetail
