/*
 * Doubles quote characters for SQL and CSV texts and splices replacements into a string by 1-based
 * position.
 */
#include "StringUtils.h"

namespace StringUtils {

namespace {

QString doubledWithoutNul(const QString &text, QChar quote)
{
    QString result = text;
    result.replace(quote, QString(2, quote));
    result.remove(QChar(u'\0'));
    return result;
}

} // namespace

QString SQLify(const QString &text)
{
    return doubledWithoutNul(text, QChar(u'"'));
}

QString EscapeSingleQuotes(const QString &text)
{
    return doubledWithoutNul(text, QChar(u'\''));
}

QString CSVify(const QString &text)
{
    QString result = text;
    return result.replace(QChar(u'"'), QLatin1String("\"\""));
}

QString ReplaceRange(const QString &text, int start, int length, const QString &replacement)
{
    // An insertion: start 2 becomes 3, so both bounds below come out as 2 and nothing is cut.
    if (length == 0)
        ++start;
    const qsizetype keepBefore = qBound<qsizetype>(0, qsizetype(start) - 1, text.size());
    const qsizetype resumeAt = qBound<qsizetype>(0, qsizetype(start) + length - 1, text.size());
    // A negative length puts resumeAt before keepBefore; the maximum keeps that stretch from
    // appearing twice.
    return text.left(keepBefore) + replacement + text.mid(qMax(keepBefore, resumeAt));
}

} // namespace StringUtils
