/*
 * Keeps a text in one block of UTF-16 units with an unused gap at the last edit. An edit goes
 * through replace, which widens the range to whole characters, moves the gap there, sizes it, lets
 * it swallow the replaced units and writes the new text at its front. Logical offsets below
 * m_gapStart are also physical ones; from there on the gap length is added, so reads and searches
 * treat the two sides apart. The storage class owns the memory and knows nothing of the gap.
 */
#include "GapBuffer.h"

#include <platform/RuntimeException.h>
#include <platform/numbertext.h>

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

MemoryBlockStorageWide::MemoryBlockStorageWide(int count)
{
    // An empty storage still gets one slot, so realloc is not asked for zero bytes and units() is
    // not null.
    reallocate(size_t(std::max(count, 1)));
    m_size = count;
}

void MemoryBlockStorageWide::reallocate(size_t capacity)
{
    // On failure realloc leaves the old block alone, and m_units still owns it when bad_alloc is
    // thrown. On success the old pointer is already dead, so it is released, not freed, before the
    // new one is stored.
    void *p = std::realloc(m_units.get(), capacity * sizeof(char16_t));
    if (!p)
        throw std::bad_alloc();
    (void)m_units.release();
    m_units.reset(static_cast<char16_t *>(p));
    m_capacity = capacity;
}

void MemoryBlockStorageWide::setSize(int count)
{
    // Growth adds at least half the capacity and reaches at least 4096 slots: from 10000, a
    // request for 10100 allocates 15000. A smaller count just lowers m_size; the memory stays
    // until releaseSpare.
    if (size_t(count) > m_capacity)
        reallocate(std::max({size_t(count), m_capacity + m_capacity / 2, size_t(4096)}));
    m_size = count;
}

QString MemoryBlockStorageWide::StringValue(int offset, int count) const
{
    return QString(reinterpret_cast<const QChar *>(m_units.get() + offset), count);
}

void MemoryBlockStorageWide::setStringValue(int offset, int count, const QString &text)
{
    if (count > 0)
        std::memcpy(m_units.get() + offset, text.utf16(), size_t(count) * sizeof(char16_t));
}

void MemoryBlockStorageWide::Copy(const IBufferStorage &source, int sourceOffset, int destOffset, int count)
{
    if (count > 0)
        std::memmove(m_units.get() + destOffset, source.units() + sourceOffset, size_t(count) * sizeof(char16_t));
}

// With 1000 slots in use and a capacity of 10000 the limit is 6096, so the block shrinks to 1250.
void MemoryBlockStorageWide::releaseSpare()
{
    // Keep amortised growth, but do not hold on to more than twice what the text needs after a large deletion.
    if (m_capacity > 2 * size_t(m_size) + 4096)
        reallocate(std::max(size_t(m_size) + size_t(m_size) / 4, size_t(1)));
}

namespace {

// Two SSE2 registers of eight 16-bit units. blockHas reads this many whatever the range, so its
// callers first check that a full block is left.
constexpr int Block = 16;

// Whether a block holds a or b, tested at once: SSE2 on x86-64, elsewhere a loop without an early exit that
// the compiler may vectorise.
bool blockHas(const char16_t *p, char16_t a, char16_t b)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(lo, va), _mm_cmpeq_epi16(lo, vb)),
                                      _mm_or_si128(_mm_cmpeq_epi16(hi, va), _mm_cmpeq_epi16(hi, vb)));
    return _mm_movemask_epi8(hits) != 0;
#else
    bool any = false;
    for (int j = 0; j < Block; ++j)
        any |= (p[j] == a) | (p[j] == b);
    return any;
#endif
}

// Over p[lo, hi): the index of the last a or b, or -1.
int lastOf(const char16_t *p, int lo, int hi, char16_t a, char16_t b)
{
    int i = hi;
    while (i > lo) {
        // A full block without a hit is skipped; otherwise up to 16 units are walked singly. With
        // lo 0, hi 40 and a hit at 5, units 24..39 and 8..23 are skipped and the walk runs from 7
        // down to 5.
        if (i - lo >= Block && !blockHas(p + i - Block, a, b)) {
            i -= Block;
            continue;
        }
        const int stop = std::max(lo, i - Block);
        for (--i; i >= stop; --i)
            if (p[i] == a || p[i] == b)
                return i;
        i = stop;
    }
    return -1;
}

// Over p[lo, hi): the index of the first a or b, or -1.
int firstOf(const char16_t *p, int lo, int hi, char16_t a, char16_t b)
{
    int i = lo;
    while (i < hi) {
        if (hi - i >= Block && !blockHas(p + i, a, b)) {
            i += Block;
            continue;
        }
        const int stop = std::min(hi, i + Block);
        for (; i < stop; ++i)
            if (p[i] == a || p[i] == b)
                return i;
    }
    return -1;
}

} // namespace

// A virtual call in a constructor runs this class's own getBufferStorage, so an override takes
// effect from setText on.
GapBuffer::GapBuffer() : m_storage(getBufferStorage(0)) {}

int GapBuffer::findLastOf(int end, char16_t a, char16_t b) const
{
    end = std::min(end, Length());
    const char16_t *units = m_storage->units();
    // With the gap in slots 10..41 and end 15, slots 42..46 are searched, and a hit in slot 44 is
    // returned as 12.
    if (end > m_gapStart) {
        // Physical positions after the gap: the logical ones moved by the gap's length.
        const int found = lastOf(units, m_gapEnd, end + GapLength(), a, b);
        if (found >= 0)
            return found - GapLength();
        end = m_gapStart;
    }
    return end > 0 ? lastOf(units, 0, end, a, b) : -1;
}

int GapBuffer::findFirstOf(int from, char16_t a, char16_t b) const
{
    from = std::max(from, 0);
    const int length = Length();
    if (from >= length)
        return -1;
    const char16_t *units = m_storage->units();
    if (from < m_gapStart) {
        const int found = firstOf(units, from, m_gapStart, a, b);
        if (found >= 0)
            return found;
        // No hit before the gap: m_gapStart plus the gap length is m_gapEnd, so the search goes on
        // right behind it.
        from = m_gapStart;
    }
    const int found = firstOf(units, from + GapLength(), length + GapLength(), a, b);
    return found >= 0 ? found - GapLength() : -1;
}

std::unique_ptr<IBufferStorage> GapBuffer::getBufferStorage(int count) const
{
    return std::make_unique<MemoryBlockStorageWide>(count);
}

QString GapBuffer::Stats() const
{
    return QStringLiteral("buffer physical: %1, logical: %2, gap: %3, lastOp \u00B5s: %4")
        .arg(PhysicalSize())
        .arg(Length())
        .arg(GapLength())
        .arg(platform::Str(m_lastOpMicros));
}

void GapBuffer::setGapEnd(int value) { m_gapEnd = std::min(value, m_storage->Size()); }

void GapBuffer::checkBounds(int index) const
{
    if (index < 0 || index > Length()) {
        throw platform::OutOfBoundsException(QStringLiteral("Tried to access the buffer at invalid index.\n"
                                                            "Logic length = %1, index = %2")
                                                 .arg(Length())
                                                 .arg(index));
    }
}

// Carries across the gap just the units between its old and new place: with the gap in slots
// 10..41 and p 4, units 4..9 go to 36..41 and the gap becomes 4..35. A gap of length zero moves no
// text but still needs its new position, because ensureBufferSize opens it there.
void GapBuffer::placeGap(int p)
{
    if ((p == m_gapStart && GapLength() > 0) || m_storage->Size() == 0)
        return;
    if (p < m_gapStart) {
        const int d = m_gapStart - p;
        m_storage->Copy(*m_storage, p, p + GapLength(), d);
        m_gapStart -= d;
        m_gapEnd -= d;
    } else {
        const int d = p - m_gapStart;
        m_storage->Copy(*m_storage, m_gapEnd, m_gapStart, d);
        m_gapStart += d;
        m_gapEnd += d;
    }
}

void GapBuffer::ensureBufferSize(int n)
{
    // A gap below n or MinGap grows to the larger of n and 256; one above GrowGap shrinks to the
    // larger of n and 32. For n 5, a gap of 10 becomes 256, one of 1000 becomes 32 and one of 100
    // stays.
    int delta = 0;
    if (GapLength() < n || GapLength() < MinGap)
        delta = std::max(n, GrowGap) - GapLength();
    else if (GapLength() > GrowGap)
        delta = std::max(n, MinGap) - GapLength();
    if (delta == 0)
        return;
    // Resized in place: the text after the gap moves by delta, the text before it stays. The storage keeps
    // amortised capacity, so growing the gap does not copy the whole text each time.
    const int oldSize = m_storage->Size();
    const int tail = oldSize - m_gapEnd;
    // The order differs on purpose: growing needs the new slots before the tail moves into them,
    // while shrinking must bring the tail down before setSize cuts off the end.
    if (delta > 0) {
        m_storage->setSize(oldSize + delta);
        m_storage->Copy(*m_storage, m_gapEnd, m_gapEnd + delta, tail);
    } else {
        m_storage->Copy(*m_storage, m_gapEnd, m_gapEnd + delta, tail);
        m_storage->setSize(oldSize + delta);
        m_storage->releaseSpare();
    }
    m_gapEnd += delta;
}

GapBuffer::Edit GapBuffer::wholeCharacters(int offset, int length) const
{
    const int len = Length();
    length = std::clamp(length, 0, std::max(0, len - offset));
    // An offset between the halves of a pair steps back, and a non-empty range grows by one to
    // keep its end. With a pair at 1 and 2, (2, 1) becomes (1, 2), while an insertion at 2 becomes
    // one at 1.
    if (offset > 0 && offset < len && QChar::isLowSurrogate(charAt(offset)) && QChar::isHighSurrogate(charAt(offset - 1))) {
        --offset;
        if (length > 0)
            ++length;
    }
    // The same for the end: with that pair, (0, 2) would cut it and becomes (0, 3).
    const int end = offset + length;
    if (length > 0 && end > 0 && end < len && QChar::isLowSurrogate(charAt(end)) && QChar::isHighSurrogate(charAt(end - 1)))
        ++length;
    return {offset, length};
}

GapBuffer::Edit GapBuffer::replace(int offset, int length, const QString &text)
{
    checkBounds(offset);
    const Edit edit = wholeCharacters(offset, length);
    const int count = int(text.size());
    placeGap(edit.offset);
    // Runs before the gap takes in the old text, so a failed allocation leaves the text as it was.
    ensureBufferSize(count);
    setGapEnd(m_gapEnd + edit.length);
    m_storage->setStringValue(edit.offset, count, text);
    m_gapStart += count;
    return edit;
}

bool GapBuffer::remove(int offset, int length)
{
    // Answers a bad offset with false, where replace would throw. The result is also true when the
    // clamp leaves nothing to remove, as at offset Length.
    if (offset < 0 || offset > Length() || Length() == 0)
        return false;
    replace(offset, length, QString());
    return true;
}

QString GapBuffer::getText(int offset, int length) const
{
    if (length <= 0 || Length() == 0)
        return {};
    checkBounds(offset);
    length = std::min(length, Length() - offset);
    if (length <= 0)
        return {};
    if (offset + length <= m_gapStart)
        return m_storage->StringValue(offset, length);
    if (m_gapStart <= offset)
        return m_storage->StringValue(offset + GapLength(), length);
    // The range spans the gap: one copy of each side into the result.
    QString result(length, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(result.data());
    // With the gap in slots 10..41, offset 8 and length 5, two units come from slot 8 and three
    // from slot 42.
    const int before = m_gapStart - offset;
    std::memcpy(out, m_storage->units() + offset, size_t(before) * sizeof(char16_t));
    std::memcpy(out + before, m_storage->units() + m_gapEnd, size_t(length - before) * sizeof(char16_t));
    return result;
}

QString GapBuffer::getTextAppending(int offset, int length, char16_t last) const
{
    if (length > 0 && Length() > 0) {
        checkBounds(offset);
        length = std::max(0, std::min(length, Length() - offset));
    } else {
        length = 0;
    }
    QString result(length + 1, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(result.data());
    // Clamped to 0 when the range starts behind the gap and to length when it ends before it, so
    // one of the two copies may drop out.
    const int before = std::clamp(m_gapStart - offset, 0, length);
    if (before > 0)
        std::memcpy(out, m_storage->units() + offset, size_t(before) * sizeof(char16_t));
    if (length > before)
        std::memcpy(out + before, m_storage->units() + offset + before + GapLength(),
                    size_t(length - before) * sizeof(char16_t));
    out[length] = last;
    return result;
}

void GapBuffer::setText(const QString &text)
{
    const int l = int(text.size());
    m_storage = getBufferStorage(l);
    m_storage->setStringValue(0, l, text);
    // The gap starts with length zero in the middle of the text; the first replace opens a real
    // one.
    m_gapStart = l / 2;
    m_gapEnd = l / 2;
}
