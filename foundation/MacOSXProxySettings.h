#pragma once

#include <QString>
#include <QVariantMap>

// The system's proxy settings as the secure sockets read them when they are made. The lookups find
// nothing on purpose: no proxy is used, so every field keeps its initial value and HTTPEnable stays
// false. Filled one day from the desktop's network settings, only the HTTP entry is to be copied into
// a socket, and only when it is enabled.
class MacOSXProxySettings final
{
public:
    MacOSXProxySettings();

    int HTTPPort = 0;
    QString HTTPProxy;
    bool HTTPEnable = false;
    bool FTPEnable = false;
    int FTPPort = 0;
    QString FTPProxy;
    bool FTPPassive = false;
    bool HTTPSEnable = false;
    int HTTPSPort = 0;
    QString HTTPSProxy;

protected:
    void FindProxy();
    // The proxy entries of one network service (its settings, the system configuration, the
    // preferences); no lookup either, so nothing changes.
    void FindProxyInNetworkService(const QVariantMap &service, const QVariantMap &configuration,
                                   const QVariantMap &preferences);
    // Read one typed value of a settings dictionary into `value`; a missing or mistyped key leaves it.
    static void CheckBoolean(const QVariantMap &settings, const QString &key, bool &value);
    static void CheckString(const QVariantMap &settings, const QString &key, QString &value);
    static void CheckInteger(const QVariantMap &settings, const QString &key, int &value);
};
