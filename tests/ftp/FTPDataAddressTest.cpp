/*
 * Checks the FTP data address in both directions: the six numbers of a passive reply read into
 * host and port, and a host and port written as six numbers. In either form the last two numbers
 * are the port's high and low byte, so 195,80 is 195 * 256 + 80 = 50000.
 */
#include <ftp/FTPDataAddress.h>

#include <gtest/gtest.h>

namespace {

TEST(FTPDataAddressTest, PassiveReplies)
{
    struct Row { const char *message; bool valid; const char *host; int port; };
    const Row rows[] = {
        {"Entering Passive Mode (127,0,0,1,195,80).", true, "127.0.0.1", 50000},
        {"Entering Passive Mode (10,0,0,5,4,1)", true, "10.0.0.5", 1025},
        {"=( 192, 168, 1, 2, 0, 21 )", true, "192.168.1.2", 21},
        {"Entering Passive Mode 127,0,0,1,4,1", false, "", 0},
        {"(127,0,0,1,4)", false, "", 0},
        {"(127,0,0,1,4,1,9)", false, "", 0},
        {"(127,0,0,256,4,1)", false, "", 0},
        {"(127,0,0,1,-1,1)", false, "", 0},
        {"(127,0,0,1,0,0)", false, "", 0},
        {"(a,b,c,d,e,f)", false, "", 0},
        {"(127,0,0,1,4,", false, "", 0},
        {"", false, "", 0},
    };
    for (const Row &r : rows) {
        const auto p = FTPDataAddress::ParsePassiveReply(QString::fromUtf8(r.message));
        EXPECT_EQ(p.valid, r.valid) << r.message;
        // A refused row has no host or port to compare, so its table values are fillers.
        if (r.valid) {
            EXPECT_EQ(p.host, QString::fromUtf8(r.host)) << r.message;
            EXPECT_EQ(p.port, r.port) << r.message;
        }
    }
}

TEST(FTPDataAddressTest, PortArguments)
{
    EXPECT_EQ(FTPDataAddress::PortArgument(QHostAddress(QStringLiteral("127.0.0.1")), 50000), QStringLiteral("127,0,0,1,195,80"));
    // An IPv4-mapped address is written as its IPv4 part. The next row, ::1, has none and gives an
    // empty string, as do ports 0 and 70000.
    EXPECT_EQ(FTPDataAddress::PortArgument(QHostAddress(QStringLiteral("::ffff:10.1.2.3")), 21), QStringLiteral("10,1,2,3,0,21"));
    EXPECT_EQ(FTPDataAddress::PortArgument(QHostAddress(QStringLiteral("::1")), 21), QString());
    EXPECT_EQ(FTPDataAddress::PortArgument(QHostAddress(QStringLiteral("127.0.0.1")), 0), QString());
    EXPECT_EQ(FTPDataAddress::PortArgument(QHostAddress(QStringLiteral("127.0.0.1")), 70000), QString());
}

} // namespace
