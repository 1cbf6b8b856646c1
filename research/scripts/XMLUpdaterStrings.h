#pragma once

#include <QString>
#include <QStringList>

// The texts of the script update and its installer (English only).
namespace XMLUpdaterStrings {

QString kXMLDialogTitle();
QString kXMLDialogMsg();
QString kXMLDialogDefaultButton();
QString kXMLDialogStatusDefaultText();
QString kXMLDialogConnectionError();        // ends in a blank
QString kXMLDialogErrorDownloadingScripts(); // ends in a blank
QString kXMLDialogErrorUpdatingScripts();    // ends in a blank
QString kXMLSearchEngineScriptsUpdated();
QString kXMLAsWellSearchEngines();           // ends in a blank
QString kXMLDialogVersionTooOld();

// The success box's text: the updated text and, when engines were added, the first six names, each on
// a line of its own, and "N more" for the rest.
QString SuccessText(const QStringList &newEngines);

} // namespace XMLUpdaterStrings
