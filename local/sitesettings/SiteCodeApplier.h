#pragma once

#include <analysis/mAnalyze.h>
#include <foundation/FolderIterator.h>
#include <platform/FolderItem.h>
#include <platform/SiteFolder.h>
#include <platform/Timer.h>

#include <QMutex>
#include <QStringList>

#include <functional>
#include <optional>

class DBAnalyze;

// The walk that puts the site-wide head and footer code into every web page under the queued folders.
// Runs on its own thread; it touches no control and reads only its own copies of the two codes.
class FISiteSettingsIterator : public FolderIterator
{
public:
    QString sHeaderCode;
    QString sFooterCode;
    // The site folder the walk starts from: pages under a hidden folder of it (.git, .svn) are left alone.
    platform::FolderItem siteRoot;
    // Called on the walk's thread for each page written, with its new bytes and what they were before
    // the two edits (the owner records them as an apply does: body, file date, not modified outside).
    // Answers empty when the page was recorded, else why the project could not record it.
    std::function<QString(const platform::FolderItem &page, const QByteArray &content, const mAnalyze::PageRewrite &rewrite)>
        onPageWritten;

    // Pages the walk could not read or write, by absolute path; safe to read once the walk has ended.
    QStringList NotRead() const;
    QStringList NotWritten() const;
    // "path (cause)" of each page not written, in NotWritten's order; "path is a link to a file outside the site
    // folder" for a page refused; a page of a site folder replaced since the run began is not written either.
    QStringList NotWrittenWithCauses() const;
    // "path (cause)" of pages written that the project could not record; they count as written.
    QStringList NotRecorded() const;
    int PagesWritten() const;
    // Pages that held both codes already: neither written nor handed to onPageWritten.
    int PagesUnchanged() const;
    void ClearResults();
    // One file of the walk (the walk's ProcessFile).
    void ProcessPage(const platform::FolderItem &file);

protected:
    void ProcessFile(const platform::FolderItem &file) override;

private:
    bool underHiddenFolder(const platform::FolderItem &file) const;

    mutable QMutex m_mutex;
    QStringList m_notRead;
    QStringList m_notWritten;
    QStringList m_notWrittenCauses;
    QStringList m_notRecorded;
    int m_written = 0;
    int m_unchanged = 0;
};

// The "Apply to Entire Site" run of the site-settings window, without its widgets: it stores both codes in
// the project, counts and walks the site folder, polls the walk every 300 ms and says when it has ended.
class SiteCodeApplier
{
public:
    SiteCodeApplier();
    ~SiteCodeApplier();
    SiteCodeApplier(const SiteCodeApplier &) = delete;
    SiteCodeApplier &operator=(const SiteCodeApplier &) = delete;

    // False (and nothing started) while a walk runs: the window refuses a second apply meanwhile. The
    // project is marked as holding an unfinished run, committed with both codes before the walk begins, so a
    // kill keeps it; a walk that runs to its end clears the mark, one stopped keeps it. False as well, with
    // StartFailure saying why, when the project could not take the mark: then no page is touched.
    bool Start(DBAnalyze &db, const QString &headerCode, const QString &footerCode);
    // Why the last Start began no walk although none ran (the project's file full or read-only); else empty.
    QString StartFailure() const { return m_startFailure; }
    bool isRunning() const;

    // The bar: its maximum (-1 until counted) and its value.
    std::function<void(int maximum, int value)> onProgress;
    // The walk has ended: "Settings applied", followed by the pages not read, not written or not recorded
    // when there were any.
    std::function<void(const QString &status)> onFinished;

    FISiteSettingsIterator &iterator() { return m_iterator; }
    platform::Timer &timer() { return m_timer; }
    // One poll of the walk, as the timer's tick does.
    void Tick();

private:
    FISiteSettingsIterator m_iterator;
    platform::Timer m_timer;
    int m_maximum = -1;
    DBAnalyze *m_db = nullptr; // the project of the running walk; the owner keeps it alive until the end
    QString m_startFailure;
    // The site folder found when the run began: a folder swapped in at its path meanwhile is never written.
    std::optional<platform::SiteFolderPin> m_sitePin;
};
