#include "App.h"

#include "AboutWindow.h"
#include "IPDatabaseFile.h"
#include "MenuBar1.h"
#include "ShellWindows.h"
#include "WNDBegin.h"

#include <acquire/ui/WNDLocalDocuments.h>
#include <acquire/ui/ccFTPDownload.h>
#include <acquire/ui/WNDUpdateWebPage.h>
#include <acquire/ui/ccDownloadURL.h>
#include <analysis/mAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <db/GeoIP.h>
#include <db/records/FilterDetails.h>
#include <db/records/mSPY.h>
#include <foundation/AppIdentity.h>
#include <foundation/Documents.h>
#include <foundation/FileTypes1.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/Resources.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/VendorSite.h>
#include <foundation/kCommonStrings.h>
#include <foundation/messagenames.h>
#include <foundation/myResources.h>
#include <ftp/publish/FTPAccounts.h>
#include <ftp/publishui/PublishOpeners.h>
#include <ftp/publishui/WNDFTPUpload.h>
#include <ftp/ui/RemoteFolderPicker.h>
#include <local/window/LocalWindowOpeners.h>
#include <research/topresultsui/WNDUpdateSEResults.h>
#include <spy/detailsui/WNDGetOffPageDetails.h>
#include <spy/openers/SpyWindowOpeners.h>
#include <spy/reports/ReportTemplate.h>
#include <spy/reportsui/WNDSpyReports.h>
#include <spy/windowui/WNDSEOSpy.h>
#include <spy/projectsui/WNDSpyProjects.h>
#include <local/LocalProject.h>
#include <platform/ui/Window.h>
#include <local/window/WNDAnalysisLocal.h>
#include <platform/Date.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/SpecialFolder.h>
#include <platform/UnhandledException.h>
#include <platform/text.h>
#include <platform/ui/AfterFirstPaint.h>
#include <platform/ui/Speech.h>
#include <prefs/SiteProfile.h>
#include <prefs/ui/WNDPreferences.h>
#include <research/scripts/SESocket.h>
#include <research/scriptsui/captchawindows.h>
#include <research/scriptsui/WNDUpdateSearchEngines.h>
#include <research/suggestui/WNDKeywordSuggest.h>
#include <ui/WindowHelpers.h>
#include <support/crash/CrashSignals.h>
#include <support/updater/UpdateInstaller.h>
#include <support/updater/UpdaterTexts.h>
#include <support/updater/ui/OnOpenVersionCheck.h>
#include <support/crash/GlobalMethods.h>
#include <ui/WindowMenuWindow.h>
#include <spy/gatherui/WNDGatherLinks.h>
#include <spy/openers/SpyWindowOpeners.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

App *s_app = nullptr;
std::unique_ptr<DBInternal> s_db;

constexpr double kVersionCheckInterval = 518400; // six days, in seconds

const char *const kAnalyzeTexts = "IP,Domain,URL PageRank,Domain PageRank,Links Back,Anchor Link,Anchor Text,"
                                  "Top Level Domain,Country,DMOZ Listing,Social Tags,FaceBook Likes,Facebook Shares,"
                                  "XML Sitemap,Search Engine,Status";

} // namespace

App::App()
{
    s_app = this;
}

App::~App()
{
    if (platform::MenuBar::instance().applicationTarget() == this) {
        platform::MenuBar::instance().setApplicationTarget(nullptr);
        // The items and their Qt actions go while the application object still exists.
        platform::MenuBar::instance().install(std::make_unique<platform::MenuItem>());
    }
    platform::setUnhandledExceptionHandler({});
    CrashSignals::Uninstall();
    cDB::setQuitHandler({});
    Resources::setMissingFileHandler({});
    DBGlobals::SetMyDB(nullptr);
    s_db.reset();
    GeoIP::CloseDB();
    if (s_app == this)
        s_app = nullptr;
}

App *App::instance()
{
    return s_app;
}

void App::Initialize()
{
    platform::setUnhandledExceptionHandler([this](std::exception_ptr e) { Event_UnhandledException(e); });
    // A step that must end the application (no database, a missing resource) asks through these;
    // start-up then stops at that step.
    const auto quit = [this] {
        m_quitRequested = true;
        // During start-up the flag stops it; afterwards the event loop is ended.
        if (QCoreApplication *app = QCoreApplication::instance(); app != nullptr && m_open)
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    cDB::setQuitHandler(quit);
    Resources::setMissingFileHandler(quit);

    FileTypes1::_Initialize();
    Documents::TEXT(); // the document file types are made on first use
    // Site profiles hold rules: their elements are decoded from the settings file read in Event_Open.
    SiteProfiles::RegisterDecoders();
    // Saved FTP accounts ("Accounts", "AccountItem"); their passwords are in the desktop's credential store.
    FTPAccounts::RegisterDecoders();
    // Saved filters ("FilterDetails"), in report templates and the settings file.
    FilterDetails::RegisterDecoder();
    ShellWindows::Register(QString::fromLatin1(ShellWindows::kPreferences), [] {
        WNDPreferences *window = WNDPreferences::Instance();
        window->platform::Window::Show();
        window->Show(0);
    });

    platform::MenuBar &bar = platform::MenuBar::instance();
    bar.install(MenuBar1::Constructor());
    bar.setApplicationTarget(this);
    // Mac-only items in their Linux form: Speech only where the system can speak; the Mac's character palette
    // has no counterpart here, so its item is left out rather than shown doing nothing.
    if (platform::MenuItem *speech = bar.item(QStringLiteral("EditSpeech")))
        speech->setVisible(platform::Speech::Available());
    if (platform::MenuItem *characters = bar.item(QStringLiteral("EditSpecialCharacters")))
        characters->setVisible(false);
    AddMenuHandler(QStringLiteral("EditPreferences"), [this] { return _EditPreferences_Action(); });
    AddMenuHandler(QStringLiteral("HelpUpdateSearchEngineScripts"), [this] { return _HelpUpdateSearchEngineScripts_Action(); });
    AddMenuHandler(QStringLiteral("WindowGatherWindows"), [this] { return _WindowGatherWindows_Action(); });
    AddMenuHandler(QStringLiteral("WindowBringAllToFront"), [this] { return _WindowBringAllToFront_Action(); });
    AddMenuHandler(QStringLiteral("HelpAboutOrvanta"), [this] { return _HelpAboutOrvanta_Action(); });
    AddMenuHandler(QStringLiteral("WindowManager"), [this] { return _WindowManager_Action(); });
    AddMenuHandler(QStringLiteral("WindowAnalyseWebsite"), [this] { return _WindowAnalyseWebsite_Action(); });
    AddMenuHandler(QStringLiteral("WindowCompetitorAnalysis"), [this] { return _WindowCompetitorAnalysis_Action(); });
    AddMenuHandler(QStringLiteral("WindowVideoTutorials"), [this] { return _WindowVideoTutorials_Action(); });
    // Help > Check For Update: a forced check (the skipped version is offered too, every outcome is told).
    AddMenuHandler(QStringLiteral("HelpCheckForUpdate"), [] {
        OnOpenVersionCheck::Start(VersionListURL(), AppIdentity::LongVersion(), true);
        return true;
    });
    if (platform::MenuItem *check = platform::MenuBar::instance().item(QStringLiteral("HelpCheckForUpdate")))
        check->onEnableMenu = [check] { check->setText(CheckVersionStrings::kCheckForUpdate()); };

    // What the local analysis window opens elsewhere: the project list and the browser question.
    LocalWindowOpeners &local = LocalWindowOpeners::instance();
    local.projects = [](messenger &) { ShellWindows::Open(QString::fromLatin1(ShellWindows::kLocalDocuments)); };
    ShellWindows::Register(QString::fromLatin1(ShellWindows::kLocalDocuments),
                           [] { WNDLocalDocuments::instance()->ShowME(nullptr); });
    // The wizard's FTP tile mirrors a site from an FTP account.
    WNDLocalDocuments::setFtpPaneFactory([](QWidget *page) { return std::make_unique<ccFTPDownload>(page); });
    local.showInWeb = [this](const QString &url, const QString &message) { ShowInWeb(url, message); };
    // "Publish": the one publishing window, for the open project's site folder; it asks the project at Upload
    // whether its last Apply to Entire Site finished (nothing once the project's window is gone).
    local.publish = [](const platform::FolderItem &siteFolder, messenger &from) {
        std::function<bool()> siteCodeUnfinished;
        if (auto *window = dynamic_cast<WNDAnalysisLocal *>(&from))
            siteCodeUnfinished = [project = QPointer<WNDAnalysisLocal>(window)] {
                return project && project->project().Database() != nullptr && project->project().Database()->SiteCodeRunUnfinished();
            };
        WNDFTPUpload::Instance()->ShowMe(siteFolder, nullptr, std::move(siteCodeUnfinished));
    };
    // Its "Browse..." opens the one remote-folder picker. The picker answers the receiver it was last
    // started with, so the receiver is kept until the next start has replaced it there.
    PublishOpeners::instance().browseRemoteFolder = [](const PublishOpeners::RemoteFolderRequest &request,
                                                       std::shared_ptr<MessageReceiver> receiver) {
        static std::shared_ptr<MessageReceiver> answered;
        RemoteFolderPicker::Open(request.host, request.port, request.user, request.password, request.secure, receiver.get(),
                                 request.folder);
        answered = std::move(receiver);
    };
    // The search-engine scripts: the updater (Help menu, local window) and the captcha windows of every query socket.
    ShellWindows::Register(QString::fromLatin1(ShellWindows::kUpdateSearchEngines),
                           [] { WNDUpdateSearchEngines::Instance()->Show(); });
    local.scriptUpdater = [] { ShellWindows::Open(QString::fromLatin1(ShellWindows::kUpdateSearchEngines)); };
    SESocket::setDefaultCaptchaPrompt(CaptchaWindows::Prompt());
    // "Suggest Keywords": the one keyword suggestion window, for the page selected in the local window.
    local.keywordSuggest = [](qint64 pageId, DBAnalyze &db, messenger &window) {
        WNDKeywordSuggest::Instance()->ShowMe(pageId, db, window);
    };
    // "SEO Details": the off-page details sheet on the local analysis window.
    local.offPageDetails = [](DBAnalyze &db, messenger &window) {
        WNDGetOffPageDetails::Instance()->ShowMe(db, dynamic_cast<QWidget *>(&window));
    };
    // The top results sheet of a page's keywords, which answers "SR_Done"; the receiver closes it.
    local.topResults = [](qint64 pageId, const QString &keyword, DBAnalyze &db, messenger &window) {
        WNDUpdateSEResults::Instance()->ShowMe(window, pageId, db, keyword, dynamic_cast<QWidget *>(&window));
    };
    local.closeTopResults = [] { WNDUpdateSEResults::CloseCurrent(); };
    // The wizard's URL tile crawls a site; File > Download Selected Web Pages... fetches pages again.
    WNDLocalDocuments::setCrawlPaneFactory([](QWidget *page) { return std::make_unique<ccDownloadURL>(page); });
    local.reDownload = [](const QString &siteURL, const QStringList &urls, const QList<platform::FolderItem> &files,
                          messenger &window) {
        auto *sheet = new WNDUpdateWebPage(dynamic_cast<QWidget *>(&window)); // closing deletes it
        sheet->UpdateURLS(&window, siteURL, urls, files);
        return true;
    };
    local.closeReDownload = [] { WNDUpdateWebPage::closeCurrent(); };

    // The spy report window, opened by the spy window's "Reports"; its templates ("ReportTemplate") are read
    // from the settings file.
    ReportTemplate::RegisterDecoder();
    SpyWindowOpeners::instance().reports = [](std::shared_ptr<DBAnalyze> db, QWidget *) {
        WNDSpyReports::Instance()->ShowMe(std::move(db));
    };

    // The spy window's scan and update commands: the gather-links sheet's shared instance.
    SpyWindowOpeners::instance().gatherLinks = [](std::shared_ptr<DBAnalyze> db, QWidget *parent,
                                                  std::optional<QList<URLListItem>> urls, messenger &window) {
        WNDGatherLinks::Instance()->ShowMe(std::move(db), parent, std::move(urls), window);
    };
    // The spy window of a project: the open one of that project to the front, else a new one.
    SpyWindowOpeners::instance().spyWindow = [](std::shared_ptr<DBAnalyze> db) { WNDSEOSpy::OpenProject(std::move(db)); };
    // The spy project chooser: Window > Competitor Analysis and the start window's second tile.
    ShellWindows::Register(QString::fromLatin1(ShellWindows::kSpyProjects), [] { WNDSpyProjects::instance()->Show(); });
}

bool App::Event_Open()
{
    try {
        // 1. UseGDIPlus is a Windows drawing option: nothing here.
        m_settingsRead = Preferences::Load();                       // 2.
        mSPY::CreateHeadingMaps();                                  // 3.
        myResources::loadMeaningLessWords();                        // 4.
        mSPY::CreateListBoxChangeArrows();                          // 5.
        mAnalyze::LoadStopWords();                                  // 6.
        GLobals::LoadResources();                                   // 7.
        s_db = std::make_unique<DBInternal>();                      // 8.
        DBGlobals::SetMyDB(s_db.get());
        s_db->CreateSupportDB(QString::fromLatin1(AppIdentity::kProductName));
        if (m_quitRequested)
            return false;
        installCrashRecords(); // in the data folder the database step made
        mAnalyze::LoadnonHTMLFileExtensions();                      // 9.
        fillViewMenus();                                            // 10. and 11.
        placeIPDatabaseFile();                                      // 12.
        runVersionCheckWhenDue(Preferences::GetPreferencesFile().Exists()); // 13.
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        RuntimeExceptionPlus::DebugLog(QStringLiteral("App.Event_Open: ") + platform::describeException(e));
        platform::Dialogs::messageBox(QStringLiteral("Orvanta could not start."), platform::describeException(e),
                                      platform::Dialogs::Icon::Stop, QStringLiteral("Quit"));
        return false;
    }
    if (m_quitRequested)
        return false;
    m_open = true;
    // The settings are read, so the reporter shows the name and e-mail given last time.
    for (const QString &record : std::as_const(m_crashRecords))
        QTimer::singleShot(0, this, [record] { GlobalMethods::ReportCrashRecord(record); });
    m_crashRecords.clear();
    return true;
}

void App::installCrashRecords()
{
    // A run that died by a fatal signal left a record: taken now, reported once start-up is done.
    const QString folder = CrashSignals::DefaultFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    m_crashRecords = CrashSignals::TakePendingRecords(folder);
    CrashSignals::Install(folder);
}

void App::fillViewMenus()
{
    const QStringList analyses = QString::fromLatin1(kAnalyzeTexts).split(QLatin1Char(','));
    for (int i = 0; i < analyses.size(); ++i) {
        platform::MenuItem *item = AnalyzeAnalyze(i);
        if (item == nullptr)
            item = MenuBar1::AddArrayMember(QStringLiteral("AnalyzeAnalyze"));
        if (item != nullptr)
            item->setText(analyses.at(i));
    }
    const QStringList &headings = mSPY::HeaderNames();
    for (int i = 0; i < headings.size(); ++i) {
        platform::MenuItem *item = ColumnsColumns(i);
        if (item == nullptr)
            item = MenuBar1::AddArrayMember(QStringLiteral("ColumnsColumns"));
        if (item != nullptr) {
            item->setTag(mSPY::DBColumns().at(i));
            item->setText(headings.at(i));
        }
    }
    platform::MenuBar::instance().syncActions();
}

void App::placeIPDatabaseFile()
{
    const platform::FolderItem source = Resources::GetFile(GeoIP::FileName(), false);
    const platform::FolderItem support = platform::SpecialFolder::ApplicationSupport();
    const platform::FolderItem folder = support.isNull() ? support : support.Child(QString::fromLatin1(AppIdentity::kProductName));
    IPDatabaseFile::Place(source, folder);
}

namespace {
std::function<double()> &testClock()
{
    static std::function<double()> now;
    return now;
}
} // namespace

void App::setClockForTests(std::function<double()> now)
{
    testClock() = std::move(now);
}

void App::runVersionCheckWhenDue(bool settingsFileExisted)
{
    if (!settingsFileExisted)
        return;
    const double last = Preferences::DoubleValue(QString::fromLatin1(PreferenceKeys::kLastUpdateCheck),
                                                 PreferenceKeys::kLastUpdateCheckDefault);
    const double now = testClock() ? testClock()() : platform::Date::now().TotalSeconds();
    const bool due = last == 0 || last < now - kVersionCheckInterval;
    if (!due || !Preferences::BooleanValue(QString::fromLatin1(PreferenceKeys::kCheckVersion),
                                           PreferenceKeys::kCheckVersionDefault))
        return;
    // Started once the start window is on the screen: the request loads the network library, which the
    // first picture does not need.
    platform::afterFirstPaint(this, [url = VersionListURL(), version = AppIdentity::LongVersion()] {
        OnOpenVersionCheck::Start(url, version, false);
    });
}

bool App::SaveSettings()
{
    if (!m_saved)
        // Settings that were never read (a file that could not be opened, a start that failed before them)
        // are not written over the file.
        m_saved = !m_settingsRead || Preferences::Save();
    return *m_saved;
}

bool App::Event_Close()
{
    GeoIP::CloseDB();
    const bool saved = SaveSettings();
    // After a SIGTERM nobody is there to answer a box: the debug log has the cause.
    if (!saved && !platform::Window::quittingWithoutAsking())
        platform::Dialogs::messageBox(QStringLiteral("Orvanta could not save its settings."),
                                      Preferences::LastSaveError(), platform::Dialogs::Icon::Caution);
    // Set only by a verified install: the new copy starts as this one ends.
    ourUpdateFile = UpdateInstaller::ourUpdateFile();
    if (!ourUpdateFile.isNull() && ourUpdateFile.Exists() && !UpdateInstaller::Launch(ourUpdateFile))
        RuntimeExceptionPlus::DebugLog(QStringLiteral("The update at %1 could not be started.").arg(ourUpdateFile.NativePath()));
    return saved;
}

bool App::Event_UnhandledException(std::exception_ptr exception)
{
    RuntimeExceptionPlus::DebugLog(QStringLiteral("Unhandled exception: ") + platform::describeException(exception));
    if (GlobalMethods::HandleException(exception))
        return true;
    // A report is already under way: this one only reaches the console.
    fprintf(stderr, "%s\n", qPrintable(platform::describeException(exception)));
    return false;
}

bool App::_EditPreferences_Action()
{
    return ShellWindows::Open(QString::fromLatin1(ShellWindows::kPreferences));
}

bool App::_HelpUpdateSearchEngineScripts_Action()
{
    return ShellWindows::Open(QString::fromLatin1(ShellWindows::kUpdateSearchEngines));
}

bool App::_WindowGatherWindows_Action()
{
    WindowMenuManager::GatherWindows();
    return true;
}

bool App::_WindowBringAllToFront_Action()
{
    WindowMenuManager::BringAllToFront();
    return true;
}

bool App::_HelpAboutOrvanta_Action()
{
    AboutWindow::instance()->Show(false);
    return true;
}

bool App::_WindowManager_Action()
{
    WNDBegin::instance()->Show();
    return true;
}

bool App::_WindowAnalyseWebsite_Action()
{
    return ShellWindows::Open(QString::fromLatin1(ShellWindows::kLocalDocuments));
}

bool App::_WindowCompetitorAnalysis_Action()
{
    return ShellWindows::Open(QString::fromLatin1(ShellWindows::kSpyProjects));
}

bool App::_WindowVideoTutorials_Action()
{
    platform::Desktop::OpenURL(VideoTutorialsURL());
    return true;
}

void App::EnableMenuItems()
{
    const std::pair<const char *, const char *> windows[] = {
        {"EditPreferences", ShellWindows::kPreferences},
        {"HelpUpdateSearchEngineScripts", ShellWindows::kUpdateSearchEngines},
        {"WindowAnalyseWebsite", ShellWindows::kLocalDocuments},
        {"WindowCompetitorAnalysis", ShellWindows::kSpyProjects}};
    for (const auto &[item, window] : windows)
        if (!ShellWindows::Has(QString::fromLatin1(window)))
            if (platform::MenuItem *found = platform::MenuBar::instance().item(QString::fromLatin1(item)))
                found->setEnabled(false);
}

QString App::ApplicationIdentifier() const
{
    return AppIdentity::ApplicationIdentifier();
}

bool App::OpenProjectFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const platform::FolderItem file(absolute);
    if (!file.Exists() || file.IsFolder()) {
        platform::Dialogs::messageBox(QStringLiteral("The project file could not be found."),
                                      QStringLiteral("\"%1\" does not exist or is not a file.").arg(absolute),
                                      platform::Dialogs::Icon::Caution);
        return false;
    }
    for (platform::Window *window : platform::Window::frontToBack())
        if (auto *open = qobject_cast<WNDAnalysisLocal *>(window); open != nullptr && open->project().isDBOpened(file)) {
            open->Show();
            return true;
        }
    // Told before any window comes up: a file that cannot be opened gets one message, not a message over
    // an empty window and another after it.
    if (!LocalProject::CanOpen(file))
        return false;
    auto *window = new WNDAnalysisLocal; // closing destroys it
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Show();
    if (window->SendMessage(QString(MessageNames::kLoadLocalProject), QVariant::fromValue(file)))
        return true;
    window->close(); // the opening has told the user why, or the user cancelled it
    return false;
}

void App::ShowInWeb(const QString &url, const QString &message)
{
    QString text = message.isEmpty() ? kCommonStrings::kOpenInWebMsg() : message;
    const int at = int(text.indexOf(QLatin1String("^0")));
    if (at >= 0)
        text.replace(at, 2, url); // the whole address that Yes opens
    if (platform::Dialogs::question(kCommonStrings::kOpenInWeb(), text))
        platform::Desktop::OpenURL(url);
}

QString App::WebHost()
{
    const QString stored = Preferences::StringValue(QString::fromLatin1(PreferenceKeys::kWebHost), QString()).trimmed();
    const QUrl url(stored, QUrl::StrictMode);
    const bool usable = url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
                        && !url.host().isEmpty() && (url.path().isEmpty() || url.path() == QLatin1String("/"))
                        && !url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty();
    if (!usable)
        return VendorSite::WebSite();
    return url.toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
}

QString App::VideoTutorialsURL()
{
    return WebHost() + QString::fromLatin1(AppStrings::kVideoTutorialsPath);
}

QString App::VersionListURL()
{
    return WebHost() + QString::fromLatin1(AppStrings::kVersionListPath);
}
