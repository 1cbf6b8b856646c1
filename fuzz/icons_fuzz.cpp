// The icon readers on arbitrary bytes: iconObject (ICO and ICNS, every slot decoded) and IconSet
// (the favicon chooser's ICO reader).
//   - Every picture a slot hands out is square at the slot's side; BestIcon gives the asked size.
//   - A refused file leaves the store empty; a file read without error writes back in its own format
//     and reads again without error, with the same slots filled and the same pixels.
//   - Every IconSet element lies within the side cap, and the favicon is 16 × 16.
#include "FuzzCheck.h"

#include <local/icons/IconSet.h>

#include <QDir>
#include <QTemporaryDir>

#include <map>

namespace {

constexpr int kSlots[] = {local::iconObject::kTiny,      local::iconObject::kSmall,    local::iconObject::kWindowsToolBar,
                          local::iconObject::kLarge,     local::iconObject::kHuge,     local::iconObject::kThumbnail,
                          local::iconObject::kHiRes256,  local::iconObject::kHiRes512};

local::PicturePtr slot(local::iconObject &icon, int side)
{
    switch (side) {
    case local::iconObject::kTiny: return icon.Tiny();
    case local::iconObject::kSmall: return icon.Small();
    case local::iconObject::kWindowsToolBar: return icon.WindowsToolBar();
    case local::iconObject::kLarge: return icon.Large();
    case local::iconObject::kHuge: return icon.Huge();
    case local::iconObject::kThumbnail: return icon.Thumbnail();
    case local::iconObject::kHiRes256: return icon.HiRes256();
    default: return icon.HiRes512();
    }
}

// What each format can hold: ICO has no 12 and no 512 entry, ICNS no 12 and no 24 element.
bool written(int format, int side)
{
    if (side == local::iconObject::kTiny)
        return false;
    return format == local::iconObject::kICO ? side != local::iconObject::kHiRes512
                                             : side != local::iconObject::kWindowsToolBar;
}

// Colour and mask as whole images (a picture without a mask is opaque: its mask would be made black).
QImage colourOf(const platform::Picture &picture)
{
    return picture.image().convertToFormat(QImage::Format_RGB32);
}

QImage maskOf(const platform::Picture &picture)
{
    if (!picture.hasMask()) {
        QImage black(picture.Width(), picture.Height(), QImage::Format_RGB32);
        black.fill(Qt::black);
        return black;
    }
    return const_cast<platform::Picture &>(picture).Mask().image().convertToFormat(QImage::Format_RGB32);
}

bool samePixels(const platform::Picture &a, const platform::Picture &b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() && colourOf(a) == colourOf(b) && maskOf(a) == maskOf(b);
}

std::map<int, local::PicturePtr> filledSlots(local::iconObject &icon)
{
    std::map<int, local::PicturePtr> filled;
    for (const int side : kSlots)
        if (local::PicturePtr picture = slot(icon, side)) {
            FUZZ_CHECK(picture->Width() == side && picture->Height() == side, "a slot's picture is square at the slot's side");
            filled[side] = picture;
        }
    return filled;
}

void checkIconObject(const QByteArray &bytes)
{
    local::iconObject icon;
    icon.SetConsole([](const QString &) {}); // damaged elements are only logged
    icon.OpenAsIcon({}, bytes);
    const std::map<int, local::PicturePtr> filled = filledSlots(icon);
    if (icon.Error) {
        FUZZ_CHECK(filled.empty() && icon.FileFormat == local::iconObject::kNoFormat, "a refused file leaves the store empty");
        FUZZ_CHECK(icon.ErrorMessage == QStringLiteral("Don't understand the format of this file."), "a refused file says why");
        return;
    }
    for (const int side : {16, 32}) {
        const local::PicturePtr best = icon.BestIcon(side);
        FUZZ_CHECK(!best == filled.empty(), "BestIcon answers whenever a slot is filled");
        if (best)
            FUZZ_CHECK(best->Width() == side && best->Height() == side, "BestIcon gives the asked size");
    }

    // In memory where there is a tmpfs: the writer's commit syncs the file to disk.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/icons_fuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/icons_fuzz-XXXXXX"));
    const int format = icon.FileFormat;
    const QString path = QDir(dir.path()).filePath(format == local::iconObject::kICO ? QStringLiteral("f.ico") : QStringLiteral("f.icns"));
    icon.SaveAsIcon(path, 0);
    FUZZ_CHECK(!icon.Error, "a file read without error can be written");
    local::iconObject again(path);
    FUZZ_CHECK(!again.Error && again.FileFormat == format, "a written icon reads again in its format");
    const std::map<int, local::PicturePtr> back = filledSlots(again);
    for (const auto &[side, picture] : filled) {
        if (!written(format, side))
            continue;
        const auto found = back.find(side);
        FUZZ_CHECK(found != back.end(), "a written slot reads back");
        FUZZ_CHECK(samePixels(*picture, *found->second), "a written slot reads back with its pixels");
    }
    for (const auto &entry : back)
        FUZZ_CHECK(filled.count(entry.first) == 1, "a written icon gains no slot");
}

void checkIconSet(const QByteArray &bytes)
{
    local::IconSet set(bytes);
    for (const auto &element : set.Icons) {
        FUZZ_CHECK(element->BitMap && element->BitMap->hasMask(), "an element has a picture with a mask");
        FUZZ_CHECK(element->Width() >= 1 && element->Height() >= 1 && element->Width() <= local::iconObject::kMaxEntrySide
                       && element->Height() <= local::iconObject::kMaxEntrySide,
                   "an element lies within the side cap");
    }
    const local::PicturePtr favicon = set.Favicon();
    FUZZ_CHECK(favicon && favicon->Width() == 16 && favicon->Height() == 16, "the favicon is 16 x 16");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    checkIconObject(bytes);
    checkIconSet(bytes);
    return 0;
}
