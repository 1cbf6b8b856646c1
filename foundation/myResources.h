#pragma once

#include <platform/FolderItem.h>

#include <QStringList>

// The system's own folders in the user's Application Support folder, created level by level on every
// call (nothing is cached), and the list of meaningless words. Main thread only: a folder that can't be
// made is shown in a message box, and the operation gives nil. Without an Application Support folder
// the folder operations raise NilObjectException.
namespace myResources {

// "Orvanta/Local Projects": the local-site project files.
platform::FolderItem GetAppSupportFolder();
// "Orvanta/Orvanta Websites/Downloaded Websites": the default place of sites fetched by HTTP.
platform::FolderItem GetDefaultDownloadedWebsiteFolder();
// "Orvanta/Orvanta FTP Websites/Downloaded Websites": the default place of sites fetched by FTP.
platform::FolderItem GetDefaultFTPWebsiteFolder();

// Appends "Home", "Homepage", "Click here" and "Welcome" to meaningLessWords().
void loadMeaningLessWords();
QStringList &meaningLessWords();

} // namespace myResources
