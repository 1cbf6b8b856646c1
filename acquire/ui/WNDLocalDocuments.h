#pragma once

#include "SiteDownloadPane.h"

#include <foundation/messenger.h>
#include <platform/FolderItem.h>
#include <platform/ui/Picture.h>
#include <ui/WindowMenuWindow.h>

#include <QPointer>

#include <functional>
#include <memory>

class LinkText;
class MegaListbox;
class QPushButton;
class QStackedWidget;
class cAppIcon;
class cBeginButton;
class cListButton;
class WNDAnalysisLocal;
namespace platform {
class Graphics;
class Label;
class TextField;
}

// "On Page Optimization Projects": the one window listing the local-site projects of "Local Projects"
// beside three start tiles, and the new-project wizard on the pages those tiles lead to. One instance,
// reached through instance() and shown with ShowME; closing destroys it, so the next one lists the
// folder afresh. Controls are public pointers named as in the design; handlers are public so that tests
// can raise them as the controls do.
class WNDLocalDocuments final : public WindowMenuWindow, public messenger
{
    Q_OBJECT

public:
    static constexpr int kContentWidth = 780;
    static constexpr int kContentHeight = 520;

    // The window, made hidden (its list filled) when none exists.
    static WNDLocalDocuments *instance();
    // The window while it exists; null when none.
    static WNDLocalDocuments *existing();

    // Makes the panes of the two download pages; without one its tile stays disabled.
    using PaneFactory = std::function<std::unique_ptr<SiteDownloadPane>(QWidget *page)>;
    static void setPaneFactories(PaneFactory crawl, PaneFactory ftp);
    // The FTP page's alone, leaving the crawl's as it is.
    static void setFtpPaneFactory(PaneFactory ftp);
    // The crawl pane's factory alone; the FTP pane's stays as it is.
    static void setCrawlPaneFactory(PaneFactory crawl);

    ~WNDLocalDocuments() override;

    // Shows the window; the caller is accepted and not kept.
    void ShowME(messenger *caller);
    bool SendMessage(const QString &name, const QVariant &value) override;
    void LoadProjects();
    int contentTop() const { return m_contentTop; }

    // The site folder the wizard chose or a download delivered.
    platform::FolderItem localSiteFolder;
    // The new project's file name (before ".orvp") when not its domain's: a numbered download folder's.
    QString localProjectFileName;

    // ----- controls -----
    cAppIcon *cAppIcon1 = nullptr;
    platform::Label *Label5 = nullptr;
    platform::Label *Label1 = nullptr;
    QStackedWidget *PagePanel1 = nullptr;
    MegaListbox *LSTProjects = nullptr;
    platform::Label *Label12 = nullptr;
    LinkText *LBLPath = nullptr;
    cBeginButton *cBeginButton1 = nullptr;
    cBeginButton *cBeginButton2 = nullptr;
    cBeginButton *cBeginButton3 = nullptr;
    platform::Label *Label6 = nullptr;
    platform::TextField *txtDomain = nullptr;
    platform::Label *Label7 = nullptr;
    QWidget *Separator2 = nullptr;
    platform::Label *Label8 = nullptr;
    QPushButton *PushButton3 = nullptr;
    platform::Label *txtPath = nullptr;
    SiteDownloadPane *ccDownloadURL1 = nullptr; // null without a crawl pane
    SiteDownloadPane *ccFTPDownload1 = nullptr; // null without an FTP pane
    QPushButton *PBNext = nullptr;

    // ----- the project list -----
    void LSTProjects_Open();
    void LSTProjects_Change();
    void LSTProjects_DoubleClick(int row);
    void LSTProjects_CellAction(int row, int column);
    bool LSTProjects_KeyDown(const QString &key);
    void LSTProjects_ListButtonAction(cListButton &button, int row);
    bool LSTProjects_CellTextPaint(platform::Graphics &g, int row, int column, int x, int y);
    bool LSTProjects_CellBackgroundPaint(platform::Graphics &g, int row, int column);
    bool _FileClose_Action();

    // ----- the wizard -----
    void cBeginButton1_Action();
    void cBeginButton2_Action();
    void cBeginButton3_Action();
    void PagePanel1_Change();
    void txtDomain_LostFocus();
    void PushButton3_Action();
    void ccDownloadURL1_DoneDownloadWebsite(const QString &domain, const platform::FolderItem &folder);
    void ccFTPDownload1_DoneDownloading(const QString &domain, const platform::FolderItem &folder);
    void PBNext_Action();

    // The row icon chosen at open (tests look at it).
    const platform::Picture *rowIcon() const { return m_rowIcon.get(); }

    // Localised texts of the window.
    static QString kNoSelection();
    static QString kFolderNotFound();
    static QString kDeleteQuestion();
    static QString kDeleteExplanation();

protected:
    void OpenEvent() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A quit while a download runs asks first; Cancel refuses it and the download goes on.
    bool CancelQuit() override;
    // At a quit that was agreed to, a download under way ends as its Stop ends it; closing this window
    // as the last one is such a quit, asked first.
    void closeEvent(QCloseEvent *event) override;

private:
    WNDLocalDocuments();
    void CreateControls();
    void AddMenuHandlers();
    void AddFile(const platform::FolderItem &file);
    bool CreateLocalFolderProfile(const QString &name, platform::FolderItem &file);
    void DeleteSelectedProject(int row);
    platform::FolderItem rowFile(int row) const;
    // An open local analysis window whose project is the file; null when none.
    static WNDAnalysisLocal *windowShowing(const platform::FolderItem &file);
    void showPage(int index);
    // The pane whose run is under way; null when none.
    SiteDownloadPane *downloadingPane() const;
    // A pane's run began: Next stays disabled on its page until a completion enables and presses it.
    void downloadStarted();

    std::unique_ptr<SiteDownloadPane> m_crawlPane;
    std::unique_ptr<SiteDownloadPane> m_ftpPane;
    std::shared_ptr<platform::Picture> m_rowIcon;
    int listButtonWidth = 0;
    int m_contentTop = 0;
    bool m_quitting = false; // the window closes for a quit: a download's project is made, not opened
    bool m_downloadStarted = false; // a selection no longer enables Next
};
