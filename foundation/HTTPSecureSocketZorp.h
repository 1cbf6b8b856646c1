#pragma once

#include "HTTPSocketZorp.h"

// The secure twin of HTTPSocketZorp: TLS by default (Secure on, default port 443, connection type 1),
// with the system's HTTP proxy when one is enabled. It shares the relay and silence switch of
// HTTPSocketZorp, whose framework socket speaks both plain HTTP and TLS.
class HTTPSecureSocketZorp : public HTTPSocketZorp
{
    Q_OBJECT

public:
    explicit HTTPSecureSocketZorp(QObject *parent = nullptr);
};
