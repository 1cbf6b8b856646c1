/*
 * Extends the platform's text area with spelling through the shared SpellChecker, its own ignored
 * words and a count of characters and words after a change. Gaining the focus makes the field the
 * spelling target; closing withdraws it and forgets the ignored words. A contextual click and the
 * menu key both lead to ShowCMM, which builds the menu, waits for the choice and carries it out.
 * Commands of its Spelling submenu go on by name to MenuAction, which selects the next misspelling
 * and, for one of them, shows it in the spelling panel.
 */
#include "SpellCheckEditField.h"

#include "SpellChecker.h"
#include "SpellingPanel.h"

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <platform/Desktop.h>
#include <platform/Localization.h>
#include <platform/ui/Events.h>

#include <QContextMenuEvent>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

// Tags start at 1 because 0 in SpellDocTag stands for a field with no open spell document.
int s_nextSpellDocTag = 1;          // main thread only
std::function<bool()> s_dictionaryProbe;
// Empty means not asked yet; a negative answer is kept as well, so the query is not repeated.
std::optional<bool> s_dictionaryHandler;

// A probe, when set, is asked at each call and bypasses the stored answer. Otherwise the first
// call blocks the caller for up to three seconds while xdg-mime runs.
bool desktopOpensDictionaryAddresses()
{
    if (s_dictionaryProbe)
        return s_dictionaryProbe();
    if (!s_dictionaryHandler) {
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                 QStringLiteral("x-scheme-handler/dict")});
        // A query that does not start, times out, crashes or exits with an error counts as no
        // handler, and so does a successful one that prints only blanks.
        const bool answered = query.waitForFinished(3000) && query.exitStatus() == QProcess::NormalExit
                              && query.exitCode() == 0;
        s_dictionaryHandler = answered && !query.readAllStandardOutput().trimmed().isEmpty();
    }
    return *s_dictionaryHandler;
}

int characterCount(const QString &text)
{
    // Characters, not UTF-16 units: a surrogate pair is one.
    int count = 0;
    // Skipping low surrogates counts a pair by its high half: "a" and an emoji are three units but
    // two characters. A combining accent stored on its own still counts as one more.
    for (const QChar c : text)
        count += c.isLowSurrogate() ? 0 : 1;
    return count;
}

bool named(const QString &name, const char *wanted)
{
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

} // namespace

// ShowCMM builds its items from these texts and later compares the chosen text with them, so a
// function must give the same result before and after the menu is shown.
QString SpellCheckEditField::kCopy(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("SpellCheckEditField.kCopy"), QStringLiteral("Copy"), language);
}

QString SpellCheckEditField::kLookupInDictionary(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("SpellCheckEditField.kLookupInDictionary"),
                                   QStringLiteral("Look Up in Dictionary"), language);
}

QString SpellCheckEditField::kCut(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("SpellCheckEditField.kCut"), QStringLiteral("Cut"), language);
}

QString SpellCheckEditField::kPaste(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("SpellCheckEditField.kPaste"), QStringLiteral("Paste"), language);
}

QString SpellCheckEditField::kSpelling(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("SpellCheckEditField.kSpelling"), QStringLiteral("Spelling"), language);
}

QString SpellCheckEditField::kIgnoreSpelling(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("SpellCheckEditField.kIgnoreSpelling"), QStringLiteral("Ignore Spelling"),
                                   language);
}

QString SpellCheckEditField::kLearnSpelling(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("SpellCheckEditField.kLearnSpelling"), QStringLiteral("Learn Spelling"),
                                   language);
}

QString SpellCheckEditField::kNoGuessesFound(const QString &language)
{
    return platform::LocalizedText(QStringLiteral("SpellCheckEditField.kNoGuessesFound"),
                                   QStringLiteral("No Guesses Found"), language);
}

// An empty function removes the probe, and the xdg-mime answer is used again.
void SpellCheckEditField::setDictionaryHandlerProbe(std::function<bool()> probe)
{
    s_dictionaryProbe = std::move(probe);
}

// Encoding keeps characters of the text from being read as part of the address: "a&b c" becomes
// "a%26b%20c". The result is plain ASCII, so fromLatin1 loses nothing.
QString SpellCheckEditField::webSearchAddress(const QString &text)
{
    // https, so that the selection never travels in the clear.
    const QString host = Preferences::StringValue(QString::fromLatin1(PreferenceKeys::kWebSearchHost),
                                                  QString::fromLatin1(PreferenceKeys::kWebSearchHostDefault));
    return QStringLiteral("https://") + host + QStringLiteral("/search?&q=") + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

SpellCheckEditField::SpellCheckEditField(QWidget *parent) : platform::TextArea(parent) {}

SpellCheckEditField::~SpellCheckEditField()
{
    // Done here and not left to the base destructor, where a virtual call would no longer reach
    // this class's Close.
    runClose();
}

void SpellCheckEditField::Open()
{
    // Set before the base Open, so that whatever runs from there already finds the tag.
    SpellDocTag = s_nextSpellDocTag++;
    platform::TextArea::Open();
}

void SpellCheckEditField::Close()
{
    platform::TextArea::Close();
    // This has an effect only while this field is the target, so closing one field leaves
    // another's target alone.
    CocoaSpellChecker::ClearTarget(this);
    // The spell document goes with its ignored words.
    SpellDocTag = 0;
    m_ignored.clear();
    m_ignoredSet.clear();
}

void SpellCheckEditField::GotFocus()
{
    // The field stays the target after losing the focus, until another SetTarget or its own Close.
    CocoaSpellChecker::SetTarget(this);
    platform::TextArea::GotFocus();
}

bool SpellCheckEditField::MouseDown(int x, int y)
{
    // The contextual click is used up here; the base class handles the other clicks.
    if (isContextualClick()) {
        ShowCMM();
        return true;
    }
    return platform::TextArea::MouseDown(x, y);
}

void SpellCheckEditField::contextMenuEvent(QContextMenuEvent *event)
{
    // A mouse request goes to the base class because MouseDown already shows our menu for the
    // contextual click; calling ShowCMM here too could show it twice.
    if (event->reason() == QContextMenuEvent::Mouse) {
        platform::TextArea::contextMenuEvent(event);
        return;
    }
    event->accept(); // the menu key: our menu too
    ShowCMM();
}

// Without an earlier count the whole text is counted. Otherwise, for "one two" changed to "one t
// wo", prefix is 5 and suffix 2; widened to blanks, the old part is "two" and the new part "t wo",
// so 2 - 1 + 2 = 3.
int SpellCheckEditField::countWordsAfterChange(const QString &text) const
{
    if (!m_counted)
        return CountWordsInString(text);
    // Only the words between the last blanks before and after the change can differ: a word never holds
    // a blank, so the text on either side of one is counted the same alone as in the whole.
    const QString &old = m_countedText;
    const qsizetype shorter = std::min(old.size(), text.size());
    qsizetype prefix = std::mismatch(old.begin(), old.begin() + shorter, text.begin()).first - old.begin();
    qsizetype suffix = 0;
    // The limit keeps suffix from overlapping prefix: for "aa" changed to "aaa" the prefix takes
    // both old characters, and the suffix stays 0.
    while (suffix < shorter - prefix && old.at(old.size() - 1 - suffix) == text.at(text.size() - 1 - suffix))
        ++suffix;
    qsizetype begin = prefix;
    while (begin > 0 && !old.at(begin - 1).isSpace())
        --begin;
    qsizetype oldEnd = old.size() - suffix;
    while (oldEnd < old.size() && !old.at(oldEnd).isSpace())
        ++oldEnd;
    // What follows oldEnd is the same in both texts, so its length is measured from the end of the
    // new one.
    const qsizetype newEnd = text.size() - (old.size() - oldEnd);
    return m_wordCount - SpellChecker::countWords(old.constData() + begin, oldEnd - begin)
           + SpellChecker::countWords(text.constData() + begin, newEnd - begin);
}

void SpellCheckEditField::TextChange()
{
    // While nobody handles the count, the stored text and count stay behind together. They still
    // match each other, so the next difference is taken from a valid pair.
    if (handlesUpdateTextCount()) {
        const QString text = Text();
        m_wordCount = countWordsAfterChange(text);
        m_countedText = text;
        m_counted = true;
        UpdateTextCount(characterCount(text), m_wordCount);
    }
    // The flag holds back only the base TextChange; the counts above are still reported.
    if (!PreventTextChange)
        platform::TextArea::TextChange();
}

// A subclass that overrides this without setting onUpdateTextCount must override
// handlesUpdateTextCount too, or TextChange does not call it.
void SpellCheckEditField::UpdateTextCount(int characters, int words)
{
    platform::fire(onUpdateTextCount, characters, words);
}

void SpellCheckEditField::SetTextNoTextChange(const QString &text)
{
    // The flag is up only during setText, so it covers a TextChange raised from within that call.
    PreventTextChange = true;
    setText(text);
    PreventTextChange = false;
}

bool SpellCheckEditField::spellingAvailable() const
{
    return SpellChecker::shared().available();
}

void SpellCheckEditField::FindNextMisspelling()
{
    // The search starts after the selection, so repeated calls move on from word to word, and it
    // wraps at the end. In "teh cat" with "teh" selected and "cat" known, it finds "teh" again. A
    // length of 0 means nothing was found and leaves the selection alone.
    const auto [location, length] =
        SpellChecker::shared().nextMisspelling(Text(), SelStart() + SelLength(), m_ignoredSet, true);
    if (length == 0)
        return;
    setSelStart(location);
    setSelLength(length);
    setScrollPosition(LineNumAtCharPos(SelStart()));
}

void SpellCheckEditField::ShowPanel()
{
    SpellingPanel::shared().Show();
}

void SpellCheckEditField::UpdatePanel(const QString &word)
{
    SpellingPanel::shared().showWord(word);
}

void SpellCheckEditField::Ignore(const QString &word)
{
    if (word.isEmpty() || m_ignoredSet.contains(word))
        return;
    // The list keeps the order for IgnoreList and the set makes lookups fast; both must change
    // together. Matching is exact, including case.
    m_ignored << word;
    m_ignoredSet.insert(word);
}

QStringList SpellCheckEditField::guessesForWord(const QString &word) const
{
    return SpellChecker::shared().suggest(word);
}

bool SpellCheckEditField::isSpeltCorrectly(const QString &word) const
{
    return m_ignoredSet.contains(word) || SpellChecker::shared().check(word);
}

int SpellCheckEditField::CountWordsInString(const QString &text) const
{
    return SpellChecker::countWords(text);
}

void SpellCheckEditField::ShowCMM()
{
    platform::MenuItem menu;
    // Taken before the menu opens, so that Ignore and Learn act on the word the menu was built
    // for.
    const QString word = SelText();
    const bool available = spellingAvailable();
    if (available && CountWordsInString(word) == 1 && !isSpeltCorrectly(word)) {
        const QStringList guesses = guessesForWord(word);
        if (guesses.isEmpty())
            menu.Append(kNoGuessesFound()).setEnabled(false);
        for (const QString &guess : guesses)
            menu.Append(guess, QStringLiteral("guess"));
        menu.Append(QStringLiteral("-"));
        menu.Append(kIgnoreSpelling());
        menu.Append(kLearnSpelling());
        menu.Append(QStringLiteral("-"));
    }
    if (SelLength() > 0) {
        menu.Append(QStringLiteral("Search in Google"));
        menu.Append(QStringLiteral("-"));
        if (desktopOpensDictionaryAddresses()) {
            menu.Append(kLookupInDictionary());
            menu.Append(QStringLiteral("-"));
        }
    }
    menu.Append(kCut()).setEnabled(SelLength() > 0);
    menu.Append(kCopy()).setEnabled(SelLength() > 0);
    menu.Append(kPaste());
    menu.Append(QStringLiteral("-"));
    auto spelling = std::make_unique<SpellingMenuItem>();
    spelling->setText(kSpelling());
    spelling->setEnabled(available);
    menu.Append(std::move(spelling));

    platform::MenuItem *chosen = menu.PopUp();
    if (chosen == nullptr)
        return;
    const QString text = chosen->Text();
    // The tag is tested before the texts, so a guess that reads like a command, such as "Copy",
    // still replaces the selection.
    if (chosen->Tag().toString() == QLatin1String("guess")) {
        setSelText(text);
    } else if (text == kIgnoreSpelling()) {
        Ignore(word);
    } else if (text == kLearnSpelling()) {
        SpellChecker::shared().learn(word);
    } else if (text == kCopy()) {
        Copy();
    } else if (text == kCut()) {
        // Copied first, since the next line empties the selection.
        Copy();
        setSelText(QString());
    } else if (text == kPaste()) {
        Paste();
    } else if (text == QLatin1String("Search in Google")) {
        platform::Desktop::OpenURL(webSearchAddress(SelText()));
    } else if (text == kLookupInDictionary()) {
        platform::Desktop::OpenURL(QStringLiteral("dict:///") + QString::fromLatin1(QUrl::toPercentEncoding(SelText())));
    } else if (!chosen->Name().isEmpty()) {
        MenuAction(chosen->Name()); // the Spelling submenu: the same commands as the Edit menu's
    }
}

void SpellCheckEditField::EnableMenuItems()
{
    const bool available = spellingAvailable();
    for (const char *name : {"EditSpelling", "SpellingSpelling", "SpellingCheckSpelling"})
        if (platform::MenuItem *item = platform::MenuBar::instance().item(QString::fromLatin1(name)))
            item->setEnabled(available);
}

bool SpellCheckEditField::MenuAction(const QString &name)
{
    // Claimed as handled without doing anything.
    if (named(name, "EditSpelling"))
        return true;
    if (named(name, "SpellingCheckSpelling")) {
        FindNextMisspelling();
        return true;
    }
    if (named(name, "SpellingSpelling")) {
        // The order matters: the search moves the selection, whose text then goes to the panel
        // before it is shown. If nothing is found, the panel gets the text already selected.
        FindNextMisspelling();
        UpdatePanel(SelText());
        ShowPanel();
        return true;
    }
    return platform::TextArea::MenuAction(name);
}

SpellingMenuItem::SpellingMenuItem()
{
    // MenuAction recognises these items by name, so a name changed here must be changed there and
    // in EnableMenuItems.
    Append(QStringLiteral("Spelling...")).setName(QStringLiteral("SpellingSpelling"));
    Append(QStringLiteral("Check Spelling")).setName(QStringLiteral("SpellingCheckSpelling"));
}
