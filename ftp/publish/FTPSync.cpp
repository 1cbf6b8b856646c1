#include "FTPSync.h"

#include "FTPGMTOffset.h"

#include <ftp/FTPResponse.h>

#include <foundation/mServer.h>

#include <cmath>

FTPSync::FTPSync(QObject *parent) : FTPSocket(parent)
{
    m_stopGrace.setSingleShot(true);
    connect(&m_stopGrace, &QTimer::timeout, this, &FTPSync::endStopped);
    connect(this, &FTPSocket::loggedIn, this, &FTPSync::onLoggedIn);
    connect(this, &FTPSocket::listReceived, this, [this](const std::shared_ptr<FTPListing> &, bool) {
        if (!m_listing)
            return;
        m_listing = false;
        m_offset = std::make_shared<FTPGMTOffset>();
        m_offset->GetGMTOffset(remotePath);
        Perform(m_offset);
    });
    connect(this, &FTPSocket::queueCompleted, this, &FTPSync::onQueueCompleted);
    connect(this, &FTPSocket::loginFailed, this, [this](const FTPResponse &response) {
        m_running = false;
        m_stopGrace.stop();
        emit publishLoginFailed();
        emit updateStatus(QStringLiteral("Login Failed: ") + response.Message());
    });
    connect(this, &FTPSocket::protocolError, this, [this](const FTPResponse &response) {
        // A running queue's failures are its own; this is the listing of the publishing folder.
        if (m_offset || m_uploads)
            return;
        m_listing = false;
        emit updateStatus(QStringLiteral("Protocol Error: ") + response.Message());
    });
    connect(this, &FTPSocket::timedOut, this, [this](const QString &, const FTPResponse &response) {
        emit updateStatus(QStringLiteral("Timed out, check your internet connection then press the upload button to restart where "
                                         "publishing stopped. ")
                          + response.Message());
        m_running = false;
        m_stopGrace.stop();
        emit runDisconnected();
    });
    connect(this, &FTPSocket::tcpError, this, [this](int code) {
        emit updateStatus(QStringLiteral("TCP Error: ") + mServer::ReturnSocketError(code));
        m_running = false;
        m_stopGrace.stop();
        emit runDisconnected();
    });
    connect(this, &FTPSocket::transferProgress, this, [this](qint64, qint64, qint64 step) {
        // Listings run on data connections too; their bytes are not the site's.
        if (m_isPublishing && m_uploads && m_uploads->Storing())
            emit updateProgress(step);
    });
    connect(this, &FTPSocket::disconnected, this, [this] { m_working = false; });
}

FTPSync::~FTPSync() = default;

void FTPSync::SyncFolders(const QString &remote, const platform::FolderItem &localFolder, const QString &host, const QString &user,
                          const QString &password, bool secure, int port)
{
    LocalFolder = localFolder;
    remotePath = remote;
    m_offset.reset();
    m_uploads.reset();
    m_listing = false;
    m_working = true;
    m_running = true;
    m_stopping = false;
    m_stopGrace.stop();
    emit updateStatus(QStringLiteral("Connecting..."));
    SetUTF8(true);
    SetExplicitTLS(secure);
    SetAskAboutCertificates(secure);
    Login(host, port, user, password);
}

void FTPSync::onLoggedIn()
{
    emit publishLoggedIn();
    emit updateStatus(QStringLiteral("Logged In"));
    m_listing = true;
    ListFiles(remotePath, false);
}

void FTPSync::Stop()
{
    if (!m_running || m_stopping)
        return;
    m_stopping = true;
    m_stopGrace.start(kStopGraceMs);
    if (m_uploads && CurrentSequence() == m_uploads) {
        // The queue's own replies end it (queueCompleted); a store under way is dropped now.
        if (m_uploads->RequestStop())
            Abort(false);
        return;
    }
    if (m_offset && CurrentSequence() == m_offset)
        return; // it deletes its marker, then onQueueCompleted ends the run
    // Logging in, the first listing, or idle after it failed: nothing of the run's is on the server. Ended
    // from the loop, as the socket's events are, not inside the caller's call.
    QMetaObject::invokeMethod(this, &FTPSync::endStopped, Qt::QueuedConnection);
}

void FTPSync::endStopped()
{
    if (!m_running)
        return;
    if (IsConnected())
        DisconnectFromServer();
    finish(false);
}

void FTPSync::finish(bool finished)
{
    m_running = false;
    m_stopGrace.stop();
    emit done(finished);
}

void FTPSync::onQueueCompleted(FTPQueue *queue)
{
    if (m_offset && queue == m_offset.get()) {
        if (m_stopping) {
            endStopped();
            return;
        }
        m_gmtOffset = static_cast<int>(std::lround(m_offset->TimeOffsetInHours()));
        emit updateStatus(QStringLiteral("Syncing files..."));
        m_isPublishing = true;
        m_uploads = std::make_shared<UploadQueue>();
        m_uploads->TimeOffsetInSeconds = static_cast<double>(m_gmtOffset) * 60 * 60;
        m_uploads->doPublishAllFiles = doPublishAllFiles;
        m_uploads->UploadItems(remotePath, LocalFolder, this, true);
        // A site folder gone before the walk queues nothing (its box told why): the run ends here, as
        // no queue will complete.
        if (!Perform(m_uploads) || CurrentSequence() != m_uploads)
            finish(false);
        return;
    }
    if (m_uploads && queue == m_uploads.get()) {
        if (m_stopping) {
            endStopped();
            return;
        }
        finish(m_uploads->Finished);
    }
}

bool FTPSync::SendMessage(const QString &name, const PublishValue &value, const PublishValue &extra)
{
    if (name.compare(QLatin1String("PreventPublishFile"), Qt::CaseInsensitive) == 0) {
        const auto *file = std::get_if<platform::FolderItem>(&value);
        const auto *entry = std::get_if<std::shared_ptr<FTPListItem>>(&extra);
        if (!m_prevent || !file || !entry || !*entry)
            return false;
        return m_prevent(*file, **entry);
    }
    if (name.compare(QLatin1String("Skipping file..."), Qt::CaseInsensitive) == 0) {
        if (const auto *bytes = std::get_if<qint64>(&extra))
            emit updateProgress(*bytes);
    }
    if (const auto *text = std::get_if<QString>(&value))
        emit updateStatus(name + u':' + *text);
    return false;
}

void FTPSync::FilePublished(const PublishedFile &file)
{
    if (m_published)
        m_published(file);
}

std::optional<RecordedCopy> FTPSync::RecordedServerTime(const platform::FolderItem &file, const FTPListItem &remote)
{
    return m_recorded ? m_recorded(file, remote) : std::nullopt;
}

void FTPSync::ServerTimeConfirmed(const ConfirmedCopy &copy)
{
    if (m_confirmed)
        m_confirmed(copy);
}
