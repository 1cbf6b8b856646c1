/*
 * Runs the short file management actions (change directory, delete, rename, permissions, raw
 * command and others) against scripted replies and compares what they send, report and return. One
 * table covers the actions whose outcome is just success or failure; making a directory has its
 * own test, because its result is a path worked out from the server's reply and the current
 * directory. Each case starts with a fresh action and a fresh FTPStatus, so nothing carries over
 * between cases.
 */
#include <ftp/ManagementActions.h>

#include "ActionDialogue.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Row {
    // A factory rather than a finished action, because an action keeps the state of its dialogue
    // and the rows need different classes behind the one FTPAction pointer.
    std::function<std::shared_ptr<FTPAction>()> make;
    QList<const char *> replies;
    QStringList sent;
    QStringList messages;
    bool failed;
    const char *name;
    const char *task;
};

TEST(ManagementActionsTest, CommandsOutRepliesIn)
{
    // The accepted codes differ by command. CDUP succeeds with 200 as well as 250, while DELE
    // answered with 200 counts as failed although it is a 2xx code. RNTO goes out only after a 350
    // to RNFR, so a 550 there ends the rename with one command sent. A raw command does not fail
    // even on a 500, since its reply is the outcome the user asked for. An empty task text gives
    // the default "Sending Raw Command", and a password is masked in the message as well as in the
    // sent text.
    const Row rows[] = {
        {[] { return std::make_shared<DirectoryAction>(QString()); }, {"250 OK"}, {"CWD /"}, {"Switching"}, false, "DIRECTORY", "Changing Directories"},
        {[] { return std::make_shared<DirectoryAction>(QStringLiteral("/www/site/")); }, {"550 No"}, {"CWD /www/site/"},
         {"Switching to \"site\""}, true, "DIRECTORY", "Changing Directories"},
        {[] { return std::make_shared<ParentAction>(); }, {"200 OK"}, {"CDUP"}, {"Switching to Parent Directory"}, false, "PARENT", "Changing Directories"},
        {[] { return std::make_shared<ParentAction>(); }, {"250 OK"}, {"CDUP"}, {"Switching to Parent Directory"}, false, "PARENT", "Changing Directories"},
        {[] { return std::make_shared<PathAction>(); }, {"257 \"/\""}, {"PWD"}, {"Requesting"}, false, "PATH", "Getting Directory"},
        {[] { return std::make_shared<PathAction>(); }, {"550 No"}, {"PWD"}, {"Requesting"}, true, "PATH", "Getting Directory"},
        {[] { return std::make_shared<DeleteAction>(QStringLiteral("/a/b.txt"), false); }, {"250 Gone"}, {"DELE /a/b.txt"},
         {"Deleting \"b.txt\""}, false, "DELETE", "Deleting File..."},
        {[] { return std::make_shared<DeleteAction>(QStringLiteral("/a/dir"), true); }, {"550 Not empty"}, {"RMD /a/dir"},
         {"Deleting \"dir\""}, true, "DELETE", "Deleting Directory..."},
        {[] { return std::make_shared<DeleteAction>(QStringLiteral("/a/b"), false); }, {"200 Odd"}, {"DELE /a/b"},
         {"Deleting \"b\""}, true, "DELETE", "Deleting File..."},
        {[] { return std::make_shared<RenameAction>(QStringLiteral("/a"), QStringLiteral("/b")); }, {"350 Ready", "250 Done"},
         {"RNFR /a", "RNTO /b"}, {"Renaming From \"/a\"", "Renaming To \"/b\""}, false, "RENAME", "Renaming Item..."},
        {[] { return std::make_shared<RenameAction>(QStringLiteral("/a"), QStringLiteral("/b")); }, {"550 No such file"},
         {"RNFR /a"}, {"Renaming From \"/a\""}, true, "RENAME", "Renaming Item..."},
        {[] { return std::make_shared<RenameAction>(QStringLiteral("/a"), QStringLiteral("/b")); }, {"350 Ready", "553 Bad name"},
         {"RNFR /a", "RNTO /b"}, {"Renaming From \"/a\"", "Renaming To \"/b\""}, true, "RENAME", "Renaming Item..."},
        {[] { return std::make_shared<PermissionsAction>(QStringLiteral("/www/a.cgi"), QStringLiteral("755")); }, {"200 OK"},
         {"SITE CHMOD 755 /www/a.cgi"}, {"Sending Command"}, false, "CHMOD", "Changing Permissions..."},
        {[] { return std::make_shared<PermissionsAction>(QStringLiteral("/www/a.cgi"), QStringLiteral("755")); }, {"500 No"},
         {"SITE CHMOD 755 /www/a.cgi"}, {"Sending Command"}, true, "CHMOD", "Changing Permissions..."},
        {[] { return std::make_shared<RawAction>(std::make_shared<FTPCommand>(QStringLiteral("FEAT"), false), QString(), QString()); },
         {"500 Unknown"}, {"FEAT"}, {"FEAT"}, false, "RAW", "Sending Raw Command"},
        {[] { return std::make_shared<RawAction>(std::make_shared<FTPCommand>(QStringLiteral("PASS"), QStringLiteral("x")),
                                                 QStringLiteral("Mine"), QString()); },
         {"230 OK"}, {"PASS ****"}, {"PASS ****"}, false, "RAW", "Mine"},
    };
    for (const Row &r : rows) {
        auto action = r.make();
        FTPStatus status;
        const ActionDialogue d = runAction(*action, status, r.replies);
        SCOPED_TRACE(r.sent.join(u',').toStdString());
        EXPECT_EQ(d.sent, r.sent);
        EXPECT_EQ(d.messages, r.messages);
        // Checked apart from the commands: an action that still waited for a reply would have sent
        // the right lines but not ended.
        EXPECT_TRUE(d.ended);
        EXPECT_EQ(d.repliesAfterEnd, 0);
        EXPECT_EQ(action->Failed(), r.failed);
        EXPECT_EQ(action->Name(), QString::fromUtf8(r.name));
        EXPECT_EQ(action->Task(), QString::fromUtf8(r.task));
    }
}

TEST(ManagementActionsTest, MadeDirectoryIsAbsolute)
{
    // The directory the session is in, the server's 257 reply, and the absolute path expected from
    // the two.
    struct Case { const char *current, *reply, *result; };
    // An absolute path in the quotes is taken as it stands, and a relative one is put under the
    // current directory, with no doubled slash at the root: "/" and "new" give "/new". A doubled
    // quote inside the quoted path stands for one quote, so "a ""q""" reads as a "q".
    const Case cases[] = {
        {"/www", "257 \"/www/new\" created", "/www/new"},
        {"/www", "257 \"new\" created", "/www/new"},
        {"/", "257 \"new\" created", "/new"},
        {"/www", "257 \"a \"\"q\"\"\" created", "/www/a \"q\""},
    };
    for (const Case &c : cases) {
        MakeAction action(QStringLiteral("new"));
        FTPStatus status;
        status.SetCurrentDirectory(QString::fromUtf8(c.current));
        const ActionDialogue d = runAction(action, status, {c.reply});
        EXPECT_EQ(d.sent, QStringList{QStringLiteral("MKD new")});
        EXPECT_EQ(d.messages, QStringList{QStringLiteral("Creating \"new\"")});
        EXPECT_FALSE(action.Failed());
        EXPECT_EQ(action.Result().toString(), QString::fromUtf8(c.result)) << c.reply;
    }
    // A refused MKD must leave no result, or a caller could go on with a directory that was not
    // made.
    MakeAction refused(QStringLiteral("new"));
    FTPStatus status;
    runAction(refused, status, {"550 Exists"});
    EXPECT_TRUE(refused.Failed());
    EXPECT_FALSE(refused.HasResult());
}

} // namespace
