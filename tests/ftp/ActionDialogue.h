#pragma once

#include <ftp/FTPAction.h>
#include <ftp/FTPStatus.h>

#include <QStringList>

// Feeds replies to an action and records the commands it answers with, as the control connection does.
struct ActionDialogue {
    QStringList sent;       // LogText of each command
    QStringList messages;   // progress texts, one per command
    bool ended = false;
    int repliesAfterEnd = 0;
};

inline ActionDialogue runAction(FTPAction &action, FTPStatus &status, const QList<const char *> &replies)
{
    ActionDialogue d;
    QString message;
    if (FTPCommandPtr first = action.GetCommand(status, message)) {
        d.sent << first->LogText();
        d.messages << message;
    }
    for (const char *reply : replies) {
        if (d.ended)
            ++d.repliesAfterEnd;
        FTPCommandPtr next;
        if (action.ProcessResponse(status, FTPResponse(QString::fromUtf8(reply)), next, message) && next) {
            d.sent << next->LogText();
            d.messages << message;
        } else {
            d.ended = true;
        }
    }
    return d;
}
