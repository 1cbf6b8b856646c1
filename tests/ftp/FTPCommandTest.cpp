/*
 * Checks the text an FTPCommand puts on the wire and how FTPAction takes turns with the server.
 * ScriptedAction plays the action: a test fills in its commands, GetCommand fetches the first, and
 * each ProcessResponse passes in a reply and may hand out the next command. A false answer ends
 * the exchange, and Failed() tells whether it ended badly. The order matters, because a reply is
 * matched with the command handed out before it.
 */
#include <ftp/FTPAction.h>
#include <ftp/FTPCommand.h>
#include <ftp/FTPStatus.h>

#include <foundation/RuntimeExceptionPlus.h>

#include <gtest/gtest.h>

namespace {

TEST(FTPCommandTest, WireTextOfTheForms)
{
    const FTPCommand rest(QStringLiteral("REST"), 1024);
    EXPECT_EQ(rest.Text(), QStringLiteral("REST 1024"));
    EXPECT_TRUE(rest.HasParameter());
    EXPECT_EQ(rest.Numeric(), 1024);

    // Offsets past 4 GiB keep every digit.
    const FTPCommand far(QStringLiteral("REST"), qint64(4294967306));
    EXPECT_EQ(far.Text(), QStringLiteral("REST 4294967306"));
    EXPECT_EQ(far.Numeric(), qint64(4294967306));
    EXPECT_EQ(FTPCommand(QStringLiteral("REST"), 0).Text(), QStringLiteral("REST 0"));

    // A bool in second place is the internal flag, not a parameter, so nothing follows the verb. A
    // number there is a parameter, and even 0 is written out.
    const FTPCommand pasv(QStringLiteral("PASV"), true);
    EXPECT_EQ(pasv.Text(), QStringLiteral("PASV"));
    EXPECT_FALSE(pasv.HasParameter());
    EXPECT_TRUE(pasv.Internal());

    EXPECT_EQ(FTPCommand(QStringLiteral("SITE CHMOD"), QStringLiteral("644 /www/index.html")).Text(),
              QStringLiteral("SITE CHMOD 644 /www/index.html"));
    // An empty parameter adds no trailing blank.
    EXPECT_EQ(FTPCommand(QStringLiteral("CWD"), QString()).Text(), QStringLiteral("CWD"));
    EXPECT_TRUE(FTPCommand(QStringLiteral("TYPE"), QStringLiteral("I"), true).Internal());

    FTPCommand c;
    // The QVariant form keeps the same rule: a bool adds no parameter, while the double 12.0 is
    // written as "12".
    c.Create(QStringLiteral("X"), QVariant(true));
    EXPECT_FALSE(c.HasParameter());
    c.Create(QStringLiteral("X"), QVariant(12.0));
    EXPECT_EQ(c.Parameter(), QStringLiteral("12"));
}

// Blanks after the first belong to the parameter, so a file name with two blanks in a row
// survives. A leading blank gives an empty verb.
TEST(FTPCommandTest, ParseSplitsAtTheFirstBlank)
{
    struct Row { const char *line, *verb, *parameter; };
    const Row rows[] = {
        {"NOOP", "NOOP", ""},
        {"CWD my folder", "CWD", "my folder"},
        {"CWD a  b", "CWD", "a  b"},
        {" CWD x", "", "CWD x"},
    };
    for (const Row &r : rows) {
        // Starts with another verb and the flag set, to show that Parse replaces the text but not
        // the flag.
        FTPCommand c(QStringLiteral("OLD"), true);
        c.Parse(QString::fromUtf8(r.line));
        EXPECT_EQ(c.Command(), QString::fromUtf8(r.verb)) << r.line;
        EXPECT_EQ(c.Parameter(), QString::fromUtf8(r.parameter)) << r.line;
        EXPECT_TRUE(c.Internal()) << "Parse leaves the flag";
    }
}

TEST(FTPCommandTest, PasswordsAreMaskedAndLineBreaksAreUnsafe)
{
    EXPECT_EQ(FTPCommand(QStringLiteral("PASS"), QStringLiteral("secret")).LogText(), QStringLiteral("PASS ****"));
    EXPECT_EQ(FTPCommand(QStringLiteral("USER"), QStringLiteral("bob")).LogText(), QStringLiteral("USER bob"));
    EXPECT_TRUE(FTPCommand(QStringLiteral("CWD"), QStringLiteral("a b")).IsSafe());
    // CR or LF would end the line early, and the server would read "DELE x" as a command of its
    // own. One such character is enough to refuse the text.
    for (const QString &bad : {QStringLiteral("a\r\nDELE x"), QStringLiteral("a\nb"), QStringLiteral("a\rb"),
                               QString(u'a') + QChar(0) + u'b'})
        EXPECT_FALSE(FTPCommand(QStringLiteral("CWD"), bad).IsSafe());
}

// A scripted action: its first command and, per reply, the next command (or the end).
class ScriptedAction : public FTPAction
{
public:
    // The call from the constructor body reaches the Initialize below, because the object is
    // already a ScriptedAction by then. The member defaults are set before the body runs, so the
    // count of 1 is not overwritten.
    ScriptedAction() { InitializeOnce(); }
    FTPCommandPtr first;
    QString firstMessage;
    QList<FTPCommandPtr> nexts;   // nullptr: answer True without a command
    int failOnCode = 0;
    int initialized = 0;
    // Records which command the base class paired with each reply.
    QList<FTPCommandPtr> seenLast;

protected:
    void Initialize() override
    {
        ++initialized;
        SetName(QStringLiteral("RAW"));
    }
    FTPCommandPtr SendCommand(FTPStatus &, QString &message) override
    {
        message = firstMessage;
        return first;
    }
    bool GotResponse(FTPStatus &, const FTPCommandPtr &last, const FTPResponse &response, FTPCommandPtr &next,
                     QString &message) override
    {
        seenLast << last;
        // Comes before the queue is looked at, so a failing code ends the action even if commands
        // are left. Both false paths leave next and message untouched.
        if (response.Code() == failOnCode) {
            SetFailed(true);
            return false;
        }
        if (nexts.isEmpty())
            return false;
        next = nexts.takeFirst();
        message = QStringLiteral("step");
        return true;
    }
};

TEST(FTPActionTest, CommandsOutRepliesIn)
{
    ScriptedAction action;
    FTPStatus status;
    action.first = std::make_shared<FTPCommand>(QStringLiteral("CWD"), QStringLiteral("/www"));
    const auto second = std::make_shared<FTPCommand>(QStringLiteral("PWD"), false);
    action.nexts << second;
    action.failOnCode = 550;

    QString message = QStringLiteral("old");
    EXPECT_EQ(action.GetCommand(status, message), action.first);
    EXPECT_EQ(message, QString()) << "no message from the hook empties the caller's";
    EXPECT_EQ(action.initialized, 1);

    FTPCommandPtr next;
    EXPECT_TRUE(action.ProcessResponse(status, FTPResponse(QStringLiteral("250 OK")), next, message));
    EXPECT_EQ(next, second);
    EXPECT_EQ(message, QStringLiteral("step"));
    EXPECT_EQ(action.LastCommand(), second);
    EXPECT_EQ(action.seenLast.value(0), action.first);

    // Filled beforehand so that a false answer can be seen to leave the caller's command and text
    // alone.
    FTPCommandPtr untouched = action.first;
    message = QStringLiteral("kept");
    EXPECT_FALSE(action.ProcessResponse(status, FTPResponse(QStringLiteral("550 No")), untouched, message));
    EXPECT_TRUE(action.Failed());
    EXPECT_EQ(untouched, action.first);
    EXPECT_EQ(message, QStringLiteral("kept"));
    EXPECT_EQ(action.LastCommand(), second) << "a False answer keeps the step before";
    EXPECT_EQ(action.LastResponse().Code(), 550);
    EXPECT_EQ(action.initialized, 1);
    EXPECT_FALSE(action.HasResult());
}

TEST(FTPActionTest, AnUnsafeCommandIsNeverHandedOutAndFailsTheAction)
{
    // Empties the log first, so the search below sees just what this test caused.
    RuntimeExceptionPlus::ClearDebugLog();
    ScriptedAction action;
    FTPStatus status;
    action.first = std::make_shared<FTPCommand>(QStringLiteral("PASS"), QStringLiteral("pw\r\nDELE x"));
    QString message;
    EXPECT_EQ(action.GetCommand(status, message), nullptr);
    EXPECT_TRUE(action.Failed());
    // Refusing the command must not write the password to the log.
    EXPECT_FALSE(RuntimeExceptionPlus::GetDebugLog().contains(QStringLiteral("pw")));

    ScriptedAction later;
    later.first = std::make_shared<FTPCommand>(QStringLiteral("CWD"), QStringLiteral("/a"));
    // The check covers later steps too: the hook answers true, yet the caller gets false, no
    // command and a failed action.
    later.nexts << std::make_shared<FTPCommand>(QStringLiteral("RETR"), QString(u'a') + QChar(0) + u'b');
    later.GetCommand(status, message);
    FTPCommandPtr next;
    EXPECT_FALSE(later.ProcessResponse(status, FTPResponse(QStringLiteral("250 OK")), next, message));
    EXPECT_EQ(next, nullptr);
    EXPECT_TRUE(later.Failed());
}

TEST(FTPActionTest, WithoutHooksNothingIsSentAndTheFirstReplyEnds)
{
    // The default hooks supply no command and answer false. Ending that way is not a failure, and
    // the reply is still stored.
    class Bare : public FTPAction {} bare;
    FTPStatus status;
    QString message;
    EXPECT_EQ(bare.GetCommand(status, message), nullptr);
    FTPCommandPtr next;
    EXPECT_FALSE(bare.ProcessResponse(status, FTPResponse(QStringLiteral("200 OK")), next, message));
    EXPECT_FALSE(bare.Failed());
    EXPECT_EQ(bare.LastResponse().Code(), 200);
}

} // namespace
