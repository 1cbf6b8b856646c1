/*
 * Runs regular expressions through PCRE2 at two code-unit widths, bytes for QByteArray targets and
 * UTF-16 for QString targets. Search() stores its target in the Impl; run() then has the engine of
 * that width bring its compiled pattern up to date, matches, and copies the group offsets into a
 * RegExMatch that keeps the target alive. Replace() repeats run() and joins the untouched
 * stretches with expanded replacements. The setters only store values, so a changed pattern is not
 * compiled until a search or CaptureCount() needs it. SearchView skips the match object and leaves
 * its groups in the UTF-16 engine's match data, so they last only until that engine runs again.
 */
#include "RegEx.h"

#include "RuntimeException.h"

// Width 0 makes the header declare no unsuffixed names, so each call must say _8 or _16. It has to
// be defined before the include.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// The PCRE2 entry points of one code-unit width, so that the engine below is written once.
template <int Width>
struct Pcre;

// The overloads of free() let one Deleter release every PCRE2 object of this width. Only this
// width has message(): PCRE2 error codes are the same for both, so the 16-bit engine takes its
// texts from here too.
template <>
struct Pcre<8>
{
    using Code = pcre2_code_8;
    using MatchData = pcre2_match_data_8;
    using MatchContext = pcre2_match_context_8;
    using CompileContext = pcre2_compile_context_8;
    using JitStack = pcre2_jit_stack_8;
    using Unit = PCRE2_UCHAR8;
    static Code *compile(const Unit *p, size_t n, uint32_t o, int *e, PCRE2_SIZE *eo, CompileContext *c) { return pcre2_compile_8(p, n, o, e, eo, c); }
    static void free(Code *c) { pcre2_code_free_8(c); }
    static int jitCompile(Code *c) { return pcre2_jit_compile_8(c, PCRE2_JIT_COMPLETE); }
    // Sized from the pattern, so the offset vector has room for every group; match data must
    // therefore be made anew whenever the code is.
    static MatchData *matchData(Code *c) { return pcre2_match_data_create_from_pattern_8(c, nullptr); }
    static void free(MatchData *m) { pcre2_match_data_free_8(m); }
    static MatchContext *matchContext() { return pcre2_match_context_create_8(nullptr); }
    static void free(MatchContext *m) { pcre2_match_context_free_8(m); }
    static CompileContext *compileContext() { return pcre2_compile_context_create_8(nullptr); }
    static void free(CompileContext *c) { pcre2_compile_context_free_8(c); }
    static void setNewline(CompileContext *c) { pcre2_set_newline_8(c, PCRE2_NEWLINE_ANYCRLF); }
    static JitStack *jitStack(size_t lo, size_t hi) { return pcre2_jit_stack_create_8(lo, hi, nullptr); }
    static void free(JitStack *s) { pcre2_jit_stack_free_8(s); }
    // With a null callback PCRE2 takes the last argument as the stack itself.
    static void assign(MatchContext *m, JitStack *s) { pcre2_jit_stack_assign_8(m, nullptr, s); }
    static void limits(MatchContext *m, uint32_t match, uint32_t depth, uint32_t heapKiB)
    {
        pcre2_set_match_limit_8(m, match);
        pcre2_set_depth_limit_8(m, depth);
        pcre2_set_heap_limit_8(m, heapKiB);
    }
    static int match(Code *c, const Unit *s, size_t n, size_t start, uint32_t o, MatchData *md, MatchContext *mc) { return pcre2_match_8(c, s, n, start, o, md, mc); }
    static PCRE2_SIZE *ovector(MatchData *m) { return pcre2_get_ovector_pointer_8(m); }
    static uint32_t captureCount(Code *c)
    {
        uint32_t n = 0;
        pcre2_pattern_info_8(c, PCRE2_INFO_CAPTURECOUNT, &n);
        return n;
    }
    static QString message(int code)
    {
        PCRE2_UCHAR8 buffer[256];
        // A negative result means that there is no text for the code, or that it did not fit; the
        // bare number is reported instead.
        const int n = pcre2_get_error_message_8(code, buffer, sizeof buffer);
        return n < 0 ? QStringLiteral("PCRE2 error %1").arg(code) : QString::fromUtf8(reinterpret_cast<const char *>(buffer), n);
    }
};

// Must stay in step with Pcre<8>, since Engine and run() call both through the same names. Lengths
// and offsets here count UTF-16 units, not bytes.
template <>
struct Pcre<16>
{
    using Code = pcre2_code_16;
    using MatchData = pcre2_match_data_16;
    using MatchContext = pcre2_match_context_16;
    using CompileContext = pcre2_compile_context_16;
    using JitStack = pcre2_jit_stack_16;
    using Unit = PCRE2_UCHAR16;
    static Code *compile(const Unit *p, size_t n, uint32_t o, int *e, PCRE2_SIZE *eo, CompileContext *c) { return pcre2_compile_16(p, n, o, e, eo, c); }
    static void free(Code *c) { pcre2_code_free_16(c); }
    static int jitCompile(Code *c) { return pcre2_jit_compile_16(c, PCRE2_JIT_COMPLETE); }
    static MatchData *matchData(Code *c) { return pcre2_match_data_create_from_pattern_16(c, nullptr); }
    static void free(MatchData *m) { pcre2_match_data_free_16(m); }
    static MatchContext *matchContext() { return pcre2_match_context_create_16(nullptr); }
    static void free(MatchContext *m) { pcre2_match_context_free_16(m); }
    static CompileContext *compileContext() { return pcre2_compile_context_create_16(nullptr); }
    static void free(CompileContext *c) { pcre2_compile_context_free_16(c); }
    static void setNewline(CompileContext *c) { pcre2_set_newline_16(c, PCRE2_NEWLINE_ANYCRLF); }
    static JitStack *jitStack(size_t lo, size_t hi) { return pcre2_jit_stack_create_16(lo, hi, nullptr); }
    static void free(JitStack *s) { pcre2_jit_stack_free_16(s); }
    static void assign(MatchContext *m, JitStack *s) { pcre2_jit_stack_assign_16(m, nullptr, s); }
    static void limits(MatchContext *m, uint32_t match, uint32_t depth, uint32_t heapKiB)
    {
        pcre2_set_match_limit_16(m, match);
        pcre2_set_depth_limit_16(m, depth);
        pcre2_set_heap_limit_16(m, heapKiB);
    }
    static int match(Code *c, const Unit *s, size_t n, size_t start, uint32_t o, MatchData *md, MatchContext *mc) { return pcre2_match_16(c, s, n, start, o, md, mc); }
    static PCRE2_SIZE *ovector(MatchData *m) { return pcre2_get_ovector_pointer_16(m); }
    static uint32_t captureCount(Code *c)
    {
        uint32_t n = 0;
        pcre2_pattern_info_16(c, PCRE2_INFO_CAPTURECOUNT, &n);
        return n;
    }
};

template <int Width>
struct Deleter
{
    // The pointer type picks the matching free() overload. unique_ptr does not call its deleter
    // for null, so a failed create needs no special case.
    template <typename T>
    void operator()(T *p) const { Pcre<Width>::free(p); }
};

template <int Width, typename T>
using Owned = std::unique_ptr<T, Deleter<Width>>;

// PCRE2 takes this limit in KiB, so the product means 256 MiB.
constexpr uint32_t HeapLimitKiB = 256 * 1024;
constexpr size_t JitStackStart = 32 * 1024;
// The JIT stack grows on demand from JitStackStart to this size; a match that needs more ends with
// an error, which the searches throw.
constexpr size_t JitStackMax = 16 * 1024 * 1024;

// One compiled form of the pattern for one code-unit width.
template <int Width>
struct Engine
{
    using P = Pcre<Width>;
    Owned<Width, typename P::Code> code;
    Owned<Width, typename P::MatchData> matchData;
    Owned<Width, typename P::MatchContext> matchContext;
    // The match context only points to this stack, so the stack must live as long as matches use
    // the context.
    Owned<Width, typename P::JitStack> jitStack;
    // Together with options this is the cache key: prepare() compiles again only when one of them
    // differs.
    QString pattern;        // what code was compiled from
    RegExOptions options;   // ... and with
    // The limits last given to matchContext, kept to notice a change.
    quint32 matchLimit = 0;
    quint32 depthLimit = 0;

    void prepare(const QString &newPattern, const RegExOptions &newOptions, quint32 newMatchLimit, quint32 newDepthLimit);
};

// Greedy, CaseSensitive and TreatTargetAsOneLine are inverted: PCRE2 has flags for their
// opposites. Default options thus give CASELESS and MULTILINE. UNGREEDY swaps the quantifiers, so
// that "a*" is lazy and "a*?" greedy.
uint32_t compileFlags(const RegExOptions &o)
{
    uint32_t flags = 0;
    if (!o.CaseSensitive)
        flags |= PCRE2_CASELESS;
    if (o.DotMatchAll)
        flags |= PCRE2_DOTALL;
    if (!o.Greedy)
        flags |= PCRE2_UNGREEDY;
    if (!o.TreatTargetAsOneLine)
        flags |= PCRE2_MULTILINE;
    return flags;
}

// Brings the engine in line with the current settings; call it before using code or matchData. It
// returns at once when nothing relevant changed, and throws RegExException when the pattern does
// not compile.
template <int Width>
void Engine<Width>::prepare(const QString &newPattern, const RegExOptions &newOptions, quint32 newMatchLimit, quint32 newDepthLimit)
{
    // The Utf8 option matters only to the byte engine; ignore it here so toggling it does not
    // recompile the QString form.
    RegExOptions relevant = newOptions;
    // This option and MatchEmpty do not affect compilation: one steers the replace loop, the other
    // becomes a flag of each match. Fixing both to one value keeps a toggle from forcing a
    // recompile.
    relevant.ReplaceAllMatches = false;
    relevant.MatchEmpty = true;
    if constexpr (Width == 16)
        relevant.Utf8 = true;
    if (code && pattern == newPattern && options == relevant) {
        // Limits belong to the match context, not to the code, so new ones apply without compiling
        // again.
        if (matchLimit != newMatchLimit || depthLimit != newDepthLimit) {
            P::limits(matchContext.get(), newMatchLimit, newDepthLimit, HeapLimitKiB);
            matchLimit = newMatchLimit;
            depthLimit = newDepthLimit;
        }
        return;
    }
    // Dropped before compiling: if the new pattern throws, code stays null and the next call
    // cannot take the shortcut above with a stale pattern.
    code.reset();
    matchData.reset();

    uint32_t flags = compileFlags(relevant);
    // Declared out here because units points into it until the compile call is done.
    QByteArray bytes;
    const typename P::Unit *units = nullptr;
    size_t length = 0;
    if constexpr (Width == 8) {
        if (relevant.Utf8) {
            flags |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
            bytes = newPattern.toUtf8();
        } else {
            bytes = newPattern.toLatin1();
        }
        units = reinterpret_cast<const typename P::Unit *>(bytes.constData());
        length = size_t(bytes.size());
    } else {
        // A surrogate pair counts as one character for "." yet still takes two units in every
        // offset. A lone surrogate in the target does not make the search fail.
        flags |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
        units = reinterpret_cast<const typename P::Unit *>(newPattern.utf16());
        length = size_t(newPattern.size());
    }

    Owned<Width, typename P::CompileContext> context(P::compileContext());
    // Must be set before compiling, as it decides where "^", "$" and "." see a line end.
    P::setNewline(context.get());
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    code.reset(P::compile(units, length, flags, &error, &errorOffset, context.get()));
    if (!code) {
        throw RegExException(QStringLiteral("Invalid regular expression at offset %1: %2")
                                 .arg(errorOffset)
                                 .arg(Pcre<8>::message(error)),
                             error);
    }
    P::jitCompile(code.get()); // falls back to the interpreter where JIT is unavailable
    matchData.reset(P::matchData(code.get()));
    // The context and the JIT stack do not depend on the pattern, so they are made once and
    // outlive recompiles.
    if (!matchContext) {
        matchContext.reset(P::matchContext());
        jitStack.reset(P::jitStack(JitStackStart, JitStackMax));
        if (jitStack)
            P::assign(matchContext.get(), jitStack.get());
    }
    P::limits(matchContext.get(), newMatchLimit, newDepthLimit, HeapLimitKiB);
    matchLimit = newMatchLimit;
    depthLimit = newDepthLimit;
    // The key is recorded last, when nothing can throw any more, so it always describes the code
    // in place.
    pattern = newPattern;
    options = relevant;
}

// Expands \0..\9, $0..$9 and "\\" of a replacement pattern from the groups of one match.
template <typename Text, typename Group, typename Convert>
Text expand(const QString &replacement, const Group &group, const Convert &convert)
{
    // Plain text gathers in literal and goes through convert when a group reference or the end is
    // reached, while group text is appended as it is. With group 1 = "X", "a$1b" adds "a", then
    // "X", then "b". Only one digit is read: "$12" is group 1 followed by "2".
    Text result;
    QString literal;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        // Guards the look at i + 1; a lone "\\" or "$" at the end stays literal.
        const bool hasNext = i + 1 < replacement.size();
        // isDigit() also accepts digits of other scripts; the test below 128 keeps the subtraction
        // within 0..9.
        if ((c == u'\\' || c == u'$') && hasNext && replacement.at(i + 1).isDigit()
            && replacement.at(i + 1).unicode() < 128) {
            result += convert(literal);
            literal.clear();
            result += group(replacement.at(i + 1).unicode() - u'0');
            ++i;
        } else if (c == u'\\' && hasNext && replacement.at(i + 1) == u'\\') {
            // Both backslashes are used up here, so two backslashes followed by 1 give the text
            // "\1", not group 1.
            literal += u'\\';
            ++i;
        } else {
            literal += c;
        }
    }
    result += convert(literal);
    return result;
}

} // namespace

struct RegEx::Impl
{
    QString pattern;
    QString replacement;
    RegExOptions options;
    int startPosition = 0;
    quint32 matchLimit = DefaultMatchLimit;
    quint32 depthLimit = DefaultDepthLimit;
    int lastError = 0;

    Engine<8> engine8;
    Engine<16> engine16;

    // The last target, for Search() without one.
    bool lastIsBytes = false;
    // Only one of lastBytes and lastText holds the target, as lastIsBytes tells; each Search()
    // with a target clears the other.
    QByteArray lastBytes;
    QString lastText;
    // Compared with startPosition by Search() to avoid finding the same empty match again.
    qsizetype lastEmptyAt = -1; // where the last match was empty, else -1
    int viewGroups = 0;         // groups reported by the last SearchView (0: no match)

    template <int Width>
    RegExMatch run(qsizetype start, bool skipEmptyAtStart);
};

// The common path of all searches that return a RegExMatch. No match gives the null match and
// leaves startPosition alone; a PCRE2 error throws.
template <int Width>
RegExMatch RegEx::Impl::run(qsizetype start, bool skipEmptyAtStart)
{
    using P = Pcre<Width>;
    // The engines have different types, so the choice is made at compile time; the explicit return
    // type makes the lambda yield a reference, not a copy.
    Engine<Width> &engine = [this]() -> Engine<Width> & {
        if constexpr (Width == 8)
            return engine8;
        else
            return engine16;
    }();
    engine.prepare(pattern, options, matchLimit, depthLimit);
    lastError = 0;

    RegExMatch m;
    const typename P::Unit *subject = nullptr;
    size_t length = 0;
    if constexpr (Width == 8) {
        m.m_isBytes = true;
        m.m_utf8 = options.Utf8;
        m.m_bytes = lastBytes;
        // Points into the match's own copy, so the offsets and the text they refer to stay
        // together.
        subject = reinterpret_cast<const typename P::Unit *>(m.m_bytes.constData());
        length = size_t(m.m_bytes.size());
    } else {
        m.m_text = lastText;
        subject = reinterpret_cast<const typename P::Unit *>(m.m_text.utf16());
        length = size_t(m.m_text.size());
    }
    if (start < 0)
        start = 0;
    // A start equal to the length is allowed, since "$" or an empty pattern can match there.
    // Beyond it PCRE2 would report a bad offset, which would surface as an exception instead of no
    // match.
    if (size_t(start) > length)
        return {};

    uint32_t flags = 0;
    if (!options.MatchEmpty)
        flags |= PCRE2_NOTEMPTY;
    // NOTEMPTY_ATSTART rules out an empty match at the start offset only; NOTEMPTY above rules it
    // out everywhere.
    if (skipEmptyAtStart)
        flags |= PCRE2_NOTEMPTY_ATSTART;
    const int rc = P::match(engine.code.get(), subject, length, size_t(start), flags, engine.matchData.get(),
                            engine.matchContext.get());
    if (rc == PCRE2_ERROR_NOMATCH)
        return {};
    if (rc < 0) {
        // Stored before throwing so that LastErrorCode() can still tell the cause afterwards.
        lastError = rc;
        throw RegExException(QStringLiteral("Regular expression search failed: %1").arg(Pcre<8>::message(rc)), rc);
    }
    const PCRE2_SIZE *ov = P::ovector(engine.matchData.get());
    const uint32_t groups = P::captureCount(engine.code.get()) + 1;
    m.m_offsets.reserve(groups * 2);
    // rc is one more than the highest group that took part. For "(a)|(b)" on "a", rc is 2 but
    // groups is 3, so group 2 gets -1, -1. SubExpressionCount() therefore depends on the pattern
    // alone, not on which branch matched.
    for (uint32_t g = 0; g < groups; ++g) {
        const bool set = g < uint32_t(rc) && ov[2 * g] != PCRE2_UNSET;
        m.m_offsets.push_back(set ? qsizetype(ov[2 * g]) : -1);
        m.m_offsets.push_back(set ? qsizetype(ov[2 * g + 1]) : -1);
    }
    startPosition = int(ov[1]);
    lastEmptyAt = ov[0] == ov[1] ? qsizetype(ov[1]) : -1;
    return m;
}

RegEx::RegEx()
    : d(std::make_unique<Impl>())
{
}

RegEx::RegEx(const QString &pattern)
    : RegEx()
{
    d->pattern = pattern;
}

// The destructor and the moves are defined here because unique_ptr needs the complete Impl.
RegEx::~RegEx() = default;
// A moved-from object has a null d; it may only be destroyed or assigned to.
RegEx::RegEx(RegEx &&) noexcept = default;
RegEx &RegEx::operator=(RegEx &&) noexcept = default;

QString RegEx::SearchPattern() const { return d->pattern; }
void RegEx::SetSearchPattern(const QString &pattern) { d->pattern = pattern; }
QString RegEx::ReplacementPattern() const { return d->replacement; }
void RegEx::SetReplacementPattern(const QString &pattern) { d->replacement = pattern; }
RegExOptions &RegEx::Options() { return d->options; }
const RegExOptions &RegEx::Options() const { return d->options; }
int RegEx::SearchStartPosition() const { return d->startPosition; }

void RegEx::SetSearchStartPosition(int position)
{
    d->startPosition = position;
    // An explicit position is a fresh start: an empty match right there counts again.
    d->lastEmptyAt = -1;
}

// Uses the 16-bit engine directly, without storing the subject, so a later Search() without a
// target does not continue on it.
bool RegEx::SearchView(QStringView subject, int startPos)
{
    using P = Pcre<16>;
    Engine<16> &engine = d->engine16;
    engine.prepare(d->pattern, d->options, d->matchLimit, d->depthLimit);
    d->lastError = 0;
    // Zeroed before the range test and the match, so that after a miss or a limit error GroupStart
    // and GroupLength give -1.
    d->viewGroups = 0;
    // A null view has no data to point to; this gives PCRE2 a valid address with length 0, so an
    // empty subject can still match.
    static const char16_t empty = 0;
    const auto *units = subject.isNull() ? &empty : subject.utf16();
    startPos = std::max(startPos, 0);
    if (startPos > subject.size())
        return false;
    const uint32_t flags = d->options.MatchEmpty ? 0 : PCRE2_NOTEMPTY;
    const int rc = P::match(engine.code.get(), reinterpret_cast<const P::Unit *>(units), size_t(subject.size()),
                            size_t(startPos), flags, engine.matchData.get(), engine.matchContext.get());
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    if (rc < 0) {
        d->lastError = rc;
        throw RegExException(QStringLiteral("Regular expression search failed: %1").arg(Pcre<8>::message(rc)), rc);
    }
    d->viewGroups = rc;
    const PCRE2_SIZE *ov = P::ovector(engine.matchData.get());
    d->startPosition = int(ov[1]);
    // No empty match is skipped here. A caller looping over a subject must itself step forward
    // when GroupLength(0) is 0, or it finds the same match again.
    d->lastEmptyAt = -1;
    return true;
}

int RegEx::GroupStart(int group) const
{
    if (group < 0 || group >= d->viewGroups)
        return -1;
    const PCRE2_SIZE *ov = Pcre<16>::ovector(d->engine16.matchData.get());
    // A group below viewGroups can still be unset: "(a)|(b)" on "b" reports three groups, of which
    // group 1 took no part.
    return ov[2 * group] == PCRE2_UNSET ? -1 : int(ov[2 * group]);
}

int RegEx::GroupLength(int group) const
{
    if (group < 0 || group >= d->viewGroups)
        return -1;
    const PCRE2_SIZE *ov = Pcre<16>::ovector(d->engine16.matchData.get());
    // Unset gives -1 and an empty group 0, whereas RegExMatch::SubExpressionLength gives 0 for
    // both.
    return ov[2 * group] == PCRE2_UNSET ? -1 : int(ov[2 * group + 1] - ov[2 * group]);
}

int RegEx::CheckPattern(const QString &pattern, const RegExOptions &options)
{
    RegExOptions relevant = options;
    relevant.Utf8 = true;
    // Flags and newline setting must match those of prepare() for the 16-bit engine, or a pattern
    // could pass here and behave differently in a search.
    const uint32_t flags = compileFlags(relevant) | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    Owned<16, Pcre<16>::CompileContext> context(Pcre<16>::compileContext());
    Pcre<16>::setNewline(context.get());
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    Owned<16, Pcre<16>::Code> code(Pcre<16>::compile(reinterpret_cast<const Pcre<16>::Unit *>(pattern.utf16()),
                                                     size_t(pattern.size()), flags, &error, &errorOffset, context.get()));
    if (!code) {
        throw RegExException(QStringLiteral("Invalid regular expression at offset %1: %2").arg(errorOffset).arg(Pcre<8>::message(error)),
                             error);
    }
    return int(Pcre<16>::captureCount(code.get()));
}

int RegEx::CaptureCount()
{
    // Going through prepare() keeps the compiled code for the next QString search.
    d->engine16.prepare(d->pattern, d->options, d->matchLimit, d->depthLimit);
    return int(Pcre<16>::captureCount(d->engine16.code.get()));
}

int RegEx::LastErrorCode() const { return d->lastError; }

QString RegEx::LastErrorMessage() const
{
    return d->lastError == 0 ? QString() : Pcre<8>::message(d->lastError);
}

// Takes effect at the next prepare(), without a recompile.
void RegEx::SetMatchLimit(quint32 limit) { d->matchLimit = limit; }
void RegEx::SetDepthLimit(quint32 limit) { d->depthLimit = limit; }

RegExMatch RegEx::Search(const QString &target, int startPos)
{
    d->lastIsBytes = false;
    d->lastText = target;
    d->lastBytes.clear();
    // The position belongs to the previous target; the first search on a new one may match empty
    // anywhere.
    d->lastEmptyAt = -1;
    return d->run<16>(startPos, false);
}

RegExMatch RegEx::Search(const QByteArray &target, int startPos)
{
    d->lastIsBytes = true;
    d->lastBytes = target;
    d->lastText.clear();
    d->lastEmptyAt = -1;
    return d->run<8>(startPos, false);
}

RegExMatch RegEx::Search()
{
    // With "x*" on "ab" the first match is empty at 0 and leaves both values at 0. Skipping an
    // empty match there makes the next call find the one at 1 instead of repeating itself.
    const bool skip = d->lastEmptyAt >= 0 && d->lastEmptyAt == d->startPosition;
    return d->lastIsBytes ? d->run<8>(d->startPosition, skip) : d->run<16>(d->startPosition, skip);
}

QString RegEx::Replace(const QString &target, int startPos)
{
    // Each successful run() moves startPosition; it is put back on return, so Replace() does not
    // disturb a search position the caller had set.
    const int savedStart = d->startPosition;
    // Also stores the target, on which the run() calls in the loop continue. With a start past the
    // end there is no match and the target comes back unchanged.
    RegExMatch m = Search(target, startPos);
    QString result;
    qsizetype copied = 0;
    while (m) {
        // \K can put a match's start after its end, or before the previous match's end.
        const qsizetype end = m.m_offsets[1];
        const qsizetype begin = std::clamp(m.m_offsets[0], copied, end);
        result += QStringView(target).mid(copied, begin - copied);
        result += m.Replace(d->replacement);
        copied = end;
        if (!d->options.ReplaceAllMatches)
            break;
        // An empty match must not be found twice at one place. With "x*" replaced by "-" in "ab",
        // the empty matches at 0, 1 and 2 give "-a-b-", and then the loop ends.
        m = d->run<16>(end, begin == end);
    }
    result += QStringView(target).mid(copied);
    d->startPosition = savedStart;
    return result;
}

QByteArray RegEx::Replace(const QByteArray &target, int startPos)
{
    const int savedStart = d->startPosition;
    const bool utf8 = d->options.Utf8;
    // Literal replacement text gets the target's encoding, while groups are inserted as raw bytes,
    // so nothing in them is re-encoded.
    const auto convert = [utf8](const QString &s) { return utf8 ? s.toUtf8() : s.toLatin1(); };
    RegExMatch m = Search(target, startPos);
    QByteArray result;
    qsizetype copied = 0;
    while (m) {
        const qsizetype end = m.m_offsets[1];
        const qsizetype begin = std::clamp(m.m_offsets[0], copied, end);
        // sliced() demands a range inside the target; the clamp above guarantees it, as copied
        // never exceeds begin.
        result += QByteArrayView(target).sliced(copied, begin - copied);
        // A reference to a group the pattern does not have expands to nothing; without the test,
        // check() would throw.
        result += expand<QByteArray>(
            d->replacement,
            [&m](int g) { return g < m.SubExpressionCount() ? m.SubExpressionBytes(g) : QByteArray(); },
            convert);
        copied = end;
        if (!d->options.ReplaceAllMatches)
            break;
        m = d->run<8>(end, begin == end);
    }
    result += QByteArrayView(target).sliced(copied);
    d->startPosition = savedStart;
    return result;
}

QString RegEx::Escape(const QString &text)
{
    QString result;
    // Room for the common worst case, in which every character gains a backslash.
    result.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c.unicode() == 0) {
            // Letters and digits must stay bare, because a backslash would give them a meaning, as
            // in \d or \1. So "a.b_1" becomes "a\.b_1".
            result += QStringLiteral("\\x00");
        } else if (c.unicode() < 128 && !c.isLetterOrNumber() && !c.isSpace() && c != u'_') {
            // Escaping any ASCII punctuation is safe in PCRE2: it always stands for itself.
            result += u'\\';
            result += c;
        } else {
            result += c;
        }
    }
    return result;
}

void RegExMatch::check(int index) const
{
    // The null match has count 0, so every index throws on it.
    if (index < 0 || index >= SubExpressionCount())
        throw OutOfBoundsException(QStringLiteral("Subexpression %1 out of range (count %2)").arg(index).arg(SubExpressionCount()));
}

QByteArray RegExMatch::SubExpressionBytes(int index) const
{
    check(index);
    const qsizetype begin = m_offsets[size_t(2 * index)];
    const qsizetype end = m_offsets[size_t(2 * index + 1)];
    // The start is negative for an unset group; \K can leave the end before the start. Both give
    // an empty result.
    if (begin < 0 || end < begin)
        return QByteArray();
    // A text target is cut in UTF-16 units and then encoded, so the byte count can differ from
    // SubExpressionLength(): "é" has length 1 but gives two bytes.
    return m_isBytes ? m_bytes.mid(begin, end - begin) : m_text.mid(begin, end - begin).toUtf8();
}

QString RegExMatch::SubExpressionString(int index) const
{
    check(index);
    const qsizetype begin = m_offsets[size_t(2 * index)];
    const qsizetype end = m_offsets[size_t(2 * index + 1)];
    if (begin < 0 || end < begin)
        return QString();
    if (!m_isBytes)
        return m_text.mid(begin, end - begin);
    const QByteArrayView bytes = QByteArrayView(m_bytes).sliced(begin, end - begin);
    // Decodes with the Utf8 setting in force at the search, not the current one of the RegEx.
    return m_utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

int RegExMatch::SubExpressionStartB(int index) const
{
    check(index);
    return int(m_offsets[size_t(2 * index)]);
}

int RegExMatch::SubExpressionLength(int index) const
{
    check(index);
    const qsizetype begin = m_offsets[size_t(2 * index)];
    const qsizetype end = m_offsets[size_t(2 * index + 1)];
    // Callers that must tell an unset group from an empty one should look at
    // SubExpressionStartB(), which is -1 only for the former.
    return begin < 0 || end < begin ? 0 : int(end - begin);
}

QString RegExMatch::Replace(const QString &replacementPattern) const
{
    return expand<QString>(
        replacementPattern,
        [this](int g) { return g < SubExpressionCount() ? SubExpressionString(g) : QString(); },
        [](const QString &s) { return s; });
}

} // namespace platform
