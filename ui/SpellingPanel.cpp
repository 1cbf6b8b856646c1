/*
 * Builds one shared window on first use and lets its buttons work on whichever field is the
 * spelling target. The panel keeps no pointer to a field: each click asks for the target again and
 * does nothing when there is none. Ignore and Find Next have the field search on, then pass its
 * selected text to showWord, which refills the label, the guesses and the replacement line.
 */
#include "SpellingPanel.h"

#include "SpellCheckEditField.h"
#include "SpellChecker.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>

namespace {

std::unique_ptr<SpellingPanel> s_panel; // main thread only

} // namespace

SpellingPanel &SpellingPanel::shared()
{
    if (!s_panel) {
        s_panel.reset(new SpellingPanel);
        // A window must go before the application object: at quit, not at the end of the process.
        static bool connected = false;
        // Connected once, because the panel can be reset and built again; a connection for each
        // new panel would pile up.
        if (!connected)
            connected = QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { reset(); });
    }
    return *s_panel;
}

void SpellingPanel::reset()
{
    s_panel.reset();
}

SpellingPanel::SpellingPanel() : platform::Window(Floating)
{
    setTitle(QStringLiteral("Spelling"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Not in the dictionary:"), this), 0, 0, 1, 2);
    m_wordLabel = new QLabel(this);
    QFont bold = m_wordLabel->font();
    bold.setBold(true);
    m_wordLabel->setFont(bold);
    layout->addWidget(m_wordLabel, 1, 0, 1, 2);
    m_replacement = new QLineEdit(this);
    layout->addWidget(m_replacement, 2, 0);
    m_change = new QPushButton(QStringLiteral("Change"), this);
    layout->addWidget(m_change, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Guesses:"), this), 3, 0, 1, 2);
    m_guesses = new QListWidget(this);
    layout->addWidget(m_guesses, 4, 0, 3, 1);
    m_ignore = new QPushButton(QStringLiteral("Ignore"), this);
    layout->addWidget(m_ignore, 4, 1);
    m_findNext = new QPushButton(QStringLiteral("Find Next"), this);
    layout->addWidget(m_findNext, 5, 1);
    // Row 6 holds only the foot of the list, so spare height goes there and the buttons stay
    // together at the top.
    layout->setRowStretch(6, 1);
    resize(360, 260);

    connect(m_guesses, &QListWidget::currentTextChanged, m_replacement, &QLineEdit::setText);
    connect(m_change, &QPushButton::clicked, this, [this] {
        // With nothing selected there is no word to replace, and the click does nothing.
        if (SpellCheckEditField *field = CocoaSpellChecker::SpellCheckingTarget(); field != nullptr && field->SelLength() > 0)
            field->setSelText(m_replacement->text());
    });
    connect(m_ignore, &QPushButton::clicked, this, [this] {
        if (SpellCheckEditField *field = CocoaSpellChecker::SpellCheckingTarget()) {
            // Takes the word the panel shows, not the field's present selection, and comes before
            // the search so that the search can pass over it.
            field->Ignore(m_word);
            field->FindNextMisspelling();
            showWord(field->SelText());
        }
    });
    connect(m_findNext, &QPushButton::clicked, this, [this] {
        if (SpellCheckEditField *field = CocoaSpellChecker::SpellCheckingTarget()) {
            field->FindNextMisspelling();
            showWord(field->SelText());
        }
    });
}

void SpellingPanel::showWord(const QString &word)
{
    m_word = word;
    m_wordLabel->setText(word);
    m_guesses->clear();
    const QStringList guesses = SpellChecker::shared().suggest(word);
    m_guesses->addItems(guesses);
    // Without guesses the word itself fills the line.
    m_replacement->setText(guesses.value(0, word));
    if (!guesses.isEmpty())
        m_guesses->setCurrentRow(0);
}

QStringList SpellingPanel::guesses() const
{
    QStringList texts;
    for (int i = 0; i < m_guesses->count(); ++i)
        texts << m_guesses->item(i)->text();
    return texts;
}
