/*
 * Text functions over QString and QByteArray that take and return 1-based positions, while Qt
 * counts from 0. The public search and replace functions only choose the case rule and pass the
 * work to the shared helpers find, replaceAll and replaceFirst, so the variants differ in nothing
 * else. Nothing is kept between calls, and the arguments are left unchanged: each result is a new
 * value.
 */
#include "text.h"

namespace platform {

namespace {

int find(int start, const QString &source, const QString &what, Qt::CaseSensitivity cs)
{
    if (what.isEmpty())
        return 0;
    // Starts below 1 count as 1. Example: looking for "b" in "abcabc" from 3 gives from = 2, Qt
    // finds index 4 and the result is 5.
    const qsizetype from = start < 1 ? 0 : qsizetype(start) - 1;
    if (from >= source.size())
        return 0;
    // Qt's -1 for "not found" becomes 0 by the same + 1.
    return static_cast<int>(source.indexOf(what, from, cs) + 1);
}

QString replaceAll(const QString &source, const QString &what, const QString &replacement,
                   Qt::CaseSensitivity cs)
{
    // Qt would insert the replacement around every character for an empty search text; here the
    // source comes back as it is.
    if (what.isEmpty())
        return source;
    QString result = source;
    // Replaced text is not searched again: "aaa" with "aa" replaced by "a" gives "aa".
    return result.replace(what, replacement, cs);
}

QString replaceFirst(const QString &source, const QString &what, const QString &replacement,
                     Qt::CaseSensitivity cs)
{
    if (what.isEmpty())
        return source;
    const qsizetype at = source.indexOf(what, 0, cs);
    if (at < 0)
        return source;
    QString result = source;
    return result.replace(at, what.size(), replacement);
}

} // namespace

int InStr(const QString &source, const QString &find)
{
    return InStr(1, source, find);
}

int InStr(int start, const QString &source, const QString &what)
{
    return find(start, source, what, Qt::CaseInsensitive);
}

int InStrB(const QString &source, const QString &find)
{
    return InStrB(1, source, find);
}

int InStrB(int start, const QString &source, const QString &what)
{
    return find(start, source, what, Qt::CaseSensitive);
}

int InStrBytes(const QByteArray &source, const QByteArray &find)
{
    return InStrBytes(1, source, find);
}

int InStrBytes(int start, const QByteArray &source, const QByteArray &what)
{
    if (what.isEmpty())
        return 0;
    const qsizetype from = start < 1 ? 0 : qsizetype(start) - 1;
    if (from >= source.size())
        return 0;
    return static_cast<int>(source.indexOf(what, from) + 1);
}

QString Left(const QString &text, int count)
{
    // The guard matters for negative counts, for which Qt's left() returns the entire text.
    return count <= 0 ? QString() : text.left(count);
}

QString Right(const QString &text, int count)
{
    return count <= 0 ? QString() : text.right(count);
}

QString Mid(const QString &text, int start)
{
    return Mid(text, start, -1);
}

QString Mid(const QString &text, int start, int length)
{
    const qsizetype from = start < 1 ? 0 : qsizetype(start) - 1;
    // A length of 0 is settled here, and a negative one below means the rest of the text.
    if (from >= text.size() || length == 0)
        return QString();
    if (length < 0)
        return text.mid(from);
    return text.mid(from, length);
}

int Len(const QString &text)
{
    return static_cast<int>(text.size());
}

int CountFields(const QString &text, const QString &separator)
{
    if (text.isEmpty())
        return 0;
    if (separator.isEmpty())
        return 1;
    int count = 1;
    qsizetype at = 0;
    while ((at = text.indexOf(separator, at, Qt::CaseInsensitive)) >= 0) {
        ++count;
        // Steps over the whole separator, so matches do not overlap: "a,,,b" split at ",," has 2
        // fields. NthField steps the same way, which keeps its indexes in line with this count.
        at += separator.size();
    }
    return count;
}

QString NthField(const QString &text, const QString &separator, int index)
{
    if (index < 1 || text.isEmpty())
        return QString();
    if (separator.isEmpty())
        return index == 1 ? text : QString();
    qsizetype begin = 0;
    // Skips index - 1 separators. For field 2 of "a,b,c" begin moves to 2, the next comma is at 3,
    // and one unit is taken: "b".
    for (int field = 1; field < index; ++field) {
        const qsizetype at = text.indexOf(separator, begin, Qt::CaseInsensitive);
        if (at < 0)
            return QString();
        begin = at + separator.size();
    }
    const qsizetype end = text.indexOf(separator, begin, Qt::CaseInsensitive);
    // The last field has no separator after it and runs to the end. An empty field gives the same
    // "" as an index out of range; CountFields tells them apart.
    return text.mid(begin, end < 0 ? -1 : end - begin);
}

QString ReplaceAll(const QString &source, const QString &find, const QString &replacement)
{
    return replaceAll(source, find, replacement, Qt::CaseInsensitive);
}

QString ReplaceAllB(const QString &source, const QString &find, const QString &replacement)
{
    return replaceAll(source, find, replacement, Qt::CaseSensitive);
}

QString Replace(const QString &source, const QString &find, const QString &replacement)
{
    return replaceFirst(source, find, replacement, Qt::CaseInsensitive);
}

QString ReplaceB(const QString &source, const QString &find, const QString &replacement)
{
    return replaceFirst(source, find, replacement, Qt::CaseSensitive);
}

QString Trim(const QString &text)
{
    return text.trimmed();
}

QString LTrim(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

QString RTrim(const QString &text)
{
    qsizetype n = text.size();
    // n is the length still kept, so the unit tested is the one before it; a text of nothing but
    // white space ends at 0.
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

bool TextEquals(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int StrComp(const QString &a, const QString &b, int mode)
{
    const int c = a.compare(b, mode == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive);
    // Qt promises only the sign of the comparison, so it is reduced to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString Uppercase(const QString &text)
{
    return text.toUpper();
}

QString Lowercase(const QString &text)
{
    return text.toLower();
}

QString EndOfLine()
{
    return QStringLiteral("\n");
}

} // namespace platform
