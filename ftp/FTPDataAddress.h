#pragma once

#include <QHostAddress>
#include <QString>

// The addresses of data connections: the 227 reply to PASV and the argument of PORT (RFC 959,
// IPv4 only, as those commands are).
namespace FTPDataAddress {

struct Passive {
    bool valid = false;
    QString host;   // as the server named it; the client dials the control connection's peer instead
    int port = 0;
};

// The "(h1,h2,h3,h4,p1,p2)" of a 227 message; not valid unless all six are numbers from 0 to 255 and
// the port is not 0.
Passive ParsePassiveReply(const QString &message);
// "h1,h2,h3,h4,p1,p2" for an IPv4 address (a mapped IPv6 one too) and a port; empty for anything else.
QString PortArgument(const QHostAddress &address, int port);

} // namespace FTPDataAddress
