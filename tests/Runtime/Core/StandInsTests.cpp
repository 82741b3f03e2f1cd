#include <gtest/gtest.h>

#include "Runtime/Core/StandIns.h"

TEST(StandIns, ListsByNameReplacesAReasonAndWithdraws)
{
    StandIns::Register("zz-test-kit", "first reason");
    StandIns::Register("aa-test-kit", "no such service");
    StandIns::Register("zz-test-kit", "second reason");
    EXPECT_TRUE(StandIns::IsRegistered("zz-test-kit"));

    const std::string text = StandIns::FormatList();
    const size_t first = text.find("aa-test-kit: no such service\n");
    const size_t second = text.find("zz-test-kit: second reason\n");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    // "aa" was registered after "zz", so this order can only come from sorting by name.
    EXPECT_LT(first, second);
    EXPECT_EQ(text.find("first reason"), std::string::npos) << text;

    StandIns::Withdraw("zz-test-kit");
    StandIns::Withdraw("aa-test-kit");
    EXPECT_FALSE(StandIns::IsRegistered("zz-test-kit"));
    // Looks for the tests' own name part, so entries registered elsewhere do not matter.
    EXPECT_EQ(StandIns::FormatList().find("test-kit"), std::string::npos);
}
