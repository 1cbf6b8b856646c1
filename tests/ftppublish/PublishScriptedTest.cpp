// The clock offset and the upload queue's answers against a scripted server: exact replies for MKD,
// RNTO and DELE, and a listing that shows the marker at a chosen time.

#include <ftp/publish/FTPGMTOffset.h>
#include <ftp/publish/FTPSync.h>
#include <ftp/publish/LeftParts.h>
#include <ftp/publish/UploadQueue.h>

#include <platform/Dialogs.h>
#include <platform/SafeFile.h>

#include <tests/ftppublish/PublishScript.h>
#include <tests/support/LocalHttpServer.h>
#include <tests/support/ScriptedFtpServer.h>
#include <tests/support/TempHome.h>

#include <QDir>
#include <QMap>
#include <QLocale>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::FtpAnswer;
using testsupport::ScriptedFtpServer;
using testsupport::waitUntil;

namespace {

// The listing line of the marker, `secondsBefore` seconds before now (negative: later), in the server's
// form; the date is given to the minute, so the difference is known within a minute.
QByteArray markerLine(const QString &name, qint64 secondsBefore)
{
    const QDateTime when = QDateTime::currentDateTime().addSecs(-secondsBefore);
    return "-rw-r--r--    1 0        0               1 " + QLocale::c().toString(when, QStringLiteral("MMM dd HH:mm")).toLatin1() + ' '
           + name.toLatin1() + "\r\n";
}

struct Connection {
    FTPSocket socket;
    bool completed = false;
    Connection()
    {
        QObject::connect(&socket, &FTPSocket::queueCompleted, [this](FTPQueue *) { completed = true; });
    }
    bool login(quint16 port)
    {
        bool in = false;
        QObject::connect(&socket, &FTPSocket::loggedIn, [&] { in = true; });
        socket.Login(QStringLiteral("127.0.0.1"), port, QStringLiteral("bob"), QStringLiteral("pw"));
        return waitUntil([&] { return in; }, 15000);
    }
    bool run(const std::shared_ptr<FTPSequence> &queue)
    {
        completed = false;
        return socket.Perform(queue) && waitUntil([&] { return completed; }, 15000);
    }
};

} // namespace

TEST(FTPGMTOffset, MeasuresWholeHoursAndDeletesTheMarkerOnlyWhenMeasured)
{
    enum class Listed { At, Without, NoDate };
    struct Case {
        const char *what;
        Listed listed;
        qint64 secondsBefore;
        bool deleteFails;
        double hours;
        bool deletes;
    };
    const Case cases[] = {
        {"7,170 s earlier", Listed::At, 7170, false, 2, true},
        {"3 h 40 s later", Listed::At, -(3 * 3600 + 40), false, -3, true},
        {"no marker", Listed::Without, 0, false, -5000, false},
        {"no date", Listed::NoDate, 0, false, -5000, false},
        {"failed delete", Listed::At, 7170, true, -5000, true},
    };
    for (const Case &c : cases) {
        Script script;
        auto offset = std::make_shared<FTPGMTOffset>();
        script.listing = [&] {
            QByteArray text = "-rw-r--r--    1 0        0              10 Jan 01  2020 index.html\r\n";
            if (c.listed == Listed::At)
                text += markerLine(offset->FileName(), c.secondsBefore);
            else if (c.listed == Listed::NoDate)
                text += "-rw-r--r--    1 0        0               1 " + offset->FileName().toLatin1() + "\r\n";
            return text;
        };
        script.other = [&](const QByteArray &line) {
            if (c.deleteFails && line.startsWith("DELE"))
                return FtpAnswer::lines("550 Permission denied\r\n");
            return FtpAnswer();
        };
        Connection connection;
        ASSERT_TRUE(connection.login(script.server.port())) << c.what;
        offset->GetGMTOffset(QStringLiteral("/"));
        ASSERT_TRUE(connection.run(offset)) << c.what;
        // The listed time is to the minute, so a measured value may lie one hour off only if the
        // difference sat near a half hour; the cases keep clear of that.
        EXPECT_EQ(offset->TimeOffsetInHours(), c.hours) << c.what << script.server.commands().join('|').toStdString();
        EXPECT_EQ(script.commandsStarting("DELE").size(), c.deletes ? 1 : 0) << c.what;
        EXPECT_EQ(script.commandsStarting("LIST -a").size(), 1) << c.what;
    }
}

namespace {

struct Recorder : MessageSender {
    QStringList messages;
    bool SendMessage(const QString &name, const PublishValue &value, const PublishValue &) override
    {
        // The walk's own steps; the file on its way is the window's to show.
        if (name == QLatin1String("PreventPublishFile") || name == QLatin1String("Uploading file"))
            return false;
        if (const auto *text = std::get_if<QString>(&value))
            messages << name + u':' + *text;
        return false;
    }
};

struct Site {
    QTemporaryDir dir;
    Site()
    {
        QDir(dir.path()).mkpath(QStringLiteral("a/b"));
        QDir(dir.path()).mkpath(QStringLiteral("c"));
        for (const char *name : {"1.html", "a/2.html", "a/b/3.html", "c/4.html", "z.html"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
    }
};

} // namespace

TEST(UploadQueue, WalksDepthFirstLastChildFirst)
{
    Script script;
    Site site;
    Connection connection;
    ASSERT_TRUE(connection.login(script.server.port()));
    Recorder recorder;
    platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) { return platform::Dialogs::Response{}; });
    auto queue = std::make_shared<UploadQueue>();
    queue->UploadItems(QStringLiteral("pub"), platform::FolderItem(site.dir.path()), &recorder, true);
    EXPECT_EQ(queue->myRemotePath, QStringLiteral("/pub/"));
    ASSERT_TRUE(connection.run(queue));
    platform::Dialogs::setTestResponder({});
    EXPECT_TRUE(queue->Finished) << script.server.commands().join('|').toStdString();
    EXPECT_EQ(recorder.messages, (QStringList{
                                     QStringLiteral("Directory created:/pub/"),
                                     QStringLiteral("File uploaded:/pub/z.html"),
                                     QStringLiteral("Directory created:/pub/c"),
                                     QStringLiteral("File uploaded:/pub/c/4.html"),
                                     QStringLiteral("Directory created:/pub/a"),
                                     QStringLiteral("Directory created:/pub/a/b"),
                                     QStringLiteral("File uploaded:/pub/a/b/3.html"),
                                     QStringLiteral("File uploaded:/pub/a/2.html"),
                                     QStringLiteral("File uploaded:/pub/1.html"),
                                 }));
}

TEST(UploadQueue, AnswersToServerReplies)
{
    const QByteArray part = ".1.html.orvanta-part";
    struct Case {
        const char *what;
        QByteArray mkd;              // the answer to MKD of the site folder
        QList<QByteArray> rnto;      // the answers to RNTO in turn (the last one repeats)
        QByteArray size;             // the answer to SIZE (empty: the bytes the part got)
        QByteArray partLine;         // the part's line in a listing of its folder
        bool publishAll;
        bool finished;
        int lists;                   // LIST commands the walk sent
        QList<QByteArray> stores;
        int renames;                 // RNTO commands
        QList<QByteArray> deletes;
        bool direct;
        int boxes;
    };
    const QList<QByteArray> none;
    const Case cases[] = {
        {"550 exists: listed", "550 Exists\r\n", {}, {}, {}, false, true, 1, {part}, 1, none, false, 0},
        {"250: listed", "250 Exists\r\n", {}, {}, {}, false, true, 1, {part}, 1, none, false, 0},
        {"521: listed", "521 Exists\r\n", {}, {}, {}, false, true, 1, {part}, 1, none, false, 0},
        {"521, publish all: not listed", "521 Exists\r\n", {}, {}, {}, true, true, 0, {part}, 1, none, false, 0},
        {"other refusal stops", "553 Not allowed\r\n", {}, {}, {}, false, false, 0, {}, 0, none, false, 1},
        // A server that will not rename over a file: the real name goes, then the rename again.
        // The live copy goes aside, the new one in, then the old one is deleted: the page itself never is.
        {"rename over a file refused once", {}, {"550 Cannot overwrite\r\n", "250 OK\r\n"}, {}, {}, false, true, 0, {part}, 3,
         {"DELE /pub/.1.html.orvanta-live.orvanta-part"}, false, 0},
        // Only a server that renames nothing gets the real names for the rest of the run.
        {"renames refused altogether", {}, {"550 Cannot overwrite\r\n"}, {}, {}, false, true, 0, {part, "1.html"}, 2,
         {"DELE /pub/" + part}, true, 0},
        // A walk that ends early deletes the part it left on the server.
        {"rename refused otherwise stops", {}, {"553 Bad name\r\n"}, {}, {}, false, false, 0, {part}, 1, {"DELE /pub/" + part}, false, 1},
        // A 226 after a cut: the server's size of the part is held against the file's before the rename.
        {"cut part never renamed", {}, {}, "213 0\r\n", {}, false, false, 0, {part}, 0, {"DELE /pub/" + part}, false, 1},
        {"no SIZE: the listing shows the part whole", {}, {}, "502 No\r\n",
         "-rw-r--r--    1 0        0               1 Jan 01  2024 " + part, false, true, 1, {part}, 1, none, false, 0},
        {"no SIZE: the listing shows the part cut", {}, {}, "502 No\r\n",
         "-rw-r--r--    1 0        0               0 Jan 01  2024 " + part, false, false, 1, {part}, 0, {"DELE /pub/" + part}, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Script script;
        QTemporaryDir site;
        QFile f(site.filePath(QStringLiteral("1.html")));
        f.open(QIODevice::WriteOnly);
        f.write("x");
        f.close();
        int boxes = 0;
        platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &) {
            ++boxes;
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
        int renames = 0;
        script.other = [&](const QByteArray &line) {
            if (!c.mkd.isEmpty() && line.startsWith("MKD"))
                return FtpAnswer::lines(c.mkd);
            if (!c.rnto.isEmpty() && line.startsWith("RNTO"))
                return FtpAnswer::lines(c.rnto.at(std::min<qsizetype>(renames++, c.rnto.size() - 1)));
            if (!c.size.isEmpty() && line.startsWith("SIZE"))
                return FtpAnswer::lines(c.size);
            return FtpAnswer();
        };
        script.listing = [&] { return c.partLine.isEmpty() ? QByteArray() : c.partLine + "\r\n"; };
        Connection connection;
        ASSERT_TRUE(connection.login(script.server.port()));
        Recorder recorder;
        auto queue = std::make_shared<UploadQueue>();
        queue->doPublishAllFiles = c.publishAll;
        queue->UploadItems(QStringLiteral("/pub"), platform::FolderItem(site.path()), &recorder, true);
        ASSERT_TRUE(connection.run(queue));
        platform::Dialogs::setTestResponder({});
        EXPECT_EQ(queue->Finished, c.finished) << script.server.commands().join('|').toStdString();
        // A finished walk also lists the folder its file went into, for the record of what was sent.
        EXPECT_EQ(script.commandsStarting("LIST").size(), c.lists + (c.finished ? 1 : 0));
        EXPECT_EQ(script.stored, c.stores);
        EXPECT_EQ(script.commandsStarting("RNTO").size(), c.renames);
        EXPECT_EQ(script.commandsStarting("DELE"), c.deletes);
        EXPECT_EQ(queue->StoresDirectly(), c.direct);
        EXPECT_EQ(recorder.messages.filter(QStringLiteral("Renames refused:")).size(), c.direct ? 1 : 0) << "the switch is logged";
        EXPECT_EQ(boxes, c.boxes);
    }
}

TEST(FTPSync, SendMessageDispatch)
{
    FTPSync sync;
    QStringList events;
    QObject::connect(&sync, &FTPSync::updateStatus, [&](const QString &s) { events << QStringLiteral("status ") + s; });
    QObject::connect(&sync, &FTPSync::updateProgress, [&](qint64 b) { events << QStringLiteral("progress %1").arg(b); });
    struct Case {
        const char *what;
        QString name;
        PublishValue value;
        PublishValue extra;
        QStringList expected;
    };
    const Case cases[] = {
        {"skipping", QStringLiteral("Skipping file..."), QStringLiteral("/a.html"), qint64(2048),
         {QStringLiteral("progress 2048"), QStringLiteral("status Skipping file...: /a.html")}},
        {"over 4 GB", QStringLiteral("skipping FILE..."), QStringLiteral("/big"), qint64(5'000'000'000),
         {QStringLiteral("progress 5000000000"), QStringLiteral("status skipping FILE...: /big")}},
        {"created", QStringLiteral("Directory created"), QStringLiteral("/d"), {}, {QStringLiteral("status Directory created: /d")}},
        {"not a text", QStringLiteral("File uploaded"), platform::FolderItem(QStringLiteral("/tmp")), {}, {}},
        {"nothing", QStringLiteral("File uploaded"), {}, {}, {}},
        {"prevent without a rule", QStringLiteral("PreventPublishFile"), platform::FolderItem(QStringLiteral("/tmp")),
         std::make_shared<FTPListItem>(), {}},
    };
    for (const Case &c : cases) {
        events.clear();
        EXPECT_FALSE(sync.SendMessage(c.name, c.value, c.extra)) << c.what;
        EXPECT_EQ(events, c.expected) << c.what;
    }
    sync.SetPreventPublishFile([](const platform::FolderItem &, const FTPListItem &) { return true; });
    events.clear();
    EXPECT_TRUE(sync.SendMessage(QStringLiteral("preventpublishfile"), platform::FolderItem(QStringLiteral("/tmp")), std::make_shared<FTPListItem>()));
    EXPECT_TRUE(events.isEmpty());
}

namespace {

// An FTPSync run against the script: the statuses it showed, and whether (and how) it ended.
struct SyncRun {
    FTPSync sync;
    QStringList statuses;
    bool ended = false;
    bool finished = false;
    SyncRun()
    {
        QObject::connect(&sync, &FTPSync::updateStatus, [this](const QString &text) { statuses << text; });
        QObject::connect(&sync, &FTPSync::done, [this](bool f) {
            ended = true;
            finished = f;
        });
    }
    void start(quint16 port, const QString &site)
    {
        ended = finished = false;
        sync.SyncFolders(QStringLiteral("/pub"), platform::FolderItem(site), QStringLiteral("127.0.0.1"), QStringLiteral("bob"),
                         QStringLiteral("pw"), false, port);
    }
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// A server that renames nothing gets each page under its real name, the copy there replaced as the bytes
// come: a Stop then lets the page under way go up whole, and ends the run before the next page. On one that
// only will not rename over a file, a Stop while the live copy is aside still puts the new one in and deletes
// the old one first.
TEST(FTPSync, AStopNeverLeavesAPageStoredUnderItsRealNameCut)
{
    TempHome home;
    platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) { return platform::Dialogs::Response{}; });
    const qint64 size = 32 * 1024 * 1024;
    enum class When { DirectStore, LiveCopyAside };
    for (const When when : {When::DirectStore, When::LiveCopyAside}) {
        SCOPED_TRACE(when == When::DirectStore ? "during the store under the real name" : "while the live copy is aside");
        Script script;
        QTemporaryDir site;
        writeFile(site.filePath(QStringLiteral("a.html")), "<p>a</p>");
        writeFile(site.filePath(QStringLiteral("z.html")), QByteArray(size, 'z'));
        SyncRun run;
        bool overwriting = true;
        script.other = [&](const QByteArray &line) {
            if (when == When::DirectStore && line.startsWith("RNTO"))
                return FtpAnswer::lines("550 Renaming is not allowed\r\n");
            if (when == When::LiveCopyAside && line == "RNTO /pub/z.html" && std::exchange(overwriting, false))
                return FtpAnswer::lines("550 File exists\r\n");
            if (when == When::LiveCopyAside && line == "RNTO /pub/.z.html.orvanta-live.orvanta-part")
                run.sync.Stop();
            return FtpAnswer();
        };
        QObject::connect(&run.sync, &FTPSync::updateProgress, [&] {
            if (when == When::DirectStore && run.sync.Queue() && run.sync.Queue()->StoresDirectly())
                run.sync.Stop();
        });
        run.start(script.server.port(), site.path());
        ASSERT_TRUE(waitUntil([&] { return run.ended; }, 60000)) << script.server.commands().join('|').toStdString();
        EXPECT_FALSE(run.finished);
        EXPECT_TRUE(run.sync.Stopped());
        QList<QByteArray> stored = script.stored;
        stored.removeIf([](const QByteArray &name) { return name.startsWith(".wd"); }); // the clock probe's marker
        if (when == When::DirectStore) {
            EXPECT_EQ(stored, (QList<QByteArray>{".z.html.orvanta-part", "z.html"})) << "a.html is not walked";
            EXPECT_EQ(script.sizes.value("z.html"), size) << "the page under its real name is whole";
            EXPECT_EQ(script.commandsStarting("DELE"), QList<QByteArray>{"DELE /pub/.z.html.orvanta-part"})
                << "only the temporary file is deleted";
            EXPECT_TRUE(run.statuses.contains(QStringLiteral("Finishing before the stop: /pub/z.html"))) << run.statuses.join(u'\n').toStdString();
        } else {
            EXPECT_EQ(stored, QList<QByteArray>{".z.html.orvanta-part"}) << "a.html is not walked";
            EXPECT_EQ(script.commandsStarting("RNTO"), (QList<QByteArray>{"RNTO /pub/z.html", "RNTO /pub/.z.html.orvanta-live.orvanta-part",
                                                                          "RNTO /pub/z.html"}));
            EXPECT_EQ(script.commandsStarting("DELE"), QList<QByteArray>{"DELE /pub/.z.html.orvanta-live.orvanta-part"});
        }
        EXPECT_TRUE(waitUntil([&] { return script.server.commands().contains("QUIT"); }, 5000));
    }
    platform::Dialogs::setTestResponder({});
}

// A server that never answers the stop (its reply to the cut store does not come): past the stop's grace
// the run deletes the temporary file in a new session. When that session is refused too, the part's name
// is kept for the account, and the next run's login deletes it before anything else.
TEST(FTPSync, ATemporaryFileTheStopCouldNotDeleteGoesInANewSessionOrAtTheNextLogin)
{
    TempHome home;
    platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) { return platform::Dialogs::Response{}; });
    const QByteArray part = "DELE /pub/.z.html.orvanta-part";
    for (const bool refuseNewSession : {false, true}) {
        SCOPED_TRACE(refuseNewSession ? "the new session refused" : "the new session deletes it");
        Script script;
        QTemporaryDir site;
        writeFile(site.filePath(QStringLiteral("z.html")), QByteArray(4 * 1024 * 1024, 'z'));
        SyncRun run;
        bool refusing = refuseNewSession;
        script.other = [&](const QByteArray &line) {
            if (line.startsWith("PASS") && script.server.connections() == 2 && refusing)
                return FtpAnswer::lines("530 Not now\r\n");
            return FtpAnswer();
        };
        QObject::connect(&run.sync, &FTPSync::updateProgress, [&] {
            if (!run.sync.Stopped() && run.sync.Queue() && !run.sync.Queue()->PartOnServer().isEmpty()) {
                script.answerStores = false;
                run.sync.Stop();
            }
        });
        run.start(script.server.port(), site.path());
        ASSERT_TRUE(waitUntil([&] { return run.ended; }, FTPSync::kStopGraceMs + 20000)) << script.server.commands().join('|').toStdString();
        EXPECT_TRUE(run.sync.Stopped());
        EXPECT_EQ(script.server.connections(), 2) << "one new session";
        const LeftParts kept(QStringLiteral("127.0.0.1"), script.server.port(), QStringLiteral("bob"));
        if (!refuseNewSession) {
            EXPECT_EQ(script.commandsStarting("DELE").count(part), 1);
            EXPECT_TRUE(run.sync.LeftOnServer().isEmpty());
            EXPECT_TRUE(kept.Load().isEmpty());
            continue;
        }
        EXPECT_EQ(script.commandsStarting("DELE").count(part), 0);
        EXPECT_EQ(run.sync.LeftOnServer(), QStringList{QStringLiteral("/pub/.z.html.orvanta-part")});
        EXPECT_EQ(kept.Load(), run.sync.LeftOnServer());

        // The next run: its login deletes the part first, and forgets it.
        refusing = false;
        script.answerStores = true;
        const qsizetype before = script.server.commands().size();
        SyncRun next;
        next.start(script.server.port(), site.path());
        ASSERT_TRUE(waitUntil([&] { return next.ended; }, 60000));
        EXPECT_TRUE(next.finished) << next.statuses.join(u'\n').toStdString();
        const QList<QByteArray> after = script.server.commands().mid(before);
        const qsizetype deleted = after.indexOf(part);
        ASSERT_GE(deleted, 0) << after.join('|').toStdString();
        EXPECT_LT(deleted, after.indexOf("LIST")) << "before the publishing folder is listed";
        EXPECT_TRUE(next.statuses.contains(QStringLiteral("Deleting temporary file left by an earlier run: /pub/.z.html.orvanta-part")));
        EXPECT_TRUE(kept.Load().isEmpty());
    }
    platform::Dialogs::setTestResponder({});
}

// What a run may leave on the server is in the account's list before it can be there: a part from before
// its store (the run's process killed during a store the server never answers: the run object goes
// without a word, as the process would), and the clock probe's marker when the server will not delete
// it. The next login deletes each first, and forgets it.
TEST(FTPSync, WhatARunMayLeaveIsDeletedAtTheNextLoginWhateverEndedIt)
{
    TempHome home;
    platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) { return platform::Dialogs::Response{}; });
    enum class Left { PartOfAKilledRun, RefusedMarker };
    for (const Left left : {Left::PartOfAKilledRun, Left::RefusedMarker}) {
        SCOPED_TRACE(left == Left::PartOfAKilledRun ? "a part whose run was killed" : "a marker the server would not delete");
        Script script;
        QTemporaryDir site;
        writeFile(site.filePath(QStringLiteral("z.html")), "<p>z</p>");
        const LeftParts kept(QStringLiteral("127.0.0.1"), script.server.port(), QStringLiteral("bob"));
        QByteArray marker;
        script.listing = [&] {
            for (qsizetype i = script.stored.size() - 1; i >= 0; --i)
                if (script.stored.at(i).startsWith(".wd"))
                    return markerLine(QString::fromLatin1(script.stored.at(i)), 0);
            return QByteArray();
        };
        bool refusing = true;
        script.other = [&](const QByteArray &line) {
            if (left == Left::RefusedMarker && refusing && line.startsWith("DELE") && line.contains(".wd")) {
                marker = line.mid(5);
                return FtpAnswer::lines("550 Permission denied\r\n");
            }
            return FtpAnswer();
        };
        QString expected;
        {
            auto run = std::make_unique<SyncRun>();
            if (left == Left::PartOfAKilledRun) {
                script.other = [&](const QByteArray &line) {
                    // The page's store is taken and never answered; the run's process dies meanwhile.
                    if (line.startsWith("STOR .z.html")) {
                        script.answerStores = false;
                        QTimer::singleShot(0, [&] { run.reset(); });
                    }
                    return FtpAnswer();
                };
                run->start(script.server.port(), site.path());
                ASSERT_TRUE(waitUntil([&] { return !run; }, 15000)) << script.server.commands().join('|').toStdString();
                // Its data connection gone too, so that no late 226 reaches the next session.
                ASSERT_TRUE(waitUntil([&] { return !script.accepted || script.accepted->state() == QAbstractSocket::UnconnectedState; }, 15000));
                expected = QStringLiteral("/pub/.z.html.orvanta-part");
            } else {
                run->start(script.server.port(), site.path());
                ASSERT_TRUE(waitUntil([&] { return run->ended; }, 15000));
                EXPECT_TRUE(run->finished) << run->statuses.join(u'\n').toStdString();
                ASSERT_FALSE(marker.isEmpty());
                expected = QString::fromLatin1(marker);
            }
        }
        EXPECT_EQ(kept.Load(), QStringList{expected}) << "only what may be on the server stays listed";

        refusing = false;
        script.answerStores = true;
        script.other = {};
        const qsizetype before = script.server.commands().size();
        SyncRun next;
        next.start(script.server.port(), site.path());
        ASSERT_TRUE(waitUntil([&] { return next.ended; }, 15000)) << script.server.commands().mid(before).join('|').toStdString();
        EXPECT_TRUE(next.finished) << next.statuses.join(u'\n').toStdString();
        const QList<QByteArray> after = script.server.commands().mid(before);
        const qsizetype deleted = after.indexOf("DELE " + expected.toLatin1());
        ASSERT_GE(deleted, 0) << after.join('|').toStdString();
        EXPECT_LT(deleted, after.indexOf("LIST")) << "before the publishing folder is listed";
        EXPECT_TRUE(next.statuses.contains(QStringLiteral("Deleting temporary file left by an earlier run: ") + expected));
        EXPECT_EQ(kept.Load(), QStringList()) << "forgotten once deleted, the page's own part too once renamed";
    }
    platform::Dialogs::setTestResponder({});
}

// A list in the user's data folder that names other files is no licence to delete them: the login deletes
// only part and marker names under the publishing folder (no step out of it, no other name, no command
// folded into a name), and only the first of a flood of them.
TEST(FTPSync, ALeftPartsListNamingOtherFilesDeletesOnlyPartsUnderThePublishingFolder)
{
    TempHome home;
    platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) { return platform::Dialogs::Response{}; });
    Script script;
    QTemporaryDir site;
    writeFile(site.filePath(QStringLiteral("z.html")), "<p>z</p>");
    const LeftParts kept(QStringLiteral("127.0.0.1"), script.server.port(), QStringLiteral("bob"));
    QByteArray list = "Orvanta left parts 1\n"
                      "../../other/.x.orvanta-part\n"
                      "/pub/../other/.x.orvanta-part\n"
                      "/pub/./.x.orvanta-part\n"
                      "/pub//.x.orvanta-part\n"
                      "/pub/report.orvanta-part\n"
                      "/pub/.orvanta-part\n"
                      "/other/.x.orvanta-part\n"
                      "/pubx/.x.orvanta-part\n"
                      "pub/.x.orvanta-part\n"
                      "/pub/.x%0D%0ARMD /pub.orvanta-part\n"
                      "/pub/sub/.wd1700000000\n"
                      "/pub/.wd17x\n"
                      "/pub/index.html\n"
                      "/pub/.ok.html.orvanta-part\n"
                      "/pub/sub/.deep.html.orvanta-part\n"
                      "/pub/.wd1700000000\n";
    for (int i = 0; i < 2000; ++i)
        list += "/pub/.flood" + QByteArray::number(i) + ".orvanta-part\n";
    QDir().mkpath(QFileInfo(kept.Path()).path());
    ASSERT_TRUE(platform::SafeFile::writeAll(kept.Path(), list));

    SyncRun run;
    run.start(script.server.port(), site.path());
    ASSERT_TRUE(waitUntil([&] { return run.ended; }, 30000));
    EXPECT_TRUE(run.finished) << run.statuses.join(u'\n').toStdString();
    const QList<QByteArray> commands = script.server.commands();
    QList<QByteArray> deletes;
    for (const QByteArray &command : commands.mid(0, commands.indexOf("LIST")))
        if (command.startsWith("DELE "))
            deletes << command;
    EXPECT_LE(deletes.size(), LeftParts::kMaxPaths);
    for (const char *wanted : {"DELE /pub/.ok.html.orvanta-part", "DELE /pub/sub/.deep.html.orvanta-part", "DELE /pub/.wd1700000000"})
        EXPECT_TRUE(deletes.contains(wanted)) << wanted;
    for (const QByteArray &dele : deletes) {
        const QByteArray leaf = dele.mid(dele.lastIndexOf('/') + 1);
        EXPECT_TRUE(dele.startsWith("DELE /pub/") && !dele.contains("/../") && !dele.contains("/./") && !dele.contains("//")
                    && leaf.startsWith('.') && (leaf.endsWith(".orvanta-part") ? leaf.size() > 14 : leaf == ".wd1700000000"))
            << dele.toStdString();
    }
    EXPECT_FALSE(commands.contains("RMD /pub.orvanta-part"));
    platform::Dialogs::setTestResponder({});
}
