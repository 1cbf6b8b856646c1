/*
 * Loads a site folder with a worker thread that walks the files and a main-thread timer that polls
 * it. The walk writes its count, current file name and error flag into the SiteFolderLoad, and the
 * timer either shows them on the sheet or, once the thread has stopped, ends the load. Walk and
 * timer each hold a plain pointer back to the load, which must be cleared before the load goes
 * away.
 */
#include "SiteFolderLoad.h"

#include <analysis/mAnalyze.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/DirectorySize.h>
#include <QString>

FILoadFolder::~FILoadFolder()
{
    // The thread has to stop while this class still exists, because its run calls the overrides
    // below.
    KillAndWait();
}

void FILoadFolder::ProcessFile(const platform::FolderItem &file)
{
    if (!list)
        return;
    // Counted before the page test, since the sheet's maximum counts files of every kind.
    ++list->fileLoadingProgress;
    list->currentLoadingFileName = file.Name();
    // A would-be page whose name is not UTF-8 goes to the page-entry step too, which names it as not read.
    if ((mAnalyze::IsHTMLFile(file) || mAnalyze::IsPageWithUndecodableName(file)) && list->mAddPageToDB(file, true) == -1) {
        list->LoadingError = true;
        Kill(); // from the run itself: ends here, Finished is not raised
    }
}

void FILoadFolder::Finished(bool)
{
    if (!list)
        return;
    list->fileLoadingProgress = -1;
    list->currentLoadingFileName = QStringLiteral("Cleaning database...");
    // The thread still counts as running during this call, so the completion handler comes only
    // after it.
    list->mCallDoneLoadingFilesStillInThread();
}

void cTimerLoading::Action()
{
    if (!List || !List->LoadingThread)
        return;
    // Either call can destroy this timer, so no member may be touched afterwards.
    if (List->LoadingThread->State() == platform::Thread::ThreadState::NotRunning)
        List->FinishedLoadingWebsite();
    else
        List->UpdateLoadingProgress();
}

SiteFolderLoad::SiteFolderLoad() = default;

SiteFolderLoad::~SiteFolderLoad()
{
    if (LoadingThread) {
        // Stopped first, so the worker cannot lose list between its check and its use.
        LoadingThread->KillAndWait();
        LoadingThread->list = nullptr;
    }
    if (lTMR)
        lTMR->List = nullptr;
}

void SiteFolderLoad::AddSiteFolder(const platform::FolderItem &folder)
{
    LoadingError = false;
    isOpening = true;
    m_sheet = sheetFactory ? sheetFactory() : nullptr;
    if (m_sheet) {
        m_sheet->ShowMe(QStringLiteral("Loading Website"), QStringLiteral("Your website files are loading..."),
                        QStringLiteral("Your website files are loading and being analyzed. This may take a few minutes."));
        m_sheet->setMaximum(-1);
    }
    platform::DirectorySize size;
    ErrorMessage.clear();
    // On failure no site row, thread or timer exists yet, and no handler is called.
    if (!size.Update(folder, true, 10000)) {
        if (m_sheet)
            m_sheet->Close();
        m_sheet.reset();
        platform::Desktop::Beep();
        platform::Dialogs::messageBox(QStringLiteral("Unable to calculate size of local folder."));
        isOpening = false;
        return;
    }
    fileLoadingProgress = 0;
    if (m_sheet)
        m_sheet->setMaximum(static_cast<int>(size.VisibleFilesCount()));
    if (onAddSiteRow)
        onAddSiteRow(folder);
    LoadingThread = std::make_unique<FILoadFolder>();
    LoadingThread->list = this;
    LoadingThread->AddFolder(folder);
    loadingItem = 0;
    lTMR = std::make_unique<cTimerLoading>();
    // Kept off until the thread has started: a tick before that would find it not running and end
    // the load.
    lTMR->setMode(platform::Timer::ModeOff);
    lTMR->setPeriod(650);
    lTMR->List = this;
    LoadingThread->SetPriority(10);
    LoadingThread->Start();
    lTMR->setMode(platform::Timer::ModeMultiple);
    isOpening = false;
}

void SiteFolderLoad::UpdateLoadingProgress()
{
    // A cancel takes the ordinary end path, so without an error the completion handler runs too.
    if (m_sheet && m_sheet->doCancel()) {
        FinishedLoadingWebsite();
        return;
    }
    if (!m_sheet)
        return;
    const int progress = fileLoadingProgress;
    m_sheet->setValue(progress);
    m_sheet->setItemText(currentLoadingFileName);
    m_sheet->setProgressText(QString::number(progress) + u'/' + QString::number(m_sheet->maximum()));
}

void SiteFolderLoad::FinishedLoadingWebsite()
{
    if (LoadingThread) {
        // Killed where it last yielded; waiting keeps its OS thread from outliving the object.
        LoadingThread->KillAndWait();
        LoadingThread->list = nullptr;
        LoadingThread.reset();
    }
    if (lTMR) {
        lTMR->List = nullptr;
        lTMR->setMode(platform::Timer::ModeOff);
        lTMR.reset();
    }
    if (m_sheet)
        m_sheet->Close();
    m_sheet.reset();
    // Thread, timer and sheet are gone by now, so isLoading() is already false inside the
    // handlers.
    if (LoadingError) {
        platform::Dialogs::messageBox(QStringLiteral("Your website could not be loaded because an error ocurred."),
                                      ErrorMessage, platform::Dialogs::Icon::Stop);
        if (onCloseWindow)
            onCloseWindow();
    } else if (onLoadingWebsiteComplete) {
        onLoadingWebsiteComplete();
    }
}

qint64 SiteFolderLoad::mAddPageToDB(const platform::FolderItem &file, bool flag)
{
    // Without a handler the result is 0; only -1 stops the walk.
    return onAddPageToDB ? onAddPageToDB(file, flag) : 0;
}

void SiteFolderLoad::mCallDoneLoadingFilesStillInThread()
{
    if (onDoneLoadingFilesStillInThread)
        onDoneLoadingFilesStillInThread();
}
