#include <gtest/gtest.h>

#include <QCoreApplication>

TEST(FoundationSmoke, ApplicationExists)
{
    EXPECT_NE(QCoreApplication::instance(), nullptr);
}
