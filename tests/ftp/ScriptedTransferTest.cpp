// Transfers against the scripted control server with a data listener of the test's own, for the
// replies and breaks a real server will not produce on demand.
#include "FtpSession.h"

#include <ftp/DirectorySequences.h>

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <platform/Dialogs.h>

#include <tests/support/FakeFtpTree.h>
#include <tests/support/ScriptedFtpServer.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>

using testsupport::FakeFtpTree;
using testsupport::FtpAnswer;
using testsupport::ScriptedFtpServer;
using testsupport::waitUntil;

namespace {

// Builds the passive reply that tells the client where to connect. The port is split into two
// bytes, high one first: 50000 goes out as 195,80, since 195 * 256 + 80 = 50000.
QByteArray pasv(quint16 port)
{
    return "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + "," + QByteArray::number(port % 256) + ")\r\n";
}

// A control script with a working directory, a passive data listener, and per-test answers for the
// transfer commands. `serve` runs once the transfer command and its data connection are both there.
struct Script {
    QTcpServer data;
    // The data socket of the current transfer, null from PASV until the client connects. It
    // belongs to the data server, which deletes it in the end.
    QTcpSocket *accepted = nullptr;
    QByteArray cwd = "/";
    // Has to be set before a client connects, because the handler below sends through it without a
    // check. Rig does this in its constructor.
    ScriptedFtpServer *control = nullptr;
    QByteArray pending;   // the transfer command waiting for its data connection
    // What it returns goes to the control connection at once, normally the 150. The closing reply
    // is left to the function, which sends it later through control.
    std::function<QByteArray(const QByteArray &command, QTcpSocket *dataSocket)> serve;
    // Asked before the built-in answers. An answer with no chunks and no close means the line is
    // not handled here and falls through to them.
    std::function<FtpAnswer(const QByteArray &)> other;

    Script()
    {
        // No port is named, so the system picks a free one, and PASV reads it back with
        // serverPort().
        data.listen(QHostAddress::LocalHost);
        // The transfer command and the data connection can arrive in either order. This handler
        // serves the case where the command came first; answer() serves the case where the
        // connection did.
        QObject::connect(&data, &QTcpServer::newConnection, [this] {
            accepted = data.nextPendingConnection();
            // The exchange empties pending before serve runs, so a later connection cannot have
            // the same command served again.
            if (!pending.isEmpty())
                control->send(serve(std::exchange(pending, QByteArray()), accepted));
        });
    }

    // Maps one control line to its reply, and keeps the directory and the state of the data
    // connection in step with it.
    FtpAnswer answer(const QByteArray &line)
    {
        if (other) {
            FtpAnswer a = other(line);
            if (!a.chunks.isEmpty() || a.close)
                return a;
        }
        if (line == "USER bob")
            return FtpAnswer::lines("331 Password\r\n");
        if (line.startsWith("PASS"))
            return FtpAnswer::lines("230 OK\r\n");
        if (line == "PWD")
            return FtpAnswer::lines("257 \"" + cwd + "\"\r\n");
        // The argument is stored as it comes, with no lookup and no joining to the old directory,
        // so the tests use absolute paths where they check cwd.
        if (line.startsWith("CWD ")) {
            cwd = line.mid(4);
            return FtpAnswer::lines("250 OK\r\n");
        }
        if (line.startsWith("TYPE"))
            return FtpAnswer::lines("200 OK\r\n");
        // Refused by default, so the client has to do with the size in the 150 reply or with none.
        // Tests that need a size answer through other.
        if (line.startsWith("SIZE"))
            return FtpAnswer::lines("550 No size\r\n");
        if (line == "PASV") {
            // Drops the socket of the previous transfer. If it stayed, the next RETR would be
            // served at once on a connection that is already finished.
            accepted = nullptr;
            return FtpAnswer::lines(pasv(data.serverPort()));
        }
        if (line.startsWith("RETR") || line.startsWith("LIST") || line.startsWith("STOR")) {
            if (accepted)
                return FtpAnswer::lines(serve(line, accepted));
            pending = line;
            // The empty answer leaves the command without a reply for now; the newConnection
            // handler sends it once the client has connected.
            return FtpAnswer();
        }
        if (line == "QUIT")
            return FtpAnswer{{"221 Bye\r\n"}, false, true};
        return FtpAnswer::lines("502 No\r\n");
    }
};

// A server, its script and a client session in one object. The order of members counts: the
// server's callback uses the script, and since members are destroyed in reverse, the session goes
// first and the script last.
struct Rig {
    Script script;
    ScriptedFtpServer server;
    FtpSession session;
    // The callback holds this, so a Rig has to stay at one address for its whole life.
    Rig() : server({"220 Ready\r\n"}, [this](const QByteArray &line) { return script.answer(line); })
    {
        script.control = &server;
    }
    bool login() { return session.login(server.port(), QStringLiteral("bob"), QStringLiteral("pw")); }
};

// Sends the bytes and closes, then the 226.
QByteArray sendAndClose(ScriptedFtpServer *control, QTcpSocket *d, const QByteArray &bytes)
{
    d->write(bytes);
    // Connected before the close begins, because disconnected can be emitted from inside
    // disconnectFromHost when nothing is waiting to be written.
    QObject::connect(d, &QTcpSocket::disconnected, d, [control] { control->send("226 Done\r\n"); });
    d->disconnectFromHost();
    return "150 Here\r\n";
}

// Sends `total` bytes made of `line` as fast as the client takes them, then closes and answers 226; a
// client that breaks the connection first gets 426. With a large total it is, to the client, a
// listing or a file without end.
QByteArray stream(ScriptedFtpServer *control, QTcpSocket *d, qint64 total, const QByteArray &line)
{
    // The block grows by whole lines to at least 64K, so a listing line is not broken where two
    // full blocks meet.
    QByteArray block;
    while (block.size() < 64 * 1024)
        block += line;
    // Shared because both handlers outlive this call. The closing handler reads from it whether
    // everything had been handed to the socket.
    auto left = std::make_shared<qint64>(total);
    auto more = [d, left, block] {
        // Keeps the write queue near 256K, however large the total is. With 64K blocks the loop
        // stops after four and goes on when bytesWritten reports that the client has taken some.
        // Without the limit, the 300 MB case would sit in memory.
        while (*left > 0 && d->bytesToWrite() < 256 * 1024) {
            const QByteArray piece = block.left(qsizetype(std::min<qint64>(block.size(), *left)));
            *left -= piece.size();
            d->write(piece);
        }
        // Closes once nothing is left to queue and the queue itself has drained, so the check runs
        // again after the last bytes are written.
        if (*left <= 0 && d->bytesToWrite() == 0)
            d->disconnectFromHost();
    };
    QObject::connect(d, &QTcpSocket::bytesWritten, d, more);
    // A count above zero at this point means the client closed first, since this side does not
    // close until the count has reached zero.
    QObject::connect(d, &QTcpSocket::disconnected, d, [control, left] {
        control->send(*left > 0 ? "426 Connection closed; transfer aborted\r\n" : "226 Done\r\n");
    });
    // Started from the event loop and not directly, so that the 150 is returned to the caller
    // before the first bytes are written.
    QTimer::singleShot(0, d, more);
    return "150 Here\r\n";
}

// A setting for one test; back to its default afterwards.
struct Setting {
    // The destructor needs the key again. An instance must have a name in the test: an unnamed
    // temporary would be destroyed, and the setting reset, at the end of its own statement.
    QString key;
    Setting(const char *name, int value) : key(QString::fromLatin1(name)) { Preferences::setIntegerValue(key, value); }
    ~Setting() { Preferences::setIntegerValue(key, 0); }
};

// Numbers the names from file0.html on, so the lines are distinct entries and the expected count
// equals the argument.
QByteArray listingLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "-rw-r--r-- 1 web staff 10 Jan 15 12:34 file" + QByteArray::number(i) + ".html\r\n";
    return text;
}

TEST(ScriptedTransferTest, AListingWithoutEndFailsAtTheByteCapAndTheSessionGoesOn)
{
    // The cap is 1 MB and the server has 48 MB ready, so the client must give up partway and
    // cannot merely judge the size at the end.
    const Setting cap(PreferenceKeys::kFTPMaxMemoryBytes, 1024 * 1024);
    Rig rig;
    rig.script.serve = [&](const QByteArray &, QTcpSocket *d) {
        return stream(rig.script.control, d, qint64(48) * 1024 * 1024, "-rw-r--r-- 1 web staff 10 Jan 15 12:34 again.html\r\n");
    };
    ASSERT_TRUE(rig.login());
    bool listed = false;
    QObject::connect(&rig.session.socket, &FTPSocket::listReceived, [&](const std::shared_ptr<FTPListing> &, bool) { listed = true; });
    EXPECT_FALSE(rig.session.run([&] { return rig.session.socket.ListFiles(false); }));
    // A listing that was cut off must not be announced, or a view could show part of a folder as
    // the whole.
    EXPECT_FALSE(listed);
    EXPECT_TRUE(rig.session.ended) << "failed, not timed out";
    EXPECT_EQ(rig.session.failure.Message(),
              QStringLiteral("the listing is larger than 1.0MB, the most held in memory (setting FTP_Max_Memory_Bytes)"));
    // The 426 of the broken listing reaches nothing later.
    ASSERT_TRUE(rig.session.run([&] { return rig.session.socket.GetDirectory(); }));
}

TEST(ScriptedTransferTest, AListingOfMoreEntriesThanTheCapFails)
{
    const Setting cap(PreferenceKeys::kFTPMaxListingEntries, 100);
    // Both sides of the limit: 100 entries are accepted and 101 fail. The "total 8" line in front
    // is not an entry; if it were counted, the first round would fail with 101.
    for (int entries : {100, 101}) {
        SCOPED_TRACE(entries);
        Rig rig;
        rig.script.serve = [&](const QByteArray &, QTcpSocket *d) {
            return sendAndClose(rig.script.control, d, "total 8\r\n" + listingLines(entries));
        };
        ASSERT_TRUE(rig.login());
        std::shared_ptr<FTPListing> listing;
        QObject::connect(&rig.session.socket, &FTPSocket::listReceived,
                         [&](const std::shared_ptr<FTPListing> &l, bool) { listing = l; });
        // Returns the outcome of the whole command, so the listing, if there is one, has been
        // delivered by the time it is checked.
        const bool ok = rig.session.run([&] { return rig.session.socket.ListFiles(false); });
        if (entries == 100) {
            ASSERT_TRUE(ok) << rig.session.failure.Text().toStdString();
            ASSERT_TRUE(listing);
            EXPECT_EQ(listing->Count(), 100);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_FALSE(listing);
            EXPECT_EQ(rig.session.failure.Message(),
                      QStringLiteral("the listing of \"/\" holds more than 100 entries, the most taken (setting FTP_Max_Listing_Entries)"));
        }
    }
}

TEST(ScriptedTransferTest, ADownloadIntoMemoryFailsAtTheByteCap)
{
    const Setting cap(PreferenceKeys::kFTPMaxMemoryBytes, 64 * 1024);
    // Exactly the cap, one byte more, and 256 MB. The first must pass and the second must not. The
    // third has the server go on far beyond the limit, with no size announced beforehand that
    // could end the download earlier.
    for (qint64 size : {qint64(64 * 1024), qint64(64 * 1024 + 1), qint64(256) << 20}) {
        SCOPED_TRACE(size);
        Rig rig;
        rig.script.serve = [&](const QByteArray &, QTcpSocket *d) { return stream(rig.script.control, d, size, "x"); };
        ASSERT_TRUE(rig.login());
        QByteArray got;
        QObject::connect(&rig.session.socket, &FTPSocket::fileComplete,
                         [&](const QString &, const QString &, const QByteArray &data, bool, bool, bool, bool) { got = data; });
        // The empty local path asks for the file in memory, which is what the cap applies to. The
        // bytes then come through fileComplete.
        const bool ok = rig.session.run([&] { return rig.session.socket.DownloadFile(QStringLiteral("f.bin"), QString(), false, false); });
        if (size == 64 * 1024) {
            EXPECT_TRUE(ok) << rig.session.failure.Text().toStdString();
            EXPECT_EQ(got.size(), size);
        } else {
            EXPECT_FALSE(ok);
            // On failure no part of the data is handed over, not even the bytes that were within
            // the cap.
            EXPECT_TRUE(got.isEmpty());
            EXPECT_EQ(rig.session.failure.Message(),
                      QStringLiteral("\"f.bin\" is larger than 64K, the most held in memory (setting FTP_Max_Memory_Bytes)"));
        }
    }
}

TEST(ScriptedTransferTest, APageCutShortWithAClean226NeverReplacesTheGoodCopy)
{
    struct Row {
        const char *name;
        QByteArray size;      // the answer to SIZE
        QByteArray opening;   // the 150 reply
        QByteArray sent;      // what the data connection carries before its orderly close
        bool old;             // a good copy is there before
        bool replaced;
        QByteArray expected;  // the local file afterwards
        const char *why;      // part of the failure's text
    };
    // The page has two lines of 12 bytes each, CR LF included, 24 in all. left(12) therefore cuts
    // it exactly after the first line, where the text itself gives no hint that something is
    // missing.
    const QByteArray page = "<p>one</p>\r\n<p>two</p>\r\n";
    const QByteArray sized = "150 Opening BINARY mode data connection for index.html (" + QByteArray::number(page.size()) + " bytes).";
    const Row rows[] = {
        {"whole page", "213 " + QByteArray::number(page.size()), "150 Here", page, true, true, "<p>one</p>\n<p>two</p>\n", ""},
        {"cut page", "213 " + QByteArray::number(page.size()), "150 Here", page.left(12), true, false, "the good copy", "announced"},
        {"longer than announced", "213 5", "150 Here", page, true, false, "the good copy", "announced"},
        // SIZE refused: the 150 reply's size stands for it.
        {"cut, sized by the 150", "550 No size", sized, page.left(12), true, false, "the good copy", "announced"},
        {"whole, sized by the 150", "550 No size", sized, page, true, true, "<p>one</p>\n<p>two</p>\n", ""},
        // No size anywhere: nothing tells a cut page from a whole one, so the good copy stays ...
        {"no size, a good copy", "550 No size", "150 Here", page.left(12), true, false, "the good copy", "no size"},
        // ... and where there is none, what came is all there is.
        {"no size, no copy", "550 No size", "150 Here", page.left(12), false, true, "<p>one</p>\n", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Rig rig;
        // Takes over SIZE alone; the empty answer passes the other lines on to the script's
        // defaults.
        rig.script.other = [&](const QByteArray &line) {
            return line.startsWith("SIZE") ? FtpAnswer::lines(r.size + "\r\n") : FtpAnswer();
        };
        rig.script.serve = [&](const QByteArray &, QTcpSocket *d) {
            // The "150 Here" that this returns is dropped, because the row supplies its own
            // opening reply, in some cases with a size in it.
            sendAndClose(rig.script.control, d, r.sent);
            return r.opening + "\r\n";
        };
        ASSERT_TRUE(rig.login());
        QTemporaryDir local;
        const QString remote = QStringLiteral("index.html");
        const QString file = local.filePath(remote);
        // The old content differs from anything the server sends, so reading the file afterwards
        // tells whether it was left alone, replaced or partly overwritten.
        if (r.old) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the good copy");
        }
        const bool ok = rig.session.run([&] { return rig.session.socket.DownloadFile(remote, file, false, false); });
        // Failure and the old copy go together: when the file is not replaced, the download must
        // also report that it failed.
        EXPECT_EQ(ok, r.replaced) << rig.session.failure.Text().toStdString();
        if (!r.replaced) {
            EXPECT_TRUE(rig.session.failure.Message().contains(QLatin1String(r.why))) << rig.session.failure.Text().toStdString();
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), r.expected);
        // The count is 1 in the rows without an old copy as well, because there the download
        // itself leaves the one file. Hidden files are included so that a leftover with a leading
        // dot would be seen.
        EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file stays";
        // Text too comes in binary, so the size the server announced is the size of what comes.
        EXPECT_FALSE(rig.server.commands().contains("TYPE A"));
        EXPECT_TRUE(rig.server.commands().contains("TYPE I"));
    }
}

// A file announced at 5 bytes that keeps coming is cut soon after its size, not read to its end.
TEST(ScriptedTransferTest, ADownloadFarLargerThanAnnouncedIsCutEarly)
{
    struct Row {
        const char *name;
        QByteArray size;
        QByteArray opening;
    };
    // The limit of 5 bytes comes once from the answer to SIZE and once from the 150 reply after
    // SIZE was refused. Both must lead to the same failure text.
    for (const Row &r : {Row{"SIZE", "213 5", "150 Here"}, Row{"150 reply", "550 No size", "150 Opening (5 bytes)"}}) {
        SCOPED_TRACE(r.name);
        Rig rig;
        rig.script.other = [&](const QByteArray &line) {
            return line.startsWith("SIZE") ? FtpAnswer::lines(r.size + "\r\n") : FtpAnswer();
        };
        rig.script.serve = [&](const QByteArray &, QTcpSocket *d) {
            // Offers 300 MB, so reading to the end would be far more than the announced 5 bytes.
            // As above, the opening reply comes from the row and not from stream.
            stream(rig.script.control, d, qint64(300) << 20, "x");
            return r.opening + "\r\n";
        };
        ASSERT_TRUE(rig.login());
        QTemporaryDir local;
        const QString file = local.filePath(QStringLiteral("f.bin"));
        EXPECT_FALSE(rig.session.run([&] { return rig.session.socket.DownloadFile(QStringLiteral("f.bin"), file, false, false); }));
        EXPECT_EQ(rig.session.failure.Message(), QStringLiteral("\"f.bin\" brings more than the 5 bytes the server announced"));
        // There was no file before, so the folder must be empty: neither a partial file nor a
        // temporary one stays.
        EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        ASSERT_TRUE(rig.session.run([&] { return rig.session.socket.GetDirectory(); })) << "the session goes on";
    }
}

TEST(ScriptedTransferTest, NamesThatLeaveTheFolderAreNeverFetched)
{
    Rig rig;
    // The listing mixes names that point out of the folder with one harmless file. Any file that
    // is asked for gets the same content, so a wrong fetch would show up in the commands and on
    // disk rather than as an error.
    rig.script.serve = [&](const QByteArray &command, QTcpSocket *d) {
        if (command.startsWith("LIST"))
            return sendAndClose(rig.script.control, d,
                                "-rw-r--r-- 1 a b 2 Jan 1 2020 ../x\r\n"
                                "-rw-r--r-- 1 a b 2 Jan 1 2020 /etc/passwd\r\n"
                                "-rw-r--r-- 1 a b 2 Jan 1 2020 a\\b\r\n"
                                "drwxr-xr-x 1 a b 2 Jan 1 2020 ..\r\n"
                                "lrwxrwxrwx 1 a b 2 Jan 1 2020 link -> /etc\r\n"
                                "-rw-r--r-- 1 a b 4 Jan 1 2020 ok.txt\r\n");
        return sendAndClose(rig.script.control, d, "ok\r\n");
    };
    ASSERT_TRUE(rig.login());
    QTemporaryDir local;
    // Kept in a variable of its own type, because Errors() is read after the run and Perform takes
    // the base class pointer.
    auto tree = std::make_shared<DownloadDirectory>(QStringLiteral("/d"), local.path(), true, false);
    ASSERT_TRUE(rig.session.run([&] { return rig.session.socket.Perform(std::static_pointer_cast<FTPSequence>(tree)); }))
        << rig.session.events.join(u',').toStdString() << rig.session.failure.Text().toStdString();
    QList<QByteArray> retrieved;
    for (const QByteArray &c : rig.server.commands())
        if (c.startsWith("RETR"))
            retrieved << c;
    // One RETR, with the bare name: the client has changed into the folder first. The link and
    // ".." are not fetched either, and they leave no note among the errors.
    EXPECT_EQ(retrieved, QList<QByteArray>{"RETR ok.txt"});
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ok.txt")});
    QStringList notes;
    for (const FTPResponse &e : tree->Errors())
        notes << e.Message();
    // "../x" begins with a dot, so it is hidden and left out before its name is even judged.
    ASSERT_EQ(tree->Errors().size(), 2) << notes.join(u'|').toStdString();
    EXPECT_TRUE(notes[0].contains(QStringLiteral("/etc/passwd")));
    EXPECT_TRUE(notes[1].contains(QStringLiteral("a\\b")));
    EXPECT_EQ(rig.script.cwd, "/") << "back where it started";
}

// Every file and folder under `root`, hidden ones too, relative and sorted.
QStringList treeOf(const QString &root)
{
    QStringList found;
    // Links are not followed, as FollowSymlinks is not given: a link shows up as one entry, and
    // what it leads to stays out of the list.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, and the tests compare whole lists.
    found.sort();
    return found;
}

// The remote tree: a.html, sub/{b,c}.html, sub/deep/{d,e}.html.
void serveTree(FakeFtpTree &ftp)
{
    // The root has the empty string as its key; the other folders are named from the slash on,
    // without one at the end.
    ftp.folders[""] = {FakeFtpTree::file("a.html", 1), FakeFtpTree::folder("sub")};
    ftp.folders["/sub"] = {FakeFtpTree::file("b.html", 1), FakeFtpTree::file("c.html", 1), FakeFtpTree::folder("deep")};
    ftp.folders["/sub/deep"] = {FakeFtpTree::file("d.html", 1), FakeFtpTree::file("e.html", 1)};
    // The content of a file is the letter of its name: the last six characters of "/sub/b.html"
    // are "b.html", and the first of those is "b". One byte matches the size of 1 given in the
    // listings.
    for (const QByteArray path : {"/a.html", "/sub/b.html", "/sub/c.html", "/sub/deep/d.html", "/sub/deep/e.html"})
        ftp.files[path] = path.right(6).left(1);
}

// A local process swaps the folder "sub" the tree download made for a link out of it while the run goes
// on: the file under way still lands in the folder it opened, the next step is refused at the link and
// stops the tree; nothing is written through the link, whichever level of the file's path it is.
TEST(ScriptedTransferTest, ATreeDownloadDoesNotWriteThroughAFolderSwappedForALink)
{
    struct Row {
        const char *swapAt;  // the RETR during which "sub" is swapped
        QStringList landed;  // what the moved folder then holds
    };
    // What has landed follows from the moment of the swap. At a.html nothing of "sub" has been
    // loaded, so just the prepared "deep" is in it. At b.html that file is finished and c.html is
    // refused. At d.html the files b and c are already there, d is finished and e.html is refused.
    const Row rows[] = {
        {"RETR a.html", {QStringLiteral("deep")}},                                          // before its listing
        {"RETR b.html", {QStringLiteral("b.html"), QStringLiteral("deep")}},                 // the file's own folder
        {"RETR d.html", {QStringLiteral("b.html"), QStringLiteral("c.html"), QStringLiteral("deep"),
                         QStringLiteral("deep/d.html")}},                                    // a folder above it
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.swapAt);
        FakeFtpTree ftp;
        serveTree(ftp);
        QTemporaryDir work;
        const QString root = work.filePath(QStringLiteral("site"));
        const QString outside = work.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(outside));
        // "deep" is there already: the listing of "sub" comes after the swap in the first row.
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub/deep")));
        const QString sub = root + QStringLiteral("/sub");
        // Becomes true when both the rename and the link have worked. It also keeps the swap from
        // being tried again after that.
        bool swapped = false;
        // Used as a hook, not to refuse anything: returning nullopt lets the server answer as
        // usual, and the swap happens between the arrival of the command and its reply.
        ftp.refuse = [&](const QByteArray &line) -> std::optional<QByteArray> {
            if (line == r.swapAt && !swapped)
                swapped = QFile::rename(sub, sub + QStringLiteral(".moved")) && QFile::link(outside, sub);
            return std::nullopt;
        };
        FtpSession session;
        ASSERT_TRUE(session.login(ftp.port(), QStringLiteral("bob"), QStringLiteral("pw")));
        EXPECT_FALSE(
            session.run([&] { return session.socket.DownloadDirectory(QStringLiteral("/"), root, true, false); }));
        // Without a real swap, an empty "outside" would prove nothing, so the test stops here if
        // the hook did not do its work.
        ASSERT_TRUE(swapped);
        const QString failure = session.failure.Message();
        EXPECT_TRUE(failure.contains(QStringLiteral("a symbolic link or a file stands for the folder")))
            << failure.toStdString();
        // The folder the link leads to must stay empty. This is the main check; the next one shows
        // that the files went to the folder under its new name.
        EXPECT_EQ(treeOf(outside), QStringList());
        EXPECT_EQ(treeOf(sub + QStringLiteral(".moved")), r.landed);
        for (const QString &name : r.landed) {
            if (name.endsWith(QLatin1String(".html"))) {
                // The file under way during the swap has to be complete, not just present: 1 byte,
                // as the server holds it.
                EXPECT_EQ(QFileInfo(sub + QStringLiteral(".moved/") + name).size(), 1) << name.toStdString();
            }
        }
    }
}

// A local folder that is a link when its listing arrives is noted and left out; the rest arrives.
TEST(ScriptedTransferTest, ATreeDownloadSkipsALocalFolderThatIsALink)
{
    FakeFtpTree ftp;
    serveTree(ftp);
    QTemporaryDir work;
    const QString root = work.filePath(QStringLiteral("site"));
    const QString outside = work.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(root));
    // Here the link exists before the run, unlike in the test above. That makes the difference
    // between a folder that is skipped with a note and a tree that stops with a failure.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/sub")));
    FtpSession session;
    ASSERT_TRUE(session.login(ftp.port(), QStringLiteral("bob"), QStringLiteral("pw")));
    auto tree = std::make_shared<DownloadDirectory>(QStringLiteral("/"), root, true, false);
    // The run counts as successful although a folder was left out, so a caller learns of the gap
    // from Errors() alone.
    ASSERT_TRUE(session.run([&] { return session.socket.Perform(std::static_pointer_cast<FTPSequence>(tree)); }))
        << session.failure.Text().toStdString();
    EXPECT_EQ(treeOf(outside), QStringList());
    // "sub" is the link itself, still in its place, with nothing listed below it.
    EXPECT_EQ(treeOf(root), (QStringList{QStringLiteral("a.html"), QStringLiteral("sub")}));
    ASSERT_EQ(tree->Errors().size(), 1);
    const QString note = tree->Errors().front().Message();
    EXPECT_TRUE(note.contains(QStringLiteral("symbolic link")) && note.contains(QStringLiteral("/sub")))
        << note.toStdString();
}

TEST(ScriptedTransferTest, ATextDownloadHoldsACRBackUntilTheNextBlock)
{
    Rig rig;
    // Kept outside the handler so that the progress callback can write the rest on the same
    // connection.
    QTcpSocket *dataSocket = nullptr;
    rig.script.serve = [&](const QByteArray &, QTcpSocket *d) {
        dataSocket = d;
        d->write("one\r");
        return QByteArray("150 Here\r\n");
    };
    ASSERT_TRUE(rig.login());
    bool rest = false;
    QObject::connect(&rig.session.socket, &FTPSocket::transferProgress, [&](qint64 moved, qint64, qint64) {
        // The first block "one" plus CR is 4 bytes, so a count of 4 says that the client has read
        // it and nothing else. Writing the rest only now makes the CR and its LF arrive in
        // separate reads. The flag keeps a repeated report of 4 from sending it twice.
        if (moved == 4 && !rest) {
            // The CR arrived alone: its LF comes in the next read.
            rest = true;
            dataSocket->write("\ntwo\rthree\r\n\r");
            // The 226 is tied to the close, so it cannot come before the rest of the data has been
            // written out.
            QObject::connect(dataSocket, &QTcpSocket::disconnected, dataSocket, [&] { rig.server.send("226 Done\r\n"); });
            dataSocket->disconnectFromHost();
        }
    });
    QTemporaryDir local;
    const QString file = local.filePath(QStringLiteral("t.txt"));
    ASSERT_TRUE(rig.session.run([&] { return rig.session.socket.DownloadFile(QStringLiteral("t.txt"), file, false, false); }))
        << rig.session.failure.Text().toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The CR at the end of the first block joins the LF that opens the second and becomes one LF.
    // The CR between "two" and "three" has no LF after it and stays. The last CR is still held
    // back when the data ends, and has to be written out then.
    EXPECT_EQ(f.readAll(), QByteArray("one\ntwo\rthree\n\r"));
}

TEST(ScriptedTransferTest, AResetOrAShortCloseFailsTheDownloadWhatever226Says)
{
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "short close");
        Rig rig;
        rig.script.other = [&](const QByteArray &line) {
            return line.startsWith("SIZE") ? FtpAnswer::lines("213 1000\r\n") : FtpAnswer();
        };
        rig.script.serve = [&](const QByteArray &, QTcpSocket *d) {
            // 100 of the 1000 bytes announced by SIZE, so both rounds are short. What differs is
            // how the connection ends.
            d->write(QByteArray(100, 'x'));
            d->flush();
            if (reset) {
                // Linger switched on with a time of zero makes the close send a reset instead of
                // an orderly end. The option must be set before abort(), while the descriptor is
                // still open.
                const linger hard{1, 0};
                ::setsockopt(int(d->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                d->abort();
                // The server claims success in the same answer, so the failure has to come from
                // the data connection and not from the reply code.
                return QByteArray("150 Here\r\n226 Done\r\n");
            }
            return sendAndClose(rig.script.control, d, {});
        };
        ASSERT_TRUE(rig.login());
        QTemporaryDir local;
        const QString file = local.filePath(QStringLiteral("keep.bin"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        EXPECT_FALSE(rig.session.run([&] { return rig.session.socket.DownloadFile(QStringLiteral("f.bin"), file, false, false); }));
        // The text names the cause that was found: the reset itself, or, after an orderly close,
        // the gap between the announced size and what came.
        EXPECT_TRUE(rig.session.failure.Message().contains(reset ? QStringLiteral("reset") : QStringLiteral("announced")))
            << rig.session.failure.Text().toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old");
        EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST(ScriptedTransferTest, AStallTimesOutAndLeavesTheOldFile)
{
    Rig rig;
    rig.script.serve = [&](const QByteArray &, QTcpSocket *d) {
        d->write("part of it");
        return QByteArray("150 Here\r\n"); // and nothing more
    };
    ASSERT_TRUE(rig.login());
    // One second, set after the login so that it bears on the download alone and the test ends
    // quickly.
    rig.session.socket.SetTimeout(1);
    QTemporaryDir local;
    const QString file = local.filePath(QStringLiteral("keep.bin"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    EXPECT_FALSE(rig.session.run([&] { return rig.session.socket.DownloadFile(QStringLiteral("f.bin"), file, false, false); }));
    // Tells a timeout from other failures: no reply and no close comes from the server, so nothing
    // else ends the wait.
    EXPECT_TRUE(rig.session.events.contains(QStringLiteral("timedOut")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(ScriptedTransferTest, AnActiveListenerTakesOnlyTheControlPeer)
{
    Rig rig;
    std::unique_ptr<QTcpSocket> stranger, peer;
    bool strangerRefused = false;
    int port = 0;
    // In active mode the client listens and the server connects. The script takes the client's
    // port from PORT and makes the data connections itself, so its own data listener is not used.
    rig.script.other = [&](const QByteArray &line) {
        if (line.startsWith("PORT ")) {
            const QList<QByteArray> f = line.mid(5).split(',');
            // The fields after the four address bytes are the port, high byte first:
            // "127,0,0,1,195,80" gives 195 * 256 + 80 = 50000.
            port = f.value(4).toInt() * 256 + f.value(5).toInt();
            return FtpAnswer::lines("200 OK\r\n");
        }
        if (line.startsWith("RETR")) {
            stranger = std::make_unique<QTcpSocket>();
            // Another loopback address than the control connection's peer, which is what marks
            // this socket as a stranger to the client.
            stranger->bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
            // The rightful connection is made after the stranger has been dropped, so the order is
            // fixed, and the listener must still be open after turning one away. If the stranger
            // were kept, the 150 would never be sent and the download would fail.
            QObject::connect(stranger.get(), &QTcpSocket::disconnected, [&] {
                strangerRefused = true;
                peer = std::make_unique<QTcpSocket>();
                QObject::connect(peer.get(), &QTcpSocket::connected, [&] {
                    rig.server.send("150 Here\r\n");
                    // The returned "150 Here" is ignored, since the line before has already sent
                    // it.
                    sendAndClose(&rig.server, peer.get(), "data");
                });
                peer->connectToHost(QHostAddress::LocalHost, quint16(port));
            });
            stranger->connectToHost(QHostAddress::LocalHost, quint16(port));
            return FtpAnswer::lines(""); // answered once the connections are made
        }
        return FtpAnswer();
    };
    ASSERT_TRUE(rig.login());
    // Has to be set before the download, as it decides between PORT and PASV for the data
    // connection.
    rig.session.socket.SetUsePassive(false);
    QByteArray got;
    QObject::connect(&rig.session.socket, &FTPSocket::fileComplete,
                     [&](const QString &, const QString &, const QByteArray &d, bool, bool, bool, bool) { got = d; });
    ASSERT_TRUE(rig.session.run([&] { return rig.session.socket.DownloadFile(QStringLiteral("f.bin"), QString(), false, false); }))
        << rig.session.failure.Text().toStdString();
    EXPECT_TRUE(strangerRefused);
    EXPECT_EQ(got, "data");
}

TEST(ScriptedTransferTest, ADataConnectionThatNeverComesShowsOneBoxPerSession)
{
    // The upload's advice quotes the option's name, the download's names it bare.
    const std::pair<bool, const char *> cases[] = {{false, "turn off Secure publishing under"},
                                                   {true, "turn off 'Secure publishing' under"}};
    for (const auto &[upload, advice] : cases) {
        SCOPED_TRACE(upload ? "upload" : "download");
        Rig rig;
        // The PASV reply names a port where connecting fails, so the client gets a proper address
        // and still no data connection.
        testsupport::RefusingPort refusing;
        rig.script.other = [&](const QByteArray &line) {
            if (line == "PASV")
                return FtpAnswer::lines(pasv(refusing.port()));
            // Transfer commands must be answered here. Passed on to the defaults, they would wait
            // as pending for a connection that does not come.
            if (line.startsWith("RETR") || line.startsWith("STOR"))
                return FtpAnswer::lines("425 No data connection\r\n");
            return FtpAnswer();
        };
        QList<platform::Dialogs::Request> shown;
        platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &r) {
            shown << r;
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
        ASSERT_TRUE(rig.login());
        // Two failing transfers in one session: the second must fail as the first did but show no
        // further box, hence the one request expected below.
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(rig.session.run([&] {
                return upload ? rig.session.socket.UploadData(QByteArray("data"), QStringLiteral("f.bin"), false, false)
                              : rig.session.socket.DownloadFile(QStringLiteral("f.bin"), QString(), false, false);
            }));
            // Lets queued calls run before the next round, so that a box shown late is counted as
            // well.
            ASSERT_TRUE(testsupport::deliverQueued());
        }
        // The responder holds a reference to shown, a local variable, so it is removed before the
        // checks below, which can leave the function early.
        platform::Dialogs::setTestResponder({});
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].message, QStringLiteral("Publishing error"));
        EXPECT_TRUE(shown[0].explanation.startsWith(QStringLiteral("Orvanta could not connect to port %1\n\nTo solve this issue, "
                                                                   "open the preferences and ").arg(refusing.port())))
            << shown[0].explanation.toStdString();
        EXPECT_TRUE(shown[0].explanation.contains(QString::fromLatin1(advice))) << shown[0].explanation.toStdString();
        EXPECT_TRUE(shown[0].explanation.endsWith(QStringLiteral("Then, turn off 'Use passive FTP connections' under the "
                                                                 "General tab and try publishing again.")));
        // The 425 of the broken transfer reached no later command.
        ASSERT_TRUE(rig.session.run([&] { return rig.session.socket.GetDirectory(); }));
    }
}

} // namespace
