// The window's commands: the toolbar by caption, the "Reports" and "SEO Details" buttons, the
// menu handlers, Ctrl+=, activation, the shared instance's neighbours and the opener registry.
#include "LocalWindowOpeners.h"
#include "WNDAnalysisLocal.h"

#include <db/DBAnalyze.h>
#include <foundation/Preferences.h>
#include <foundation/VendorSite.h>
#include <foundation/kCommonStrings.h>
#include <foundation/mLocalization.h>
#include <local/reportsui/WNDReports.h>
#include <local/sitesettingsui/WNDSiteSettings.h>
#include <platform/Dialogs.h>
#include <platform/ui/MenuItem.h>
#include <research/competitorsui/WNDDownloadingTopSites.h>

#include <QPushButton>

LocalWindowOpeners &LocalWindowOpeners::instance()
{
    static LocalWindowOpeners openers;
    return openers;
}

namespace {

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

std::shared_ptr<DBAnalyze> WNDAnalysisLocal::sharedDatabase() const
{
    // The windows that take a project share it without owning it: the engine owns it until this
    // window closes, and closing lets go of their hold (Event_Close).
    return std::shared_ptr<DBAnalyze>(std::shared_ptr<DBAnalyze>(), m_project->Database());
}

QString WNDAnalysisLocal::HelpAddress()
{
    const QString fallback = VendorSite::WebSite()
        + QStringLiteral("/orvantavideos.php?utm_source=Orvanta&utm_medium=localtoolbar&utm_campaign=videos");
    const QString stored = Preferences::StringValue(QString::fromLatin1(kHelpAddressKey), QString()).trimmed();
    return stored.isEmpty() ? fallback : stored;
}

void WNDAnalysisLocal::TBLocalAnalysis1_Action(platform::ToolButton &item)
{
    LocalWindowOpeners &open = LocalWindowOpeners::instance();
    const QString caption = item.Caption;
    DBAnalyze *db = m_project->Database();
    if (sameText(caption, mLocalization::kProjects())) {
        if (open.projects)
            open.projects(*this);
    } else if (sameText(caption, mLocalization::kSuggestKeywords())) {
        const qint64 id = SelectedPageId();
        if (id < 1) {
            platform::Dialogs::messageBox(QStringLiteral("Please select a web page."),
                                          QStringLiteral("Select a web page then press this button to get keywords for it."),
                                          platform::Dialogs::Icon::Note, QStringLiteral("OK"), QString(), this);
        } else if (open.keywordSuggest && db != nullptr) {
            open.keywordSuggest(id, *db, *this);
        }
    } else if (sameText(caption, mLocalization::kGetCompetitors())) {
        m_project->GetCompetitorsForKeyword();
    } else if (sameText(caption, TBLocalAnalysis::kSiteSettings())) {
        OpenSiteSettings();
    } else if (sameText(caption, TBLocalAnalysis::kPublish())) {
        if (open.publish)
            open.publish(m_project->SiteFolder(), *this);
    } else if (sameText(caption, kCommonStrings::kHelp())) {
        if (open.showInWeb)
            open.showInWeb(HelpAddress(), QString());
    }
}

void WNDAnalysisLocal::TBLocalAnalysis1_Open()
{
    if (ScaleFactor() <= 1.0)
        return;
    const std::pair<platform::ToolButton *, const char *> sharp[] = {
        {TBLocalAnalysis1->TBOpen, "website files@2x.png"},          {TBLocalAnalysis1->ToolItem6, "keywords.png"},
        {TBLocalAnalysis1->ToolItem7, "binoculars.png"},    {TBLocalAnalysis1->ToolItem3, "site settings.png"},
        {TBLocalAnalysis1->ToolItem2, "website publish.png"}, {TBLocalAnalysis1->ToolItem8, "questionmark2x.png"},
    };
    for (const auto &[item, file] : sharp) {
        const QImage picture = TBLocalAnalysis::picture(QString::fromLatin1(file));
        if (picture.isNull())
            continue;
        item->Icon = picture;
        item->refresh();
    }
}

void WNDAnalysisLocal::PushButton1_Open()
{
    // The Reports window is this library's own, so the button is always there; its font is the bar's, as
    // "SEO Details" has it.
    PushButton1->setVisible(true);
    QFont small = PushButton1->font();
    small.setPixelSize(12);
    PushButton1->setFont(small);
}

void WNDAnalysisLocal::PushButton1_Action()
{
    if (m_project->Database() != nullptr)
        WNDReports::Instance()->ShowME(sharedDatabase());
}

void WNDAnalysisLocal::PushButton2_Open()
{
    // Shown once the application has the off-page details window to open, in the 12-pixel font of the
    // bar's controls so that its caption fits the button.
    PushButton2->setVisible(static_cast<bool>(LocalWindowOpeners::instance().offPageDetails));
    QFont small = PushButton2->font();
    small.setPixelSize(12);
    PushButton2->setFont(small);
}

void WNDAnalysisLocal::PushButton2_Action()
{
    LocalWindowOpeners &open = LocalWindowOpeners::instance();
    if (open.offPageDetails && m_project->Database() != nullptr)
        open.offPageDetails(*m_project->Database(), *this);
}

void WNDAnalysisLocal::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileNewGroup"), [this] { return _FileNewGroup_Action(); });
    AddMenuHandler(QStringLiteral("EditCopy"), [this] { return _EditCopy_Action(); });
    AddMenuHandler(QStringLiteral("editPaste"), [this] { return _editPaste_Action(); });
    AddMenuHandler(QStringLiteral("FileDownloadSelectedWebPages"), [this] { return _FileDownloadSelectedWebPages_Action(); });
}

namespace {

bool focused(const MegaListbox *list)
{
    return list->HasFocus || list->hasFocus();
}

} // namespace

bool WNDAnalysisLocal::_FileNewGroup_Action()
{
    m_project->CreateNewKeyword();
    return true;
}

bool WNDAnalysisLocal::_EditCopy_Action()
{
    if (!focused(LStkeywords))
        return false;
    LStkeywords->CopyColumnToClipboard(0);
    return true;
}

bool WNDAnalysisLocal::_editPaste_Action()
{
    if (!focused(LStkeywords) && !focused(LSTWebPages))
        return false;
    LStkeywords->PastClipboardtoColumn(0);
    m_project->SetDocumentUnsaved();
    return true;
}

bool WNDAnalysisLocal::_FileDownloadSelectedWebPages_Action()
{
    m_project->ReDownloadSelectedPages();
    return true;
}

bool WNDAnalysisLocal::Event_KeyDown(const QString &key)
{
    if (key == QLatin1String("=") && m_keyModifiers.testFlag(Qt::ControlModifier) && focused(LStkeywords))
        m_project->CreateNewKeyword();
    return false;
}

void WNDAnalysisLocal::Activate()
{
    BorderWindow::Activate();
    Event_Activate();
    // The site settings follow the project in front, once the activation is done: they may ask first.
    if (WNDSiteSettings::hasInstance())
        QMetaObject::invokeMethod(this, [this] {
            if (isActiveWindow() && WNDSiteSettings::hasInstance() && m_project->Database() != nullptr)
                WNDSiteSettings::Instance()->Follow(this, sharedDatabase(), m_project->SiteFolder());
        }, Qt::QueuedConnection);
}

void WNDAnalysisLocal::Event_Activate()
{
    // The unified title bar and the transparent grow box are Mac matters: nothing to do here.
    if (platform::MenuItem *item = platform::MenuBar::instance().item(QStringLiteral("FileNewGroup"))) {
        item->setText(mLocalization::kNewKeyword());
        platform::MenuBar::instance().syncActions();
    }
}

void WNDAnalysisLocal::OpenTopResults(qint64 pageId, const QString &keyword)
{
    LocalWindowOpeners &open = LocalWindowOpeners::instance();
    if (open.topResults && m_project->Database() != nullptr)
        open.topResults(pageId, keyword, *m_project->Database(), *this);
}

void WNDAnalysisLocal::CloseTopResults()
{
    if (LocalWindowOpeners::instance().closeTopResults)
        LocalWindowOpeners::instance().closeTopResults();
}

void WNDAnalysisLocal::OpenScriptUpdater()
{
    if (LocalWindowOpeners::instance().scriptUpdater)
        LocalWindowOpeners::instance().scriptUpdater();
}

std::unique_ptr<TopSitesDownload> WNDAnalysisLocal::NewTopSitesDownload()
{
    return std::make_unique<TopSitesDownloadSheet>(this, this, ProgressBar1);
}

void WNDAnalysisLocal::OpenSiteSettings()
{
    if (m_project->Database() != nullptr)
        WNDSiteSettings::Instance()->ShowMe(sharedDatabase(), m_project->SiteFolder());
}

bool WNDAnalysisLocal::StartReDownload(const QString &siteURL, const QStringList &urls,
                                       const QList<platform::FolderItem> &files)
{
    LocalWindowOpeners &open = LocalWindowOpeners::instance();
    return open.reDownload && open.reDownload(siteURL, urls, files, *this);
}

LocalAnalysisWindow::ReplaceAnswer WNDAnalysisLocal::AskReplaceChangedPages(const QStringList &pages, bool othersToo)
{
    constexpr int kNamed = 20;
    QString named = pages.mid(0, kNamed).join(u'\n');
    if (pages.size() > kNamed)
        named += QStringLiteral("\nand %1 more").arg(pages.size() - kNamed);
    platform::Dialogs::Request request;
    request.message = QStringLiteral("Replace pages you changed in Orvanta?");
    request.explanation = QStringLiteral("These pages were changed since they came into the project (by Apply, the "
                                         "head and footer code, or by hand):\n\n%1\n\n"
                                         "The server's copies will replace them. The titles, meta tags, headings and "
                                         "image texts you applied stay in the project, and Apply Saved Tags can write "
                                         "them again; link texts and every other change in these files are lost.")
                              .arg(named);
    request.icon = platform::Dialogs::Icon::Caution;
    request.actionCaption = QStringLiteral("Replace");
    if (othersToo)
        request.alternateCaption = QStringLiteral("Skip Changed Pages");
    request.cancelCaption = QStringLiteral("Cancel");
    request.parent = this;
    const platform::Dialogs::Button button = platform::Dialogs::ask(request).button;
    // Closed while the box waited: nothing is fetched into a project being closed.
    if (!isVisible())
        return ReplaceAnswer::Cancel;
    switch (button) {
    case platform::Dialogs::Button::Action:
        return ReplaceAnswer::Replace;
    case platform::Dialogs::Button::Alternate:
        return ReplaceAnswer::SkipChanged;
    default:
        return ReplaceAnswer::Cancel;
    }
}

void WNDAnalysisLocal::CloseReDownload()
{
    if (LocalWindowOpeners::instance().closeReDownload)
        LocalWindowOpeners::instance().closeReDownload();
}

void WNDAnalysisLocal::OpenEvent()
{
    BorderWindow::OpenEvent();
    // The bottom border is the bar under the panes.
    SetBorder(0, 41);
    btnApply->SetEnabled(false);
    btnApplyAll->SetEnabled(false);
    m_project->LoadDefaultResultsHeaders();
    m_heightAtLastResize = height();
    LSTWebPages->setFocus();
}
