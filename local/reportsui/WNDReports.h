#pragma once

#include "ReportViewer.h"

#include <analysis/AnalyzeSite.h>
#include <platform/FolderItem.h>
#include <platform/ui/CheckBox.h>
#include <platform/ui/Label.h>
#include <platform/ui/PopupMenu.h>
#include <platform/ui/TextField.h>
#include <platform/ui/Window.h>

#include <QPointer>

#include <memory>

class DBAnalyze;
class QPushButton;

// The "Reports" window of a local-site project: a report type, an optional cover (title and domain) and
// "Create Site Report", which runs the advisor on the project and shows the site report page in the
// viewer. One shared instance, deleted when it closes.
class WNDReports : public platform::Window
{
    Q_OBJECT

public:
    static WNDReports *Instance();
    static bool hasInstance();

    // Takes the project and shows the window; a project whose site folder is gone gets a message and
    // the window closes. False then.
    bool ShowME(std::shared_ptr<DBAnalyze> db);
    // "Create Site Report": the report of the selected type, built and loaded before it returns.
    void PushButton1_Action();

    std::shared_ptr<DBAnalyze> cDB;

    ReportViewer *HTMLPreview() const { return m_viewer.get(); }
    platform::PopupMenu *popReportType = nullptr;
    QPushButton *PushButton1 = nullptr;
    platform::PopupMenu *popKeywords = nullptr;
    platform::CheckBox *chkIncludeCoverPage = nullptr;
    platform::TextField *txtReportTitle = nullptr;
    QPushButton *PushButton2 = nullptr;
    platform::TextField *txtDomain = nullptr;
    AnalyzeSite cSiteAnalysis;

protected:
    WNDReports();
    ~WNDReports() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void cSiteAnalysis_Finished(AnalyzeSite &sender);

    platform::FolderItem SiteFolder;
    std::unique_ptr<ReportViewer> m_viewer;
    static QPointer<WNDReports> s_instance;
};
