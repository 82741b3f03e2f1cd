// The player against the stand-in SDK server (the "sdk-guest" tour): a guest stored by
// movra-sdk in the tour's user folders, then the player with --sdk-server sets the SDK up and
// logs that guest in from the demo's script. The default run (the "demo" tour) only says that
// there is no SDK server.
#include <string>

#include <gtest/gtest.h>

#include "tests/iOSTarnekSDK/TKSDKLib/SdkTestSupport.h"

namespace
{
std::string Tour(const std::string& name, const std::string& file)
{
    return SdkTest::ReadFile(std::string(MOVRA_DEMO_TOURS) + "/" + name + "/" + file);
}

int CountOf(const std::string& text, const std::string& line)
{
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

TEST(SdkPlayerRun, AGuestStoredByTheToolLogsInAutomaticallyFromTheScripts)
{
    const std::string text = Tour("sdk-guest", "log.txt");
    ASSERT_FALSE(text.empty()) << "no log of the sdk-guest tour";
    EXPECT_NE(text.find("sdk demo: SDK server 127.0.0.1:"), std::string::npos) << text;
    EXPECT_NE(text.find("sdk demo: channel 202 tarnek"), std::string::npos);
    EXPECT_NE(text.find("GateSDK: init"), std::string::npos);
    EXPECT_EQ(CountOf(text, "sdk: onInit flag 0\n"), 1);
    const size_t login = text.find("sdk: onLogin flag 0 userId ");
    ASSERT_NE(login, std::string::npos) << text;
    const std::string line = text.substr(login, text.find('\n', login) - login);
    // The token reaches the log by its length only.
    EXPECT_NE(line.find(" token ("), std::string::npos) << line;
    EXPECT_EQ(line.find("$$$"), std::string::npos) << line;
    // The stored guest logged in: no entry screen.
    EXPECT_EQ(text.find("EntryView opened"), std::string::npos);
    const std::string server = Tour("sdk-guest", "sdkserver.txt");
    EXPECT_EQ(CountOf(server, "api/guestlogin 0"), 2) << server;  // the tool's and the player's
    EXPECT_GE(CountOf(server, "api/sig 0"), 1);
}

TEST(SdkPlayerRun, TheDefaultRunHasNoSdkServer)
{
    const std::string text = Tour("demo", "log.txt");
    ASSERT_FALSE(text.empty()) << "no log of the demo tour";
    EXPECT_NE(text.find("sdk demo: no SDK server"), std::string::npos);
    EXPECT_EQ(text.find("sdk: on"), std::string::npos);
}
} // namespace
