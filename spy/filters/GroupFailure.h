#pragma once

#include <QString>

// Why a spy group's statement failed, told to the user in words rather than as the database's raw message.
namespace spyfilters {

// Whether the failure is the condition's own doing, so that running it again gives the same: SQLite cannot read
// it, it asks for what a stored condition may not do or it makes a value past the length cap. A stop at a limit
// is not (see isLimitFailure), nor a busy or locked file, a disk error or a stop asked for by the program.
bool isConditionFailure(int code);

// Whether the statement was stopped at its time, step or memory limit: how far it gets depends on the machine's load
// and the limits, so it may well run at another time or under another limit. A stop at the file's shared memory
// bound while the project's other queries held it, or of a process held stopped from outside, is none of these.
bool isLimitFailure(int code, const QString &message);

// Whether the statement was stopped at the file's shared memory bound while the project's other queries held it
// (platform::QueryMemory::HeldByOthersMessage): it runs again once they end.
bool isHeldByOthers(int code, const QString &message);

// The cause in a sentence, from SQLite's result code and message.
QString failureCause(int code, const QString &message);

} // namespace spyfilters
