#pragma once

#include "SpyReportView.h"

#include <spy/reports/ReportTemplate.h>
#include <spy/reports/SpyReport.h>
#include <ui/WindowMenuWindow.h>

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

class AddRemoveButtons;
class DBAnalyze;
class SpyReportBuild;
class EnhancedCheckbox;
class MegaListbox;
class QPushButton;
class SpellCheckEditField;
class TigerButton;
namespace platform {
class Label;
}

Q_DECLARE_METATYPE(ReportTemplatePtr)

// The competitor spy's report window: sections (saved filters made in the filter editor) in a list, the
// HTML page they give beside it, an editable style sheet, and report templates kept in the settings.
// One shared instance; closing writes the templates to the settings and destroys the window with its
// sections, style sheet and page. The page is rebuilt only after a section is added or edited with OK,
// after a template is applied, and after a header or footer box is toggled while the window holds that
// text. It is built off the main thread (SpyReportBuild): the view keeps the last page meanwhile, a status
// line over it tells how far the build is and Stop (or closing the window) ends it at once; the failed
// sections are told in one box when it ends.
class WNDSpyReports final : public WindowMenuWindow
{
    Q_OBJECT

public:
    // The open window, or a new one.
    static WNDSpyReports *Instance();
    static bool hasInstance();

    explicit WNDSpyReports(QWidget *parent = nullptr);
    ~WNDSpyReports() override;

    // Binds the window to a spy project (its next rebuild reads that database), starts a new empty
    // template, fills the template popup and shows the window in front. Sections, style sheet and page
    // stay as they are.
    void ShowMe(std::shared_ptr<DBAnalyze> db);
    // Appends a section that is a copy of the filter; no rebuild.
    void AddFilterToList(const FilterDetails &filter);
    // Starts building the page from the sections and the style sheet, in place of a build still running; the
    // view loads it once it is built.
    void CreateReport();
    // Whether a build runs now.
    bool building() const;
    // Ends the running build; the view keeps the page it shows.
    void stopBuilding();
    // Fills the popup: "Custom", a separator, the templates, a separator and the four commands. On a
    // window that is open already, the templates its popup holds are kept (saved ones reach the settings
    // only at close), so the popup always holds one such block.
    void LoadTemplatesToPopup();

    // "Save" for the template in row `index`; "Save As..." for -1.
    void ReportSave(int index);
    void ReportDelete(int index);
    void ReportRename(int index);
    // What a choice of that popup row by the user does (the popup's own menu calls the same).
    void chooseTemplateRow(int row);

    ReportTemplatePtr CurrentReportTemplate;

    // The sections as the page reads them, from the top.
    QList<SpyReport::Section> sections() const;
    // The templates of the popup, in order.
    QList<ReportTemplatePtr> popupTemplates() const;
    // The text of the page last loaded (empty before the first build).
    const QString &pageSource() const { return m_page; }
    std::shared_ptr<DBAnalyze> database() const { return cDb; }
    StyledTextPtr header() const { return reportHeader; }
    StyledTextPtr footer() const { return reportFooter; }

    // Controls, by their design names.
    QWidget *HTMLViewer1() const { return m_pane.widget; }
    ReportView *view() const { return m_pane.view; }
    MegaListbox *LSTFilters = nullptr;
    AddRemoveButtons *AddRemoveButtons1 = nullptr;
    QPushButton *PushButton2 = nullptr; // "Untitled": the summary table
    QPushButton *PushButton1 = nullptr; // "Add Folder"
    platform::Label *lblTemplates = nullptr;
    TigerButton *popTemplates = nullptr;
    EnhancedCheckbox *chkUseHeader = nullptr;
    TigerButton *TBEditHeader = nullptr;
    EnhancedCheckbox *chkUseFooter = nullptr;
    TigerButton *TBEditFooter = nullptr;
    SpellCheckEditField *txtStyledText = nullptr;
    QWidget *buildStatus = nullptr;       // over the view's top while a build runs
    platform::Label *lblBuildStatus = nullptr;
    QPushButton *btnStopBuild = nullptr;  // "Stop"

    // Handlers, as the controls raise them.
    void AddRemoveButtons1_Add();
    void AddRemoveButtons1_Remove();
    void LSTFilters_DoubleClick();
    void LSTFilters_Change();
    void PushButton2_Action();
    void popTemplates_UserChange();
    void popTemplates_Change();
    void chkUseHeader_Action();
    void chkUseFooter_Action();

    static constexpr int kWidth = 959;
    static constexpr int kHeight = 704;
    static constexpr int kColumn = 280; // the left column's width

protected:
    void Close() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void UpdateReport();
    void reportBuilt(const QString &page, const QStringList &failures, const QString &uncommitted, bool uncommittedKept);
    void placeBuildStatus();
    void SaveReportTemplates();
    void applyTemplate(const ReportTemplatePtr &chosen);
    ReportTemplatePtr templateAt(int row) const;
    int separatorBeforeSave() const;

    std::shared_ptr<DBAnalyze> cDb;
    StyledTextPtr reportHeader;
    StyledTextPtr reportFooter;
    SpyReportPane m_pane;
    QString m_page;
    // Builds over cDb's file; made for the database bound at the build, gone before that database.
    std::unique_ptr<SpyReportBuild> m_build;
    DBAnalyze *m_buildDb = nullptr;
};
