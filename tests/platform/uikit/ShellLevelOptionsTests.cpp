// The shell options of the World level and the particle trace: --level NAME and
// --particle-trace, each listed with its meaning in the usage.
#include <gtest/gtest.h>

#include <string>

#include "platform/uikit/ShellOptions.h"

TEST(ShellLevelOptions, LevelNameAndParticleTrace)
{
    ShellOptions options;
    std::string error;
    const char* both[] = {"movra-player", "--level", "World", "--particle-trace"};
    ASSERT_TRUE(ParseShellOptions(4, both, options, error)) << error;
    EXPECT_EQ(options.levelName, "World");
    EXPECT_TRUE(options.particleTrace);

    const char* none[] = {"movra-player"};
    ASSERT_TRUE(ParseShellOptions(1, none, options, error));
    EXPECT_EQ(options.levelName, "") << "the first scene by default";
    EXPECT_FALSE(options.particleTrace);

    const char* missing[] = {"movra-player", "--level"};
    EXPECT_FALSE(ParseShellOptions(2, missing, options, error));
    EXPECT_EQ(error, "option --level needs a value");

    const std::string usage = FormatShellUsage();
    EXPECT_NE(usage.find("--level NAME"), std::string::npos) << usage;
    EXPECT_NE(usage.find("--particle-trace"), std::string::npos) << usage;
}
