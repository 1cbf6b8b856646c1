// The built application itself, started offscreen under a temporary home.
#include "../support/LocalHttpServer.h"
#include "../support/TempHome.h"

#include <acquire/ProjectFiles.h>
#include <app/SingleInstance.h>
#include <foundation/Preferences.h>
#include <platform/FileLock.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

namespace {

QProcessEnvironment environmentIn(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_FATAL_WARNINGS"), QStringLiteral("1")); // any Qt warning ends the run
    return environment;
}

QProcessEnvironment environmentFor(const TempHome &home)
{
    return environmentIn(home.path());
}

TEST(RealApplication, StartsShowsTheStartWindowAndQuitsThroughFileQuit)
{
    TempHome home;
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (int run = 0; run < 2; ++run) { // a first start, then a later one
        QProcess app;
        app.setProcessEnvironment(environmentFor(home));
        app.start(QStringLiteral(ORVANTA_APP_BINARY), {QStringLiteral("--quit-after-start")});
        ASSERT_TRUE(app.waitForFinished(60000));
        const QString errors = QString::fromUtf8(app.readAllStandardError());
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << qPrintable(errors);
        EXPECT_EQ(app.exitCode(), 0) << qPrintable(errors);
        EXPECT_FALSE(errors.contains(QStringLiteral("QWidget")) || errors.contains(QStringLiteral("QObject"))) << qPrintable(errors);
    }
    const QString folder = home.dataPath() + QStringLiteral("/Orvanta/");
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("com.tolvik.orvanta.xml")).size() > 0);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Orvanta")).size() > 0);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("db.gldb")).size() > 0);
}

// Start-up work runs on threads of its own (the font read-ahead, Qt's) while the main thread goes on:
// many starts in a row, a few at a time, each shows the start window and quits cleanly, and none
// changes the environment once a thread runs (getenv there could read it mid-change and crash).
TEST(RealApplication, ManyStartsInARowEachEndCleanly)
{
    TempHome home;
    constexpr int kStarts = 30;
    constexpr int kAtOnce = 5;
    for (int slot = 0; slot < kAtOnce; ++slot) {
        const QString runtime = home.path() + QStringLiteral("/%1/runtime").arg(slot);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    for (int first = 0; first < kStarts; first += kAtOnce) {
        std::vector<std::unique_ptr<QProcess>> apps;
        for (int slot = 0; slot < kAtOnce; ++slot) {
            apps.push_back(std::make_unique<QProcess>());
            apps.back()->setProcessEnvironment(environmentIn(home.path() + QStringLiteral("/%1").arg(slot)));
            apps.back()->start(QStringLiteral(ORVANTA_APP_BINARY), {QStringLiteral("--quit-after-start")});
        }
        for (int slot = 0; slot < kAtOnce; ++slot) {
            QProcess &app = *apps[size_t(slot)];
            SCOPED_TRACE(first + slot);
            ASSERT_TRUE(app.waitForFinished(60000));
            const QString errors = QString::fromUtf8(app.readAllStandardError());
            EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << qPrintable(errors);
            EXPECT_EQ(app.exitCode(), 0) << qPrintable(errors);
            EXPECT_FALSE(errors.contains(QStringLiteral("was changed while"))) << qPrintable(errors);
            EXPECT_FALSE(errors.contains(QStringLiteral("Sanitizer"))) << qPrintable(errors);
        }
    }
}

TEST(RealApplication, TheDesktopEntryValidatesAndTheProjectTypeIsKnownOnceInstalled)
{
    TempHome home;
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.dataPath());
    install.setProcessEnvironment(environment);
    install.start(QStringLiteral(ORVANTA_INSTALL_DESKTOP), {QStringLiteral(ORVANTA_APP_BINARY)});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();
    const QString entry = home.dataPath() + QStringLiteral("/applications/orvanta.desktop");
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    ASSERT_TRUE(validate.waitForFinished(60000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().constData();
    // A file manager opens a project with the application, which is handed the file's path.
    QFile desktop(entry);
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(desktop.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("MimeType=application/x-orvanta-project;")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=\"" ORVANTA_APP_BINARY "\" %f"))) << qPrintable(lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(QFile::exists(home.dataPath() + QStringLiteral("/icons/hicolor/256x256/apps/orvanta.png")));
    EXPECT_TRUE(QFile::exists(home.dataPath() + QStringLiteral("/icons/hicolor/16x16/apps/orvanta.png")));
    // A scalable icon beside the sizes, and a 16-pixel one drawn for its size rather than the big one shrunk.
    QFile svg(home.dataPath() + QStringLiteral("/icons/hicolor/scalable/apps/orvanta.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().startsWith("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    const QImage small = QImage(home.dataPath() + QStringLiteral("/icons/hicolor/16x16/apps/orvanta.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage shrunk = QImage(home.dataPath() + QStringLiteral("/icons/hicolor/256x256/apps/orvanta.png"))
                              .scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(small.size(), QSize(16, 16));
    EXPECT_NE(small, shrunk);

    // The MIME database of this process is read on first use, from the home set up above.
    QFile project(home.path() + QStringLiteral("/Blue Widgets.orvp"));
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.write(QByteArray("SQLite format 3") + '\0');
    project.close();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(project.fileName());
    EXPECT_EQ(type.name(), QStringLiteral("application/x-orvanta-project"));
    EXPECT_TRUE(type.inherits(QStringLiteral("application/vnd.sqlite3")));
    // The type names its own icon, and the icon theme has it at every size, each drawn for that size.
    EXPECT_EQ(type.iconName(), QStringLiteral("application-x-orvanta-project"));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file = home.dataPath() + QStringLiteral("/icons/hicolor/%1x%1/mimetypes/%2.png").arg(size).arg(type.iconName());
        EXPECT_EQ(QImage(file).size(), QSize(size, size)) << qPrintable(file);
    }
}

TEST(RealApplication, HelpNamesTheProjectArgument)
{
    TempHome home;
    QProcess app;
    app.setProcessEnvironment(environmentFor(home));
    app.start(QStringLiteral(ORVANTA_APP_BINARY), {QStringLiteral("--help")});
    ASSERT_TRUE(app.waitForFinished(60000));
    EXPECT_EQ(app.exitCode(), 0);
    const QString help = QString::fromUtf8(app.readAllStandardOutput());
    EXPECT_TRUE(help.contains(QStringLiteral("[project]"))) << qPrintable(help);
    EXPECT_TRUE(help.contains(QStringLiteral("A project file (.orvp) to open"))) << qPrintable(help);
}

// The answers that end the program before any window: each a clean exit (no leak or race under the
// sanitizers while start-up work runs on other threads).
TEST(RealApplication, VersionAndABadOptionEndTheProgramCleanly)
{
    TempHome home;
    const struct
    {
        const char *argument;
        int code;
        const char *out;
        const char *err;
    } cases[] = {{"--version", 0, "Orvanta ", ""}, {"--no-such-option", 1, "", "Unknown option 'no-such-option'"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argument);
        QProcess app;
        app.setProcessEnvironment(environmentFor(home));
        app.start(QStringLiteral(ORVANTA_APP_BINARY), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(app.waitForFinished(60000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), c.code);
        EXPECT_TRUE(QString::fromUtf8(app.readAllStandardOutput()).contains(QLatin1String(c.out)));
        const QString err = QString::fromUtf8(app.readAllStandardError());
        EXPECT_TRUE(err.contains(QLatin1String(c.err))) << qPrintable(err);
        EXPECT_FALSE(err.contains(QLatin1String("Sanitizer"))) << qPrintable(err);
    }
}

// A project over a site folder of one page, in the home.
platform::FolderItem makeProject(const TempHome &home, const QString &domain)
{
    const QString site = home.path() + QStringLiteral("/sites/") + domain;
    QDir().mkpath(site);
    QFile page(site + QStringLiteral("/index.html"));
    if (page.open(QIODevice::WriteOnly))
        page.write("<html><head><title>Blue</title></head><body><h1>Blue</h1></body></html>");
    page.close();
    platform::FolderItem project;
    EXPECT_EQ(ProjectFiles::Create(platform::FolderItem(home.path()), domain, platform::FolderItem(site), project),
              ProjectFiles::CreateResult::Created);
    return project;
}

// The application with the environment of the home, but without fatal warnings: a project window warns
// that the web view's context came before its initialisation, which is not what these tests are about.
void startIn(QProcess &app, const TempHome &home, const QStringList &arguments)
{
    QProcessEnvironment environment = environmentFor(home);
    environment.remove(QStringLiteral("QT_FATAL_WARNINGS"));
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(ORVANTA_APP_BINARY), arguments);
}

// SIGTERM (a logout, a shutdown) ends the application as File > Quit does, without a question: a clean
// exit, and the settings written (a first start has none before its quit), an open window's place among them.
TEST(RealApplication, SIGTERMQuitsAsFileQuitDoesAndWritesTheSettings)
{
    const struct
    {
        const char *what;
        bool project;
    } runs[] = {{"the start window", false}, {"a project's window", true}};
    for (const auto &run : runs) {
        SCOPED_TRACE(run.what);
#if defined(__SANITIZE_ADDRESS__)
        if (run.project) {
            continue; // a project window opens a web view, which the sanitized build leaves out
        }
#endif
        TempHome home;
        const QString settings = home.dataPath() + QStringLiteral("/Orvanta/com.tolvik.orvanta.xml");
        platform::FolderItem project;
        if (run.project)
            project = makeProject(home, QStringLiteral("blue.example"));
        QProcess app;
        if (run.project) {
            startIn(app, home, {project.NativePath()});
        } else {
            app.setProcessEnvironment(environmentFor(home));
            app.start(QStringLiteral(ORVANTA_APP_BINARY), {});
        }
        ASSERT_TRUE(app.waitForStarted());
        // Listening, the application object is made and its handler in place; the project's lock is taken
        // as its window opens.
        const QString socket = home.runtimePath() + QStringLiteral("/orvanta.socket");
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return app.state() != QProcess::Running
                   || (QFileInfo::exists(socket) && (!run.project || platform::FileLock::HeldElsewhere(project.NativePath())));
        }, 60000));
        ASSERT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().constData();
        ASSERT_FALSE(QFileInfo::exists(settings));
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(60000)) << app.readAllStandardError().constData();
        const QString errors = QString::fromUtf8(app.readAllStandardError());
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << qPrintable(errors);
        EXPECT_EQ(app.exitCode(), 0) << qPrintable(errors);
        QFile written(settings);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the settings were not written";
        if (run.project) {
            EXPECT_TRUE(written.readAll().contains("WNDAnalysisLocal_Width")) << "the window's place was not kept";
        }
    }
}

// Two files opened together from the desktop start two copies at the same moment, here over a socket
// that a crashed copy left: one copy stays and opens both projects, the other hands its over and ends.
TEST(RealApplication, TwoStartsAtOnceLeaveOneCopyWithBothProjects)
{
#if defined(__SANITIZE_ADDRESS__)
    // The running copy opens a project window, whose report view starts Chromium: Qt WebEngine is not built
    // with the sanitizers, so its processes and its allocations at exit would be judged as ours (as for the
    // web view's own tests, which the sanitized build leaves out).
    GTEST_SKIP() << "opens a web view, which the sanitized build leaves out";
#endif
    TempHome home;
    const platform::FolderItem blue = makeProject(home, QStringLiteral("blue.example"));
    const platform::FolderItem green = makeProject(home, QStringLiteral("green.example"));
    QProcess crashed; // binds the socket's name and ends without removing it
    crashed.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import socket, sys\n"
                                                                                    "s = socket.socket(socket.AF_UNIX)\n"
                                                                                    "s.bind(sys.argv[1])\n"),
                                              home.runtimePath() + QStringLiteral("/orvanta.socket")});
    ASSERT_TRUE(crashed.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo::exists(home.runtimePath() + QStringLiteral("/orvanta.socket")));

    QProcess one;
    QProcess two;
    startIn(one, home, {blue.NativePath()});
    startIn(two, home, {green.NativePath()});
    ASSERT_TRUE(one.waitForStarted() && two.waitForStarted());
    // One of them ends (handing over), the other runs on.
    ASSERT_TRUE(testsupport::waitUntil([&] { return one.state() == QProcess::NotRunning || two.state() == QProcess::NotRunning; }, 60000));
    QProcess &ended = one.state() == QProcess::NotRunning ? one : two;
    QProcess &running = &ended == &one ? two : one;
    EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended.exitCode(), 0) << ended.readAllStandardError().constData();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return platform::FileLock::HeldElsewhere(blue.NativePath()) && platform::FileLock::HeldElsewhere(green.NativePath());
    }, 60000)) << "the running copy did not open both projects";
    EXPECT_EQ(running.state(), QProcess::Running);

    running.terminate();
    if (!running.waitForFinished(30000))
        running.kill();
}

// A second start hands its project to the running copy and ends; the running copy opens it (and so
// holds its lock). A start with nothing to open ends as well, and the first copy keeps running.
TEST(RealApplication, ASecondStartHandsItsProjectToTheFirstAndEnds)
{
#if defined(__SANITIZE_ADDRESS__)
    // The running copy opens a project window, whose report view starts Chromium: Qt WebEngine is not built
    // with the sanitizers, so its processes and its allocations at exit would be judged as ours (as for the
    // web view's own tests, which the sanitized build leaves out).
    GTEST_SKIP() << "opens a web view, which the sanitized build leaves out";
#endif
    TempHome home;
    const platform::FolderItem project = makeProject(home, QStringLiteral("blue.example"));
    QProcess first;
    startIn(first, home, {});
    ASSERT_TRUE(first.waitForStarted());
    const QString socket = home.runtimePath() + QStringLiteral("/orvanta.socket");
    const bool listening = testsupport::waitUntil([&] { return QFileInfo::exists(socket) || first.state() == QProcess::NotRunning; }, 60000);
    ASSERT_TRUE(listening && first.state() == QProcess::Running) << first.readAllStandardError().constData();

    const struct
    {
        const char *what;
        QStringList arguments;
    } starts[] = {{"with the project", {project.NativePath()}}, {"with nothing", {}}};
    for (const auto &start : starts) {
        SCOPED_TRACE(start.what);
        QProcess second;
        second.setProcessEnvironment(environmentFor(home));
        second.start(QStringLiteral(ORVANTA_APP_BINARY), start.arguments);
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
        EXPECT_EQ(first.state(), QProcess::Running);
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return platform::FileLock::HeldElsewhere(project.NativePath()); }, 60000))
        << "the first copy did not open the project";

    first.terminate();
    if (!first.waitForFinished(30000))
        first.kill();
}

// A later start while the first shows a box at its start (here: its project is missing) hands over at
// once rather than waiting out the box and running as a second copy.
TEST(RealApplication, ALaterStartHandsOverWhileTheFirstShowsABox)
{
    TempHome home;
    QProcess first;
    startIn(first, home, {home.path() + QStringLiteral("/missing.orvp")});
    ASSERT_TRUE(first.waitForStarted());
    // The database is put in place after the first took its lock and before the project is looked for.
    const QString database = home.dataPath() + QStringLiteral("/Orvanta/db.gldb");
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(database).size() > 0 || first.state() != QProcess::Running; }, 60000));
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().constData();

    QProcess later;
    startIn(later, home, {});
    EXPECT_TRUE(later.waitForFinished(60000)) << "ran as a second copy";
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().constData();
    EXPECT_EQ(first.state(), QProcess::Running);

    for (QProcess *app : {&later, &first}) {
        app->terminate();
        if (!app->waitForFinished(30000))
            app->kill();
    }
}

// A start while the running copy quits, its settings' save slower than a start waits for a copy that is
// still starting: it waits for the save, then runs as the first on the saved settings, and its own quit
// writes them back as saved, not the older file's window places. The test is the quitting copy.
TEST(RealApplication, AStartDuringASlowQuitWaitsForTheSaveAndKeepsIt)
{
    TempHome home;
    const QString key = QStringLiteral("WNDLocalDocuments_Left");
    Preferences::Reset();
    Preferences::setIntegerValue(key, 11);
    ASSERT_TRUE(Preferences::Save()); // the file before the quit
    SingleInstance quitting;
    ASSERT_TRUE(quitting.isFirst());
    ASSERT_TRUE(quitting.Listen([](const QByteArray &) {}));
    quitting.StopListening();

    QProcess later;
    startIn(later, home, {});
    ASSERT_TRUE(later.waitForStarted());
    // Past the 10 s a start waits for a copy that is starting, it has not started: the database it puts in
    // place after reading the settings is not there. (Had it run, it read the older file, and this save
    // comes after.)
    const QString database = home.dataPath() + QStringLiteral("/Orvanta/db.gldb");
    EXPECT_FALSE(testsupport::waitUntil([&] { return QFileInfo::exists(database) || later.state() != QProcess::Running; }, 13000))
        << "it ran before the settings were saved " << later.readAllStandardError().constData();
    Preferences::setIntegerValue(key, 222);
    ASSERT_TRUE(Preferences::Save());
    quitting.Leave();
    const QString socket = home.runtimePath() + QStringLiteral("/orvanta.socket");
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(socket) || later.state() != QProcess::Running; }, 30000));
    EXPECT_EQ(later.state(), QProcess::Running) << "it runs as the first";
    later.terminate();
    ASSERT_TRUE(later.waitForFinished(60000));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    Preferences::Reset();
    ASSERT_TRUE(Preferences::Load());
    EXPECT_EQ(Preferences::IntegerValue(key, -1), 222) << "the older settings were written back";
    Preferences::Reset();
}

// A later start hands over its project argument as the file system has the name, one that is not UTF-8
// too (the application's decoded arguments hold it altered); a relative name goes made absolute against
// the start's folder. The test itself is the running copy.
TEST(RealApplication, ALaterStartHandsOverTheNamesOwnBytes)
{
    TempHome home;
    SingleInstance first;
    ASSERT_TRUE(first.isFirst());
    QList<QByteArray> received;
    ASSERT_TRUE(first.Listen([&received](const QByteArray &name) { received << name; }));
    const QByteArray folder = QFile::encodeName(home.path());
    QList<QByteArray> environment;
    for (const QString &variable : environmentFor(home).toStringList())
        environment << QFile::encodeName(variable);
    std::vector<char *> envp;
    for (QByteArray &variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const struct
    {
        QByteArray argument;
        QByteArray arrives;
    } cases[] = {{folder + "/caf\xE9.orvp", folder + "/caf\xE9.orvp"}, {"caf\xE9.orvp", folder + "/caf\xE9.orvp"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        received.clear();
        QByteArray binary(ORVANTA_APP_BINARY);
        QByteArray argument = c.argument;
        char *argv[] = {binary.data(), argument.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
        pid_t child = -1;
        const int spawned = ::posix_spawn(&child, binary.constData(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
        int status = -1;
        const bool ended = testsupport::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60000);
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        ASSERT_TRUE(ended);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(testsupport::waitUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received, QList<QByteArray>{c.arrives});
    }
}

} // namespace
