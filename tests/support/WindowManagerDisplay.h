#pragma once

#include "ChildRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Frames, title bars and maximising exist only under a window manager, which the offscreen platform has
// not. A test whose body needs one begins with `if (!runHereUnderWindowManager()) return;`: in the test
// program it starts an X server of its own (Xvfb, on a display it picks itself) and a window manager
// (openbox), runs the same test again in a fresh copy of this program on Qt's X11 platform there, and
// reports the copy's failures with its output; in that copy the body runs. Skipped with the reason where
// Xvfb, openbox or Qt's X11 platform is missing.
class WindowManagerDisplay final
{
public:
    WindowManagerDisplay() = default;
    WindowManagerDisplay(const WindowManagerDisplay &) = delete;
    WindowManagerDisplay &operator=(const WindowManagerDisplay &) = delete;
    ~WindowManagerDisplay()
    {
        for (QProcess *process : {&m_manager, &m_server}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Empty when both run, else why not.
    std::string start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || openbox.isEmpty())
            return "Xvfb and openbox (packages xvfb, openbox) are needed for a window manager";
        if (!m_folder.isValid())
            return "no temporary folder";
        // -displayfd: the server picks a free display and writes its number once it accepts clients.
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1440x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        const QDeadlineTimer deadline(20000);
        while (!number.contains('\n') && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(200);
            number += m_server.readAllStandardOutput();
        }
        if (!number.contains('\n'))
            return "Xvfb did not start: " + m_server.readAllStandardError().toStdString();
        m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

        // openbox runs its start-up command once it manages the screen: that command marks it ready.
        const QString ready = m_folder.filePath(QStringLiteral("ready"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.insert(QStringLiteral("HOME"), m_folder.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.filePath(QStringLiteral("config")));
        m_manager.setProcessEnvironment(environment);
        m_manager.setProcessChannelMode(QProcess::MergedChannels);
        m_manager.start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                  QStringLiteral("touch ") + ready});
        const QDeadlineTimer managed(20000);
        while (!QFile::exists(ready) && !managed.hasExpired() && m_manager.state() != QProcess::NotRunning)
            m_manager.waitForFinished(100);
        if (!QFile::exists(ready))
            return "openbox did not start: " + m_manager.readAll().toStdString();
        return {};
    }

    QString display() const { return m_display; }

private:
    QTemporaryDir m_folder;
    QProcess m_server;
    QProcess m_manager;
    QString m_display;
};

inline bool runHereUnderWindowManager()
{
    static constexpr const char *kChildVariable = "ORVANTA_WINDOW_MANAGER_CHILD";
    if (qEnvironmentVariableIsSet(kChildVariable))
        return true;
    WindowManagerDisplay display;
    if (const std::string why = display.start(); !why.empty()) {
        [&why] { GTEST_SKIP() << why; }();
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display.display());
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Under the sanitizers: the xcb platform and the GL driver it loads keep allocations for the process
    // and are unloaded at exit, so LeakSanitizer reports them with no frame to tell them by. Leaks are
    // still checked in every offscreen test; addresses and undefined behaviour are checked here too.
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    return runCurrentTestInChild(environment, "under the window manager");
}
