#pragma once

#include <QString>

// Why a spy group's statement failed, told to the user in words rather than as the database's raw message.
namespace spyfilters {

// Whether the failure is the condition's own doing, so that running it again gives the same: SQLite cannot read
// it, it asks for what a stored condition may not do, it makes a value past the length cap or it runs past its
// limits. A busy or locked file, a disk error or a stop asked for by the program is not.
bool isConditionFailure(int code);

// The cause in a sentence, from SQLite's result code and message.
QString failureCause(int code, const QString &message);

} // namespace spyfilters
