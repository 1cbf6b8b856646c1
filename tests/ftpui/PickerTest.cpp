// The remote-folder picker and its sheets, driven as a user does, against a scripted tree on loopback:
// walking down and up, choosing a folder for a receiver, the failure sheets, Abort from the keyboard, and
// the progress sheet's texts.
#include <tests/support/FakeFtpTree.h>
#include <tests/support/LocalHttpServer.h>

#include <foundation/MessageReceiver.h>
#include <ftp/FTPListItem.h>
#include <ftp/FTPSocket.h>
#include <ftp/ui/ProgressWin.h>
#include <ftp/ui/RemoteFolderPicker.h>
#include <ftp/ui/SessionWin.h>
#include <platform/Desktop.h>
#include <ui/MegaListbox.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::FakeFtpTree;
using testsupport::waitUntil;

namespace {

// Keeps each message as "name=value", so a test can compare name and value in one string, and
// answers with an invalid QVariant.
struct FakeReceiver : MessageReceiver {
    QStringList got;
    QVariant ReceiveMessage(const QString &name, const QVariant &value) override
    {
        got << name + u'=' + value.toString();
        return {};
    }
};

// Each test gets its own server and beep count, but the picker is a single instance shared by the
// process and has to be removed between tests.
class Picker : public ::testing::Test
{
protected:
    void SetUp() override { platform::Desktop::setBeepHandler([this] { ++beeps; }); }
    void TearDown() override
    {
        // Deleting null is harmless when the test has already closed the picker. The server is a
        // member, so it outlives the window connected to it.
        delete SessionWin::existing();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::Desktop::setBeepHandler({});
    }

    static QStringList rows(const SessionWin &w)
    {
        QStringList names;
        for (int row = 0; row < w.FileList->ListCount(); ++row)
            names << w.FileList->Cell(row, 0);
        return names;
    }
    static QPoint rowPoint(const MegaListbox &list, int row)
    {
        // The middle of the row, allowing for scrolling: with row 3 and scroll position 1 the
        // point lies two and a half row heights below the header.
        return QPoint(60, list.HeaderHeight() + (row - list.ScrollPosition()) * list.RowHeight() + list.RowHeight() / 2);
    }
    static void click(SessionWin &w, const QString &name)
    {
        const int row = rows(w).indexOf(name);
        // ASSERT leaves this helper only; the calling test carries on after the failure is
        // recorded.
        ASSERT_GE(row, 0) << name.toStdString();
        QTest::mouseClick(w.FileList->viewport(), Qt::LeftButton, {}, rowPoint(*w.FileList, row));
    }
    static void doubleClick(SessionWin &w, const QString &name)
    {
        // A plain click comes first, so the row is selected before the double click reaches it, as
        // with a real mouse.
        click(w, name);
        const int row = rows(w).indexOf(name);
        QTest::mouseDClick(w.FileList->viewport(), Qt::LeftButton, {}, rowPoint(*w.FileList, row));
    }
    // The error sheet over the picker, when one is shown.
    static ErrorWin *errorSheet(SessionWin &w)
    {
        // Hidden sheets are skipped, since a dismissed one stays a child of the picker until its
        // deferred deletion runs.
        for (ErrorWin *sheet : w.findChildren<ErrorWin *>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }
    // The picker after its first listing.
    SessionWin &open(FakeReceiver *receiver, const QString &user = QStringLiteral("bob"))
    {
        RemoteFolderPicker::Open(QStringLiteral("127.0.0.1"), server.port(), user, QStringLiteral("pw"), false, receiver);
        SessionWin *w = SessionWin::existing();
        EXPECT_NE(w, nullptr);
        // An error sheet also ends the wait, so a failed login does not cost the full 20 seconds.
        // The login folder needs at least one visible entry, or neither condition comes true.
        EXPECT_TRUE(waitUntil([&] { return w->FileList->ListCount() > 0 || errorSheet(*w) != nullptr; }, 20000));
        return *w;
    }
    // Counts whole commands, so "LIST" does not include "LIST -a".
    int lists(const QByteArray &command) const { return int(server.commands().count(command)); }

    FakeFtpTree server;
    int beeps = 0;
};

TEST_F(Picker, WalksTheTreeAndSendsTheChosenFolder)
{
    // The empty key is the login folder. It holds a folder, a file, a hidden folder and a link,
    // and the picker is expected to show all but the hidden one.
    server.folders[""] = {FakeFtpTree::folder("public_html"), FakeFtpTree::file("index.html", 10), FakeFtpTree::folder(".private"),
                          FakeFtpTree::link("www", "public_html")};
    server.folders["/public_html"] = {FakeFtpTree::folder("site"), FakeFtpTree::file("a.html", 3), FakeFtpTree::file(".htaccess", 3)};
    server.folders["/public_html/site"] = {FakeFtpTree::file(".only-hidden", 1)};
    FakeReceiver receiver;
    SessionWin &w = open(&receiver);
    EXPECT_EQ(rows(w), (QStringList{QStringLiteral("public_html"), QStringLiteral("index.html"), QStringLiteral("www")}));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("127.0.0.1/"));
    // The baseline for the checks below: the count staying at 1 proves that acting on a file asked
    // the server for nothing.
    EXPECT_EQ(lists("LIST -a"), 1);
    EXPECT_FALSE(w.btnSelect->isEnabled());

    // A file: Select stays off, a double click or Return opens nothing, a forced Select only beeps.
    click(w, QStringLiteral("index.html"));
    EXPECT_FALSE(w.btnSelect->isEnabled());
    doubleClick(w, QStringLiteral("index.html"));
    QTest::keyClick(w.FileList, Qt::Key_Return);
    // Called directly, because a mouse click on the disabled button would not reach the handler.
    w.btnSelect_Action();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(lists("LIST -a"), 1);
    // A link to a folder may be chosen.
    click(w, QStringLiteral("www"));
    EXPECT_TRUE(w.btnSelect->isEnabled());

    doubleClick(w, QStringLiteral("public_html"));
    // Walking is asynchronous: the path changes once the server has answered, so the rows are
    // compared after this wait.
    ASSERT_TRUE(waitUntil([&] { return w.currentPath() == QStringLiteral("/public_html"); }));
    EXPECT_EQ(rows(w), (QStringList{QStringLiteral("site"), QStringLiteral("a.html")}));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("127.0.0.1/public_html"));

    QTest::mouseClick(w.UpButton, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w.currentPath() == QStringLiteral("/"); }));
    EXPECT_EQ(lists("LIST"), 1) << "Up lists without hidden entries";
    QTest::mouseClick(w.UpButton, Qt::LeftButton); // at the top: the root again
    // The path is "/" before and after, so it cannot show that the click was handled. The second
    // LIST shows it, and the idle connection shows that the listing has ended.
    ASSERT_TRUE(waitUntil([&] { return lists("LIST") == 2 && w.connection().IsIdle(); }));
    EXPECT_EQ(w.currentPath(), QStringLiteral("/"));

    click(w, QStringLiteral("public_html"));
    QTest::keyClick(w.FileList, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return w.currentPath() == QStringLiteral("/public_html"); }));
    doubleClick(w, QStringLiteral("site"));
    ASSERT_TRUE(waitUntil([&] { return w.currentPath() == QStringLiteral("/public_html/site"); }));
    EXPECT_TRUE(rows(w).isEmpty()) << "hidden entries only";
    // With no rows there is nothing to choose, even though the folder itself was opened.
    EXPECT_FALSE(w.btnSelect->isEnabled());

    QTest::mouseClick(w.RootButton, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w.currentPath() == QStringLiteral("/"); }));
    doubleClick(w, QStringLiteral("public_html"));
    ASSERT_TRUE(waitUntil([&] { return w.currentPath() == QStringLiteral("/public_html"); }));
    click(w, QStringLiteral("site"));
    ASSERT_TRUE(w.btnSelect->isEnabled());
    // Taken before the click, because Select closes the picker and w must not be used once the
    // deferred deletion has run.
    QPointer<SessionWin> picker(&w);
    QTest::mouseClick(w.btnSelect, Qt::LeftButton);
    // The path sent is the current folder joined with the selected row: "/public_html" and "site".
    EXPECT_EQ(receiver.got, QStringList{QStringLiteral("Directory_Path=/public_html/site")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull()) << "Select closes the picker";
}

// The picker opens at the folder it is given (the publishing window's field); a folder that is not there,
// or none, opens the login's folder, with no error sheet.
TEST_F(Picker, OpensAtTheFolderGivenOrElseTheLoginFolder)
{
    server.folders[""] = {FakeFtpTree::folder("public_html")};
    server.folders["/public_html"] = {FakeFtpTree::folder("site"), FakeFtpTree::file("a.html", 3)};
    // Each row pairs the folder asked for with the path and rows the picker must end on. The third
    // one is relative to the login folder and must still come out as an absolute path.
    const struct {
        const char *given;
        const char *opened;
        QStringList rows;
    } cases[] = {
        // In this order: the fake server keeps its working folder from one session to the next.
        {"", "/", {QStringLiteral("public_html")}},
        {"/gone", "/", {QStringLiteral("public_html")}},
        {"public_html", "/public_html", {QStringLiteral("site"), QStringLiteral("a.html")}},
        {"/public_html", "/public_html", {QStringLiteral("site"), QStringLiteral("a.html")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        RemoteFolderPicker::Open(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("bob"), QStringLiteral("pw"), false, nullptr,
                                 QString::fromUtf8(c.given));
        SessionWin *w = SessionWin::existing();
        ASSERT_NE(w, nullptr);
        // Rows alone are not enough: the connection must also be idle, so that no late reply can
        // change the path or raise a sheet after the checks.
        ASSERT_TRUE(waitUntil([&] { return w->FileList->ListCount() > 0 && w->connection().IsIdle(); }, 20000));
        EXPECT_EQ(w->currentPath(), QString::fromUtf8(c.opened));
        EXPECT_EQ(rows(*w), c.rows);
        EXPECT_EQ(errorSheet(*w), nullptr);
        // Removes the single instance, so the next case starts with a new window and a new
        // connection.
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Each failure is a sheet over the picker with its title and text; OK (Return or Escape) closes it.
TEST_F(Picker, FailureSheets)
{
    // One way to fail and the sheet it must raise. The timeout is in seconds, as the second row's
    // message shows.
    struct Row {
        const char *name;
        QByteArray passReply;   // empty: silent after USER
        int timeout;
        bool closedPort;
        QString title;
        QString message;
    };
    // The 60 second timeouts are longer than the 20 second wait below, so in those rows the
    // timeout cannot be what raises the sheet. The silent server gets 1 second so that its timeout
    // falls well inside the wait.
    const Row table[] = {
        {"refused login", "530 Login incorrect.\r\n", 60, false, QStringLiteral("Login Failure"), QStringLiteral("530 Login incorrect.")},
        {"silent server", {}, 1, false, QStringLiteral("Connection closed"), QStringLiteral("The server exceeded the 1 second timeout.")},
        {"nobody listening", {}, 60, true, QStringLiteral("Connection Lost"), QStringLiteral("A TCP Error 22 was encountered.")},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        server.folders[""] = {};
        // An empty reply keeps the server silent, a filled one is sent in place of its own answer,
        // and nullopt lets it answer as usual.
        server.refuse = [&row](const QByteArray &line) -> std::optional<QByteArray> {
            if (line.startsWith("USER") && row.passReply.isEmpty())
                return QByteArray(); // says nothing
            if (line.startsWith("PASS"))
                return row.passReply;
            return std::nullopt;
        };
        int port = server.port();
        if (row.closedPort) {
            // Listening without a port number makes the system pick a free one. The probe closes
            // at the end of this block, which leaves a port where connections are refused.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
        }
        // The window is fetched and started in two steps, unlike in the other tests, because the
        // timeout has to be set before Start connects.
        SessionWin *w = SessionWin::instance();
        w->connection().SetTimeout(row.timeout);
        w->Start(QStringLiteral("127.0.0.1"), port, QStringLiteral("bob"), QStringLiteral("pw"), false, nullptr);
        ASSERT_TRUE(waitUntil([&] { return errorSheet(*w) != nullptr; }, 20000));
        ErrorWin *sheet = errorSheet(*w);
        EXPECT_EQ(sheet->TitleField->text(), row.title);
        EXPECT_EQ(sheet->MessageField->text(), row.message);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        // Both states are accepted: no progress sheet was made, or it was made and then hidden.
        EXPECT_TRUE(w->progress() == nullptr || !w->progress()->isVisible()) << "the progress sheet is hidden";
        // The sheet deletes itself when dismissed, so a guarded pointer is the way to see that it
        // has gone.
        QPointer<ErrorWin> guard(sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
        EXPECT_TRUE(w->isVisible()) << "the picker stays open";
        delete w;
    }
}

TEST_F(Picker, RefusedFolderIsAProtocolErrorSheet)
{
    server.folders[""] = {FakeFtpTree::folder("locked")};
    server.refuse = [](const QByteArray &line) -> std::optional<QByteArray> {
        // Just this one command is refused. The login and the first listing succeed, so the
        // failure comes while the picker already shows rows.
        if (line == "CWD /locked")
            return QByteArray("550 Permission denied.\r\n");
        return std::nullopt;
    };
    SessionWin &w = open(nullptr);
    doubleClick(w, QStringLiteral("locked"));
    ASSERT_TRUE(waitUntil([&] { return errorSheet(w) != nullptr; }));
    EXPECT_EQ(errorSheet(w)->TitleField->text(), QStringLiteral("Protocol Error"));
    EXPECT_EQ(errorSheet(w)->MessageField->text(), QStringLiteral("550 Permission denied."));
    EXPECT_EQ(rows(w), QStringList{QStringLiteral("locked")}) << "the rows shown stay";
    QTest::keyClick(errorSheet(w), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(errorSheet(w), nullptr);
    // Without a receiver Select keeps the path and the picker open.
    click(w, QStringLiteral("locked"));
    QTest::mouseClick(w.btnSelect, Qt::LeftButton);
    // The root joined with the row's name. It also shows that the refused move left the picker at
    // the root, since the path would otherwise have another folder in front.
    EXPECT_EQ(w.SelectedPath, QStringLiteral("/locked"));
    EXPECT_TRUE(w.isVisible());
}

// While the login waits on a silent server the progress sheet shows; Escape is its Abort, which drops
// the connection that has not logged in and hides the sheet.
TEST_F(Picker, EscapeInTheProgressSheetAborts)
{
    server.refuse = [](const QByteArray &line) -> std::optional<QByteArray> {
        if (line.startsWith("USER"))
            return QByteArray();
        return std::nullopt;
    };
    // The fixture's open() would not do here: with the server silent neither rows nor an error
    // sheet appear, and its wait would run to the end.
    RemoteFolderPicker::Open(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("bob"), QStringLiteral("pw"), false, nullptr);
    SessionWin *w = SessionWin::existing();
    // Once USER has arrived the connection is up but not logged in, which is the state Escape has
    // to deal with.
    ASSERT_TRUE(waitUntil([&] { return server.commands().contains("USER bob"); }));
    ProgressWin *sheet = w->progress();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(sheet->TaskField->text().isEmpty());
    // No events are processed between this key and the checks below, so the abort must hide the
    // sheet, clear its text and drop the connection before the key press returns.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(sheet->TaskField->text().isEmpty());
    EXPECT_FALSE(w->connection().IsConnected());
    EXPECT_TRUE(w->isVisible());
}

TEST(ProgressSheet, Texts)
{
    // The bytes done and the total, then the text and the bar's maximum and value they must give.
    struct Row {
        double bytes, total;
        QString text;
        int maximum, value;
    };
    ProgressWin sheet;
    // Totals that fit an int go to the bar unchanged. The last one, 4 x 2^31 bytes, does not, so
    // the bar runs to 1000 and 3/4 gives 750. A total of 0 with bytes moved means the size is
    // unknown: the text has no "of" part and the bar's maximum is 0. The literal is 1LL because
    // 2^31 does not fit an int.
    for (const Row &row : {Row{512, 2048, QStringLiteral("512B of 2K"), 2048, 512},
                           Row{1572864, 3145728, QStringLiteral("1.5MB of 3.0MB"), 3145728, 1572864},
                           Row{2048, 0, QStringLiteral("2K transferred"), 0, 0},
                           Row{0, 0, QStringLiteral("0B of 0B"), 0, 0},
                           Row{3.0 * (1LL << 31), 4.0 * (1LL << 31), QStringLiteral("6.0GB of 8.0GB"), 1000, 750}}) {
        // The same sheet takes all rows in turn, so values left over from the row before would
        // show up as a mismatch.
        sheet.Transfer(row.bytes, row.total);
        EXPECT_EQ(sheet.TransferDetails->text(), row.text);
        EXPECT_EQ(sheet.TransferBar->maximum(), row.maximum) << row.text.toStdString();
        EXPECT_EQ(sheet.TransferBar->value(), row.value) << row.text.toStdString();
        EXPECT_TRUE(sheet.isVisible());
    }
    // Hiding is not final: the next Update brings the sheet back, with the transfer details and
    // the bar cleared of the last row's 6.0GB and 750.
    sheet.Hide();
    EXPECT_FALSE(sheet.isVisible());
    sheet.Update(QStringLiteral("Listing..."), QStringLiteral("Listing /public_html"));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.TaskField->text(), QStringLiteral("Listing..."));
    EXPECT_EQ(sheet.ProgressField->text(), QStringLiteral("Listing /public_html"));
    EXPECT_TRUE(sheet.TransferDetails->text().isEmpty());
    EXPECT_EQ(sheet.TransferBar->value(), 0);
    EXPECT_TRUE(sheet.AbortButton->isEnabled());
    EXPECT_EQ(sheet.AbortButton->text(), QStringLiteral("Abort"));
    // Closing is final, unlike Hide: an Update that arrives afterwards must leave the texts alone.
    sheet.close();
    sheet.Update(QStringLiteral("late"), QStringLiteral("late"));
    EXPECT_NE(sheet.TaskField->text(), QStringLiteral("late")) << "a closed sheet takes no more";
}

TEST(ErrorSheet, FixedPlacesAndKeys)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // Made without a parent and never deleted here, because the key press must make the sheet
        // delete itself. The QPointer turns null when that happens.
        QPointer<ErrorWin> sheet = new ErrorWin;
        // Measured before the texts are set, so that a title of 200 characters and a message of
        // 2000 can be shown not to move or resize the title field.
        const QRect title = sheet->TitleField->geometry();
        sheet->Set(nullptr, QString(200, u'T'), QString(2000, u'm'));
        EXPECT_EQ(sheet->TitleField->geometry(), title);
        EXPECT_EQ(sheet->OKButton->text(), QStringLiteral("OK"));
        QTest::keyClick(sheet.data(), key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sheet.isNull());
    }
}

} // namespace
