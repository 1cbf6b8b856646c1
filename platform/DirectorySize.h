#pragma once

#include "FolderItem.h"

#include <QString>
#include <QtGlobal>

namespace platform {

// Counts the files and folders of a folder tree, as the folder-size facility the design relies on does
// (its byte count is left out: nothing reads it, and it would cost a stat per file). Counting follows the folder walk's rules so that a progress bar's maximum matches what a walk
// reports: symbolic links are neither counted nor followed; hidden folders are descended into, and a
// visible file inside one counts as visible. Hidden means a name starting with ".".
class DirectorySize final
{
public:
    // Counts the tree under `folder` (only its own entries when not recursive), replacing earlier counts.
    // False, with ErrorMessage() set, when the folder cannot be read; a subfolder that cannot be read is
    // passed over. `ticks` is accepted for the callers that pass it: the count does not yield.
    bool Update(const FolderItem &folder, bool recursive, int ticks = 0);

    qint64 FilesCount() const { return m_files; }
    qint64 FolderCount() const { return m_folders; }
    qint64 VisibleFilesCount() const { return m_visibleFiles; }
    qint64 VisibleFolderCount() const { return m_visibleFolders; }

    QString ErrorMessage() const { return m_errorMessage; }
    void SetErrorMessage(const QString &message) { m_errorMessage = message; }

private:
    void countFolder(int folderFd, bool recursive);

    qint64 m_files = 0;
    qint64 m_folders = 0;
    qint64 m_visibleFiles = 0;
    qint64 m_visibleFolders = 0;
    QString m_errorMessage;
};

} // namespace platform
