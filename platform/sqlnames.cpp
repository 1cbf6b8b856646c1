/*
 * Decides whether a name can go into SQL text as it stands or needs quotes; the list form splits
 * at commas and puts each item through the same plain test and quoting as a single name.
 */
#include "sqlnames.h"

#include <QStringList>

namespace platform {

namespace {

bool plainWord(QStringView word)
{
    if (word.isEmpty() || (word.front() >= u'0' && word.front() <= u'9'))
        return false;
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

} // namespace

bool isPlainSqlName(const QString &name)
{
    if (name.isEmpty())
        return false;
    // The split keeps empty parts, so "a." or "a..b" has one that plainWord refuses, and the name
    // is quoted.
    for (const QStringView part : QStringView(name).split(u'.')) {
        if (!plainWord(part))
            return false;
    }
    return true;
}

QString quotedSqlName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString sqlName(const QString &name)
{
    return isPlainSqlName(name) ? name : quotedSqlName(name);
}

QString sqlNameList(const QString &names)
{
    QStringList items = names.split(QLatin1Char(','));
    for (QString &item : items) {
        const QString name = item.trimmed();
        if (name.isEmpty() || isPlainSqlName(name))
            continue;
        // Only the name is quoted and the blanks around it stay: in " my col" lead is 1, so the
        // blank is put back before the opening quote.
        const qsizetype lead = item.indexOf(name);
        item = item.left(lead) + quotedSqlName(name) + item.mid(lead + name.size());
    }
    return items.join(QLatin1Char(','));
}

} // namespace platform
