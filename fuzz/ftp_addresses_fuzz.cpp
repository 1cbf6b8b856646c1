// The 227 and 257 parses: a passive address is valid only with six numbers and a usable port, its
// PORT form reads back the same, and a directory name never holds a quote it did not escape.
#include "FuzzCheck.h"

#include <ftp/FTPDataAddress.h>
#include <ftp/FTPModule.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const FTPDataAddress::Passive passive = FTPDataAddress::ParsePassiveReply(text);
    if (passive.valid) {
        FUZZ_CHECK(passive.port > 0 && passive.port <= 65535, "a usable port");
        const QHostAddress host(passive.host);
        FUZZ_CHECK(host.protocol() == QAbstractSocket::IPv4Protocol, "an IPv4 host");
        const QString argument = FTPDataAddress::PortArgument(host, passive.port);
        const auto back = FTPDataAddress::ParsePassiveReply(u'(' + argument + u')');
        FUZZ_CHECK(back.valid && back.port == passive.port && back.host == passive.host, "PORT reads back");
    }
    const QString directory = FTPModule::DirectoryFromResponse(text);
    FUZZ_CHECK(directory.size() <= text.size(), "the name comes from the reply");
    if (text.contains(u'"'))
        FUZZ_CHECK(!directory.contains(u'"') || text.contains(QStringLiteral("\"\"")), "a quote in the name was doubled");
    return 0;
}
