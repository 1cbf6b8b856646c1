/*
 * Completes the word at the caret, either as a trailing suggestion drawn in the line or through a
 * popup list. fetchAutocompleteOptions asks the handler for options and keeps them in
 * m_currentAutocompleteOptions, which the other methods and the popup share. AutocompleteManual
 * accepts a pending suggestion or opens the popup, whose messages arrive in
 * receiveSuggestionMessage and end in a selected or cancelled completion. Both ends retire the
 * popup rather than delete it at once.
 */
#include "CustomEditField.h"

#include "EditorPictures.h"

#include <editor/model/TextLine.h>

#include <platform/Fonts.h>
#include <platform/ui/Events.h>

#include <QRegularExpression>
#include <QTimer>

using platform::fire;

namespace {
// The dot counts, so a path such as "app.window.title" is one word.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.';
}
} // namespace

// Extends from the caret in both directions, so the range can include characters after it. Between
// two non-word characters its length is 0.
DataRange CustomEditField::CurrentWord()
{
    const GapBuffer &buffer = TextStorage();
    int start = std::min(m_caretPos, buffer.Length());
    while (start > 0 && isWordChar(QChar(buffer.charAt(start - 1))))
        --start;
    int end = std::min(m_caretPos, buffer.Length());
    while (end < buffer.Length() && isWordChar(QChar(buffer.charAt(end))))
        ++end;
    return DataRange(start, end - start);
}

bool CustomEditField::fetchAutocompleteOptions()
{
    // Dropped before any early return, so a failed fetch never leaves the options of an earlier
    // word in place.
    m_currentAutocompleteOptions.reset();
    const DataRange word = CurrentWord();
    // With the caret at the start of the word nothing has been typed before it to complete.
    if (word.length() == 0 || m_caretPos == word.offset())
        return false;
    const QString prefix = TextStorage().getText(word.offset(), word.length()).trimmed();
    if (prefix.isEmpty() || prefix == QLatin1String("."))
        return false;
    AutocompleteOptionsPtr options = fire(onAutocompleteOptionsForPrefix, prefix);
    if (!options)
        return false;
    if (options->Options.isEmpty())
        return false;
    options->Prefix = prefix;
    // "app.window.ti" gives "ti", and a prefix that ends in a dot gives an empty component.
    options->CurrentPathComponent = prefix.section(u'.', -1);
    m_currentAutocompleteOptions = options;
    return true;
}

void CustomEditField::AutocompleteEOL()
{
    fetchAutocompleteOptions();
    const AutocompleteOptionsPtr options = m_currentAutocompleteOptions;
    if (!options)
        return;
    if (options->Options.size() >= 2) {
        OptionForTrailingSuggestion = options->LongestCommonPrefix;
        // With "pri" typed and "print" common to the options, n is 2 and the suggestion reads "nt"
        // plus the ellipsis. When nothing more is common, the ellipsis stands alone and only shows
        // that there are several options.
        const qsizetype n = options->LongestCommonPrefix.size() - options->CurrentPathComponent.size();
        m_trailingSuggestion = (n > 0 ? options->LongestCommonPrefix.right(n) : QString()) + QChar(0x2026);
    } else {
        OptionForTrailingSuggestion = options->Options.front();
        m_trailingSuggestion = options->Options.front().mid(
            EditorPictures::LongestCommonPrefixIndex(options->Options.front(), options->CurrentPathComponent));
    }
    int y = 0;
    XYAtCharPos(m_caretPos, m_caretLine, m_autocompleteSuggestionInsertionX, y);
}

void CustomEditField::AutocompleteManual()
{
    if (CurrentWord().length() == 0)
        return;
    // A lone ellipsis holds no text to accept, so that case goes on to the popup.
    if (!m_trailingSuggestion.isEmpty() && m_trailingSuggestion != QString(QChar(0x2026))) {
        AutocompleteOptionSelected(OptionForTrailingSuggestion);
        return;
    }
    fetchAutocompleteOptions();
    if (!m_currentAutocompleteOptions || m_currentAutocompleteOptions->Options.isEmpty())
        return;
    int x = 0, y = 0;
    XYAtCharPos(m_caretPos, m_caretLine, x, y);
    const QPoint screen = mapToGlobal(QPoint(int(x / m_scale), int(y / m_scale)));
    int px = screen.x(), py = screen.y();
    // The handler gets copies, so whatever it writes counts only when it returns true.
    int wantX = px, wantY = py;
    if (fire(onShouldDisplaySuggestionWindowAtPos, wantX, wantY)) {
        px = wantX;
        py = wantY;
    }
    retireSuggestionWindow();
    m_suggestionWindow = std::make_unique<SuggestionWindow>();
    // The options read as the text they complete.
    m_suggestionWindow->optionList().setFont(platform::Font(m_textFont, TextSize()));
    MessageCenter::registerForMessage(this, m_suggestionWindow.get());
    m_suggestionWindow->show(px, py);
}

void CustomEditField::retireSuggestionWindow()
{
    if (!m_suggestionWindow)
        return;
    // Unregistered before the move, while the pointer still refers to the window. Afterwards
    // m_suggestionWindow is null, which makes a repeated call harmless.
    MessageCenter::unregisterForMessage(this, m_suggestionWindow.get());
    // The popup may be inside its own handler: it goes once the event loop is back.
    m_retiredWindows.push_back(std::move(m_suggestionWindow));
    // With this as context the timer is dropped if the field is destroyed first. A window still
    // visible or unanswered stays in the list until a later retirement runs the sweep again.
    QTimer::singleShot(50, this, [this] {
        m_retiredWindows.erase(std::remove_if(m_retiredWindows.begin(), m_retiredWindows.end(),
                                              [](const auto &w) { return w->answered() && !w->isVisible(); }),
                               m_retiredWindows.end());
    });
}

void CustomEditField::AutocompleteOptionSelected(const QString &text)
{
    // An empty choice inserts nothing but still closes the popup and returns the focus.
    if (!text.isEmpty()) {
        const QString component = m_currentAutocompleteOptions ? m_currentAutocompleteOptions->CurrentPathComponent : QString();
        if (m_selLength < 1 && AutocompleteAppliesStandardCase) {
            // The typed component is replaced whole so that it takes on the option's letter case:
            // with "pri" typed and the caret at 13, characters 10 to 12 give way to "Print". The
            // other branch without a selection inserts only the remainder and keeps what was
            // typed.
            const int n = std::min(int(component.size()), m_caretPos);
            Replace(m_caretPos - n, n, text, -1);
        } else if (m_selLength < 1) {
            setSelText(text.mid(EditorPictures::LongestCommonPrefixIndex(text, component)));
        } else {
            setSelText(text);
        }
    }
    retireSuggestionWindow();
    if (AutoIndentNewLines) {
        const TextLinePtr line = lines().getLine(m_caretLine);
        // The inserted text may have turned the line into a block end, which then needs its
        // indentation adjusted.
        if (line && line->isBlockEnd && IndentBlockEndLine(m_caretLine, true) > 0)
            InvalidateLine(m_caretLine);
    }
    setFocus(Qt::OtherFocusReason);
    Redraw();
}

void CustomEditField::AutocompleteCancelled(bool refocus)
{
    if (refocus)
        setFocus(Qt::OtherFocusReason);
    retireSuggestionWindow();
}

void CustomEditField::receiveSuggestionMessage(Message &message)
{
    // Info 1 is the kind of message and Info 2 its content; Info 3 carries the answer back to the
    // popup.
    switch (message.Info(1).toInt()) {
    case SuggestionWindow::KindCancelled:
        AutocompleteCancelled(message.Info(2).toBool());
        break;
    case SuggestionWindow::KindOptionsWanted:
        message.addInfo(3, QVariant::fromValue(m_currentAutocompleteOptions));
        break;
    case SuggestionWindow::KindTypedKey:
        // The key has to change the text before the options are fetched, because the new prefix is
        // read from the buffer.
        HandleKeyDown(message.Info(2).toString());
        fetchAutocompleteOptions();
        break;
    case SuggestionWindow::KindChosen:
        AutocompleteOptionSelected(message.Info(2).toString());
        break;
    default:
        break;
    }
}
