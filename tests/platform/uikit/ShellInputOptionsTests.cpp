/*
 * Parses --input and --input-trace from one command line, then shows that both fall back to their
 * defaults and that a missing value is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/uikit/ShellOptions.h"

TEST(ShellInputOptionsTest, InputFileAndTrace)
{
    ShellOptions options;
    std::string error;
    const char* both[] = {"movra-player", "--input", "taps.txt", "--input-trace", "-batchmode"};
    ASSERT_TRUE(ParseShellOptions(5, both, options, error)) << error;
    EXPECT_EQ(options.inputPath, "taps.txt");
    EXPECT_TRUE(options.inputTrace);

    // The same object is parsed into again, so values left from the first parse must be cleared.
    const char* none[] = {"movra-player"};
    ASSERT_TRUE(ParseShellOptions(1, none, options, error));
    EXPECT_TRUE(options.inputPath.empty());
    EXPECT_FALSE(options.inputTrace);

    const char* missing[] = {"movra-player", "--input"};
    EXPECT_FALSE(ParseShellOptions(2, missing, options, error));
    EXPECT_EQ(error, "option --input needs a value");
}
