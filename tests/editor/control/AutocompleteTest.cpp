#include "EditorFixture.h"

#include <platform/Fonts.h>

#include <QListWidget>
#include <QPointer>

using AutocompleteTest = EditorFixture;

namespace {
AutocompleteOptionsPtr optionsFor(const QString &prefix, const QStringList &all)
{
    auto options = std::make_shared<AutocompleteOptions>();
    const QString component = prefix.section(u'.', -1);
    for (const QString &o : all)
        if (o.startsWith(component, Qt::CaseInsensitive))
            options->Options << o;
    if (!options->Options.isEmpty()) {
        QString common = options->Options.front();
        for (const QString &o : options->Options)
            while (!o.startsWith(common, Qt::CaseInsensitive))
                common.chop(1);
        options->LongestCommonPrefix = common;
    }
    return options;
}
} // namespace

TEST_F(AutocompleteTest, TheTrailingSuggestionAtTheLineEnd)
{
    show();
    edit->EnableAutocomplete = true;
    const QStringList words = {QStringLiteral("getElementById"), QStringLiteral("getElementsByTagName"),
                               QStringLiteral("innerHTML")};
    edit->onAutocompleteOptionsForPrefix = [&](const QString &prefix) { return optionsFor(prefix, words); };
    struct Case
    {
        const char *text;
        const char *suggestion;
    };
    const Case cases[] = {
        {"document.inn", "erHTML"},      // one option: its rest
        {"document.getE", "lement\u2026"}, // several: the common prefix's rest and an ellipsis
        {"document.getElement", "\u2026"},
        {"document.x", ""}, // nothing offered
        {"document.", "\u2026"}, // after the dot: every option, no common prefix
        {".", ""},          // a lone dot asks for nothing
    };
    for (const Case &c : cases) {
        edit->setText(QString::fromUtf8(c.text));
        edit->setCaretPos(edit->TextLength());
        EXPECT_EQ(edit->trailingSuggestion(), QString::fromUtf8(c.suggestion)) << c.text;
    }
    edit->setText(QStringLiteral("document.inn more"));
    edit->setCaretPos(12);
    EXPECT_EQ(edit->trailingSuggestion(), QString()) << "only at the end of the line";
}

TEST_F(AutocompleteTest, ThePopupsMessages)
{
    show();
    edit->EnableAutocomplete = true;
    const QStringList words = {QStringLiteral("alpha"), QStringLiteral("alphabet"), QStringLiteral("altitude")};
    edit->onAutocompleteOptionsForPrefix = [&](const QString &prefix) { return optionsFor(prefix, words); };
    edit->onShouldTriggerAutocomplete = [](const QString &key, bool exist) { return key == QStringLiteral("\t") && exist; };
    auto open = [&] {
        edit->setText(QStringLiteral("al"));
        edit->setCaretPos(2);
        key(Qt::Key_Tab);
        return edit->currentSuggestionWindow();
    };

    // Escape cancels and gives the focus back.
    edit->setTextFont(QStringLiteral("DejaVu Sans Mono"));
    SuggestionWindow *popup = open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->optionList().count(), 3);
    // The options in the editor's own face and size.
    EXPECT_TRUE(popup->optionList().fontInfo().fixedPitch());
    EXPECT_EQ(popup->optionList().fontInfo().pixelSize(), platform::Font(edit->TextFont(), edit->TextSize()).pixelSize());
    EXPECT_EQ(edit->Text(), QStringLiteral("al")) << "the trigger key is not typed";
    QTest::keyClick(&popup->optionList(), Qt::Key_Escape);
    EXPECT_EQ(edit->currentSuggestionWindow(), nullptr);
    EXPECT_TRUE(popup->answered());
    EXPECT_EQ(edit->Text(), QStringLiteral("al"));
    // The retired popup is freed once it has hidden, possibly while the wait spins the event loop.
    const QPointer<SuggestionWindow> closing(popup);
    QTRY_VERIFY_WITH_TIMEOUT(!closing || !closing->isVisible(), 5000);

    // A typed key goes to the editor and the list is reloaded; Space submits the selected row.
    popup = open();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(&popup->optionList(), Qt::Key_P);
    EXPECT_EQ(edit->Text(), QStringLiteral("alp"));
    EXPECT_EQ(popup->optionList().count(), 2);
    QTest::keyClick(&popup->optionList(), Qt::Key_Space);
    EXPECT_EQ(edit->Text(), QStringLiteral("alpha"));
    EXPECT_EQ(edit->currentSuggestionWindow(), nullptr);
    // One result per popup: a second answer goes nowhere.
    popup->submit(QStringLiteral("altitude"));
    popup->cancel(true);
    EXPECT_EQ(edit->Text(), QStringLiteral("alpha"));

    // A key that empties the list cancels.
    popup = open();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(&popup->optionList(), Qt::Key_Z);
    EXPECT_EQ(edit->Text(), QStringLiteral("alz"));
    EXPECT_EQ(edit->currentSuggestionWindow(), nullptr);
    EXPECT_TRUE(popup->answered());
}
