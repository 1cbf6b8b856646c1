#pragma once

#include "iconObject.h"

#include <platform/FolderItem.h>

#include <QString>

// The site's favicon, without the window: reading the picture the user picked and writing favicon.ico.
namespace Favicon {

struct Picked
{
    local::PicturePtr picture; // null when nothing usable was picked
    QString error;      // why, for a file that could not be used; empty when the user gets no message
};

// A picked file as the new favicon: an .ico (any letter case) through the icon set, which chooses its
// 16 × 16 picture; any other file through the image reader. The result is a new 32-bit picture of the
// image's size carrying a copy of its mask. A damaged or oversized .ico gives no picture and the error.
Picked ReadPickedFile(const QString &path);

// Writes "favicon.ico" into the site folder: the favicon fitted into 16 × 16, one 32-bit entry, 1,150 bytes.
// False with the reason when it could not be written, or when it (or a link on its path) resolves outside
// the site folder; nothing is written for a null favicon or folder.
bool CreateFavicon(const platform::Picture *favicon, const platform::FolderItem &siteFolder, QString *error = nullptr);

} // namespace Favicon
