/*
 * Prints the editor's content through a CustomEditFieldPrinter into PDF files and an image, then
 * checks line numbers, page count and fonts. DrawBlock answers the index of the last line it drew,
 * and a caller chains pages by starting the next block one line later. The PDF tests read the
 * finished file back with pdfinfo or pdffonts and skip when the tool is not installed, while the
 * block test needs neither.
 */
#include "EditorFixture.h"

#include <editor/control/CustomEditFieldPrinter.h>

#include <platform/ui/Graphics.h>

#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using PrintingTest = EditorFixture;

namespace {
// Runs pdfinfo and reads the number after "Pages:", so a line "Pages:   9" gives 9. It answers -1
// when the tool does not finish within 30 seconds or prints no such line, which can never equal a
// real page count.
int pdfPages(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(30000))
        return -1;
    for (const QByteArray &line : info.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}
} // namespace

TEST_F(PrintingTest, FourHundredLinesChainAcrossPdfPagesWithNoLineLostOrTwice)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    show();
    QString text;
    // The filler cycles through 0, 9, 18 and so on up to 54 characters, so the printed lines
    // differ in width.
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("<p class=\"row\">Line %1 of the printed fixture %2</p>\n").arg(i + 1).arg(QString(i % 7 * 9, u'x'));
    edit->setSyntaxDefinition(loadDefinition(QStringLiteral("html.xml")));
    edit->setText(text);
    highlightAll();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // At 72 dots per inch one device pixel is one point, and the page rectangle below is computed
    // at the same resolution.
    printer.setResolution(72);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&printer);
    ASSERT_TRUE(painter.isActive());
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    platform::Graphics g(painter, page.width(), page.height());
    CustomEditFieldPrinter print = edit->makePrinter(g);
    QList<int> firsts;
    QList<int> lasts;
    int next = 0;
    const int count = edit->LineCount();
    while (next < count) {
        // Starting the painter already opens the first page, so newPage comes before the second
        // and later blocks only. Calling it on the first round would leave a blank page and upset
        // the page count.
        if (!firsts.isEmpty()) {
            ASSERT_TRUE(printer.newPage());
        }
        firsts << next;
        // The range is a first line and a number of lines, here everything not yet printed; the
        // block's height decides how many of them are drawn.
        const int last = print.DrawBlock(0, 0, page.width(), page.height(), DataRange(next, count - next), true, true);
        // This also guards the loop: an answer below next would stop it from advancing, and pages
        // would be added without end.
        ASSERT_GE(last, next) << "every block draws at least one line";
        lasts << last;
        next = last + 1;
    }
    // Ending the painter completes the PDF, which pdfinfo opens further down.
    painter.end();
    // The text ends in a line break, so LineCount is 401 and the last block must answer 400.
    EXPECT_EQ(lasts.last(), count - 1);
    for (qsizetype i = 1; i < firsts.size(); ++i)
        EXPECT_EQ(firsts[i], lasts[i - 1] + 1) << "no line lost or printed twice";
    EXPECT_GT(firsts.size(), 3);
    EXPECT_EQ(pdfPages(path), firsts.size());
}

// The page is printed in the editor's own font: a fixed-pitch editor prints fixed-pitch.
TEST_F(PrintingTest, ThePrintedPageUsesTheEditorsFont)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
        GTEST_SKIP() << "pdffonts (poppler-utils) is not installed";
    show();
    edit->setTextFont(QStringLiteral("DejaVu Sans Mono"));
    edit->setSyntaxDefinition(loadDefinition(QStringLiteral("html.xml")));
    edit->setText(QStringLiteral("<p class=\"row\">A printed line</p>\n"));
    highlightAll();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("font.pdf"));
    {
        // The inner scope destroys the painter before the printer and finishes the file before
        // pdffonts reads it.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setResolution(72);
        QPainter painter(&printer);
        ASSERT_TRUE(painter.isActive());
        const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
        platform::Graphics g(painter, page.width(), page.height());
        CustomEditFieldPrinter print = edit->makePrinter(g);
        g.setTextSize(8); // a smaller size keeps the face
        print.DrawBlock(0, 0, page.width(), page.height(), std::nullopt, true, true);
    }
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path});
    ASSERT_TRUE(fonts.waitForFinished(30000));
    // The names searched for in this listing need care: DejaVuSans alone would also match
    // DejaVuSansMono, so the check for the proportional face includes the blank that follows the
    // name.
    const QByteArray listed = fonts.readAllStandardOutput();
    EXPECT_TRUE(listed.contains("DejaVuSansMono")) << listed.toStdString();
    // The line numbers are the editor's too; nothing proportional is left on the page.
    EXPECT_FALSE(listed.contains("DejaVuSans ") || listed.contains("DejaVuSans-Bold ")) << listed.toStdString();
}

TEST_F(PrintingTest, BlocksAnswerTheirLastLine)
{
    show();
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    edit->setText(text.chopped(1));
    QImage image(600, 4000, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    platform::Graphics g(painter, image.width(), image.height(), &image);
    CustomEditFieldPrinter print = edit->makePrinter(g);
    EXPECT_EQ(print.DrawBlock(0, 0, 600, 4000, std::nullopt, false, true), 39);
    const int row = g.TextHeight();
    EXPECT_EQ(print.DrawBlock(0, 0, 600, g.TextAscent() + row * 7, std::nullopt, false, false), 7);
    // A block one pixel high answers its first line, 5, and not 4. Page loops that continue at the
    // answer plus one rely on this to move forward.
    EXPECT_EQ(print.DrawBlock(0, 0, 600, 1, DataRange(5, 10), false, false), 5) << "a tiny block still draws one line";
}
