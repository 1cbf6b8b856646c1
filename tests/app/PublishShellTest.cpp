// The local analysis window's "Publish" through the shell: the opener the application fills shows the
// one publishing window for the open project's site folder.
#include "ShellFixture.h"

#include <foundation/messenger.h>
#include <ftp/publishui/WNDFTPUpload.h>
#include <ftp/ui/SessionWin.h>
#include <local/window/LocalWindowOpeners.h>
#include <platform/SecretStore.h>
#include <platform/ui/TextField.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both tests call the opener that the application installs, with this caller, which turns down
// every message, and follow the window that comes up. The memory secret store and the test
// preferences are put in place before the window is made. The publishing window and the remote
// picker are single instances, so each test closes what it opened and delivers the deferred
// deletes before it ends.
struct NoMessages final : messenger
{
    bool SendMessage(const QString &, const QVariant &) override { return false; }
};

} // namespace

TEST_F(ShellTest, PublishOpensOneWindowForTheSiteFolder)
{
    platform::SecretStore::Install(std::make_shared<platform::MemorySecretStore>());
    Preferences::TestSetup();
    const auto &publish = LocalWindowOpeners::instance().publish;
    ASSERT_TRUE(publish);
    // Two folders, so that the second call can be seen to change the window's site folder.
    QTemporaryDir first, second;
    NoMessages caller;
    publish(platform::FolderItem(first.path()), caller);
    ASSERT_TRUE(WNDFTPUpload::hasInstance());
    WNDFTPUpload *window = WNDFTPUpload::Instance();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->SiteFolder.NativePath(), first.path());
    window->TXTServer->setText(QStringLiteral("ftp.example.org"));
    // With the window already up, only its folder is replaced; the server typed above must stay.
    publish(platform::FolderItem(second.path()), caller);
    EXPECT_EQ(WNDFTPUpload::Instance(), window) << "no second window";
    EXPECT_EQ(window->SiteFolder.NativePath(), second.path());
    EXPECT_EQ(window->TXTServer->text(), QStringLiteral("ftp.example.org")) << "the fields keep what they hold";
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(WNDFTPUpload::hasInstance());
    platform::SecretStore::Install(nullptr);
}

TEST_F(ShellTest, PublishBrowseOpensTheRemoteFolderPicker)
{
    platform::SecretStore::Install(std::make_shared<platform::MemorySecretStore>());
    Preferences::TestSetup();
    QTemporaryDir site;
    NoMessages caller;
    LocalWindowOpeners::instance().publish(platform::FolderItem(site.path()), caller);
    WNDFTPUpload *window = WNDFTPUpload::Instance();
    window->TXTServer->setText(QStringLiteral("127.0.0.1:9"));
    window->TXTName->setText(QStringLiteral("site"));
    ASSERT_TRUE(window->BevelButton1->isEnabled()) << "the application fills the picker's opener";
    QTest::mouseClick(window->BevelButton1, Qt::LeftButton);
    // existing() never makes a window, so a result here means the click did.
    ASSERT_NE(SessionWin::existing(), nullptr);
    EXPECT_TRUE(SessionWin::existing()->isVisible());
    SessionWin::existing()->close();
    window->close();
    // One delivery destroys both closed windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SessionWin::existing(), nullptr);
    // The store goes last, once the windows opened with it are gone.
    platform::SecretStore::Install(nullptr);
}
