/*
 * Answers questions about files and carries out operations on them, from names, sizes and error
 * messages to creating folders, moving items and guessing the text encoding of a page. Failures
 * are reported by a return value, a message box or a NilObjectException, depending on the
 * function, so callers need to know which one applies. Both encoding searches, over decoded text
 * and over raw bytes, hand the tags they find to encodingOfMetaTag and fall back on a default.
 * Error codes become localized text in GetFileSystemError, which the message functions share.
 */
#include "FileCommands.h"

#include "RuntimeExceptionPlus.h"
#include "mURLs.h"

#include <platform/Date.h>
#include <platform/Dictionary.h>
#include <platform/Dialogs.h>
#include <platform/Localization.h>
#include <platform/PrivateFolder.h>
#include <platform/RegEx.h>
#include <platform/RuntimeException.h>
#include <platform/SpecialFolder.h>
#include <platform/Thread.h>
#include <platform/numbertext.h>
#include <platform/text.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::FolderItem;
using platform::TextEncoding;

namespace FileCommands {

namespace {

// The longest extension an item's name may have before it counts as part of the name.
constexpr int kMaxItemExtensionLength = 9;
// Names renamed aside keep this many characters, leaving room for "_temp_" and the seconds.
constexpr int kTempNameKeep = 230;
// The meta charset is looked for in this many bytes after the byte-order mark.
constexpr int kEncodingSampleBytes = 1000;

// The key is made from the literal: "kUnknownError" is looked up as "FileCommands.kUnknownError",
// so changing a literal looks up another key.
QString localized(const char *name, const char *english, const QString &language)
{
    return platform::LocalizedText(QStringLiteral("FileCommands.") + QLatin1String(name), QString::fromUtf8(english),
                                   language);
}

// The attributes of one tag ("<meta a=b c='d' e>"), names in lower case. Enough for meta tags: no
// entity decoding, since charset names and http-equiv values never need it.
platform::Dictionary readTagAttributes(const QString &tag)
{
    platform::Dictionary attributes;
    // A slash separates names, as before the end of "<meta charset='x'/>", but does not end an
    // unquoted value, so content=text/html stays whole.
    auto isSpace = [](QChar c) { return c.isSpace() || c == QLatin1Char('/'); };
    const qsizetype end = tag.endsWith(QLatin1Char('>')) ? tag.size() - 1 : tag.size();
    qsizetype i = 1; // past "<" and the tag name
    while (i < end && !isSpace(tag.at(i)))
        ++i;
    while (i < end) {
        while (i < end && isSpace(tag.at(i)))
            ++i;
        const qsizetype nameStart = i;
        while (i < end && !isSpace(tag.at(i)) && tag.at(i) != QLatin1Char('='))
            ++i;
        const QString name = tag.mid(nameStart, i - nameStart).toLower();
        while (i < end && tag.at(i).isSpace())
            ++i;
        QString value;
        if (i < end && tag.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < end && tag.at(i).isSpace())
                ++i;
            if (i < end && (tag.at(i) == QLatin1Char('"') || tag.at(i) == QLatin1Char('\''))) {
                const QChar quote = tag.at(i++);
                const qsizetype close = tag.indexOf(quote, i);
                // Without a closing quote the value runs to the end of the tag; i then passes end
                // and the loops stop.
                const qsizetype stop = close < 0 || close > end ? end : close;
                value = tag.mid(i, stop - i);
                i = stop + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < end && !tag.at(i).isSpace())
                    ++i;
                value = tag.mid(valueStart, i - valueStart);
            }
        }
        // The first of two equal names wins. A stray "=" yields an empty name, which is dropped,
        // yet i has moved past it, so the loop still advances.
        if (!name.isEmpty() && !attributes.HasKey(name))
            attributes.Value(name, value);
    }
    return attributes;
}

void showMessage(const QString &message, const QString &explanation)
{
    platform::Dialogs::messageBox(message, explanation, platform::Dialogs::Icon::Caution);
}

// Shared by the Application Support and temporary folders: the child `name` of `parent`, made when
// missing; a failure, or an item that is not a folder in its place, is shown and raises NilObjectException.
FolderItem applicationFolder(const FolderItem &parent, const QString &name, const QString &failureText,
                             bool sharedParent)
{
    // A missing parent is the quiet case: no message and no exception, just a null item that
    // callers must expect.
    if (!FileIsOK(parent))
        return {};
    FolderItem child = parent.Child(name);
    // Stands when Child returns a null item, so that case too has an error to show.
    int error = FolderItem::kErrorInvalidName;
    if (!child.isNull()) {
        // Below a shared parent EnsurePrivateFolder decides whether the folder can be used;
        // elsewhere a folder already there is taken as it is.
        if (sharedParent) {
            error = platform::EnsurePrivateFolder(child);
            if (error == FolderItem::kErrorNone)
                return child;
        } else if (child.Exists()) {
            if (child.IsFolder())
                return child;
            error = FolderItem::kErrorInvalidName; // a file where the folder must be
        } else if (child.CreateAsFolder()) {
            return child;
        } else {
            error = child.LastErrorCode();
        }
    }
    showMessage(failureText, QStringLiteral("The system reported an error: ") + GetFileSystemError(error));
    throw platform::NilObjectException(failureText);
}

} // namespace

bool FileIsOK(const FolderItem &item)
{
    return !item.isNull() && item.Exists();
}

// Takes the text after the last full stop: "a.tar.gz" gives "gz", ".profile" gives "profile", and
// "a." or a name without a full stop gives an empty text.
QString ExtractExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString ExtractExtension(const FolderItem &item)
{
    if (item.isNull())
        return {};
    const QString extension = ExtractExtension(item.Name());
    // In "notes.chapter-two" the tail has 11 characters, more than 9, so the item counts as having
    // no extension.
    return extension.size() > kMaxItemExtensionLength ? QString() : extension;
}

QString Extension(const FolderItem &item)
{
    return ExtractExtension(item);
}

QString NameWithoutExtension(const QString &name)
{
    // The text overload has no length limit, so "notes.chapter-two" becomes "notes". A name ending
    // in a full stop has an empty extension and comes back unchanged.
    const QString extension = ExtractExtension(name);
    if (extension.isEmpty())
        return name;
    return name.left(name.size() - extension.size() - 1);
}

QString NameWithoutExtension(const FolderItem &item)
{
    // Unlike ExtractExtension, which returns an empty text, this raises for a null item.
    if (item.isNull())
        throw platform::NilObjectException(QStringLiteral("FileCommands.NameWithoutExtension: nil item"));
    return NameWithoutExtension(item.Name());
}

QString FormatFileSize(double bytes)
{
    constexpr double kKilo = 1024.0;
    constexpr double kMega = kKilo * 1024.0;
    constexpr double kGiga = kMega * 1024.0;
    if (bytes < kKilo)
        return platform::Str(bytes) + QStringLiteral(" b");
    if (bytes < kMega)
        return Trunc(bytes / kKilo, 0) + QStringLiteral(" K");
    if (bytes < kGiga)
        return Trunc(bytes / kMega, 2) + QStringLiteral(" MB");
    return Trunc(bytes / kGiga, 2) + QStringLiteral(" GB");
}

// Works on the decimal text, so the cut does not round: 2.999 with 2 digits gives "2.99". Missing
// digits are not filled up with zeros, and with 0 or fewer digits the point goes as well.
QString Trunc(double value, int digits)
{
    const QString text = platform::Str(value);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return text;
    if (digits <= 0)
        return text.left(point);
    return text.left(point + 1 + digits);
}

// Built from the item upwards: parent names go in front until Parent returns a null or missing
// item. A folder ends in a slash, which tells it from a file.
QString GetDisplayPath(const FolderItem &item)
{
    if (item.isNull())
        throw platform::NilObjectException(QStringLiteral("FileCommands.GetDisplayPath: nil item"));
    QString text = item.Name();
    if (item.IsFolder())
        text += QLatin1Char('/');
    for (FolderItem ancestor = item.Parent(); FileIsOK(ancestor); ancestor = ancestor.Parent())
        text = ancestor.Name() + QLatin1Char('/') + text;
    return text;
}

QString GetLongAbsolutePathWithSlash(const FolderItem &item)
{
    return GetDisplayPath(item);
}

void RevealInFinder(const FolderItem &item)
{
    if (!FileIsOK(item))
        return;
    // Without a portable "select this file" call, open the folder that holds it.
    const FolderItem folder = item.Parent().isNull() ? item : item.Parent();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder.NativePath()));
}

// Bare codes listed beside a named constant share its message. A code not listed is appended to
// the unknown-error text, so the number is not lost.
QString GetFileSystemError(int code)
{
    switch (code) {
    case FolderItem::kErrorDestDoesNotExist:
        return kFileError_DestDoesNotExist();
    case FolderItem::kErrorFileNotFound:
    case -35:
        return kFileError_FileNotFound();
    case FolderItem::kErrorAccessDenied:
        return kFileError_AccessDenied();
    case FolderItem::kErrorNotEnoughMemory:
    case -41:
        return kFileError_NotEnoughMemory();
    case FolderItem::kErrorFileInUse:
        return kFileError_FileInUse();
    case FolderItem::kErrorInvalidName:
    case -37:
        return kFileError_InvalidName();
    case FolderItem::kErrorNotSameVolume:
        return kMakeSureTheFolderYouAreCopyingTheFilesToIsOnTheSameVolumeAsTheSourceFolder();
    default:
        return kUnknownError() + platform::Str(code);
    }
}

QString GetFileSystemErrorMsg(int code)
{
    return GetFileSystemError(code);
}

void DisplayError(int code, const QString &context)
{
    const QString text = GetFileSystemError(code);
    // A given context becomes the main message and the error text its explanation; without one the
    // error text stands alone.
    if (context.isEmpty())
        platform::Dialogs::messageBox(text);
    else
        platform::Dialogs::messageBox(context, text);
}

bool IsInvisibleFile(const FolderItem &item, const QString &names)
{
    if (item.isNull())
        return false;
    try {
        if (!item.Visible())
            return true;
        const QString name = item.Name();
        if (name.startsWith(QLatin1Char('.')))
            return true;
        return !name.isEmpty() && names.contains(name, Qt::CaseSensitive);
    } catch (const platform::RuntimeException &) {
        // An item that cannot be examined counts as visible, and the exception does not reach the
        // caller.
        return false;
    }
}

bool MoveToTrash(const FolderItem &item)
{
    if (!FileIsOK(item))
        return false;
    // The parameter is const, so the move works on a copy, and the error code has to come from
    // that copy, on which the call failed.
    FolderItem moving = item;
    if (moving.MoveToTrash())
        return true;
    RuntimeExceptionPlus::DebugLog(QStringLiteral("Can't move file '") + moving.Name() + QStringLiteral("' to trash.")
                                   + GetFileSystemErrorMsg(moving.LastErrorCode()));
    return false;
}

// Both must exist, so a null or missing item equals nothing, itself included.
bool Equal(const FolderItem &a, const FolderItem &b)
{
    if (!FileIsOK(a) || !FileIsOK(b))
        return false;
    return a == b && a.Name().compare(b.Name(), Qt::CaseInsensitive) == 0;
}

// Creates the folders leading to a file, not the file: for "/a/b/c.html" it makes a and a/b below
// base. A path ending in a slash has an empty last part, so the folder before that slash is made
// too. On failure it returns false and leaves the folders made so far.
bool CreateDirectoryStructure(const FolderItem &base, const QString &path)
{
    if (base.isNull())
        return false;
    QString relative = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    // Names on disk can thus differ from the path given: "a:b/c.html" leads to the folder "a;b".
    relative.replace(QLatin1Char(':'), QLatin1Char(';'));
    relative = mURLs::StripAnchors(mURLs::StripAllVariables(relative));

    QStringList parts = relative.split(QLatin1Char('/'));
    // A downloaded site names these paths: a ".." must not climb out of the download folder, not even
    // as the file's own name, which the caller goes on to write.
    if (parts.contains(QStringLiteral("..")))
        return false;
    parts.removeLast(); // the file itself
    // Links in the base are resolved too, since the folders below are compared in resolved form.
    // An empty result means that the base does not exist.
    const QString baseReal = QFileInfo(base.NativePath()).canonicalFilePath();
    if (baseReal.isEmpty())
        return false;

    FolderItem current = base;
    for (const QString &part : std::as_const(parts)) {
        // Empty parts come from doubled slashes; they and "." name no folder of their own.
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        FolderItem child = current.Child(part);
        if (child.isNull())
            return false;
        if (child.Exists() && child.IsFolder()) {
            const QString real = QFileInfo(child.NativePath()).canonicalFilePath();
            // The added slash keeps a sibling out: with the base "/dl/site", the folder
            // "/dl/site2" starts with the same letters but not with "/dl/site/".
            if (!real.startsWith(baseReal + QLatin1Char('/')))
                return false; // a link out of the base folder
        } else if (child.Exists()) {
            // Something other than a folder occupies the name. It is kept under another one:
            // "docs" becomes "docs_temp_" followed by the current seconds.
            FolderItem aside = child;
            const auto seconds = static_cast<qint64>(platform::Date::now().TotalSeconds());
            if (!aside.SetName(platform::Left(part, kTempNameKeep) + QStringLiteral("_temp_") + platform::Str(seconds)))
                return false;
            // Looked up again by the original name, which the rename has just freed.
            child = current.Child(part);
            if (!child.CreateAsFolder())
                return false;
        } else if (!child.CreateAsFolder()) {
            return false;
        }
        current = child;
        platform::Thread::YieldToNext();
    }
    return true;
}

// UTF-8 whatever the locale, and the last resort of the guessing functions below.
TextEncoding SystemDefaultEncoding()
{
    return TextEncoding::UTF8();
}

// A byte-order mark picks the encoding the sample is decoded with. A meta tag in the sample can
// then name another one; without such a tag the mark's encoding, or UTF-8 when there is no mark,
// is the answer. A file that cannot be opened gives UTF-8 rather than an error.
TextEncoding GuessFileEncodingForPage(const FolderItem &item)
{
    try {
        if (!FileIsOK(item) || !item.IsReadable())
            return SystemDefaultEncoding();
        QFile file(item.NativePath());
        if (!file.open(QIODevice::ReadOnly))
            return SystemDefaultEncoding();
        // Four bytes hold the longest byte-order mark, that of UTF-32.
        const QByteArray head = file.read(4);
        int bomLength = 0;
        const QString bomEncoding = TextEncoding::DetectBOM(head, &bomLength);
        // The sample starts right after the mark (or at the start), so a UTF-16 sample stays aligned.
        if (!file.seek(bomLength))
            return SystemDefaultEncoding();
        const QByteArray sample = file.read(kEncodingSampleBytes);
        file.close();
        const TextEncoding guessed = bomEncoding.isEmpty() ? SystemDefaultEncoding() : TextEncoding(bomEncoding);
        if (!guessed.IsValid())
            return SystemDefaultEncoding();
        return GuessHTMLFileEncoding(guessed.Decode(sample), guessed);
    } catch (const platform::RuntimeException &) {
        return SystemDefaultEncoding();
    }
}

namespace {

// One meta tag of the search: the encoding it names (valid), or stop set when it names an unknown one.
TextEncoding encodingOfMetaTag(const QString &tag, bool &stop)
{
    const platform::Dictionary attributes = readTagAttributes(tag);
    platform::Thread::YieldToNext();
    if (attributes.Count() == 0)
        return {};
    QString charset;
    if (platform::TextEquals(attributes.Value(QStringLiteral("http-equiv"), QString()).toString(),
                             QStringLiteral("Content-Type"))) {
        // For the content "text/html; charset=utf-8" the second field at "=" is "utf-8". In a tag
        // that also has a charset attribute, this form goes first.
        charset = platform::NthField(attributes.Value(QStringLiteral("content"), QString()).toString(),
                                     QStringLiteral("="), 2);
    } else if (attributes.HasKey(QStringLiteral("charset"))) {
        charset = attributes.Value(QStringLiteral("charset")).toString();
    } else {
        // Other meta tags, such as a description, leave stop unset, so the search goes on with the
        // next one.
        return {};
    }
    const TextEncoding named(platform::Trim(charset));
    if (!charset.trimmed().isEmpty() && named.IsValid())
        return named;
    stop = true; // an unknown name ends the search: later tags are not trusted over it
    return {};
}

} // namespace

TextEncoding GuessHTMLFileEncoding(const QString &text, const TextEncoding &defaultEncoding)
{
    const TextEncoding fallback = defaultEncoding.IsValid() ? defaultEncoding : SystemDefaultEncoding();
    // Compiled once per thread: every page read asks.
    thread_local platform::RegEx metaTags(QStringLiteral("<meta[^>]*>"));
    bool stop = false;
    // Search() without arguments goes on after the last match, so the position lives in metaTags.
    // encodingOfMetaTag yields inside this loop; being thread_local, the object is not disturbed
    // by another thread that searches meanwhile.
    for (platform::RegExMatch match = metaTags.Search(text, 0); match && !stop; match = metaTags.Search()) {
        const TextEncoding named = encodingOfMetaTag(match.SubExpressionString(0), stop);
        if (named.IsValid())
            return named;
    }
    return fallback;
}

// Searches the undecoded page, which works for encodings that keep ASCII letters as single bytes,
// since tags and encoding names are ASCII. UTF-16 text has zero bytes between such letters, so no
// tag matches and the fallback is returned.
TextEncoding GuessHTMLFileEncodingOfBytes(const QByteArray &page, const TextEncoding &defaultEncoding)
{
    const TextEncoding fallback = defaultEncoding.IsValid() ? defaultEncoding : SystemDefaultEncoding();
    thread_local platform::RegEx metaTags = [] {
        platform::RegEx made(QStringLiteral("<meta[^>]*>"));
        made.Options().Utf8 = false; // one character a byte, as Latin-1
        return made;
    }();
    bool stop = false;
    for (platform::RegExMatch match = metaTags.Search(page, 0); match && !stop; match = metaTags.Search()) {
        const TextEncoding named = encodingOfMetaTag(QString::fromLatin1(match.SubExpressionBytes(0)), stop);
        if (named.IsValid())
            return named;
    }
    return fallback;
}

FolderItem GetApplicationSupportFolder(const QString &name)
{
    return applicationFolder(platform::SpecialFolder::ApplicationData(), name,
                             platform::LocalizedText(QStringLiteral("kTesselConstants.Could_not_create_applica"),
                                                     QStringLiteral("Could not create application folder."), {}),
                             false);
}

// Passes true for a shared parent, so the folder goes through EnsurePrivateFolder, unlike the one
// above. Here too a missing parent gives a null item.
FolderItem GetApplicationTemporaryFolder(const QString &name)
{
    return applicationFolder(platform::SpecialFolder::Temporary(), name,
                             platform::LocalizedText(QStringLiteral("kTesselConstants.Could_not_create_Tempora"),
                                                     QStringLiteral("Could not create Temporary folder."), {}),
                             true);
}

FolderItem GetApplicationFile()
{
    // Inside an AppImage the executable lies in a temporary mount, while the APPIMAGE variable
    // holds the path of the image file itself, so the variable goes first.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (!appImage.isEmpty())
        return FolderItem(appImage);
    const QString executable = QCoreApplication::applicationFilePath();
    // Qt gives an empty path while there is no application object, so outside an AppImage this
    // must be called after that object is made.
    if (executable.isEmpty())
        throw platform::NilObjectException(QStringLiteral("FileCommands.GetApplicationFile: no executable"));
    return FolderItem(executable);
}

FolderItem getAppFile()
{
    return GetApplicationFile();
}

// Moves an item into an existing folder under newName; options has no effect. movedItem is written
// only on success, so after a false result it still holds what the caller put there.
bool MoveObject(const FolderItem &item, const FolderItem &destination, const QString &newName, FolderItem &movedItem,
                int options)
{
    Q_UNUSED(options)
    if (!FileIsOK(item) || !FileIsOK(destination) || !destination.IsFolder())
        return false;
    const FolderItem target = destination.Child(newName);
    if (target.isNull())
        return false;
    FolderItem moving = item;
    if (!moving.MoveFileTo(target))
        return false;
    movedItem = moving;
    return true;
}

// GetFileSystemError calls this and the other message functions without a language, so their
// declared default decides which one is used.
QString kFileError_DestDoesNotExist(const QString &language)
{
    return localized("kFileError_DestDoesNotExist", "The destination item could not be found", language);
}

QString kFileError_FileNotFound(const QString &language)
{
    return localized("kFileError_FileNotFound", "The file or folder could not be found", language);
}

QString kFileError_AccessDenied(const QString &language)
{
    return localized("kFileError_AccessDenied",
                     "You do not have permission to perform this action on the current file", language);
}

QString kFileError_NotEnoughMemory(const QString &language)
{
    return localized("kFileError_NotEnoughMemory",
                     "The action could not be performed because there is not enough memory", language);
}

QString kFileError_FileInUse(const QString &language)
{
    return localized("kFileError_FileInUse", "The file is currently in use by another process", language);
}

QString kFileError_InvalidName(const QString &language)
{
    return localized("kFileError_InvalidName",
                     "The name provided is invalid. The name may be in use by another file in the same directory or "
                     "contain invalid characters. Please specify a different name.",
                     language);
}

QString kMakeSureTheFolderYouAreCopyingTheFilesToIsOnTheSameVolumeAsTheSourceFolder(const QString &language)
{
    return localized("kMakeSureTheFolderYouAreCopyingTheFilesToIsOnTheSameVolumeAsTheSourceFolder",
                     "Make sure the folder you are copying the files to is on the same volume as the source folder.",
                     language);
}

QString kUnknownError(const QString &language)
{
    // The English text ends in a space because GetFileSystemError appends the code directly.
    return localized("kUnknownError", "Unknown error: ", language);
}

} // namespace FileCommands
