#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

// File permissions do not bind root, and CI runs the tests as root. A test whose body needs them to bind
// starts with `if (!runHereUnprivileged()) return;`: as root, the test runs again in a fresh copy of this
// program that has dropped to "nobody" (its outcome and output reported here), and the body is skipped in
// this process; unprivileged, or in that copy, the body runs here. A fresh program, not a bare fork, so
// that no thread, lock or database handle of this process is shared with the copy.
inline bool runHereUnprivileged()
{
    static constexpr const char *kChildVariable = "ORVANTA_UNPRIVILEGED_CHILD";
    if (::geteuid() != 0)
        return true;
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        ADD_FAILURE() << "the unprivileged copy still runs as root";
        return false;
    }
    const passwd *user = ::getpwnam("nobody");
    if (user == nullptr) {
        [] { GTEST_SKIP() << "running as root and no unprivileged user \"nobody\" exists, so file permissions cannot be tested"; }();
        return false;
    }
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;

    // The copy's HOME, XDG folders and TMPDIR live in a folder of its own, which it owns.
    QTemporaryDir own(QStringLiteral("/tmp/orvanta-unprivileged-XXXXXX"));
    if (!own.isValid()) {
        ADD_FAILURE() << "no temporary folder for the unprivileged copy";
        return false;
    }
    for (const char *sub : {"tmp", "runtime"})
        QDir().mkpath(own.path() + QLatin1Char('/') + QString::fromLatin1(sub));
    const auto giveAway = [&](const QString &path) { return ::chown(QFile::encodeName(path).constData(), uid, gid) == 0; };
    bool given = giveAway(own.path());
    for (QDirIterator it(own.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        given = giveAway(it.next()) && given;
    QFile::setPermissions(own.path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!given) {
        ADD_FAILURE() << "could not give the temporary folder to \"nobody\"";
        return false;
    }

    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), own.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), own.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), own.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), own.path() + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("TMPDIR"), own.path() + QStringLiteral("/tmp"));

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(own.path());
    // Runs in the forked child before exec: groups first, then the group, then the user (after which no
    // return to root is possible). Only system calls here; a failure ends the child with a telling code.
    child.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::setuid(0) == 0)
            ::_exit(126);
    });
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    if (!child.waitForFinished(240000)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "as \"nobody\", " << name.toStdString() << " did not finish:\n" << child.readAll().toStdString();
        return false;
    }
    const std::string output = QString::fromLocal8Bit(child.readAll()).toStdString();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        ADD_FAILURE() << "as \"nobody\", " << name.toStdString() << " failed (exit code " << child.exitCode() << "):\n" << output;
    else if (output.find("[  PASSED  ] 1 test") == std::string::npos || output.find("[  SKIPPED ]") != std::string::npos)
        ADD_FAILURE() << "as \"nobody\", " << name.toStdString() << " did not run and pass:\n" << output;
    return false;
}
