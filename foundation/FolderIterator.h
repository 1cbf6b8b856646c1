#pragma once

#include <platform/FolderItem.h>
#include <platform/Thread.h>

#include <QList>
#include <QString>

#include <atomic>

// The folder-walking thread: walks the queued folder trees breadth first, folder by folder in the order
// they were queued and found, and raises ProcessFile for every visible file that is not an alias. A
// subclass handles the events it needs (the site-folder loader, the site-settings applier).
//
// The events are raised on the walking thread, so their handlers must not touch widgets; they set fields
// and counters that a timer on the main thread polls (fileProgress, Done). The owner queues folders and
// starts the thread holding the cooperative lock; StopThread may be called from any thread.
class FolderIterator : public platform::Thread
{
public:
    FolderIterator() = default;
    ~FolderIterator() override;

    // Appends a folder to the queue; nothing is checked about it.
    void AddFolder(const platform::FolderItem &folder);
    void RemoveAllFolders();
    // Asks the walk to end at its next check (before the next folder or entry).
    void StopThread();
    bool Stopping() const { return Stop; }
    // Adds the counts of visible files and visible folders under each queued folder (through the whole
    // tree) to the two arguments, which the caller sets to 0 first. Runs on the caller's thread.
    void GetFolderCount(int &files, int &folders);

    QList<platform::FolderItem> myFolders; // folders still to walk; those left after a stop stay queued
    QString ExtensionsList;                // for the owner's use; the walk does not read it
    int fileProgress = 0;                  // files reported by ProcessFile in the current run
    bool Done = false;                     // a walk ran to its end, stopped or not

protected:
    // The run: resets fileProgress and walks.
    void Run() override;
    // The overridable walk entry (the design's ProcessFolder operation, renamed apart from the event of
    // that name); by default the walk below.
    virtual void ProcessAllFolders();
    // The walk itself.
    void ProcessFolderWin();
    // The user's cancel keystroke. Linux desktops have no system-wide one: windows offer a Cancel button
    // that calls StopThread, so this says false unless a subclass knows better.
    virtual bool UserCancelled() { return false; }

    // Events. Started is the design's Start event, named apart from Thread::Start.
    virtual void ProcessFile(const platform::FolderItem &file) { Q_UNUSED(file) }
    virtual void UpdateProgressBarMax(int entries) { Q_UNUSED(entries) }
    virtual void Finished(bool stopped) { Q_UNUSED(stopped) }
    virtual void ShowProgressWindow() {}
    virtual void Started() {}
    virtual void Cancelled() {}
    virtual void ProcessFolder(const platform::FolderItem &folder) { Q_UNUSED(folder) }

    std::atomic<bool> Stop{false}; // a stop was requested or the user cancelled

private:
    bool checkStop();
};
