// The version check: comparing versions, scanning the list, and its outcome against a loopback server.
#include <support/updater/MacPADVersionCheckSocket.h>
#include <support/updater/UpdateInstaller.h>
#include <support/updater/ui/OnOpenVersionCheck.h>
#include <support/updater/ui/WNDCheckNew.h>

#include <foundation/Preferences.h>
#include <platform/Dialogs.h>
#include <platform/ui/Label.h>
#include <tests/support/LocalHttpServer.h>
#include <tests/support/TempHome.h>

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <iterator>
#include <random>

namespace {

using testsupport::HttpResponse;
using testsupport::waitUntil;

// compareVersion tells only whether the first version is strictly newer, so false covers both
// level and older, and some pairs appear in both directions to tell the two apart. A pre-release
// word ranks below the bare number (1.0 beats 1.0b2), and a leading zero counts as a difference:
// 1.0 beats 1.00, not the reverse.
TEST(VersionCompare, NewerOrNot)
{
    // Long numbers must keep their full value: 4294967297 is 2^32 + 1, which would wrap to 1 in 32
    // bits and lose to 2, and the longer run of nines is past the signed 64-bit range.
    const std::tuple<const char *, const char *, bool> cases[] = {
        {"1.0", "1.0", false},       {"1.0b2", "1.0b2", false},  {"1.0.1", "1.0", true},      {"1.0", "1.0.1", false},
        {"3.0.0", "3.0", true},      {"1.0", "1.0b2", true},     {"1.0b2", "1.0", false},     {"3.1", "3.1 beta", true},
        {"1.0b", "1.0a", true},      {"1.0rc1", "1.0b5", true},  {"1.0.1", "1.0b", true},     {"1.0b", "1.0.1", false},
        {"1.10", "1.9", true},       {"2.0", "10.0", false},     {"1.0b10", "1.0b9", true},   {"1.00", "1.0", false},
        {"1.0", "1.00", true},       {"1.01", "1.00", true},     {"2b3", "2b", true},         {"2b12", "2b", true},
        // Each of these three rows once closed a cycle, whatever digits followed.
        {"1a21", "1a12", true},      {"1a12", "1a", true},       {"1a21", "1a", true},        {"1a", "1a21", false},
        {"1.21", "1.12", true},      {"1.12", "1.", true},       {"1.21", "1.", true},        {"1.", "1.21", false},
        {"1.4294967297", "1.2", true}, {"1.99999999999999999999", "1.9999999999999999999", true},
        {"2b10", "2b", true},        {" 1.0", "1.0", false},     {"1.0", "1.0 ", true},       {"", "1.0", false},
    };
    for (const auto &[newer, current, expected] : cases) {
        SCOPED_TRACE(std::string(newer) + " against " + current);
        EXPECT_EQ(MacPADVersionCheckSocket::compareVersion(QString::fromLatin1(newer), QString::fromLatin1(current)), expected);
    }
    // The cut falls where digits, separators and letters meet. 00 stays as written, so its leading
    // zero is still there when pieces are compared.
    EXPECT_EQ(MacPADVersionCheckSocket::splitVersion(QStringLiteral("1.00b12")), QStringList({"1", ".", "00", "b", "12"}));
    // The type belongs to the whole piece, not to its first character: 00 and 0 are both digits
    // yet get different types.
    EXPECT_EQ(MacPADVersionCheckSocket::getCharType(QStringLiteral("00")), 2);
    EXPECT_EQ(MacPADVersionCheckSocket::getCharType(QStringLiteral("0")), 1);
}

// The comparison is an order over every version: generated versions from a small alphabet (numbers of
// several lengths, leading zeros, separators, pre-release words, a blank) never compare both ways, and order
// any three consistently, "level with" included.
TEST(VersionCompare, IsATotalOrderOverGeneratedVersions)
{
    // The dot is listed twice so that it is drawn at 2 in 16, against 1 in 16 for another piece.
    const char *const pieces[] = {"0", "1", "2", "9", "10", "12", "21", "00", "007", "4294967297", ".", ".", "a", "b", "rc", " "};
    // The fixed seed makes a failure repeat from run to run. The mapping done by the distributions
    // is left to the standard library, so another library may generate a different list.
    std::mt19937 random(20261229);
    // Both bounds are included: a version has zero to six pieces, so the empty string can turn up,
    // and the piece index below has to stop at the size minus one.
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<int> piece(0, int(std::size(pieces)) - 1);
    // These six are in the list whatever the generator yields; the loop adds 94 more. Duplicates
    // do no harm, as they must simply compare level.
    QStringList versions{QStringLiteral("1a21"), QStringLiteral("1a12"), QStringLiteral("1a"), QStringLiteral("1.21"),
                         QStringLiteral("1.12"), QStringLiteral("1.")};
    while (versions.size() < 100) {
        QString v;
        for (int n = length(random); n > 0; --n)
            v += QLatin1String(pieces[piece(random)]);
        versions.append(v);
    }
    const auto cmp = [](const QString &a, const QString &b) { return MacPADVersionCheckSocket::compareVersions(a, b); };
    for (const QString &a : versions) {
        // ASSERT stops at the first broken rule. With 100 versions there are 1,000,000 triples,
        // and EXPECT could print a message for a great many of them.
        ASSERT_EQ(cmp(a, a), 0) << a.toStdString();
        for (const QString &b : versions) {
            // This asks for exact negation, not just opposite signs, so compareVersions has to
            // return matching magnitudes in the two directions.
            ASSERT_EQ(cmp(a, b), -cmp(b, a)) << a.toStdString() << " / " << b.toStdString();
            ASSERT_EQ(MacPADVersionCheckSocket::compareVersion(a, b), cmp(a, b) > 0);
            for (const QString &c : versions) {
                // Using <= on both sides covers ties too. If a is level with b and b with c, this
                // gives a <= c, the reversed triple gives c <= a, and with the negation rule above
                // a and c must be level.
                if (cmp(a, b) <= 0 && cmp(b, c) <= 0) {
                    ASSERT_LE(cmp(a, c), 0) << a.toStdString() << " <= " << b.toStdString() << " <= " << c.toStdString();
                }
            }
        }
    }
}

// The inner text goes in unescaped, so callers pass finished markup and escape any character data
// themselves.
QByteArray plist(const QByteArray &inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + inner + "</dict></plist>";
}

// ReadReply is fed a status and a body directly, with no network. The codes seen here are 3 for a
// status other than 200 or a body without an XML declaration, 4 when no version can be read, 0 for
// a version that is not newer and 5 for a newer one.
TEST(VersionListScanner, Edges)
{
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        int code;
        QString version;
        QStringList urls;
    };
    // The capital B is deliberate input: the expected version is 3.1b, so reading the list
    // lower-cases it.
    const QByteArray version = "<key>productVersion</key><string>3.1B</string>";
    const Case cases[] = {
        {"404", 404, plist(version), 3, "", {}},
        {"no declaration, even with 200", 200, "<plist><key>productVersion</key><string>3.1</string></plist>", 3, "", {}},
        {"leading bytes before the declaration", 200, "garbage" + plist(version), 5, "3.1b", {}},
        {"no version key", 200, plist("<key>other</key><string>1</string>"), 4, "", {}},
        {"no string after the key", 200, "<?xml?><key>productVersion</key><integer>3</integer>", 4, "", {}},
        {"no closing tag", 200, "<?xml?><key>productVersion</key><string>3.1", 4, "", {}},
        {"empty version is never newer", 200, plist("<key>productVersion</key><string></string>"), 0, "", {}},
        {"three addresses in order", 200,
         plist(version + "<key>productDownloadURL</key><array><string>a.dmg</string><string>b.zip</string>"
                         "<string>c.ZIP</string></array>"),
         5, "3.1b", {"a.dmg", "b.zip", "c.ZIP"}},
        {"the key without an array", 200, plist(version + "<key>productDownloadURL</key><string>a.zip</string>"), 5, "3.1b", {}},
        {"release notes that name the keys come first", 200,
         plist("<key>productReleaseNotes</key><string><![CDATA[<key>productVersion</key><string>0.0</string>"
               "<key>productDownloadURL</key><array><string>evil.zip</string></array>]]> and "
               "<b>productPageURL</b> &gt;productVersion&lt;</string>"
               + version + "<key>productDownloadURL</key><array><string>good.zip</string></array>"),
         5, "3.1b", {"good.zip"}},
        {"keys of a nested dictionary are not the list's", 200,
         plist("<key>other</key><dict><key>productVersion</key><string>9.0</string>"
               "<key>productDownloadURL</key><array><string>evil.zip</string></array></dict>"),
         4, "", {}},
        {"a key's name as a value", 200, plist("<key>note</key><string>productVersion</string>" + version), 5, "3.1b", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MacPADVersionCheckSocket check;
        EXPECT_EQ(check.ReadReply(c.status, c.body), c.code) << check.ErrorMessage().toStdString();
        // For codes 3 and 4 the version column is only a filler and is not compared.
        if (c.code >= 5 || c.code == 0) {
            EXPECT_EQ(check.NewVersion(), c.version);
        }
        // The addresses are compared for failed replies as well, which must leave the list empty.
        QStringList urls;
        for (int i = 0; i < check.DownloadURLCount(); ++i)
            urls.append(check.DownloadURL(i));
        EXPECT_EQ(urls, c.urls);
    }
    MacPADVersionCheckSocket check;
    // Entities are decoded exactly once: &amp;amp;lt; becomes &amp;lt; and stops there. Decoding
    // the ampersand first and then the result again would turn it into a bare <. The checksum
    // keeps its capitals, unlike the version.
    check.ReadReply(200, plist(version + "<key>productReleaseNotes</key><string>a &amp;lt; b &lt; c</string>"
                                         "<key>productDownloadSHA256</key><string>ABCDEF</string>"
                                         "<key>productDownloadSignature</key><string>c2ln</string>"));
    EXPECT_EQ(check.ReleaseNotes(), QStringLiteral("a &lt; b < c"));
    EXPECT_EQ(check.DownloadSHA256(), QStringLiteral("ABCDEF"));
    EXPECT_EQ(check.DownloadSignature(), QStringLiteral("c2ln"));
    EXPECT_EQ(check.DownloadSize(), -1);
    // 5000000000 does not fit in 32 bits, so the size has to be carried as 64. A string element is
    // accepted like an integer, while a negative or partly numeric value gives -1, the same as no
    // size at all.
    for (const auto &[value, size] : {std::pair<QByteArray, qint64>{"<integer>5000000000</integer>", 5000000000},
                                      {"<string>123</string>", 123}, {"<integer>-1</integer>", -1},
                                      {"<integer>12x</integer>", -1}}) {
        MacPADVersionCheckSocket sized;
        sized.ReadReply(200, plist(version + "<key>productDownloadSize</key>" + value));
        EXPECT_EQ(sized.DownloadSize(), size) << value.toStdString();
    }
    MacPADVersionCheckSocket bare;
    bare.ReadReply(200, plist(version));
    EXPECT_EQ(bare.ReleaseNotes(), QStringLiteral("Release notes unavailable"));
    // An index out of range gives an empty string rather than failing; QString() compares equal to
    // any empty string.
    EXPECT_EQ(bare.DownloadURL(-1), QString());
}

TEST(VersionOutcome, DownloadChoice)
{
    // A zip wins over a disk image listed before it, and the first of several zips is taken. The
    // suffix match ignores case and the query, a dmg is the fallback, and a bare "zip" without a
    // dot does not count.
    EXPECT_EQ(OnOpenVersionCheck::ChooseDownload({"a.dmg", "b.zip", "c.ZIP"}), QStringLiteral("b.zip"));
    EXPECT_EQ(OnOpenVersionCheck::ChooseDownload({"a.dmg", "http://h/x.ZIP?y=1"}), QStringLiteral("http://h/x.ZIP?y=1"));
    EXPECT_EQ(OnOpenVersionCheck::ChooseDownload({"a.tgz", "a.dmg"}), QStringLiteral("a.dmg"));
    EXPECT_EQ(OnOpenVersionCheck::ChooseDownload({"a.tgz", "zip"}), QString());
    // The dots in the directory name and in the query must not be taken for the start of the
    // suffix.
    EXPECT_EQ(UpdateInstaller::DownloadSuffix(QStringLiteral("http://h/dir.v2/update.zip?token=a.b")), QStringLiteral("zip"));
}

class VersionCheckAgainstServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::Reset();
        Preferences::TestSetup();
        // The responder records every request and answers at once with the Action button. It
        // captures the fixture, so TearDown has to replace it before the fixture is destroyed.
        platform::Dialogs::setTestResponder([this](const platform::Dialogs::Request &r) {
            asked.append(r);
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
    }
    void TearDown() override
    {
        if (WNDCheckNew *dialog = WNDCheckNew::existing())
            dialog->close();
        platform::Dialogs::setTestResponder({});
        Preferences::Reset();
    }
    // Runs one check to its end; the code it finished with.
    int run(const QString &url, bool forced, const QString &current = QStringLiteral("Orvanta 0.1.0"))
    {
        // The code stays -1 if finished is not emitted after the connection below is made, so this
        // relies on Start returning before the check ends.
        int code = -1;
        QPointer<OnOpenVersionCheck> check = OnOpenVersionCheck::Start(url, current, forced);
        QObject::connect(check, &MacPADVersionCheckSocket::finished, [&code](int c) { code = c; });
        // The wait is for the check object to be destroyed, not for the signal: the QPointer turns
        // null once the check has been deleted, which is its own doing as nothing here deletes it.
        EXPECT_TRUE(waitUntil([&] { return check.isNull(); }, 30000));
        return code;
    }
    TempHome home;
    QList<platform::Dialogs::Request> asked;
};

TEST_F(VersionCheckAgainstServer, CodesAndWhatEachShows)
{
    QByteArray body;
    int status = 200;
    // The handler holds body and status by reference, so one server serves every row with whatever
    // the loop set last.
    testsupport::LocalHttpServer server([&](const testsupport::HttpRequest &) {
        HttpResponse r = HttpResponse::ok(body);
        // Only the status is replaced. The 404 row therefore still carries a valid list offering
        // 9.9, and code 3 shows that the status alone rejects it.
        r.status = status;
        return r;
    });
    const QString url = server.url(QStringLiteral("/pads/orvantaPAD.plist"));
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        bool forced;
        int code;
        bool dialog;
        QString message;
    };
    const Case cases[] = {
        {"newer, silent", 200, plist("<key>productVersion</key><string>9.9</string>"), false, 5, true, ""},
        {"equal, forced", 200, plist("<key>productVersion</key><string>Orvanta 0.1.0</string>"), true, 0, false,
         "Your copy is up to date!"},
        {"equal, silent", 200, plist("<key>productVersion</key><string>Orvanta 0.1.0</string>"), false, 0, false, ""},
        {"404, forced", 404, plist("<key>productVersion</key><string>9.9</string>"), true, 3, false,
         "An error occurred while trying to check for updates"},
        {"no declaration, forced", 200, "<plist/>", true, 3, false, "An error occurred while trying to check for updates"},
        {"keys missing, silent", 200, plist("<key>other</key><string>1</string>"), false, 4, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        status = c.status;
        body = c.body;
        // Zeroing the time first means the check further down proves that this very run stored it,
        // for failed outcomes as well as good ones.
        Preferences::setDoubleValue(QStringLiteral("Last_Update_Check"), 0);
        EXPECT_EQ(run(url, c.forced), c.code);
        EXPECT_EQ(WNDCheckNew::existing() != nullptr, c.dialog);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(asked.isEmpty());
        } else {
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked.at(0).message, c.message);
        }
        EXPECT_GT(Preferences::DoubleValue(QStringLiteral("Last_Update_Check"), 0), 0);
        if (WNDCheckNew *dialog = WNDCheckNew::existing()) {
            // The next row tests whether a window exists, so this one must be gone first; closing
            // is followed by a wait because it may not vanish at once.
            dialog->close();
            EXPECT_TRUE(waitUntil([] { return WNDCheckNew::existing() == nullptr; }));
        }
    }
}

TEST_F(VersionCheckAgainstServer, ARefusedOrDroppedForcedCheckShowsTheError)
{
    testsupport::RefusingPort refusing;
    EXPECT_EQ(run(QStringLiteral("http://127.0.0.1:%1/pads/orvantaPAD.plist").arg(refusing.port()), true), 2);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).message, QStringLiteral("An error occurred while trying to check for updates"));

    asked.clear();
    testsupport::LocalHttpServer dropping([](const testsupport::HttpRequest &) {
        HttpResponse r;
        r.mode = HttpResponse::Mode::Drop;
        return r;
    });
    EXPECT_EQ(run(dropping.url(QStringLiteral("/pads/orvantaPAD.plist")), true), 2);
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(VersionCheckAgainstServer, ASkippedVersionIsOfferedOnlyToAForcedCheck)
{
    testsupport::LocalHttpServer server([](const testsupport::HttpRequest &) {
        return HttpResponse::ok(plist("<key>productVersion</key><string>3.1B</string>"
                                      "<key>productReleaseNotes</key><string>Faster.</string>"));
    });
    Preferences::setBooleanValue(QStringLiteral("SkipVersion-3.1b"), true);
    const QString url = server.url(QStringLiteral("/pads/orvantaPAD.plist"));
    // The skip suppresses only the window. The check still finishes with 5, so the code alone does
    // not tell whether an offer was shown.
    EXPECT_EQ(run(url, false, QStringLiteral("3.0")), 5);
    EXPECT_EQ(WNDCheckNew::existing(), nullptr);
    EXPECT_EQ(run(url, true, QStringLiteral("3.0")), 5);
    ASSERT_NE(WNDCheckNew::existing(), nullptr);
    WNDCheckNew *dialog = WNDCheckNew::existing();
    EXPECT_EQ(dialog->EditField1->toPlainText(), QStringLiteral("Faster."));
    // The text names 0.1.0 although the check was started with 3.0, so the installed version shown
    // here does not come from the argument to Start.
    EXPECT_EQ(dialog->TxtINfo->text(),
              QStringLiteral("Orvanta 3.1b is now available (you have Orvanta 0.1.0). Would you like to download it now?"));
    // A check forced by the user still offers all the choices. What hides the buttons is the
    // second argument of NewVersion, used in the next test.
    EXPECT_TRUE(dialog->PBRemindMeLater->isVisible());

    // Skip This Version stores the lower-cased version.
    Preferences::setBooleanValue(QStringLiteral("SkipVersion-3.1b"), false);
    // The preference was just set to false, so only this click can make the read below return
    // true.
    dialog->PBSkipThisVersion->click();
    EXPECT_TRUE(Preferences::BooleanValue(QStringLiteral("SkipVersion-3.1b"), false));
}

TEST_F(VersionCheckAgainstServer, AForcedDialogOffersOnlyInstallUpdate)
{
    WNDCheckNew *dialog = WNDCheckNew::instance();
    // The window is filled directly, with no check behind it; just the version is given and the
    // other five fields are empty.
    dialog->NewVersion({QStringLiteral("9.9"), {}, {}, {}, {}, {}}, true);
    EXPECT_FALSE(dialog->PBRemindMeLater->isVisible());
    EXPECT_FALSE(dialog->PBSkipThisVersion->isVisible());
    EXPECT_TRUE(dialog->PBGetUpdate->isVisible());
    // Even with the other two buttons hidden, the close command is accepted and the window goes
    // away.
    EXPECT_TRUE(dialog->MenuCommand(QStringLiteral("FileCloseWindow")));
    EXPECT_TRUE(waitUntil([] { return WNDCheckNew::existing() == nullptr; }));
}

} // namespace
