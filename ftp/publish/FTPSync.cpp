#include "FTPSync.h"

#include "FTPGMTOffset.h"
#include "LeftParts.h"
#include "PublishRules.h"

#include <ftp/FTPResponse.h>

#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/mServer.h>

#include <cmath>
#include <functional>

namespace {

// The server's own words, with their code when they have one.
QString replyOf(const FTPResponse &response)
{
    return (response.Code() != 0 ? response.Text() : response.Message()).trimmed();
}

} // namespace

// Deletes the temporary files an earlier session of the account left, one DELE each. A reply of the server
// settles a file (deleted, or not there to delete); one the session never got keeps it for the next login.
// A live copy renamed aside comes first: when its page is missing (SIZE finds no file) the complete new copy
// is renamed in, or else the live copy back, before anything is deleted.
class PartCleanup final : public FTPQueue
{
public:
    PartCleanup(QStringList paths, std::function<void(const QString &, const QString &)> told)
        : m_told(std::move(told))
    {
        for (const QString &path : paths)
            (PublishRules::PageOfAside(path.mid(path.lastIndexOf(u'/') + 1)).isEmpty() ? m_paths : m_asides) << path;
        m_paths = m_asides + m_paths;
        InitializeOnce();
        next();
    }
    const QStringList &Settled() const { return m_settled; }

protected:
    void DeleteSuccess(const QString &, bool) override
    {
        m_settled << m_paths.at(m_at - 1);
        next();
    }
    void CustomSuccess(const std::shared_ptr<FTPCommand> &, const FTPResponse &response) override
    {
        // A page there: nothing to put back.
        if (response.Code() == 213)
            deleteNext();
        else
            ProtocolError(response);
    }
    void RenameSuccess(const QString &, const QString &) override
    {
        m_step = Step::None;
        deleteNext();
    }
    void ProtocolError(const FTPResponse &response) override
    {
        const QString aside = m_paths.value(m_at);
        const QString folder = aside.left(aside.lastIndexOf(u'/') + 1);
        const QString page = folder + PublishRules::PageOfAside(aside.mid(folder.size()));
        switch (m_step) {
        case Step::CheckingPage:
            m_step = Step::RenamingNew;
            m_told(QStringLiteral("Putting back a page an earlier run left missing"), page);
            Rename(folder + PublishRules::PartName(page.mid(folder.size())), page);
            return;
        case Step::RenamingNew:
            m_step = Step::RenamingLive;
            Rename(aside, page);
            return;
        case Step::RenamingLive:
            // Neither copy would go in: the live one is not deleted on a guess, only forgotten.
            m_step = Step::None;
            m_settled << m_paths.at(m_at++);
            next();
            return;
        case Step::None:
            break;
        }
        // 550: gone already, or kept from this account for good; either way another DELE changes nothing.
        if (response.Code() >= 500)
            m_settled << m_paths.at(m_at - 1);
        next();
    }

private:
    enum class Step { None, CheckingPage, RenamingNew, RenamingLive };

    void next()
    {
        if (m_at >= m_paths.size())
            return;
        const QString &path = m_paths.at(m_at);
        if (m_at < m_asides.size()) {
            m_step = Step::CheckingPage;
            const QString folder = path.left(path.lastIndexOf(u'/') + 1);
            SendCommand(std::make_shared<FTPCommand>(QStringLiteral("SIZE"), folder + PublishRules::PageOfAside(path.mid(folder.size()))));
            return;
        }
        deleteNext();
    }
    void deleteNext()
    {
        m_step = Step::None;
        m_told(QStringLiteral("Deleting temporary file"), m_paths.at(m_at));
        Delete(m_paths.at(m_at++), false);
    }

    QStringList m_paths;
    QStringList m_asides; // the first of m_paths
    std::function<void(const QString &, const QString &)> m_told;
    qsizetype m_at = 0;
    Step m_step = Step::None;
    QStringList m_settled;
};

FTPSync::FTPSync(QObject *parent) : FTPSocket(parent)
{
    m_stopGrace.setSingleShot(true);
    connect(&m_stopGrace, &QTimer::timeout, this, &FTPSync::graceOver);
    connect(this, &FTPSocket::loggedIn, this, &FTPSync::onLoggedIn);
    connect(this, &FTPSocket::listReceived, this, [this](const std::shared_ptr<FTPListing> &, bool) {
        if (!m_listing)
            return;
        m_listing = false;
        m_offset = std::make_shared<FTPGMTOffset>();
        m_offset->GetGMTOffset(remotePath);
        // Remembered before it is stored, as a part is: a session cut or a process killed cannot leave it.
        m_marker = LeftParts::RootOf(remotePath) + m_offset->FileName();
        LeftParts store(m_host, m_port, m_user);
        if (!store.Add({m_marker}))
            RuntimeExceptionPlus::DebugLog(QStringLiteral("The clock marker is not remembered: ") + store.Error());
        Perform(m_offset);
    });
    connect(this, &FTPSocket::queueCompleted, this, &FTPSync::onQueueCompleted);
    connect(this, &FTPSocket::loginFailed, this, [this](const FTPResponse &response) {
        if (endCleanupSession())
            return;
        m_running = false;
        m_stopGrace.stop();
        emit publishLoginFailed();
        emit updateStatus(QStringLiteral("Login Failed: ") + response.Message());
    });
    connect(this, &FTPSocket::protocolError, this, [this](const FTPResponse &response) {
        if (!LoggedIn()) {
            // The session is gone with it (a 421, a reply that breaks the protocol): whatever ran failed.
            if (m_uploads && m_isPublishing)
                m_uploads->StoreEnded(response);
            sessionEnded(lostText(response));
            m_listing = false;
            return;
        }
        // A running queue's failures are its own; this is the listing of the publishing folder, without
        // which nothing can be published.
        if (!m_listing)
            return;
        m_listing = false;
        // Code 0: the client's own bound (a listing larger than it holds); the folder itself is fine.
        if (response.Code() == 0) {
            sessionEnded(QStringLiteral("The folder %1 could not be listed: %2.").arg(remotePath, replyOf(response)));
            return;
        }
        sessionEnded(QStringLiteral("The server refused to open the folder %1: %2 The folder may not exist, or this account may not "
                                    "open it. Check the Directory Path.")
                         .arg(remotePath, replyOf(response)));
    });
    connect(this, &FTPSocket::timedOut, this, [this](const QString &, const FTPResponse &) {
        // The step and its file, as a 421 names them; the last reply the server gave belongs to an earlier step.
        const QString step = stepText();
        sessionEnded(QStringLiteral("Timed out%1: %2. Check your internet connection then press the upload button to restart where "
                                    "publishing stopped.")
                         .arg(step.isEmpty() ? QString() : QStringLiteral(" while ") + step, ErrorText()));
    });
    // The server waits for a data connection that cannot come: the session is of no more use, and its box
    // (the socket's) says what to change.
    connect(this, &FTPSocket::dataConnectionNeverOpened, this, [this](int port, const QString &reason) {
        if (!m_running || m_cleanupSession)
            return;
        const QString step = stepText();
        sessionEnded(QStringLiteral("No data connection to port %1 could be opened%2: %3.")
                         .arg(port)
                         .arg(step.isEmpty() ? QString() : QStringLiteral(" while ") + step, reason));
    });
    connect(this, &FTPSocket::tcpError, this,
            [this](int code) { sessionEnded(QStringLiteral("TCP Error: ") + mServer::ReturnSocketError(code)); });
    connect(this, &FTPSocket::transferProgress, this, [this](qint64 transferred, qint64 total, qint64 step) {
        // Listings run on data connections too; their bytes are not the site's.
        if (m_isPublishing && m_uploads && m_uploads->Storing()) {
            emit updateProgress(step);
            emit fileProgress(transferred, total);
        }
    });
    connect(this, &FTPSocket::disconnected, this, [this] { m_working = false; });
}

FTPSync::~FTPSync() = default;

void FTPSync::SyncFolders(const QString &remote, const platform::FolderItem &localFolder, const QString &host, const QString &user,
                          const QString &password, bool secure, int port)
{
    LocalFolder = localFolder;
    remotePath = remote;
    m_host = host;
    m_port = port;
    m_user = user;
    m_left.clear();
    m_settled.clear();
    m_pending.clear();
    m_marker.clear();
    m_failure.clear();
    m_missing.clear();
    m_cleanupSession = false;
    m_cleanup.reset();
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
    if (!m_cleanupSession) {
        emit publishLoggedIn();
        emit updateStatus(QStringLiteral("Logged In"));
    }
    // What an earlier session had to leave goes first, before anything of this run is on the server; only
    // names of a part's or the marker's shape under the publishing folder are deleted on the list's word.
    if (QStringList left = LeftParts(m_host, m_port, m_user).Load(remotePath); !left.isEmpty()) {
        const bool earlier = !m_cleanupSession;
        m_cleanup = std::make_shared<PartCleanup>(std::move(left), [this, earlier](const QString &what, const QString &path) {
            const bool deleting = what == QLatin1String("Deleting temporary file");
            emit updateStatus(what + (deleting && earlier ? QStringLiteral(" left by an earlier run: ") : QStringLiteral(": ")) + path);
        });
        if (Perform(m_cleanup))
            return;
    }
    if (m_cleanupSession) {
        endCleanupSession();
        return;
    }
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
        // The queue's own replies end it (queueCompleted); a part's store under way is dropped now.
        if (m_uploads->RequestStop())
            Abort(false);
        return;
    }
    if (m_offset && CurrentSequence() == m_offset)
        return; // it deletes its marker, then onQueueCompleted ends the run
    if (m_cleanup && CurrentSequence() == m_cleanup)
        return; // a few DELEs, then onQueueCompleted ends the run
    // Logging in, the first listing, or idle after it failed: nothing of the run's is on the server. Ended
    // from the loop, as the socket's events are, not inside the caller's call.
    QMetaObject::invokeMethod(this, &FTPSync::endStopped, Qt::QueuedConnection);
}

void FTPSync::graceOver()
{
    if (!m_running || endCleanupSession())
        return;
    if (m_uploads && CurrentSequence() == m_uploads && m_uploads->FinishingStore()) {
        // Cut now, the page on the server would stay cut: its store runs on (a silent server still meets
        // the step time-out).
        m_stopGrace.start(kStopGraceMs);
        return;
    }
    if (m_uploads && !m_uploads->PartOnServer().isEmpty()) {
        keepPartLeft();
        // The server is still busy with the old session (or gone): a new one deletes the part at once.
        m_cleanupSession = true;
        emit updateStatus(QStringLiteral("The server did not answer the stop in time: its temporary file is deleted in a new session..."));
        m_stopGrace.start(kStopGraceMs);
        ReLogin();
        return;
    }
    endStopped();
}

void FTPSync::keepPartLeft()
{
    if (!m_uploads)
        return;
    if (m_missing.isEmpty())
        m_missing = m_uploads->PageMissing();
    QStringList left;
    for (const QString &path : {m_uploads->PartOnServer(), m_uploads->AsideOnServer()})
        if (!path.isEmpty() && !m_left.contains(path))
            left << path;
    if (left.isEmpty())
        return;
    m_left << left;
    LeftParts store(m_host, m_port, m_user);
    if (!store.Add(left))
        RuntimeExceptionPlus::DebugLog(QStringLiteral("The temporary file left on the server is not remembered: ") + store.Error());
}

void FTPSync::AsidePending(const QString &path)
{
    // Written at once: until the new copy is in, this is the page's only live copy.
    LeftParts store(m_host, m_port, m_user);
    if (!store.Add({path}))
        RuntimeExceptionPlus::DebugLog(QStringLiteral("The live copy renamed aside is not remembered: ") + store.Error());
}

bool FTPSync::endCleanupSession()
{
    if (!m_cleanupSession)
        return false;
    if (m_running) {
        if (!m_left.isEmpty())
            emit updateStatus(QStringLiteral("The temporary file stays on the server until the next publish to this account deletes it."));
        endStopped();
    }
    return true;
}

void FTPSync::endStopped()
{
    if (!m_running)
        return;
    if (IsConnected())
        DisconnectFromServer();
    finish(false);
}

void FTPSync::sessionEnded(const QString &what)
{
    if (!m_running || endCleanupSession())
        return;
    keepPartLeft();
    m_failure = what;
    emit updateStatus(what);
    // A refused publishing folder leaves the session open: it ends too (QUIT).
    if (IsConnected())
        DisconnectFromServer();
    m_running = false;
    m_stopGrace.stop();
    settleParts();
    emit runDisconnected();
}

QString FTPSync::stepText() const
{
    if (m_uploads && m_isPublishing)
        return m_uploads->StepUnderWay();
    if (m_offset)
        return QStringLiteral("measuring the server's clock in the folder %1").arg(remotePath);
    if (m_listing)
        return QStringLiteral("opening the folder %1").arg(remotePath);
    if (m_cleanup)
        return QStringLiteral("deleting temporary files left by an earlier run");
    if (m_running && !LoggedIn())
        return QStringLiteral("logging in");
    return {};
}

QString FTPSync::lostText(const FTPResponse &response) const
{
    const QString step = stepText();
    const QString during = step.isEmpty() ? QString() : QStringLiteral(" while ") + step;
    return response.Code() == 421 ? QStringLiteral("The server closed the session%1: %2").arg(during, replyOf(response))
                                  : QStringLiteral("The session broke off%1: %2").arg(during, replyOf(response));
}

void FTPSync::settleParts()
{
    QStringList gone = m_settled + m_pending;
    gone.removeIf([this](const QString &path) { return m_left.contains(path); });
    m_settled.clear();
    m_pending.clear();
    if (gone.isEmpty())
        return;
    LeftParts store(m_host, m_port, m_user);
    if (!store.Remove(gone))
        RuntimeExceptionPlus::DebugLog(QStringLiteral("The deleted temporary files are not forgotten: ") + store.Error());
}

qsizetype FTPSync::PartPending(const QStringList &paths)
{
    // One write a batch: the batch before it is walked (its parts renamed, deleted or never stored) and goes
    // in the same write, with the parts settled since.
    LeftParts store(m_host, m_port, m_user);
    QStringList gone = m_settled + m_pending;
    gone.removeIf([&](const QString &path) { return paths.contains(path) || m_left.contains(path); });
    // A failed write is not tried again for each file: told, the batch counts as kept.
    const bool written = store.Replace(gone, paths);
    if (!written)
        RuntimeExceptionPlus::DebugLog(QStringLiteral("The temporary files being sent are not remembered: ") + store.Error());
    const qsizetype taken = written ? store.Taken() : paths.size();
    m_settled.clear();
    m_pending = paths.mid(0, taken);
    return taken;
}

void FTPSync::PartSettled(const QString &path)
{
    if (!m_settled.contains(path))
        m_settled << path;
}

void FTPSync::finish(bool finished)
{
    settleParts();
    m_running = false;
    m_stopGrace.stop();
    emit done(finished);
}

void FTPSync::onQueueCompleted(FTPQueue *queue)
{
    if (m_cleanup && queue == m_cleanup.get()) {
        const QStringList settled = m_cleanup->Settled();
        LeftParts store(m_host, m_port, m_user);
        if (!store.Remove(settled))
            RuntimeExceptionPlus::DebugLog(QStringLiteral("The deleted temporary files are not forgotten: ") + store.Error());
        for (const QString &path : settled)
            m_left.removeAll(path);
        if (m_cleanupSession) {
            endCleanupSession();
            return;
        }
        if (m_stopping) {
            endStopped();
            return;
        }
        m_listing = true;
        ListFiles(remotePath, false);
        return;
    }
    if (m_offset && queue == m_offset.get()) {
        // A marker the server would not delete stays listed for the next login; one gone is forgotten.
        if (!m_offset->MarkerLeft())
            PartSettled(m_marker);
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
        emit updateStatus(name + QStringLiteral(": ") + *text);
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
