// End to end: a site opened as a project and published once; one title changed through the engine and
// applied; the window publishes again, and exactly that page is stored and renamed. Another site's folder put
// at the project's site folder path is refused as Apply refuses it.
#include "WindowFixture.h"

#include <tests/ftppublish/PublishSite.h>
#include <tests/local/LocalFixture.h>
#include <tests/support/Vsftpd.h>

#include <platform/SiteFolder.h>

#include <QDirIterator>
#include <QSignalSpy>

#include <algorithm>

using testsupport::Vsftpd;

namespace {

class PublishProjectTest : public LocalFixture
{
protected:
    void SetUp() override
    {
        LocalFixture::SetUp();
        Preferences::TestSetup();
        FTPAccounts::RegisterDecoders();
        platform::SecretStore::Install(std::make_shared<platform::MemorySecretStore>());
        platform::Dialogs::setTestResponder([this](const platform::Dialogs::Request &r) {
            boxes << r.message + u'\n' + r.explanation;
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
    }
    void TearDown() override
    {
        closeWindow();
        platform::Dialogs::setTestResponder({});
        platform::SecretStore::Install(nullptr);
        LocalFixture::TearDown();
    }

    // Picks the saved account (or types it the first time) and presses Upload; true for a finished run.
    bool publish(const Vsftpd &server, const QString &remote)
    {
        WNDFTPUpload *w = openWindow(siteFolder());
        if (w->LSTAccounts->ListCount() == 0) {
            retype(w->TXTServer, QStringLiteral("127.0.0.1:%1").arg(server.port()));
            retype(w->TXTDir, remote);
            clickAdd(w);
        } else {
            clickRow(w->LSTAccounts, 0);
        }
        QSignalSpy done(w->mySocket, &FTPSync::done);
        click(w->BTNUpload);
        const bool ended = done.wait(60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ended && done.first().first().toBool() && !WNDFTPUpload::hasInstance();
    }

    QStringList boxes;
};

} // namespace

TEST_F(PublishProjectTest, AnAppliedTitleIsTheOnlyPageStoredAgain)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server;
    ASSERT_TRUE(server.started());
    const QString remote = server.rootPath() + QStringLiteral("/site");
    QDir(server.rootPath()).mkpath(QStringLiteral("site"));
    // Dated well before the run: the server's upload times are newer.
    writeFile(QStringLiteral("index.html"), page("Home"));
    writeFile(QStringLiteral("tools/spades.html"), page("Spades"));
    writeFile(QStringLiteral("tools/rakes.html"), page("Rakes"));
    writeFile(QStringLiteral("style.css"), "body { color: green }\n");
    writeFile(QStringLiteral(".htaccess"), "DirectoryIndex index.html\n");
    makeProject(siteFolder());
    ASSERT_TRUE(openAndLoad());

    ASSERT_TRUE(publish(server, remote)) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(treeDifference(sitePath(), remote).toStdString(), std::string());

    const qint64 id = pageId(QStringLiteral("tools/spades.html"));
    ASSERT_GT(id, 0);
    PageEdits loaded;
    loaded.title = project.Database()->GetTitleForURL(id);
    PageEdits edits = loaded;
    edits.title = QStringLiteral("Stainless Garden Spades");
    ASSERT_TRUE(project.UpdateDatabaseforURL(id, edits, loaded));
    ASSERT_TRUE(project.UpdateFile(platform::FolderItem(sitePath(QStringLiteral("tools/spades.html"))), id)) << project.UpdateFileError.toStdString();
    ASSERT_TRUE(readFile(sitePath(QStringLiteral("tools/spades.html"))).contains("Stainless Garden Spades"));

    const qsizetype mark = server.log().size();
    ASSERT_TRUE(publish(server, remote)) << boxes.join(u'\n').toStdString();
    QStringList stored;
    for (const QString &c : loggedFtpCommands(server.log(), mark))
        if ((c.startsWith(QLatin1String("STOR ")) && !c.startsWith(QLatin1String("STOR .wd"))) || c.startsWith(QLatin1String("RNTO ")))
            stored << c;
    EXPECT_EQ(stored, QStringList({QStringLiteral("STOR .spades.html.orvanta-part"), QStringLiteral("RNTO ") + remote + QStringLiteral("/tools/spades.html")}));
    EXPECT_EQ(treeDifference(sitePath(), remote).toStdString(), std::string());
    EXPECT_EQ(leftoverParts(server.rootPath()), QStringList());
}

// The open project's site folder swapped for another site's folder, before Upload or during the run: nothing
// of the other site goes up, the run is refused in the words Apply uses, and no success is told.
TEST_F(PublishProjectTest, AReplacedSiteFolderIsRefusedAndNothingOfItIsSent)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    writeFile(QStringLiteral("index.html"), page("Home"));
    writeFile(QStringLiteral("tools/spades.html"), page("Spades"));
    writeFile(QStringLiteral("tools/rakes.html"), page("Rakes"));
    makeProject(siteFolder());
    ASSERT_TRUE(openAndLoad());
    const QString held = sitePath() + QStringLiteral(".held");
    // The project's folder moved aside, another site's folder put at its path.
    const auto replace = [&] {
        ASSERT_TRUE(QDir().rename(sitePath(), held));
        ASSERT_TRUE(QDir().mkpath(sitePath(QStringLiteral("tools"))));
        for (const char *name : {"index.html", "other.html", "tools/spades.html", "tools/rakes.html"}) {
            QFile other(sitePath(QString::fromLatin1(name)));
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("<p>the other site's page</p>\n");
        }
    };
    const QString words = platform::siteFolderReplacedText(sitePath());
    ASSERT_TRUE(words.contains(QLatin1String("was replaced by another folder since the project was opened")));

    for (const bool duringRun : {false, true}) {
        SCOPED_TRACE(duringRun ? "during the run" : "before Upload");
        boxes.clear();
        Vsftpd server;
        ASSERT_TRUE(server.started());
        const QString remote = server.rootPath() + QStringLiteral("/site");
        QDir(server.rootPath()).mkpath(QStringLiteral("site"));
        WNDFTPUpload *w = openWindow(project.SiteFolder());
        retype(w->TXTServer, QStringLiteral("127.0.0.1:%1").arg(server.port()));
        retype(w->TXTDir, remote);
        QSignalSpy done(w->mySocket, &FTPSync::done);
        if (duringRun) {
            // Swapped once the run has sent its first file.
            QObject::connect(w->mySocket, &FTPSync::updateStatus, w, [&, swapped = false](const QString &status) mutable {
                if (!swapped && status.startsWith(QLatin1String("File uploaded: "))) {
                    swapped = true;
                    replace();
                }
            });
            click(w->BTNUpload);
            ASSERT_TRUE(done.wait(60000));
            EXPECT_FALSE(done.first().first().toBool());
            ASSERT_TRUE(WNDFTPUpload::hasInstance());
            EXPECT_EQ(w->TXTResponse->Text(), QStringLiteral("Publishing stopped: ") + words.section(u'\n', 0, 0));
        } else {
            replace();
            click(w->BTNUpload);
            EXPECT_FALSE(w->BTNStop->isEnabled()) << "no run started";
            EXPECT_TRUE(w->BTNUpload->isEnabled());
            EXPECT_TRUE(loggedFtpCommands(server.log()).isEmpty()) << "nothing dialed";
        }
        EXPECT_TRUE(std::any_of(boxes.cbegin(), boxes.cend(), [&](const QString &box) { return box.contains(words); }))
            << boxes.join(u'\n').toStdString();
        EXPECT_FALSE(boxes.join(u'\n').contains(QLatin1String("successfully published"))) << boxes.join(u'\n').toStdString();
        QDirIterator sent(remote, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (sent.hasNext())
            EXPECT_FALSE(readFile(sent.next()).contains("the other site's page")) << sent.filePath().toStdString();
        EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/other.html")));
        closeWindow();
        // The project's own folder back at its path.
        ASSERT_TRUE(QDir(sitePath()).removeRecursively());
        ASSERT_TRUE(QDir().rename(held, sitePath()));
    }
}
