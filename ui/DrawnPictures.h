#pragma once

#include <platform/ui/Picture.h>

#include <QString>
#include <QStringList>

#include <memory>

// The application's picture resources by file name, each loaded on first use and kept until the
// application quits. Qt reads no PICT: a ".pct" name is served by the ".png" of the same base name;
// ".tif"/".tiff" names are read as TIFF, every other name as PNG with its alpha channel.
namespace DrawnPictures {

std::shared_ptr<platform::Picture> Named(const QString &fileName);
// Starts decoding pictures that Named will soon be asked for, each on a thread of its own, so that the
// decoding overlaps the work before they are needed (the start window's, during the shell's start).
// Named then takes the decoded picture, the same as it would have read; a missing or unreadable file is
// left to Named, which tells of it as usual.
void Prefetch(const QStringList &fileNames);

} // namespace DrawnPictures
