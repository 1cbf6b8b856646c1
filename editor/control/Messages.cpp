#include "CustomEditField.h"

#include <platform/ui/Events.h>

using platform::fire;

void CustomEditField::Highlight()
{
    if (!highlighter().isRunning())
        highlighter().start();
}

void CustomEditField::ReHighlight()
{
    lines().MarkAllLinesAsChanged();
    Highlight();
}

void CustomEditField::setSyntaxDefinition(HighlightDefinitionPtr definition)
{
    m_syntaxDefinition = std::move(definition);
    // A new definition means a new highlighter over the whole text.
    if (m_highlighter) {
        MessageCenter::unregisterForMessage(this, m_highlighter.get());
        m_highlighter->kill();
        m_highlighter.reset();
    }
    m_modifiedLines.Clear();
    m_symbolLines.clear();
    // Without a definition the highlighter splits the lines plainly again.
    lines().MarkAllLinesAsChanged();
    Highlight();
    InvalidateAllLines();
    Redraw();
    if (!m_syntaxDefinition)
        fire(onHighlightingComplete);
}

void CustomEditField::receiveMessage(Message &message)
{
    const int kind = message.Info(1).toInt();
    if (m_lines && message.Sender() == m_lines.get()) {
        switch (kind) {
        case LineManager::KindLineCount:
            LineCountChanged();
            break;
        case LineManager::KindLinesChanged: {
            const int first = message.Info(2).toInt();
            const int count = message.Info(3).toInt();
            // The line being typed in is coloured before the paint that shows the key; the worker,
            // which runs in later slices of the event loop, does it again when it gets there.
            if (first == m_caretLine && !m_loadingDocument)
                highlighter().HighlightLine(first);
            m_modifiedLines.AddRange(std::make_shared<ModifiedLineRange>(first, count));
            for (int i = first; i < first + count; ++i)
                InvalidateLine(i);
            break;
        }
        case LineManager::KindLongestLine:
            MaxLineLengthChanged(message.Info(2).toInt());
            break;
        case LineManager::KindSymbolsRemoved:
            dropLineSymbols(message.Info(2).value<TextLineList>());
            break;
        default:
            break;
        }
        return;
    }
    if (m_suggestionWindow && message.Sender() == m_suggestionWindow.get()) {
        receiveSuggestionMessage(message);
        return;
    }
    if (m_highlighter && message.Sender() == m_highlighter.get()) {
        switch (kind) {
        case LineHighlighter::KindLineHighlighted:
            InvalidateLine(message.Info(2).toInt());
            recordLineSymbols(message.Info(2).toInt());
            break;
        case LineHighlighter::KindScreenLinesDone:
            Redraw();
            break;
        case LineHighlighter::KindDone:
            Redraw();
            fire(onHighlightingComplete);
            break;
        default:
            break;
        }
    }
}
