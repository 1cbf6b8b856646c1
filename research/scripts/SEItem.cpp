#include "SEItem.h"

#include "ThreadParseSEResult.h"

#include <platform/RegEx.h>
#include <platform/RuntimeException.h>

#include <QRegularExpression>

namespace {

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

SEStatement SEItem::GetInsertSQL() const
{
    return {QStringLiteral("INSERT into searchengines (name,country,url,parsecode,type) VALUES (?,?,?,?,?)"),
            {Name, Country, URL, ParseCode, Type}};
}

SEStatement SEItem::GetUpdateSQL() const
{
    return {QStringLiteral("UPDATE searchengines SET country=?,url=?,parsecode=?,type=? WHERE name=? AND type=?"),
            {Country, URL, ParseCode, Type, Name, Type}};
}

QString SEItem::Refusal() const
{
    if (Name.isEmpty() || Name.size() > kMaxNameLength)
        return QStringLiteral("the name must have 1 to %1 characters").arg(kMaxNameLength);
    if (hasControlCharacter(Name))
        return QStringLiteral("the name holds a control character");
    if (Country.size() > kMaxCountryLength || hasControlCharacter(Country))
        return QStringLiteral("the country must have at most %1 characters and no control character").arg(kMaxCountryLength);
    if (Type != QLatin1String("keyword") && Type != QLatin1String("backlink"))
        return QStringLiteral("the type must be \"keyword\" or \"backlink\"");
    if (URL.toUtf8().size() > kMaxURLBytes)
        return QStringLiteral("the address is longer than %1 bytes").arg(kMaxURLBytes);
    for (const QChar c : URL) {
        if (c == u'\r' || c == u'\n' || c == u'\0' || c.isSpace())
            return QStringLiteral("the address holds a line end, NUL or blank");
    }
    // A template's placeholders stay in its path and query; its host is a plain host name.
    static const QRegularExpression address(
        QStringLiteral("^https?://[A-Za-z0-9]([A-Za-z0-9._-]*[A-Za-z0-9])?(:[0-9]{1,5})?([/?#]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (!address.match(URL).hasMatch())
        return QStringLiteral("the address is no http:// or https:// address with a host");
    if (ParseCode.isEmpty())
        return QStringLiteral("the parse code is empty");
    if (ParseCode.toUtf8().size() > kMaxParseCodeBytes)
        return QStringLiteral("the parse code is longer than %1 bytes").arg(kMaxParseCodeBytes);
    try {
        const int groups = platform::RegEx::CheckPattern(ParseCode, ThreadParseSEResult::ParseCodeOptions());
        if (Type == QLatin1String("keyword") && groups < kMinKeywordGroups)
            return QStringLiteral("the parse code has %1 capture groups, a keyword script needs %2").arg(groups).arg(kMinKeywordGroups);
    } catch (const platform::RuntimeException &e) {
        return QStringLiteral("the parse code does not compile: ") + e.message();
    }
    return {};
}
