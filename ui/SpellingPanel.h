#pragma once

#include <platform/ui/Window.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The spelling panel: the misspelt word, its guesses, and Change, Ignore and Find Next, acting on the
// spell-checking field that has the focus.
class SpellingPanel : public platform::Window
{
    Q_OBJECT

public:
    static SpellingPanel &shared();
    // Drops the shared panel (tests).
    static void reset();

    void showWord(const QString &word);
    QString word() const { return m_word; }
    QStringList guesses() const;
    QLineEdit *replacement() const { return m_replacement; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *ignoreButton() const { return m_ignore; }
    QPushButton *findNextButton() const { return m_findNext; }

private:
    SpellingPanel();

    QString m_word;
    QLabel *m_wordLabel;
    QLineEdit *m_replacement;
    QListWidget *m_guesses;
    QPushButton *m_change;
    QPushButton *m_ignore;
    QPushButton *m_findNext;
};
