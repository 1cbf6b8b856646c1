/*
 * Checks that a QCoreApplication exists while the platform tests run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

TEST(PlatformSmoke, ApplicationExists)
{
    EXPECT_NE(QCoreApplication::instance(), nullptr);
}
