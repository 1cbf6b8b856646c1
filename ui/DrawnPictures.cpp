#include "DrawnPictures.h"

#include <foundation/Resources.h>

#include <QHash>

namespace DrawnPictures {

std::shared_ptr<platform::Picture> Named(const QString &fileName)
{
    static QHash<QString, std::shared_ptr<platform::Picture>> cache; // main thread only
    if (auto found = cache.constFind(fileName); found != cache.constEnd())
        return *found;
    QString file = fileName;
    if (file.endsWith(QLatin1String(".pct"), Qt::CaseInsensitive))
        file = file.left(file.size() - 4) + QStringLiteral(".png");
    const bool tiff = file.endsWith(QLatin1String(".tiff"), Qt::CaseInsensitive)
                      || file.endsWith(QLatin1String(".tif"), Qt::CaseInsensitive);
    auto picture = std::make_shared<platform::Picture>(tiff ? Resources::GetTiffPicture(file)
                                                            : Resources::GetPNGPicture(file));
    cache.insert(fileName, picture);
    return picture;
}

} // namespace DrawnPictures
