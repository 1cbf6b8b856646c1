#include <platform/SecretStore.h>

#include <tests/support/LocalHttpServer.h>
#include <tests/support/TempHome.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(SecretStore, MemoryStoreKeysByServerAndLogin)
{
    platform::MemorySecretStore store;
    ASSERT_TRUE(store.Write(QStringLiteral("h"), QStringLiteral("a@b"), QStringLiteral("one")).ok());
    ASSERT_TRUE(store.Write(QStringLiteral("b@h"), QStringLiteral("a"), QStringLiteral("two")).ok());
    EXPECT_EQ(store.Read(QStringLiteral("h"), QStringLiteral("a@b")).secret, QStringLiteral("one"));
    EXPECT_EQ(store.Read(QStringLiteral("b@h"), QStringLiteral("a")).secret, QStringLiteral("two")) << "no two pairs share a key";
    EXPECT_EQ(store.Read(QStringLiteral("x"), QStringLiteral("a")).status, platform::SecretStore::Status::NotFound);
    store.FailNext(QStringLiteral("locked"));
    const auto failed = store.Read(QStringLiteral("h"), QStringLiteral("a@b"));
    EXPECT_EQ(failed.status, platform::SecretStore::Status::Failed);
    EXPECT_EQ(failed.error, QStringLiteral("locked"));
    EXPECT_TRUE(store.Remove(QStringLiteral("h"), QStringLiteral("a@b")).ok());
    EXPECT_EQ(store.Remove(QStringLiteral("h"), QStringLiteral("a@b")).status, platform::SecretStore::Status::NotFound);
}

// The real store over QtKeychain, against gnome-keyring on a private session bus, its login keyring made
// and unlocked with a throw-away password. Skips when the daemon is not installed.
TEST(SecretStore, KeychainStoreAgainstGnomeKeyring)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty() || bus.isEmpty())
        GTEST_SKIP() << "gnome-keyring-daemon or dbus-daemon is not installed";
    TempHome home;
    // Without a runtime folder, as the keyring daemon runs here: given one, it keeps its control there and
    // prints nothing, the line waited for below (TempHome restores the variable).
    qunsetenv("XDG_RUNTIME_DIR");
    QProcess busProcess;
    busProcess.start(bus, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(busProcess.waitForStarted(10000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return busProcess.canReadLine(); }, 10000));
    const QByteArray address = busProcess.readLine().trimmed();
    const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    QProcess keyring;
    keyring.start(daemon, {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--foreground")});
    ASSERT_TRUE(keyring.waitForStarted(10000));
    keyring.write("throw-away-password");
    keyring.closeWriteChannel();
    // The daemon prints its environment once it serves the bus.
    ASSERT_TRUE(testsupport::waitUntil([&] { return keyring.canReadLine() || keyring.state() != QProcess::Running; }, 15000));

    {
        platform::KeychainSecretStore store(QStringLiteral("com.tolvik.orvanta.test"));
        // The daemon announces itself before it has unlocked the new login keyring: until then a write
        // answers "locked", so the first write is tried again for a while.
        platform::SecretStore::Result written;
        testsupport::waitUntil([&] {
            written = store.Write(QStringLiteral("ftp.example.org"), QStringLiteral("webmaster"), QStringLiteral("pässwörd"));
            return written.ok() || !written.error.contains(QLatin1String("locked"));
        }, 10000);
        ASSERT_TRUE(written.ok()) << written.error.toStdString();
        EXPECT_EQ(store.Read(QStringLiteral("ftp.example.org"), QStringLiteral("webmaster")).secret, QStringLiteral("pässwörd"));
        EXPECT_EQ(store.Read(QStringLiteral("ftp.example.org"), QStringLiteral("other")).status, platform::SecretStore::Status::NotFound);
        EXPECT_TRUE(store.Remove(QStringLiteral("ftp.example.org"), QStringLiteral("webmaster")).ok());
        EXPECT_NE(store.Read(QStringLiteral("ftp.example.org"), QStringLiteral("webmaster")).status, platform::SecretStore::Status::Ok);
    }

    keyring.terminate();
    keyring.waitForFinished(10000);
    busProcess.terminate();
    busProcess.waitForFinished(10000);
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
}
