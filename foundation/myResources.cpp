/*
 * Finds a chain of named folders under Application Support, creating what is missing, and holds a
 * shared word list. The three folder getters differ only in the level names they hand to
 * makeLevels, which also tells the user about a failed level, so callers need just a nil check.
 * The word list starts empty and is filled by loadMeaningLessWords.
 */
#include "myResources.h"

#include "FileCommands.h"

#include <platform/Dialogs.h>
#include <platform/RuntimeException.h>
#include <platform/SpecialFolder.h>

using platform::FolderItem;

namespace myResources {

namespace {

QStringList s_meaningLessWords; // main thread only

const QString kProductFolder = QStringLiteral("Orvanta");
const QString kDownloadedWebsites = QStringLiteral("Downloaded Websites");

// Walks the levels down from Application Support, making each that is missing. A level that can't be
// made, or an item that is not a folder in its place, is shown and ends the walk with nil.
FolderItem makeLevels(const QStringList &levels)
{
    FolderItem current = platform::SpecialFolder::ApplicationSupport();
    // Raised rather than returned as nil, because nil already means that a level failed and the
    // user has been told.
    if (current.isNull())
        throw platform::NilObjectException(QStringLiteral("myResources: no Application Support folder"));
    // Levels made before a failing one stay on disk. With "Orvanta" present and "Local Projects"
    // missing, the first pass only steps into the folder and the second creates one.
    for (const QString &level : levels) {
        FolderItem child = current.Child(level);
        int error = FolderItem::kErrorNone;
        if (child.Exists()) {
            if (!child.IsFolder())
                error = FolderItem::kErrorInvalidName;
        } else if (!child.CreateAsFolder()) {
            error = child.LastErrorCode();
        }
        if (error != FolderItem::kErrorNone) {
            const QString lead = level == kDownloadedWebsites
                                     ? QStringLiteral("The system reported an error while trying to create a folder "
                                                      "in your Application Support directory: ")
                                     : QStringLiteral("The system reported an error: ");
            platform::Dialogs::messageBox(QStringLiteral("Could not create Application support Folder"),
                                          lead + FileCommands::GetFileSystemErrorMsg(error),
                                          platform::Dialogs::Icon::Caution);
            return {};
        }
        current = child;
    }
    return current;
}

} // namespace

FolderItem GetAppSupportFolder()
{
    return makeLevels({kProductFolder, QStringLiteral("Local Projects")});
}

FolderItem GetDefaultDownloadedWebsiteFolder()
{
    return makeLevels({kProductFolder, QStringLiteral("Orvanta Websites"), kDownloadedWebsites});
}

FolderItem GetDefaultFTPWebsiteFolder()
{
    return makeLevels({kProductFolder, QStringLiteral("Orvanta FTP Websites"), kDownloadedWebsites});
}

void loadMeaningLessWords()
{
    s_meaningLessWords << QStringLiteral("Home") << QStringLiteral("Homepage") << QStringLiteral("Click here")
                       << QStringLiteral("Welcome");
}

// Hands out the list itself, not a copy: what one caller changes, later callers see.
QStringList &meaningLessWords()
{
    return s_meaningLessWords;
}

} // namespace myResources
