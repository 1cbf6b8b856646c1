// The page list's events: deferred detail loading, storing the page being left, the keyword-count
// buttons, and the page-entry and end steps of loading the site folder.
#include "WNDAnalysisLocal.h"

#include <db/DBAnalyze.h>

#include <QMetaObject>

void WNDAnalysisLocal::LSTWebPages_SelectPage(const QString &, qint64)
{
    // Only the last of a quick run of selections fills the panes.
    TMRSelection.Reset();
    TMRSelection.setMode(platform::Timer::ModeSingle);
}

void WNDAnalysisLocal::LSTWebPages_MultipleRowsSelected()
{
    TMRSelection.Reset();
    TMRSelection.setMode(platform::Timer::ModeSingle);
}

bool WNDAnalysisLocal::LSTWebPages_LastSelectedRow(int row)
{
    // The panes still show the page being left: its edits are stored before the selection moves.
    const qint64 id = LSTWebPages->GetWebPageId(row);
    if (id > 0 && m_project->UnsavedFiles().contains(id))
        StorePanes(id);
    return false;
}

QString WNDAnalysisLocal::LSTWebPages_GetButtonCaption(int row)
{
    DBAnalyze *db = m_project->Database();
    const qint64 id = LSTWebPages->GetWebPageId(row);
    if (db == nullptr || id <= 0)
        return QStringLiteral("0");
    const QString keywords = db->GetKeywordsForURL(id);
    // A page without keywords shows 0 rather than the 1 that splitting an empty text would give.
    return QString::number(keywords.isEmpty() ? 0 : keywords.split(u',').size());
}

qint64 WNDAnalysisLocal::LSTWebPages_AddPageToDB(const platform::FolderItem &file, bool flag)
{
    return m_project->EnterPage(file, flag);
}

void WNDAnalysisLocal::LSTWebPages_DoneLoadingFilesStillInThread()
{
    m_project->FinishWalk();
    // The load's poll ends it at its next tick, up to 650 ms away; the tick is asked for now instead. It
    // runs once the walk has given up the lock, that is, has ended; a poll dropped meanwhile takes its
    // queued call with it.
    if (platform::Timer *poll = LSTWebPages->Loading().pollTimer())
        QMetaObject::invokeMethod(poll, [poll] { poll->fire(); }, Qt::QueuedConnection);
}

void WNDAnalysisLocal::LSTWebPages_LoadingWebsiteComplete()
{
    if (LSTWebPages->ListCount() > 0) {
        LSTWebPages->setListIndex(0);
        LSTWebPages->setExpanded(0, true);
        // The 250 ms wait lets a user's quick run of clicks settle; this selection is the load's own, so
        // the site report is built at once.
        if (TMRSelection.isCounting())
            TMRSelection.fire();
    }
    LSTWebPages->setEnabled(true);
    m_project->TellFilesNotRead();
    if (!isVisible()) // closed while the box waited
        return;
    DBAnalyze *db = m_project->Database();
    if (db != nullptr && db->ourWebsiteHasOutSideModifiedFiles())
        ShowSavedTagsDialog();
    emit siteLoaded();
}

void WNDAnalysisLocal::LSTWebPages_DroppedOnRow(int, platform::DragItem &)
{
}
