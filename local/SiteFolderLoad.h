#pragma once

#include "ProgressSheet.h"

#include <foundation/FolderIterator.h>
#include <platform/FolderItem.h>
#include <platform/Timer.h>

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class SiteFolderLoad;

// The walk of a site-folder load: every visible, non-alias file advances the count; web pages, and would-be
// pages whose name is not UTF-8 (for the handler to name as not read), go to the load's page-entry handler
// (on this thread); after the last folder the end step runs here too.
class FILoadFolder final : public FolderIterator
{
public:
    ~FILoadFolder() override;
    SiteFolderLoad *list = nullptr; // cleared by the load's end before the walk is dropped

protected:
    void ProcessFile(const platform::FolderItem &file) override;
    void Finished(bool stopped) override;
};

// The 650 ms poll of a running load, on the main thread.
class cTimerLoading final : public platform::Timer
{
public:
    SiteFolderLoad *List = nullptr;

protected:
    void Action() override;
};

// Loading a site folder: the count, the progress sheet, the walk on a worker and its poll timer. The
// page list (ListWebPage) holds one and forwards its events; the engine can run it on its own.
// Handlers: addPageToDB and doneLoadingFilesStillInThread run on the walk's thread and touch only the
// project database; the others run on the main thread.
class SiteFolderLoad
{
public:
    SiteFolderLoad();
    ~SiteFolderLoad();
    SiteFolderLoad(const SiteFolderLoad &) = delete;
    SiteFolderLoad &operator=(const SiteFolderLoad &) = delete;

    // Starts a load on an idle load: counts, shows the sheet, adds the site row, starts the walk and
    // the poll. The sheet is made by sheetFactory and closed at the load's end.
    void AddSiteFolder(const platform::FolderItem &folder);
    void UpdateLoadingProgress();
    void FinishedLoadingWebsite();
    qint64 mAddPageToDB(const platform::FolderItem &file, bool flag);
    void mCallDoneLoadingFilesStillInThread();
    bool isLoading() const { return LoadingThread != nullptr; }
    // The poll timer of the running load (tests fire it instead of waiting); nil when none runs.
    cTimerLoading *pollTimer() const { return lTMR.get(); }

    std::function<std::unique_ptr<ProgressSheet>()> sheetFactory;
    std::function<qint64(const platform::FolderItem &file, bool flag)> onAddPageToDB;
    std::function<void()> onDoneLoadingFilesStillInThread;
    std::function<void()> onLoadingWebsiteComplete;
    std::function<void(const platform::FolderItem &folder)> onAddSiteRow;
    // The failed load's report is shown by the load; the handler closes the window.
    std::function<void()> onCloseWindow;

    std::unique_ptr<FILoadFolder> LoadingThread;
    std::atomic<int> fileLoadingProgress{0};
    std::atomic<bool> LoadingError{false};
    QString currentLoadingFileName; // written by the walk holding the cooperative lock
    QString ErrorMessage;
    bool isOpening = false;
    int loadingItem = 0;

private:
    std::unique_ptr<cTimerLoading> lTMR;
    std::unique_ptr<ProgressSheet> m_sheet;
};
