#pragma once

#include <QString>

// The updater's texts, each looked up under "<owner>.<name>" for `language` (empty: the user's) with the
// English text as default. "^0" and "^1" are replaced by the users of a text.
namespace CheckVersionStrings {
QString kNewVersionAvailable(const QString &language = {});
QString kReleaseNotes(const QString &language = {});
QString kSkipThisVersion(const QString &language = {});
QString kRemindMeLater(const QString &language = {});
QString kSoftwareUpdate(const QString &language = {});
QString kWhichVersion(const QString &language = {});
QString kYourUpTodate(const QString &language = {});
QString kUsingLatestVersion(const QString &language = {});
QString kErrorCheckingForUpdate(const QString &language = {});
QString kErrorCheckingForUpdateMsg(const QString &language = {});
QString kCheckForUpdate(const QString &language = {});
QString kUpdatingApp(const QString &language = {});
QString kDownloadingUpdate(const QString &language = {});
QString kcancel(const QString &language = {});
QString kOf(const QString &language = {});
QString kTimoutWhileDownloading(const QString &language = {});
QString kInstallUpdate(const QString &language = {});
QString kDownload(const QString &language = {});
QString kExtractingUpdate(const QString &language = {});
QString kDownloadErrorMessage(const QString &language = {});
QString kDownloadErrorExplanation(const QString &language = {});
QString kReleaseNotesUnavailable(const QString &language = {});
QString kReadytoInstall(const QString &language = {});
QString kinstallandRelaunch(const QString &language = {});
QString kNoDataLoss(const QString &language = {});
} // namespace CheckVersionStrings

// The update window's own texts, keyed "WNDDownloadUpdate.<name>".
namespace WNDDownloadUpdateTexts {
QString kCouldNotFindUncompressedFile(const QString &language = {});
QString kParentFolderIsNotWriteable(const QString &language = {});
QString kCouldNotMoveOldVersionToTrash(const QString &language = {});
QString kCouldNotMoveNewVersionToFolder(const QString &language = {});
QString kPleaseQuitThisVersionOf0BeforeInstallingTheUpdate(const QString &language = {});
QString kYourUpdateHasBeenDownloadedMsg(const QString &language = {});
QString kUpdateFailedVerification(const QString &language = {});
} // namespace WNDDownloadUpdateTexts
