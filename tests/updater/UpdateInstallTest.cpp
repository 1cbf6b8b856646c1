// The whole road of an update, offscreen against a loopback server: check, Install Update, download,
// verification, extraction, the swap and the relaunch; and each way it must fail without touching the
// installed copy.
#include <support/updater/UpdateInstaller.h>
#include <support/updater/UpdateVerifier.h>
#include <support/updater/ui/OnOpenVersionCheck.h>
#include <support/updater/ui/WNDCheckNew.h>
#include <support/updater/ui/WNDDownloadUpdate.h>

#include <foundation/Preferences.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/ui/Label.h>
#include <tests/support/LocalHttpServer.h>
#include <tests/support/SmallDisk.h>
#include <tests/support/TempHome.h>
#include <tests/support/Unprivileged.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>

namespace {

using testsupport::HttpResponse;
using testsupport::waitUntil;

bool run(const QString &program, const QStringList &args, const QString &dir = {}, QByteArray *out = nullptr)
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool writeFile(const QString &path, const QByteArray &data, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(data);
    f.close();
    return !executable || f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// A bundle whose bin/orvanta script writes `marker` into $HOME.
bool makeBundle(const QString &folder, const QByteArray &marker)
{
    return writeFile(folder + "/bin/orvanta", "#!/bin/sh\necho started > \"$HOME/" + marker + "\"\n", true)
           && writeFile(folder + "/share/orvanta/resources/version.txt", marker + "\n");
}

class UpdateRoad : public ::testing::Test
{
public: // the failure table's arrangements reach in through a reference
    void SetUp() override
    {
        Preferences::Reset();
        Preferences::TestSetup();
        const QString root = home.path();
        ASSERT_TRUE(run("openssl", {"genpkey", "-algorithm", "ed25519", "-out", root + "/key.pem"}));
        ASSERT_TRUE(run("openssl", {"pkey", "-in", root + "/key.pem", "-pubout", "-out", root + "/pub.pem"}));
        QFile pub(root + "/pub.pem");
        ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
        UpdateVerifier::setReleaseKeyForTests(pub.readAll());

        installed = root + "/Applications/Orvanta";
        ASSERT_TRUE(makeBundle(installed, "old-started"));
        pristine = root + "/pristine/Orvanta";
        QDir().mkpath(root + "/pristine");
        ASSERT_TRUE(run("cp", {"-a", installed, pristine}));
        UpdateInstaller::setInstalledBundleForTests(installed);
        UpdateInstaller::setOurUpdateFile({});
        UpdateInstaller::setQuitHandler([this] { quitAsked = true; });
        ASSERT_TRUE(makeBundle(root + "/staging/Orvanta", "new-started"));
        archive = zipOf({"Orvanta"});

        platform::Dialogs::setTestResponder([this](const platform::Dialogs::Request &r) {
            asked.append(r);
            return platform::Dialogs::Response{platform::Dialogs::Button::Cancel, {}};
        });
        platform::Desktop::setOpenURLHandler([this](const QString &url) {
            opened.append(url);
            return true;
        });
        server = std::make_unique<testsupport::LocalHttpServer>([this](const testsupport::HttpRequest &r) { return answer(r); });
        downloadPath = server->url("/files/update.zip").toLatin1();
    }
    void TearDown() override
    {
        if (WNDDownloadUpdate *w = WNDDownloadUpdate::existing())
            w->close();
        if (WNDCheckNew *w = WNDCheckNew::existing())
            w->close();
        testsupport::deliverQueued();
        UpdateInstaller::setInstalledBundleForTests({});
        UpdateInstaller::setOurUpdateFile({});
        UpdateInstaller::setQuitHandler({});
        UpdateVerifier::setReleaseKeyForTests({});
        platform::Dialogs::setTestResponder({});
        platform::Desktop::setOpenURLHandler({});
        Preferences::Reset();
    }

    QByteArray zipOf(const QStringList &items)
    {
        const QString path = home.path() + "/staging/update.zip";
        QFile::remove(path);
        EXPECT_TRUE(run("zip", QStringList({"-r", "-y", "-q", path}) + items, home.path() + "/staging"));
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QString digestOf(const QByteArray &data)
    {
        UpdateVerifier::RunningDigest d;
        d.add(data);
        return d.hex();
    }
    QString sign(const QString &version, const QString &digest)
    {
        const QString msg = home.path() + "/msg.txt";
        writeFile(msg, UpdateVerifier::signedText(version, digest));
        QByteArray out;
        EXPECT_TRUE(run("openssl", {"pkeyutl", "-sign", "-rawin", "-inkey", home.path() + "/key.pem", "-in", msg,
                                    "-out", home.path() + "/sig.bin"}));
        QFile sig(home.path() + "/sig.bin");
        sig.open(QIODevice::ReadOnly);
        return QString::fromLatin1(sig.readAll().toBase64());
    }

    HttpResponse answer(const testsupport::HttpRequest &r)
    {
        if (r.target == "/pads/orvantaPAD.plist") {
            QByteArray keys = "<key>productVersion</key><string>9.9</string>"
                              "<key>productPageURL</key><string>https://example.invalid/orvanta</string>"
                              "<key>productDownloadURL</key><array><string>" + downloadPath + "</string></array>";
            if (!digest.isEmpty())
                keys += "<key>productDownloadSHA256</key><string>" + digest.toLatin1() + "</string>";
            if (!signature.isEmpty())
                keys += "<key>productDownloadSignature</key><string>" + signature.toLatin1() + "</string>";
            if (announcedSize > 0)
                keys += "<key>productDownloadSize</key><integer>" + QByteArray::number(announcedSize) + "</integer>";
            return HttpResponse::ok("<?xml version=\"1.0\"?><plist><dict>" + keys + "</dict></plist>");
        }
        if (r.target == "/r1/update.zip")
            return HttpResponse::redirect(301, "/r2/update.zip"); // relative: resolved against the request
        if (r.target == "/r2/update.zip")
            return HttpResponse::redirect(302, server->url("/files/update.zip").toLatin1());
        if (r.target.startsWith("/files/update.zip")) {
            if (unannounced) {
                HttpResponse h = HttpResponse::ok(served);
                h.announceLength = false; // ends when the connection closes
                return h;
            }
            if (cut) {
                HttpResponse h = HttpResponse::ok(served.left(served.size() / 2));
                h.announceLength = false;
                h.headers.append({"Content-Length", QByteArray::number(served.size())});
                return h;
            }
            return HttpResponse::ok(served);
        }
        return HttpResponse::withStatus(404);
    }

    // Check, Install Update, and wait until the download window is ready or gone.
    void runRoad()
    {
        QPointer<OnOpenVersionCheck> check =
            OnOpenVersionCheck::Start(server->url("/pads/orvantaPAD.plist"), QStringLiteral("Orvanta 0.1.0"), true);
        ASSERT_TRUE(waitUntil([] { return WNDCheckNew::existing() != nullptr; }));
        QTest::mouseClick(WNDCheckNew::existing()->PBGetUpdate, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([] {
            WNDDownloadUpdate *w = WNDDownloadUpdate::existing();
            return w == nullptr || w->TXTLabel->text() == QLatin1String("Ready to Install");
        }, 60000));
    }
    bool installedUnchanged() { return run("diff", {"-r", pristine, installed}); }
    QStringList trash() { return QDir(home.dataPath() + "/Trash/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    QStringList cacheLeftovers()
    {
        const QString updates = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/updates";
        return QDir(updates).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
               + QDir(QFileInfo(installed).absolutePath()).entryList({".orvanta-update-*"}, QDir::AllEntries | QDir::Hidden);
    }

    TempHome home;
    QString installed, pristine;
    QByteArray archive, served, downloadPath;
    QString digest, signature;
    bool cut = false;
    bool unannounced = false;
    qint64 announcedSize = -1;
    bool quitAsked = false;
    std::unique_ptr<testsupport::LocalHttpServer> server;
    QList<platform::Dialogs::Request> asked;
    QStringList opened;
};

TEST_F(UpdateRoad, CheckDownloadVerifyExtractSwapAndRelaunch)
{
    served = archive;
    digest = digestOf(archive);
    signature = sign(QStringLiteral("9.9"), digest);
    downloadPath = server->url("/r1/update.zip").toLatin1(); // 301, 302, then 200
    runRoad();
    WNDDownloadUpdate *window = WNDDownloadUpdate::existing();
    ASSERT_NE(window, nullptr) << (asked.isEmpty() ? opened.join(QLatin1Char(' ')).toStdString() : asked.last().explanation.toStdString());
    EXPECT_EQ(window->PBMainButton->text(), QStringLiteral("Install and Relaunch"));
    EXPECT_TRUE(window->PBMainButton->isDefault());
    EXPECT_FALSE(window->txtTransfer->isVisible());
    EXPECT_TRUE(run("diff", {"-r", home.path() + "/staging/Orvanta", installed}));
    // The list announced no size: an update's bound held the download, not the socket's 4 GiB.
    EXPECT_EQ(window->HTTPGetFile->MaximumFileSize(), qint64(512) << 20);
    const QStringList trashed = trash();
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_TRUE(run("diff", {"-r", pristine, home.dataPath() + "/Trash/files/" + trashed.first()}));
    EXPECT_EQ(UpdateInstaller::ourUpdateFile().NativePath(), installed);
    EXPECT_TRUE(asked.isEmpty());
    const QList<QByteArray> targets = [&] {
        QList<QByteArray> t;
        for (const auto &r : server->requests())
            t.append(r.target);
        return t;
    }();
    EXPECT_EQ(targets, QList<QByteArray>({"/pads/orvantaPAD.plist", "/r1/update.zip", "/r2/update.zip", "/files/update.zip"}));

    QTest::mouseClick(window->PBMainButton, Qt::LeftButton);
    EXPECT_TRUE(quitAsked);
    ASSERT_TRUE(UpdateInstaller::Launch(UpdateInstaller::ourUpdateFile()));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(home.path() + "/new-started"); }));
    EXPECT_FALSE(QFile::exists(home.path() + "/old-started"));
}

// Each failure ends in the offer of the product page and leaves the installed copy as it was.
TEST_F(UpdateRoad, EveryFailureLeavesTheInstalledCopyAsItWas)
{
    struct Case {
        const char *name;
        std::function<void(UpdateRoad &)> arrange;
        QString reasonHas;
    };
    const Case cases[] = {
        {"wrong digest",
         [](UpdateRoad &t) {
             t.served = t.archive;
             t.digest = t.digestOf("something else");
             t.signature = t.sign("9.9", t.digest);
         },
         "The update failed verification."},
        {"bad signature",
         [](UpdateRoad &t) {
             t.served = t.archive;
             t.digest = t.digestOf(t.archive);
             t.signature = QString::fromLatin1(QByteArray(64, 'x').toBase64());
         },
         "The update failed verification."},
        {"signature for another version",
         [](UpdateRoad &t) {
             t.served = t.archive;
             t.digest = t.digestOf(t.archive);
             t.signature = t.sign("9.8", t.digest);
         },
         "The update failed verification."},
        {"keys missing",
         [](UpdateRoad &t) { t.served = t.archive; },
         "The update failed verification."},
        {"tampered body",
         [](UpdateRoad &t) {
             t.digest = t.digestOf(t.archive);
             t.signature = t.sign("9.9", t.digest);
             t.served = t.archive;
             t.served[t.served.size() / 2] = char(t.served[t.served.size() / 2] ^ 0x55);
         },
         "The update failed verification."},
        {"cut download",
         [](UpdateRoad &t) {
             t.served = t.archive;
             t.digest = t.digestOf(t.archive);
             t.signature = t.sign("9.9", t.digest);
             t.cut = true;
         },
         ""},
        {"404",
         [](UpdateRoad &t) {
             t.downloadPath = t.server->url("/files/missing.zip").toLatin1();
             t.digest = t.digestOf(t.archive);
             t.signature = t.sign("9.9", t.digest);
         },
         "status 404"},
        {"more than announced: the list's size",
         [](UpdateRoad &t) {
             t.served = t.archive + QByteArray(WNDDownloadUpdate::kSizeMargin + 4096, 'x');
             t.digest = t.digestOf(t.archive);
             t.signature = t.sign("9.9", t.digest);
             t.announcedSize = t.archive.size();
             t.unannounced = true; // no Content-Length: only the list's size bounds it
         },
         "larger than the"},
        {"a reply announcing more than the list",
         [](UpdateRoad &t) {
             t.served = t.archive + QByteArray(WNDDownloadUpdate::kSizeMargin + 4096, 'x');
             t.digest = t.digestOf(t.archive);
             t.signature = t.sign("9.9", t.digest);
             t.announcedSize = t.archive.size();
         },
         "larger than the"},
        {"an endless body without a listed size",
         [](UpdateRoad &t) {
             Preferences::setIntegerValue(QStringLiteral("Update_Download_Limit"), 256 * 1024);
             t.served = t.archive + QByteArray(1 << 20, 'x');
             t.digest = t.digestOf(t.archive);
             t.signature = t.sign("9.9", t.digest);
             t.unannounced = true;
         },
         "larger than the 262144 bytes an update may take"},
        {"an entry outside the root",
         [](UpdateRoad &t) {
             writeFile(t.home.path() + "/staging/stray.txt", "outside\n");
             t.served = t.zipOf({"Orvanta", "stray.txt"});
             t.digest = t.digestOf(t.served);
             t.signature = t.sign("9.9", t.digest);
         },
         "lies outside the update's folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        Preferences::setIntegerValue(QStringLiteral("Update_Download_Limit"), 512 * 1024 * 1024);
        cut = false;
        unannounced = false;
        announcedSize = -1;
        digest.clear();
        signature.clear();
        downloadPath = server->url("/files/update.zip").toLatin1();
        c.arrange(*this);
        runRoad();
        EXPECT_EQ(WNDDownloadUpdate::existing(), nullptr);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.at(0).message,
                  QStringLiteral("The application cannot be installed, would you like to download the update from our website?"));
        EXPECT_TRUE(asked.at(0).explanation.contains(c.reasonHas)) << asked.at(0).explanation.toStdString();
        EXPECT_TRUE(installedUnchanged());
        EXPECT_TRUE(trash().isEmpty());
        EXPECT_TRUE(UpdateInstaller::ourUpdateFile().isNull());
        EXPECT_TRUE(waitUntil([&] { return cacheLeftovers().isEmpty(); })) << cacheLeftovers().join(' ').toStdString();
    }
}

TEST_F(UpdateRoad, AReadOnlyApplicationsFolderKeepsTheInstalledCopy)
{
    if (!runHereUnprivileged())
        return;
    served = archive;
    digest = digestOf(archive);
    signature = sign(QStringLiteral("9.9"), digest);
    const QString parent = QFileInfo(installed).absolutePath();
    ASSERT_EQ(chmod(QFile::encodeName(parent).constData(), 0555), 0);
    // Install Update sees the folder cannot take the new copy and opens the product page instead.
    QPointer<OnOpenVersionCheck> check =
        OnOpenVersionCheck::Start(server->url("/pads/orvantaPAD.plist"), QStringLiteral("Orvanta 0.1.0"), true);
    ASSERT_TRUE(waitUntil([] { return WNDCheckNew::existing() != nullptr; }));
    QTest::mouseClick(WNDCheckNew::existing()->PBGetUpdate, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList({"https://example.invalid/orvanta"}));
    EXPECT_EQ(WNDDownloadUpdate::existing(), nullptr);
    // The swap itself refuses too, should the folder turn read-only during the download.
    QString reason;
    const QString fresh = home.path() + "/staging/Orvanta";
    EXPECT_FALSE(UpdateInstaller::Swap(fresh, installed, reason));
    EXPECT_FALSE(reason.isEmpty());
    chmod(QFile::encodeName(parent).constData(), 0755);
    EXPECT_TRUE(installedUnchanged());
    EXPECT_TRUE(trash().isEmpty());
}

TEST_F(UpdateRoad, CancelWhileDownloadingClosesTheWindowAndLeavesNothing)
{
    served = archive;
    digest = digestOf(archive);
    signature = sign(QStringLiteral("9.9"), digest);
    WNDDownloadUpdate *window = WNDDownloadUpdate::instance();
    window->setProgress(qint64(12.5 * 1048576), qint64(5) << 30); // 64-bit totals stay in the bar's range
    EXPECT_GT(window->PBTransfer->value(), 0);
    EXPECT_LE(window->PBTransfer->value(), window->PBTransfer->maximum());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return WNDDownloadUpdate::existing() == nullptr; }));
    EXPECT_TRUE(installedUnchanged());
}

TEST_F(UpdateRoad, CancelWhileExtractingStopsTheThreadAndLaterMessagesDoNothing)
{
    WNDDownloadUpdate *window = WNDDownloadUpdate::instance();
    window->UnZip(platform::FolderItem(home.path() + "/staging/update.zip"));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return WNDDownloadUpdate::existing() == nullptr; }));
    // The thread's status timer ticks every 300 ms and its last message follows its end.
    EXPECT_TRUE(testsupport::outlast(1500));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(UpdateInstaller::ourUpdateFile().isNull());
    EXPECT_TRUE(installedUnchanged());
    EXPECT_TRUE(trash().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return cacheLeftovers().isEmpty(); }));
}

// The installed copy on another file system than the cache: the update is unpacked beside it, so the
// swap is a rename on its own file system.
TEST_F(UpdateRoad, AnInstalledCopyOnAnotherFileSystemIsReplaced)
{
    SmallDisk disk(16 * 1024 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    installed = disk.filePath("Applications/Orvanta");
    ASSERT_TRUE(makeBundle(installed, "old-started"));
    UpdateInstaller::setInstalledBundleForTests(installed);
    served = archive;
    digest = digestOf(archive);
    signature = sign(QStringLiteral("9.9"), digest);
    announcedSize = archive.size();
    runRoad();
    WNDDownloadUpdate *window = WNDDownloadUpdate::existing();
    ASSERT_NE(window, nullptr) << (asked.isEmpty() ? "" : asked.last().explanation.toStdString());
    EXPECT_EQ(window->TXTLabel->text(), QStringLiteral("Ready to Install"));
    EXPECT_TRUE(run("diff", {"-r", home.path() + "/staging/Orvanta", installed}));
    EXPECT_EQ(UpdateInstaller::ourUpdateFile().NativePath(), installed);
    window->close();
    EXPECT_TRUE(waitUntil([&] { return cacheLeftovers().isEmpty(); })) << cacheLeftovers().join(' ').toStdString();
}

// A build without the release key cannot verify a download: it offers the product page and fetches nothing.
TEST_F(UpdateRoad, WithoutAReleaseKeyOnlyTheProductPageIsOffered)
{
    UpdateVerifier::setReleaseKeyForTests({});
    ASSERT_TRUE(UpdateVerifier::releaseKey().isEmpty()); // the test build carries none
    served = archive;
    digest = digestOf(archive);
    signature = sign(QStringLiteral("9.9"), digest);
    QPointer<OnOpenVersionCheck> check =
        OnOpenVersionCheck::Start(server->url("/pads/orvantaPAD.plist"), QStringLiteral("Orvanta 0.1.0"), true);
    ASSERT_TRUE(waitUntil([] { return WNDCheckNew::existing() != nullptr; }));
    QPushButton *button = WNDCheckNew::existing()->PBGetUpdate;
    EXPECT_EQ(button->text(), QStringLiteral("Download"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList({"https://example.invalid/orvanta"}));
    EXPECT_EQ(WNDDownloadUpdate::existing(), nullptr);
    EXPECT_TRUE(testsupport::deliverQueued());
    ASSERT_EQ(server->requests().size(), 1);
    EXPECT_EQ(server->requests().at(0).target, QByteArray("/pads/orvantaPAD.plist"));
    EXPECT_TRUE(installedUnchanged());
}

// The folder a killed attempt left beside the installed copy goes at the next attempt; a running process's
// folder and anything else there stay.
TEST_F(UpdateRoad, AKilledAttemptsFolderBesideTheInstalledCopyGoes)
{
    QProcess ended;
    ended.start("sh", {"-c", "echo $$"});
    ASSERT_TRUE(ended.waitForFinished(30000));
    const QString deadPid = QString::fromLatin1(ended.readAllStandardOutput().trimmed());
    const QString applications = QFileInfo(installed).absolutePath();
    const QString left = applications + "/.orvanta-update-" + deadPid + "-AbCdEf";
    const QString running = applications + "/.orvanta-update-1-AbCdEf";
    const QString other = applications + "/.orvanta-update-notes";
    ASSERT_TRUE(makeBundle(left + "/Orvanta", "half"));
    ASSERT_TRUE(QDir().mkpath(running));
    ASSERT_TRUE(writeFile(other, "mine"));
    served = archive;
    digest = digestOf(archive);
    signature = sign(QStringLiteral("9.9"), digest);
    runRoad();
    ASSERT_NE(WNDDownloadUpdate::existing(), nullptr) << (asked.isEmpty() ? "" : asked.last().explanation.toStdString());
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo(running).isDir());
    EXPECT_TRUE(QFileInfo(other).isFile());
    QDir(running).removeRecursively();
}

} // namespace
