#pragma once

#include <QByteArray>
#include <QString>

// The framework's text functions. Positions are 1-based and count UTF-16 code units, so a position
// found by InStr can be handed straight to Mid. Search, replace and field splitting ignore letter case
// unless the name ends in B (exact, code unit by code unit).
namespace platform {

// Position of the first occurrence of find at or after start (1-based); 0 when absent or find is empty.
int InStr(const QString &source, const QString &find);
int InStr(int start, const QString &source, const QString &find);
int InStrB(const QString &source, const QString &find);
int InStrB(int start, const QString &source, const QString &find);
// Byte-wise search on raw bytes (page buffers); 1-based byte position, 0 when absent. Named apart
// from InStrB so that a call with two literals is not ambiguous.
int InStrBytes(const QByteArray &source, const QByteArray &find);
int InStrBytes(int start, const QByteArray &source, const QByteArray &find);

// Counts below 0 give ""; counts past the end are clipped.
QString Left(const QString &text, int count);
QString Right(const QString &text, int count);
// A start below 1 counts as 1; a negative length means "to the end".
QString Mid(const QString &text, int start);
QString Mid(const QString &text, int start, int length);
int Len(const QString &text);

// The empty text has 0 fields; an empty separator makes the whole text one field.
int CountFields(const QString &text, const QString &separator);
// Field index is 1-based; out of range gives "".
QString NthField(const QString &text, const QString &separator, int index);

QString ReplaceAll(const QString &source, const QString &find, const QString &replacement);
QString ReplaceAllB(const QString &source, const QString &find, const QString &replacement);
// Replaces only the first occurrence.
QString Replace(const QString &source, const QString &find, const QString &replacement);
QString ReplaceB(const QString &source, const QString &find, const QString &replacement);

// Whitespace as QChar::isSpace (space, tab, CR, LF, no-break space...).
QString Trim(const QString &text);
QString LTrim(const QString &text);
QString RTrim(const QString &text);

bool TextEquals(const QString &a, const QString &b);
// -1, 0 or 1. Mode 0 compares code units exactly; any other mode ignores letter case.
int StrComp(const QString &a, const QString &b, int mode = 1);

QString Uppercase(const QString &text);
QString Lowercase(const QString &text);

// The platform line end of the system's own multi-line texts (debug log, exception traces, message
// texts): a line feed on Linux, so that they read as lines in the platform's tools. Stored formats
// that need a carriage return write it themselves.
QString EndOfLine();

} // namespace platform
