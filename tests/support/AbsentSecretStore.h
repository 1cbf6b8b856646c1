#pragma once

#include <platform/MainThread.h>
#include <platform/SecretStore.h>

#include <QTimer>

namespace testsupport {

// No credential store on the desktop (root, a session without the Secret Service): every call fails,
// answering from a wait as the keychain does.
// The keychain's wait: platform::waitUntil, which serves timers, sockets and posted calls, not the window
// system's input.
inline void answerFromAWait()
{
    bool answered = false;
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&answered] { answered = true; });
    answer.start(0);
    platform::waitUntil([&answered] { return answered; });
}

struct AbsentSecretStore : platform::SecretStore {
    static Result none()
    {
        answerFromAWait();
        Result r;
        r.error = QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files");
        return r;
    }
    Result Read(const QString &, const QString &) override { return none(); }
    Result Write(const QString &, const QString &, const QString &) override { return none(); }
    Result Remove(const QString &, const QString &) override { return none(); }
};

// A working credential store that answers, as the keychain does, from a wait.
struct WaitingSecretStore : platform::MemorySecretStore {
    Result Read(const QString &server, const QString &login) override
    {
        answerFromAWait();
        return MemorySecretStore::Read(server, login);
    }
    Result Write(const QString &server, const QString &login, const QString &secret) override
    {
        answerFromAWait();
        return MemorySecretStore::Write(server, login, secret);
    }
    Result Remove(const QString &server, const QString &login) override
    {
        answerFromAWait();
        return MemorySecretStore::Remove(server, login);
    }
};

} // namespace testsupport
