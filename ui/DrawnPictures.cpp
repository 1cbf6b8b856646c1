#include "DrawnPictures.h"

#include <foundation/FileCommands.h>
#include <foundation/Resources.h>

#include <QHash>

#include <future>
#include <unordered_map>

namespace DrawnPictures {

namespace {

// Main thread only, both.
QHash<QString, std::shared_ptr<platform::Picture>> &cache()
{
    static QHash<QString, std::shared_ptr<platform::Picture>> pictures;
    return pictures;
}

// Decodes started by Prefetch and not asked for yet. At exit the map waits for any still running.
std::unordered_map<QString, std::future<QImage>> &started()
{
    static std::unordered_map<QString, std::future<QImage>> decodes;
    return decodes;
}

QString fileOf(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".pct"), Qt::CaseInsensitive))
        return fileName.left(fileName.size() - 4) + QStringLiteral(".png");
    return fileName;
}

bool isTiff(const QString &file)
{
    return file.endsWith(QLatin1String(".tiff"), Qt::CaseInsensitive) || file.endsWith(QLatin1String(".tif"), Qt::CaseInsensitive);
}

} // namespace

void Prefetch(const QStringList &fileNames)
{
    for (const QString &fileName : fileNames) {
        if (cache().contains(fileName) || started().count(fileName) != 0)
            continue;
        const QString file = fileOf(fileName);
        const platform::FolderItem item = Resources::GetFile(file, false);
        if (!FileCommands::FileIsOK(item))
            continue; // Named tells of it, as without a prefetch
        const char *format = isTiff(file) ? "TIFF" : "PNG";
        // The picture's own conversion too, so that Named only wraps it.
        started().emplace(fileName, std::async(std::launch::async, [path = item.NativePath(), format] {
                              return Resources::DecodePicture(path, format).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                          }));
    }
}

std::shared_ptr<platform::Picture> Named(const QString &fileName)
{
    if (auto found = cache().constFind(fileName); found != cache().constEnd())
        return *found;
    std::shared_ptr<platform::Picture> picture;
    if (auto decoding = started().find(fileName); decoding != started().end()) {
        const QImage image = decoding->second.get();
        started().erase(decoding);
        // One that could not be read goes the usual way, which tells of it.
        if (!image.isNull())
            picture = std::make_shared<platform::Picture>(image);
    }
    if (!picture) {
        const QString file = fileOf(fileName);
        picture = std::make_shared<platform::Picture>(isTiff(file) ? Resources::GetTiffPicture(file)
                                                                   : Resources::GetPNGPicture(file));
    }
    cache().insert(fileName, picture);
    return picture;
}

} // namespace DrawnPictures
