#pragma once

#include <platform/SecretStore.h>

#include <QEventLoop>
#include <QTimer>

namespace testsupport {

// No credential store on the desktop (root, a session without the Secret Service): every call fails,
// answering from an event loop of its own as the keychain does.
// The keychain's wait: an event loop that serves whatever is queued (a click's release included).
inline void answerFromAnEventLoop()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

struct AbsentSecretStore : platform::SecretStore {
    static Result none()
    {
        answerFromAnEventLoop();
        Result r;
        r.error = QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files");
        return r;
    }
    Result Read(const QString &, const QString &) override { return none(); }
    Result Write(const QString &, const QString &, const QString &) override { return none(); }
    Result Remove(const QString &, const QString &) override { return none(); }
};

// A working credential store that answers, as the keychain does, from an event loop of its own.
struct WaitingSecretStore : platform::MemorySecretStore {
    Result Read(const QString &server, const QString &login) override
    {
        answerFromAnEventLoop();
        return MemorySecretStore::Read(server, login);
    }
    Result Write(const QString &server, const QString &login, const QString &secret) override
    {
        answerFromAnEventLoop();
        return MemorySecretStore::Write(server, login, secret);
    }
    Result Remove(const QString &server, const QString &login) override
    {
        answerFromAnEventLoop();
        return MemorySecretStore::Remove(server, login);
    }
};

} // namespace testsupport
