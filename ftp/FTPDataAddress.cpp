/*
 * Converts between an IPv4 address with port and FTP's six comma-separated byte values, the port's
 * high byte first.
 */
#include "FTPDataAddress.h"

#include <QStringList>

namespace FTPDataAddress {

Passive ParsePassiveReply(const QString &message)
{
    Passive result;
    const qsizetype open = message.indexOf(u'(');
    // Searching from the opening bracket ignores an earlier ")"; either bracket missing leaves -1.
    const qsizetype close = open < 0 ? -1 : message.indexOf(u')', open);
    if (close < 0)
        return result;
    const QStringList fields = message.mid(open + 1, close - open - 1).split(u',');
    if (fields.size() != 6)
        return result;
    int numbers[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const QString f = fields[i].trimmed();
        numbers[i] = f.toInt(&ok);
        // toInt accepts a leading plus sign, so that is refused separately.
        if (!ok || f.isEmpty() || numbers[i] < 0 || numbers[i] > 255 || f.startsWith(u'+'))
            return result;
    }
    // For example, 19 and 137 give 19 * 256 + 137 = 5001.
    result.port = numbers[4] * 256 + numbers[5];
    if (result.port == 0)
        return result;
    result.host = QStringLiteral("%1.%2.%3.%4").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);
    result.valid = true;
    return result;
}

QString PortArgument(const QHostAddress &address, int port)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (!ok || port <= 0 || port > 65535)
        return {};
    // The address is in host byte order, so its top byte comes first; port 5001 ends the text as
    // "19,137".
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(v4 >> 24).arg((v4 >> 16) & 0xff).arg((v4 >> 8) & 0xff).arg(v4 & 0xff)
        .arg(port / 256).arg(port % 256);
}

} // namespace FTPDataAddress
