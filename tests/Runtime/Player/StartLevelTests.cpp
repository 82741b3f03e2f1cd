// The start level of --level: a level of the build is accepted by name, any other is refused
// with the names the build has.
#include <gtest/gtest.h>

#include <string>

#include "PlayerTestSupport.h"
#include "Runtime/Objects/BuildSettings.h"

using namespace PlayerTestSupport;

class StartLevelTest : public PlayerTest
{
protected:
    void TearDown() override
    {
        SetStartLevel("");
        PlayerTest::TearDown();
    }
};

TEST_F(StartLevelTest, BuildLevelsAreAcceptedAndOthersRefused)
{
    ASSERT_TRUE(StartDemoPlayer()) << Output();
    std::string error;
    SetStartLevel("");
    EXPECT_TRUE(CheckStartLevel(error)) << "no start level: the first scene";
    for (const char* name : {"World", "Arena", "Demo", "world", "Play"})
    {
        SetStartLevel(name);
        EXPECT_TRUE(CheckStartLevel(error)) << name;
    }
    SetStartLevel("Wrold");
    EXPECT_FALSE(CheckStartLevel(error));
    EXPECT_EQ(error, "no level \"Wrold\" in the data (Demo, Arena, World, Play)");
    EXPECT_EQ(GetStartLevel(), "Wrold");
}
