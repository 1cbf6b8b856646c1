#pragma once

#include <QString>

#include <optional>

// Whether a condition read from a project file keeps the shape of the statement it is pasted into, inside
// "( … )": one expression, however it is spelled, that ends where the text ends.
namespace spyfilters {

// Why the text is not one expression, as the end of a sentence ("it closes a parenthesis it did not open");
// nothing when it is. Read token by token as SQLite reads it (platform/sqltokens.h), where it stands before the
// statement's ")". Refused: a parameter in any spelling ("?", "?1", ":a", "@a", "$a::b(c)", "#a", or one that would
// be but for its spelling: a stored condition carries no values, and the statement's own binds would fill it), a
// ")" it did not open or a "(" it leaves open, UNION, INTERSECT or EXCEPT outside every parenthesis of its own, ";"
// or a NUL (the end of the statement for SQLite), a "--" comment that runs to the end, an unclosed "/*", an unclosed
// quote or blob, a token that runs on into the statement's ")". Literals, quoted names, closed comments and whatever
// stands within its own parentheses (a subquery, a compound inside it) are no part of the shape; an unrecognized
// token is left to SQLite, whose syntax error it is. One pass over the text.
std::optional<QString> whyNotOneExpression(const QString &condition);

// The failure a refused condition is told by (with SQLite's SQLITE_ERROR, as the condition's own failure):
// "Its condition is not one expression: <why>."
QString notOneExpressionMessage(const QString &why);
bool isNotOneExpressionMessage(const QString &message);

} // namespace spyfilters
