// Orvanta entry point: the application object, start-up, the start window, the event loop, quit.
#include "AboutWindow.h"
#include "App.h"
#include "FontConfigWarmUp.h"
#include "app/screenshots/SceneFolder.h"
#include "app/screenshots/Screenshots.h"
#include "ShellStyle.h"
#include "SingleInstance.h"
#include "WNDBegin.h"

#include <platform/Dialogs.h>
#include <platform/ui/Application.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Window.h>
#ifdef ORVANTA_WEB_REPORT_VIEW
#include <local/reportsweb/WebEngineSandbox.h>
#include <local/reportsweb/WebReportViewer.h>
#include <spy/reportsweb/WebSpyReportView.h>
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>


namespace {

// A start that waits this long for a quitting copy says why it does not show up yet.
constexpr qint64 kQuittingNoticeMs = 1000;

// The run renders or checks screenshots (read before the parser exists, which needs the application).
bool rendersScreenshots(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with("--screenshots") || argument.starts_with("--check-screenshots"))
            return true;
    }
    return false;
}

// False for the options that end the run without the start window.
bool showsWindows(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        for (const std::string_view answer : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (argument == answer)
                return false;
    }
    return !rendersScreenshots(argc, argv);
}

// The project argument's bytes as the file system has them, made absolute against the current folder:
// arguments() has decoded them already (a name that is not UTF-8 comes out altered), argv still holds
// them. `arguments` is argv as the application object left it, one for one.
QByteArray namedProjectBytes(const QStringList &arguments, int argc, char **argv, const QString &named)
{
    QByteArray name = QFile::encodeName(named);
    bool optionsEnded = false;
    for (int i = 1; i < argc && arguments.size() == argc; ++i) {
        const QString &argument = arguments[i];
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if ((optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) && argument == named) {
            name = argv[i];
            break;
        }
    }
    if (name.isEmpty() || name.startsWith('/'))
        return name;
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    return error ? name : QByteArray::fromStdString(here.native()) + '/' + name;
}

} // namespace

int main(int argc, char **argv)
{
    // Every change to the environment comes first, before any thread starts: getenv in another thread
    // (fontconfig in the font read-ahead, Qt's, Chromium's) could read it while it is rewritten.
#ifdef ORVANTA_WEB_REPORT_VIEW
    // Before the first web view: as root Chromium starts only without its sandbox.
    prepareWebEngineSandbox();
    if (rendersScreenshots(argc, argv))
        addChromiumFlag("--disable-gpu"); // the report view renders offscreen without a GPU
#endif
    if (rendersScreenshots(argc, argv))
        prepareSceneFolders(); // the scenes' own folders, without changing the environment later
    // Read while the application object and the shell start, for a run that shows the start window; the
    // runs that only answer or render screenshots read fonts when they need them (and leave fontconfig's
    // configuration to Qt, which frees it).
    std::optional<FontConfigWarmUp> fonts;
    if (showsWindows(argc, argv))
        fonts.emplace();
    platform::Application app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("orvanta"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("orvanta")));
#ifdef ORVANTA_WEB_REPORT_VIEW
    installWebReportViewer();
    installWebSpyReportView(); // the spy report's page, with JavaScript off
#endif

    QCommandLineParser parser;
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption quitOption(QStringLiteral("quit-after-start"),
                                        QStringLiteral("Quit through File > Quit once the start window has painted (smoke test)."));
    parser.addOption(quitOption);
    const QCommandLineOption screenshotsOption(QStringLiteral("screenshots"),
                                               QStringLiteral("Render every control into PNGs and an index.html in <dir>."),
                                               QStringLiteral("dir"));
    const QCommandLineOption withoutIndexOption(QStringLiteral("screenshots-without-index"),
                                                QStringLiteral("With --screenshots: only this scale's PNGs."));
    const QCommandLineOption checkOption(QStringLiteral("check-screenshots"),
                                         QStringLiteral("Check that the screenshots in <dir> decode and are not blank."),
                                         QStringLiteral("dir"));
    const QCommandLineOption shareOption(QStringLiteral("screenshots-share"),
                                         QStringLiteral("With --screenshots or --check-screenshots: only the k-th of n equal parts of the shots."),
                                         QStringLiteral("k/n"));
    parser.addPositionalArgument(QStringLiteral("project"),
                                 QStringLiteral("A project file (.orvp) to open, as a double-click in the project list does."),
                                 QStringLiteral("[project]"));
    parser.addOption(screenshotsOption);
    parser.addOption(withoutIndexOption);
    parser.addOption(checkOption);
    parser.addOption(shareOption);
    // Help, the version and a bad option are answered here rather than by process(), which ends the
    // program through exit(): returning lets the application object and the font thread end in order.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(parser.errorText()));
        if (fonts)
            fonts->finish();
        return 1;
    }
    if (parser.isSet(helpOption) || parser.optionNames().contains(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        if (fonts)
            fonts->finish();
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(QCoreApplication::applicationVersion()));
        if (fonts)
            fonts->finish();
        return 0;
    }
    if (parser.isSet(screenshotsOption) || parser.isSet(checkOption)) {
        // Screenshots are pinned to one font (fonts-dejavu-core), whatever the desktop's is.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        const std::optional<ScreenshotShare> share =
            parser.isSet(shareOption) ? parseScreenshotShare(parser.value(shareOption)) : ScreenshotShare{};
        if (!share) {
            std::fprintf(stderr, "%s: --screenshots-share takes k/n with 1 <= k <= n\n", qPrintable(QCoreApplication::applicationName()));
            return 1;
        }
        if (parser.isSet(checkOption))
            return checkScreenshots(parser.value(checkOption), *share);
        return renderScreenshots(parser.value(screenshotsOption), !parser.isSet(withoutIndexOption), *share);
    }

    // One copy per user: a later start hands its project (or nothing) to the running one and ends. A smoke
    // run neither hands over nor listens, so it never meets a copy the user runs.
    const bool oneCopy = !parser.isSet(quitOption);
    std::optional<SingleInstance> instance;
    if (oneCopy) {
        instance.emplace();
        const QStringList named = parser.positionalArguments();
        // A copy that is quitting still writes its settings: this start waits for them, and says so
        // when that takes a while.
        std::unique_ptr<QLabel> notice;
        const auto waiting = [&notice](qint64 waitedMs) {
            if (!notice && waitedMs >= kQuittingNoticeMs) {
                notice = std::make_unique<QLabel>(QStringLiteral("Orvanta is waiting for its other copy to finish quitting..."));
                notice->setWindowTitle(QStringLiteral("Orvanta"));
                notice->setMargin(24);
                notice->show();
            }
            if (notice)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        if (!instance->isFirst()
            && instance->HandOver(named.isEmpty() ? QByteArray()
                                                  : namedProjectBytes(QCoreApplication::arguments(), argc, argv, named.constFirst()),
                                  10000, waiting)) {
            if (fonts)
                fonts->finish();
            return 0;
        }
        notice.reset();
        if (!instance->isFirst() && instance->otherIsQuitting()) {
            // Run now, this copy would read the settings the other is still writing and put the older ones
            // back at its own quit.
            platform::Dialogs::messageBox(QStringLiteral("Orvanta could not start."),
                                          QStringLiteral("Another copy of Orvanta is still quitting. Open Orvanta again once it has ended."),
                                          platform::Dialogs::Icon::Caution);
            if (fonts)
                fonts->finish();
            return 1;
        }
    }

    // The start window's pictures decode while the shell starts.
    if (parser.positionalArguments().isEmpty())
        WNDBegin::prefetchPictures();
    QApplication::setStyle(new ShellStyle); // the application takes it over
    App shell;
    // A later start is answered from here on, before anything at start can wait on the user (a box for a
    // project that is missing or locked, a crash report): it must not wait out a box and run as a second
    // copy. What it hands over is kept until the start-up is through.
    bool quitting = false;
    const auto takeHandOver = [&shell, &quitting](const QByteArray &name) {
        if (quitting)
            return; // nothing opens in a copy that is ending, even in a box's loop at quit
        if (!name.isEmpty()) {
            shell.OpenProjectFile(QFile::decodeName(name));
            return;
        }
        const QList<platform::Window *> windows = platform::Window::frontToBack();
        if (windows.isEmpty())
            WNDBegin::instance()->Show();
        else
            windows.constFirst()->Show();
    };
    bool startedUp = false;
    QList<QByteArray> handedOver;
    if (instance && instance->isFirst())
        instance->Listen([&](const QByteArray &name) {
            if (startedUp)
                takeHandOver(name);
            else
                handedOver << name;
        });
    shell.Initialize();
    if (!shell.Event_Open()) {
        // A step failed or asked to quit: no start window over half-made globals, no settings saved.
        return 1;
    }
    // A project named on the command line (the desktop entry's %f) opens in place of the start window;
    // one that cannot be opened is named in a message and the start window comes up.
    const QStringList projects = parser.positionalArguments();
    if (fonts)
        fonts->wait();
    if (projects.isEmpty() || parser.isSet(quitOption) || !shell.OpenProjectFile(projects.constFirst())) {
        WNDBegin *start = WNDBegin::instance();
        if (parser.isSet(quitOption))
            start->onFirstPaint = [] {
                if (platform::MenuItem *quit = platform::MenuBar::instance().item(QStringLiteral("FileQuit")))
                    platform::MenuBar::instance().choose(*quit);
            };
    }
    // The hand-overs that came during the start-up, from the loop's first pass.
    startedUp = true;
    if (!handedOver.isEmpty())
        QTimer::singleShot(0, &*instance, [&handedOver, &takeHandOver] {
            for (const QByteArray &name : std::exchange(handedOver, {}))
                takeHandOver(name);
        });
    const int code = platform::Application::exec();
    // Quitting from here on: no hand-over is taken (the settings' box below may wait on the user, and its
    // loop would take one). The lock is kept until the settings are written: a later start waits for them
    // and reads what this copy saved, instead of reading the old file and writing it back at its own quit.
    // Then it runs as the first copy, not one that waits on this copy's box.
    quitting = true;
    if (instance)
        instance->StopListening();
    shell.SaveSettings();
    if (instance)
        instance->Leave();
    shell.Event_Close();
    delete WNDBegin::existing();
    delete AboutWindow::existing();
    return code;
}
