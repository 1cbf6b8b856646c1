#include "SiteCodeApplier.h"

#include <analysis/HTMLFileParser.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>

#include <QDir>
#include <QMutexLocker>

#include <cstdio>

namespace {

void console(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

bool FISiteSettingsIterator::underHiddenFolder(const platform::FolderItem &file) const
{
    if (siteRoot.isNull())
        return false;
    const QString root = siteRoot.NativePath();
    const QString path = file.NativePath();
    // A page under the root (every page of the walk) is judged by its path after it.
    const QString relative = path.size() > root.size() && path.startsWith(root)
            && (root.endsWith(QLatin1Char('/')) || path.at(root.size()) == QLatin1Char('/'))
        ? path.mid(root.size() + (root.endsWith(QLatin1Char('/')) ? 0 : 1))
        : QDir(root).relativeFilePath(path);
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        if (parts[i].startsWith(QLatin1Char('.')))
            return true;
    return false;
}

void FISiteSettingsIterator::ProcessFile(const platform::FolderItem &file)
{
    ProcessPage(file);
}

void FISiteSettingsIterator::ProcessPage(const platform::FolderItem &file)
{
    if (!mAnalyze::IsHTMLFile(file) || underHiddenFolder(file))
        return;
    HTMLFileParser page;
    // Read and written from the site folder's descriptor: a page or folder that is (or becomes) a link out of
    // it is refused and named, never written through.
    page.SetSiteFolder(siteRoot);
    if (!page.LoadFile(file)) {
        console(QStringLiteral("Can not open '") + file.NativePath() + QStringLiteral("' to edit header and footer code."));
        QMutexLocker lock(&m_mutex);
        if (page.RefusedOutside()) {
            m_notWritten << file.NativePath();
            m_notWrittenCauses << page.LastError();
        } else if (page.RefusedReplaced()) {
            m_notWritten << file.NativePath();
            m_notWrittenCauses << file.NativePath() + QStringLiteral(" (") + page.LastError() + u')';
        } else {
            m_notRead << file.NativePath();
        }
        return;
    }
    if (file.Name().contains(QStringLiteral("widget"), Qt::CaseInsensitive))
        return;
    // The page before each edit, kept only for an owner that records it (the copies share the bytes
    // until an edit changes them).
    mAnalyze::PageRewrite rewrite;
    if (onPageWritten) {
        rewrite.before = page.Content();
        if (const auto &facts = page.LoadedFileFacts(); facts && facts->path == file.NativePath()) {
            rewrite.beforeModified = facts->modified;
            rewrite.beforeSize = facts->size;
        }
    }
    page.SetHeadCode(sHeaderCode);
    QByteArray headed;
    if (onPageWritten)
        headed = page.Content();
    page.SetFooterCode(sFooterCode);
    if (!page.IsModified()) {
        // It holds both codes already: nothing to write or record (its file date and stored state stay).
        QMutexLocker lock(&m_mutex);
        ++m_unchanged;
        return;
    }
    if (!page.SaveFile()) {
        console(QStringLiteral("Could not save '") + file.NativePath() + QStringLiteral("' to edit header and footer code: ")
                + page.LastErrorCause());
        QMutexLocker lock(&m_mutex);
        m_notWritten << file.NativePath();
        m_notWrittenCauses << (page.RefusedOutside() ? page.LastError()
                                                     : file.NativePath() + QStringLiteral(" (") + page.LastErrorCause() + u')');
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        ++m_written;
    }
    if (onPageWritten) {
        rewrite.edits = {mAnalyze::EditBetween(rewrite.before, headed), mAnalyze::EditBetween(headed, page.Content())};
        if (const QString why = onPageWritten(file, page.Content(), rewrite); !why.isEmpty()) {
            QMutexLocker lock(&m_mutex);
            m_notRecorded << file.NativePath() + QStringLiteral(" (") + why + u')';
        }
    }
}

QStringList FISiteSettingsIterator::NotRead() const
{
    QMutexLocker lock(&m_mutex);
    return m_notRead;
}

QStringList FISiteSettingsIterator::NotWritten() const
{
    QMutexLocker lock(&m_mutex);
    return m_notWritten;
}

QStringList FISiteSettingsIterator::NotWrittenWithCauses() const
{
    QMutexLocker lock(&m_mutex);
    return m_notWrittenCauses;
}

QStringList FISiteSettingsIterator::NotRecorded() const
{
    QMutexLocker lock(&m_mutex);
    return m_notRecorded;
}

int FISiteSettingsIterator::PagesWritten() const
{
    QMutexLocker lock(&m_mutex);
    return m_written;
}

int FISiteSettingsIterator::PagesUnchanged() const
{
    QMutexLocker lock(&m_mutex);
    return m_unchanged;
}

void FISiteSettingsIterator::ClearResults()
{
    QMutexLocker lock(&m_mutex);
    m_notRead.clear();
    m_notWritten.clear();
    m_notWrittenCauses.clear();
    m_notRecorded.clear();
    m_written = 0;
    m_unchanged = 0;
}

SiteCodeApplier::SiteCodeApplier()
{
    m_timer.setMode(platform::Timer::ModeOff);
    m_timer.setPeriod(300);
    m_timer.setMode(platform::Timer::ModeOff);
    m_timer.onAction = [this](platform::Timer &) { Tick(); };
}

SiteCodeApplier::~SiteCodeApplier()
{
    m_timer.setMode(platform::Timer::ModeOff);
    if (isRunning()) {
        m_iterator.StopThread();
        m_iterator.Wait();
    }
}

bool SiteCodeApplier::isRunning() const
{
    return m_iterator.State() != platform::Thread::ThreadState::NotRunning;
}

bool SiteCodeApplier::Start(DBAnalyze &db, const QString &headerCode, const QString &footerCode)
{
    m_startFailure.clear();
    if (isRunning())
        return false;
    // The mark is committed with both codes before the first page changes: a run ended by a logout or a crash
    // is told at the next open. A project that cannot take it gets no run: a kill would leave pages without the
    // code and nothing to tell.
    m_startFailure = db.BeginSiteCodeRun(headerCode, footerCode);
    if (!m_startFailure.isEmpty())
        return false;
    m_maximum = -1;
    if (onProgress)
        onProgress(m_maximum, 0);
    m_timer.setMode(platform::Timer::ModeMultiple);
    m_db = &db;
    platform::FolderItem site = db.GetWebsiteFolder();
    m_sitePin.reset();
    if (!site.isNull())
        m_sitePin.emplace(site.NativePath());
    // The open project's pin judges its folder (a folder replaced since it was loaded is not the project's);
    // without one, the folder found now.
    if (!site.isNull() && site.SitePin() == 0)
        site = site.WithSitePin(m_sitePin->id());
    m_iterator.RemoveAllFolders();
    m_iterator.ClearResults();
    m_iterator.siteRoot = site;
    if (!site.isNull())
        m_iterator.AddFolder(site);
    int files = 0;
    int folders = 0;
    m_iterator.GetFolderCount(files, folders);
    m_maximum = files;
    if (onProgress)
        onProgress(m_maximum, 0);
    m_iterator.sHeaderCode = headerCode;
    m_iterator.sFooterCode = footerCode;
    m_iterator.Start();
    return true;
}

void SiteCodeApplier::Tick()
{
    if (isRunning()) {
        if (onProgress)
            onProgress(m_maximum, m_iterator.fileProgress);
        return;
    }
    m_timer.setMode(platform::Timer::ModeOff);
    m_sitePin.reset();
    // Every page was seen (written, holding the codes, or named below): the run is finished. The owner commits.
    if (m_db != nullptr && !m_iterator.Stopping()) {
        // With no box: a project that cannot take it cannot take the pages' records either, which the owner's
        // commit tells once; the mark left in the file only offers to finish again.
        const bool inhibited = m_db->inHibitMsgBox();
        m_db->setInHibitMsgBox(true);
        m_db->SetSiteCodeRunUnfinished(false);
        m_db->setInHibitMsgBox(inhibited);
    }
    m_db = nullptr;
    if (onProgress)
        onProgress(m_maximum, m_maximum);
    QString status = QStringLiteral("Settings applied");
    const QStringList notRead = m_iterator.NotRead();
    const QStringList notWritten = m_iterator.NotWrittenWithCauses();
    const QStringList notRecorded = m_iterator.NotRecorded();
    if (!notRead.isEmpty() || !notWritten.isEmpty() || !notRecorded.isEmpty()) {
        // Pages that held the code already count as done; a page written but not recorded is written.
        const int written = m_iterator.PagesWritten() + m_iterator.PagesUnchanged();
        status += QStringLiteral(": %1 of %2 pages written").arg(written).arg(written + notRead.size() + notWritten.size());
        if (!notRead.isEmpty())
            status += QStringLiteral("; not read: ") + notRead.join(QStringLiteral(", "));
        if (!notWritten.isEmpty())
            status += QStringLiteral("; not written: ") + notWritten.join(QStringLiteral(", "));
        if (!notRecorded.isEmpty())
            status += QStringLiteral("; written, but the project could not record them: ")
                + notRecorded.join(QStringLiteral(", "));
    }
    if (onFinished)
        onFinished(status);
}
