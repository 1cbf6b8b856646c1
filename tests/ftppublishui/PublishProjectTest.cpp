// End to end: a site opened as a project and published once; one title changed through the engine and
// applied; the window publishes again, and exactly that page is stored and renamed.
#include "WindowFixture.h"

#include <tests/ftppublish/PublishSite.h>
#include <tests/local/LocalFixture.h>
#include <tests/support/Vsftpd.h>

#include <QSignalSpy>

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
            boxes << r.message;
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
