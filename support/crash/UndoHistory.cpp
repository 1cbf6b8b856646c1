/*
 * Keeps undo as a list whose last entry stands for the text on show, so undo goes back to the
 * entry before it. Timer ticks reach record through the control, while undo and redo write back
 * through the Host callbacks. Undoing is true during those writes, which tells the control not to
 * start its timer.
 */
#include "UndoHistory.h"

TMRUndoTimer::TMRUndoTimer(undoMessenger *messenger) : myMessenger(messenger) {}

TMRUndoTimer::~TMRUndoTimer()
{
    myMessenger = nullptr;
}

void TMRUndoTimer::Action()
{
    if (myMessenger)
        myMessenger->sendMessage(QStringLiteral("undoAction"), QVariant());
    else
        setMode(ModeOff);
}

UndoHistory::UndoHistory(Host host, bool withRedo) : m_host(std::move(host)), m_withRedo(withRedo) {}

void UndoHistory::record()
{
    const QString text = m_host.text();
    if (text.compare(m_lastText, Qt::CaseInsensitive) != 0) {
        if (m_withRedo)
            addUndoAction();
        else
            m_undoString.append(text);
    }
    m_lastText = text;
}

void UndoHistory::addUndoAction()
{
    // A new step after an undo starts another line of edits, so the undone texts can no longer be
    // redone.
    m_redoString.clear();
    m_undoString.append(m_host.text());
}

void UndoHistory::undo()
{
    // With "a" and "ab" recorded and redo on, undo shows "a", moves "ab" to the redo list and
    // leaves one entry, so a further undo does nothing.
    if (m_undoString.size() < 2 || m_host.readOnly())
        return;
    m_undoing = true;
    const QString shown = m_host.text();
    m_host.setText(m_undoString.at(m_undoString.size() - 2));
    if (m_withRedo)
        m_redoString.append(shown);
    m_undoString.removeLast();
    m_host.setSelStart(int(m_host.text().size()));
    m_undoing = false;
}

void UndoHistory::redo()
{
    if (!m_withRedo || m_redoString.isEmpty() || m_host.readOnly())
        return;
    m_undoing = true;
    m_host.setText(m_redoString.last());
    m_undoString.append(m_host.text());
    m_redoString.removeLast();
    m_host.setSelStart(int(m_host.text().size()));
    m_undoing = false;
}

bool removeTrailingLineEnd(QString &text)
{
    // CR LF has to come first, or a text ending in it would lose only its LF.
    for (const QLatin1String end : {QLatin1String("\r\n"), QLatin1String("\r"), QLatin1String("\n")}) {
        if (text.endsWith(end)) {
            text.chop(end.size());
            return true;
        }
    }
    return false;
}
