#include "DomainText.h"

namespace DomainText {

QString Normalize(const QString &text)
{
    QString domain = text;
    const qsizetype scheme = domain.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        domain = domain.mid(scheme + 3);
    // Must follow the scheme cut: the prefix matches only at the very start.
    if (domain.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        domain = domain.mid(4);
    return domain;
}

} // namespace DomainText
