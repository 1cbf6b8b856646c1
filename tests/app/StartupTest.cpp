/*
 * Runs the application object through start and quit and checks what each leaves on disk and in
 * the menus. Each fixture test gets its application and its home from ShellTest; open() reads the
 * settings file and builds the databases and menus, and Event_Close() writes the settings back. A
 * test therefore lays its files or folders under the home before the step that should meet them,
 * and restart() gives a fresh application over the same home. Two plain tests at the side call the
 * version reply reader and the IP file placement directly, with no application started.
 */
#include "ShellFixture.h"

#include "../support/LocalHttpServer.h"

#include <app/IPDatabaseFile.h>
#include <app/MenuBar1.h>
#include <support/crash/GlobalMethods.h>
#include <support/crash/TextAreaUndo.h>
#include <support/crash/wndCrashReporter.h>
#include <support/updater/ui/OnOpenVersionCheck.h>
#include <support/updater/ui/WNDCheckNew.h>
#include <db/DBGlobals.h>
#include <db/GeoIP.h>
#include <foundation/AppIdentity.h>
#include <foundation/Resources.h>
#include <platform/Date.h>
#include <platform/SafeFile.h>

#include <cerrno>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

QString settingsPath(const TempHome &home)
{
    // Tests that block, read or compare the settings file build its path here. Two failure tests
    // also spell the file name out, so a renamed file has to be changed there as well.
    return home.dataPath() + QStringLiteral("/Orvanta/com.tolvik.orvanta.xml");
}

// A start and quit of the shell, as main() runs them, on a fresh application object.
class Startup : public ShellTest
{
protected:
    bool open() { return app->Event_Open(); }
    // Stands for quitting and starting again in the middle of a test. The home folder survives, so
    // a file saved before is there afterwards, but app is a new object. Event_Close() also runs
    // when the test has already closed the application or has not opened it, and its result is not
    // looked at.
    void restart()
    {
        app->Event_Close();
        TearDown();
        SetUp();
    }
};

TEST_F(Startup, TheFirstStartRunsNoCheckAndWritesTheSettingsAtQuit)
{
    // Guards the premise: with a settings file left over, the count of zero checks below would say
    // nothing about a first start.
    ASSERT_FALSE(QFile::exists(settingsPath(home)));
    ASSERT_TRUE(open());
    EXPECT_TRUE(app->isOpen());
    EXPECT_NE(DBGlobals::MyDB(), nullptr);
    EXPECT_TRUE(QFile::exists(home.dataPath() + QStringLiteral("/Orvanta/Orvanta")));
    EXPECT_TRUE(QFile::exists(home.dataPath() + QStringLiteral("/Orvanta/db.gldb")));
    EXPECT_EQ(OnOpenVersionCheck::StartedCount(), 0); // no check on a first start
    Preferences::setBooleanValue(QStringLiteral("Check_Version"), false);
    EXPECT_TRUE(app->Event_Close());
    EXPECT_TRUE(QFile::exists(settingsPath(home)));
}

TEST_F(Startup, TheViewMenusGetTheirAnalysesAndColumns)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(AnalyzeAnalyze(0)->Text(), QStringLiteral("IP"));
    EXPECT_EQ(AnalyzeAnalyze(11)->Text(), QStringLiteral("FaceBook Likes"));
    EXPECT_EQ(AnalyzeAnalyze(15)->Text(), QStringLiteral("Status"));
    // The analyses run from 0 to 15, so 16 is the first index past the end and gives null. The
    // parent's count of 16 then shows that the menu holds no item outside that range.
    EXPECT_EQ(AnalyzeAnalyze(16), nullptr);
    EXPECT_EQ(AnalyzeAnalyze(0)->Parent()->Count(), 16);
    EXPECT_FALSE(AnalyzeAnalyze(3)->Tag().isValid());
    // Menu text and tag for each column, in menu order. A new column needs a row here and a higher
    // 28 in both places below. The comparison is case-sensitive, so the capital in the tag
    // "Status" matters.
    const std::pair<const char *, const char *> columns[] = {
        {"URL", "url"}, {"URL PageRank", "pageRank"}, {"Domain PageRank", "domainPageRank"}, {"Alexa Rank", "alexaRank"},
        {"Domain Age", "domainAge"}, {"Incoming Links", "incomingLinks"}, {"Title", "title"},
        {"Outbound Links", "outboundLinks"}, {"Internal Links", "internalLinks"}, {"Links Back", "linksToOriginalSite"},
        {"No Follow", "linkNoFollow"}, {"Social Tags", "socialTags"}, {"Facebook Likes", "facebookLikes"},
        {"Facebook Shares", "facebookShares"}, {"Google+ Count", "googlePlus1"}, {"Anchor Link", "linkToOriginalSite"},
        {"Anchor Text", "anchorToOriginalSite"}, {"XML Sitemap", "hasXMLSitemap"}, {"DMOZ Listing", "dmoz"},
        {"Date Checked", "dateChecked"}, {"IP", "ip"}, {"Domain", "domain"}, {"Top Level Domain", "tld"},
        {"Link Last Found", "linkLastFound"}, {"Country", "country"}, {"Search Engine", "seName"},
        {"E-mail", "emailAddress"}, {"Status", "Status"}};
    ASSERT_EQ(ColumnsColumns(0)->Parent()->Count(), 28);
    for (int i = 0; i < 28; ++i) {
        EXPECT_EQ(ColumnsColumns(i)->Text(), QString::fromLatin1(columns[i].first)) << i;
        EXPECT_EQ(ColumnsColumns(i)->Tag().toString(), QString::fromLatin1(columns[i].second)) << i;
        // Compares pointers, so the index used by ColumnsColumns and the position in the menu have
        // to agree, not just the texts.
        EXPECT_EQ(ColumnsColumns(0)->Parent()->Item(i), ColumnsColumns(i)) << i;
    }
}

// The silent check against a loopback update server: due at 0 or more than six days ago, never while
// "Check_Version" is off, never on a first start.
TEST_F(Startup, TheVersionCheckRunsWhenDue)
{
    // The reply is the same for every request, so whether a check ran is read from the number of
    // requests and the stored time, not from the answer.
    testsupport::LocalHttpServer server([](const testsupport::HttpRequest &) {
        testsupport::HttpResponse response;
        response.body = "<?xml version=\"1.0\"?><plist><dict><key>productVersion</key><string>9.9.9</string></dict></plist>";
        return response;
    });
    ASSERT_TRUE(server.isListening());
    // Whole seconds keep the subtractions below exact in a double, so rounding cannot tip the rows
    // that sit on the limit.
    const double now = std::floor(platform::Date::now().TotalSeconds()); // the check stores the real time
    struct Case
    {
        double last;
        bool checkVersion;
        bool checks;
    };
    // Six days are 6 x 86400 = 518400 seconds. An age of exactly 518400 is not yet due, 518401 is,
    // and a stored 0 counts as long ago. The last three rows repeat these ages with the preference
    // off and expect no check, so the whole table makes two requests.
    const Case cases[] = {{0, true, true},          {now - 518400, true, false}, {now - 518401, true, true},
                          {0, false, false},        {now - 518400, false, false}, {now - 518401, false, false}};
    int requests = 0;
    // The count is kept per process, not per application object, so the loop measures from its
    // value on entry.
    const int startedBefore = OnOpenVersionCheck::StartedCount();
    for (const Case &c : cases) {
        restart();
        // The clock is frozen before the start. With a running one, a start two seconds later
        // would see an age of 518402 in the second row and run a check that the row says is not
        // due.
        App::setClockForTests([now] { return now; });
        Preferences::TestSetup();
        Preferences::setStringValue(QStringLiteral("Web_Host"), server.url(QString()));
        Preferences::setDoubleValue(QStringLiteral("Last_Update_Check"), c.last);
        Preferences::setBooleanValue(QStringLiteral("Check_Version"), c.checkVersion);
        // Saved, dropped from memory and read again by open(), so the values take the way of a
        // real start. The file also keeps this from being a first start, which would run no check
        // whatever the age.
        ASSERT_TRUE(Preferences::Save());
        Preferences::Reset();
        ASSERT_TRUE(open());
        if (c.checks) {
            // The server keeps the requests of earlier rounds, so the expected number is a running
            // total.
            ++requests;
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.requests().size() == requests; }));
            EXPECT_EQ(server.requests().last().target, QByteArray("/pads/orvantaPAD.plist"));
            // The request reaches the server before its reply has been handled here. Waiting for
            // the new time as well means that the reply has been dealt with before the window is
            // looked for.
            ASSERT_TRUE(testsupport::waitUntil([&] {
                return Preferences::DoubleValue(QStringLiteral("Last_Update_Check"), 0) > c.last;
            }));
            // The newer version is offered even by the silent check.
            ASSERT_NE(WNDCheckNew::existing(), nullptr);
            WNDCheckNew::existing()->close();
        } else {
            // The default of -1 matches no row, so a lost key fails here instead of passing for
            // the stored 0.
            EXPECT_EQ(Preferences::DoubleValue(QStringLiteral("Last_Update_Check"), -1), c.last);
        }
        // For rows that expect no check this is the firmer proof: a request still on its way would
        // not show at the server yet, but its start would be counted.
        EXPECT_EQ(OnOpenVersionCheck::StartedCount() - startedBefore, requests) << c.last << " " << c.checkVersion;
    }
}

// A run that died by a signal left its record in the data folder: the next start shows it in the crash
// reporter once it is open, without the quit dialog, and the record is gone.
TEST_F(Startup, ACrashRecordOfAnEarlierRunIsReportedOnceStarted)
{
    const QString folder = home.dataPath() + QStringLiteral("/Orvanta");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString record = folder + QStringLiteral("/crash-999999999.log");
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Error Type: SIGSEGV\n\n-------\nframe\n\nError Message: Segmentation fault\nError Number: 11\n");
    // Closed before the start, so that the record's full text is on disk when the application
    // looks for it.
    file.close();
    testsupport::RefusingPort refusing;
    QStringList shown;
    QString text;
    // Notes every window reported to the hook, so a quit dialog would appear as a second name.
    // Reading the text and pressing Escape wait for the next turn of the event loop, after the
    // hook has returned; the timer is tied to the window and does not fire if that is gone.
    GlobalMethods::setShownHook([&](QWidget *w) {
        shown.append(QString::fromLatin1(w->metaObject()->className()));
        QPointer<QWidget> window(w);
        QTimer::singleShot(0, w, [&text, window] {
            if (auto *reporter = qobject_cast<wndCrashReporter *>(window.data())) {
                text = reporter->txtCrashReport->Text();
                QTest::keyClick(reporter, Qt::Key_Escape);
            }
        });
    });
    ASSERT_TRUE(open());
    // Points the reporter's server at a loopback port that refuses connections. It is set after
    // open(), since the start reads the settings from the file.
    Preferences::setStringValue(QString::fromLatin1(wndCrashReporter::kServerKey),
                                QStringLiteral("http://127.0.0.1:") + QString::number(refusing.port()));
    // Both conditions are needed: the name is noted before Escape is pressed, and the flag alone
    // could be down before the reporter has come up.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !shown.isEmpty() && !GlobalMethods::appCrashed; }));
    // The hook refers to local variables of this test, so it is taken off before they go.
    GlobalMethods::setShownHook({});
    EXPECT_EQ(shown, QStringList({"wndCrashReporter"}));
    // The record itself begins with "Error Type", so the two line breaks in front show that the
    // reporter puts its own text ahead of it.
    EXPECT_TRUE(text.contains(QLatin1String("\n\nError Type: SIGSEGV\n"))) << text.toStdString();
    EXPECT_FALSE(QFile::exists(record));
    // This run's own record file is open and empty while all is well.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("crash-*.log")}, QDir::Files).size(), 1);
    // Waits until the reporter window is really gone, so that it does not stay among the top-level
    // windows for the next test.
    EXPECT_TRUE(testsupport::waitUntil([] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<wndCrashReporter *>(w))
                return false;
        return true;
    }));
}

TEST(VersionCheck, ReadsTheOfferedVersion)
{
    // The scanner keeps what the element holds, blanks included; no "<?xml" or no version is a failure.
    OnOpenVersionCheck *check = OnOpenVersionCheck::Start(QString(), QStringLiteral("1.0"), false);
    EXPECT_EQ(check->ReadReply(200, "<?xml version=\"1.0\"?><plist><dict><key>productName</key><string>Orvanta</string>"
                                    "<key>productVersion</key><string> 1.2 </string></dict></plist>"),
              0);
    EXPECT_EQ(check->NewVersion(), QStringLiteral(" 1.2 "));
    // The codes tell the failures apart: this reply has the "<?xml" start but no productVersion
    // and gives 4, while the next lacks even that start and gives 3. Success is 0.
    EXPECT_EQ(check->ReadReply(200, "<?xml?><plist><dict><key>other</key><string>1</string></dict></plist>"), 4);
    EXPECT_EQ(check->ReadReply(200, "not xml"), 3);
}

// The IP-to-country file: copied (never moved) when the installed copy is missing or older.
TEST(IPDatabaseFilePlace, CopiesWhenMissingOrOlderAndNeverTouchesTheSource)
{
    QTemporaryDir dir;
    const QString sourcePath = dir.filePath(QStringLiteral("resources/db.gldb"));
    QDir().mkpath(dir.filePath(QStringLiteral("resources")));
    QDir().mkpath(dir.filePath(QStringLiteral("support")));
    // The bytes are flushed before the time is set, because a later write would move the
    // modification time to now. A failed ASSERT in here leaves just the lambda, and the test goes
    // on.
    const auto write = [](const QString &path, const QByteArray &bytes, const QDateTime &time) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.flush();
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    // Two days back leaves room for an older and a newer installed copy, and differs clearly from
    // the time a fresh copy would get by itself.
    const QDateTime shipped = QDateTime::currentDateTime().addDays(-2);
    write(sourcePath, "shipped ranges", shipped);
    const platform::FolderItem source(sourcePath);
    const platform::FolderItem folder(dir.filePath(QStringLiteral("support")));
    const QString installed = dir.filePath(QStringLiteral("support/db.gldb"));
    const auto content = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    };
    using IPDatabaseFile::Outcome;

    EXPECT_EQ(IPDatabaseFile::Place(source, folder), Outcome::Copied); // missing
    EXPECT_EQ(content(installed), QByteArray("shipped ranges"));
    // The copy takes over the source's time. That is why the next call finds the two equal and
    // copies nothing; a copy stamped with the current time would look newer than its source.
    EXPECT_EQ(QFileInfo(installed).lastModified(), shipped);
    EXPECT_EQ(IPDatabaseFile::Place(source, folder), Outcome::UpToDate); // equal
    write(installed, "old ranges", shipped.addDays(-30));
    EXPECT_EQ(IPDatabaseFile::Place(source, folder), Outcome::Copied); // older
    EXPECT_EQ(content(installed), QByteArray("shipped ranges"));
    write(installed, "newer ranges", shipped.addDays(1));
    EXPECT_EQ(IPDatabaseFile::Place(source, folder), Outcome::UpToDate); // newer stays
    EXPECT_EQ(content(installed), QByteArray("newer ranges"));
    EXPECT_EQ(content(sourcePath), QByteArray("shipped ranges"));

    // A folder that is no folder: nothing happens, nothing is left behind.
    write(dir.filePath(QStringLiteral("plain-file")), "x", shipped);
    EXPECT_EQ(IPDatabaseFile::Place(source, platform::FolderItem(dir.filePath(QStringLiteral("plain-file")))),
              Outcome::FolderUnusable);
    EXPECT_EQ(IPDatabaseFile::Place(platform::FolderItem(dir.filePath(QStringLiteral("missing.gldb"))), folder),
              Outcome::NoSource);
    // A target that cannot be replaced (a folder in its place): reported, the source unchanged.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    // The inner folder makes the target a directory with content, which a file cannot simply
    // replace.
    QDir().mkpath(blocked + QStringLiteral("/db.gldb/inside"));
    const QString newer = dir.filePath(QStringLiteral("newer/db.gldb"));
    QDir().mkpath(dir.filePath(QStringLiteral("newer")));
    // The folder in the way was made just now. The source of two days ago would count as older,
    // and Place would report it up to date without trying to copy.
    write(newer, "shipped ranges", QDateTime::currentDateTime().addDays(1)); // newer than the folder in the way
    EXPECT_EQ(IPDatabaseFile::Place(platform::FolderItem(newer), platform::FolderItem(blocked)), Outcome::CopyFailed);
    // Hidden files are listed too, so a temporary file left by the failed copy would show. The
    // blocking folder itself is not a file and does not count.
    EXPECT_EQ(QDir(blocked).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(content(sourcePath), QByteArray("shipped ranges"));
}

TEST_F(Startup, TheInstalledIPFileIsPlacedAtStartAndTheResourcesStay)
{
    const platform::FolderItem shipped = Resources::GetFile(GeoIP::FileName(), false);
    ASSERT_TRUE(shipped.Exists());
    // Measured before the start, so the installed copy is held against the file as shipped.
    const qint64 size = QFileInfo(shipped.NativePath()).size();
    ASSERT_TRUE(open());
    const QFileInfo installed(home.dataPath() + QStringLiteral("/Orvanta/db.gldb"));
    EXPECT_EQ(installed.size(), size);
    EXPECT_TRUE(shipped.Exists());
}

TEST_F(Startup, AnUnreadableSettingsFileIsNeverSavedOver)
{
    // A folder where the settings file should be: it exists but cannot be read.
    ASSERT_TRUE(QDir().mkpath(settingsPath(home) + QStringLiteral("/kept")));
    // In place before open(), because the message comes during the start.
    platform::ScriptedDialogs user;
    ASSERT_TRUE(open());
    ASSERT_EQ(user.count(), 1);
    EXPECT_EQ(user.last().message, QStringLiteral("Error: Could not read preferences file."));
    EXPECT_TRUE(app->Event_Close());
    EXPECT_TRUE(QFileInfo(settingsPath(home) + QStringLiteral("/kept")).isDir());
    // Still the one message from the start: the quit succeeds and does not complain about a save.
    // This differs from the next test, where the settings were read well and the failed save makes
    // the quit return false.
    EXPECT_EQ(user.count(), 1);
}

TEST_F(Startup, AFailedSaveAtQuitIsToldWithTheFileAndTheCause)
{
    // The start comes before the obstacle, so the settings count as readable and the quit does try
    // to save them.
    ASSERT_TRUE(open());
    Preferences::setStringValue(QStringLiteral("Web_Host"), QStringLiteral("https://example.org"));
    // A folder in the settings file's place: the file cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(settingsPath(home) + QStringLiteral("/in-the-way")));
    platform::ScriptedDialogs user;
    EXPECT_FALSE(app->Event_Close());
    ASSERT_EQ(user.count(), 1);
    EXPECT_EQ(user.last().message, QStringLiteral("Orvanta could not save its settings."));
    EXPECT_TRUE(user.last().explanation.contains(QStringLiteral("com.tolvik.orvanta.xml"))) << qPrintable(user.last().explanation);
    // Looks for the separator between file and cause without fixing the cause's wording; a missing
    // separator would give -1.
    EXPECT_GT(user.last().explanation.indexOf(QStringLiteral(": ")), 0);
}

TEST_F(Startup, ASaveAtQuitThatFailsMidwayKeepsTheOldFileAndSaysWhy)
{
    struct Case
    {
        unsigned fault;
        int error;
        const char *cause;
    };
    // One failure while the bytes are written and one while they are synced. In both the old file
    // has to stay whole.
    for (const Case &c : {Case{platform::FaultWrite, ENOSPC, "the disk is full"}, Case{platform::FaultSync, EIO, "input/output error"}}) {
        SCOPED_TRACE(c.cause);
        ASSERT_TRUE(open());
        Preferences::setStringValue(QStringLiteral("Web_Host"), QStringLiteral("https://old.example.org"));
        // A good quit first, so that there is an old file to lose.
        ASSERT_TRUE(app->Event_Close());
        QFile file(settingsPath(home));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        ASSERT_FALSE(before.isEmpty());
        restart();
        ASSERT_TRUE(open());
        Preferences::setStringValue(QStringLiteral("Web_Host"), QStringLiteral("https://new.example.org"));
        platform::ScriptedDialogs user;
        // Set after the start and limited to the settings file by name, so the databases are not
        // hit. The faults are cleared before the file is read back.
        platform::injectFileFaults(c.fault, c.error, QStringLiteral("com.tolvik.orvanta.xml"));
        EXPECT_FALSE(app->Event_Close());
        platform::clearFileFaults();
        ASSERT_EQ(user.count(), 1);
        EXPECT_EQ(user.last().message, QStringLiteral("Orvanta could not save its settings."));
        EXPECT_EQ(user.last().explanation, QStringLiteral("Could not write %1: %2").arg(settingsPath(home), QString::fromLatin1(c.cause)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, and before restart(), which closes the application again with
        // the faults gone and could then write the file.
        EXPECT_EQ(file.readAll(), before);
        file.close();
        restart();
    }
}

TEST_F(Startup, AStartThatCannotMakeItsDatabaseStopsThereAndSavesNothing)
{
    // The user's data folder is a plain file: no Application Support folder, no database.
    QFile blocker(home.dataPath());
    // Opening for writing creates the file, and would fail if a folder already stood there, so
    // this also checks that the fixture has not made one.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::ScriptedDialogs user;
    EXPECT_FALSE(open());
    EXPECT_FALSE(app->isOpen());
    // How many steps report the trouble is left open; at least one has to.
    EXPECT_GE(user.count(), 1);
    EXPECT_EQ(AnalyzeAnalyze(1), nullptr); // later steps did not run
    EXPECT_EQ(WNDBegin::existing(), nullptr);
}

} // namespace

namespace {

TEST_F(Startup, QuitNeverLaunchesADownloadedProgram)
{
    ASSERT_TRUE(open());
    const QString marker = home.path() + QStringLiteral("/launched");
    const QString program = home.path() + QStringLiteral("/Orvanta-update");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Leaves the marker file if it is ever run, which is how a launch would be noticed.
    script.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    script.close();
    // The script is closed and executable, so a launch would succeed. Otherwise the marker could
    // be missing merely because the program could not run.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    app->ourUpdateFile = platform::FolderItem(program);
    EXPECT_TRUE(app->Event_Close());
    // Lets queued work run first, so a launch put off to the event loop would be seen as well.
    EXPECT_TRUE(testsupport::deliverQueued());
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(QFile::exists(settingsPath(home))); // the rest of the quit ran
}

} // namespace
