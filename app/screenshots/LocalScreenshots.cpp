/*
 * Draws pictures of the local project's windows by filling the real widgets with sample data and
 * grabbing them. localShots() is the way in: it hands out a table whose function pointers each
 * build one scene from scratch and return its image. Two scenes lay out their widgets in a plain
 * window of the common width, while the dialog scenes pass through onBackdrop(), which brings them
 * to that width. The page list reads the folder siteFolder() finds or generates; the saved-tags
 * scene writes its own pages and database. The scenes create widgets, so they need a running
 * QApplication and its main thread.
 */
#include "LocalScreenshots.h"
#include "Screenshots.h"

#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <local/ui/ListWebPage.h>
#include <local/ui/WNDLoadingProgress.h>
#include <local/ui/WNDUpdateFromSavedTags.h>
#include <local/ui/cPreviewCanvas.h>
#include <platform/Date.h>
#include <platform/ui/Window.h>
#include <ui/MegaListbox.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

#include <mutex>

namespace {

// The fixed geometry in pageList() and preview() is worked out for this width. In preview() the
// three canvases and their margins fill it exactly: 8 + 319 + 8 + 200 + 8 + 209 + 8 = 760.
constexpr int kWidth = 760;

// The PostgreSQL manual as Debian installs it (postgresql-doc-15); a small generated site without it.
platform::FolderItem siteFolder()
{
    // Static, so that the generated pages outlive this call and the folder returned from it stays
    // valid; the directory is removed when the program ends.
    static QTemporaryDir generated;
    const platform::FolderItem installed(QStringLiteral("/usr/share/doc/postgresql-doc-15/html"));
    if (installed.Exists())
        return installed;
    // pageList() selects row 5, and row 0 is the site itself, so at least five pages are needed
    // for that row to exist.
    const char *names[] = {"index.html", "tutorial.html", "sql-select.html", "sql-createtable.html", "datatype.html"};
    for (const char *name : names) {
        QFile f(QDir(generated.path()).filePath(QString::fromLatin1(name)));
        if (f.open(QIODevice::WriteOnly))
            f.write("<html><head><title>PostgreSQL</title></head><body><h1>PostgreSQL</h1></body></html>");
    }
    return platform::FolderItem(generated.path());
}


// A top-level dialog drawn onto a 760-point backdrop of the window it is shown over.
QImage onBackdrop(QWidget &dialog, int height)
{
    showActive(dialog);
    const QPixmap shot = dialog.grab();
    // Sizes are in points while the image is in pixels. At a ratio of 2 a 760 x 240 backdrop
    // becomes 1520 x 480 pixels, and setting the ratio on it lets the painter below go on working
    // in points.
    const qreal scale = shot.devicePixelRatio();
    QImage out(QSize(kWidth, height) * scale, QImage::Format_ARGB32);
    out.setDevicePixelRatio(scale);
    out.fill(QColor(0xE4, 0xE7, 0xEB));
    QPainter painter(&out);
    // A 22-point strip suggests the title bar of the window behind. The dialog hangs from its
    // lower edge, centred: one 400 points wide starts at x = 180.
    painter.fillRect(QRect(0, 0, kWidth, 22), QColor(0xC9, 0xCE, 0xD6));
    painter.drawPixmap((kWidth - dialog.width()) / 2, 22, shot);
    return out;
}

QImage pageList()
{
    static std::once_flag extensions;
    // The extension list is loaded once per process, however often the scene is drawn, and before
    // AddFolder goes through the files.
    std::call_once(extensions, [] { mAnalyze::LoadnonHTMLFileExtensions(); });
    platform::Window window;
    window.resize(kWidth, 420);
    window.setWindowTitle(QStringLiteral("Local Analysis: html"));
    auto *list = new ListWebPage(&window);
    list->setGeometry(0, 0, 260, 420);
    list->setColumnWidths(QStringLiteral("260"));
    qint64 id = 0;
    // Hands out running numbers from 1 in place of database ids, as this scene has no project. It
    // is set before AddFolder so that pages added there can get one.
    list->onAddPageToDB = [&id](const platform::FolderItem &, bool) { return ++id; };
    auto *note = new QLabel(&window);
    note->setGeometry(276, 16, 468, 120);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    list->AddFolder(siteFolder(), 0);
    // The pages become rows once the site row is expanded, so this comes before row 5 is selected.
    // The scroll position is set last, because selecting a row can move the view.
    list->setExpanded(0, true);
    list->setListIndex(5);
    list->setScrollPosition(0);
    // The note is rich text, so the file name is escaped first. The count leaves out the site row:
    // six rows give "5 pages".
    note->setText(QStringLiteral("<b>%1</b><br>%2 pages listed in the site folder; the selected row is drawn in bold "
                                 "white over its shadow.")
                      .arg(list->Cell(5, 0).toHtmlEscaped())
                      .arg(list->ListCount() - 1));
    showActive(window);
    list->setFocus();
    QCoreApplication::processEvents();
    return window.grab().toImage();
}

QImage loadingSheet()
{
    WNDLoadingProgress sheet;
    sheet.ShowMe(QStringLiteral("Loading Website"), QStringLiteral("Your website files are loading..."),
                 QStringLiteral("Your website files are loading and being analyzed. This may take a few minutes."));
    // Count and text are set separately, so the figures here and in setProgressText must be kept
    // equal by hand.
    sheet.setMaximum(1173);
    sheet.setValue(412);
    sheet.setItemText(QStringLiteral("sql-createtable.html"));
    sheet.setProgressText(QStringLiteral("412/1173"));
    return onBackdrop(sheet, 240);
}

QImage savedTags()
{
    static QTemporaryDir dir;
    const platform::FolderItem site(dir.filePath(QStringLiteral("site")));
    // The site folder has to exist before the pages are written, since QFile creates files but not
    // folders.
    QDir().mkpath(site.NativePath());
    DBAnalyze db;
    db.NewDB(QStringLiteral("shots.orvp"), platform::FolderItem(dir.path()));
    db.setInHibitMsgBox(true);
    db.SetWebsiteFolder(site);
    const char *pages[] = {"index.html", "tutorial-start.html", "sql-select.html", "sql-createtable.html",
                           "datatype-numeric.html", "functions-string.html", "indexes-types.html"};
    for (const char *name : pages) {
        QFile page(site.Child(QString::fromLatin1(name)).NativePath());
        if (page.open(QIODevice::WriteOnly))
            page.write("<html><head><title>PostgreSQL</title></head><body></body></html>");
        // Closing flushes the page to disk before ourSiteAddURL is given the file.
        page.close();
        platform::Date stored;
        db.ourSiteAddURL(site.Child(QString::fromLatin1(name)), platform::Date::now(), true, stored);
    }
    // Has no WHERE clause, so all rows get an old title, "PostgreSQL: " joined to their url, and
    // the mark of a change made outside, which the dialog is there to list.
    db.SQLExecute(QStringLiteral("UPDATE ourWebsite SET old_title='PostgreSQL: '||url, modifiedOutside=1"));
    WNDUpdateFromSavedTags dialog;
    dialog.ShowME(db, site, nullptr);
    // Row 3 loses its tick, leaving six of the seven pages checked. UpdatedPagesChecked is then
    // called directly, since no user click does it here.
    dialog.LSTWebpages()->setCellCheck(3, 0, false);
    dialog.UpdatedPagesChecked();
    return onBackdrop(dialog, 440);
}

QImage preview()
{
    platform::Window window;
    window.resize(kWidth, 330);
    // The width decides the fit: 319/638 is 0.5 against 294/300, which is 0.98, so in proportion
    // the picture shrinks to 319 x 150.
    QImage picture(638, 300, QImage::Format_RGB32);
    {
        // The inner block ends the painter, and with it the drawing, before the picture is handed
        // to a canvas.
        QPainter p(&picture);
        QLinearGradient sky(0, 0, 0, 300);
        sky.setColorAt(0, QColor(0x3A, 0x7B, 0xD5));
        sky.setColorAt(1, QColor(0xBF, 0xDD, 0xF7));
        p.fillRect(picture.rect(), sky);
        p.setBrush(QColor(0x3C, 0x8D, 0x2F));
        p.setPen(Qt::NoPen);
        // Both hills are ellipses centred below the 300-point picture, so just their tops show:
        // this one begins at y = 380 - 170 = 210, the next at 220.
        p.drawEllipse(QPoint(160, 380), 320, 170);
        p.drawEllipse(QPoint(520, 400), 300, 180);
        p.setBrush(QColor(0xFF, 0xD4, 0x4A));
        p.drawEllipse(QPoint(520, 70), 36, 36);
    }
    auto *shown = new cPreviewCanvas(&window);
    shown->setGeometry(8, 18, 319, 294);
    shown->SetPicture(picture);
    auto *none = new cPreviewCanvas(&window);
    // Gets no SetPicture call on purpose: this is the canvas that shows "No Picture".
    none->setGeometry(335, 18, 200, 294);
    auto *spinning = new cPreviewCanvas(&window);
    spinning->setGeometry(543, 18, 209, 294);
    // Seven steps on from the first frame bring the spinner to its eighth, with no timer involved.
    for (int i = 0; i < 7; ++i)
        spinning->DrawAnimation();
    showActive(window);
    return window.grab().toImage();
}

} // namespace

const QList<LocalShot> &localShots()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<LocalShot> list = {
        {QStringLiteral("local-page-list"),
         QStringLiteral("The local project's page list over the PostgreSQL manual: the site row with its globe, the "
                        "pages of the expanded site folder, one selected."),
         pageList},
        {QStringLiteral("local-loading-sheet"),
         QStringLiteral("The loading sheet while a site folder loads: message, explanation, bar, count and the file "
                        "being entered."),
         loadingSheet},
        {QStringLiteral("local-saved-tags"),
         QStringLiteral("The saved-tags dialog listing seven pages changed outside the application, six checked."),
         savedTags},
        {QStringLiteral("local-preview"),
         QStringLiteral("The image preview: a 638 x 300 picture fitted into 319 x 294, \"No Picture\", and the "
                        "spinner's eighth frame."),
         preview},
    };
    return list;
}
