#pragma once

#include <QString>

#include <cstdlib>
#include <memory>

// The slots behind a GapBuffer. A character is one UTF-16 code unit, as everywhere in the editor.
class IBufferStorage
{
public:
    virtual ~IBufferStorage() = default;
    virtual int Size() const = 0;
    // Keeps the leading slots; new ones are unspecified. (Not named "slots": Qt defines that word away.)
    virtual void setSize(int count) = 0;
    virtual QString StringValue(int offset, int count) const = 0;
    // Writes the first count characters of text from slot offset.
    virtual void setStringValue(int offset, int count, const QString &text) = 0;
    // count slots of source from sourceOffset to destOffset; source may be this storage (ranges may overlap).
    virtual void Copy(const IBufferStorage &source, int sourceOffset, int destOffset, int count) = 0;
    // The whole character code of the slot.
    virtual int ByteAt(int index) const = 0;
    virtual const char16_t *units() const = 0;
    // Gives back memory that a shrink no longer needs.
    virtual void releaseSpare() = 0;
};

// The slots in one malloc block, grown and shrunk with realloc: for a large text the C library remaps the
// pages instead of copying them, so growing the gap costs no copy of the whole text.
class MemoryBlockStorageWide final : public IBufferStorage
{
public:
    explicit MemoryBlockStorageWide(int count = 0);

    int Size() const override { return m_size; }
    void setSize(int count) override;
    QString StringValue(int offset, int count) const override;
    void setStringValue(int offset, int count, const QString &text) override;
    void Copy(const IBufferStorage &source, int sourceOffset, int destOffset, int count) override;
    int ByteAt(int index) const override { return m_units.get()[index]; }
    const char16_t *units() const override { return m_units.get(); }
    void releaseSpare() override;

private:
    struct Free
    {
        void operator()(char16_t *p) const { std::free(p); }
    };
    void reallocate(size_t capacity);

    std::unique_ptr<char16_t, Free> m_units;
    int m_size = 0;
    size_t m_capacity = 0;
};

// The text of one editor control: characters with a movable gap at the last edit, so a run of edits at
// one place moves no text. Logical offsets leave the gap out. Main thread only.
class GapBuffer
{
public:
    static constexpr int MinGap = 32;   // smallest gap kept before an edit
    static constexpr int GrowGap = 256; // gap made when growing, and largest gap kept

    // The range an edit took effect on: the asked range, widened so that it never splits a surrogate pair.
    struct Edit
    {
        int offset = 0;
        int length = 0;
        bool operator==(const Edit &) const = default;
    };

    GapBuffer();
    virtual ~GapBuffer() = default;
    GapBuffer(const GapBuffer &) = delete;
    GapBuffer &operator=(const GapBuffer &) = delete;

    int Length() const { return m_storage->Size() - GapLength(); }
    int GapLength() const { return m_gapEnd - m_gapStart; }
    int PhysicalSize() const { return m_storage->Size(); }
    // "buffer physical: ..., logical: ..., gap: ..., lastOp µs: ..."
    QString Stats() const;

    Edit insert(int offset, const QString &text) { return replace(offset, 0, text); }
    // Throws OutOfBoundsException for an offset outside 0 .. Length (nothing changes then); a length that
    // reaches past the end stops there. The line table must be told the returned range.
    Edit replace(int offset, int length, const QString &text);
    // False (nothing changed) for an empty buffer or an offset outside 0 .. Length.
    bool remove(int offset, int length);
    // "" for length < 1 or an empty buffer; otherwise the offset must be in 0 .. Length and the range is
    // cut at the end. A U+0000 is an ordinary character.
    QString getText(int offset, int length) const;
    // getText with one more character appended, in one allocation (the highlighter's line and its CR).
    QString getTextAppending(int offset, int length, char16_t last) const;
    // No bounds check: 0 <= index < Length.
    QString getCharAt(int index) const { return QString(QChar(charAt(index))); }
    char16_t charAt(int index) const { return m_storage->units()[index < m_gapStart ? index : index + GapLength()]; }
    // The whole character code (not its low 8 bits), so 13 and 10 mean only CR and LF.
    int getByteAt(int index) const { return charAt(index); }
    void setText(const QString &text);
    QString text() const { return getText(0, Length()); }

    // The last position before end holding a or b, or -1; the first at or after from, or -1. The
    // bracket matcher's walk: blocks of characters are tested at once, so a partner far away (or
    // none) costs a fraction of a walk character by character.
    int findLastOf(int end, char16_t a, char16_t b) const;
    int findFirstOf(int from, char16_t a, char16_t b) const;

    // The range widened to whole characters (a surrogate pair is never split).
    Edit wholeCharacters(int offset, int length) const;

protected:
    void placeGap(int position);
    void ensureBufferSize(int needed);
    void checkBounds(int index) const;
    virtual std::unique_ptr<IBufferStorage> getBufferStorage(int count) const;

private:
    void setGapEnd(int value);

    std::unique_ptr<IBufferStorage> m_storage;
    int m_gapStart = 0;
    int m_gapEnd = 0;
    double m_lastOpMicros = 0; // shown by Stats; no operation sets it
};
