#include "EditorTestSupport.h"

#include <editor/model/EditFieldGlobals.h>
#include <editor/model/GapBuffer.h>
#include <editor/model/LineManager.h>
#include <editor/model/TextLine.h>

#include <platform/ui/Graphics.h>
#include <platform/ui/Picture.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

namespace {

// A line over its own buffer, measured in DejaVu Sans Mono (fonts-dejavu-core), where every character
// has the same advance.
struct Lines : ::testing::Test
{
    GapBuffer buffer;
    QImage image{400, 40, QImage::Format_ARGB32};
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<platform::Graphics> g;
    double w = 0; // one character's advance

    void SetUp() override
    {
        image.fill(Qt::white);
        painter = std::make_unique<QPainter>(&image);
        g = std::make_unique<platform::Graphics>(*painter, image.width(), image.height(), &image);
        g->setTextFont(QStringLiteral("DejaVu Sans Mono"));
        g->setTextSize(12);
        w = g->StringWidth(QStringLiteral("x"));
        ASSERT_GT(w, 0);
        ASSERT_DOUBLE_EQ(g->StringWidth(QStringLiteral("xxxx")), 4 * w);
    }
    TextLine line(const QString &text, int tabWidth = 4)
    {
        buffer.setText(text);
        return TextLine(0, buffer.Length(), 0, tabWidth);
    }
    static std::vector<std::tuple<int, int, int>> kinds(const TextLine &l)
    {
        std::vector<std::tuple<int, int, int>> out;
        for (const auto &s : l.words())
            out.emplace_back(s->offset(), s->length(), s->Type);
        return out;
    }
    int inkColumns(int fromX, int toX) const
    {
        int count = 0;
        for (int x = std::max(0, fromX); x < std::min(image.width(), toX); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    }
};

HighlightDefinitionPtr placeholderDefinition()
{
    auto def = std::make_shared<HighlightDefinition>();
    const bool ok = def->loadFromXml(QStringLiteral(
        "<highlightDefinition version=\"1.2\"><placeholders highlightColor=\"#FF0000\">\\{\\{(\\w+)\\}\\}</placeholders>"
        "<contexts><highlightContext name=\"w\" highlightColor=\"#00FF00\"><entryRegEx>\\w+</entryRegEx>"
        "</highlightContext></contexts></highlightDefinition>"));
    return ok ? def : nullptr;
}

} // namespace

TEST_F(Lines, PlainSplit)
{
    TextLine a = line(QStringLiteral("ab  c\t\r\n"));
    a.ParseLine(buffer, 0);
    EXPECT_EQ(kinds(a), (std::vector<std::tuple<int, int, int>>{{0, 2, 0}, {2, 1, 1}, {3, 1, 1}, {4, 1, 0}, {5, 1, 2}, {6, 2, 3}}));
    for (const char *text : {"\r", "\n"}) {
        TextLine b = line(QString::fromLatin1(text));
        b.ParseLine(buffer, 0);
        EXPECT_EQ(kinds(b), (std::vector<std::tuple<int, int, int>>{{0, 1, 3}}));
    }
    TextLine word = line(QStringLiteral("word"));
    word.ParseLine(buffer, 0);
    EXPECT_EQ(kinds(word), (std::vector<std::tuple<int, int, int>>{{0, 4, 0}}));

    TextLine empty = line(QString());
    empty.ParseLine(buffer, 0);
    EXPECT_TRUE(empty.words().empty());
    const HighlightDefinitionPtr html = loadSyntax(QStringLiteral("html.xml"));
    EXPECT_EQ(empty.Highlight(html.get(), buffer, nullptr, 0), nullptr);
    EXPECT_EQ(empty.TextWidth(buffer, *g, false, -1), 0);
    EXPECT_EQ(empty.LocalSegmentForXPos(5), nullptr);
    TextLine onlyEnd = line(QStringLiteral("\r\n"));
    onlyEnd.Highlight(html.get(), buffer, nullptr, 0);
    EXPECT_EQ(kinds(onlyEnd), (std::vector<std::tuple<int, int, int>>{{0, 2, 3}}));
}

TEST_F(Lines, WidthsCutsAndTabs)
{
    TextLine a = line(QStringLiteral("abcdef\tgh"));
    EXPECT_EQ(a.TextWidth(buffer, *g, false, 0), 0);
    EXPECT_FLOAT_EQ(a.TextWidth(buffer, *g, false, 3), float(3 * w));        // inside a word: its first part
    EXPECT_FLOAT_EQ(a.TextWidth(buffer, *g, false, 7), float(6 * w + 4 * w)); // a tab counts whole
    EXPECT_FLOAT_EQ(a.TextWidth(buffer, *g, false, -1), float(12 * w));
    TextLine zero = line(QStringLiteral("a\tb"), 0); // tab width 0: tabs take no room
    EXPECT_FLOAT_EQ(zero.TextWidth(buffer, *g, false, -1), float(2 * w));
    EXPECT_EQ(zero.CharToDisplayAt(buffer, 1, false), QString());
    TextLine ends = line(QStringLiteral("a\n"));
    EXPECT_EQ(ends.CharToDisplayAt(buffer, 1, true), QStringLiteral("\u00B6"));
    EXPECT_EQ(ends.CharToDisplayAt(buffer, 1, false), QString());
}

TEST_F(Lines, HitTestsAfterPaint)
{
    TextLine a = line(QStringLiteral("ab cd"));
    a.Paint(buffer, *g, 0, 20, 0, false, 0, 0, true);
    EXPECT_EQ(a.TotalWidth(), int(5 * w));
    EXPECT_EQ(a.LocalSegmentForXPos(1)->offset(), 0);
    EXPECT_EQ(a.LocalSegmentForXPos(int(2 * w))->offset(), 0); // on the boundary: the left one
    EXPECT_EQ(a.LocalSegmentForXPos(int(2 * w) + 1)->offset(), 2);
    EXPECT_EQ(a.LocalSegmentForXPos(1000)->offset(), 3); // past the end: the last
}

TEST_F(Lines, Placeholders)
{
    const HighlightDefinitionPtr def = placeholderDefinition();
    ASSERT_TRUE(def);
    TextLine a = line(QStringLiteral("ab {{name}} cd"));
    a.Highlight(def.get(), buffer, nullptr, 0);
    ASSERT_TRUE(a.HasPlaceholders());
    const auto p = a.placeholders().front();
    EXPECT_EQ(std::make_tuple(p->offset(), p->length(), p->textRange.offset(), p->textRange.length()),
              std::make_tuple(3, 8, 5, 4));
    EXPECT_EQ(p->textColor, 0xFF0000u);
    EXPECT_EQ(a.PlaceholderForOffset(3), nullptr);
    EXPECT_EQ(a.PlaceholderForOffset(4), p);
    EXPECT_EQ(a.PlaceholderForOffset(10), p);
    EXPECT_EQ(a.PlaceholderForOffset(11), nullptr);
    EXPECT_EQ(a.NextPlaceholderFromOffset(2), p);
    EXPECT_EQ(a.NextPlaceholderFromOffset(3), nullptr);
    // A cut inside the placeholder counts the whole box: two spaces, the label, two spaces.
    EXPECT_FLOAT_EQ(a.TextWidth(buffer, *g, false, 5), float(3 * w + 8 * w));
}

TEST_F(Lines, PaintWidthsCullingAndTrail)
{
    TextLine a = line(QStringLiteral("ab\tc\n"));
    a.Paint(buffer, *g, 10, 20, 0, false, 0, 0, true);
    EXPECT_EQ(a.TotalWidth(), int(7 * w)); // the line end takes no room
    EXPECT_GT(inkColumns(10, 10 + int(2 * w)), 0);
    EXPECT_EQ(inkColumns(10 + int(2 * w) + 1, 10 + int(6 * w) - 1), 0); // a hidden tab draws nothing

    image.fill(Qt::white);
    a.Paint(buffer, *g, 10, 20, 0, true, 0, 0, true); // invisibles shown: remeasured, the line end shows
    EXPECT_EQ(a.TotalWidth(), int(7 * w + g->StringWidth(QStringLiteral("\u00B6"))));
    EXPECT_GT(inkColumns(10 + int(2 * w) + 1, 10 + int(6 * w) - 1), 0); // the arrow of the tab

    image.fill(Qt::white);
    a.Paint(buffer, *g, -1000, 20, 0, false, 0, 0, true); // outside: nothing drawn, still measured
    EXPECT_EQ(inkColumns(0, image.width()), 0);
    EXPECT_EQ(a.TotalWidth(), int(7 * w));

    TextLine indented = line(QStringLiteral("    abc"));
    indented.Paint(buffer, *g, 0, 20, 0, false, 0, 0, false);
    EXPECT_EQ(indented.TotalWidth(), int(3 * w));

    image.fill(Qt::white);
    TextLine folded = line(QStringLiteral("ab"));
    folded.folded = true;
    folded.Paint(buffer, *g, 0, 20, 0, false, 0, 0, true);
    const int trailLeft = int(2 * w) + 3;
    EXPECT_EQ(inkColumns(int(2 * w) + 1, trailLeft), 0);
    EXPECT_EQ(inkColumns(trailLeft, trailLeft + EditFieldGlobals::BlockFoldedTrailImage().Width()),
              EditFieldGlobals::BlockFoldedTrailImage().Width());
}

// A long line painted far to the left draws only the runs in view, and those exactly as a walk over
// every run draws them (the closing line of a fold is painted that way; with no leading white space the
// two paints place every run alike).
TEST_F(Lines, AScrolledLongLineMatchesAWalkOverEveryRun)
{
    const HighlightDefinitionPtr def = placeholderDefinition();
    ASSERT_TRUE(def);
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("word%1 {{ph}}\tx,yy ").arg(i);
    for (const int from : {12345, 20000}) {
        TextLine a = line(text);
        a.Highlight(def.get(), buffer, nullptr, 0);
        image.fill(Qt::white);
        a.Paint(buffer, *g, -from, 20, 0, true, 0, 0, true);
        const QImage culled = image.copy();
        image.fill(Qt::white);
        TextLine b = line(text);
        b.Highlight(def.get(), buffer, nullptr, 0);
        b.Paint(buffer, *g, -from, 20, 0, true, 0, 0, false);
        EXPECT_EQ(culled, image) << from;
        EXPECT_EQ(a.TotalWidth(), b.TotalWidth());
        EXPECT_GT(a.TotalWidth(), from + image.width());
        EXPECT_GT(inkColumns(0, image.width()), image.width() / 4);
    }
}

// The cumulated widths follow what they were measured with: a new font size, a new tab width or runs
// made again after an edit measure again, so hit tests and cuts never use stale widths.
TEST_F(Lines, CachedWidthsFollowFontTabsAndEdits)
{
    TextLine a = line(QStringLiteral("ab\tcd ef"));
    a.Paint(buffer, *g, 0, 20, 0, false, 0, 0, true);
    EXPECT_FLOAT_EQ(a.TextWidth(buffer, *g, false, 4), float(7 * w));
    double start = -1;
    EXPECT_EQ(a.MeasuredRunAtX(*g, false, 6.5 * w, start), 2); // the word after the tab
    EXPECT_DOUBLE_EQ(start, 6 * w);
    EXPECT_EQ(a.MeasuredRunAtX(*g, true, 6.5 * w, start), -1) << "measured without the invisibles";

    g->setTextSize(24);
    const double w2 = g->StringWidth(QStringLiteral("x"));
    ASSERT_GT(w2, w);
    EXPECT_EQ(a.MeasuredRunAtX(*g, false, 1, start), -1) << "another size: not measured for it";
    EXPECT_FLOAT_EQ(a.TextWidth(buffer, *g, false, 4), float(7 * w2));
    EXPECT_EQ(a.LocalSegmentForXPos(int(6.5 * w2))->offset(), 3);

    a.setTabWidth(1);
    EXPECT_FLOAT_EQ(a.TextWidth(buffer, *g, false, 4), float(4 * w2));

    buffer.insert(1, QStringLiteral("zz"));
    a.setLength(a.length() + 2);
    a.ParseLine(buffer, 0);
    EXPECT_FLOAT_EQ(a.TextWidth(buffer, *g, false, 6), float(6 * w2)); // "azzb", the tab, "c"
}

// A long line typed into and deleted from (tags, quotes and spaces among the keys, so the runs change
// shape): the widths kept from the runs before each edit must be those a fresh line measures. In a
// proportional font, so a run given another run's width shows.
TEST_F(Lines, KeptWidthsAfterEditsAreThoseOfAFreshLine)
{
    const HighlightDefinitionPtr def = loadSyntax(QStringLiteral("html.xml"));
    ASSERT_TRUE(def);
    QString page = syntaxFile(QStringLiteral("html.xml")).repeated(3);
    page.replace(u'\n', u' ').replace(u'\r', u' ');
    g->setTextFont(QStringLiteral("DejaVu Sans"));
    ASSERT_NE(g->StringWidth(QStringLiteral("i")), g->StringWidth(QStringLiteral("m")));
    buffer.setText(page);
    LineManager lines(buffer, 4);
    lines.setText(buffer.Length());
    ASSERT_EQ(lines.Count(), 1);
    const TextLinePtr edited = lines.getLine(0);
    edited->Highlight(def.get(), buffer, nullptr, 0);
    edited->TextWidth(buffer, *g, false, edited->length());
    const auto measured = [](const TextLine &l) {
        std::vector<std::tuple<int, int, int, double>> out;
        for (const auto &s : l.words())
            out.emplace_back(s->offset(), s->length(), s->Type, s->width);
        return out;
    };
    std::mt19937 rng(7);
    const QString keys = QStringLiteral("ab <>\"=/x\t&;");
    for (int step = 0; step < 300; ++step) {
        const int at = std::uniform_int_distribution<int>(0, buffer.Length() - 1)(rng);
        if (step % 3 == 2) {
            buffer.remove(at, 1);
            lines.remove(at, 1);
        } else {
            const QString key(keys[std::uniform_int_distribution<int>(0, int(keys.size()) - 1)(rng)]);
            buffer.insert(at, key);
            lines.insert(at, key);
        }
        edited->Highlight(def.get(), buffer, nullptr, 0);
        const float width = edited->TextWidth(buffer, *g, false, edited->length());
        TextLine fresh(0, buffer.Length(), 0, 4);
        fresh.Highlight(def.get(), buffer, nullptr, 0);
        ASSERT_FLOAT_EQ(width, fresh.TextWidth(buffer, *g, false, fresh.length())) << "step " << step;
        ASSERT_EQ(measured(*edited), measured(fresh)) << "step " << step;
    }
}

TEST_F(Lines, PrinterRowsAlwaysMoveOn)
{
    const int row = int(5 * w) + 1;
    TextLine a = line(QString(20, u'a'));
    EXPECT_EQ(a.PrinterPaint(buffer, *g, 0, 20, row, 0, false, true), 4);
    EXPECT_EQ(a.PrinterPaint(buffer, *g, 0, 20, row, 0, false, false), 1);
    EXPECT_EQ(a.words().size(), 1u); // splits stay on the clones
    TextLine b = line(QStringLiteral("ab ") + QString(10, u'x'));
    EXPECT_GE(b.PrinterPaint(buffer, *g, 0, 20, row, 0, false, true), 3);
    // Rows narrower than one character or a tab: each row still takes one character or the whole tab.
    TextLine c = line(QStringLiteral("abc"));
    EXPECT_EQ(c.PrinterPaint(buffer, *g, 0, 20, 1, 0, false, true), 3);
    TextLine d = line(QStringLiteral("a\tb"));
    EXPECT_EQ(d.PrinterPaint(buffer, *g, 0, 20, int(2 * w), 0, false, true), 3);
}

// Paints a highlighted page for a person to look at (written beside the test binary).
TEST_F(Lines, HighlightedPagePicture)
{
    const HighlightDefinitionPtr html = loadSyntax(QStringLiteral("html.xml"));
    ASSERT_TRUE(html);
    buffer.setText(QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n\t<title>Caf&eacute; &amp; more</title>\n"
        "\t<style>\n\t\tbody { color: #333; } /* TODO darker */\n\t</style>\n</head>\n<body class='main'>\n"
        "<!-- a comment\n  over two lines HACK -->\n<p id=\"x\">Text with <b>bold</b></p>\n"
        "<script>if (a < 2) { return \"s\"; } // note</script>\n<![CDATA[ raw ]]>\n</body>\n</html>"));
    LineManager lines(buffer, 4);
    lines.setText(buffer.Length());
    QImage page(640, 16 * lines.Count() + 8, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    platform::Graphics pg(p, page.width(), page.height(), &page);
    pg.setTextFont(QStringLiteral("DejaVu Sans Mono"));
    pg.setTextSize(12);
    HighlightContextPtr context;
    for (int i = 0; i < lines.Count(); ++i) {
        const TextLinePtr l = lines.getLine(i);
        context = l->Highlight(html.get(), buffer, context, 0);
        std::vector<std::shared_ptr<CharSelection>> backgrounds;
        l->AppendHighlightedWords(backgrounds, i);
        for (const auto &b : backgrounds) {
            const float left = l->TextWidth(buffer, pg, false, b->offset() - l->offset());
            const float right = l->TextWidth(buffer, pg, false, b->EndOffset() - l->offset());
            pg.setForeColor(EditFieldGlobals::toColor(b->SelectionColor));
            pg.FillRect(4 + int(left), 16 * i + 4, int(right - left), 16);
        }
        l->Paint(buffer, pg, 4, 16 * i + 16, 0, false, 0, 0, true);
    }
    p.end();
    const auto &inside = lines.getLine(10)->words(); // the comment's second line
    const auto word = std::find_if(inside.begin(), inside.end(), [](const auto &s) { return s->Type == TextSegment::Word; });
    ASSERT_NE(word, inside.end());
    EXPECT_EQ((*word)->textColor, 0x236E25u);
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("editor_highlighted_page.png"));
    EXPECT_TRUE(page.save(path));
    std::printf("highlighted page: %s\n", qPrintable(path));
}

// The paint asks only for the coloured runs in view: they are the coloured runs of the whole line that
// reach into the window, and before the runs are measured every coloured run comes.
TEST_F(Lines, BackgroundsInViewAreThoseOfTheWholeLineInTheWindow)
{
    const HighlightDefinitionPtr html = loadSyntax(QStringLiteral("html.xml"));
    ASSERT_TRUE(html);
    TextLine l = line(QStringLiteral("<!-- TODO a HACK b --> <p>x</p> ").repeated(200));
    l.Highlight(html.get(), buffer, nullptr, 0);
    std::vector<std::shared_ptr<CharSelection>> all;
    l.AppendHighlightedWords(all, 0);
    ASSERT_GT(all.size(), 100u);
    std::vector<std::shared_ptr<CharSelection>> unmeasured;
    l.AppendHighlightedWords(unmeasured, 0, *g, false, 0, 10 * w);
    EXPECT_EQ(unmeasured.size(), all.size());
    l.TextWidth(buffer, *g, false, -1);
    for (const auto &[left, right] : std::vector<std::pair<double, double>>{{0, 0}, {1000.5 * w, 1100 * w}, {-5, 3 * w}, {5000 * w, 1e9}}) {
        std::vector<std::pair<int, int>> expected, got;
        for (const auto &b : all) {
            const double from = l.TextWidth(buffer, *g, false, b->offset());
            const double to = l.TextWidth(buffer, *g, false, b->EndOffset());
            if (to >= left && from <= right)
                expected.emplace_back(b->offset(), b->length());
        }
        std::vector<std::shared_ptr<CharSelection>> windowed;
        l.AppendHighlightedWords(windowed, 0, *g, false, left, right);
        for (const auto &b : windowed)
            got.emplace_back(b->offset(), b->length());
        EXPECT_EQ(got, expected) << left << " .. " << right;
    }
}
