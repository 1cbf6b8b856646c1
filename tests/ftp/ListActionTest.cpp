/*
 * Plays the client's side of LIST without a network: reply lines go in, and the commands, progress
 * messages and outcome that ListAction gives back are compared. The first test runs table rows
 * through runAction; the second calls GetCommand and ProcessResponse itself, since it has to
 * inspect the command object and put listing data into the final reply. In both, the current
 * directory must be set in the status before the action starts, because it bears on whether a CWD
 * goes out and on the path the listing carries.
 */
#include <ftp/FTPListing.h>
#include <ftp/FTPTransfer.h>
#include <ftp/ListAction.h>

#include "ActionDialogue.h"

#include <gtest/gtest.h>

namespace {

TEST(ListActionTest, CommandsOutRepliesIn)
{
    struct Row {
        const char *path;
        bool all;
        QList<const char *> replies;
        QStringList sent;
        QStringList messages;
        bool failed;
    };
    const Row rows[] = {
        {"", false, {"226 Done"}, {"LIST"}, {"Transferring List"}, false},
        {"/WWW", true, {"226 Done"}, {"LIST -a"}, {"Transferring \"WWW\""}, false},   // the current one, letter case aside
        {"/pub/", true, {"250 OK", "226 Done"}, {"CWD /pub/", "LIST -a"}, {"Changing Directories", "Transferring \"pub\""}, false},
        {"/pub", false, {"550 No such"}, {"CWD /pub"}, {"Changing Directories"}, true},
        {"", false, {"450 Busy"}, {"LIST"}, {"Transferring List"}, true},
    };
    for (const Row &r : rows) {
        ListAction action(QString::fromUtf8(r.path), r.all);
        FTPStatus status;
        // The paths in the rows are judged against this directory: "" and "/WWW" go straight to
        // LIST, while "/pub/" differs, so LIST has to wait for the 250 to its CWD.
        status.SetCurrentDirectory(QStringLiteral("/www"));
        const ActionDialogue d = runAction(action, status, r.replies);
        SCOPED_TRACE(r.sent.join(u',').toStdString());
        EXPECT_EQ(d.sent, r.sent);
        EXPECT_EQ(d.messages, r.messages);
        EXPECT_EQ(action.Failed(), r.failed);
        EXPECT_EQ(action.HasResult(), !r.failed);
        EXPECT_EQ(action.Name(), QStringLiteral("LIST"));
        EXPECT_EQ(action.Task(), QStringLiteral("Listing..."));
    }
}

TEST(ListActionTest, TheListingComesFromTheDataOfThe226AndLISTIsATransfer)
{
    ListAction action(QString(), false);
    FTPStatus status;
    status.SetCurrentDirectory(QStringLiteral("/www"));
    QString message;
    const FTPCommandPtr first = action.GetCommand(status, message);
    const auto *transfer = dynamic_cast<const FTPTransfer *>(first.get());
    ASSERT_TRUE(transfer);
    EXPECT_TRUE(transfer->IsText());
    EXPECT_FALSE(transfer->Upload());

    FTPResponse done(QStringLiteral("226 Transfer complete"));
    // The listing text travels inside the 226 reply, and the name in it is joined to the current
    // directory: "index.html" becomes "/www/index.html".
    done.SetData(QStringLiteral("-rw-r--r-- 1 a b 5 Jan 1 2009 index.html\r\n"));
    FTPCommandPtr next;
    EXPECT_FALSE(action.ProcessResponse(status, done, next, message));
    const auto listing = action.Result().value<std::shared_ptr<FTPListing>>();
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->Path(), QStringLiteral("/www"));
    ASSERT_EQ(listing->Count(), 1);
    EXPECT_EQ(listing->Item(0)->Path(), QStringLiteral("/www/index.html"));

    // A 226 without data is a success, not a failure: the result still holds a listing object, but
    // that object reports itself as not valid.
    ListAction empty(QString(), false);
    empty.GetCommand(status, message);
    EXPECT_FALSE(empty.ProcessResponse(status, FTPResponse(QStringLiteral("226 Done")), next, message));
    EXPECT_FALSE(empty.Failed());
    EXPECT_FALSE(empty.Result().value<std::shared_ptr<FTPListing>>()->IsValid());
}

} // namespace
