// The publishing window without a server: the account list, the fields, Browse through its opener, and
// what closing saves.
#include "WindowFixture.h"

#include <ftp/publishui/StatusLabel.h>

#include <foundation/TransportManager.h>
#include <platform/SiteFolder.h>

#include <tests/support/AbsentSecretStore.h>
#include <tests/support/LocalHttpServer.h>
#include <tests/support/ScriptedFtpServer.h>

#include <QTemporaryDir>

namespace {

// Puts known accounts in storage for the tests and reads the window's fields back as one value. A
// test stores its accounts before openWindow, because the window loads the list as it opens, and
// calls closeWindow before storedAccounts, because the list is saved on closing.
class PublishWindowTest : public PublishWindowFixture
{
protected:
    // The tests address these accounts by row number: 0 is the shop with the secure box on, 1 the
    // blog with it off, 2 the account with nothing but a name. Changing the order or a value here
    // changes what those rows must show.
    void storeThree()
    {
        FTPAccountItem shop;
        shop.Name = QStringLiteral("Blue Widgets Shop");
        shop.server = QStringLiteral("ftp.bluewidgets.example");
        shop.login = QStringLiteral("jordan");
        shop.password = QStringLiteral("sh0p-pass");
        shop.directory = QStringLiteral("/public_html");
        shop.secure = true;
        // Starts as a copy of the shop, so a member not set again below would keep the shop's
        // value. That is why secure is switched off explicitly.
        FTPAccountItem blog = shop;
        blog.Name = QStringLiteral("Garden Blog");
        blog.server = QStringLiteral("garden.example:2121");
        blog.login = QStringLiteral("ann");
        blog.password = QStringLiteral("bl0g");
        blog.directory = QStringLiteral("/www");
        blog.secure = false;
        FTPAccountItem empty;
        empty.Name = QStringLiteral("Empty Server");
        storeAccounts({shop, blog, empty});
    }
    // An aggregate, so a test can write the expected values in braces. The four strings are told
    // apart by position alone: two swapped in a braced list still compile, so keep to the order
    // server, login, password, directory.
    struct Fields {
        QString server, login, password, directory;
        bool secure;
        bool operator==(const Fields &) const = default;
    };
    // TXTName holds the login. The account's own name is shown in the list's cell and is not part
    // of this value, so tests check it through rowNames or Cell.
    static Fields fields(const WNDFTPUpload *w)
    {
        return {w->TXTServer->text(), w->TXTName->text(), w->TXTPass->text(), w->TXTDir->text(), w->chkSecure->Value()};
    }
};

} // namespace

TEST_F(PublishWindowTest, OpensWithTheSavedAccountsAndFillsTheFieldsFromTheSelectedOne)
{
    storeThree();
    WNDFTPUpload *w = openWindow();
    EXPECT_EQ(w->Title(), QStringLiteral("FTP Details"));
    EXPECT_EQ(w->size(), QSize(472, 487));
    EXPECT_EQ(rowNames(w), QStringList({QStringLiteral("Blue Widgets Shop"), QStringLiteral("Garden Blog"), QStringLiteral("Empty Server")}));
    // No row is selected at first, although three accounts are loaded. With no account to show,
    // the server field is empty, and so both Remove and Upload start disabled.
    EXPECT_EQ(w->LSTAccounts->ListIndex(), -1);
    EXPECT_FALSE(w->AddRemoveButtons1->RemoveEnabled());
    EXPECT_FALSE(w->BTNUpload->isEnabled());
    EXPECT_FALSE(w->BTNStop->isEnabled());
    EXPECT_EQ(w->TXTResponse->Text(), QString()) << "no lone colon under the bars";
    EXPECT_EQ(w->TXTPass->echoMode(), QLineEdit::Password);

    // The blog has secure off and the shop has it on, so going from row 1 to row 0 shows that the
    // box follows the selection rather than keeping its last state.
    clickRow(w->LSTAccounts, 1);
    EXPECT_TRUE(w->AddRemoveButtons1->RemoveEnabled());
    EXPECT_EQ(fields(w), (Fields{QStringLiteral("garden.example:2121"), QStringLiteral("ann"), QStringLiteral("bl0g"), QStringLiteral("/www"), false}))
        << "the password comes from the credential store";
    EXPECT_TRUE(w->BTNUpload->isEnabled());
    clickRow(w->LSTAccounts, 0);
    EXPECT_TRUE(w->chkSecure->Value());
    // An account without a server empties the field, which disables Upload.
    clickRow(w->LSTAccounts, 2);
    EXPECT_TRUE(w->TXTServer->text().isEmpty());
    EXPECT_FALSE(w->BTNUpload->isEnabled());
    // Upload follows the text in the field, not the stored account: row 2 still has no server of
    // its own, yet a single character enables the button and clearing the field disables it again.
    retype(w->TXTServer, QStringLiteral("x"));
    EXPECT_TRUE(w->BTNUpload->isEnabled());
    retype(w->TXTServer, QString());
    EXPECT_FALSE(w->BTNUpload->isEnabled());
}

TEST_F(PublishWindowTest, AddRenameSortAndRemoveRows)
{
    storeThree();
    WNDFTPUpload *w = openWindow();
    clickRow(w->LSTAccounts, 0);
    // This edit belongs to row 0. Adding a row selects the new one and empties the fields, so the
    // edit has to reach the shop's account before the selection moves, or it would be lost.
    retype(w->TXTDir, QStringLiteral("/shop"));
    clickAdd(w);
    ASSERT_EQ(w->LSTAccounts->ListCount(), 4);
    EXPECT_EQ(w->LSTAccounts->Cell(3, 0), QStringLiteral("New Account"));
    EXPECT_EQ(w->LSTAccounts->ListIndex(), 3) << "the new row is selected: what is typed next goes into it";
    EXPECT_EQ(w->AccountOfRow(0)->directory, QStringLiteral("/shop")) << "the edit went into the selected account";
    // Kept for the rest of the test: the name typed into the cell below must show up in this same
    // object, which proves that the row and the account stay tied together.
    const FTPAccountItemPtr added = w->AccountOfRow(3);
    ASSERT_TRUE(added);
    // Not a copy of the selected account: it starts empty, and so do the fields that show it.
    EXPECT_TRUE(added->server.isEmpty());
    EXPECT_TRUE(added->login.isEmpty());
    EXPECT_TRUE(added->directory.isEmpty());
    EXPECT_TRUE(added->password.isEmpty());
    EXPECT_FALSE(added->secure);
    EXPECT_EQ(fields(w), (Fields{{}, {}, {}, {}, false}));
    platform::TextField *editor = w->LSTAccounts->ActiveCell();
    // An ASSERT rather than an EXPECT, since the key clicks that follow need a real editor and the
    // test has to end here if there is none.
    ASSERT_NE(editor, nullptr) << "the new row's name is being edited";
    QTest::keyClicks(editor, QStringLiteral("Shop Staging"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(added->Name, QStringLiteral("Shop Staging"));

    // An emptied name cell shows the name again.
    w->LSTAccounts->EditCell(1, 0);
    ASSERT_NE(w->LSTAccounts->ActiveCell(), nullptr);
    // One Backspace empties the cell only if the editor opens with the whole name selected.
    // Otherwise the cell would end as "Garden Blo" and the two checks below would fail.
    QTest::keyClick(w->LSTAccounts->ActiveCell(), Qt::Key_Backspace);
    QTest::keyClick(w->LSTAccounts->ActiveCell(), Qt::Key_Return);
    EXPECT_EQ(w->LSTAccounts->Cell(1, 0), QStringLiteral("Garden Blog"));
    EXPECT_EQ(w->AccountOfRow(1)->Name, QStringLiteral("Garden Blog"));

    // The heading never sorts.
    const QStringList order = rowNames(w);
    // The rows now read Blue Widgets Shop, Garden Blog, Empty Server, Shop Staging, which is
    // neither ascending nor descending order. A sort in either direction would therefore show. The
    // second click covers a heading that turns the direction round.
    click(w->LSTAccounts->viewport(), QPoint(40, 10));
    click(w->LSTAccounts->viewport(), QPoint(40, 10));
    EXPECT_EQ(rowNames(w), order);

    // Removing the last row selects the one above, whose account fills the fields.
    clickRow(w->LSTAccounts, 3);
    clickRemove(w);
    EXPECT_EQ(w->LSTAccounts->ListCount(), 3);
    // Four rows were left with indexes 0 to 3. With row 3 gone its index no longer exists, so the
    // selection falls back to 2.
    EXPECT_EQ(w->LSTAccounts->ListIndex(), 2);
    EXPECT_TRUE(w->TXTServer->text().isEmpty()) << "Empty Server's fields";
    // Removing a middle row selects the one that takes its place.
    clickRow(w->LSTAccounts, 1);
    clickRemove(w);
    EXPECT_EQ(rowNames(w), QStringList({QStringLiteral("Blue Widgets Shop"), QStringLiteral("Empty Server")}));
    // The index stays 1, but it now means another account: Empty Server moved up from row 2 when
    // the blog was removed.
    EXPECT_EQ(w->LSTAccounts->ListIndex(), 1);
}

// After the last removal there is no neighbouring account to fill the fields from, so they keep
// the removed account's text. Remove is disabled at that point, and a further press on the empty
// list must change nothing.
TEST_F(PublishWindowTest, RemovingTheOnlyRowLeavesTheFieldsAsTheyWere)
{
    FTPAccountItem one;
    one.Name = QStringLiteral("Only");
    one.server = QStringLiteral("ftp.only.example");
    storeAccounts({one});
    WNDFTPUpload *w = openWindow();
    clickRow(w->LSTAccounts, 0);
    clickRemove(w);
    EXPECT_EQ(w->LSTAccounts->ListCount(), 0);
    EXPECT_EQ(w->TXTServer->text(), QStringLiteral("ftp.only.example"));
    EXPECT_FALSE(w->AddRemoveButtons1->RemoveEnabled());
    clickRemove(w);
    EXPECT_EQ(w->LSTAccounts->ListCount(), 0);
}

// The fields reach the selected account only when one loses the focus or the secure box is clicked; a
// picked folder only shows in its field.
TEST_F(PublishWindowTest, FieldsReachTheAccountOnFocusLossOnly)
{
    storeThree();
    WNDFTPUpload *w = openWindow();
    clickRow(w->LSTAccounts, 1);
    // Holds the account itself, so its values can be compared with the fields at each step, and
    // still be read after another row has been selected.
    const FTPAccountItemPtr blog = w->AccountOfRow(1);
    retype(w->TXTName, QStringLiteral("annie"));
    EXPECT_EQ(blog->login, QStringLiteral("ann"));
    // Taking the focus away from the login field is what writes "annie" into the account. Up to
    // here the account still says "ann".
    w->TXTPass->setFocus();
    EXPECT_EQ(blog->login, QStringLiteral("annie"));

    // The message name is in lower case here and "Directory_Path" in the Browse test, so it has to
    // be matched without regard to case. Other names are ignored, as the next message shows.
    w->ReceiveMessage(QStringLiteral("directory_path"), QStringLiteral("/var/www/garden"));
    EXPECT_EQ(w->TXTDir->text(), QStringLiteral("/var/www/garden"));
    EXPECT_EQ(blog->directory, QStringLiteral("/www"));
    w->ReceiveMessage(QStringLiteral("Something_Else"), QStringLiteral("/elsewhere"));
    EXPECT_EQ(w->TXTDir->text(), QStringLiteral("/var/www/garden"));
    // Clicking the box writes all the fields, not just the box's own state. The picked folder,
    // which so far was only displayed, reaches the account this way: its directory goes from
    // "/www" to "/var/www/garden".
    click(w->chkSecure, QPoint(8, 10));
    EXPECT_TRUE(blog->secure);
    EXPECT_EQ(blog->directory, QStringLiteral("/var/www/garden"));
    // Moving to another row leaves that account with its own values.
    clickRow(w->LSTAccounts, 0);
    EXPECT_EQ(w->TXTName->text(), QStringLiteral("jordan"));
    EXPECT_EQ(blog->login, QStringLiteral("annie"));
}

// Closing saves the list: "pass" empty in the settings, the password in the store, a removed account's
// secret gone.
TEST_F(PublishWindowTest, ClosingSavesTheListWithThePasswordsInTheStore)
{
    storeThree();
    WNDFTPUpload *w = openWindow();
    clickRow(w->LSTAccounts, 2);
    retype(w->TXTServer, QStringLiteral("ftp.empty.example"));
    retype(w->TXTName, QStringLiteral("kim"));
    retype(w->TXTPass, QStringLiteral("n3w-secret"));
    // The password was typed last and its field still has the focus. Moving the focus puts it into
    // the account before another row is selected.
    w->TXTServer->setFocus();
    clickRow(w->LSTAccounts, 1);
    // Removing the blog from row 1 moves the edited account from row 2 to row 1, which is why it
    // is read as Item(1) from the saved list.
    clickRemove(w);
    closeWindow();

    const auto saved = storedAccounts();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->Count(), 2);
    EXPECT_EQ(saved->Item(0)->Name, QStringLiteral("Blue Widgets Shop"));
    EXPECT_EQ(saved->Item(1)->server, QStringLiteral("ftp.empty.example"));
    const QString xml = TransportManager::Save(*saved);
    // Looks for the password in its Base64 form, since a search for the plain text would miss a
    // value that was written encoded.
    EXPECT_FALSE(xml.contains(QString::fromLatin1(QByteArray("n3w-secret").toBase64()))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<pass/>")));
    // The credential store finds a secret by server and login together. The new secret has to be
    // under the edited pair, and the pair of the removed blog has to be gone.
    EXPECT_EQ(store->Read(QStringLiteral("ftp.empty.example"), QStringLiteral("kim")).secret, QStringLiteral("n3w-secret"));
    EXPECT_FALSE(store->Contains(QStringLiteral("garden.example:2121"), QStringLiteral("ann")));

    // A new window loads what was saved.
    w = openWindow();
    EXPECT_EQ(rowNames(w), QStringList({QStringLiteral("Blue Widgets Shop"), QStringLiteral("Empty Server")}));
    clickRow(w->LSTAccounts, 1);
    EXPECT_EQ(w->TXTPass->text(), QStringLiteral("n3w-secret"));
}

// A name still being typed when the window closes is the one saved.
TEST_F(PublishWindowTest, ANameBeingTypedIsSavedAtClose)
{
    WNDFTPUpload *w = openWindow();
    // Typed while the list is empty, so there is no account yet to receive it. The account that
    // Add creates takes it over, as the last check shows. This differs from adding a row while
    // another account is selected, where the new one starts empty.
    retype(w->TXTServer, QStringLiteral("ftp.typed.example"));
    clickAdd(w);
    ASSERT_NE(w->LSTAccounts->ActiveCell(), nullptr);
    QTest::keyClicks(w->LSTAccounts->ActiveCell(), QStringLiteral("Typed Name"));
    // Makes sure the edit is still open, so that closing the window is what ends it and not an
    // earlier loss of focus.
    ASSERT_TRUE(w->LSTAccounts->ActiveCell()->hasFocus());
    closeWindow();
    const auto saved = storedAccounts();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->Count(), 1);
    EXPECT_EQ(saved->Item(0)->Name, QStringLiteral("Typed Name"));
    EXPECT_EQ(saved->Item(0)->server, QStringLiteral("ftp.typed.example"));
}

TEST_F(PublishWindowTest, BrowseOpensThePickerWithTheDialledServer)
{
    storeThree();
    WNDFTPUpload *w = openWindow();
    // This window was opened before an opener was set. It is closed and a new one opened after the
    // opener is in place, so that the button is checked in both states.
    EXPECT_FALSE(w->BevelButton1->isEnabled()) << "no picker: nothing to browse with";
    closeWindow();

    QList<PublishOpeners::RemoteFolderRequest> requests;
    std::shared_ptr<MessageReceiver> receiver;
    // Stands in for the picker and answers at once, inside the call, so the folder field is
    // already filled when the click returns. The receiver is kept for the late answer at the end.
    // After the move only that copy may be used, because the parameter is left empty.
    PublishOpeners::instance().browseRemoteFolder = [&](const PublishOpeners::RemoteFolderRequest &r, std::shared_ptr<MessageReceiver> to) {
        requests << r;
        receiver = std::move(to);
        receiver->ReceiveMessage(QStringLiteral("Directory_Path"), QStringLiteral("/home/ann/www"));
    };
    w = openWindow();
    ASSERT_TRUE(w->BevelButton1->isEnabled());
    const struct {
        const char *typed;
        const char *host;
        int port;
    } cases[] = {
        {"ftp://www.garden.example:2121/www/", "www.garden.example", 2121},
        {"http://garden.example", "garden.example", 21},
        {"garden.example", "garden.example", 21},
    };
    for (const auto &c : cases) {
        clickRow(w->LSTAccounts, 1);
        retype(w->TXTServer, QString::fromUtf8(c.typed));
        // Set again on each pass, because the picker's answer in the previous pass left
        // "/home/ann/www" in the field. It also differs from the blog's stored "/www", so the
        // request shows where its folder came from.
        w->TXTDir->setText(QStringLiteral("/www/shop"));
        click(w->BevelButton1);
        ASSERT_FALSE(requests.isEmpty()) << c.typed;
        // Takes the request out of the list, so the list is empty again after each pass. The check
        // after the loop relies on this: a request left there would mean that the picker was
        // opened without a host, or twice for one click.
        const auto r = requests.takeLast();
        EXPECT_EQ(r.host, QString::fromUtf8(c.host)) << c.typed;
        EXPECT_EQ(r.port, c.port) << c.typed;
        EXPECT_EQ(r.user, QStringLiteral("ann"));
        EXPECT_EQ(r.password, QStringLiteral("bl0g"));
        EXPECT_FALSE(r.secure);
        EXPECT_EQ(r.folder, QStringLiteral("/www/shop")) << "the picker opens at the folder in the field";
        EXPECT_EQ(w->TXTDir->text(), QStringLiteral("/home/ann/www")) << c.typed;
        EXPECT_EQ(w->TXTServer->text(), QString::fromUtf8(c.typed)) << "the field keeps the text as typed";
    }
    // No host: nothing is dialled.
    retype(w->TXTServer, QStringLiteral("ftp://"));
    click(w->BevelButton1);
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(beeps, 1);
    // An answer after the window closed goes nowhere.
    closeWindow();
    // The test still owns the receiver, so it can be called although the window is closed. It has
    // to cope with having no window behind it, and gives a null answer.
    EXPECT_TRUE(receiver->ReceiveMessage(QStringLiteral("Directory_Path"), QStringLiteral("/late")).isNull());
}

TEST_F(PublishWindowTest, UploadWithoutASiteFolderOnlyBeeps)
{
    QTemporaryDir gone;
    // The temporary folder itself exists; only "site" inside it does not. The loop thus covers two
    // cases: no folder given at all, and a path with nothing there.
    const platform::FolderItem folder(gone.path() + QStringLiteral("/site"));
    for (const platform::FolderItem &site : {platform::FolderItem(), folder}) {
        WNDFTPUpload *w = openWindow(site);
        retype(w->TXTServer, QStringLiteral("127.0.0.1"));
        // The beeps add up over both passes, so they are compared with the count at the start of
        // the pass.
        const int before = beeps;
        click(w->BTNUpload);
        EXPECT_EQ(beeps, before + 1);
        EXPECT_TRUE(w->BTNUpload->isEnabled());
        EXPECT_FALSE(w->BTNStop->isEnabled());
        EXPECT_EQ(w->TXTResponse->Text(), QString()) << "no lone colon under the bars";
        // Return in a field presses Upload; Escape is Cancel, which closes the window.
        QTest::keyClick(w->TXTServer, Qt::Key_Return);
        EXPECT_EQ(beeps, before + 2);
        QTest::keyClick(w->TXTName, Qt::Key_Escape);
        // Qt destroys an object released with deleteLater only when its DeferredDelete event is
        // handled. Sending those events here lets the window go before hasInstance is asked; w
        // must not be used after this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(WNDFTPUpload::hasInstance());
        closeWindow();
    }
}

// Browse and Upload over plain FTP ask before a password goes in the clear, as the mirror's pane does;
// "Cancel" dials nothing. Secure, or without a password, nothing is asked.
TEST_F(PublishWindowTest, PlainFtpAsksBeforeThePasswordGoesInTheClear)
{
    QTemporaryDir site;
    // Greets and gives a default answer to each command. That is enough, because the test only
    // counts connections and needs no login to succeed.
    testsupport::ScriptedFtpServer server({"220 Ready\r\n"}, [](const QByteArray &) { return testsupport::FtpAnswer(); });
    int browsed = 0;
    PublishOpeners::instance().browseRemoteFolder = [&](const PublishOpeners::RemoteFolderRequest &, std::shared_ptr<MessageReceiver>) {
        ++browsed;
    };
    // The responder reads this by reference, so each row of the table sets its own answer just
    // before the click.
    platform::Dialogs::Button answer = platform::Dialogs::Button::Cancel;
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &r) {
        // Records a box as message, action and cancel captions joined by bars. The expected text
        // below has the same form, and contains compares whole entries, so a changed caption fails
        // as well.
        boxes << r.message + u'|' + r.actionCaption + u'|' + r.cancelCaption;
        return platform::Dialogs::Response{answer, {}};
    });
    const QString asked = QStringLiteral("Log in without encryption?|Log In Anyway|Cancel");
    // The last two members are the expected results: asks is whether the question appears, and
    // dials whether the picker opens or the upload connects. A row that asks may dial only when
    // its answer is Action.
    struct Row {
        const char *what;
        bool upload;
        bool secure;
        const char *password;
        platform::Dialogs::Button answer;
        bool asks;
        bool dials;
    };
    const Row rows[] = {
        {"browse, cancelled", false, false, "pw", platform::Dialogs::Button::Cancel, true, false},
        {"browse, anyway", false, false, "pw", platform::Dialogs::Button::Action, true, true},
        {"browse, secure", false, true, "pw", platform::Dialogs::Button::Cancel, false, true},
        {"browse, no password", false, false, "", platform::Dialogs::Button::Cancel, false, true},
        {"upload, cancelled", true, false, "pw", platform::Dialogs::Button::Cancel, true, false},
        {"upload, anyway", true, false, "pw", platform::Dialogs::Button::Action, true, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        WNDFTPUpload *w = openWindow(platform::FolderItem(site.path()));
        retype(w->TXTServer, QStringLiteral("127.0.0.1:%1").arg(server.port()));
        retype(w->TXTName, QStringLiteral("ann"));
        retype(w->TXTPass, QString::fromUtf8(r.password));
        // A click toggles the box, so it is clicked only when its state differs from the one the
        // row needs.
        if (w->chkSecure->Value() != r.secure)
            click(w->chkSecure);
        // Cleared after the fields are filled, so that only boxes raised by the click below are
        // counted.
        boxes.clear();
        answer = r.answer;
        const int browsedBefore = browsed;
        const int connectionsBefore = server.connections();
        click(r.upload ? w->BTNUpload : w->BevelButton1);
        EXPECT_EQ(boxes.contains(asked), r.asks) << boxes.join(u'\n').toStdString();
        if (r.upload) {
            EXPECT_EQ(!w->BTNUpload->isEnabled(), r.dials) << "a run started";
            if (r.dials) {
                // The connection is made after the click has returned, so the test waits for it,
                // up to a limit. The picker needs no wait, because its opener is called directly
                // and the counter can be read at once.
                EXPECT_TRUE(testsupport::waitUntil([&] { return server.connections() > connectionsBefore; }, 10000));
            } else {
                EXPECT_EQ(server.connections(), connectionsBefore);
            }
        } else {
            EXPECT_EQ(browsed - browsedBefore, r.dials ? 1 : 0);
        }
        closeWindow();
    }
}

using testsupport::AbsentSecretStore;

// Server, login, folder and the secure box are settings: reopened in the same run and after a restart
// they are there, with or without a credential store. Only the password needs the store; without one the
// user hears, when the account is saved, that it cannot be remembered.
TEST_F(PublishWindowTest, AnAccountKeepsItsFieldsWithOrWithoutACredentialStore)
{
    for (const bool withStore : {true, false}) {
        SCOPED_TRACE(withStore ? "store" : "no store");
        // Each pass starts from fresh settings. Otherwise the account saved with the store would
        // still be listed in the pass without one, where exactly one row is expected.
        Preferences::Reset();
        Preferences::TestSetup();
        // Both branches must yield one pointer type. The cast turns the fixture's store into the
        // base type, and the absent store then converts to it.
        platform::SecretStore::Install(withStore ? std::static_pointer_cast<platform::SecretStore>(store)
                                                 : std::make_shared<AbsentSecretStore>());
        WNDFTPUpload *w = openWindow();
        clickAdd(w);
        QTest::keyClicks(w->LSTAccounts->ActiveCell(), QStringLiteral("Garden Blog"));
        QTest::keyClick(w->LSTAccounts->ActiveCell(), Qt::Key_Return);
        retype(w->TXTServer, QStringLiteral("garden.example:2121"));
        retype(w->TXTName, QStringLiteral("ann"));
        retype(w->TXTPass, QStringLiteral("bl0g"));
        retype(w->TXTDir, QStringLiteral("/www"));
        // The click also writes the folder typed just before it into the account, as the secure
        // box does for all the fields. Its new state is read back rather than assumed.
        click(w->chkSecure);
        const bool secure = w->chkSecure->Value();
        boxes.clear();
        closeWindow();
        EXPECT_EQ(boxes.filter(QStringLiteral("cannot be remembered")).size(), withStore ? 0 : 1) << boxes.join(u'\n').toStdString();

        // The reopening comes first, while the settings are still in memory. The second pass saves
        // them, clears the memory and loads them again, as a restart would. Without a store the
        // password is therefore "bl0g" in the first pass and empty in the second.
        for (const bool restart : {false, true}) {
            SCOPED_TRACE(restart ? "after a restart" : "reopened");
            if (restart) {
                ASSERT_TRUE(Preferences::Save());
                Preferences::Reset();
                ASSERT_TRUE(Preferences::Load());
            }
            w = openWindow();
            ASSERT_EQ(rowNames(w), QStringList{QStringLiteral("Garden Blog")});
            clickRow(w->LSTAccounts, 0);
            EXPECT_EQ(w->TXTServer->text(), QStringLiteral("garden.example:2121"));
            EXPECT_EQ(w->TXTName->text(), QStringLiteral("ann"));
            EXPECT_EQ(w->TXTDir->text(), QStringLiteral("/www"));
            EXPECT_EQ(w->chkSecure->Value(), secure);
            // Without a store the password lasts only as long as the run holds it.
            EXPECT_EQ(w->TXTPass->text(), withStore || !restart ? QStringLiteral("bl0g") : QString());
            closeWindow();
        }
    }
}

// Without a credential store each account whose password is lost is named once in the run, also when two
// accounts share a server, a user name and a password.
TEST_F(PublishWindowTest, EveryAccountWhosePasswordIsLostIsNamedOnce)
{
    platform::SecretStore::Install(std::make_shared<AbsentSecretStore>());
    WNDFTPUpload *w = openWindow();
    // The two accounts differ only in their names. A record of warnings kept by server, login or
    // password would take them for one account and leave "Staging Site" unmentioned.
    for (const QString &name : {QStringLiteral("Live Site"), QStringLiteral("Staging Site")}) {
        clickAdd(w);
        QTest::keyClicks(w->LSTAccounts->ActiveCell(), name);
        QTest::keyClick(w->LSTAccounts->ActiveCell(), Qt::Key_Return);
        retype(w->TXTServer, QStringLiteral("ftp.shared.example"));
        retype(w->TXTName, QStringLiteral("sam"));
        retype(w->TXTPass, QStringLiteral("s4me"));
        // Moves the focus off the password field, so the password is in this account before the
        // next row is added or the window closes.
        w->TXTDir->setFocus();
    }
    boxes.clear();
    closeWindow();
    EXPECT_EQ(boxes.filter(QStringLiteral("\"Live Site\" cannot be remembered")).size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(boxes.filter(QStringLiteral("\"Staging Site\" cannot be remembered")).size(), 1) << boxes.join(u'\n').toStdString();

    // Saved again in the same run: nothing new to tell.
    boxes.clear();
    // Opens and closes without an edit. The accounts are saved again and the store is still
    // absent, so only the memory of the earlier warnings keeps the boxes away.
    openWindow();
    closeWindow();
    EXPECT_TRUE(boxes.filter(QStringLiteral("cannot be remembered")).isEmpty()) << boxes.join(u'\n').toStdString();
}

// The status line shows its longest messages whole, in the window: a site folder replaced since the project
// was opened (it ends "Open the project again ..."), a refused store naming its folder, a remote path longer
// than a line, a stop that left a temporary file. A text longer still is elided, and the tool tip has it.
TEST_F(PublishWindowTest, TheStatusLineShowsItsMessagesWhole)
{
    WNDFTPUpload *w = openWindow();
    // The cast reaches the calls that tell how the text was drawn. It gives null if the label is
    // of another type, and the test then ends at the next line.
    const auto *status = qobject_cast<StatusLabel *>(w->TXTResponse);
    ASSERT_TRUE(status);
    const QString folder = QStringLiteral("/home/jordan/Documents/Web Sites/Blue Widgets Shop (spring catalogue)/site");
    const QString texts[] = {
        platform::siteFolderReplacedText(folder),
        QStringLiteral("Publishing stopped: The server refused to store \"blue-widget-deluxe.html\" in the folder "
                       "/home/jordan/public_html/products/spring: 550 Permission denied."),
        QStringLiteral("File uploaded: /public_html/products/2024/spring-catalogue/blue-widget-deluxe-with-extra-long-name.html"),
        QStringLiteral("Publishing stopped: 1,172 of 1,173 files were sent (300 left out as up to date). A temporary file stays "
                       "on the server until the next publish to this account deletes it."),
        // The longest ends of a session that failed under the run.
        QStringLiteral("Publishing stopped: The server closed the session while putting the uploaded copy of \"blue-widget-deluxe.html\" "
                       "in place in the folder /home/jordan/public_html/products/spring: 421 Timeout. 1,172 of 1,173 files were sent. A "
                       "temporary file stays on the server until the next publish to this account deletes it."),
        QStringLiteral("Publishing stopped: The server refused to open the folder /home/jordan/public_html/products/spring: 550 Failed to "
                       "change directory. The folder may not exist, or this account may not open it. Check the Directory Path. 0 of "
                       "1,173 files were sent."),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        w->ShowStatus(text);
        EXPECT_TRUE(status->ShowsAll());
        // The text may be drawn smaller to fit, but not below this size, so a message cannot pass
        // by becoming too small to read.
        EXPECT_GE(status->DrawnPixels(), StatusLabel::kSmallestPixels);
        EXPECT_TRUE(status->toolTip().isEmpty());
        // The label also has to end inside the window; a text that is whole but runs past the
        // lower edge would be cut off.
        EXPECT_LE(status->geometry().bottom(), w->height());
        EXPECT_EQ(w->TXTResponse->Text(), text);
    }
    // 16 characters of prefix and 40 times 20 letters make 816, and the letters have no space at
    // which a line could break. This is the one text here that has to be elided, and so the one
    // with a tool tip.
    const QString endless = QStringLiteral("Protocol Error: ") + QString(40, u'x').repeated(20);
    w->ShowStatus(endless);
    EXPECT_FALSE(status->ShowsAll());
    EXPECT_EQ(status->toolTip(), endless);
}
