#pragma once

#include <ui/EdgeLocks.h>

#include "ResultsList.h"

#include <db/cDB.h>
#include <foundation/messenger.h>
#include <platform/FileLock.h>
#include <spy/filters/GroupReadRun.h>
#include <spy/filtersui/cGraphCanvas.h>
#include <spy/filtersui/cLSTAnalyze.h>
#include <spy/filtersui/cLibraryListbox.h>
#include <spy/window/SpyResults.h>
#include <ui/BorderWindow.h>
#include <ui/GradientCanvas.h>
#include <ui/Splitter.h>
#include <ui/WindowHelpers.h>
#include <ui/canvasbutton.h>
#include <ui/cListHeaders.h>

#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

class DBAnalyze;
class TBCocoaSearchField;
namespace platform {
class FolderItem;
class ToolButton;
}

// The window of one spy project: the groups list on the left, the analysis panel (count list and pie)
// above the result list on the right, and the toolbar with Get Links, Update Links, Reports and the
// search field. The project is shared with the project chooser's row and never closed here.
// Controls are public pointers named as in the design; handlers are public so that tests raise them
// as the controls do.
class WNDSEOSpy : public BorderWindow, public messenger
{
    Q_OBJECT

public:
    explicit WNDSEOSpy(std::shared_ptr<DBAnalyze> db, QWidget *parent = nullptr);
    ~WNDSEOSpy() override;

    static constexpr int kDesignWidth = 895;
    static constexpr int kDesignHeight = 509;
    static constexpr int kMinimumWidth = 600;
    static constexpr int kMinimumHeight = 400;

    // The open spy windows, front to back.
    static QList<WNDSEOSpy *> openWindows();
    // Brings the window of the project to the front, or opens one (shown) when none shows it. A new
    // window holds the project file's lock while it is open: a project that cannot be opened for work
    // (open in another copy of Orvanta, damaged, read-only...) is told by its cause and opens nothing (null).
    static WNDSEOSpy *OpenProject(std::shared_ptr<DBAnalyze> db);

    bool isDBOpened(const DBAnalyze &db) const;
    DBAnalyze *database() const { return cDB.get(); }
    std::shared_ptr<DBAnalyze> sharedDatabase() const { return cDB; }
    // The content area below the menu bar and toolbar; the design coordinates are its own.
    QWidget *content() const { return m_content; }
    TBCocoaSearchField *searchField() const;

    // ----- lifecycle and messages (WNDSEOSpy.cpp) -----
    bool SendMessage(const QString &name, const QVariant &value) override;
    void ScanLinks();
    void ScanSelectedURLS();
    // The messenger handed to the gathering window: it reaches this window only while it is open.
    messenger &guardedMessenger();

    QString SelectedColumnNameToAnalyze = QStringLiteral("Anchor Text");
    int oldHeight = 0;
    int oldWidth = 0;

    // ----- controls, in creation order -----
    ResultsList *LSTResults = nullptr;
    TBMain *TBMain1 = nullptr;
    cLibraryListbox *LSTGroups = nullptr;
    cLSTAnalyze *LSTAnalyze = nullptr;
    Splitter *Splitter1 = nullptr;
    Splitter *Splitter2 = nullptr;
    cListHeaders *cListHeaders1 = nullptr;
    cListHeaders *cListHeaders2 = nullptr;
    GradientCanvas *GradientCanvas1 = nullptr;
    platform::Canvas *Canvas1 = nullptr;
    cGraphCanvas *GraphCan = nullptr;
    Splitter *Splitter3 = nullptr;
    canvasbutton *CBAdd1 = nullptr;
    canvasbutton *CBRemove = nullptr;
    // "Reports", after "Update Links" in the toolbar.
    platform::ToolButton *tlreports = nullptr;

    // Edge locks of the content's controls (Lock* of SpyLocks).
    enum Lock : unsigned { LockNone = 0, LockLeft = 1, LockTop = 2, LockRight = 4, LockBottom = 8 };
    unsigned locks(const QWidget *control) const { return m_locks.locks(control); }
    void setLocks(QWidget *control, unsigned locks) { m_locks.setLocks(control, locks); }

    // ----- layout and panes (WNDSEOSpy_layout.cpp) -----
    void Splitter1_Open();
    void Splitter1_Split();
    void Splitter2_Open();
    void Splitter2_Split();
    void Splitter2_CustomPaint(platform::Graphics &g);
    void Splitter3_Open();
    void Splitter3_Split();
    void Splitter3_CustomPaint(platform::Graphics &g);
    void CBAdd1_Open();
    void CBAdd1_Action();
    void CBRemove_Open();
    void CBRemove_Action();
    void Event_Resizing();
    void Event_Resized();

    // ----- result list (WNDSEOSpy_results.cpp) -----
    DBAnalyze *LSTResults_GetDB();
    bool LSTResults_DragRow(platform::DragItem &item, int row);
    bool LSTResults_MouseDown(int x, int y);
    void LSTResults_MouseUp(int x, int y);
    void LSTResults_scrolledX(int delta);

    // ----- group selection and the results query (WNDSEOSpy_results.cpp) -----
    void mGroupSelected(const FilterDetailsPtr &group, const AnalysisPick &pick = {});
    // The search field's text as the results query narrows by it (bound; empty: no search).
    QString GetFilterString() const;
    // The query of the selected group (or the given one) with the search text and the picks.
    SpyQuery resultsQuery(const FilterDetails *group, const AnalysisPick &pick = {}) const;
    void FilterFieldAction();
    void CreateGroup(bool smart);
    void LSTGroups_GroupSelected(const FilterDetailsPtr &group);
    void LSTGroups_DroppedOnRow(int row, platform::DragItem &item);
    DBAnalyze *LSTGroups_GetDb();
    // The statement of the last load, as it ran (tests and the bench repeat it).
    const SpyQuery::Statement &lastResultsStatement() const { return m_lastStatement; }
    // What the result list says while the selected group cannot be run.
    static QString groupNotRunText();
    // What the result list says while its rows are read.
    static QString readingText();
    // Whether a read of the results or of the count list runs (off the main thread).
    bool isReading() const { return m_reader && m_reader->pending(); }
    // The selection's reader; null without a project file.
    const GroupReadRun *reader() const { return m_reader.get(); }

    // ----- result columns (WNDSEOSpy_columns.cpp) -----
    void cListHeaders1_Open();
    void cListHeaders1_ColumnStartDrag(int column);
    void cListHeaders1_ColumnDragging(int x, int newLeft, int column, int startLeft);
    void cListHeaders1_ColumnEndDrag(int column);
    bool cListHeaders1_ConstructContextualMenu(int x, int y);
    void cListHeaders2_Open();
    bool ColumnsColumns_Action(int index);
    int OverColumn() const { return m_overColumn; }

    // ----- analysis panel (WNDSEOSpy_analysis.cpp) -----
    // Counts the column (by heading; "" the column counted last) over the selected group and search.
    void AnalyzeLinks(const QString &heading);
    void GradientCanvas1_Open();
    // The "criteria" popup: the analysable columns, as View > Analyze offers them.
    void GradientCanvas1_ShowPopup(GradientButton &button);
    DBAnalyze *LSTAnalyze_GetDB();
    void LSTAnalyze_SelectionChanged(int row);
    void LSTAnalyze_Change();
    void LSTAnalyze_FinishedAnalysis();

    // ----- menus and toolbar (WNDSEOSpy_commands.cpp) -----
    void AddMenuHandlers();
    bool AnalyzeAnalyze_Action(int index);
    void TBMain1_Open();
    void TBMain1_Action(platform::ToolButton &item);
    void Event_Activate();

    // ----- export and import (WNDSEOSpy_transfer.cpp) -----
    // kind 0 XML, 1 CSV, 2 tab-separated text.
    void ExportAs(int kind);
    bool LSTResults_AddRowToXML(int row, xmlNodePtr &parent, XmlDocument &doc, xmlNodePtr &node);
    bool _ImportCSV_Action();
    void ImportCSV(const platform::FolderItem &file, const QString &table);
    bool _ImportTextFile_Action();

protected:
    void OpenEvent() override;
    void Close() override;
    // A close or a quit that cannot write the project's changes (a full disk) is refused, the commit's box saying
    // why: the chooser keeps the project open after the window, and its end would lose them.
    void closeEvent(QCloseEvent *event) override;
    bool CancelQuit() override;
    void Activate() override;
    void EnableMenuItemsEvent() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Writes what the close writes (the groups' order, their failures) and commits; false when the commit failed
    // with the changes kept pending. Nobody to ask (a quit without asking): true, such changes lost (logged).
    bool writeProject();
    // The reads of a selection, off the main thread; the lists are filled when their rows arrive.
    enum ReadKey : qint64 { ResultsRead = 1, AnalysisRead = 2 };
    void listResults(const FilterDetailsPtr &group, SpyResults::Rows &rows);
    // One of the selection's reads failed: the groups list remembers it, the user is told.
    void readFailed(const FilterDetailsPtr &group, const GroupReadRun::Outcome &outcome);
    void dropReads();
    // One of the selection's reads ended: once none runs, the counts held back for the memory the reads held run again.
    void readEnded();
    // A group's statement failed (cause in words): one box, once the loop is back, for whatever one command ran.
    void tellGroupFailure(const FilterDetails *group, const QString &cause);
    void tellUntoldGroupFailure();
    // The group is known to fail: both lists empty, the result list saying so.
    void showGroupNotRun();
    // Every result column at least 50 wide and as wide as its heading needs in the header bar, whatever width
    // was kept or stored (WNDSEOSpy_columns.cpp).
    void keepHeadingsWhole();

    void Layout();
    void CreateControls();
    void bindEvents();
    // The two files the analysis panel and the transfers live in bind their own handlers.
    void bindAnalysisEvents();
    void bindTransferEvents();
    // After an import: the new rows in the lists at once.
    void showImportedRows();
    void place(QWidget *control, int left, int top, int width, int height, unsigned locks);
    int contentTop() const;
    void placeChrome();
    void applyLocks(QSize oldSize, QSize newSize);
    void applyListLook(MegaListbox &list);

    std::shared_ptr<DBAnalyze> cDB;
    platform::FileLock m_projectLock; // taken by OpenProject; one process works on a project at a time
    QWidget *m_content = nullptr;
    QSize m_contentSize;
    EdgeLocks m_locks;
    SpyQuery::Statement m_lastStatement;
    struct UntoldFailure
    {
        QString group, cause, condition;
    };
    std::optional<UntoldFailure> m_untoldFailure;
    bool m_failureTold = false; // since the command that asked for the reads
    // The selection's reads: over a connection of its own to the project file, stopped at a new selection and at
    // the close. Made first and gone first: its outcomes reach into the controls.
    std::unique_ptr<GroupReadRun> m_reader;
    // A read's lock would hold up the project's commit past its busy time-out: stopped before, read again after.
    std::shared_ptr<::cDB::CommitObserver> m_readerCommits;
    // Column widths by folded heading, kept across reloads while the window is open.
    QHash<QString, int> m_widths;
    int m_overColumn = -1;
    QImage m_ghost; // the dragged column's picture while a heading is dragged
    bool m_resizing = false;
    class Guard;
    Guard *m_guard = nullptr; // owned by the application object: it outlives the window
};
