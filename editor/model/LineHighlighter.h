#pragma once

#include "HighlightDefinition.h"
#include "Ranges.h"
#include "TextLine.h"

#include <platform/Timer.h>

#include <QSet>

#include <memory>

class GapBuffer;
class LineManager;

// What the highlighter needs of the editor control that owns it.
class iLineHighlighterOwner
{
public:
    virtual ~iLineHighlighterOwner() = default;
    virtual bool EnableLineFoldings() const = 0;
    // The lines on screen; drawing keeps it current and restarts its cursor when it changes.
    virtual ModifiedLineRange &VisibleLineRange() = 0;
    // Marks one line for repainting.
    virtual void InvalidateLine(int line) = 0;
};

// Re-highlights changed lines in the background: a resumable job on the main thread. Each step does the
// work between two yield points (one line, or taking a range); a zero-interval timer runs steps for at
// most 4 ms at a time and then returns to the event loop. Lines on screen go first; a region left open is
// carried down the following lines. Reports with itself as type and sender: kind 1 (a line, immediate),
// 2 (on-screen lines done, immediate), 0 (all done, queued).
class LineHighlighter
{
public:
    enum : int { KindDone = 0, KindLineHighlighted = 1, KindScreenLinesDone = 2 };
    static constexpr int SliceMilliseconds = 4;
    // A part of a long line's highlight: this many top-level matches between two looks at the clock.
    static constexpr int LongLineMatches = 256;
    static constexpr int LongLinePartMilliseconds = 2;

    // Starts at once, as the control expects of a new highlighter.
    LineHighlighter(std::weak_ptr<iLineHighlighterOwner> owner, HighlightDefinitionPtr definition,
                    ModifiedLineRangeManager &changedLines, const GapBuffer &buffer, LineManager &lines);
    LineHighlighter(const LineHighlighter &) = delete;
    LineHighlighter &operator=(const LineHighlighter &) = delete;

    void start();
    // Stops for good (until the next start) without the kind 0 message.
    void kill();
    bool isRunning() const { return m_running; }
    // One unit of work; false once the job has finished (kind 0 queued) or stopped.
    bool step();

    // Highlights one line now and, when its end context changed, carries that down the following lines
    // (in later steps; started if need be). done: the lines already done in this pass, or null. A key on a
    // very long line only fits its runs to the edit now; the steps then highlight it in parts.
    void HighlightLine(int line, QSet<int> *done = nullptr);

    HighlightDefinitionPtr definition;

private:
    struct Propagation
    {
        bool active = false;
        bool closing = false; // re-highlighting the lines that were inside a context that is now closed
        int line = 0;         // next line to examine
        HighlightContextPtr carried;
        HighlightContextPtr oldEnd;
        bool useDone = false;
    };

    // A very long line is done in parts (one part a step); the walk waits for it.
    struct LongLine
    {
        TextLinePtr line;
        int index = 0;
        bool useDone = false;
        std::unique_ptr<TextLine::PendingHighlight> pending;
    };

    void highlightLine(int line, QSet<int> *done, iLineHighlighterOwner &owner, bool inParts = false);
    void afterHighlight(int i, const TextLinePtr &line, const HighlightContextPtr &oldEnd,
                        const HighlightContextPtr &carried, QSet<int> *done, iLineHighlighterOwner &owner);
    void advanceLongLine(iLineHighlighterOwner &owner);
    int findLine(const TextLinePtr &line, int near) const;
    void propagateOne(iLineHighlighterOwner &owner);
    void runSlice();
    void send(int kind, int line = -1, bool queued = false);

    std::weak_ptr<iLineHighlighterOwner> m_owner;
    ModifiedLineRangeManager &m_changedLines;
    const GapBuffer &m_buffer;
    LineManager &m_lines;
    platform::Timer m_timer;
    bool m_running = false;
    std::shared_ptr<ModifiedLineRange> m_range;
    QSet<int> m_done;
    bool m_onScreen = false;
    Propagation m_prop;
    std::unique_ptr<LongLine> m_long;
};
