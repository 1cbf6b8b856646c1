#pragma once

#include "PageEdits.h"
#include "ProgressSheet.h"

#include <platform/FolderItem.h>
#include <ui/htmlviewer/seam/ReportView.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class cMultiPageAnalysis;
class DBAnalyze;
struct cFoundURL;

// A selected row of the page list as the engine sees it.
struct PageRow
{
    platform::FolderItem file;
    qint64 id = -1;
    bool isSiteFolder = false;
    bool isFolder = false;
};

// The top-sites download window of a competitor fetch (keyword research's window, later).
class TopSitesDownload
{
public:
    virtual ~TopSitesDownload() = default;
    virtual bool IsOpen() const = 0; // false once the user closed it
    virtual void SetMaximum(int maximum) = 0;
    virtual void Advance() = 0;
    // Hands the page to the window's downloader, which answers the engine with "CA_Done".
    virtual void Download(const cFoundURL &page) = 0;
    virtual void Close() = 0;
};

// What the engine half of a local analysis window (LocalProject) needs of its window. The window
// (next to come) implements it; tests fake it. Everything is called on the main thread.
class LocalAnalysisWindow
{
public:
    virtual ~LocalAnalysisWindow() = default;

    // Page list (ListWebPage).
    virtual void ClearPageList() = 0;
    // ListWebPage.AddSiteFolder: shows the sheet, starts the walk and its poll, returns at once.
    virtual void StartLoadingSiteFolder(const platform::FolderItem &folder) = 0;
    virtual int SelectedRow() const = 0;   // -1 when none
    virtual int SelectedRowCount() const = 0;
    virtual qint64 SelectedPageId() const = 0; // -1 when none
    virtual QString SelectedRowText() const = 0;
    // The selected rows in list order.
    virtual QList<PageRow> SelectedRows() const = 0;
    virtual void SelectRow(int row) = 0;   // -1: no row selected
    virtual void SetPageListEnabled(bool enabled) = 0;

    // The detail panes as they stand, and the page they were loaded for (-1 for none).
    virtual PageEdits Panes() const = 0;
    // The panes as the loader filled them for that page: what the user's edits are told apart from.
    virtual PageEdits PanesAsLoaded() const { return Panes(); }
    virtual qint64 PanesPageId() const { return SelectedPageId(); }

    // Window.
    virtual void SetTitle(const QString &title) = 0;
    virtual void SetModified(bool modified) = 0; // setWindowModified
    virtual void SetApplyEnabled(bool enabled) = 0;
    virtual void SetApplyAllEnabled(bool enabled) = 0;
    virtual void CloseWindow() = 0;
    virtual std::unique_ptr<ProgressSheet> NewProgressSheet() = 0;
    virtual ReportView &Report() = 0;
    virtual double ScaleFactor() const { return 1.0; }
    // The suggestion strip's selected caption.
    virtual QString SelectedSuggestionCaption() const { return {}; }
    virtual bool OptionKeyDown() const { return false; }

    // The saved-tags dialog of this window (one per project window).
    virtual void ShowSavedTagsDialog() {}
    virtual void CloseSavedTagsDialog() {}

    // Keyword list and search-engine picker.
    virtual int KeywordRowCount() const { return 0; }
    virtual int SelectedKeywordRow() const { return -1; }
    virtual QString KeywordRowText(int row) const { Q_UNUSED(row) return {}; }
    // Adds a row with the text, opens its column 0 for editing, cell tag 0.
    virtual void AddKeywordRowForEditing(const QString &text) { Q_UNUSED(text) }
    virtual void SetKeywordRows(const QStringList &keywords) { Q_UNUSED(keywords) }
    // Forgets the row's competitor statistics, deselects it and selects it again.
    virtual void ReselectKeywordRow(int row) { Q_UNUSED(row) }
    virtual void RedrawResults() {}
    virtual qint64 SelectedEngineId() const { return 0; }
    virtual QString SelectedEngineText() const { return {}; }
    // The keyword list's cache of competitor analyses per row and engine.
    virtual std::shared_ptr<cMultiPageAnalysis> CachedAnalysis(int row, const QString &engineText) const
    {
        Q_UNUSED(row) Q_UNUSED(engineText) return {};
    }
    virtual void CacheAnalysis(int row, const QString &engineText, std::shared_ptr<cMultiPageAnalysis> analysis)
    {
        Q_UNUSED(row) Q_UNUSED(engineText) Q_UNUSED(analysis)
    }
    // The title statistics list, page by page, of the comparison just made or found again.
    virtual void ShowTitleStats(const cMultiPageAnalysis &analysis) { Q_UNUSED(analysis) }

    // Keyword research's windows (later issues).
    virtual void OpenTopResults(qint64 pageId, const QString &keyword) { Q_UNUSED(pageId) Q_UNUSED(keyword) }
    virtual void CloseTopResults() {}
    virtual void OpenScriptUpdater() {}
    virtual std::unique_ptr<TopSitesDownload> NewTopSitesDownload() { return {}; }

    // Site settings and the re-download window (later issues). StartReDownload answers whether a
    // window now runs; it reports back with "Selected Pages Updated".
    virtual void OpenSiteSettings() {}
    virtual bool StartReDownload(const QString &siteURL, const QStringList &urls, const QList<platform::FolderItem> &files)
    {
        Q_UNUSED(siteURL) Q_UNUSED(urls) Q_UNUSED(files) return false;
    }
    virtual void CloseReDownload() {}
    // Before a re-download replaces them with the server's copies: the pages (paths in the site folder) whose files
    // Orvanta changed since they were downloaded. Skip: download only the others (offered when `othersToo`).
    enum class ReplaceAnswer { Replace, SkipChanged, Cancel };
    virtual ReplaceAnswer AskReplaceChangedPages(const QStringList &pages, bool othersToo)
    {
        Q_UNUSED(pages) Q_UNUSED(othersToo) return ReplaceAnswer::Replace;
    }
};
