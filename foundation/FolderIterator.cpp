#include "FolderIterator.h"

#include <platform/DirectorySize.h>

namespace {

// Walks that grow past this many steps (one per folder taken, one per entry looked at) ask once for
// a progress window.
constexpr int kProgressWindowSteps = 200;

} // namespace

FolderIterator::~FolderIterator()
{
    // The run reads this object's queue and counters: it must be over before they go.
    KillAndWait();
}

void FolderIterator::AddFolder(const platform::FolderItem &folder)
{
    myFolders.append(folder);
}

void FolderIterator::RemoveAllFolders()
{
    myFolders.clear();
}

void FolderIterator::StopThread()
{
    Stop = true;
}

void FolderIterator::GetFolderCount(int &files, int &folders)
{
    const QList<platform::FolderItem> queued = myFolders; // a yield may let the walk change the queue
    for (const platform::FolderItem &folder : queued) {
        platform::DirectorySize size;
        if (size.Update(folder, true, 1000)) {
            files += static_cast<int>(size.VisibleFilesCount());
            folders += static_cast<int>(size.VisibleFolderCount());
        }
        YieldToNext();
    }
}

void FolderIterator::Run()
{
    fileProgress = 0;
    ProcessAllFolders();
}

void FolderIterator::ProcessAllFolders()
{
    ProcessFolderWin();
}

bool FolderIterator::checkStop()
{
    if (UserCancelled())
        Stop = true;
    if (!Stop)
        return false;
    Cancelled();
    return true;
}

void FolderIterator::ProcessFolderWin()
{
    Stop = false;
    Done = false;
    Started();
    if (myFolders.isEmpty())
        return;

    int steps = 0;
    bool progressWindowRequested = false;
    while (!myFolders.isEmpty()) {
        ++steps;
        if (checkStop())
            break;

        const platform::FolderItem folder = myFolders.first();
        ProcessFolder(folder);
        const int entries = folder.Count();
        UpdateProgressBarMax(entries);
        if (!myFolders.isEmpty()) // a handler may have emptied the queue
            myFolders.removeFirst();

        if (entries > 0) {
            for (int index = 1; index <= entries; ++index) {
                ++steps;
                // A stop among the entries leaves this folder; the folder loop then sees it again.
                if (checkStop())
                    break;
                // The listing knows each entry's type, so no entry costs a stat of its own.
                switch (folder.ItemKind(index)) {
                case platform::FolderItem::Kind::Folder:
                    myFolders.append(folder.Item(index)); // hidden folders too
                    break;
                case platform::FolderItem::Kind::File:
                    if (!folder.ItemName(index).startsWith(QLatin1Char('.'))) {
                        ++fileProgress;
                        ProcessFile(folder.Item(index));
                    }
                    break;
                default: // aliases are neither followed nor reported
                    break;
                }
                YieldToNext();
            }
            if (!progressWindowRequested && steps > kProgressWindowSteps) {
                ShowProgressWindow();
                progressWindowRequested = true;
            }
        }
        YieldToNext();
    }
    Finished(Stop);
    Done = true;
}
