#include "Favicon.h"

#include "IconSet.h"

#include <platform/SiteFolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace Favicon {

namespace {

// A picture of the image's size with its transparency as the mask.
local::PicturePtr fromImage(const QImage &image)
{
    auto picture = std::make_shared<platform::Picture>(image.convertToFormat(QImage::Format_RGB32));
    QImage &mask = picture->Mask().image();
    const QImage alpha = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < alpha.height(); ++y)
        for (int x = 0; x < alpha.width(); ++x) {
            const int grey = 255 - qAlpha(alpha.pixel(x, y));
            mask.setPixel(x, y, qRgb(grey, grey, grey));
        }
    return picture;
}

} // namespace

Picked ReadPickedFile(const QString &path)
{
    local::PicturePtr source;
    if (QFileInfo(path).suffix().compare(QStringLiteral("ico"), Qt::CaseInsensitive) == 0) {
        if (!QFileInfo(path).isReadable())
            return {};
        local::IconSet set = local::IconSet::FromFile(path);
        if (set.Error)
            return {nullptr, set.ErrorMessage};
        source = set.Favicon();
    } else {
        QImageReader reader(path);
        reader.setAllocationLimit(256); // MB: a favicon source is small; a hostile header asks for more
        const QImage image = reader.read();
        if (image.isNull())
            return {};
        source = fromImage(image);
    }
    if (!source)
        return {};
    // A picture of its own, so later drawing never reaches the icon set's elements.
    auto favicon = std::make_shared<platform::Picture>(source->Width(), source->Height());
    {
        QPainter painter(&favicon->image());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, source->image());
    }
    favicon->Mask().image() = source->Mask().image().copy();
    return {favicon, {}};
}

bool CreateFavicon(const platform::Picture *favicon, const platform::FolderItem &siteFolder, QString *error)
{
    if (!favicon || siteFolder.isNull())
        return true;
    local::iconObject icon;
    platform::Picture source(*favicon);
    icon.SetSmall(local::MakeCorrectSize(source, 16));
    icon.FileFormat = local::iconObject::kICO;
    const QByteArray data = icon.IconData(local::iconObject::kICO);
    if (icon.Error) {
        if (error)
            *error = icon.ErrorMessage;
        return false;
    }
    // Resolved once from the site folder's descriptor and written there: a symbolic link at the name is
    // written through only while it stays inside the site folder.
    return platform::SiteFolder(siteFolder).replaceFile(QStringLiteral("favicon.ico"), data, error);
}

} // namespace Favicon
