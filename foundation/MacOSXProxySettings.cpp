#include "MacOSXProxySettings.h"

MacOSXProxySettings::MacOSXProxySettings()
{
    FindProxy();
}

void MacOSXProxySettings::FindProxy()
{
    // No lookup: the system connects without a proxy.
}

void MacOSXProxySettings::FindProxyInNetworkService(const QVariantMap &service, const QVariantMap &configuration,
                                                    const QVariantMap &preferences)
{
    Q_UNUSED(service)
    Q_UNUSED(configuration)
    Q_UNUSED(preferences)
}

void MacOSXProxySettings::CheckBoolean(const QVariantMap &settings, const QString &key, bool &value)
{
    const QVariant v = settings.value(key);
    if (v.isValid() && v.canConvert<bool>())
        value = v.toBool();
}

void MacOSXProxySettings::CheckString(const QVariantMap &settings, const QString &key, QString &value)
{
    const QVariant v = settings.value(key);
    if (v.typeId() == QMetaType::QString)
        value = v.toString();
}

void MacOSXProxySettings::CheckInteger(const QVariantMap &settings, const QString &key, int &value)
{
    bool ok = false;
    const int number = settings.value(key).toInt(&ok);
    if (ok)
        value = number;
}
