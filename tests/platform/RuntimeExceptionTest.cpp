/*
 * Checks that exceptions keep their message, number, trace and class name when caught through the
 * base class, and what they report without a message.
 */
#include <platform/RuntimeException.h>

#include <gtest/gtest.h>

using namespace platform;

TEST(RuntimeException, CarriesMessageNumberTraceAndClassName)
{
    try {
        OutOfBoundsException e(QStringLiteral("index 5 of 3 – ü"), 12);
        e.setTrace(QStringLiteral("frame1\rframe2"));
        throw e;
    } catch (const RuntimeException &caught) {
        // Caught as RuntimeException, the object still names its derived class.
        EXPECT_EQ(caught.className(), "OutOfBoundsException");
        EXPECT_EQ(caught.message(), QStringLiteral("index 5 of 3 – ü"));
        EXPECT_STREQ(caught.what(), QStringLiteral("index 5 of 3 – ü").toUtf8().constData());
        EXPECT_EQ(caught.errorNumber(), 12);
        EXPECT_EQ(caught.trace(), "frame1\rframe2");
    }
    RuntimeException plain;
    EXPECT_EQ(plain.className(), "RuntimeException");
    // With no message set, what() falls back to the class name.
    EXPECT_STREQ(plain.what(), "RuntimeException");
    plain.setMessage("changed");
    EXPECT_STREQ(plain.what(), "changed");
    EXPECT_EQ(RegExException().className(), "RegExException");
    EXPECT_EQ(NilObjectException().className(), "NilObjectException");
}
