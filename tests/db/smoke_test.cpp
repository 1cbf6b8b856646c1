/*
 * Checks that a QCoreApplication instance exists while the tests run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

TEST(DbSmoke, ApplicationExists)
{
    EXPECT_NE(QCoreApplication::instance(), nullptr);
}
