#include <platform/RunTimeLibrary.h>

#include <gtest/gtest.h>

#include <cstring>

// A library that is there gives its functions; one that is not says which and why, and gives none.
TEST(RunTimeLibrary, OpensByNameAndTellsWhyWhenItCannot)
{
    platform::RunTimeLibrary libc("libc.so.6");
    ASSERT_TRUE(libc.isOpen()) << qPrintable(libc.error());
    EXPECT_TRUE(libc.error().isEmpty());
    decltype(&std::strlen) length = nullptr;
    ASSERT_TRUE(libc.resolve("strlen", length));
    EXPECT_EQ(length("seven!!"), 7u);
    void (*missing)() = nullptr;
    EXPECT_FALSE(libc.resolve("orvanta_no_such_function", missing));
    EXPECT_EQ(missing, nullptr);

    platform::RunTimeLibrary absent("liborvanta-absent.so.9");
    EXPECT_FALSE(absent.isOpen());
    EXPECT_TRUE(absent.error().startsWith(QStringLiteral("liborvanta-absent.so.9 could not be loaded: "))) << qPrintable(absent.error());
    EXPECT_FALSE(absent.resolve("strlen", length));
    EXPECT_EQ(length, nullptr);
}
