/*
 * Reads the detail services' settings from Preferences and falls back to a default, so that
 * callers can build a request from the result directly.
 */
#include "DetailsSettings.h"

#include <foundation/Preferences.h>

namespace DetailsSettings {

QString Value(const char *key, const char *defaultValue)
{
    const QString value = Preferences::StringValue(QString::fromLatin1(key), QString::fromLatin1(defaultValue));
    return value.isEmpty() ? QString::fromLatin1(defaultValue) : value;
}

QString Host(const char *key, const char *defaultValue)
{
    QString host = Value(key, defaultValue).trimmed();
    while (host.endsWith(u'/'))
        host.chop(1);
    return host;
}

int IdleTimeoutMs()
{
    const int seconds = Preferences::IntegerValue(QString::fromLatin1(kIdleTimeout), kIdleTimeoutDefault);
    // Zero and negative settings fall back as well: a stored 5 gives 5000, a stored 0 gives 20000.
    return (seconds > 0 ? seconds : kIdleTimeoutDefault) * 1000;
}

} // namespace DetailsSettings
