// The animation trace option: parsed, off by default, listed in the usage.
#include <gtest/gtest.h>

#include <string>

#include "platform/uikit/ShellOptions.h"

TEST(ShellAnimTraceOption, ParsedOffByDefaultAndListed)
{
    ShellOptions options;
    std::string error;
    const char* none[] = {"movra-player"};
    ASSERT_TRUE(ParseShellOptions(1, none, options, error)) << error;
    EXPECT_FALSE(options.animTrace);
    const char* traced[] = {"movra-player", "--level", "World", "--anim-trace"};
    // --level takes the next argument as its value, so the parser has to step over World before it
    // reaches the flag. The options object of the first parse is used again.
    ASSERT_TRUE(ParseShellOptions(4, traced, options, error)) << error;
    EXPECT_TRUE(options.animTrace);
    EXPECT_NE(FormatShellUsage().find("--anim-trace"), std::string::npos);
}
