// The crash entry in process (an exception from a timer) and across a real crash (a fatal signal).
#include "CrashFixture.h"

#include <support/crash/CrashSignals.h>
#include <support/crash/TextAreaUndo.h>
#include <support/crash/TextFieldUndo.h>
#include <support/crash/wndCrashQuit.h>

#include <platform/RuntimeException.h>
#include <platform/Timer.h>
#include <platform/UnhandledException.h>

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

using testsupport::waitUntil;

// The user of the crash windows: what to do with each as it is shown, queued so that it runs inside
// the window's modal wait.
struct CrashUser {
    // Either callback may stay empty; its window then gets no input from this object, as the hook
    // tests the function before calling it.
    std::function<void(wndCrashReporter *)> onReporter;
    std::function<void(wndCrashQuit *)> onQuit;
    // Class names in the order the windows appeared. The list isn't cleared between reports, so a
    // second report in the same test takes it from two entries to four.
    QList<QString> shown;

    // The hook captures this object's address, so it must be replaced or cleared before the object
    // goes away and another window is shown.
    void install()
    {
        GlobalMethods::setShownHook([this](QWidget *window) {
            QPointer<QWidget> w(window);
            shown.append(QString::fromLatin1(window->metaObject()->className()));
            // The window is the timer's context object, so Qt drops the call if the window is
            // destroyed first.
            QTimer::singleShot(0, window, [this, w] {
                // The dynamic type picks the callback. A reporter without onReporter falls through
                // to the second test, where the cast yields null and nothing runs.
                if (auto *reporter = qobject_cast<wndCrashReporter *>(w.data()); reporter && onReporter)
                    onReporter(reporter);
                else if (auto *quit = qobject_cast<wndCrashQuit *>(w.data()); quit && onQuit)
                    onQuit(quit);
            });
        });
    }
};

// Adds the process-wide handler to the fixture, so an exception that escapes a timer action ends
// up in GlobalMethods::HandleException. Tests that call HandleException themselves don't depend on
// it.
class CrashEntry : public CrashFixture
{
protected:
    void SetUp() override
    {
        CrashFixture::SetUp();
        platform::setUnhandledExceptionHandler([](std::exception_ptr e) { GlobalMethods::HandleException(e); });
    }
    void TearDown() override
    {
        platform::setUnhandledExceptionHandler({});
        // The flag is static and would outlive a test that stopped early on a failed ASSERT, so it
        // is put back for the next one.
        GlobalMethods::appCrashed = false;
        CrashFixture::TearDown();
    }
};

// Follows one exception all the way: the timer throws, the handler shows the reporter, Escape
// closes it, the quit dialog follows, and Keep Open clears appCrashed so that a later exception is
// reported again.
TEST_F(CrashEntry, TimerExceptionShowsTheReporterEscapeDismissesAndKeepOpenEndsTheReport)
{
    CrashUser user;
    // Starts as true so that the false expected below can only come from the nested
    // HandleException call.
    bool secondAnswer = true;
    QString crashText;
    // Turns null when the window is deleted, which is how the test sees that dismissing destroyed
    // it and didn't just hide it.
    QPointer<wndCrashReporter> reporter;
    user.onReporter = [&](wndCrashReporter *w) {
        reporter = w;
        crashText = w->txtCrashReport->Text();
        // Another exception while the report is under way is declined.
        secondAnswer = GlobalMethods::HandleException(std::make_exception_ptr(platform::IOException()));
        QTest::keyClick(w, Qt::Key_Escape);
    };
    user.onQuit = [&](wndCrashQuit *q) {
        // The flag is still set while the quit dialog is up: the report ends with the user's
        // answer, not with the closing of the reporter.
        EXPECT_TRUE(GlobalMethods::appCrashed);
        EXPECT_TRUE(q->windowTitle().isEmpty());
        QTest::mouseClick(q->btnKeepOpen, Qt::LeftButton);
    };
    user.install();

    platform::Timer timer;
    timer.setPeriod(1);
    timer.onAction = [](platform::Timer &) { throw platform::NilObjectException(QStringLiteral("no page")); };
    // The mode is set last, when period and action are in place. Single mode gives one exception;
    // a repeating timer could throw again while the report is under way.
    timer.setMode(platform::Timer::ModeSingle);
    // Both conditions are needed. The second window is counted while it is still open, and only
    // the cleared flag shows that its answer has been handled.
    ASSERT_TRUE(waitUntil([&] { return user.shown.size() == 2 && !GlobalMethods::appCrashed; }));

    EXPECT_EQ(user.shown, QStringList({"wndCrashReporter", "wndCrashQuit"}));
    EXPECT_FALSE(secondAnswer);
    EXPECT_TRUE(crashText.startsWith(QLatin1String("Build Date: "))) << crashText.toStdString();
    EXPECT_TRUE(crashText.contains(QLatin1String("\n\nError Type: NilObjectException\n"))) << crashText.toStdString();
    EXPECT_TRUE(crashText.contains(QLatin1String("\n\nError Message: no page\nError Number: 0\n")));
    // Dismissed: the window is gone and nothing left the machine.
    ASSERT_TRUE(waitUntil([&] { return reporter.isNull(); }));
    EXPECT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(server->connectionCount(), 0);
    EXPECT_TRUE(asked.isEmpty());

    // Kept open: the next exception makes a new report.
    user.onReporter = [&](wndCrashReporter *w) { QTest::keyClick(w, Qt::Key_Escape); };
    // This call returns only after both windows have been answered, so the count can be checked
    // without waiting. The onQuit set above is still in place and presses Keep Open again.
    EXPECT_TRUE(GlobalMethods::HandleException(std::make_exception_ptr(platform::IOException())));
    EXPECT_EQ(user.shown.size(), 4);
    EXPECT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(server->connectionCount(), 0);
}

// Neither key may answer this dialog by accident: iChoice stays 0, the window stays open, and
// Force Quit isn't a default button that Return could press.
TEST_F(CrashEntry, QuitDialogIgnoresReturnAndEscape)
{
    wndCrashQuit dialog;
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.iChoice, 0);
    EXPECT_FALSE(dialog.btnForceQuit->isDefault());
    EXPECT_LT(dialog.btnKeepOpen->x(), dialog.btnForceQuit->x());
}

TEST_F(CrashEntry, ForceQuitEndsTheProcessWithoutSavingSettings)
{
    const QString settings = Preferences::GetPreferencesFile().NativePath();
    // The file must be absent beforehand, or its absence at the end would prove nothing about the
    // child process.
    ASSERT_FALSE(QFile::exists(settings));
    // The block runs in a child process, so the changed setting and the hook never reach this one.
    // Exit code 1 has to come from Force Quit: had HandleException returned, the child would have
    // ended with 0 and the test would fail.
    EXPECT_EXIT(
        {
            CrashUser user;
            user.onReporter = [](wndCrashReporter *w) { QTest::keyClick(w, Qt::Key_Escape); };
            user.onQuit = [](wndCrashQuit *q) { QTest::mouseClick(q->btnForceQuit, Qt::LeftButton); };
            user.install();
            Preferences::setStringValue(QStringLiteral("Changed_In_Child"), QStringLiteral("yes"));
            GlobalMethods::HandleException(std::make_exception_ptr(platform::IOException()));
            std::exit(0); // not reached
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(QFile::exists(settings));
}

// A real crash: the program dies by the signal, its record is reported at the next start without the quit
// dialog, and Submit Report sends it.
TEST_F(CrashEntry, AFatalSignalIsRecordedAndReportedAtTheNextStart)
{
    // One crashing program and what its report must show: the signal's name as the error type, its
    // number as the error number, a function name from the stack and the debug log, newest entry
    // first.
    struct Case {
        const char *program;
        const char *signalName;
        int signal;
        const char *frame;
        const char *logEntry;
    };
    const Case cases[] = {
        {CRASH_ABORT_PROGRAM, "SIGABRT", SIGABRT, "orvantaTestAbortHere", "about to abort"},
        {CRASH_NULL_PROGRAM, "SIGSEGV", SIGSEGV, "orvantaTestReadNull", "about to read through null\nfirst entry"},
    };
    // Runs on across the cases because the fixture's server keeps the requests of both; the
    // current case's request is at index requests - 1.
    int requests = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signalName);
        // A new folder for each case, given to the program as its argument, so the single record
        // found there must be this run's.
        QTemporaryDir folder;
        QProcess process;
        process.start(QString::fromLatin1(c.program), {folder.path()});
        ASSERT_TRUE(process.waitForFinished(30000));
        // CrashExit means the process was killed by the signal, and on Unix exitCode then holds
        // the signal number. A program that caught the signal and called exit would show up as a
        // normal exit.
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(process.exitCode(), c.signal);

        const QStringList records = CrashSignals::TakePendingRecords(folder.path());
        ASSERT_EQ(records.size(), 1);
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty()); // taken once
        EXPECT_TRUE(CrashSignals::TakePendingRecords(folder.path()).isEmpty());

        CrashUser user;
        QString shownText;
        user.onReporter = [&](wndCrashReporter *w) {
            shownText = w->txtCrashReport->Text();
            QTest::mouseClick(w->btnSubmitReport, Qt::LeftButton);
        };
        user.install();
        // With an address saved, Submit Report has no reason to ask about a missing e-mail.
        Preferences::setStringValue(QString::fromLatin1(wndCrashReporter::kEmailKey), QStringLiteral("ann@example.com"));
        EXPECT_TRUE(GlobalMethods::ReportCrashRecord(records.at(0)));
        EXPECT_EQ(user.shown, QStringList({"wndCrashReporter"})); // no quit dialog after a crash
        EXPECT_FALSE(GlobalMethods::appCrashed);

        // The window shows the whole report, and that is what is sent.
        EXPECT_TRUE(shownText.startsWith(QLatin1String("Build Date: "))) << shownText.toStdString();
        EXPECT_TRUE(shownText.contains(QLatin1String("\n\nError Type: ") + QLatin1String(c.signalName) + QLatin1Char('\n')));
        EXPECT_TRUE(shownText.contains(QLatin1String(c.frame))) << shownText.toStdString();
        EXPECT_TRUE(shownText.contains(QLatin1String("Error Number: ") + QString::number(c.signal)));
        // Matching from the heading to the memory line pins the whole log: an extra or missing
        // entry would break the match.
        EXPECT_TRUE(shownText.contains(QLatin1String("Debug Log\n\n") + QLatin1String(c.logEntry) + QLatin1String("\n\nMemory Used: ")));
        EXPECT_TRUE(shownText.contains(QLatin1String("\nWindow Count: ")));

        ++requests;
        // ASSERT, because the lines below index the request list and can't go on without this
        // entry.
        ASSERT_EQ(server->requests().size(), requests);
        const QUrlQuery q = query(requests - 1);
        EXPECT_EQ(q.queryItems().size(), 8);
        EXPECT_EQ(decoded(requests - 1, "email"), QStringLiteral("ann@example.com"));
        EXPECT_EQ(decoded(requests - 1, "crashlog"), shownText);
        // The hook points at this case's user, which is destroyed at the end of the loop body.
        GlobalMethods::setShownHook({});
    }
}

} // namespace
