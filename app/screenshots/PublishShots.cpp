// The screenshot mode's scenes of the publishing window "FTP Details": three saved accounts, a run under
// way, a refused login, a stopped run, the quit and close questions, a walk the server refused, a replaced site
// folder, the success box, the question before publishing a site whose Apply to Entire Site did not finish and the
// certificate trust prompt.
#include "SceneFolder.h"
#include "Screenshots.h"

#include <ftp/FTPCertificateTrust.h>
#include <ftp/publish/FTPAccounts.h>
#include <ftp/publish/FTPSync.h>
#include <ftp/publish/PublishRules.h>
#include <ftp/publishui/WNDFTPUpload.h>

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/TransportableDictionary.h>
#include <platform/Dialogs.h>
#include <platform/SecretStore.h>
#include <platform/SiteFolder.h>
#include <platform/ui/CheckBox.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextField.h>
#include <ui/MegaListbox.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QCursor>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The window writes the settings file when it closes: the scene's home is a folder of its own, and the
// passwords go to a store in memory, never to the desktop's keyring.
class SceneHome
{
public:
    SceneHome()
    {
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            m_folders.push_back(std::make_unique<SceneFolder>(name, m_dir.path() + u'/' + QString::fromLatin1(name)));
    }
    ~SceneHome()
    {
        while (!m_folders.empty())
            m_folders.pop_back(); // the last one made is the first one given back
    }
    SceneHome(const SceneHome &) = delete;
    SceneHome &operator=(const SceneHome &) = delete;

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<SceneFolder>> m_folders;
};

FTPAccountItemPtr account(const char *name, const char *server, const char *login, const char *directory, bool secure)
{
    auto item = std::make_shared<FTPAccountItem>();
    item->Name = QString::fromUtf8(name);
    item->server = QString::fromUtf8(server);
    item->login = QString::fromUtf8(login);
    item->directory = QString::fromUtf8(directory);
    item->secure = secure;
    return item;
}

// The window over three saved accounts, the first selected; the settings and the store are the scene's.
class PublishScene
{
public:
    // siteCodeUnfinished: what the project's window tells of its last Apply to Entire Site.
    explicit PublishScene(std::function<bool()> siteCodeUnfinished = {})
    {
        m_before = Preferences::MyDict();
        Preferences::Reset();
        Preferences::TestSetup();
        m_store = std::make_shared<platform::MemorySecretStore>();
        platform::SecretStore::Install(m_store);
        QList<FTPAccountItemPtr> items{account("Blue Widgets Shop", "ftp.bluewidgets.example", "jordan", "/public_html", true),
                                       account("Garden Blog", "garden-blog.example", "ann.miller", "/www/blog", false),
                                       account("Staging Server", "staging.bluewidgets.example:2121", "deploy", "/srv/staging", true)};
        for (const FTPAccountItemPtr &item : items)
            m_store->Write(item->server, item->login, QStringLiteral("correct horse"));
        Preferences::setObjectValue(QString::fromLatin1(PreferenceKeys::kFTPAccounts), std::make_shared<FTPAccounts>(items));
        window = WNDFTPUpload::Instance();
        window->ShowMe(platform::FolderItem(m_site.path()), nullptr, std::move(siteCodeUnfinished));
        showActive(*window);
        window->LSTAccounts->setListIndex(0);
        // The pointer rests outside the list and the buttons.
        QCursor::setPos(window->mapToGlobal(QPoint(460, 330)));
        settle();
    }
    ~PublishScene()
    {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SecretStore::Install(nullptr);
        Preferences::Reset();
        if (m_before)
            for (const QString &key : m_before->Keys())
                Preferences::setObjectValue(key, m_before->Value(key));
    }
    PublishScene(const PublishScene &) = delete;
    PublishScene &operator=(const PublishScene &) = delete;

    QImage grab()
    {
        settle();
        return window->grab().toImage();
    }

    // A message box as the dialog service shows it, drawn over the window.
    QImage withBox(const std::function<void()> &ask)
    {
        QImage box;
        platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &request) {
            QMessageBox shown(window);
            shown.setIcon(request.icon == platform::Dialogs::Icon::Caution ? QMessageBox::Warning : QMessageBox::Information);
            shown.setText(request.message);
            shown.setInformativeText(request.explanation);
            QPushButton *action = shown.addButton(request.actionCaption, QMessageBox::AcceptRole);
            if (!request.cancelCaption.isEmpty())
                shown.addButton(request.cancelCaption, QMessageBox::RejectRole);
            shown.setDefaultButton(action);
            shown.show();
            QCoreApplication::processEvents();
            box = shown.grab().toImage();
            shown.hide();
            return platform::Dialogs::Response{platform::Dialogs::Button::Cancel, {}};
        });
        ask();
        platform::Dialogs::setTestResponder({});
        QImage shot = grab();
        QPainter painter(&shot);
        const qreal scale = shot.devicePixelRatio();
        const QSize size = box.size() / box.devicePixelRatio();
        const int width = int(shot.width() / scale);
        const int left = (width - size.width()) / 2;
        painter.fillRect(QRect(0, 0, width, int(shot.height() / scale)), QColor(0, 0, 0, 40));
        painter.drawImage(QPoint(left, 0), box);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(QRect(QPoint(left - 1, -1), size + QSize(1, 1)));
        return shot;
    }

    WNDFTPUpload *window = nullptr;

private:
    SceneHome m_home;
    QTemporaryDir m_site;
    std::shared_ptr<TransportableDictionary> m_before;
    std::shared_ptr<platform::MemorySecretStore> m_store;
};

QImage accounts()
{
    PublishScene scene;
    return scene.grab();
}

// A run under way, staged through the run's own events: logged in, 3.1 of 7.4 MB sent, a page on its way
// with 120 of its 300 KB stored.
void stageRun(WNDFTPUpload *w)
{
    w->SetBytesMaximum(7'400'000);
    emit w->mySocket->publishLoggedIn();
    emit w->mySocket->updateStatus(QStringLiteral("Syncing files..."));
    emit w->mySocket->updateProgress(3'100'000);
    emit w->mySocket->updateStatus(QStringLiteral("Uploading file: /public_html/products/blue-widget-deluxe.html"));
    emit w->mySocket->fileProgress(120'000, 300'000);
}

QImage running()
{
    PublishScene scene;
    stageRun(scene.window);
    return scene.grab();
}

QImage loginFailed()
{
    PublishScene scene;
    WNDFTPUpload *w = scene.window;
    w->LSTAccounts->setListIndex(1);
    emit w->mySocket->publishLoggedIn();
    emit w->mySocket->publishLoginFailed();
    emit w->mySocket->updateStatus(QStringLiteral("Login Failed: Login incorrect."));
    return scene.grab();
}

// Stop's end: the window idle again, the bars at zero, the status telling how far the run got.
QImage stopped()
{
    PublishScene scene;
    WNDFTPUpload *w = scene.window;
    w->SetBytesMaximum(7'400'000);
    emit w->mySocket->publishLoggedIn();
    emit w->mySocket->runDisconnected();
    w->ShowStatus(QStringLiteral("Publishing stopped: ") + PublishRules::SentSummary(16, 300, 1173));
    return scene.grab();
}

// A quit while a run is under way asks first.
QImage quitQuestion()
{
    PublishScene scene;
    WNDFTPUpload *w = scene.window;
    stageRun(w);
    return scene.withBox([w] {
        platform::Dialogs::messageBox(QStringLiteral("Your website is still being published."),
                                      QStringLiteral("If you quit now, the publish stops as the Stop button stops it."),
                                      platform::Dialogs::Icon::Caution, QStringLiteral("&Quit"), QStringLiteral("&Cancel"), w);
    });
}

// Cancel (or the close box) while a run is under way asks as a quit does.
QImage closeQuestion()
{
    PublishScene scene;
    WNDFTPUpload *w = scene.window;
    stageRun(w);
    return scene.withBox([w] {
        platform::Dialogs::messageBox(QStringLiteral("Your website is still being published."),
                                      QStringLiteral("If you close the window now, the publish stops as the Stop button stops it."),
                                      platform::Dialogs::Icon::Caution, QStringLiteral("C&lose"), QStringLiteral("&Cancel"), w);
    });
}

// A walk the server stopped: the status names the refused store, its folder and the reply, whole.
QImage refused()
{
    PublishScene scene;
    WNDFTPUpload *w = scene.window;
    w->SetBytesMaximum(7'400'000);
    emit w->mySocket->publishLoggedIn();
    emit w->mySocket->runDisconnected();
    w->ShowStatus(QStringLiteral("Publishing stopped: The server refused to store \"blue-widget-deluxe.html\" in the folder "
                                 "/home/jordan/public_html/products/spring: 550 Permission denied."));
    return scene.grab();
}

// Upload refused before dialling: the site folder was replaced since the project was opened; the status
// shows the whole reason, to its last sentence.
QImage folderReplaced()
{
    PublishScene scene;
    scene.window->ShowStatus(
        platform::siteFolderReplacedText(QStringLiteral("/home/jordan/Documents/Web Sites/Blue Widgets Shop (spring catalogue)/site")));
    return scene.grab();
}

// The run's last page is up and the bar full when the box comes.
QImage successBox()
{
    PublishScene scene;
    WNDFTPUpload *w = scene.window;
    w->SetBytesMaximum(7'400'000);
    emit w->mySocket->publishLoggedIn();
    emit w->mySocket->updateProgress(7'400'000);
    emit w->mySocket->updateStatus(QStringLiteral("File uploaded: /public_html/index.html"));
    // The session has ended when the box comes: nothing left for Stop.
    w->BTNStop->setEnabled(false);
    return scene.withBox([] {
        platform::Dialogs::messageBox(QStringLiteral("Your website has been successfully published to your server."),
                                      QStringLiteral("Your optimized website has been published: ")
                                          + PublishRules::SentSummary(12, 1161, 1173));
    });
}

// Upload pressed for a site whose last Apply to Entire Site did not finish: the question before anything is sent.
QImage unfinishedSiteCode()
{
    PublishScene scene([] { return true; });
    WNDFTPUpload *w = scene.window;
    return scene.withBox([w] { w->BTNUpload->click(); });
}

QImage trustPrompt()
{
    PublishScene scene;
    // Upload was pressed: the run waits for the answer before it sends the login.
    scene.window->chkSecure->setValue(true);
    emit scene.window->mySocket->publishLoggedIn();
    scene.window->ShowStatus(QStringLiteral("Connecting..."));
    return scene.withBox([] {
        const QByteArray digest = QCryptographicHash::hash("staging.bluewidgets.example", QCryptographicHash::Sha256);
        FTPCertificateTrust::Ask(QStringLiteral("staging.bluewidgets.example"), 2121, digest,
                                 QStringLiteral("The certificate is self-signed and untrusted"));
    });
}

} // namespace

QList<ScreenshotScene> publishScenes()
{
    return {
        {QStringLiteral("publish-accounts"),
         QStringLiteral("The publishing window \"FTP Details\" with three saved FTP accounts, the first selected: its server, user "
                        "name, masked password, folder and secure box in the fields; Upload enabled."),
         [] { return accounts(); }, 472},
        {QStringLiteral("publish-running"),
         QStringLiteral("A run under way: the fields and Upload disabled, Stop enabled, the byte bar and the file's bar part-filled and "
                        "the status naming the page being sent."),
         [] { return running(); }, 472},
        {QStringLiteral("publish-login-failed"),
         QStringLiteral("A refused login: the server's reply after \"Login Failed: \", Upload and the fields enabled again."),
         [] { return loginFailed(); }, 472},
        {QStringLiteral("publish-stopped"),
         QStringLiteral("After Stop: the window idle again, the bars at zero, the status telling how many files were sent and how many "
                        "were already up to date."),
         [] { return stopped(); }, 472},
        {QStringLiteral("publish-quit-question"),
         QStringLiteral("A quit while a publish runs: the question, Quit (which stops the publish as Stop does) or Cancel."),
         [] { return quitQuestion(); }, 472},
        {QStringLiteral("publish-close-question"),
         QStringLiteral("Cancel or the close box while a publish runs: the question, Close (which stops the publish as Stop does and then "
                        "tells how far it got) or Cancel."),
         [] { return closeQuestion(); }, 472},
        {QStringLiteral("publish-refused"),
         QStringLiteral("A walk the server stopped: the status names the refused store, its folder and the server's reply, shown whole."),
         [] { return refused(); }, 472},
        {QStringLiteral("publish-folder-replaced"),
         QStringLiteral("Upload refused because the site folder was replaced since the project was opened: the whole reason in the "
                        "status, to its last sentence."),
         [] { return folderReplaced(); }, 472},
        {QStringLiteral("publish-success"),
         QStringLiteral("The box after a finished run; the window closes once it is dismissed."), [] { return successBox(); }, 472},
        {QStringLiteral("publish-unfinished-site-code"),
         QStringLiteral("Upload pressed for a site whose last Apply to Entire Site did not finish: the question, Publish or Cancel, "
                        "before anything is sent."),
         [] { return unfinishedSiteCode(); }, 472},
        {QStringLiteral("publish-trust-prompt"),
         QStringLiteral("A secure account's server shows a certificate that cannot be verified: the prompt with its host, port, reason and "
                        "SHA-256 fingerprint, Trust or Cancel."),
         [] { return trustPrompt(); }, 472},
    };
}
