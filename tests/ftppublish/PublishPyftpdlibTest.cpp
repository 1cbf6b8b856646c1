// Publishing against pyftpdlib: a password login, its own listing format and a chrooted root.

#include "PublishSite.h"

#include <ftp/publish/FTPSync.h>
#include <ftp/publish/PublishRules.h>

#include <platform/Dialogs.h>

#include <tests/support/Pyftpd.h>

#include <gtest/gtest.h>

using testsupport::Pyftpd;
using testsupport::waitUntil;

// Runs one FTPSync three times, so a refused login must leave it fit for the next run.
TEST(PublishPyftpdlib, PublishesWithAPasswordAndAWrongOneFailsTheLogin)
{
    if (!Pyftpd::available())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    Pyftpd server;
    ASSERT_TRUE(server.started());
    // The server's root is what the client sees as "/", so this folder is "/site" to the
    // publisher.
    QDir(server.root()).mkpath(QStringLiteral("site"));
    PublishSite site;
    QStringList boxes;
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &r) {
        boxes << r.message;
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
    });

    FTPSync sync;
    sync.SetPreventPublishFile([](const platform::FolderItem &file, const FTPListItem &remote) { return PublishRules::ShouldSkip(file, &remote); });
    QStringList events;
    // Either signal ends the wait, but only done sets finished, so a failed login leaves it false.
    bool ended = false, finished = false;
    QObject::connect(&sync, &FTPSync::updateStatus, [&](const QString &s) { events << s; });
    QObject::connect(&sync, &FTPSync::done, [&](bool f) {
        finished = f;
        ended = true;
    });
    QObject::connect(&sync, &FTPSync::publishLoginFailed, [&] {
        events << QStringLiteral("<login failed>");
        ended = true;
    });
    // Clears what the last run left before starting, or the wait would end at once on the old
    // flag. The result is false if neither signal comes within 60 seconds.
    auto publish = [&](const QString &password) {
        events.clear();
        ended = finished = false;
        sync.SyncFolders(QStringLiteral("/site"), platform::FolderItem(site.site()), QStringLiteral("127.0.0.1"), QStringLiteral("bob"),
                         password, false, server.port());
        return waitUntil([&] { return ended; }, 60000);
    };

    ASSERT_TRUE(publish(QStringLiteral("wrong")));
    ASSERT_GE(events.size(), 2);
    const qsizetype failedAt = events.indexOf(QStringLiteral("<login failed>"));
    ASSERT_GE(failedAt, 0);
    // The reason is reported after the signal, as the next event, so that entry must exist before
    // it is read.
    ASSERT_LT(failedAt + 1, events.size());
    EXPECT_TRUE(events[failedAt + 1].startsWith(QLatin1String("Login Failed: "))) << events.join(u'\n').toStdString();

    ASSERT_TRUE(publish(QStringLiteral("s3cret")));
    EXPECT_TRUE(finished) << events.join(u'\n').toStdString() << boxes.join(u'\n').toStdString();
    // An empty difference means that the server's folder matches the local site.
    EXPECT_EQ(treeDifference(site.site(), server.root() + QStringLiteral("/site")).toStdString(), std::string());

    // The second run finds every file in the other listing format and uploads none.
    ASSERT_TRUE(publish(QStringLiteral("s3cret")));
    EXPECT_TRUE(finished);
    // The events were cleared when this run began, so uploads of the run before do not count.
    EXPECT_FALSE(events.join(u'\n').contains(QStringLiteral("File uploaded"))) << events.join(u'\n').toStdString();
    platform::Dialogs::setTestResponder({});
}
