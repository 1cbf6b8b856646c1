/*
 * Helpers for remote paths, reply texts, byte counts and log lines, as free functions that keep no
 * state beyond one constant list of extensions. The path functions work on the text alone and ask
 * no server; those that split or compare paths first drop one trailing slash. Limits are read from
 * the preferences at each call, and log text passes through LogEscaped before it is written.
 */
#include "FTPModule.h"

#include "FTPCommand.h"

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/RuntimeExceptionPlus.h>

#include <cmath>

namespace FTPModule {

namespace {

// Takes off one slash at most: "/a//" becomes "/a/", and the root "/" becomes empty text, which
// callers must allow for.
QString dropTrailingSlash(const QString &path)
{
    return path.endsWith(u'/') ? path.chopped(1) : path;
}

// "1,000" style grouping of a whole number.
QString grouped(qint64 n)
{
    QString digits = QString::number(n < 0 ? -n : n);
    // Works from the right, so positions still to come do not shift: 1234567 gets a comma at 4,
    // then at 1, giving "1,234,567".
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return n < 0 ? u'-' + digits : digits;
}

} // namespace

QString GetBefore(const QString &text, const QString &separator)
{
    if (separator.isEmpty())
        return {};
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? QString() : text.left(at);
}

QString GetAfter(const QString &text, const QString &separator)
{
    if (separator.isEmpty())
        return {};
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? QString() : text.mid(at + separator.size());
}

QString Quote(const QString &text) { return u'"' + text + u'"'; }

bool MatchDirectory(const QString &first, const QString &second)
{
    return dropTrailingSlash(first).compare(dropTrailingSlash(second), Qt::CaseInsensitive) == 0;
}

// The unit is chosen before rounding, so 1023.6 gives "1,024B" and 1048575 gives "1024K"; 1536 is
// 1.5 units and rounds to "2K".
QString FormatBytes(double count)
{
    if (count < 1024.0)
        return grouped(static_cast<qint64>(std::llround(count))) + u'B';
    if (count < 1048576.0)
        return QString::number(std::llround(count / 1024.0)) + u'K';
    if (count < 1073741824.0)
        return QString::number(count / 1048576.0, 'f', 1) + QStringLiteral("MB");
    return QString::number(count / 1073741824.0, 'f', 1) + QStringLiteral("GB");
}

// "/a" splits into an empty piece and "a", so its parent is the root. "/" and "a" have fewer than
// two pieces and give the base. "/a/b/" gives "/a", and "a/b" gives "a" joined to the base.
QString ParentDirectory(const QString &path, const QString &base)
{
    const QString p = dropTrailingSlash(path);
    const QStringList fields = p.split(u'/');
    if (fields.size() == 2 && p.startsWith(u'/'))
        return QStringLiteral("/");
    if (fields.size() < 2)
        return base;
    return RelativeToAbsolute(base, p.left(p.lastIndexOf(u'/')));
}

QString NameFromPath(const QString &path)
{
    const QString p = dropTrailingSlash(path);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

// An absolute path ignores the base; otherwise exactly one slash is added if the base does not end
// in one.
QString RelativeToAbsolute(const QString &base, const QString &path)
{
    if (path.startsWith(u'/'))
        return path;
    return base.endsWith(u'/') ? base + path : base + u'/' + path;
}

QString DirectoryFromResponse(const QString &message)
{
    const qsizetype open = message.indexOf(u'"');
    if (open < 0) {
        const qsizetype blank = message.indexOf(u' ');
        return blank < 0 ? message : message.left(blank);
    }
    // A quote inside the name is sent doubled; a single quote closes the name.
    QString name;
    // For the reply text "/a""b" created, the doubled quote adds one quote and is skipped as a
    // pair, the next single one closes, and the result is /a"b.
    for (qsizetype i = open + 1; i < message.size(); ++i) {
        if (message[i] != u'"') {
            name += message[i];
        } else if (i + 1 < message.size() && message[i + 1] == u'"') {
            name += u'"';
            ++i;
        } else {
            return name;
        }
    }
    return {};
}

const QStringList &TextExtensions()
{
    static const QStringList extensions =
        QStringLiteral("txt cgi htm html shtml xml xsl php php3 js css asp java c cp cpp m h pl py rb sh").split(u' ');
    return extensions;
}

bool IsTextFile(const QString &path)
{
    const QString name = NameFromPath(path);
    if (name.isEmpty())
        return false;
    const QString extension = name.mid(name.lastIndexOf(u'.') + 1);
    if (extension.isEmpty())
        return false;
    return TextExtensions().contains(extension, Qt::CaseInsensitive);
}

// The command is assigned only when the result is true; otherwise it keeps what it held.
bool ChangeDirectories(const QString &wanted, const QString &current, FTPCommand &command)
{
    if (wanted.isEmpty() || wanted.compare(current, Qt::CaseInsensitive) == 0)
        return false;
    command = FTPCommand(QStringLiteral("CWD"), wanted);
    return true;
}

QString LogEscaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Without the doubling, a backslash followed by "n" in the text would look the same in the
        // log as an escaped line feed.
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\t')
            out += c;
        else if (u < 0x20 || u == 0x7f || u == 0x85 || u == 0x2028 || u == 0x2029)
            out += (u > 0xff ? QStringLiteral("\\u%1").arg(uint(u), 4, 16, QChar(u'0'))
                             : QStringLiteral("\\x%1").arg(uint(u), 2, 16, QChar(u'0')));
        else
            out += c;
    }
    return out;
}

void Log(const QString &text) { RuntimeExceptionPlus::DebugLog(LogEscaped(text)); }

qint64 MaxMemoryBytes()
{
    const qint32 value = Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kFTPMaxMemoryBytes),
                                                   PreferenceKeys::kFTPMaxMemoryBytesDefault);
    return value > 0 ? value : PreferenceKeys::kFTPMaxMemoryBytesDefault;
}

qsizetype MaxListingEntries()
{
    const qint32 value = Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kFTPMaxListingEntries),
                                                   PreferenceKeys::kFTPMaxListingEntriesDefault);
    // A zero must not get through: FTPListing::Parse takes a cap of 0 as no cap at all.
    return value > 0 ? value : PreferenceKeys::kFTPMaxListingEntriesDefault;
}

} // namespace FTPModule
