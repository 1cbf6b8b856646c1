#pragma once

#include <QString>
#include <QStringList>

class FTPCommand;

// Remote paths, reply texts, progress texts and byte counts. A remote path is a text whose pieces are
// separated by slashes; it is absolute when it begins with one. Comparisons ignore letter case.
namespace FTPModule {

// The text before / after the first occurrence of the separator; empty when it does not occur or the
// separator is empty.
QString GetBefore(const QString &text, const QString &separator);
QString GetAfter(const QString &text, const QString &separator);
QString Quote(const QString &text);
// The two paths name the same directory (one trailing slash ignored, letter case ignored).
bool MatchDirectory(const QString &first, const QString &second);
// "999B", "1,000B", "2K", "1.5MB", "1.0GB" (powers of 1024).
QString FormatBytes(double count);
QString ParentDirectory(const QString &path, const QString &base);
QString NameFromPath(const QString &path);
QString RelativeToAbsolute(const QString &base, const QString &path);
// The directory a 257 reply names: the quoted text, with doubled quotes ("") standing for one;
// empty when the quote is not closed. Without quotes, the text before the first blank.
QString DirectoryFromResponse(const QString &message);
// The extensions transferred in text mode (one shared list).
const QStringList &TextExtensions();
bool IsTextFile(const QString &path);
// True (and `command` set to CWD wanted) when wanted is not empty and differs from current.
bool ChangeDirectories(const QString &wanted, const QString &current, FTPCommand &command);

// The text as one log line: CR, LF, NUL and the other control characters (and the Unicode line
// separators) become escapes ("\r", "\n", "\x00", "\u2028"), and a backslash is doubled, so text from a server or a user can neither break a line of the
// log nor pass for one.
QString LogEscaped(QStringView text);
// Writes one escaped line to the debug log; every log line of the FTP client goes through it.
void Log(const QString &text);

// The most bytes a listing or a download into memory may hold (setting FTP_Max_Memory_Bytes) and the
// most entries a listing may hold (FTP_Max_Listing_Entries); a value below 1 gives the default.
qint64 MaxMemoryBytes();
qsizetype MaxListingEntries();

} // namespace FTPModule
