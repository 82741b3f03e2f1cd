// What the player's start-up hands the layers below the game before the first frame: the
// native task system reads the game's clocks, the native patcher asks the game's disk query,
// the game session stamps protocols with the game clock and its decoder asks the session
// layer about every header, and content packs install through the patcher bridge.
#include <gtest/gtest.h>

#include "QuarnEngine/Quarn/Patcher/Patcher.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"
#include "game/app/services/SmallUtilities.h"
#include "game/net/NetSession.h"
#include "game/net/Protocol.h"
#include "game/systems/data/TaskBridge.h"
#include "game/systems/data/TimeUtil.h"
#include "game/systems/downloads/PackManager.h"
#include "platform/tressel/Runtime.h"
#include "tests/game/lua/bindings/PlayerRegistration.h"

namespace
{
class StartupHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tressel::Initialize("Startup Hooks Tests");
        LuaTest::RegisterAsThePlayerDoes();
    }
    void TearDown() override
    {
        Game::TimeUtil::SetClockForTests(nullptr);
        Game::DiskSpace::SetQuery(nullptr);
    }
};

TEST_F(StartupHooksTest, TheTaskSystemReadsTheGamesClocks)
{
    const TaskCurTimeFunc now = task_GetCurTimeCallback();
    const TaskTimeZoneBiasFunc bias = task_GetTimeZoneBiasCallback();
    ASSERT_NE(now, nullptr);
    ASSERT_NE(bias, nullptr);
    ASSERT_NE(task_GetNotifyServerCallback(), nullptr);
    EXPECT_NEAR(double(now()), double(Game::TaskBridge::GetCurTime()), 1.0);
    EXPECT_EQ(bias(), Game::TaskBridge::GetTimeZoneBias());
}

TEST_F(StartupHooksTest, ThePatchersFreeSpaceCheckAsksTheGamesDiskQuery)
{
    const auto hasFreeSpace = PatcherSpace::Patcher::Instance().callbacks.HasFreeSpace;
    ASSERT_NE(hasFreeSpace, nullptr);
    Game::DiskSpace::SetQuery([](uint64_t* bytes) {
        *bytes = 1000;
        return true;
    });
    EXPECT_TRUE(hasFreeSpace("/", 1000));
    EXPECT_FALSE(hasFreeSpace("/", 1001));
    EXPECT_TRUE(Game::PackManager::HasInstallStarter()) << "content packs install through the bridge";
}

TEST_F(StartupHooksTest, TheGameSessionStampsWithTheGameClockAndChecksEveryHeader)
{
    Game::TimeUtil::SetClockForTests([] { return 987654321.25; });
    const Game::NetGameServices services = Game::NetSession::GetGameServices();
    ASSERT_TRUE(services.gameClockMilliseconds && services.engineTime && services.describeDevice);
    EXPECT_DOUBLE_EQ(services.gameClockMilliseconds(), 987654321.25);
    EXPECT_NE(Game::QNET::Protocol::GetCheckInputHook(), nullptr);
}
} // namespace
