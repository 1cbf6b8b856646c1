// The screenshot mode's scenes of the page-source editor: a real page highlighted, a folded block, and
// find hits, each with the colours the local analysis window gives the editor.
#include "Screenshots.h"

#include <editor/control/CustomEditField.h>

#include <platform/BundleResources.h>
#include <platform/ui/Graphics.h>
#include <platform/ui/Window.h>

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QApplication>

namespace {

// Opens the source editor in a window, gives it a syntax definition and a text, and grabs it in
// various states. A scene function builds its own EditorScene, shows it, sets the text and runs
// highlight() to its end, so the colours are complete before folds, hits or the caret are added
// and the picture is taken. The printed page goes through the editor's printer instead, to PDF and
// back or straight onto an image. Unreadable files raise no error: a syntax file yields an empty
// string and the documentation page gives way to a small built-in one.
QString syntaxText(const QString &name)
{
    QFile file(platform::bundleResourceFolder() + QStringLiteral("/syntax/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A real page when the documentation package is installed, else a small page of our own.
QString realPage()
{
    QFile file(QStringLiteral("/usr/share/doc/python3.11-doc/html/tutorial/index.html"));
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readAll());
    // Contains "Python" three times, so editorFind() has something to mark without the package
    // too.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n\t<meta charset=\"utf-8\">\n"
                          "\t<title>The Python Tutorial</title>\n\t<link rel=\"stylesheet\" href=\"style.css\">\n"
                          "</head>\n<body>\n\t<div class=\"body\">\n\t\t<h1>The Python Tutorial</h1>\n"
                          "\t\t<p>Python is an easy to learn, powerful programming language.</p>\n"
                          "\t\t<!-- a comment -->\n\t</div>\n</body>\n</html>\n");
}

// A window filled by one editor, configured alike for the scenes. The caret line callback captures
// this, so an EditorScene must stay where it was built and not be copied or moved.
struct EditorScene
{
    std::unique_ptr<platform::Window> window = std::make_unique<platform::Window>();
    // Child of window and deleted with it.
    CustomEditField *edit;

    EditorScene()
    {
        window->resize(760, 380);
        edit = new CustomEditField(window.get());
        edit->setGeometry(0, 0, 760, 380);
        edit->setTextFont(QStringLiteral("DejaVu Sans Mono"));
        edit->setTextSize(11);
        edit->setDisplayLineNumbers(true);
        edit->setLineNumbersTextFont(QStringLiteral("DejaVu Sans"));
        edit->setDisplayDirtyLines(true);
        edit->setGutterBackgroundColor(QColor(0xF0F0F0));
        edit->setLineNumbersColor(QColor(0x999999));
        edit->setGutterSeparationLineColor(QColor(0xD0D0D0));
        edit->setLeftMarginOffset(4);
        // The caret line tinted as the local analysis window does.
        edit->onUseBackgroundColorForLine = [this](int line, QColor &c) {
            // The caret line is asked for at each call, so the tint follows the caret; for other
            // lines c is left untouched.
            if (line != edit->CaretLine())
                return false;
            c = QColor(0xFFFEE4);
            return true;
        };
        auto definition = std::make_shared<HighlightDefinition>();
        // If the definition does not load, as with the empty string from a missing file, none is
        // set and the scene still runs.
        if (definition->loadFromXml(syntaxText(QStringLiteral("html.xml"))))
            edit->setSyntaxDefinition(definition);
    }
    void show()
    {
        showActive(*window);
        edit->setFocus();
        QCoreApplication::processEvents();
    }
    // Drives the highlighter by hand until step() returns false, so a grab cannot catch a
    // half-coloured text. With no highlighter it just invalidates the lines. Call it again after
    // the text changes.
    void highlight()
    {
        if (LineHighlighter *h = edit->currentHighlighter())
            while (h->step()) {
            }
        edit->InvalidateAllLines();
    }
    QImage grab()
    {
        QCoreApplication::processEvents();
        // Invalidated after the pending events, so the grab paints the lines from their final
        // state.
        edit->InvalidateAllLines();
        return window->grab().toImage();
    }
};

QImage editorPage()
{
    EditorScene scene;
    scene.show();
    scene.edit->setText(realPage());
    scene.highlight();
    const int line = 8;
    // Line numbers passed to the editor count from 0, so 5 is the line numbered 6 in the gutter.
    // The insertion below is further down and adds no line break, so the bookmark keeps its line.
    scene.edit->AddBookmark(5);
    scene.edit->Insert(scene.edit->CharPosAtLineNum(line), QStringLiteral("  "));
    // The position is asked for after the insertion, which has moved the text behind it by two
    // characters.
    scene.edit->changeSelection(scene.edit->CharPosAtLineNum(14) + 12, 24, false);
    // The insertion came after the first pass, so the highlighter is run to its end once more.
    scene.highlight();
    return scene.grab();
}

QImage editorFold()
{
    EditorScene scene;
    scene.edit->setEnableLineFoldings(true);
    scene.show();
    scene.edit->setText(QStringLiteral("<html>\n<head>\n\t<title>Folding</title>\n</head>\n<body>\n\t<div class=\"intro\">\n"
                                       "\t\t<p>These lines are folded away.</p>\n\t\t<p>So is this one.</p>\n\t</div>\n"
                                       "\t<ul>\n\t\t<li>open block</li>\n\t</ul>\n</body>\n</html>\n"));
    scene.highlight();
    scene.edit->ToggleLineFold(5);
    scene.edit->setCaretPos(scene.edit->CharPosAtLineNum(10) + 3);
    return scene.grab();
}

// The pointer over the fold column beside a block: the text dimmed but for the block, which a soft ring
// outlines; the right margin of a default page as a thin translucent red line.
QImage editorBlockHover()
{
    EditorScene scene;
    scene.edit->setEnableLineFoldings(true);
    scene.edit->HighlightBlocksOnMouseOverGutter = true;
    scene.edit->setDisplayRightMarginMarker(true);
    scene.show();
    scene.edit->setText(QStringLiteral("<html>\n<head>\n\t<title>Block hover</title>\n</head>\n<body>\n\t<div class=\"intro\">\n"
                                       "\t\t<p>The block under the pointer stays clear; the rest of the text is dimmed.</p>\n"
                                       "\t\t<ul>\n\t\t\t<li>a nested block</li>\n\t\t</ul>\n\t</div>\n"
                                       "\t<p>After the block, past the right margin of a printed page: "
                                       "the red line marks where the page would end.</p>\n</body>\n</html>\n"));
    scene.highlight();
    scene.edit->setCaretPos(scene.edit->CharPosAtLineNum(6) + 5);
    // As a move over the fold column beside line 6 does.
    scene.edit->CreateMouseOverBlockHighlight(5);
    return scene.grab();
}

QImage editorFind()
{
    EditorScene scene;
    scene.show();
    scene.edit->setText(realPage());
    scene.highlight();
    const QString needle = QStringLiteral("Python");
    int at = scene.edit->Find(needle, true, false, false, 0);
    int hits = 0;
    // Find() gives a negative position when nothing is left; the cap of 200 bounds the work on a
    // page with many hits.
    while (at >= 0 && hits < 200) {
        scene.edit->HighlightCharacterRange(at, int(needle.size()), QColor(0xFFE066), true);
        // Starts one past the last hit: from the same position it would find that hit again until
        // the cap was reached.
        at = scene.edit->Find(needle, true, false, false, at + 1);
        ++hits;
    }
    scene.edit->setCaretPos(scene.edit->CharPosAtLineNum(3));
    return scene.grab();
}

// A printed page: the page printed to PDF and rendered back by pdftoppm when poppler is installed, else
// the same block drawn straight onto a page-sized picture.
QImage editorPrintedPage()
{
    EditorScene scene;
    scene.show();
    scene.edit->setText(realPage());
    scene.highlight();
    // Rounded to a whole number: a display ratio of 1.5 gives 2, and so a picture 1520 pixels
    // wide.
    const int scale = qRound(qApp->devicePixelRatio());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    const QString poppler = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (!poppler.isEmpty() && dir.isValid()) {
        // Qt Gui's PDF writer, the engine behind QPrinter's PDF output: the application links no print support.
        QPdfWriter printer(pdf);
        // At 72 dots per inch a unit is one point, matching the 72 given to paintRectPixels()
        // below.
        printer.setResolution(72);
        printer.setPageSize(QPageSize(QPageSize::A5));
        printer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        {
            // The painter lives in a block of its own because the PDF is completed when painting
            // ends, and that has to happen before pdftoppm reads it.
            QPainter painter(&printer);
            const QRect page = printer.pageLayout().paintRectPixels(72);
            platform::Graphics g(painter, page.width(), page.height());
            CustomEditFieldPrinter print = scene.edit->makePrinter(g);
            g.setTextSize(8);
            // Starts at 0, 0 because the writer's origin already lies inside the page margins; the
            // drawn page below has to add its margins itself.
            print.DrawBlock(0, 0, page.width(), page.height(), std::nullopt, true, true);
        }
        QProcess render;
        // The screenshot width, the height following the page's shape.
        render.start(poppler, {QStringLiteral("-png"), QStringLiteral("-scale-to-x"), QString::number(760 * scale),
                               QStringLiteral("-scale-to-y"), QStringLiteral("-1"), QStringLiteral("-singlefile"), pdf,
                               dir.filePath(QStringLiteral("page"))});
        // A program that does not start, runs past 30 seconds or exits with an error leads on to
        // the drawn page below.
        if (render.waitForFinished(30000) && render.exitCode() == 0) {
            // With -singlefile the output is page.png, without a page number. The image is loaded
            // into memory, so it outlasts the temporary folder.
            QImage image(dir.filePath(QStringLiteral("page.png")));
            if (!image.isNull())
                return image;
        }
    }
    QImage image(760 * scale, 1076 * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Maps a page 560 units wide onto the picture's width: at scale 2 a unit is about 2.71 pixels
    // and the picture is 1520 across.
    painter.scale(scale * 760.0 / 560.0, scale * 760.0 / 560.0);
    platform::Graphics g(painter, 560, 794);
    CustomEditFieldPrinter print = scene.edit->makePrinter(g);
    g.setTextSize(8);
    // A margin of 40 on each side leaves 560 - 80 = 480 by 794 - 80 = 714.
    print.DrawBlock(40, 40, 480, 714, std::nullopt, true, true);
    return image;
}

// Autocomplete: a JavaScript line with its trailing suggestion, and the popup opened on the next line.
QImage editorAutocomplete()
{
    EditorScene scene;
    auto js = std::make_shared<HighlightDefinition>();
    if (js->loadFromXml(syntaxText(QStringLiteral("javascript.xml"))))
        scene.edit->setSyntaxDefinition(js);
    scene.edit->EnableAutocomplete = true;
    const QStringList words = {QStringLiteral("getElementById"), QStringLiteral("getElementsByClassName"),
                               QStringLiteral("getElementsByTagName"), QStringLiteral("getSelection"),
                               QStringLiteral("innerHTML")};
    scene.edit->onAutocompleteOptionsForPrefix = [words](const QString &prefix) {
        auto options = std::make_shared<AutocompleteOptions>();
        // Only the part after the last dot is matched: "document.get" gives "get", and a prefix
        // with no dot is used whole.
        const QString component = prefix.section(u'.', -1);
        for (const QString &w : words)
            if (w.startsWith(component, Qt::CaseInsensitive))
                options->Options << w;
        // Begins with the first option and is cut from the end until each option starts with it.
        // For "get" the four matches shrink "getElementById" to "get"; for "inn" the one match
        // stays whole. The cutting must end, since any string starts with the empty one.
        QString common = options->Options.isEmpty() ? QString() : options->Options.front();
        for (const QString &o : options->Options)
            while (!o.startsWith(common, Qt::CaseInsensitive))
                common.chop(1);
        options->LongestCommonPrefix = common;
        return options;
    };
    scene.show();
    scene.edit->setText(QStringLiteral("// Autocomplete\nconst title = document.inn\nconst list = document.get\n"));
    scene.highlight();
    const int second = scene.edit->CharPosAtLineNum(2) - 1;
    scene.edit->setCaretPos(second);
    // This picture, with the caret on the first line of code, is the result if no popup opens
    // below.
    QImage image = scene.grab();
    scene.edit->setCaretPos(scene.edit->CharPosAtLineNum(3) - 1);
    scene.edit->AutocompleteManual();
    QCoreApplication::processEvents();
    if (SuggestionWindow *popup = scene.edit->currentSuggestionWindow()) {
        // The popup is a window of its own: painted over the editor where it stands on the screen.
        const QPoint at = scene.window->mapFromGlobal(popup->pos());
        // Taken again because the caret has moved since the first picture.
        image = scene.grab();
        QPainter painter(&image);
        const qreal scale = image.devicePixelRatio();
        painter.drawImage(QPointF(at), popup->grab().toImage());
        painter.setPen(QColor(0xB0B0B0));
        // Drawn one device pixel short on the right and bottom, 0.5 units at scale 2, so the frame
        // lies on the popup's edge and not beyond it.
        painter.drawRect(QRectF(QPointF(at), QSizeF(popup->size())).adjusted(0, 0, -1.0 / scale, -1.0 / scale));
    }
    return image;
}

} // namespace

QList<ScreenshotScene> editorScenes()
{
    return {
        {QStringLiteral("editor-page"),
         QStringLiteral("The page-source editor on a real page (the Python tutorial's index): HTML colours, line numbers, "
                        "the caret line tinted, a selection, a bookmark on line 6 and a changed mark on line 9."),
         editorPage},
        {QStringLiteral("editor-fold"),
         QStringLiteral("Line folding: the div on line 6 folded, its closing tag shown as the trail after the marker; "
                        "fold markers in the gutter's folding column."),
         editorFold},
        {QStringLiteral("editor-block-hover"),
         QStringLiteral("Block hover: the pointer over the fold column beside the div opened on line 6; the rest of the text "
                        "dimmed to a third, the block ringed; the right margin of a default printed page as a thin translucent "
                        "red line."),
         editorBlockHover},
        {QStringLiteral("editor-find"),
         QStringLiteral("Find hits: every \"Python\" coloured as a rounded highlighted range."),
         editorFind},
        {QStringLiteral("editor-printed-page"),
         QStringLiteral("The same page printed to PDF (A5) through the editor's printer and rendered back with pdftoppm: "
                        "long lines wrapped, line numbers beside a grey rule."),
         editorPrintedPage},
        {QStringLiteral("editor-autocomplete"),
         QStringLiteral("Autocomplete on JavaScript: the popup list open under the caret after \"document.get\", "
                        "with the matching DOM names."),
         editorAutocomplete},
    };
}
