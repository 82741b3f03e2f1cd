// --legacy-net HOST:PORT: the address the player joins, refused when the port is missing or
// out of range.
#include <gtest/gtest.h>

#include <string>

#include "platform/uikit/ShellOptions.h"

TEST(ShellLegacyNetOption, HostAndPort)
{
    ShellOptions options;
    std::string error;
    const char* none[] = {"movra-player"};
    ASSERT_TRUE(ParseShellOptions(1, none, options, error)) << error;
    // An empty host with port 0 means that no address was given; neither value can come from the
    // command line, since the parser refuses both below.
    EXPECT_EQ(options.legacyNetHost, "");
    EXPECT_EQ(options.legacyNetPort, 0);

    const char* given[] = {"movra-player", "--legacy-net", "127.0.0.1:25001"};
    ASSERT_TRUE(ParseShellOptions(3, given, options, error)) << error;
    EXPECT_EQ(options.legacyNetHost, "127.0.0.1");
    EXPECT_EQ(options.legacyNetPort, 25001);

    // Each value breaks one rule: no colon, no port, no host, port 0, a port one above 65535,
    // letters after the digits, and a minus sign.
    for (const char* bad : {"127.0.0.1", "127.0.0.1:", ":25001", "host:0", "host:65536", "host:12x", "host:-1"})
    {
        // A new object each time keeps the address accepted above out of the refused parse.
        ShellOptions refused;
        const char* argv[] = {"movra-player", "--legacy-net", bad};
        EXPECT_FALSE(ParseShellOptions(3, argv, refused, error)) << bad;
        EXPECT_NE(error.find("--legacy-net needs HOST:PORT"), std::string::npos) << error;
    }
    EXPECT_NE(FormatShellUsage().find("--legacy-net HOST:PORT"), std::string::npos);
}

// --legacy-master HOST:PORT: the master server the player asks for hosts, with the same checks.
TEST(ShellLegacyNetOption, MasterServer)
{
    ShellOptions options;
    std::string error;
    // Both options are given together, so each must fill its own host and port and leave the other
    // pair alone.
    const char* given[] = {"movra-player", "--legacy-net", "127.0.0.1:25001", "--legacy-master", "localhost:23466"};
    ASSERT_TRUE(ParseShellOptions(5, given, options, error)) << error;
    EXPECT_EQ(options.legacyMasterHost, "localhost");
    EXPECT_EQ(options.legacyMasterPort, 23466);
    EXPECT_EQ(options.legacyNetPort, 25001);
    for (const char* bad : {"localhost", "localhost:0", ":23466"})
    {
        ShellOptions refused;
        const char* argv[] = {"movra-player", "--legacy-master", bad};
        EXPECT_FALSE(ParseShellOptions(3, argv, refused, error)) << bad;
        EXPECT_NE(error.find("--legacy-master needs HOST:PORT"), std::string::npos) << error;
    }
    EXPECT_NE(FormatShellUsage().find("--legacy-master HOST:PORT"), std::string::npos);
}
