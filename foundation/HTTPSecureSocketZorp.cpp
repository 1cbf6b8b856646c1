#include "HTTPSecureSocketZorp.h"

#include "MacOSXProxySettings.h"

HTTPSecureSocketZorp::HTTPSecureSocketZorp(QObject *parent)
    : HTTPSocketZorp(parent)
{
    SetSecure(true);
    SetDefaultPort(443);
    SetConnectionType(1);
    const MacOSXProxySettings proxy;
    if (proxy.HTTPEnable) {
        SetHTTPProxyAddress(proxy.HTTPProxy);
        SetHTTPProxyPort(proxy.HTTPPort);
    }
}
