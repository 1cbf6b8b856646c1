#pragma once

#include <QString>

// Names (tables, columns, indexes, savepoints) that code writes into SQL text. Values never go this
// way: they are bound. A name that is a plain identifier stays as it is, so statement texts (logged,
// shown in error messages, kept in the schema) read as before; any other name is quoted, so that no
// name can end the statement, add a clause or open a comment.
namespace platform {

// True for ASCII letters, digits and "_", not beginning with a digit; "a.b" with plain parts counts
// as plain (a qualified name). A single such word is one token of the statement at most.
bool isPlainSqlName(const QString &name);
// The name in double quotes, inner quotes doubled: always an identifier, never a string or keyword.
QString quotedSqlName(const QString &name);
// The name as it stands when plain, else quoted.
QString sqlName(const QString &name);
// A comma-separated list of names, each item as sqlName; blanks around an item and empty items are
// kept, so a list of plain names comes back unchanged.
QString sqlNameList(const QString &names);

} // namespace platform
