#include "ActionDialogue.h"

#include <ftp/FTPQueue.h>
#include <ftp/TransferActions.h>
#include <ftp/FTPTransfer.h>

#include <gtest/gtest.h>

namespace {

// An action that ends at once, failed or not; the queue only looks at its name and outcome.
class Fake : public FTPAction
{
public:
    Fake(const QString &name, bool fail) { SetName(name); if (fail) Fail(FTPResponse(550, name, false)); }
};

// Records what the queue raises and lets a test react.
class Recorder : public FTPQueue
{
public:
    QStringList log;
    std::function<void(const QString &)> onError;
    std::function<void(FTPObject *)> onDone;

protected:
    void OperationCompleted(FTPObject *o) override
    {
        if (auto *a = dynamic_cast<FTPAction *>(o))
            log << QStringLiteral("done ") + a->Name();
        if (onDone)
            onDone(o);
    }
    void ProtocolError(const FTPResponse &r) override
    {
        log << QStringLiteral("error ") + r.Message();
        if (onError)
            onError(r.Message());
    }
};

// Runs the queue as a control connection does and lists the actions in the order they ran.
QStringList drive(FTPQueue &queue)
{
    FTPStatus status;
    QStringList ran;
    std::shared_ptr<FTPAction> next = queue.GetAction(status);
    while (next) {
        ran << next->Name();
        std::shared_ptr<FTPAction> after;
        if (!queue.ProcessAction(status, next, after))
            break;
        next = after;
    }
    return ran;
}

TEST(FTPQueueTest, TheNextItemIsTakenBeforeTheFinishedOneIsHandled)
{
    Recorder q;
    q.Perform(std::make_shared<Fake>(QStringLiteral("A"), false));
    q.Perform(std::make_shared<Fake>(QStringLiteral("B"), false));
    q.onDone = [&](FTPObject *o) {
        auto *a = dynamic_cast<FTPAction *>(o);
        if (a && a->Name() == QStringLiteral("A"))
            q.Perform(std::make_shared<Fake>(QStringLiteral("C"), false));
        if (a && a->Name() == QStringLiteral("C"))
            q.Perform(std::make_shared<Fake>(QStringLiteral("D"), false)); // the last item's handler keeps it going
    };
    EXPECT_EQ(drive(q), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(q.log, (QStringList{"done A", "done B", "done C", "done D"}));
}

TEST(FTPQueueTest, ClearFromAnErrorStopsWhatWaitsButNotWhatWasTaken)
{
    Recorder q;
    q.Perform(std::make_shared<Fake>(QStringLiteral("X"), true));
    q.Perform(std::make_shared<Fake>(QStringLiteral("Y"), false));
    q.Perform(std::make_shared<Fake>(QStringLiteral("Z"), false));
    q.onError = [&](const QString &) { q.Clear(); };
    EXPECT_EQ(drive(q), (QStringList{"X", "Y"}));
    EXPECT_EQ(q.log, (QStringList{"error X", "done Y"}));

    Recorder plain;
    plain.Perform(std::make_shared<Fake>(QStringLiteral("X"), true));
    plain.Perform(std::make_shared<Fake>(QStringLiteral("Y"), false));
    EXPECT_EQ(drive(plain), (QStringList{"X", "Y"})) << "a plain queue goes on";
    EXPECT_TRUE(plain.HasErrors());
}

TEST(FTPQueueTest, ANestedQueueReportsItsFailuresToBothAndEndsAsAQueue)
{
    Recorder outer;
    auto inner = std::make_shared<Recorder>();
    inner->Perform(std::make_shared<Fake>(QStringLiteral("I1"), true));
    inner->Perform(std::make_shared<Fake>(QStringLiteral("I2"), false));
    outer.Perform(std::static_pointer_cast<FTPSequence>(inner));
    outer.Perform(std::make_shared<Fake>(QStringLiteral("O"), false));
    EXPECT_EQ(drive(outer), (QStringList{"I1", "I2", "O"}));
    EXPECT_EQ(inner->log, (QStringList{"error I1", "done I2"}));
    EXPECT_EQ(outer.log.first(), QStringLiteral("error I1"));
    EXPECT_EQ(outer.log.last(), QStringLiteral("done O"));
    EXPECT_EQ(outer.Errors().size(), 1);
}

TEST(TransferActionsTest, RepliesInCommandsOut)
{
    struct Row {
        std::function<std::shared_ptr<FTPAction>()> make;
        QList<const char *> replies;
        QStringList sent;
        bool failed;
    };
    const QString file = QStringLiteral("/nonexistent-dir/x.bin");
    const Row rows[] = {
        // A file elsewhere: CWD there, RETR, CWD back (into memory).
        {[] { return std::make_shared<DownloadAction>(QStringLiteral("/www/a.bin"), QString(), false, false, false, 0); },
         {"250 OK", "226 Done", "250 OK"}, {"CWD /www", "RETR a.bin", "CWD /home"}, false},
        // Resumed past 4 GiB: REST with the 64-bit offset.
        {[] { return std::make_shared<DownloadAction>(QStringLiteral("a.bin"), QString(), false, false, true, 4294967306LL); },
         {"350 Restarting", "226 Done"}, {"REST 4294967306", "RETR a.bin"}, false},
        // A refused REST fails; a text resume restarts from 0 (no REST).
        {[] { return std::make_shared<DownloadAction>(QStringLiteral("/www/a.bin"), QString(), false, false, true, 10); },
         {"250 OK", "502 No", "250 OK"}, {"CWD /www", "REST 10", "CWD /home"}, true},
        {[] { return std::make_shared<DownloadAction>(QStringLiteral("a.html"), QString(), false, false, true, 10); },
         {"226 Done"}, {"RETR a.html"}, false},
        // APPE refused: SIZE, REST, STOR from the server's length.
        {[] { return std::make_shared<UploadAction>(QStringLiteral("a.bin"), QString(), QByteArray(10000, 'x'), false, false, true); },
         {"502 No APPE", "213 4000", "350 OK", "226 Done"}, {"APPE a.bin", "SIZE a.bin", "REST 4000", "STOR a.bin"}, false},
        // A refused CWD: the whole path, and no way back.
        {[] { return std::make_shared<UploadAction>(QStringLiteral("/www/ a.bin"), QString(), QByteArray("x"), false, false, false); },
         {"550 No", "226 Done"}, {"CWD /www", "STOR /www/ a.bin"}, false},
        {[] { return std::make_shared<UploadAction>(QStringLiteral("/www/ a.bin"), QString(), QByteArray("x"), false, false, false); },
         {"250 OK", "226 Done", "250 OK"}, {"CWD /www", "STOR _a.bin", "CWD /home"}, false},
        // A target that cannot be written: nothing is sent.
        {[file] { return std::make_shared<DownloadAction>(QStringLiteral("x.bin"), file, false, false, false, 0); },
         {}, {}, true},
    };
    for (const Row &r : rows) {
        FTPStatus status;
        status.SetCurrentDirectory(QStringLiteral("/home"));
        auto action = r.make();
        // The connection's own PWD after a CWD sets the directory; the dialogue plays it.
        QStringList sent;
        QString message;
        FTPCommandPtr c = action->GetCommand(status, message);
        if (c)
            sent << c->LogText();
        for (const char *reply : r.replies) {
            if (c && c->Command() == QStringLiteral("CWD") && QByteArray(reply).startsWith("250"))
                status.SetCurrentDirectory(c->Parameter());
            FTPResponse response{QString::fromUtf8(reply)};
            FTPCommandPtr next;
            if (!action->ProcessResponse(status, response, next, message) || !next)
                break;
            c = next;
            sent << c->LogText();
        }
        EXPECT_EQ(sent, r.sent) << r.sent.join(u',').toStdString();
        EXPECT_EQ(action->Failed(), r.failed) << r.sent.join(u',').toStdString();
    }
}

} // namespace
