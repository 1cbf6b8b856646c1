#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

struct Hunhandle;
class QObject;

// The spelling checker every spell-checking field shares: Hunspell with the dictionary of the user's
// locale when one is installed, else en_US, and the user's personal word list (learned words, UTF-8,
// one a line, in the Preferences folder). Words are the segments QTextBoundaryFinder finds that hold a
// letter or a digit. Main thread only.
class SpellChecker
{
public:
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    static SpellChecker &shared();
    // Drops the shared checker: the next use loads the dictionary and the word list again (a restart).
    static void resetShared();
    // Where dictionaries are looked for (tests); empty restores the system folders.
    static void setDictionaryFolders(const QStringList &folders);
    // The personal word list's file.
    static QString personalWordListPath();

    bool available() const { return m_hunspell != nullptr; }
    QString language() const { return m_language; }

    // True for a word the dictionary or the personal list accepts (and for any word without a dictionary).
    bool check(const QString &word);
    QStringList suggest(const QString &word);
    // Adds the word to the personal list, for every field from now on; false when the list's file
    // could not be written (the word is still accepted for this run).
    bool learn(const QString &word);

    // The next misspelt word (start, length) whose start is at or after `from`, then, with wrap, from
    // the text's beginning; (0, 0) when there is none. Words in `ignored` count as spelt right.
    std::pair<int, int> nextMisspelling(const QString &text, int from, const QSet<QString> &ignored, bool wrap);

    // The words of text[from, to) as (start, length), start counted in the whole text.
    static QList<std::pair<int, int>> words(const QString &text, int from = 0, int to = -1);
    static int countWords(const QString &text);
    static int countWords(const QChar *chars, qsizetype length);

private:
    SpellChecker();
    void loadPersonalWords();
    std::string encode(const QString &word) const;
    QString decode(const std::string &bytes) const;

    struct HunspellFree
    {
        void operator()(Hunhandle *handle) const;
    };
    std::unique_ptr<Hunhandle, HunspellFree> m_hunspell;
    QString m_language;
    bool m_utf8 = true;
    QHash<QString, bool> m_known; // answers already given (learned words added)
    QStringList m_personal;
    bool m_personalWritable = true; // false when the file exists but could not be read
};

// Which spell-checking field has the focus (the target of the Edit menu's spelling commands and of
// the spelling panel).
class SpellCheckEditField;
namespace CocoaSpellChecker {

SpellCheckEditField *SpellCheckingTarget();
// A spell-checking field becomes the target; any other control clears it.
void SetTarget(QObject *control);
// Clears the target when it is that control.
void ClearTarget(QObject *control);

} // namespace CocoaSpellChecker
