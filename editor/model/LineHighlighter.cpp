#include "LineHighlighter.h"

#include "GapBuffer.h"
#include "LineManager.h"
#include "MessageCenter.h"

#include <QElapsedTimer>

LineHighlighter::LineHighlighter(std::weak_ptr<iLineHighlighterOwner> owner, HighlightDefinitionPtr definition,
                                 ModifiedLineRangeManager &changedLines, const GapBuffer &buffer, LineManager &lines)
    : definition(std::move(definition)), m_owner(std::move(owner)), m_changedLines(changedLines), m_buffer(buffer),
      m_lines(lines)
{
    m_timer.setMode(platform::Timer::ModeOff);
    m_timer.setPeriod(0);
    m_timer.onAction = [this](platform::Timer &) { runSlice(); };
    start();
}

void LineHighlighter::start()
{
    if (m_running)
        return;
    m_running = true;
    m_timer.setMode(platform::Timer::ModeMultiple);
}

void LineHighlighter::kill()
{
    m_running = false;
    m_timer.setMode(platform::Timer::ModeOff);
    m_range.reset();
    m_prop = {};
    m_long.reset();
}

void LineHighlighter::runSlice()
{
    QElapsedTimer clock;
    clock.start();
    while (step()) {
        if (clock.elapsed() >= SliceMilliseconds)
            return;
    }
}

void LineHighlighter::send(int kind, int line, bool queued)
{
    auto message = std::make_shared<Message>(this, this);
    message->addInfo(1, kind);
    if (kind == KindLineHighlighted)
        message->addInfo(2, line);
    if (queued)
        MessageCenter::queueMessage(message);
    else
        MessageCenter::sendMessage(message);
}

bool LineHighlighter::step()
{
    if (!m_running)
        return false;
    const std::shared_ptr<iLineHighlighterOwner> owner = m_owner.lock();
    if (!owner) {
        // The control is gone: end silently.
        kill();
        return false;
    }
    if (m_long) {
        advanceLongLine(*owner);
        return true;
    }
    if (m_prop.active) {
        propagateOne(*owner);
        return true;
    }
    if (!m_range) {
        if (m_changedLines.RangeCount() == 0) {
            kill();
            send(KindDone, -1, true);
            return false;
        }
        m_range = m_changedLines.NextRange();
        m_done.clear();
        m_onScreen = false;
    }
    if (!m_range->NextIndex()) {
        m_range.reset();
        return true;
    }
    ModifiedLineRange &visible = owner->VisibleLineRange();
    if (visible.NextIndex()) {
        highlightLine(visible.CurrentIndex(), &m_done, *owner, true);
        m_onScreen = true;
        return true;
    }
    if (m_onScreen) {
        m_onScreen = false;
        send(KindScreenLinesDone);
    }
    highlightLine(m_range->CurrentIndex(), &m_done, *owner, true);
    return true;
}

void LineHighlighter::HighlightLine(int line, QSet<int> *done)
{
    const std::shared_ptr<iLineHighlighterOwner> owner = m_owner.lock();
    if (!owner)
        return;
    const TextLinePtr edited = m_lines.getLine(line);
    if (edited && definition && edited->length() >= TextLine::LongLineLength && edited->fitRunsToEdit(m_buffer)) {
        // Shown at once with its runs moved; a part done of its old text is of no use.
        if (m_long && m_long->line == edited)
            m_long.reset();
        // Repainted, but not reported as highlighted: its symbols come with the highlight in parts.
        m_changedLines.AddRange(std::make_shared<ModifiedLineRange>(line, 1));
        owner->InvalidateLine(line);
        start();
        return;
    }
    // A walk already under way resumes later from a range of its own.
    if (m_prop.active)
        m_changedLines.AddRange(std::make_shared<ModifiedLineRange>(m_prop.line, 1));
    m_prop = {};
    highlightLine(line, done, *owner);
    if (m_prop.active && done != &m_done)
        m_prop.useDone = false;
    if (m_prop.active || m_changedLines.RangeCount() > 0)
        start();
}

void LineHighlighter::highlightLine(int i, QSet<int> *done, iLineHighlighterOwner &owner, bool inParts)
{
    const TextLinePtr line = m_lines.getLine(i);
    if (!line || (done && done->contains(i)))
        return;
    const TextLinePtr above = m_lines.getLine(i - 1);
    const HighlightContextPtr incoming = above ? above->Context : nullptr;
    if (inParts && definition && line->length() >= TextLine::LongLineLength) {
        m_long = std::make_unique<LongLine>();
        m_long->line = line;
        m_long->index = i;
        m_long->useDone = done == &m_done;
        m_long->pending = line->beginHighlight(*definition, m_buffer, incoming);
        return;
    }
    const HighlightContextPtr oldEnd = line->Context;
    const HighlightContextPtr carried = line->Highlight(definition.get(), m_buffer, incoming, 0);
    afterHighlight(i, line, oldEnd, carried, done, owner);
}

int LineHighlighter::findLine(const TextLinePtr &line, int near) const
{
    // Lines added or removed above it move it a little; look near where it was first.
    const int count = m_lines.Count();
    for (int d = 0; d < count; ++d) {
        if (near - d < 0 && near + d >= count)
            break;
        if (m_lines.getLine(near + d) == line)
            return near + d;
        if (d > 0 && m_lines.getLine(near - d) == line)
            return near - d;
    }
    return -1;
}

void LineHighlighter::advanceLongLine(iLineHighlighterOwner &owner)
{
    QElapsedTimer clock;
    clock.start();
    while (!TextLine::advanceHighlight(*definition, *m_long->pending, LongLineMatches)) {
        if (clock.elapsed() >= LongLinePartMilliseconds)
            return;
    }
    const std::unique_ptr<LongLine> job = std::move(m_long);
    const int i = findLine(job->line, job->index);
    if (i < 0)
        return; // gone (joined into another line, which has a range of its own)
    const TextLinePtr above = m_lines.getLine(i - 1);
    const HighlightContextPtr incoming = above ? above->Context : nullptr;
    const HighlightContextPtr oldEnd = job->line->Context;
    if (incoming != job->pending->start || !job->line->finishHighlight(*definition, m_buffer, *job->pending)) {
        // Its text or the context it starts in changed meanwhile: done again from a range of its own.
        m_changedLines.AddRange(std::make_shared<ModifiedLineRange>(i, 1));
        return;
    }
    afterHighlight(i, job->line, oldEnd, job->line->Context, job->useDone ? &m_done : nullptr, owner);
}

void LineHighlighter::afterHighlight(int i, const TextLinePtr &line, const HighlightContextPtr &oldEnd,
                                     const HighlightContextPtr &carried, QSet<int> *done, iLineHighlighterOwner &owner)
{
    const bool foldings = owner.EnableLineFoldings();
    if (done)
        done->insert(i);
    // Fold repair: a folded line whose block end shows, an open one whose end is hidden, or a folded line
    // that lost its block start, is toggled.
    if (foldings && (line->isBlockStart || line->folded)) {
        const TextLinePtr end = m_lines.getLine(m_lines.nextBlockEndLine(i, true));
        if (end && (line->folded == end->visible || (line->folded && !line->isBlockStart))) {
            line->isBlockStart = true;
            m_lines.toggleLineFolding(i);
        }
    }
    send(KindLineHighlighted, i);
    m_prop = {};
    if (carried) {
        m_prop.active = true;
        m_prop.line = i + 1;
        m_prop.carried = carried;
        m_prop.useDone = done == &m_done;
    } else if (oldEnd != carried) {
        m_prop.active = true;
        m_prop.closing = true;
        m_prop.line = i + 1;
        m_prop.oldEnd = oldEnd;
        m_prop.useDone = done == &m_done;
    }
}

void LineHighlighter::propagateOne(iLineHighlighterOwner &owner)
{
    const int i = m_prop.line;
    const TextLinePtr line = m_lines.getLine(i);
    if (!m_prop.closing) {
        if (!line) {
            m_prop = {};
            return;
        }
        // A line is done again when the context it starts in changed, even if its end context did not.
        if (!line->startedIn(m_prop.carried)) {
            m_prop.carried = line->Highlight(definition.get(), m_buffer, m_prop.carried, 0);
            send(KindLineHighlighted, i);
            if (m_prop.useDone)
                m_done.insert(i);
        } else {
            m_prop.carried = line->Context;
        }
        if (!m_prop.carried) {
            m_prop = {};
            if (m_lines.getLine(i + 1)) {
                owner.InvalidateLine(i + 1);
                m_changedLines.AddRange(std::make_shared<ModifiedLineRange>(i + 1, 1));
            }
            return;
        }
        ++m_prop.line;
        return;
    }
    if (line && line->Context == m_prop.oldEnd) {
        if (m_prop.useDone)
            m_done.insert(i);
        m_prop.carried = line->Highlight(definition.get(), m_buffer, m_prop.carried, 0);
        send(KindLineHighlighted, i);
        ++m_prop.line;
        return;
    }
    if (line) {
        m_changedLines.AddRange(std::make_shared<ModifiedLineRange>(i, 1));
        owner.InvalidateLine(i);
    }
    m_prop = {};
}
