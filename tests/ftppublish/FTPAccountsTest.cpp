/*
 * Checks how FTP accounts are written to XML, read back and merged into the preferences, and where
 * their passwords are kept. Text fields go into the XML as Base64 of their UTF-8 and come back by
 * child position, while the password goes to the secret store under server and login. The fixture
 * installs a fresh in-memory store, and the tests hold that same object, so they can plant
 * secrets, make a write fail and look at what was kept. Tests of saving load the preferences
 * first, take copies with LoadCopy, and hand SaveEdits the list before and after the edit.
 */
#include <ftp/publish/FTPAccounts.h>

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/TransportManager.h>

#include <platform/Dialogs.h>
#include <platform/SecretStore.h>

#include <tests/support/TempHome.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

namespace {

// Owns the parsed tree, so a node from root() is valid only while this object lives.
// XML_PARSE_NOBLANKS drops whitespace-only text nodes, which would otherwise count as children and
// shift a reader that goes by position. Text that does not parse gives a null document, and
// libxml2 then returns a null root and frees nothing.
struct XmlDoc {
    xmlDocPtr doc = nullptr;
    explicit XmlDoc(const QByteArray &text) { doc = xmlReadMemory(text.constData(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NOBLANKS); }
    ~XmlDoc() { xmlFreeDoc(doc); }
    const xmlNode *root() const { return xmlDocGetRootElement(doc); }
};

// Level and format are both 0, so libxml2 adds no indentation or line breaks, and the result can
// be compared byte for byte. The buffer owns its content, which is why the text is copied before
// the buffer is freed.
QByteArray dump(const XmlNodePtr &node)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, node->doc, node.get(), 0, 0);
    QByteArray text(reinterpret_cast<const char *>(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// Gives unbroken Base64, for example "QQ==" for "A". It can be searched for in a dump only when
// the value is short enough that the writer does not split it.
QByteArray b64(const QString &text)
{
    return text.toUtf8().toBase64();
}

class FTPAccountsTest : public ::testing::Test
{
protected:
    // Runs before each test, so no secret carries over from one to the next, and registering the
    // decoders again must do no harm.
    void SetUp() override
    {
        store = std::make_shared<platform::MemorySecretStore>();
        platform::SecretStore::Install(store);
        FTPAccounts::RegisterDecoders();
    }
    void TearDown() override { platform::SecretStore::Install(nullptr); }

    // The parsed document is freed on return, so the item read must hold its own strings rather
    // than point into the tree. The password is not carried over, since writing leaves it out.
    FTPAccountItem roundTrip(const FTPAccountItem &item)
    {
        const QByteArray text = dump(item.AsXMLElement());
        XmlDoc doc(text);
        FTPAccountItem back;
        back.Constructor(doc.root());
        return back;
    }

    std::shared_ptr<platform::MemorySecretStore> store;
};

} // namespace

TEST_F(FTPAccountsTest, EmptyListAndEmptyFields)
{
    FTPAccounts empty;
    EXPECT_EQ(dump(empty.AsXMLElement()), QByteArray("<Accounts/>"));
    XmlDoc doc("<Accounts/>");
    FTPAccounts back;
    back.Constructor(doc.root());
    EXPECT_EQ(back.Count(), 0);
    // An index outside the list gives null, both just past the end and below zero.
    EXPECT_EQ(back.Item(0), nullptr);
    EXPECT_EQ(back.Item(-1), nullptr);

    FTPAccountItem blank;
    // The exact text pins the order of the children as well as their names, because the reader
    // depends on that order. An empty string becomes an empty element, but a false flag is still
    // written as 0.
    EXPECT_EQ(dump(blank.AsXMLElement()),
              QByteArray("<AccountItem><directory/><login/><name/><pass/><secure>0</secure><server/></AccountItem>"));
    const FTPAccountItem read = roundTrip(blank);
    EXPECT_TRUE(read.Name.isEmpty() && read.server.isEmpty() && read.login.isEmpty() && read.directory.isEmpty());
    EXPECT_FALSE(read.secure);
}

TEST_F(FTPAccountsTest, LongAndNonAsciiValuesRoundTripAndPasswordStaysOut)
{
    FTPAccountItem item;
    item.Name = QStringLiteral("Übersicht — サイト %1").arg(QString(40, u'x'));
    // These are 63 bytes in UTF-8. A 76-character Base64 line holds 57 bytes, so the 84 characters
    // needed here do not fit on one.
    item.login = QStringLiteral("ünïcødé-login-that-is-longer-than-fifty-seven-bytes-of-utf8");
    item.directory = QStringLiteral("/öffentlich/網站/") + QString(60, u'd');
    item.server = QStringLiteral("ftp.example.org");
    item.secure = true;
    item.password = QStringLiteral("secret");
    const QByteArray xml = dump(item.AsXMLElement());
    // dump adds no formatting, so a newline can only come from inside a value.
    EXPECT_TRUE(xml.contains('\n')) << "Base64 broken into lines";
    // Six bytes encode to eight characters, too few to be split, so a password in the file could
    // not escape this search.
    EXPECT_FALSE(xml.contains(b64(QStringLiteral("secret"))));
    // The empty element still has to be there: it holds the fourth place, and without it secure
    // and server would each be read one place early.
    EXPECT_TRUE(xml.contains("<pass/>"));
    ASSERT_TRUE(store->Write(item.server, item.login, item.password).ok());
    FTPAccountItem back = roundTrip(item);
    EXPECT_TRUE(back.password.isEmpty()) << "not read from the file";
    // The lookup uses the server and login just decoded, so it finds the secret only if both
    // survived the round trip exactly, non-ASCII letters included.
    back.FetchPassword(*store);
    EXPECT_EQ(back.Name, item.Name);
    EXPECT_EQ(back.login, item.login);
    EXPECT_EQ(back.directory, item.directory);
    EXPECT_EQ(back.server, item.server);
    EXPECT_TRUE(back.secure);
    EXPECT_EQ(back.password, QStringLiteral("secret")) << "fetched from the store";
}

TEST_F(FTPAccountsTest, ChildrenAreReadByPosition)
{
    // The strings are listed in reading order: first child, second, third and sixth. The fourth is
    // the password and the fifth the flag.
    struct Case {
        const char *what;
        QByteArray xml;
        QString directory, login, name, server;
        bool secure;
    };
    const QByteArray a = b64(QStringLiteral("A")), b = b64(QStringLiteral("B")), c = b64(QStringLiteral("C")), s = b64(QStringLiteral("S"));
    // In the first case the tag names disagree with the places: "A" sits in an element called
    // server but comes first, so it becomes the directory, and "S" comes sixth and becomes the
    // server. Children that are missing leave their fields empty and the flag false. Of the flag
    // texts tried, only "1" means true.
    const Case cases[] = {
        {"reordered", "<AccountItem><server>" + a + "</server><name>" + b + "</name><login>" + c + "</login><pass/><secure>1</secure><directory>" + s
                          + "</directory></AccountItem>",
         QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("S"), true},
        {"three children", "<AccountItem><directory>" + a + "</directory><login>" + b + "</login><name>" + c + "</name></AccountItem>",
         QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QString(), false},
        {"secure true", "<AccountItem><directory/><login/><name/><pass/><secure>true</secure><server/></AccountItem>", {}, {}, {}, {}, false},
        {"secure 2", "<AccountItem><directory/><login/><name/><pass/><secure>2</secure><server/></AccountItem>", {}, {}, {}, {}, false},
        {"secure 1", "<AccountItem><directory/><login/><name/><pass/><secure>1</secure><server/></AccountItem>", {}, {}, {}, {}, true},
    };
    // Stored under an empty server name, the key that the three-child account will have.
    ASSERT_TRUE(store->Write(QString(), QStringLiteral("B"), QStringLiteral("from-store")).ok());
    for (const Case &cs : cases) {
        XmlDoc doc(cs.xml);
        FTPAccountItem item;
        item.Constructor(doc.root());
        EXPECT_EQ(item.directory, cs.directory) << cs.what;
        EXPECT_EQ(item.login, cs.login) << cs.what;
        EXPECT_EQ(item.Name, cs.name) << cs.what;
        EXPECT_EQ(item.server, cs.server) << cs.what;
        EXPECT_EQ(item.secure, cs.secure) << cs.what;
    }
    XmlDoc three(cases[1].xml);
    FTPAccountItem item;
    item.Constructor(three.root());
    // With no fourth child there is no password from the file, and the empty server does not stop
    // the lookup under login "B".
    item.FetchPassword(*store);
    EXPECT_EQ(item.password, QStringLiteral("from-store"));
}

TEST_F(FTPAccountsTest, LegacyPasswordLeavesTheFileOnlyAfterTheStoreConfirms)
{
    TempHome home;
    Preferences::Load();
    // An account as older files hold it, with the password itself encoded in the fourth child.
    const QByteArray xml = "<Accounts><AccountItem><directory/><login>" + b64(QStringLiteral("user")) + "</login><name>" + b64(QStringLiteral("Site"))
                           + "</name><pass>" + b64(QStringLiteral("old-pass")) + "</pass><secure>0</secure><server>" + b64(QStringLiteral("host"))
                           + "</server></AccountItem></Accounts>";
    XmlDoc doc(xml);
    auto accounts = std::make_shared<FTPAccounts>();
    accounts->Constructor(doc.root());
    ASSERT_EQ(accounts->Count(), 1);
    EXPECT_EQ(accounts->Item(0)->password, QStringLiteral("old-pass"));
    Preferences::setObjectValue(QString::fromLatin1(PreferenceKeys::kFTPAccounts), accounts);

    QStringList told;
    // The answer is given at once, and each message is kept with its explanation so that the
    // reason shown can be checked.
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &r) {
        told << r.message + u'|' + r.explanation;
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
    });
    // The store refuses: the password stays in the file's "pass", and the user is told why.
    auto copy = FTPAccounts::LoadCopy();
    // Only one write is refused, so the later save succeeds without resetting the store.
    store->FailNext(QStringLiteral("the keyring is locked"));
    // Both lists are the same, so moving the password does not depend on an edit. The save also
    // succeeds although the store refused.
    ASSERT_TRUE(FTPAccounts::SaveEdits(copy->AccountItems, copy->AccountItems));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("the keyring is locked")));
    auto stored = std::dynamic_pointer_cast<FTPAccounts>(Preferences::ObjectValue(QString::fromLatin1(PreferenceKeys::kFTPAccounts)));
    ASSERT_TRUE(stored);
    // At this point the file holds the only copy of the password, so emptying it here would lose
    // it.
    EXPECT_TRUE(dump(stored->AsXMLElement()).contains(b64(QStringLiteral("old-pass"))));
    EXPECT_FALSE(store->Contains(QStringLiteral("host"), QStringLiteral("user")));

    // Next save, the store takes it: "pass" is written empty.
    copy = FTPAccounts::LoadCopy();
    ASSERT_TRUE(FTPAccounts::SaveEdits(copy->AccountItems, copy->AccountItems));
    stored = std::dynamic_pointer_cast<FTPAccounts>(Preferences::ObjectValue(QString::fromLatin1(PreferenceKeys::kFTPAccounts)));
    EXPECT_FALSE(dump(stored->AsXMLElement()).contains(b64(QStringLiteral("old-pass"))));
    EXPECT_EQ(store->Read(QStringLiteral("host"), QStringLiteral("user")).secret, QStringLiteral("old-pass"));
    // The responder refers to the local list of messages, so it is removed before that list goes
    // away.
    platform::Dialogs::setTestResponder({});
}

TEST_F(FTPAccountsTest, AListAppliesOnlyItsOwnChangesAndRemovesUnsharedSecrets)
{
    TempHome home;
    Preferences::Load();
    platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) { return platform::Dialogs::Response{}; });
    // The password is made from the name, as in "One-pw". Two and Three have the same server and
    // login, so they share one key in the store.
    auto make = [](const QString &name, const QString &server, const QString &login) {
        auto item = std::make_shared<FTPAccountItem>();
        item->Name = name;
        item->server = server;
        item->login = login;
        item->password = name + QStringLiteral("-pw");
        return item;
    };
    // With an empty list before, every account counts as added.
    ASSERT_TRUE(FTPAccounts::SaveEdits({}, {make(QStringLiteral("One"), QStringLiteral("h1"), QStringLiteral("u")),
                                            make(QStringLiteral("Two"), QStringLiteral("h2"), QStringLiteral("u")),
                                            make(QStringLiteral("Three"), QStringLiteral("h2"), QStringLiteral("u"))}));
    // Two lists open at once.
    auto first = FTPAccounts::LoadCopy();
    auto second = FTPAccounts::LoadCopy();
    // The first adds an account; the second removes "One" and "Two" and renames "Three".
    QList<FTPAccountItemPtr> firstEdited = first->AccountItems;
    firstEdited.append(make(QStringLiteral("Four"), QStringLiteral("h4"), QStringLiteral("u")));
    // Saved after the second copy was taken, so that copy knows nothing of Four.
    ASSERT_TRUE(FTPAccounts::SaveEdits(first->AccountItems, firstEdited));
    QList<FTPAccountItemPtr> secondEdited{second->AccountItems[2]};
    // The entry is shared with the second copy's own list, so both lists given to SaveEdits carry
    // the new name. The rename must still reach the preferences, so comparing names between those
    // two lists would not find it.
    secondEdited[0]->Name = QStringLiteral("Three renamed");
    ASSERT_TRUE(FTPAccounts::SaveEdits(second->AccountItems, secondEdited));

    const auto stored = FTPAccounts::LoadCopy();
    QStringList names;
    for (const auto &item : stored->AccountItems)
        names << item->Name;
    // The stored list was One, Two, Three, Four. The second save takes out the two it removed and
    // renames Three, but keeps Four, which it had not seen and so had not deleted.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Three renamed"), QStringLiteral("Four")}));
    EXPECT_FALSE(store->Contains(QStringLiteral("h1"), QStringLiteral("u"))) << "One's secret is deleted";
    EXPECT_TRUE(store->Contains(QStringLiteral("h2"), QStringLiteral("u"))) << "Three still uses h2/u";
    platform::Dialogs::setTestResponder({});
}
