/*
 * Covers finding text, marking ranges and lines, scrolling, bracket matching and the symbol table.
 * Expected offsets are worked out by hand from short literal texts, and several tests run as a
 * chain in which a call starts from the selection, caret or scroll position the previous one left.
 * Tests that need syntax blocks or symbols load a definition and run the highlighter to its end
 * before asking. Beeps are counted by the fixture, and drawn marks are read from grabbed pixels or
 * counted through hooks.
 */
#include "EditorFixture.h"

#include <editor/control/EditorPictures.h>

#include <QScrollBar>
#include <QTemporaryDir>

using FindAndMarksTest = EditorFixture;

TEST_F(FindAndMarksTest, FindTakesTheTextLiterallyAndAlertsOnceOnWrap)
{
    show();
    edit->setText(QStringLiteral("a.b (x)* a.b A.B"));
    // The candidates lie at 0, 4, 9 and 13. Only this call gives a start; the later ones go on
    // from the selection the last match left, so their order matters.
    EXPECT_EQ(edit->Find(QStringLiteral("(x)*"), false, false, true, 0), 4);
    EXPECT_EQ(edit->SelLength(), 4);
    EXPECT_EQ(edit->Find(QStringLiteral("a.b"), false, false, true), 9);
    EXPECT_EQ(edit->Find(QStringLiteral("a.b"), true, false, true), 13) << "ignoring case";
    EXPECT_EQ(edit->Find(QStringLiteral("a.b"), false, false, true), -1);
    EXPECT_EQ(edit->SelStart(), 13) << "no match leaves the selection";
    EXPECT_EQ(beeps, 0);
    // With wrapping on, the search beeps and goes on from the top. The beep comes even when, as
    // with zzz, the second pass finds nothing.
    EXPECT_EQ(edit->Find(QStringLiteral("a.b"), false, true, true), 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(edit->Find(QStringLiteral("zzz"), false, true, true), -1);
    EXPECT_EQ(beeps, 2) << "one alert, and no second wrap";
    EXPECT_EQ(edit->Find(QString(), false, true, true), -1);
}

TEST_F(FindAndMarksTest, FindRevealsAFoldedLine)
{
    show();
    edit->setEnableLineFoldings(true);
    edit->setSyntaxDefinition(loadDefinition(QStringLiteral("html.xml")));
    edit->setText(QStringLiteral("<div>\n  <p>needle</p>\n</div>\n"));
    highlightAll();
    edit->ToggleLineFold(0);
    ASSERT_EQ(edit->LineCount(), 4);
    EXPECT_EQ(edit->Find(QStringLiteral("needle"), false, false, true, 0), 11);
    int x = -1, y = -1;
    edit->XYAtCharPos(11, x, y);
    EXPECT_EQ(y, 2 * edit->TextHeight()) << "the found line has its row again";
}

TEST_F(FindAndMarksTest, HighlightedRangesAreCutAtTheEndAndClearedByEdits)
{
    show();
    edit->setText(QStringLiteral("0123456789"));
    // There are ten characters: the first range is cut to 8 and 9, the second starts at the end
    // and the third is empty, and none may raise.
    edit->HighlightCharacterRange(8, 50, QColor(0xFFCC00), false);
    edit->HighlightCharacterRange(10, 1, QColor(0xFFCC00), false);
    edit->HighlightCharacterRange(2, 0, QColor(0xFFCC00), false);
    edit->repaint();
    const QImage shot = edit->grab().toImage();
    int x = 0, y = 0;
    edit->XYAtCharPos(8, x, y);
    // Samples a little above the row's bottom and right of the character's left edge, to hit the
    // background rather than the glyph. The mask drops the alpha byte.
    EXPECT_EQ(shot.pixelColor(x + 2 * s(), y - 2 * s()).rgb() & 0xFFFFFF, 0xFFCC00u & 0xFFFFFF);
    edit->Insert(0, QStringLiteral("x"));
    edit->repaint();
    const QImage after = edit->grab().toImage();
    EXPECT_NE(after.pixelColor(x + 2 * s(), y - 2 * s()).rgb() & 0xFFFFFF, 0xFFCC00u) << "an edit clears the ranges";
}

TEST_F(FindAndMarksTest, BookmarksAreListedSortedAndDrawnInTheGutter)
{
    show();
    edit->setDisplayLineNumbers(true);
    edit->setText(QStringLiteral("a\nb\nc\nd"));
    edit->AddBookmark(3);
    edit->AddBookmark(1);
    edit->AddBookmark(1);
    edit->AddBookmark(40);
    EXPECT_EQ(edit->BookmarkList(), QList<int>({1, 3, 40}));
    EXPECT_TRUE(edit->LineHasBookmark(3));
    edit->ClearBookmark(40);
    edit->ClearBookmark(7);
    EXPECT_EQ(edit->BookmarkList(), QList<int>({1, 3}));
    int asked = 0;
    edit->onUseBookmarkIconForLine = [&](int) {
        ++asked;
        return QImage();
    };
    edit->repaint();
    EXPECT_EQ(asked, 2);
    edit->ClearBookmarks();
    EXPECT_TRUE(edit->BookmarkList().isEmpty());
}

TEST_F(FindAndMarksTest, MarkerStripsLoadWithTheirMasksAndFallBackWhenMissing)
{
    const QImage start = EditorPictures::BlockStartImage();
    ASSERT_FALSE(start.isNull());
    EXPECT_EQ(start.width(), 11);
    EXPECT_EQ(start.pixelColor(0, 0).alpha(), 0) << "the mask's white is clear";
    EXPECT_EQ(start.pixelColor(5, 4).alpha(), 255);
    QTemporaryDir empty;
    EditorPictures::setMarkerFolder(empty.path());
    EXPECT_FALSE(EditorPictures::BookmarkImage().isNull()) << "a drawn marker stands in";
    // The folder is shared by the whole class, so it is reset before later tests load markers.
    EditorPictures::setMarkerFolder(QString());
    // Returns the count of matching characters, ignoring case: "get" matches, then E meets X.
    EXPECT_EQ(EditorPictures::LongestCommonPrefixIndex(QStringLiteral("getElement"), QStringLiteral("GETX")), 3);
    EXPECT_EQ(EditorPictures::LongestCommonPrefixIndex(QString(), QStringLiteral("a")), 0);
    // Adds 10 to each channel, with red stopping at 255 instead of reaching 260.
    EXPECT_EQ(EditorPictures::LighterColor(QColor(250, 10, 0), 10), QColor(255, 20, 10));
}

TEST_F(FindAndMarksTest, ScrollBarsFollowOrTheControlRepaints)
{
    show();
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1 %2\n").arg(i).arg(QString(i, u'x'));
    edit->setText(text);
    QScrollBar vertical(Qt::Vertical), horizontal(Qt::Horizontal);
    int scrolled = 0;
    edit->onScrollValuesChanged = [&] { ++scrolled; };
    edit->SetScrollbars(&horizontal, &vertical);
    edit->setTextFont(QStringLiteral("DejaVu Sans"));
    const int rows = edit->MaxVisibleLines();
    EXPECT_EQ(vertical.maximum(), edit->LineCount() - rows);
    EXPECT_GT(horizontal.maximum(), 0);
    edit->PageDown();
    EXPECT_EQ(vertical.value(), rows);
    EXPECT_EQ(edit->ScrollPosition(), rows);
    edit->ScrollEnd();
    EXPECT_EQ(edit->ScrollPosition(), edit->LineCount() - rows);
    EXPECT_EQ(edit->CaretPos(), 0) << "page keys leave the caret";
    // Detached before the local bars are destroyed, because the field outlives them in the
    // fixture.
    edit->SetScrollbars(nullptr, nullptr);
    edit->ScrollHome();
    EXPECT_EQ(edit->ScrollPosition(), 0);
    EXPECT_EQ(vertical.value(), edit->LineCount() - rows) << "a detached bar is left alone";
    // The three are PageDown, ScrollEnd and ScrollHome, the last with no bars attached; setting
    // the bars or the font does not count.
    EXPECT_EQ(scrolled, 3);
    // The caret brought into view: a move to the last line scrolls.
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_GT(edit->ScrollPosition(), 0);
}

TEST_F(FindAndMarksTest, BracketPartnersOverNonAsciiAndMixedKinds)
{
    show();
    edit->setText(QStringLiteral("f(\u00e9[\u4e2d(x]\U0001F600)) "));
    QString partner;
    const QString t = edit->Text();
    // Offsets are UTF-16 units, so the emoji fills 8 and 9 and the closing round brackets are at
    // 10 and 11. The outer pair is 1 and 11, the square one 3 and 7, and the inner round one 5 and
    // 10, crossing it.
    const int close = int(t.lastIndexOf(u')'));
    EXPECT_EQ(edit->PreviousBlockChar(u')', close, partner), 1);
    EXPECT_EQ(partner, QStringLiteral("("));
    EXPECT_EQ(edit->NextBlockChar(u'(', 1, partner), close);
    EXPECT_EQ(edit->NextBlockChar(u'[', 3, partner), int(t.indexOf(u']')));
    EXPECT_EQ(edit->NextBlockChar(u'(', int(t.indexOf(u'(', 2)), partner), close - 1) << "the ] between does not count";
    QStringList matched;
    edit->onBlockCharsMatched = [&](const QString &m, int at, const QString &typed, int typedAt) {
        matched << QStringLiteral("%1@%2 %3@%4").arg(m).arg(at).arg(typed).arg(typedAt);
    };
    edit->setCaretPos(edit->TextLength());
    // The only [ is already closed by the ] at 7, so this one has no partner.
    type(QStringLiteral("]"));
    EXPECT_EQ(beeps, 1) << "an unmatched closing bracket beeps";
    edit->setCaretPos(close);
    // Goes in ahead of the last ), so it closes the ( at 1 and reports a single match.
    type(QStringLiteral(")"));
    ASSERT_EQ(matched.size(), 1);
    EXPECT_TRUE(matched[0].startsWith(QStringLiteral("(@")));
}

TEST_F(FindAndMarksTest, SymbolsFromTheJavaScriptDefinitionFollowEdits)
{
    show();
    auto js = loadDefinition(QStringLiteral("javascript.xml"));
    ASSERT_TRUE(js);
    edit->setSyntaxDefinition(js);
    edit->setText(QStringLiteral("function alpha() {\n  let x = 1;\n}\nconst beta = (a) => a;\nfunction gamma()\n{\n  return 2;\n}\n"));
    highlightAll();
    std::vector<DocumentSymbol> symbols = edit->DocumentSymbols();
    // Sorted here so that the checks do not rely on the order in which the symbols are returned.
    std::sort(symbols.begin(), symbols.end(), [](auto &a, auto &b) { return a.Offset < b.Offset; });
    ASSERT_EQ(symbols.size(), 3u);
    EXPECT_EQ(symbols[0].Name, QStringLiteral("alpha"));
    EXPECT_EQ(symbols[0].Offset, 9);
    EXPECT_EQ(symbols[1].Name, QStringLiteral("beta"));
    EXPECT_EQ(symbols[2].Type, QStringLiteral("function"));
    EXPECT_EQ(edit->SymbolCount(), 3);
    ASSERT_TRUE(edit->SymbolAtLine(1));
    EXPECT_EQ(edit->SymbolAtLine(1)->Name, QStringLiteral("alpha")) << "inside alpha's block";
    ASSERT_TRUE(edit->SymbolAtLine(6));
    EXPECT_EQ(edit->SymbolAtLine(6)->Name, QStringLiteral("gamma")) << "a block opening on the line below its name";
    EXPECT_FALSE(edit->SymbolAtLine(99));

    // The name edited away: the line leaves the table.
    edit->changeSelection(0, 8, false);
    type(QStringLiteral("var "));
    // Run again before counting, as the symbols come from the highlighter's pass over the edited
    // lines.
    highlightAll();
    EXPECT_EQ(edit->SymbolCount(), 2);
    // A symbol line deleted leaves it too.
    edit->changeSelection(edit->CharPosAtLineNum(3), edit->CharPosAtLineNum(4) - edit->CharPosAtLineNum(3), false);
    key(Qt::Key_Delete);
    highlightAll();
    EXPECT_EQ(edit->SymbolCount(), 1);
    ASSERT_EQ(edit->DocumentSymbols().size(), 1u);
    EXPECT_EQ(edit->DocumentSymbols()[0].Name, QStringLiteral("gamma"));
}

namespace {
// The using-declaration makes Reverse public here, so the test can call it without creating a
// field.
struct ReversingField : CustomEditField
{
    using CustomEditField::Reverse;
};
} // namespace

TEST(CustomEditFieldReverse, TurnsTheCharactersAround)
{
    // The emoji is two UTF-16 units; turned around one by one they would come out low half first,
    // which is not valid text.
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {QStringLiteral("a"), QStringLiteral("a")},
        {QStringLiteral("abc"), QStringLiteral("cba")},
        {QStringLiteral("(a[b]c)"), QStringLiteral(")c]b[a(")},
        {QString::fromUtf8("x\xF0\x9F\x98\x80y"), QString::fromUtf8("y\xF0\x9F\x98\x80x")}, // a pair stays a pair
    };
    for (const auto &[text, reversed] : cases)
        EXPECT_EQ(ReversingField::Reverse(text), reversed) << text.toStdString();
}
