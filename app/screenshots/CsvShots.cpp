// The screenshot mode's scene of the CSV field-mapping sheet, filled as the spy import fills it over a
// three-column file. Nothing opens the sheet yet (the spy and keyword imports will), so only this mode shows it.
#include "Screenshots.h"

#include <support/csv/CSVParser.h>
#include <support/csvui/ImportCSVWindow.h>

#include <ui/ListCellRecords.h>
#include <ui/MegaListbox.h>

#include <QCheckBox>
#include <QCoreApplication>

namespace {

QImage mappingScene()
{
    CSVParser reader(QStringLiteral("URL,Anchor Text,Visits\n"
                                    "http://www.gardenforum.com/posts/12,tomato seeds,310\n"
                                    "http://seedswap.de/tausch,heirloom tomatoes,95\n"),
                     false);
    ImportCSVWindow sheet;
    const QStringList targets = {ImportCSVWindow::doNotImport(), QStringLiteral("URL"), QStringLiteral("Title"),
                                 QStringLiteral("Anchor Text"), QStringLiteral("Page Rank"), QStringLiteral("Country")};
    for (int k = 1; k <= reader.FieldCount(); ++k)
        sheet.LBFieldMapping->AddRow(QStringLiteral("field%1").arg(k), k == 1 ? targets.at(1) : targets.at(0));
    sheet.LBFieldMapping->ColumnOptions(1)->Options->append(targets);
    sheet.CVSRecords = &reader;
    showActive(sheet);
    sheet.BtnUseFirstLine->setChecked(true);
    sheet.LBFieldMapping->setListIndex(1);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return sheet.grab().toImage();
}

} // namespace

QList<ScreenshotScene> csvScenes()
{
    return {
        {QStringLiteral("csv-import-mapping"),
         QStringLiteral("The CSV field-mapping sheet over a three-column file with \"First Line Is Header\" checked: the columns "
                        "bear the file's header names, \"URL\" and \"Anchor Text\" are proposed as targets and \"Visits\", "
                        "which matches none, is not imported; the drawn resize grip in the corner."),
         mappingScene, 400},
    };
}
