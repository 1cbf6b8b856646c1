/*
 * Checks that a Qt application object exists while the tests run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

TEST(AnalysisSmoke, ApplicationExists)
{
    EXPECT_NE(QCoreApplication::instance(), nullptr);
}
