#pragma once

#include <QString>

// Quoting of texts for SQL statements and CSV fields, and splicing into a character range. None of
// the quoting functions adds the surrounding quotes: the caller writes them. Values from outside
// are bound as statement parameters instead; SQLify and EscapeSingleQuotes serve the few statements
// a person wrote (saved filter conditions) and the formats that need them.
namespace StringUtils {

// For a value between double quotes in SQL: '"' doubled, NUL characters dropped.
QString SQLify(const QString &text);
// For a value between single quotes in SQL: "'" doubled, NUL characters dropped.
QString EscapeSingleQuotes(const QString &text);
// For a CSV field between double quotes: '"' doubled (RFC 4180); everything else as it is.
QString CSVify(const QString &text);
// 1-based: with length > 0 the characters start .. start+length-1 are replaced; with length 0 the
// replacement is inserted after the first start characters. A start past the end appends.
QString ReplaceRange(const QString &text, int start, int length, const QString &replacement);

} // namespace StringUtils
