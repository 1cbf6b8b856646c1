#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>

// Runs the current test again in a fresh copy of this test program, with the environment given (which
// should mark the copy so that it runs the body), and reports the copy's failures with its output, named
// by `where`. False: the body is not for this process.
inline bool runCurrentTestInChild(const QProcessEnvironment &environment, const std::string &where, int timeoutMs = 120000)
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << where << ", " << name.toStdString() << " did not finish:\n" << child.readAll().toStdString();
        return false;
    }
    const std::string output = QString::fromLocal8Bit(child.readAll()).toStdString();
    if (output.find("Could not load the Qt platform plugin") != std::string::npos) {
        [&] { GTEST_SKIP() << where << ", Qt's platform could not be loaded"; }();
        return false;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        ADD_FAILURE() << where << ", " << name.toStdString() << " failed (exit code " << child.exitCode() << "):\n" << output;
    else if (output.find("[  PASSED  ] 1 test") == std::string::npos || output.find("[  SKIPPED ]") != std::string::npos)
        ADD_FAILURE() << where << ", " << name.toStdString() << " did not run and pass:\n" << output;
    return false;
}

// A test whose body ends the application's event loop for good (a real quit closes every window and
// leaves Qt's quitting state behind) begins with `if (!runHereInOwnProcess()) return;`: the body runs in
// a fresh copy of the test program, so the tests after it start from a fresh application.
inline bool runHereInOwnProcess()
{
    static constexpr const char *kChildVariable = "ORVANTA_OWN_PROCESS_CHILD";
    if (qEnvironmentVariableIsSet(kChildVariable))
        return true;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    return runCurrentTestInChild(environment, "in its own process");
}
