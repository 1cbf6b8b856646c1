#pragma once

// The desktop's credential store, keyed by server and login: FTP account passwords live here and never in
// the settings file. The application uses the keychain store (QtKeychain: the Secret Service on Linux) with
// no insecure fallback; tests install a MemorySecretStore. Calls block until the store answers (platform::waitUntil
// while a keychain job runs: no click or key is delivered meanwhile).

#include <QHash>
#include <QString>

#include <memory>

namespace platform {

class SecretStore
{
public:
    enum class Status { Ok, NotFound, Failed };
    struct Result {
        Status status = Status::Failed;
        QString secret;  // Read only
        QString error;   // the store's reason when Failed
        bool ok() const { return status == Status::Ok; }
    };

    virtual ~SecretStore() = default;
    virtual Result Read(const QString &server, const QString &login) = 0;
    virtual Result Write(const QString &server, const QString &login, const QString &secret) = 0;
    // Removing an entry that is not there answers NotFound.
    virtual Result Remove(const QString &server, const QString &login) = 0;

    // The store in use; the keychain store until another is installed.
    static SecretStore &Current();
    // Installs a store (a test's); null puts the keychain store back.
    static void Install(std::shared_ptr<SecretStore> store);
    // The entry's key: one server and login, compared as typed.
    static QString KeyFor(const QString &server, const QString &login);
};

// The desktop's keychain through QtKeychain, under the service name of the application.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("com.tolvik.orvanta.ftp"));
    Result Read(const QString &server, const QString &login) override;
    Result Write(const QString &server, const QString &login, const QString &secret) override;
    Result Remove(const QString &server, const QString &login) override;

private:
    QString m_service;
};

// Entries held in memory, for tests: failNext makes the next call fail with the given reason.
class MemorySecretStore : public SecretStore
{
public:
    Result Read(const QString &server, const QString &login) override;
    Result Write(const QString &server, const QString &login, const QString &secret) override;
    Result Remove(const QString &server, const QString &login) override;

    void FailNext(const QString &reason) { m_failNext = reason; }
    bool Contains(const QString &server, const QString &login) const { return m_entries.contains(KeyFor(server, login)); }
    int Count() const { return static_cast<int>(m_entries.size()); }

private:
    bool takeFailure(Result &result);
    QHash<QString, QString> m_entries;
    QString m_failNext;
};

} // namespace platform
