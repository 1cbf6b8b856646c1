#include <platform/SecretStore.h>

#include <tests/support/LocalHttpServer.h>
#include <tests/support/TempHome.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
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

namespace {

// Whether the keyring daemon serves the bus and the collection that new items go to (the "default"
// alias, the login keyring) is unlocked. Until the daemon has unlocked the keyring it made from the
// password, a write answers "Cannot create an item in a locked collection".
bool defaultCollectionUnlocked(const QDBusConnection &bus)
{
    const QString service = QStringLiteral("org.freedesktop.secrets");
    const QDBusReply<bool> served = bus.interface()->isServiceRegistered(service);
    if (!served.isValid() || !served.value())
        return false;
    QDBusMessage readAlias = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/secrets"),
                                                            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    readAlias << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> collection = bus.call(readAlias, QDBus::Block, 5000);
    if (!collection.isValid() || collection.value().path() == QLatin1String("/"))
        return false;
    QDBusMessage locked = QDBusMessage::createMethodCall(service, collection.value().path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("Get"));
    locked << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusReply<QDBusVariant> answer = bus.call(locked, QDBus::Block, 5000);
    return answer.isValid() && answer.value().variant().typeId() == QMetaType::Bool && !answer.value().variant().toBool();
}

} // namespace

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
    // A bus that starts no services of its own: the session bus's would start a second keyring daemon,
    // without the password, for a call that comes before ours has taken its name, and that daemon's
    // keyring stays locked.
    QFile config(home.path() + QStringLiteral("/bus.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(home.path().toHtmlEscaped()) +
                 "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    config.close();
    QProcess busProcess;
    busProcess.start(bus, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1")});
    ASSERT_TRUE(busProcess.waitForStarted(10000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return busProcess.canReadLine() || busProcess.state() != QProcess::Running; }, 60000));
    const QByteArray address = busProcess.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty()) << busProcess.readAllStandardError().constData();
    const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    QProcess keyring;
    keyring.start(daemon, {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--foreground")});
    ASSERT_TRUE(keyring.waitForStarted(10000));
    keyring.write("throw-away-password");
    keyring.closeWriteChannel();
    {
        const QString connection = QStringLiteral("orvanta-keyring-test");
        {
            const QDBusConnection watch = QDBusConnection::connectToBus(QString::fromUtf8(address), connection);
            ASSERT_TRUE(watch.isConnected()) << watch.lastError().message().toStdString();
            EXPECT_TRUE(testsupport::waitUntil([&] { return defaultCollectionUnlocked(watch) || keyring.state() != QProcess::Running; }, 60000));
        }
        QDBusConnection::disconnectFromBus(connection);
    }
    ASSERT_EQ(keyring.state(), QProcess::Running) << keyring.readAllStandardError().constData();

    {
        platform::KeychainSecretStore store(QStringLiteral("com.tolvik.orvanta.test"));
        const platform::SecretStore::Result written =
            store.Write(QStringLiteral("ftp.example.org"), QStringLiteral("webmaster"), QStringLiteral("pässwörd"));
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
