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
        highlightLine(visible.CurrentIndex(), &m_done, *owner);
        m_onScreen = true;
        return true;
    }
    if (m_onScreen) {
        m_onScreen = false;
        send(KindScreenLinesDone);
    }
    highlightLine(m_range->CurrentIndex(), &m_done, *owner);
    return true;
}

void LineHighlighter::HighlightLine(int line, QSet<int> *done)
{
    const std::shared_ptr<iLineHighlighterOwner> owner = m_owner.lock();
    if (!owner)
        return;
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

void LineHighlighter::highlightLine(int i, QSet<int> *done, iLineHighlighterOwner &owner)
{
    const bool foldings = owner.EnableLineFoldings();
    const TextLinePtr line = m_lines.getLine(i);
    if (!line || (done && done->contains(i)))
        return;
    const TextLinePtr above = m_lines.getLine(i - 1);
    const HighlightContextPtr incoming = above ? above->Context : nullptr;
    const HighlightContextPtr oldEnd = line->Context;
    const HighlightContextPtr carried = line->Highlight(definition.get(), m_buffer, incoming, 0);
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
