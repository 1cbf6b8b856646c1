#pragma once

#include <platform/ui/MenuItem.h>
#include <platform/ui/TextArea.h>

#include <QSet>
#include <QStringList>

#include <functional>

// The text field of titles, descriptions and names: spelling checked with the shared checker (a spell
// document per field holding its ignored words), its own contextual menu (guesses, ignore, learn, web
// search, dictionary, Cut, Copy, Paste, Spelling), a character and word count after every change
// (UpdateTextCount), and a way to set the text without TextChange (SetTextNoTextChange).
class SpellCheckEditField : public platform::TextArea
{
    Q_OBJECT

public:
    explicit SpellCheckEditField(QWidget *parent = nullptr);
    ~SpellCheckEditField() override;

    bool PreventTextChange = false;

    void FindNextMisspelling();
    void ShowPanel();
    void UpdatePanel(const QString &word);
    void Ignore(const QString &word);
    QStringList IgnoreList() const { return m_ignored; }
    QStringList guessesForWord(const QString &word) const;
    void ShowCMM();
    bool isSpeltCorrectly(const QString &word) const;
    int CountWordsInString(const QString &text) const;
    void SetTextNoTextChange(const QString &text);
    // Whether spelling works here (a dictionary was found).
    bool spellingAvailable() const;

    // Raised after every change of the text with its characters and words, when handled.
    std::function<void(int characters, int words)> onUpdateTextCount;

    void EnableMenuItems() override;
    bool MenuAction(const QString &name) override;

    static QString kCopy(const QString &language = {});
    static QString kLookupInDictionary(const QString &language = {});
    static QString kCut(const QString &language = {});
    static QString kPaste(const QString &language = {});
    static QString kSpelling(const QString &language = {});
    static QString kIgnoreSpelling(const QString &language = {});
    static QString kLearnSpelling(const QString &language = {});
    static QString kNoGuessesFound(const QString &language = {});

    // Whether the desktop opens "dict:" addresses; by default asked of xdg-mime once per run.
    static void setDictionaryHandlerProbe(std::function<bool()> probe);
    // The web search address of a text.
    static QString webSearchAddress(const QString &text);

protected:
    void Open() override;
    void Close() override;
    void GotFocus() override;
    bool MouseDown(int x, int y) override;
    void TextChange() override;
    virtual void UpdateTextCount(int characters, int words);
    virtual bool handlesUpdateTextCount() const { return bool(onUpdateTextCount); }
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The word count of the new text, from the last count and the words around what changed.
    int countWordsAfterChange(const QString &text) const;

    int SpellDocTag = 0;
    QStringList m_ignored;
    QSet<QString> m_ignoredSet;
    // The text and its word count as of the last change, so that a keystroke counts only the words
    // around it.
    QString m_countedText;
    int m_wordCount = 0;
    bool m_counted = false;
};

// The Spelling submenu of the field's contextual menu.
class SpellingMenuItem : public platform::MenuItem
{
public:
    SpellingMenuItem();
};
