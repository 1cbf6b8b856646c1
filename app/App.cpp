#include "App.h"

#include "AboutWindow.h"
#include "IPDatabaseFile.h"
#include "MenuBar1.h"
#include "ShellWindows.h"
#include "VersionCheck.h"
#include "WNDBegin.h"

#include <acquire/ui/WNDLocalDocuments.h>
#include <analysis/mAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <db/GeoIP.h>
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
#include <local/window/LocalWindowOpeners.h>
#include <local/window/WNDAnalysisLocal.h>
#include <platform/Date.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/SpecialFolder.h>
#include <platform/UnhandledException.h>
#include <platform/text.h>
#include <platform/ui/Speech.h>
#include <prefs/SiteProfile.h>
#include <prefs/ui/WNDPreferences.h>
#include <ui/WindowHelpers.h>
#include <ui/WindowMenuWindow.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <memory>

namespace {

App *s_app = nullptr;
std::unique_ptr<DBInternal> s_db;

constexpr double kVersionCheckInterval = 518400; // six days, in seconds

const char *const kAnalyzeTexts = "IP,Domain,URL PageRank,Domain PageRank,Links Back,Anchor Link,Anchor Text,"
                                  "Top Level Domain,Country,DMOZ Listing,Social Tags,FaceBook Likes,Facebook Shares,"
                                  "XML Sitemap,Search Engine,Status";

QString lineBreaks()
{
    return platform::EndOfLine() + platform::EndOfLine();
}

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

    // What the local analysis window opens elsewhere: the project list and the browser question.
    LocalWindowOpeners &local = LocalWindowOpeners::instance();
    local.projects = [](messenger &) { ShellWindows::Open(QString::fromLatin1(ShellWindows::kLocalDocuments)); };
    ShellWindows::Register(QString::fromLatin1(ShellWindows::kLocalDocuments),
                           [] { WNDLocalDocuments::instance()->ShowME(nullptr); });
    local.showInWeb = [this](const QString &url, const QString &message) { ShowInWeb(url, message); };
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
    return true;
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
    VersionCheck *check = VersionCheck::Start(VersionListURL(), AppIdentity::LongVersion());
    check->SurpressMessages = true;
}

bool App::Event_Close()
{
    GeoIP::CloseDB();
    bool saved = true;
    // Settings that were never read (a file that could not be opened, a start that failed before them)
    // are not written over the file.
    if (m_settingsRead) {
        saved = Preferences::Save();
        if (!saved)
            platform::Dialogs::messageBox(QStringLiteral("Orvanta could not save its settings."),
                                          Preferences::LastSaveError(), platform::Dialogs::Icon::Caution);
    }
    if (!ourUpdateFile.isNull())
        RuntimeExceptionPlus::DebugLog(QStringLiteral("An update at %1 is not launched: updates are not verified on "
                                                      "this platform yet.")
                                           .arg(ourUpdateFile.NativePath()));
    return saved;
}

bool App::Event_UnhandledException(std::exception_ptr exception)
{
    const QString text = platform::describeException(exception);
    if (m_handlingException) {
        fprintf(stderr, "%s\n", qPrintable(text));
        return false;
    }
    m_handlingException = true;
    RuntimeExceptionPlus::DebugLog(QStringLiteral("Unhandled exception: ") + text);
    const auto answer = platform::Dialogs::messageBox(
        QStringLiteral("Orvanta ran into an unexpected error."),
        text + lineBreaks() + QStringLiteral("Quit Orvanta now? Continuing may leave a window in an unfinished state."),
        platform::Dialogs::Icon::Stop, QStringLiteral("Quit"), QStringLiteral("Continue"));
    m_handlingException = false;
    if (answer == platform::Dialogs::Button::Action)
        QCoreApplication::exit(1);
    return true;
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
    auto *window = new WNDAnalysisLocal; // closing destroys it
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Show();
    if (window->SendMessage(QString(MessageNames::kLoadLocalProject), QVariant::fromValue(file)))
        return true;
    window->close();
    platform::Dialogs::messageBox(QStringLiteral("The project file could not be opened."),
                                  QStringLiteral("\"%1\" is not an Orvanta project, or it is damaged.").arg(absolute),
                                  platform::Dialogs::Icon::Caution);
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
