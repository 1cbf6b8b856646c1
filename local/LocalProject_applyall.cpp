// Apply to all pages: a worker hands the pages over one by one, a timer polls, the sheet shows it.
#include "LocalProject.h"

#include <foundation/messagenames.h>
#include <platform/Dialogs.h>
#include <platform/SafeFile.h>

#include <QUrl>

#include <algorithm>
#include <cstdio>

cThreadApplyAll::~cThreadApplyAll()
{
    KillAndWait();
}

void cThreadApplyAll::Run()
{
    for (qsizetype i = 0; i < urlids.size(); ++i) {
        if (!caller) {
            std::fprintf(stderr, "Caller is nil when running Apply All. Shouldn't happen.\n");
            return;
        }
        const platform::FolderItem file = platform::FolderItem::fromURLPath(urls.value(i));
        caller->SendMessage(QString(MessageNames::kUpdateFile), QVariant::fromValue(UpdateFileRequest{file, urlids[i]}));
        YieldToNext();
    }
}

void cTimerThreadUpdater::Action()
{
    if (caller)
        caller->SendMessage(QString(MessageNames::kCheckStatus), QString());
}

void LocalProject::ApplyAllChanges(bool all, std::optional<int> selectedRow)
{
    if (!cDB)
        return;
    m_rowAfterRun = selectedRow.value_or(m_window.SelectedRow());
    // The selected page's panes are stored when it leaves the list; a run would otherwise miss a page
    // edited for the first time (it has no saved values yet).
    // Into the page the panes show, which need not be the selected one yet (the loader waits 250 ms).
    const qint64 shown = m_window.PanesPageId();
    if (shown > 0 && m_unsavedFiles.contains(shown))
        UpdateDatabaseforURL(shown, m_window.Panes(), m_window.PanesAsLoaded());
    QList<qint64> ids;
    QStringList urls;
    if (all)
        urls = cDB->GetAllURLs(ids);
    else
        cDB->GetFilesWithStoredTags(ids, urls);
    // A page keeps its stored values once they are written: without all, only the pages whose stored
    // values the file does not hold yet are taken, so a run after a run has nothing to apply.
    if (!planRun(ids, urls, !all)) {
        shouldClose = false;
        selectRowAfterRun();
        return;
    }
    m_runTotal = static_cast<int>(ids.size());
    m_runWritten.clear();
    m_runUnrecorded.clear();
    m_runFailed.clear();
    if (ids.isEmpty()) {
        CloseApplyAllProgressWindow();
        return;
    }
    // The selected page and its panes stay in view while the pages are written and the result is told;
    // they are loaded anew afterwards (selectRowAfterRun).
    fileUpdateingProgress = 0;
    windowLoadingWindow = m_window.NewProgressSheet();
    if (windowLoadingWindow) {
        windowLoadingWindow->ShowMe(QStringLiteral("Applying SEO Changes"), QStringLiteral("Your changes are being applied."),
                                    QStringLiteral("Your website files are being updated. This may take a few minutes."));
        windowLoadingWindow->setMaximum(m_runTotal);
    }
    cTMRUpdater = std::make_unique<cTimerThreadUpdater>();
    cTMRUpdater->setMode(platform::Timer::ModeOff);
    cTMRUpdater->caller = this;
    cTMRUpdater->setPeriod(500);
    thrdApplyAll = std::make_unique<cThreadApplyAll>();
    thrdApplyAll->SetPriority(10);
    thrdApplyAll->urls = urls;
    thrdApplyAll->caller = this;
    thrdApplyAll->urlids = ids;
    cTMRUpdater->setMode(platform::Timer::ModeMultiple);
    thrdApplyAll->Start();
}

QString LocalProject::pagePath(qint64 urlid) const
{
    QString path = cDB ? cDB->GetPathForURLid(urlid) : QString();
    const QString site = cDB ? cDB->SiteFolderURL() : QString();
    if (!site.isEmpty() && path.startsWith(site))
        path = path.mid(site.size());
    return path.isEmpty() ? QString::number(urlid) : QUrl::fromPercentEncoding(path.toUtf8());
}

bool LocalProject::planRun(QList<qint64> &ids, QStringList &urls, bool onlyChanging)
{
    // The worker cannot ask: the pages whose edited elements were changed in the file too are
    // asked about once, before anything is written. A page that changes again meanwhile is not
    // overwritten (the run lists it as not written).
    m_runOverwrites.clear();
    QStringList lines;
    QList<qint64> takenIds;
    QStringList takenUrls;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const HTMLFileParser::StoredTagPlan plan = PendingPlan(platform::FolderItem::fromURLPath(urls.value(i)), ids.at(i));
        // A page that could not be planned is taken: the run names why it was not written.
        if (onlyChanging && plan.planned && !plan.changes)
            continue;
        takenIds << ids.at(i);
        takenUrls << urls.value(i);
        if (plan.conflicts.isEmpty())
            continue;
        m_runOverwrites.insert(ids.at(i), plan.conflicts);
        lines << pagePath(ids.at(i)) + QStringLiteral(": ") + plan.conflicts.join(QStringLiteral(", "));
    }
    ids = std::move(takenIds);
    urls = std::move(takenUrls);
    if (lines.isEmpty())
        return true;
    constexpr int kNamed = 20;
    QString explanation = QStringLiteral("You changed these elements in Orvanta, and they were also changed in the files "
                                         "since they were loaded. Applying puts your text over the files' text.\n\n")
        + lines.mid(0, kNamed).join(u'\n');
    if (lines.size() > kNamed)
        explanation += QStringLiteral("\nand %1 more").arg(lines.size() - kNamed);
    const bool overwrite = platform::Dialogs::messageBox(QStringLiteral("Some web pages were changed outside Orvanta."),
                                                         explanation, platform::Dialogs::Icon::Caution,
                                                         QStringLiteral("Overwrite"), QStringLiteral("Cancel"))
        == platform::Dialogs::Button::Action;
    if (!overwrite)
        m_runOverwrites.clear();
    return overwrite;
}

bool LocalProject::updateFileMessage(const QVariant &value)
{
    const auto request = value.value<UpdateFileRequest>();
    const QStringList agreed = m_runOverwrites.value(request.urlid);
    const bool written = UpdateFile(request.file, request.urlid, [&](const platform::FolderItem &, const QStringList &elements) {
        return std::all_of(elements.begin(), elements.end(), [&](const QString &e) { return agreed.contains(e); });
    });
    // Counted once the write has returned, so the run cannot end while a page is being written.
    ++fileUpdateingProgress;
    const QString page = pagePath(request.urlid);
    // The page named once: the writer's message begins by naming the file too.
    const QString cause = request.file.isNull() ? UpdateFileError
                                                : platform::writeFailureCause(request.file.NativePath(), UpdateFileError);
    const QString line = cause.isEmpty() ? page : page + QStringLiteral(": ") + cause;
    if (written)
        m_runWritten.append(request.urlid);
    else if (UpdateFileWritten)
        m_runUnrecorded.append(line);
    else
        m_runFailed.append(line);
    return written;
}

void LocalProject::checkStatus()
{
    if (!windowLoadingWindow)
        return;
    if (windowLoadingWindow->doCancel()) {
        CloseApplyAllProgressWindow();
        return;
    }
    windowLoadingWindow->setValue(fileUpdateingProgress);
    windowLoadingWindow->setProgressText(QString::number(fileUpdateingProgress) + u'/'
                                         + QString::number(windowLoadingWindow->maximum()));
    if (fileUpdateingProgress >= windowLoadingWindow->maximum()) {
        // Every page was handed over and written; the worker has only its last yield left.
        if (thrdApplyAll)
            thrdApplyAll->Wait();
        CloseApplyAllProgressWindow();
    }
}

void LocalProject::CloseApplyAllProgressWindow()
{
    const bool cancelled = windowLoadingWindow && windowLoadingWindow->doCancel();
    if (cTMRUpdater) {
        cTMRUpdater->setMode(platform::Timer::ModeOff);
        cTMRUpdater->caller = nullptr;
        cTMRUpdater.reset();
    }
    if (thrdApplyAll) {
        // The worker tests its caller before each page: the page being written is finished first.
        thrdApplyAll->caller = nullptr;
        thrdApplyAll->Wait();
        thrdApplyAll.reset();
    }
    // The records of the pages written reach the file before anything is told: a failed commit turns
    // them into pages written but not recorded.
    if (cDB && !m_runWritten.isEmpty()) {
        const bool inhibited = cDB->inHibitMsgBox();
        cDB->setInHibitMsgBox(true);
        const bool committed = cDB->CommitDB();
        cDB->setInHibitMsgBox(inhibited);
        if (!committed) {
            const QString cause = cDB->LastFailureMessage();
            for (qint64 id : std::as_const(m_runWritten))
                m_runUnrecorded.append(cause.isEmpty() ? pagePath(id) : pagePath(id) + QStringLiteral(": ") + cause);
            m_runWritten.clear();
        }
    }
    const int written = static_cast<int>(m_runWritten.size() + m_runUnrecorded.size());
    const bool complete = !cancelled && m_runFailed.isEmpty() && m_runUnrecorded.isEmpty() && written == m_runTotal;
    if (complete) {
        SetSaved(true, -1);
    } else {
        for (qint64 id : std::as_const(m_runWritten))
            m_unsavedFiles.removeAll(id);
        if (m_unsavedFiles.isEmpty())
            SetSaved(true, -1);
    }
    fileUpdateingProgress = 0;
    if (windowLoadingWindow) {
        windowLoadingWindow->Close();
        windowLoadingWindow.reset();
    }
    // The advice under the box judges the page in view as the run wrote it, as after Apply.
    const qint64 shown = m_window.SelectedPageId();
    if (!shouldClose && shown > 0 && shown == m_window.PanesPageId() && m_runWritten.contains(shown)) {
        const int keyword = m_window.SelectedKeywordRow();
        AnalyzePage(m_window.SelectedRowText(), keyword >= 0 ? m_window.KeywordRowText(keyword) : QString(), shown);
    }
    if (complete && m_runTotal == 0) {
        platform::Dialogs::messageBox(QStringLiteral("There are no changes to apply."),
                                      QStringLiteral("None of your web pages has SEO changes that are not applied yet."),
                                      platform::Dialogs::Icon::Note);
    } else if (complete) {
        platform::Dialogs::messageBox(QStringLiteral("All of your web pages have been updated."),
                                      QStringLiteral("Your SEO details have been applied to your web pages. They are now "
                                                     "ready for publishing."));
    } else {
        QString explanation = QStringLiteral("%1 of %2 web pages were written.").arg(written).arg(m_runTotal);
        if (cancelled)
            explanation += QStringLiteral(" The update was cancelled.");
        const auto list = [&explanation](const QString &heading, const QStringList &lines) {
            if (lines.isEmpty())
                return;
            constexpr int kNamed = 20;
            explanation += QStringLiteral("\n\n") + heading + u'\n' + lines.mid(0, kNamed).join(u'\n');
            if (lines.size() > kNamed)
                explanation += QStringLiteral("\nand %1 more").arg(lines.size() - kNamed);
        };
        list(QStringLiteral("These pages could not be written:"), m_runFailed);
        list(QStringLiteral("These pages were written, but the project could not record them:"), m_runUnrecorded);
        // Every page written, only the project's record of some behind: the pages say what they should.
        const bool allWritten = !cancelled && m_runFailed.isEmpty() && written == m_runTotal;
        platform::Dialogs::messageBox(allWritten ? QStringLiteral("All of your web pages were written, but the project could "
                                                                  "not record some of them.")
                                                 : QStringLiteral("Not all of your web pages have been updated."),
                                      explanation, platform::Dialogs::Icon::Caution);
    }
    m_runWritten.clear();
    m_runUnrecorded.clear();
    m_runFailed.clear();
    m_runTotal = 0;
    if (shouldClose)
        m_window.CloseWindow();
    else
        selectRowAfterRun();
}

void LocalProject::selectRowAfterRun()
{
    // Selected again, the row's panes are loaded anew: the written page's values and its new rows.
    const int row = std::exchange(m_rowAfterRun, -1);
    if (row < 0)
        return;
    if (m_window.SelectedRow() == row)
        m_window.SelectRow(-1);
    m_window.SelectRow(row);
}
