#pragma once

#include <platform/ui/Picture.h>

#include <QString>

#include <memory>

// The application's picture resources by file name, each loaded on first use and kept until the
// application quits. Qt reads no PICT: a ".pct" name is served by the ".png" of the same base name;
// ".tif"/".tiff" names are read as TIFF, every other name as PNG with its alpha channel.
namespace DrawnPictures {

std::shared_ptr<platform::Picture> Named(const QString &fileName);

} // namespace DrawnPictures
