/*
 * Supplies the fixed texts of the script update; SuccessText joins two of them with the names of
 * newly added engines.
 */
#include "XMLUpdaterStrings.h"

namespace XMLUpdaterStrings {

QString kXMLDialogTitle()
{
    return QStringLiteral("Update Search Engines");
}

QString kXMLDialogMsg()
{
    return QStringLiteral("Since search engines update their algorithms every so often, you need to download the most up to "
                          "date search engine scripts. If you don't update your search engine scripts then checking your "
                          "rankings for some search engines may stop working.");
}

QString kXMLDialogDefaultButton()
{
    return QStringLiteral("Update Search Engines");
}

QString kXMLDialogStatusDefaultText()
{
    return QStringLiteral("Waiting...");
}

QString kXMLDialogConnectionError()
{
    // The closing blank lets a caller append the reason directly; the two error prefixes below
    // work the same way.
    return QStringLiteral("Connection Error: ");
}

QString kXMLDialogErrorDownloadingScripts()
{
    return QStringLiteral("Error downloading scripts: ");
}

QString kXMLDialogErrorUpdatingScripts()
{
    return QStringLiteral("Error updating search engines: ");
}

QString kXMLSearchEngineScriptsUpdated()
{
    return QStringLiteral("Your search engine scripts have been updated.\r\rYour search engine scripts have been "
                          "successfully updated.");
}

QString kXMLAsWellSearchEngines()
{
    return QStringLiteral("As well, the following search engines have been added: ");
}

QString kXMLDialogVersionTooOld()
{
    // SEXMLParser reports this text for any script document whose version is not exactly 1.1,
    // including one that carries no version.
    return QStringLiteral("Your version of Orvanta is too old for the new search engine script format.\r\rPlease update "
                          "to the latest release for Orvanta by using the Check for Update option under the Orvanta "
                          "Menu in the top left hand corner.");
}

QString SuccessText(const QStringList &newEngines)
{
    // Bounds the height of the box however many engines were added.
    constexpr int kListed = 6;
    QString text = kXMLSearchEngineScriptsUpdated();
    // An update that only changed existing engines adds no names, so the heading for added engines
    // is left out.
    if (newEngines.isEmpty())
        return text;
    text += QStringLiteral("\n\n") + kXMLAsWellSearchEngines() + QStringLiteral("\n\n");
    for (int i = 0; i < newEngines.size() && i < kListed; ++i)
        text += newEngines.at(i) + QLatin1Char('\n');
    // With eight names, six are listed and the last line reads "2 more"; with exactly six there is
    // no such line and the text ends in a line break.
    if (newEngines.size() > kListed)
        text += QString::number(newEngines.size() - kListed) + QStringLiteral(" more");
    return text;
}

} // namespace XMLUpdaterStrings
