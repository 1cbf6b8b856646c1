#include "SecretStore.h"

#include "MainThread.h"

#include <utility>

#include <qt6keychain/keychain.h>

namespace platform {

namespace {

std::shared_ptr<SecretStore> &installed()
{
    static std::shared_ptr<SecretStore> store;
    return store;
}

// Runs a job to its end; the job is owned here (no auto-delete), so nothing outlives the call. The wait
// delivers no user input: a click made while the store answers (a Download, a second save) acts after the
// call has returned, with its answer known, never inside it.
SecretStore::Result run(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&finished] { finished = true; });
    job.start();
    waitUntil([&finished] { return finished; });
    SecretStore::Result result;
    switch (job.error()) {
    case QKeychain::NoError:
        result.status = SecretStore::Status::Ok;
        break;
    case QKeychain::EntryNotFound:
        result.status = SecretStore::Status::NotFound;
        break;
    default:
        result.status = SecretStore::Status::Failed;
        result.error = job.errorString();
        if (result.error.isEmpty())
            result.error = QStringLiteral("the credential store did not answer");
        break;
    }
    return result;
}

} // namespace

SecretStore &SecretStore::Current()
{
    std::shared_ptr<SecretStore> &store = installed();
    if (!store)
        store = std::make_shared<KeychainSecretStore>();
    return *store;
}

void SecretStore::Install(std::shared_ptr<SecretStore> store)
{
    installed() = std::move(store);
}

QString SecretStore::KeyFor(const QString &server, const QString &login)
{
    // A login cannot begin a server name, so "login@server" names one pair only when the login holds no
    // "@"; the length prefix keeps pairs apart whatever they hold.
    return QStringLiteral("%1:%2@%3").arg(login.size()).arg(login, server);
}

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

SecretStore::Result KeychainSecretStore::Read(const QString &server, const QString &login)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(KeyFor(server, login));
    Result result = run(job);
    if (result.ok())
        result.secret = job.textData();
    return result;
}

SecretStore::Result KeychainSecretStore::Write(const QString &server, const QString &login, const QString &secret)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(KeyFor(server, login));
    job.setTextData(secret);
    return run(job);
}

SecretStore::Result KeychainSecretStore::Remove(const QString &server, const QString &login)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(KeyFor(server, login));
    return run(job);
}

bool MemorySecretStore::takeFailure(Result &result)
{
    if (m_failNext.isEmpty())
        return false;
    result.status = Status::Failed;
    result.error = std::exchange(m_failNext, QString());
    return true;
}

SecretStore::Result MemorySecretStore::Read(const QString &server, const QString &login)
{
    Result result;
    if (takeFailure(result))
        return result;
    const auto it = m_entries.constFind(KeyFor(server, login));
    result.status = it == m_entries.cend() ? Status::NotFound : Status::Ok;
    if (it != m_entries.cend())
        result.secret = *it;
    return result;
}

SecretStore::Result MemorySecretStore::Write(const QString &server, const QString &login, const QString &secret)
{
    Result result;
    if (takeFailure(result))
        return result;
    m_entries.insert(KeyFor(server, login), secret);
    result.status = Status::Ok;
    return result;
}

SecretStore::Result MemorySecretStore::Remove(const QString &server, const QString &login)
{
    Result result;
    if (takeFailure(result))
        return result;
    result.status = m_entries.remove(KeyFor(server, login)) ? Status::Ok : Status::NotFound;
    return result;
}

} // namespace platform
