#include "GroupFailure.h"

#include "CommitPause.h"
#include "ConditionShape.h"

#include <platform/QueryMemory.h>

#include <sqlite3.h>

namespace spyfilters {

namespace {

// The message as the end of a sentence: trimmed, with a full stop.
QString sentence(const QString &message)
{
    QString text = message.trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// The process's own words for an end that a signal from outside brought.
const QLatin1String kEndedFromOutside("The process for SQL read from a file was ended from outside");

} // namespace

bool isConditionFailure(int code)
{
    switch (code & 0xff) {
    case SQLITE_ERROR:
    case SQLITE_AUTH:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        return true;
    default:
        return false;
    }
}

bool isLimitFailure(int code, const QString &message)
{
    // The limits name themselves ("The query was stopped after 10000 ms, ...", "... when it needed more than
    // 256 MiB of memory, ..."); a stop the program asked for
    // (a recount, a closing window) says only "interrupted".
    return (code & 0xff) == SQLITE_INTERRUPT && message.trimmed().startsWith(QLatin1String("The query was stopped"));
}

bool isHeldByOthers(int code, const QString &message)
{
    return (code & 0xff) == SQLITE_INTERRUPT
           && message.trimmed().startsWith(QLatin1String(platform::QueryMemory::kHeldByOthers));
}

QString failureCause(int code, const QString &message)
{
    const QString told = sentence(message);
    // The read-only authorizer's refusal comes at preparing, as SQLITE_ERROR "not authorized[ to use function: x]".
    const bool refused = (code & 0xff) == SQLITE_AUTH
                         || ((code & 0xff) == SQLITE_ERROR && message.startsWith(QLatin1String("not authorized")));
    if (refused) {
        const QString what = QStringLiteral("Its condition asks for more than reading the project's links, which a "
                                            "group's condition may not do");
        return message.trimmed().isEmpty() ? what + QLatin1Char('.')
                                           : what + QStringLiteral(" (") + message.trimmed() + QStringLiteral(").");
    }
    // The process that runs it crashed on it (a stack overflow in a deep pattern, say), or it was refused before it
    // ran for not being one expression: told in its own words.
    if (told.startsWith(QLatin1String("The condition could not be run")) || isNotOneExpressionMessage(told))
        return told;
    switch (code & 0xff) {
    case SQLITE_ERROR:
        return told.isEmpty() ? QStringLiteral("SQLite cannot read its query.")
                              : QStringLiteral("SQLite cannot read its query: ") + told;
    case SQLITE_TOOBIG:
        return QStringLiteral("Its condition makes a value longer than a group's condition may make.");
    case SQLITE_INTERRUPT:
        // The stand-in names the limit it stopped at ("The query was stopped after 10000 ms, ...").
        if (told.startsWith(QLatin1String("The query was stopped")))
            return QStringLiteral("It asked for too much work and was stopped. ") + told;
        // The project's other queries held the file's shared memory bound: no fault of the condition.
        if (isHeldByOthers(code, told))
            return QStringLiteral("It was stopped because the project's other queries held the memory it needed, not "
                                  "for its own doing, and runs again next time. ")
                   + told;
        // A signal from outside (a logout, a shutdown, another program) ended its process: no fault of the condition.
        if (told.startsWith(kEndedFromOutside))
            return QStringLiteral("It was stopped from outside Orvanta before it finished, and runs again next time. ")
                   + told;
        return QStringLiteral("It was stopped before it finished, and runs again next time.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        if (told.startsWith(CommitPause::kChangesKeptOn))
            return QStringLiteral("The project's changes kept it from finishing, and it runs again next time. ") + told;
        return QStringLiteral("The project file was busy with another change. Try again in a moment.");
    default:
        break;
    }
    if (told.isEmpty())
        return QStringLiteral("The database gave no reason.");
    return QStringLiteral("The database answered: ") + told;
}

} // namespace spyfilters
