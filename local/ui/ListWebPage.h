#pragma once

#include "cPageItem.h"

#include <local/SiteFolderLoad.h>
#include <platform/ui/Picture.h>
#include <ui/MegaListbox.h>

#include <functional>

// The local analysis window's page list: a one-column tree whose first row is the site folder, with
// folders and web pages below as the user expands folder rows. Each row's cell tag of column 0 is its
// cPageItem, its row tag the depth. Loading the site folder is its SiteFolderLoad.
class ListWebPage : public MegaListbox
{
    Q_OBJECT

public:
    explicit ListWebPage(QWidget *parent = nullptr);
    ~ListWebPage() override;

    // Row queries: -1, nil or false for a row out of range.
    qint64 GetWebPageId(int row) const;
    qint64 GetSelectedWebPageId() const;
    platform::FolderItem GetFolderItemForRow(int row) const;
    bool isSiteFolder(int row) const;
    cPageItem GetPageItem(int row) const; // the row must exist
    qint32 fileType(int row) const;        // the row must exist

    void AddFolder(const platform::FolderItem &folder, int depth);
    bool AddFile(const platform::FolderItem &file, int depth);
    void SelectPageById(qint64 id);
    void AddSiteFolder(const platform::FolderItem &folder);

    SiteFolderLoad &Loading() { return m_load; }
    bool LoadingError() const { return m_load.LoadingError; }
    float scaleFactor = 1.0f;

    // Events.
    std::function<void(const QString &text, qint64 id)> onSelectPage;
    std::function<void()> onOpenList;
    std::function<qint64(const platform::FolderItem &file, bool flag)> onAddPageToDB;
    std::function<void()> onLoadingWebsiteComplete;
    std::function<void()> onDoneLoadingFilesStillInThread;
    std::function<void()> onMultipleRowsSelected;
    // The sheet a load shows (WNDLoadingProgress over the list's window by default).
    std::function<std::unique_ptr<ProgressSheet>()> sheetFactory;

protected:
    void Open() override;
    void SelectionChanged(int row) override;
    void PreBackGroundPaint(platform::Graphics &g, int row, int column) override;
    bool CellBackgroundPaint(platform::Graphics &g, int row, int column) override;
    bool CellTextPaint(platform::Graphics &g, int row, int column, int x, int y) override;
    void ExpandRow(int row) override;

private:
    void loadIcons();
    void drawIcon(platform::Graphics &g, int row, int x);

    SiteFolderLoad m_load;
    platform::Picture iconSite;
    platform::Picture iconFolder;
    platform::Picture iconFile;
    bool m_iconsLoaded = false;
};
