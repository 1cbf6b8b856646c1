/*
 * Checks how a list turns into text and back, and how its columns are measured, remembered,
 * swapped and drawn. The export tests share three headings and two rows full of characters that
 * the formats must quote or replace, and compare the results with golden files or literals. The
 * clipboard test sends a column out and pastes it in again as new rows. The layout tests start
 * from columns 100 points wide, so the expected positions can be worked out from the column
 * number.
 */
#include "ListFixture.h"

#include <platform/Desktop.h>

#include <QFile>
#include <QGuiApplication>
#include <QClipboard>

namespace {

using Export = ListFixture;

QByteArray golden(const char *name)
{
    QFile file(QStringLiteral(ORVANTA_FIXTURES "/ui/") + QString::fromLatin1(name));
    // A fatal ASSERT needs a function that returns void, so a file that won't open is recorded
    // here and the comparison then runs against empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

struct Exports : ListFixture
{
    void SetUp() override
    {
        ListFixture::SetUp();
        make(3);
        list->setHeading(0, QStringLiteral("URL"));
        list->setHeading(1, QStringLiteral("Incoming Links"));
        list->setHeading(2, QStringLiteral("Google+ \"Count\""));
        // The cells hold a quote, a comma, a tab and a line break, the characters that clash with
        // the separators of CSV and tab-delimited text.
        list->AddRow(QStringLiteral("https://example.com/"), QStringLiteral("12"), {QStringLiteral("a\"b")});
        list->AddRow(QStringLiteral("https://example.com/a,b"), QStringLiteral("3\t4"), {QStringLiteral("line\r\nbreak")});
    }
};

TEST_F(Exports, GoldenCSVTabAndXML)
{
    EXPECT_EQ(list->AsCSV().toUtf8(), golden("export.csv"));
    EXPECT_EQ(list->AsTabDelimited().toUtf8(), golden("export.tsv"));
    const std::unique_ptr<XmlDocument> xml = list->AsXML();
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->toString(true), golden("export.xml"));
}

TEST_F(Exports, EmptyListsAndOwnRows)
{
    list->DeleteAllRows();
    // Without rows the headings are still written. CSV doubles the inner quotes and ends the line
    // with CRLF; the tab-delimited text leaves quotes as they are and has no line end.
    EXPECT_EQ(list->AsCSV(), QStringLiteral("\"URL\",\"Incoming Links\",\"Google+ \"\"Count\"\"\"\r\n"));
    EXPECT_EQ(list->AsTabDelimited(), QStringLiteral("URL\tIncoming Links\tGoogle+ \"Count\""));
    list->AddRow(QStringLiteral("x"));
    list->AddRow(QStringLiteral("y"));
    int rows = 0;
    // Runs once for a row. Pointing a null node at the parent puts the new elements straight under
    // it, and returning true keeps the usual result element out.
    list->onAddRowToXML = [&](int row, xmlNodePtr &parent, XmlDocument &, xmlNodePtr &node) {
        if (node == nullptr)
            node = parent;
        xmlNewChild(node, nullptr, reinterpret_cast<const xmlChar *>("own"),
                    reinterpret_cast<const xmlChar *>(list->Cell(row, 0).toUtf8().constData()));
        ++rows;
        return true;
    };
    const QByteArray text = list->AsXML()->toString();
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(text.contains("<own>x</own><own>y</own>")) << text.constData();
    EXPECT_FALSE(text.contains("<result>"));
}

TEST_F(Exports, ColumnsRoundTripThroughTheClipboard)
{
    list->CopyColumnToClipboard(0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.com/\nhttps://example.com/a,b"));
    struct Case
    {
        QString text;
        int column;
        // CRLF, CR and LF all separate rows, and a break at the end yields one more, empty row:
        // "one\r\ntwo\r\n" adds three. An empty clipboard adds nothing, nor does column 3 of a
        // list whose last column is 2.
        QStringList added;
    } const cases[] = {{QStringLiteral("one\r\ntwo\r\n"), 0, {QStringLiteral("one"), QStringLiteral("two"), QString()}},
                       {QStringLiteral("mac\rlines"), 1, {QStringLiteral("mac"), QStringLiteral("lines")}},
                       {QStringLiteral("unix\nend"), 2, {QStringLiteral("unix"), QStringLiteral("end")}},
                       {QString(), 0, {}},
                       {QStringLiteral("beyond"), 3, {}}};
    for (const Case &c : cases) {
        QGuiApplication::clipboard()->setText(c.text);
        const int before = list->ListCount();
        list->PastClipboardtoColumn(c.column);
        ASSERT_EQ(list->ListCount() - before, c.added.size()) << qPrintable(c.text);
        for (qsizetype i = 0; i < c.added.size(); ++i) {
            EXPECT_EQ(list->Cell(before + int(i), c.column), c.added[i]);
            if (c.column > 0) {
                EXPECT_EQ(list->Cell(before + int(i), 0), QString());
            }
        }
    }
    // The round trip: a copied column pastes back as the same texts.
    list->CopyColumnToClipboard(0);
    const QStringList column = list->GetColumnAsArray(0);
    list->PastClipboardtoColumn(0);
    EXPECT_EQ(list->GetColumnAsArray(0).mid(column.size()), column);
}

using Layout = ListFixture;

// A column past the last has left edge 0, and a heading search ignores case and takes the first
// match. For isWithinColumn neither the edges nor the exact middle belong to a half: in column 1,
// 149 is in the left half and 151 in the right, while 100 and 250 give -1.
TEST_F(Layout, ColumnEdgesHeadingsAndHalves)
{
    make(3);
    list->setHeading(1, QStringLiteral("URL"));
    list->setHeading(2, QStringLiteral("url"));
    EXPECT_EQ(list->ColumnLeft(0), 0);
    EXPECT_EQ(list->ColumnLeft(2), 200);
    EXPECT_EQ(list->ColumnLeft(3), 0);
    EXPECT_EQ(list->GetActualColumnWidths(), 300);
    EXPECT_EQ(list->GetColumnFromHeader(QStringLiteral("Url")), 1);
    EXPECT_EQ(list->GetColumnFromHeader(QStringLiteral("none")), -1);
    struct Case
    {
        int x;
        bool left;
        int expected;
    } const cases[] = {{10, true, 0}, {50, true, -1}, {60, false, 0}, {100, true, -1}, {100, false, -1},
                       {149, true, 1}, {151, false, 1}, {250, false, -1}, {301, false, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(list->isWithinColumn(c.x, 0, c.left), c.expected) << c.x << c.left;
}

TEST_F(Layout, WidthsAreRememberedByHeading)
{
    make(3);
    list->setHeading(0, QStringLiteral("Name"));
    list->setHeading(1, QStringLiteral("Same"));
    list->setHeading(2, QStringLiteral("Same"));
    list->ColumnWidthsApply(50); // nothing saved yet: nothing happens
    EXPECT_EQ(list->ColumnWidthActual(0), 100);
    list->setColumnWidthActual(1, 70);
    list->setColumnWidthActual(2, 90);
    list->ColumnWidthsSave();
    list->setColumnWidthActual(0, 0);
    list->ColumnWidthsSave(); // a zero width keeps the older entry
    list->setHeading(2, QStringLiteral("New"));
    // Two columns were saved under "Same", and the later one's 90 replaced the 70. "Name" still
    // has 100, since the width of 0 was not stored. "New" has no entry and gets the argument, -1.
    list->ColumnWidthsApply(-1);
    EXPECT_EQ(list->ColumnWidths(), QStringLiteral("100,90,-1"));
    EXPECT_EQ(list->ColumnWidthActual(1), 90);
}

TEST_F(Layout, SwapMovesTextsTagsMarkAndSortButNotChecks)
{
    make(6, {QStringLiteral("r0")});
    list->setColumnType(2, platform::Listbox::TypeCheckbox);
    list->setCell(0, 2, QStringLiteral("two"));
    list->setCellCheck(0, 2, true);
    list->setCell(0, 5, QStringLiteral("five"));
    list->setCellTag(0, 5, 5);
    list->setColumnWidthActual(5, 55);
    list->setDraggingColumn(5);
    list->setSortedColumn(5);
    list->setColumnSortDirection(5, -1);
    // Text, tag, width and heading change places, and the dragged and sorted column numbers follow
    // column 5 to 2. The check stays in its cell, so column 2 is still checked although its text
    // is now "five".
    list->SwapColumn(2, 5);
    EXPECT_EQ(list->Cell(0, 2), QStringLiteral("five"));
    EXPECT_EQ(list->CellTag(0, 2).toInt(), 5);
    EXPECT_EQ(list->ColumnWidthActual(2), 55);
    EXPECT_EQ(list->Heading(2), QStringLiteral("Col 5"));
    EXPECT_TRUE(list->CellCheck(0, 2));
    EXPECT_EQ(list->DraggingColumn(), 2);
    EXPECT_EQ(list->SortedColumn(), 2);
    EXPECT_EQ(list->ColumnSortDirection(2), -1);
    list->SwapColumn(3, 3);
    EXPECT_EQ(list->Heading(3), QStringLiteral("Col 3"));
}

TEST_F(Layout, ColumnPictureIsTheColumnDrawn)
{
    make(2, {QStringLiteral("r0"), QStringLiteral("r1")});
    list->UseAlternateRows = true;
    const platform::Picture picture = list->GetColumnAsPicture(1, 18);
    EXPECT_EQ(picture.Width(), 100);
    EXPECT_EQ(picture.Height(), 18 + list->viewport()->height());
    // Below the 18 points kept free at the top and the list's own headings, 10 points down is the
    // middle of row 0. Column 1 has no text there, so the pixel shows the row colour.
    EXPECT_EQ(picture.image().pixelColor(50, 18 + list->HeaderHeight() + 10), list->EvenColor);
    list->setScrollBarHorizontal(true);
    list->resize(150, 300);
    // Two 100-point columns don't fit in 150, and with the horizontal bar on the picture is 14
    // points shorter than the viewport accounts for.
    EXPECT_EQ(list->GetColumnAsPicture(1, 18).Height(), 18 + list->viewport()->height() - 14);
}

} // namespace
