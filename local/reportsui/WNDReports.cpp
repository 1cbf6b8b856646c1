/*
 * Runs the Reports window, from choosing a report type to showing the finished page. ShowME hands
 * over the project and must come first, since the button does nothing without one. The button
 * starts cSiteAnalysis, whose Finished callback, set in the constructor, leads to
 * cSiteAnalysis_Finished. That method joins the findings with the project's link counts and the
 * cover fields, and loads the resulting page into the viewer.
 */
#include "WNDReports.h"

#include <analysis/HTTPRobots.h>
#include <analysis/chtaccessReader.h>
#include <db/DBAnalyze.h>
#include <foundation/FileCommands.h>
#include <foundation/Resources.h>
#include <local/reports/SiteReportPage.h>
#include <platform/Dialogs.h>
#include <platform/Fonts.h>

#include <QPushButton>

#include <algorithm>

// A QPointer turns null by itself when the window is deleted on closing, so the next Instance()
// call makes a new window instead of returning a dangling pointer.
QPointer<WNDReports> WNDReports::s_instance;

namespace {

platform::Label *label(QWidget *parent, const QRect &place, const QString &text)
{
    auto *result = new platform::Label(parent);
    result->setGeometry(place);
    result->setText(text);
    return result;
}

} // namespace

WNDReports *WNDReports::Instance()
{
    if (!s_instance) {
        // A top-level window that deletes itself when it closes (Qt::WA_DeleteOnClose).
        s_instance = new WNDReports();
    }
    return s_instance;
}

// Lets a caller ask without creating the window, which Instance() would do.
bool WNDReports::hasInstance()
{
    return !s_instance.isNull();
}

WNDReports::WNDReports() : platform::Window(Document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMaximizeButton(false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setTitle(QStringLiteral("Reports"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(1019, 654);
    // Every control in the system font at its standard size; the buttons inherit it.
    setFont(platform::Font(QStringLiteral("System")));

    // The window holds the viewer object, while the widget inside it is a child of the window.
    m_viewer = makeReportViewer(this);
    m_viewer->widget()->setGeometry(272, 57, 747, 577);
    label(this, QRect(139, 14, 100, 20), QStringLiteral("Report Type:"));
    popReportType = new platform::PopupMenu(this);
    popReportType->setGeometry(264, 13, 157, 20);
    // The order of these rows is fixed by PushButton1_Action, which selects the report by index: 0
    // is the overview, 1 the page by page analysis.
    popReportType->AddRow(QStringLiteral("Site Overview"));
    popReportType->AddRow(QStringLiteral("Page by Page Analysis"));
    popReportType->setListIndex(0);
    // The design's width is a Mac font's: here the longest row needs more, and there is room before the button.
    popReportType->resize(std::max(popReportType->width(), popReportType->sizeHint().width()), popReportType->height());
    PushButton1 = new QPushButton(QStringLiteral("Create Site Report"), this);
    PushButton1->setGeometry(467, 14, 200, 20);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    label(this, QRect(11, 57, 100, 20), QStringLiteral("Keywords:"));
    popKeywords = new platform::PopupMenu(this);
    popKeywords->setGeometry(103, 57, 149, 20);
    chkIncludeCoverPage = new platform::CheckBox(QStringLiteral("Include Cover Page"), this);
    chkIncludeCoverPage->setGeometry(21, 132, 231, 20);
    label(this, QRect(21, 158, 100, 20), QStringLiteral("Report Title"));
    txtReportTitle = new platform::TextField(this);
    txtReportTitle->setGeometry(21, 190, 231, 22);
    label(this, QRect(21, 224, 100, 20), QStringLiteral("Logo:"));
    PushButton2 = new QPushButton(QStringLiteral("Choose..."), this);
    PushButton2->setGeometry(172, 224, 80, 20);
    label(this, QRect(21, 266, 100, 20), QStringLiteral("Domain"));
    txtDomain = new platform::TextField(this);
    txtDomain->setGeometry(21, 298, 231, 22);

    // Labels take no focus: the walk visits the controls in between.
    const QList<QWidget *> order{m_viewer->widget(), popReportType, popKeywords, PushButton1, txtReportTitle,
                                 PushButton2, chkIncludeCoverPage, txtDomain};
    // Each step links a control to the one before it, so the loop starts at the second entry.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Capturing this is sound because the analysis is a member and goes away with the window. The
    // list argument is ignored; the handler reads the sender's allSuggestions.
    cSiteAnalysis.Finished = [this](AnalyzeSite &sender, const std::vector<SiteSuggestion> &) { cSiteAnalysis_Finished(sender); };
}

WNDReports::~WNDReports() = default;

void WNDReports::resizeEvent(QResizeEvent *event)
{
    // The margins match the constructor's placement: at 1019 by 654 the viewer gets 747 by 577.
    // The lower limit of 0 matters because the window may shrink to 64 by 64, narrower than the
    // 272 to the viewer's left.
    platform::Window::resizeEvent(event);
    // The preview is locked to all four edges.
    m_viewer->widget()->setGeometry(272, 57, std::max(0, width() - 272), std::max(0, height() - 57 - 20));
}

bool WNDReports::ShowME(std::shared_ptr<DBAnalyze> db)
{
    // Project, folder and domain are replaced before the folder is checked, so the window already
    // holds the new project when the check fails.
    cDB = std::move(db);
    SiteFolder = cDB ? cDB->GetWebsiteFolder() : platform::FolderItem();
    txtDomain->setText(cDB ? cDB->GetDomainName() : QString());
    if (FileCommands::FileIsOK(SiteFolder)) {
        Show();
        return true;
    }
    platform::Dialogs::messageBox(QStringLiteral("Your website folder could not be found."),
                                  QStringLiteral("A report could not be created. You may have deleted your web site folder. Please close "
                                                 "and re-open your project file."),
                                  platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
    // Closing also deletes the window, so a caller that gets false must not go on using its
    // pointer.
    close();
    return false;
}

void WNDReports::PushButton1_Action()
{
    if (!cDB)
        return;
    switch (popReportType->ListIndex()) {
    case 0: {
        // Both readers are local and passed by address, so they last only until this call returns.
        HTTPRobots robots;
        robots.ParseFromFile(SiteFolder);
        chtaccessReader htaccess;
        htaccess.domain = cDB->GetDomainName();
        htaccess.ParseFromFile(SiteFolder);
        cSiteAnalysis.AnalyzeWebsite(cDB.get(), &robots, &htaccess);
        break;
    }
    case 1:
        cSiteAnalysis.Analyze(1, cDB.get());
        break;
    default:
        break;
    }
}

void WNDReports::cSiteAnalysis_Finished(AnalyzeSite &sender)
{
    // Without suggestions the viewer keeps the page it had.
    if (!sender.allSuggestions)
        return;
    // The cover fields are read when the analysis ends, not when the button is pressed. The domain
    // shown is the editable text, while the link lookup below uses the project's own domain.
    SiteReportOptions options;
    options.includeCoverPage = chkIncludeCoverPage->Value();
    options.reportTitle = txtReportTitle->Text();
    options.domain = txtDomain->Text();
    const platform::Dictionary links
        = cDB->ourWebsiteGetMostImportantPagesByIncomingLinks(cDB->GetDomainName(), QString::fromLatin1(kRootPageName));
    // The page names its pictures relative to the resource folder, so that folder is the base and
    // not the site's.
    m_viewer->LoadPage(BuildSiteReportPage(*sender.allSuggestions, links, options), Resources::GetResourceFolder());
}
