#pragma once

#include <platform/FolderItem.h>
#include <platform/ui/Control.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

// The application object: start-up, quit, unhandled exceptions and the application-wide menu
// commands. It sits over platform::Application (which the process makes first) and is the last stop of
// the menu bar's command chain. One per process; main thread only.
class App final : public QObject, public platform::MenuTarget
{
public:
    App();
    ~App() override;
    // The application object of the run; null before one is made.
    static App *instance();

    // Early start-up: the exception hook, the file types, the menu bar installed with this object as its
    // last stop, and the nine handlers bound by item name.
    void Initialize();
    // The start-up steps in their order. False when a step raised (reported to the user) or asked to
    // quit: the caller then quits without a start window, and Event_Close saves no settings.
    bool Event_Open();
    // Quit's first step, before a later start may run as the first copy and read the settings: they are
    // saved when they were read. False when the save failed (Event_Close tells it). Once per run.
    bool SaveSettings();
    // Quit: the IP-to-country database closed, the settings saved unless SaveSettings did, a failed save
    // told to the user. False when the settings could not be saved.
    bool Event_Close();
    // The crash reporter (GlobalMethods::HandleException); true when handled. While one report is under
    // way a second exception is not shown (false).
    bool Event_UnhandledException(std::exception_ptr exception);
    // Floating windows are a Mac matter: nothing to show or hide here.
    void Event_Activate() {}
    void Event_Deactivate() {}

    bool _EditPreferences_Action();
    bool _HelpUpdateSearchEngineScripts_Action();
    bool _WindowGatherWindows_Action();
    bool _WindowBringAllToFront_Action();
    bool _HelpAboutOrvanta_Action();
    bool _WindowManager_Action();
    bool _WindowAnalyseWebsite_Action();
    bool _WindowCompetitorAnalysis_Action();
    bool _WindowVideoTutorials_Action();

    QString ApplicationIdentifier() const;
    // A project file named on the command line, opened as a double-click in the project list opens it
    // (its window brought forward when it is open already). A file that cannot be opened (missing,
    // damaged, half-made, read-only, open in another copy) gets one message naming it and the cause,
    // before any window is made; false then.
    bool OpenProjectFile(const QString &path);
    // Asks before opening a web address; the question names the address it opens, query included.
    void ShowInWeb(const QString &url, const QString &message = {});
    bool OKToDownloadUpdate(const QString &version) const { return true; }

    // The maker's web site (update server and tutorial pages): the setting "Web_Host", an http or
    // https address without a path; anything else gives the build's VendorSite::WebSite().
    static QString WebHost();
    static QString VideoTutorialsURL();
    static QString VersionListURL();

    // Items whose window no subsystem has registered yet are disabled.
    void EnableMenuItems() override;

    // The installed update that starts at quit: taken from the updater, which sets it only after a verified
    // install.
    platform::FolderItem ourUpdateFile;
    bool DoForceUpdateOnCheck = false;

    // Replaces the clock of the version check's due test (total seconds); empty restores the real one.
    static void setClockForTests(std::function<double()> now);

    // Whether Event_Open ran to its end.
    bool isOpen() const { return m_open; }

private:
    void placeIPDatabaseFile();
    void runVersionCheckWhenDue(bool settingsFileExisted);
    void fillViewMenus();
    // Takes the records of crashed runs and installs the fatal-signal handler.
    void installCrashRecords();

    bool m_open = false;
    bool m_settingsRead = false;    // the store holds what the settings file held (or there was none)
    bool m_quitRequested = false;   // a step asked the application to quit
    std::optional<bool> m_saved;    // SaveSettings' outcome, once it ran
    QStringList m_crashRecords;     // left by runs that died by a fatal signal, reported after start-up
};

namespace AppStrings {
// The video-tutorial page's path and query (the host is App::WebHost()).
inline constexpr char kVideoTutorialsPath[] = "/orvantavideos.php?utm_source=Orvanta&utm_medium=software&utm_campaign=videos";
inline constexpr char kVersionListPath[] = "/pads/orvantaPAD.plist";
} // namespace AppStrings
