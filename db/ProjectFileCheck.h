#pragma once

#include <platform/FolderItem.h>

#include <QString>

// Why a project file cannot be opened for work, found before it is opened, so the user is told the
// cause once instead of a database error (or nothing). A half-made file (its creation ended part-way:
// a valid database without the project's tables) is told apart from a damaged one (not readable as a
// database at all). Main thread; reads the file over a connection of its own and changes nothing
// (beyond SQLite rolling back a transaction a crashed program left, as any open does).
namespace ProjectFileCheck {

enum class Problem {
    None,
    Missing,
    NotAFile,
    Unreadable,     // no permission to read, or the disk fails
    ReadOnlyFile,   // the file may not be written
    ReadOnlyFolder, // the folder may not be written: no journal can be made beside the file
    InUse,          // locked by another program (another copy of Orvanta among them) or account
    Damaged,        // not a database, or its structure is broken
    Incomplete,     // a database without the project's tables: a creation that never finished
};

Problem Check(const platform::FolderItem &file);

// The headline of every message about a project that could not be opened.
QString Headline();
// The explanation: names the file by its path and says what is wrong. Empty for None.
QString Explanation(Problem problem, const QString &path);

} // namespace ProjectFileCheck
