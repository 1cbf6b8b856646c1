#include "UpdaterTexts.h"

#include <platform/Localization.h>

namespace {
QString lookup(const char *key, const char *english, const QString &language)
{
    return platform::LocalizedText(QString::fromLatin1(key), QString::fromLatin1(english), language);
}
} // namespace

QString CheckVersionStrings::kNewVersionAvailable(const QString &language)
{
    return lookup("CheckVersionStrings.kNewVersionAvailable", "A new version of ^0 is available", language);
}

QString CheckVersionStrings::kReleaseNotes(const QString &language)
{
    return lookup("CheckVersionStrings.kReleaseNotes", "Release Notes:", language);
}

QString CheckVersionStrings::kSkipThisVersion(const QString &language)
{
    return lookup("CheckVersionStrings.kSkipThisVersion", "Skip This Version", language);
}

QString CheckVersionStrings::kRemindMeLater(const QString &language)
{
    return lookup("CheckVersionStrings.kRemindMeLater", "Remind Me Later", language);
}

QString CheckVersionStrings::kSoftwareUpdate(const QString &language)
{
    return lookup("CheckVersionStrings.kSoftwareUpdate", "Software Update", language);
}

QString CheckVersionStrings::kWhichVersion(const QString &language)
{
    return lookup("CheckVersionStrings.kWhichVersion", "^0 is now available (you have ^1). Would you like to download it now?", language);
}

QString CheckVersionStrings::kYourUpTodate(const QString &language)
{
    return lookup("CheckVersionStrings.kYourUpTodate", "Your copy is up to date!", language);
}

QString CheckVersionStrings::kUsingLatestVersion(const QString &language)
{
    return lookup("CheckVersionStrings.kUsingLatestVersion", "^0 is currently the newest version available.", language);
}

QString CheckVersionStrings::kErrorCheckingForUpdate(const QString &language)
{
    return lookup("CheckVersionStrings.kErrorCheckingForUpdate", "An error occurred while trying to check for updates", language);
}

QString CheckVersionStrings::kErrorCheckingForUpdateMsg(const QString &language)
{
    return lookup("CheckVersionStrings.kErrorCheckingForUpdateMsg", "Check your internet connection and try again later", language);
}

QString CheckVersionStrings::kCheckForUpdate(const QString &language)
{
    return lookup("CheckVersionStrings.kCheckForUpdate", "Check For Update...", language);
}

QString CheckVersionStrings::kUpdatingApp(const QString &language)
{
    return lookup("CheckVersionStrings.kUpdatingApp", "Updating ^0", language);
}

QString CheckVersionStrings::kDownloadingUpdate(const QString &language)
{
    return lookup("CheckVersionStrings.kDownloadingUpdate", "Downloading Update...", language);
}

QString CheckVersionStrings::kcancel(const QString &language)
{
    return lookup("CheckVersionStrings.kcancel", "Cancel", language);
}

QString CheckVersionStrings::kOf(const QString &language)
{
    return lookup("CheckVersionStrings.kOf", "Of", language);
}

QString CheckVersionStrings::kTimoutWhileDownloading(const QString &language)
{
    return lookup("CheckVersionStrings.kTimoutWhileDownloading", "The operation has timed out\r\rThe file could not be downloaded because the operation timed out. The file may have been moved or temporarily unavailable. Please try again later.", language);
}

QString CheckVersionStrings::kInstallUpdate(const QString &language)
{
    return lookup("CheckVersionStrings.kInstallUpdate", "Install Update", language);
}

QString CheckVersionStrings::kDownload(const QString &language)
{
    return lookup("CheckVersionStrings.kDownload", "Download", language);
}

QString CheckVersionStrings::kExtractingUpdate(const QString &language)
{
    return lookup("CheckVersionStrings.kExtractingUpdate", "Extracting Update", language);
}

QString CheckVersionStrings::kDownloadErrorMessage(const QString &language)
{
    return lookup("CheckVersionStrings.kDownloadErrorMessage", "The application cannot be installed, would you like to download the update from our website?", language);
}

QString CheckVersionStrings::kDownloadErrorExplanation(const QString &language)
{
    return lookup("CheckVersionStrings.kDownloadErrorExplanation", "You can download the update from our website instead of updating from within the Application. None of your data will be overwritten.", language);
}

QString CheckVersionStrings::kReleaseNotesUnavailable(const QString &language)
{
    return lookup("CheckVersionStrings.kReleaseNotesUnavailable", "Release notes unavailable", language);
}

QString CheckVersionStrings::kReadytoInstall(const QString &language)
{
    return lookup("CheckVersionStrings.kReadytoInstall", "Ready to Install", language);
}

QString CheckVersionStrings::kinstallandRelaunch(const QString &language)
{
    return lookup("CheckVersionStrings.kinstallandRelaunch", "Install and Relaunch", language);
}

QString CheckVersionStrings::kNoDataLoss(const QString &language)
{
    return lookup("CheckVersionStrings.kNoDataLoss", "Your data will not be lost when updating.", language);
}

QString WNDDownloadUpdateTexts::kCouldNotFindUncompressedFile(const QString &language)
{
    return lookup("WNDDownloadUpdate.kCouldNotFindUncompressedFile", "Could not find uncompressed file.", language);
}

QString WNDDownloadUpdateTexts::kParentFolderIsNotWriteable(const QString &language)
{
    return lookup("WNDDownloadUpdate.kParentFolderIsNotWriteable", "Parent folder is not writeable", language);
}

QString WNDDownloadUpdateTexts::kCouldNotMoveOldVersionToTrash(const QString &language)
{
    return lookup("WNDDownloadUpdate.kCouldNotMoveOldVersionToTrash", "Could not move old version to trash. ", language);
}

QString WNDDownloadUpdateTexts::kCouldNotMoveNewVersionToFolder(const QString &language)
{
    return lookup("WNDDownloadUpdate.kCouldNotMoveNewVersionToFolder", "Could not move new version to folder.", language);
}

QString WNDDownloadUpdateTexts::kPleaseQuitThisVersionOf0BeforeInstallingTheUpdate(const QString &language)
{
    return lookup("WNDDownloadUpdate.kPleaseQuitThisVersionOf0BeforeInstallingTheUpdate", "Please quit this version of [^0] before installing the update.", language);
}

QString WNDDownloadUpdateTexts::kYourUpdateHasBeenDownloadedMsg(const QString &language)
{
    return lookup("WNDDownloadUpdate.kYourUpdateHasBeenDownloadedMsg", "Your update has been downloaded and you should see a disk image on your desktop. To install the update you must first quit this application and then drag the new version from the disk image to your Applications folder.", language);
}

QString WNDDownloadUpdateTexts::kUpdateFailedVerification(const QString &language)
{
    return lookup("WNDDownloadUpdate.kUpdateFailedVerification", "The update failed verification.", language);
}
