#pragma once

#include <ui/EdgeLocks.h>

#include "TBLocalAnalysis.h"

#include <editor/control/CustomEditField.h>
#include <foundation/messenger.h>
#include <local/LocalAnalysisWindow.h>
#include <local/LocalProject.h>
#include <local/ui/ListWebPage.h>
#include <local/ui/WNDUpdateFromSavedTags.h>
#include <local/ui/cPreviewCanvas.h>
#include <platform/Timer.h>
#include <platform/ui/Label.h>
#include <research/LSTLocalKeywordListing.h>
#include <research/ListSEResults.h>
#include <research/listStats.h>
#include <ui/BorderWindow.h>
#include <ui/EnhancedControls.h>
#include <ui/GradientCanvas.h>
#include <ui/MegaListbox.h>
#include <ui/SpellCheckEditField.h>
#include <ui/Splitter.h>
#include <ui/TigerButton.h>
#include <ui/canvasbutton.h>
#include <ui/cTexturedButton.h>

#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QStackedWidget>

#include <functional>
#include <memory>

class HTMLViewer;
class QProgressBar;
class QPushButton;
class QScrollBar;

// The edges a control of the window keeps its distance to when its container is resized.
enum Lock : unsigned { LockNone = 0, LockLeft = 1, LockTop = 2, LockRight = 4, LockBottom = 8 };

// The detail panel: eight pages, one shown. A framework control, so that the window's split bars move it.
class LocalPagePanel : public QStackedWidget, public platform::Control
{
    Q_OBJECT

public:
    explicit LocalPagePanel(int pages, QWidget *parent = nullptr);
    QWidget *page(int index) const { return QStackedWidget::widget(index); }
    int Value() const { return currentIndex(); }
    void setValue(int page) { setCurrentIndex(page); }
};

// The place of the report view: a framework control (the split bars move it) holding the view.
class LocalReportPane : public QWidget, public platform::Control
{
    Q_OBJECT

public:
    explicit LocalReportPane(QWidget *parent = nullptr);
    void setView(QWidget *view);
    QWidget *view() const { return m_view; }

private:
    QWidget *m_view = nullptr;
};

// The window of one local-site project: the page list, the page's keywords, a strip choosing one of
// eight detail pages (results, title, description, meta tags, headers, links, images, source), the SEO
// report below them, and Apply / Apply All. It holds the project engine (LocalProject) and is the
// engine's window. Controls are public pointers named as in the design; handlers are public so that
// tests can raise them as the controls do.
class WNDAnalysisLocal : public BorderWindow, public messenger, public LocalAnalysisWindow
{
    Q_OBJECT

public:
    // The report view the window places: the real HTMLViewer unless a test installs a stand-in. The
    // widget must also be a ReportView.
    using ReportViewFactory = std::function<QWidget *(QWidget *parent)>;
    static void setReportViewFactory(ReportViewFactory factory);

    explicit WNDAnalysisLocal(QWidget *parent = nullptr);
    ~WNDAnalysisLocal() override;

    // The shared instance the start window shows: the existing one, or a new one (opened, shown).
    static WNDAnalysisLocal *Instance();
    static bool hasInstance();

    // The design's content size and its smallest size, in points.
    static constexpr int kDesignWidth = 1209;
    static constexpr int kDesignHeight = 561;
    static constexpr int kMinimumWidth = 750;
    static constexpr int kMinimumHeight = 500;

    LocalProject &project() { return *m_project; }
    const LocalProject &project() const { return *m_project; }
    // The content area (below the menu bar and toolbar); the design coordinates are its own.
    QWidget *content() const { return m_content; }
    QWidget *reportWidget() const { return m_reportPane ? m_reportPane->view() : nullptr; }

    // ----- messenger: the message hub -----
    bool SendMessage(const QString &name, const QVariant &value) override;

    // ----- controls, in creation order -----
    ListWebPage *LSTWebPages = nullptr;
    GradientCanvas *GBSuggestions = nullptr;
    LocalPagePanel *PagePanel1 = nullptr;
    SpellCheckEditField *txtTitle = nullptr;
    platform::Label *StaticText1 = nullptr;
    SpellCheckEditField *txtDescription = nullptr;
    platform::Label *StaticText3 = nullptr;
    MegaListbox *LSTHeaders = nullptr;
    MegaListbox *LSTOutgoinglinks = nullptr;
    platform::Label *txtOutgoingLinks = nullptr;
    MegaListbox *LSTIncomingLinks = nullptr;
    platform::Label *StaticText5 = nullptr;
    MegaListbox *LSTImages = nullptr;
    cPreviewCanvas *CVPicturePreview = nullptr;
    Splitter *splitLinks = nullptr;
    platform::Label *StaticText6 = nullptr;
    SpellCheckEditField *txtRevisit = nullptr;
    EnhancedCheckbox *chkrevisit = nullptr;
    EnhancedCheckbox *chkFollowAllLinks = nullptr;
    EnhancedCheckbox *chkIndex = nullptr;
    EnhancedCheckbox *chkLanguage = nullptr;
    EnhancedPopup *popLanguage = nullptr;
    TigerButton *TBSearchEngines = nullptr;
    ListSEResults *LSTSEResults = nullptr;
    listStats *LSTTitleStats = nullptr;
    CustomEditField *CEContent = nullptr;
    QScrollBar *verticalSB = nullptr;
    QScrollBar *horizontalSB = nullptr;
    Splitter *Splitter4 = nullptr;
    platform::Label *txtTitleCount = nullptr;
    platform::Label *txtDescriptionCount = nullptr;
    TigerButton *TigerButton1 = nullptr;
    LSTLocalKeywordListing *LStkeywords = nullptr;
    Splitter *Splitter1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    TBLocalAnalysis *TBLocalAnalysis1 = nullptr;
    Splitter *Splitter3 = nullptr;
    Splitter *SplitContent = nullptr;
    cTexturedButton *btnApply = nullptr;
    cTexturedButton *btnApplyAll = nullptr;
    platform::Timer TMRSelection;
    canvasbutton *CBAdd = nullptr;
    canvasbutton *CBRemove = nullptr;
    platform::Timer TMRCheckDoneLoading;
    platform::Timer TMRUpdateTips;
    HTMLViewer *MBSHTMLViewer = nullptr; // nil while a test's stand-in shows the report
    QPushButton *PushButton1 = nullptr;  // "Reports"
    QPushButton *PushButton2 = nullptr;  // "SEO Details", shown when the application can open it
    AnalyzeSite &cSiteAnalysis() { return m_project->Advisor(); }

    // The lock of a control of the window (or of a detail page); Event_Resizing changes three of them.
    unsigned locks(const QWidget *control) const { return m_locks.locks(control); }
    void setLocks(QWidget *control, unsigned locks) { m_locks.setLocks(control, locks); }

    // ----- handlers of the page list (WNDAnalysisLocal_list.cpp) -----
    void LSTWebPages_SelectPage(const QString &text, qint64 id);
    QString LSTWebPages_GetButtonCaption(int row);
    qint64 LSTWebPages_AddPageToDB(const platform::FolderItem &file, bool flag);
    bool LSTWebPages_LastSelectedRow(int row);
    void LSTWebPages_LoadingWebsiteComplete();
    void LSTWebPages_DroppedOnRow(int row, platform::DragItem &item);
    void LSTWebPages_DoneLoadingFilesStillInThread();
    void LSTWebPages_MultipleRowsSelected();

    // ----- split bars (WNDAnalysisLocal_splitters.cpp) -----
    void Splitter1_Open();
    void Splitter1_Split();
    void Splitter1_CustomPaint(platform::Graphics &g);
    void Splitter1_AdjustMinMax(int x, int y);
    void Splitter3_Open();
    void Splitter3_Split();
    void Splitter3_CustomPaint(platform::Graphics &g);
    void Splitter3_AdjustMinMax(int x, int y);
    void SplitContent_Open();
    void SplitContent_Split();
    void Event_Resizing();
    void Event_Resized();
    // Splitter1's limit: the keyword list keeps at least 75 points right of the bar.
    int Splitter1Maximum() const;

    // ----- keyword list and results (WNDAnalysisLocal_keywords.cpp) -----
    void LStkeywords_CellAction(int row, int column);
    void LStkeywords_Change();
    void LStkeywords_Open();
    bool LStkeywords_KeyDown(const QString &key);
    void CBAdd_Open();
    void CBAdd_Action();
    void CBRemove_Open();
    void CBRemove_Action();
    void TBSearchEngines_Change();
    void TigerButton1_Action();
    void popLanguage_Open();
    void CEContent_Open();
    bool CEContent_UseBackgroundColorForLine(int line, QColor &color);
    void verticalSB_ValueChanged();
    void horizontalSB_ValueChanged();
    static QString FormatFileSize(qint64 bytes);

    // ----- toolbar, hidden buttons, menus and keys (WNDAnalysisLocal_commands.cpp) -----
    void TBLocalAnalysis1_Action(platform::ToolButton &item);
    void TBLocalAnalysis1_Open();
    void PushButton1_Open();
    void PushButton1_Action();
    void PushButton2_Open();
    void PushButton2_Action();
    void AddMenuHandlers();
    bool _FileNewGroup_Action();
    bool _EditCopy_Action();
    bool _editPaste_Action();
    bool _FileDownloadSelectedWebPages_Action();
    bool Event_KeyDown(const QString &key);
    void Event_Activate();
    // The video-instructions address "Help" opens (a setting).
    static QString HelpAddress();
    static constexpr char kHelpAddressKey[] = "LocalAnalysisHelpURL";

    // ----- suggestion strip, title and description, detail lists, loader (WNDAnalysisLocal_details.cpp) -----
    void GBSuggestions_Open();
    void GBSuggestions_ButtonAction(GradientButton &button, int index);
    void txtTitle_LostFocus();
    void txtTitle_UpdateTextCount(int characters, int words);
    void txtTitle_TextChange();
    void txtDescription_UpdateTextCount(int characters, int words);
    void txtDescription_TextChange();
    void chkIndex_Action();
    void chkLanguage_Action();
    void chkFollowAllLinks_Action();
    void chkrevisit_Action();
    void popLanguage_UserSelected();
    void txtRevisit_TextChange();
    void LSTHeaders_CellAction(int row, int column);
    void LSTHeaders_Open();
    void LSTHeaders_DoubleClick(int row);
    void splitLinks_Split();
    void splitLinks_Open();
    void LSTOutgoinglinks_Open();
    void LSTOutgoinglinks_CellAction(int row, int column);
    bool LSTOutgoinglinks_CellTextPaint(platform::Graphics &g, int row, int column, int x, int y);
    void LSTOutgoinglinks_DoubleClick(int row);
    void LSTIncomingLinks_CellAction(int row, int column);
    bool LSTIncomingLinks_CellTextPaint(platform::Graphics &g, int row, int column, int x, int y);
    bool LSTIncomingLinks_MouseDown(int x, int y);
    void LSTIncomingLinks_MouseUp(int x, int y);
    void LSTImages_Change();
    void LSTImages_Open();
    void LSTImages_CellAction(int row, int column);
    void LSTImages_DoubleClick(int row);
    void TMRSelection_Action();
    void TMRCheckDoneLoading_Action();
    void TMRUpdateTips_Action();
    void MBSHTMLViewer_DocumentComplete(const QString &url);
    // Stores what the panes show into the page's rows when they were filled for that page (true when
    // stored); the page list's row change, Apply and the close prompt's "Don't Apply" use it.
    bool StorePanes(qint64 pageId);

    // ----- Apply, Apply All, the close prompt (WNDAnalysisLocal_apply.cpp) -----
    void btnApply_Action();
    void btnApplyAll_Action();
    // True keeps the window open. A close for a quit this window agreed to asks nothing again.
    bool Event_CancelClose(bool appQuitting = false);
    void Event_Close();

    // ----- LocalAnalysisWindow -----
    void ClearPageList() override;
    void StartLoadingSiteFolder(const platform::FolderItem &folder) override;
    int SelectedRow() const override;
    int SelectedRowCount() const override;
    qint64 SelectedPageId() const override;
    QString SelectedRowText() const override;
    QList<PageRow> SelectedRows() const override;
    void SelectRow(int row) override;
    void SetPageListEnabled(bool enabled) override;
    PageEdits Panes() const override; // details.cpp
    PageEdits PanesAsLoaded() const override { return m_panesLoaded; }
    qint64 PanesPageId() const override { return m_panesPage; }
    void SetTitle(const QString &title) override;
    void SetModified(bool modified) override;
    void SetApplyEnabled(bool enabled) override;
    void SetApplyAllEnabled(bool enabled) override;
    void CloseWindow() override;
    std::unique_ptr<ProgressSheet> NewProgressSheet() override;
    ReportView &Report() override;
    double ScaleFactor() const override;
    QString SelectedSuggestionCaption() const override;
    bool OptionKeyDown() const override;
    void ShowSavedTagsDialog() override;
    void CloseSavedTagsDialog() override;
    // keywords.cpp
    int KeywordRowCount() const override;
    int SelectedKeywordRow() const override;
    QString KeywordRowText(int row) const override;
    void AddKeywordRowForEditing(const QString &text) override;
    void SetKeywordRows(const QStringList &keywords) override;
    void ReselectKeywordRow(int row) override;
    void RedrawResults() override;
    qint64 SelectedEngineId() const override;
    QString SelectedEngineText() const override;
    std::shared_ptr<cMultiPageAnalysis> CachedAnalysis(int row, const QString &engineText) const override;
    void CacheAnalysis(int row, const QString &engineText, std::shared_ptr<cMultiPageAnalysis> analysis) override;
    void ShowTitleStats(const cMultiPageAnalysis &analysis) override;
    // commands.cpp
    void OpenTopResults(qint64 pageId, const QString &keyword) override;
    void CloseTopResults() override;
    void OpenScriptUpdater() override;
    // The competitor download sheet over this window; its pages answer this window with "CA_Done".
    std::unique_ptr<TopSitesDownload> NewTopSitesDownload() override;
    void OpenSiteSettings() override;
    bool StartReDownload(const QString &siteURL, const QStringList &urls, const QList<platform::FolderItem> &files) override;
    void CloseReDownload() override;
    ReplaceAnswer AskReplaceChangedPages(const QStringList &pages, bool othersToo) override;

    // The saved-tags dialog while it is shown.
    WNDUpdateFromSavedTags *savedTagsDialog() const { return m_savedTags.data(); }
    // The progress sheets this window made; a test replaces them.
    std::function<std::unique_ptr<ProgressSheet>()> progressSheetFactory;

signals:
    // The site folder's load ended and the list was enabled.
    void siteLoaded();

protected:
    void OpenEvent() override;
    void Activate() override;
    void closeEvent(QCloseEvent *event) override;
    bool CancelQuit() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void applyListLook(MegaListbox &list);
    // A control placed at its design rectangle (window coordinates; a detail page's are made relative).
    void place(QWidget *control, int left, int top, int width, int height, unsigned locks);
    void applyLocks(QWidget *container, QSize oldSize, QSize newSize);
    // The menu bar, toolbar and content area placed for the window's size; the locks applied.
    void placeChrome();
    int contentTop() const;
    // The question about unapplied edits (or why the window cannot close now); true keeps it open.
    bool askToApply(bool appQuitting);
    // The selected page's panes stored in the project when they hold unapplied edits ("Don't Apply"). False when a
    // full disk kept them from the project (told): the close waits with them, unless nobody can be asked.
    bool keepSelectedPanes();
    // The detail pages follow the panel's size by their controls' locks.
    void panelResized();
    void bindEvents();
    std::shared_ptr<DBAnalyze> sharedDatabase() const;

    std::unique_ptr<LocalProject> m_project;
    QWidget *m_content = nullptr;
    LocalReportPane *m_reportPane = nullptr;
    ReportView *m_report = nullptr;
    EdgeLocks m_locks;
    QSize m_contentSize; // as the locks last placed the controls
    QSize m_panelSize;
    // The height at the last resize, which Event_Resizing compares with: a field of its own, as the base's
    // OldHeight is the frame Zoom returns to.
    int m_heightAtLastResize = 0;
    QWidget *m_contentPage = nullptr; // the "Content" detail page
    Qt::KeyboardModifiers m_keyModifiers;
    QPointer<WNDUpdateFromSavedTags> m_savedTags;
    bool m_closeAccepted = false; // the close went through: later requests are ignored
    bool m_quitAfterApply = false; // the quit's question was answered Apply All: the quit goes on once it closes
    static QPointer<WNDAnalysisLocal> s_instance;

    // Detail panes and keywords (details.cpp, keywords.cpp)
public:
    // The page the panes were last filled for by the loader; -1 while they show none.
    qint64 panesPage() const { return m_panesPage; }
    // Whether the panes take a user edit now: they hold the selected page's values (the loader has run
    // for the current selection).
    bool panesTakeEdits() const;
    // How often the loader ran (tests count the loads of a quick run of selections).
    int loaderRuns() const { return m_loaderRuns; }

private:
    void paneEdited();
    void clearPanes();
    void fillIncomingLinks(DBAnalyze &db, const QString &pageURL);
    void removeSelectedKeyword();
    // The engine picker and results list for the selected keyword (steps of the keyword list's Change).
    void refreshEnginePicker();

    qint64 m_panesPage = -1;
    platform::FolderItem m_panesFile; // the page file of m_panesPage
    PageEdits m_panesLoaded;          // the panes as last loaded or stored for m_panesPage
    int m_loaderRuns = 0;
    bool m_incomingArrowPressed = false;
    QPoint m_outgoingPress;
    QPoint m_imagesPress;
};
