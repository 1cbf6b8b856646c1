#pragma once

#include <platform/SecretStore.h>

#include <QEventLoop>
#include <QTimer>

namespace testsupport {

// No credential store on the desktop (root, a session without the Secret Service): every call fails,
// answering from an event loop of its own as the keychain does.
struct AbsentSecretStore : platform::SecretStore {
    static Result none()
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        Result r;
        r.error = QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files");
        return r;
    }
    Result Read(const QString &, const QString &) override { return none(); }
    Result Write(const QString &, const QString &, const QString &) override { return none(); }
    Result Remove(const QString &, const QString &) override { return none(); }
};

} // namespace testsupport
