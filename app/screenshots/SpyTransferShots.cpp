// The screenshot mode's scenes of the spy window's analysis picks and its CSV import: two countries
// picked in the count list (results narrowed, the first slice pulled out), and the field-mapping sheet
// as File > Import > CSV... shows it over the window.
#include "../MenuBar1.h"
#include "Screenshots.h"
#include "SpyScene.h"

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <platform/FolderItem.h>
#include <platform/ui/MenuItem.h>
#include <spy/window/SpySampleProject.h>
#include <spy/windowui/WNDSEOSpy.h>
#include <support/csvui/ImportCSVWindow.h>
#include <ui/WindowHelpers.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

using spyscenes::SpyScene;
using spyscenes::settle;

QImage countryPicksScene()
{
    SpyScene scene(22);
    WNDSEOSpy &w = *scene.window;
    w.AnalyzeAnalyze_Action(8); // View > Analyze > Country
    scene.read();
    // Two countries picked, as a Ctrl-click on each does.
    w.LSTAnalyze->setSelected(0, true);
    w.LSTAnalyze->setSelected(2, true);
    w.LSTAnalyze->setFocus();
    return scene.grab(); // once the picked rows are read
}

QImage csvSheetScene()
{
    SpyScene scene(22);
    WNDSEOSpy &w = *scene.window;
    const QString path = scene.dir.filePath(QStringLiteral("competitor-links.csv"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("URL,Anchor Text,Visits,Found\n"
                   "http://www.gardenforum.com/posts/12,tomato seeds,310,2024-05-02\n"
                   "http://seedswap.de/tausch,heirloom tomatoes,95,2024-05-03\n");
        file.close();
    }
    QImage shot;
    platform::Window::setModalRunner([&](platform::Window &sheet) {
        auto *mapping = qobject_cast<ImportCSVWindow *>(&sheet);
        if (mapping != nullptr) {
            mapping->BtnUseFirstLine->setChecked(true);
            mapping->LBFieldMapping->setListIndex(1);
        }
        settle();
        // The sheet over its window, where it shows.
        shot = w.grab().toImage();
        const QImage over = sheet.grab().toImage();
        const QPoint at = sheet.mapToGlobal(QPoint(0, 0)) - w.mapToGlobal(QPoint(0, 0));
        QPainter painter(&shot);
        painter.fillRect(QRect(at + QPoint(3, 3), sheet.size()), QColor(0, 0, 0, 40));
        painter.drawImage(at, over);
        painter.end();
        if (mapping != nullptr)
            mapping->BtnCancel->click();
        else
            sheet.hide();
    });
    w.ImportCSV(platform::FolderItem(path), QStringLiteral("urls"));
    return shot;
}

} // namespace

QList<ScreenshotScene> spyTransferScenes()
{
    return {
        {QStringLiteral("spy-window-country-picks"),
         QStringLiteral("The Library analysed by Country with two countries picked in the count list: the results narrowed to "
                        "their URLs, the first picked country's slice pulled out of the pie."),
         countryPicksScene, 1100},
        {QStringLiteral("spy-import-csv-sheet"),
         QStringLiteral("File > Import > CSV... over the spy window: the field-mapping sheet for a four-column file with "
                        "\"First Line Is Header\" ticked, the URL column proposed as the import's target."),
         csvSheetScene, 1100},
    };
}
