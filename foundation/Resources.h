#pragma once

#include <platform/FolderItem.h>

#include <QImage>
#include <QString>

#include <functional>

// Files and pictures of the bundle's resource folder (found as platform::bundleResourceFolder says).
// Main thread only: a missing file is shown in a message box.
namespace Resources {

// The resource folder; a reference to a missing "resources" beside the executable when none is found.
platform::FolderItem GetResourceFolder();
// The child `name` of the resource folder, existing or not (nil for a name that is no plain name).
// With showMissingMessage, a missing file is shown to the user and the missing-file handler runs.
platform::FolderItem GetFile(const QString &name, bool showMissingMessage);
// A PNG with its alpha channel; a blank 32 x 32 picture when the file is missing, 10 x 10 when it
// can't be read.
QImage GetPNGPicture(const QString &name);
// A TIFF picture, with the same blank pictures for a missing or unreadable file.
QImage GetTiffPicture(const QString &name);
// The picture of a file in a known format ("PNG", "TIFF"), as the two above read it; a null image when
// it can't be read. Any thread: it shows nothing.
QImage DecodePicture(const QString &path, const char *format);

// Runs after the missing-file message. The message tells the user that the application quits: the
// application shell installs a handler that quits; none is installed by default, so that tests and
// tools go on.
void setMissingFileHandler(std::function<void()> handler);

} // namespace Resources
