#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The editor's colour helpers and gutter pictures, shared by every editor control.
namespace EditorPictures {

QColor LighterColor(const QColor &color, int amount);
// How many leading characters two texts share, letter case ignored.
int LongestCommonPrefixIndex(const QString &first, const QString &second);
// A strip's left half with its right half as the mask (black opaque, white clear); null for no source.
QImage loadMaskedPicture(const QImage &source);

// Each made once from its compiled-in strip, or drawn when the strip cannot be read.
const QImage &BlockStartImage();
const QImage &BlockEndImage();
const QImage &BlockFoldedImage();
const QImage &BookmarkImage();
const QImage &BlockFoldedTrailImage();
// The right-margin marker: one red pixel, one third opaque, stretched into a thin translucent line.
const QImage &RightMarginLineImage();

// Test seam: reads the strips from this resource folder (an empty text restores the compiled-in one).
void setMarkerFolder(const QString &folder);

} // namespace EditorPictures
