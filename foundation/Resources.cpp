/*
 * Finds files in the application's resource folder and decodes pictures from them. The picture
 * getters go through readPicture, which takes the path from GetFile and the image from
 * DecodePicture, and puts a transparent blank in place of a picture that is missing or does not
 * decode. A missing file is first reported to the user, then passed to the handler from
 * setMissingFileHandler, which therefore has to be set before the first lookup.
 */
#include "Resources.h"

#include "FileCommands.h"
#include "RuntimeExceptionPlus.h"
#include "VendorSite.h"

#include <platform/BundleResources.h>
#include <platform/Dialogs.h>
#include <platform/RuntimeException.h>
#include <platform/text.h>

#include <QCoreApplication>
#include <QImageReader>

using platform::FolderItem;

namespace Resources {

namespace {

// May be empty: the message is then shown and the lookup simply goes on.
std::function<void()> s_missingFileHandler; // main thread only

QImage blankPicture(int size)
{
    QImage picture(size, size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be filled before use.
    picture.fill(Qt::transparent);
    return picture;
}

void showMissingFile(const QString &name)
{
    const QString headline = QCoreApplication::applicationName()
                             + QStringLiteral(" could not locate some important resource files.");
    const QString explanation =
        QStringLiteral("The file '") + name
        + QStringLiteral("' could not be found within the application bundle. This may be the case if you made changes "
                         "to the application bundle or did not download from ")
        + VendorSite::WebSite() + QStringLiteral(". Try downloading the application again from ")
        + VendorSite::ProductsPage() + QStringLiteral(". The application will now quit.");
    RuntimeExceptionPlus::DebugLog(headline + QLatin1Char(' ') + explanation);
    platform::Dialogs::messageBox(headline, explanation, platform::Dialogs::Icon::Stop);
    // Ending the program is left to the handler. When it returns, GetFile still returns the item
    // that was not found.
    if (s_missingFileHandler)
        s_missingFileHandler();
}

QImage readPicture(const QString &name, const char *format)
{
    // GetFile has already told the user by the time the test below fails, so the blank is returned
    // without a further message. Its size tells the cases apart: 32 pixels for a missing file, 10
    // for one that does not decode.
    const FolderItem file = GetFile(name, true);
    if (!FileCommands::FileIsOK(file))
        return blankPicture(32);
    const QImage picture = DecodePicture(file.NativePath(), format);
    return picture.isNull() ? blankPicture(10) : picture;
}

} // namespace

QImage DecodePicture(const QString &path, const char *format)
{
    // The format is known: without format detection Qt asks only the handler of that format, instead of
    // loading every image-format plugin to ask each about the file (a third of the start window's time).
    QImageReader reader(path, format);
    // Has to be set before read(), which chooses the handler.
    reader.setAutoDetectImageFormat(false);
    QImage picture;
    if (!reader.read(&picture))
        return {};
    // Pictures with transparency get the same pixel format as blankPicture; the others keep the
    // one they were read in.
    return picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32) : picture;
}

FolderItem GetResourceFolder()
{
    try {
        const QString found = platform::bundleResourceFolder();
        if (!found.isEmpty())
            return FolderItem(found);
        // With no bundle folder found, the folder "resources" beside the executable is taken.
        return FolderItem(QCoreApplication::applicationDirPath() + QStringLiteral("/resources"));
    } catch (platform::RuntimeException &e) {
        RuntimeExceptionPlus::Cascade(e, QStringLiteral("Resources.GetResourceFolder"));
    }
}

FolderItem GetFile(const QString &name, bool showMissingMessage)
{
    // Declared outside the try so that the handler can name its path; it is still nil when finding
    // the folder itself failed.
    FolderItem file;
    try {
        file = GetResourceFolder().Child(name);
        if (showMissingMessage && !FileCommands::FileIsOK(file))
            showMissingFile(name);
        return file;
    } catch (platform::RuntimeException &e) {
        // Adds the requested name to the trace already gathered, before Cascade adds the path and
        // raises the exception again.
        RuntimeExceptionPlus::stackTrace(e, RuntimeExceptionPlus::stackTrace(e) + platform::EndOfLine()
                                                + QStringLiteral("Resources.GetFile: Name: ") + name);
        RuntimeExceptionPlus::Cascade(e, QStringLiteral("Folderitem: ")
                                             + (FileCommands::FileIsOK(file) ? file.NativePath() : QStringLiteral("nil")));
    }
}

QImage GetPNGPicture(const QString &name)
{
    try {
        return readPicture(name, "PNG");
    } catch (platform::RuntimeException &e) {
        RuntimeExceptionPlus::Cascade(e, QStringLiteral("Resources.GetPNGPicture: Name: ") + name);
    }
}

// Adds no context of its own; an exception from GetFile already carries the name.
QImage GetTiffPicture(const QString &name)
{
    return readPicture(name, "TIFF");
}

// Replaces the earlier handler; an empty function removes it.
void setMissingFileHandler(std::function<void()> handler)
{
    s_missingFileHandler = std::move(handler);
}

} // namespace Resources
