/*
 * Checks the order of commands in a login by feeding LoginAction scripted replies, from the
 * server's greeting to the answer to PWD. The run helper wraps runAction for the whole dialogues;
 * the REIN test steps through GetCommand and ProcessResponse by hand to see the status change
 * between them, and the last test calls the feature parser directly. The FTPStatus passed in is
 * shared state: its logged-in flag chooses the first step and is updated as the login proceeds.
 */
#include <ftp/FTPStatus.h>
#include <ftp/LoginAction.h>

#include "ActionDialogue.h"

#include <gtest/gtest.h>

namespace {

using Dialogue = ActionDialogue;

// Adds one check to runAction: no scripted reply may come after the action has ended. A login that
// gives up too early is caught here even if the commands it sent look right.
Dialogue run(FTPAction &action, FTPStatus &status, const QList<const char *> &replies)
{
    const Dialogue d = runAction(action, status, replies);
    EXPECT_EQ(d.repliesAfterEnd, 0);
    return d;
}

TEST(LoginActionTest, CommandOrders)
{
    struct Row {
        bool secure;
        QList<const char *> replies;
        QStringList sent;
        bool failed;
    };
    // The first reply answers the connection itself, so a row has one more reply than commands:
    // the first row has five replies for four commands. A refused FEAT, OPTS or PWD does not fail
    // the login, but a refused AUTH, PROT, USER or PASS does, and so does a greeting of 421 or
    // 554.
    const Row rows[] = {
        {false, {"220 Hi", "331 Pass", "230 OK", "500 Unknown", "257 \"/home\""}, {"USER bob", "PASS ****", "FEAT", "PWD"}, false},
        {false, {"220 Hi", "230 No password needed", "502 No", "257 \"/\""}, {"USER bob", "FEAT", "PWD"}, false},
        {true, {"220 Hi", "234 Go", "200 OK", "200 OK", "331 Pass", "230 OK", "500 Unknown", "257 \"/\""},
         {"AUTH TLS", "PBSZ 0", "PROT P", "USER bob", "PASS ****", "FEAT", "PWD"}, false},
        // UTF-8 asked for when offered; refused, the login goes on all the same.
        {false, {"220 Hi", "331 Pass", "230 OK", "211 Features:\r MDTM\r UTF8\rEnd", "200 Always in UTF8 mode.", "257 \"/\""},
         {"USER bob", "PASS ****", "FEAT", "OPTS UTF8 ON", "PWD"}, false},
        {false, {"220 Hi", "331 Pass", "230 OK", "211 Features:\r UTF8\rEnd", "501 Option not understood.", "257 \"/\""},
         {"USER bob", "PASS ****", "FEAT", "OPTS UTF8 ON", "PWD"}, false},
        {false, {"220 Hi", "331 Pass", "230 OK", "211 Features:\r LANG EN;UTF8\rEnd", "257 \"/\""},
         {"USER bob", "PASS ****", "FEAT", "PWD"}, false},
        {true, {"220 Hi", "500 No TLS"}, {"AUTH TLS"}, true},
        {true, {"220 Hi", "234 Go", "200 OK", "536 Clear only"}, {"AUTH TLS", "PBSZ 0", "PROT P"}, true},
        {false, {"220 Hi", "331 Pass", "530 Wrong"}, {"USER bob", "PASS ****"}, true},
        {false, {"220 Hi", "530 Unknown"}, {"USER bob"}, true},
        {false, {"421 Too many users"}, {}, true},
        {false, {"554 Go away"}, {}, true},
        {false, {"220 Hi", "331 Pass", "230 OK", "500 Unknown", "550 No PWD here"}, {"USER bob", "PASS ****", "FEAT", "PWD"}, false},
    };
    for (const Row &r : rows) {
        LoginAction action(QStringLiteral("bob"), QStringLiteral("s3cret"), r.secure);
        FTPStatus status;
        const Dialogue d = run(action, status, r.replies);
        SCOPED_TRACE(r.sent.join(u',').toStdString());
        EXPECT_EQ(d.sent, r.sent);
        EXPECT_TRUE(d.ended);
        EXPECT_EQ(action.Failed(), r.failed);
        EXPECT_EQ(status.LoggedIn(), !r.failed);
        // The last reply is kept on success too: the row ending in "550 No PWD here" logs in, yet
        // its last code is 550.
        EXPECT_EQ(action.LastResponse().Code(), QString::fromUtf8(r.replies.last()).left(3).toInt());
        EXPECT_EQ(action.Name(), QStringLiteral("LOGIN"));
    }
}

TEST(LoginActionTest, ALoggedInConnectionIsReinitialisedFirst)
{
    LoginAction action(QStringLiteral("bob"), QStringLiteral("pw"), false);
    FTPStatus status;
    status.SetLoggedIn(true);
    QString message;
    const FTPCommandPtr first = action.GetCommand(status, message);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Text(), QStringLiteral("REIN"));
    EXPECT_EQ(message, QStringLiteral("Initializing session"));
    // The flag falls as soon as REIN is handed out, before the server has answered. The 220 that
    // follows then plays the part of a greeting and leads to USER.
    EXPECT_FALSE(status.LoggedIn());
    FTPCommandPtr next;
    EXPECT_TRUE(action.ProcessResponse(status, FTPResponse(QStringLiteral("220 Ready")), next, message));
    EXPECT_EQ(next->Text(), QStringLiteral("USER bob"));
}

TEST(LoginActionTest, APasswordWithALineBreakIsNeverSent)
{
    LoginAction action(QStringLiteral("bob"), QStringLiteral("pw\r\nDELE index.html"), false);
    FTPStatus status;
    // Both replies are used up: the name is accepted, and the login fails where PASS would come
    // next. Sent as it is, the line break would end the PASS line and make the rest a command of
    // its own.
    const Dialogue d = run(action, status, {"220 Hi", "331 Pass"});
    EXPECT_EQ(d.sent, QStringList{QStringLiteral("USER bob")});
    EXPECT_TRUE(action.Failed());
    EXPECT_FALSE(action.LastResponse().Message().contains(QStringLiteral("DELE"))) << "the password is not shown";
}

TEST(LoginActionTest, TheUTF8FeatureIsALineOfItsOwn)
{
    // Feature lines are separated by CR here. UTF8 counts in either letter case and with a
    // parameter after it, but not as part of another feature's value ("LANG EN;UTF8"), as the
    // start of a longer word ("UTF8name"), or in the opening text before the first feature line.
    const struct {
        const char *features;
        bool offered;
    } rows[] = {
        {"Features:\r EPRT\r UTF8\r SIZE\rEnd", true},
        {"Extensions supported:\r utf8\rEND", true},
        {"Features:\r UTF8 ON\rEnd", true},
        {"Features:\r LANG EN;UTF8\r MLST size*;UTF8name\rEnd", false},
        {"UTF8 is not supported", false},
        {"", false},
    };
    for (const auto &r : rows)
        EXPECT_EQ(LoginAction::OffersUTF8(QString::fromUtf8(r.features)), r.offered) << r.features;
}

} // namespace
