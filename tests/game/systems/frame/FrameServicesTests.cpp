// The frame services: the update-data check and its version comparison, the heartbeat's
// send hold-off, the surfaces, and the start-up's steps.
#include <gtest/gtest.h>

#include <fstream>

#include "base/Logging.h"
#include "game/net/NetSession.h"
#include "game/systems/data/TimeUtil.h"
#include "game/systems/data/UpdateState.h"
#include "game/systems/frame/FrameServices.h"
#include "platform/tressel/Runtime.h"
#include "tests/TestTempDir.h"

using namespace Game;

namespace
{
// The engine clock during these tests. It moves only when a test sets it, so elapsed times are
// exact.
double g_FrameNow = 0.0;
bool g_Complete = false;

class FrameServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tressel::Initialize("Frame Services Tests");
        FrameServices::get_Instance().ResetForTests();
        // Set after the reset, so that the reset can't undo it.
        FrameServices::get_Instance().engineTime = [] { return g_FrameNow; };
        g_FrameNow = 0.0;
    }
    void TearDown() override
    {
        FrameServices::get_Instance().engineTime = nullptr;
        // A static hook that one test replaces. Putting it back here matters to the test of the
        // update flow's counts, which asserts that it starts with this function.
        FrameServices::updateComplete = &UpdateState::IsComplete;
        UpdateState::ResetForTests();
        FrameServices::get_Instance().ResetForTests();
    }
    void WriteVersion(const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the caller reads it. Each call replaces the whole file.
        std::ofstream(dir.Path() / FrameServices::kVersionFileName, std::ios::binary) << text;
    }
    TestTempDir dir;
};
} // namespace

// Parts compare as numbers, so 1.2 is below 1.10 because 2 < 10, and 10.0 is above 9.0 where a
// text comparison would say otherwise. The first differing part decides, and missing parts count
// as 0, which makes 1.0 equal to 1.0.0 and the empty version equal to 0.
TEST(FrameServicesVersions, VersionsCompareByNumericParts)
{
    const struct
    {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"10.0", "9.0", 1}, {"9.0", "10.0", -1}, {"1.0", "1.0.0", 0}, {"1.2", "1.10", -1},
        {"2", "1.9.9", 1},  {"1.0.1", "1.0", 1}, {"", "0", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameServices::CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST_F(FrameServicesTest, UpdateDataIsReadyOnlyWithACompleteUpdateOrARecentEnoughVersionFile)
{
    ASSERT_FALSE(dir.Path().empty());
    EXPECT_FALSE(FrameServices::UpdateDataReady(dir.Path().string())) << "no version file: layer 1 empty";
    EXPECT_FALSE(FrameServices::UpdateDataReady((dir.Path() / "missing").string())) << "no folder";
    WriteVersion("0.9\n");
    EXPECT_FALSE(FrameServices::UpdateDataReady(dir.Path().string())) << "a lower version";
    WriteVersion("10.0\n");
    EXPECT_TRUE(FrameServices::UpdateDataReady(dir.Path().string())) << "10.0 is newer than 1.0";
    WriteVersion("not a version");
    EXPECT_FALSE(FrameServices::UpdateDataReady(dir.Path().string()));
    // The folder still holds the unreadable version, so a ready answer can come only from the
    // completed update.
    g_Complete = true;
    FrameServices::updateComplete = [] { return g_Complete; };
    EXPECT_TRUE(FrameServices::UpdateDataReady(dir.Path().string())) << "a complete update wins";
}

TEST_F(FrameServicesTest, TheUpdateFlowsCountsOpenTheUpdateDataWithoutAVersionFile)
{
    // A fresh folder that hides the fixture's own. No version file is written to it, so the two
    // counts alone decide.
    TestTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    ASSERT_EQ(FrameServices::updateComplete, &UpdateState::IsComplete);
    const struct
    {
        int32_t required, current;
        // A negative required count is not ready even with 5 done, although 5 is above -1.
        // Otherwise the current count must reach the required one: 2 of 3 fails, 3 of 3 and 4 of 3
        // pass, and 0 of 0 is complete at once.
        bool ready;
    } cases[] = {{-1, 5, false}, {3, 2, false}, {3, 3, true}, {3, 4, true}, {0, 0, true}};
    for (const auto& c : cases)
    {
        UpdateState::SetRequiredCount(c.required);
        UpdateState::SetCurrentCount(c.current);
        EXPECT_EQ(FrameServices::UpdateDataReady(dir.Path().string()), c.ready)
            << "required " << c.required << ", current " << c.current;
    }
}

TEST_F(FrameServicesTest, TheGameSessionStampsWithTheGameClockAndTicksOnEngineTime)
{
    TimeUtil::SetClockForTests([] { return 1234567.5; });
    FrameServices::get_Instance().sendHoldOff = 2.5f;
    FrameServices::InstallSessionServices();
    const NetGameServices services = NetSession::GetGameServices();
    // Fatal on failure, because the services are called below and an empty one can't be.
    ASSERT_TRUE(services.gameClockMilliseconds && services.engineTime && services.sendHoldOff);
    EXPECT_DOUBLE_EQ(services.gameClockMilliseconds(), 1234567.5);
    EXPECT_FLOAT_EQ(services.sendHoldOff(), 2.5f);
    EXPECT_FALSE(services.tickCount) << "the tick count stays the system's";
    EXPECT_EQ(services.engineTime(), 0.0) << "no engine clock yet: the session's engine time stands at 0";
    // The clock and the session's services are static and the fixture's TearDown does not touch
    // them, so the test puts them back itself.
    TimeUtil::SetClockForTests(nullptr);
    NetSession::SetGameServices({});
}

TEST_F(FrameServicesTest, TheHeartbeatWearsTheHoldOffDownAndTicksEveryTwoSeconds)
{
    FrameServices& services = FrameServices::get_Instance();
    services.StartHeartbeat();
    services.sendHoldOff = 1.5f;
    // Were this first tick measured from 0, ten seconds would pass at once and use up the hold-off
    // of 1.5.
    g_FrameNow = 10.0;
    services.TickHeartbeat();
    EXPECT_EQ(services.sendHoldOff, 1.5f) << "the first tick only notes the time";
    g_FrameNow = 11.0;
    services.TickHeartbeat();
    EXPECT_FLOAT_EQ(services.sendHoldOff, 0.5f);
    EXPECT_EQ(services.HeartbeatCount(), 0);
    // 1.25 seconds after the last tick, more than the 0.5 left, so the hold-off stops at 0. It is
    // also 2.25 seconds after the start at 10, past the first beat at 12.
    g_FrameNow = 12.25;
    services.TickHeartbeat();
    EXPECT_EQ(services.sendHoldOff, 0.0f) << "never below 0";
    EXPECT_EQ(services.HeartbeatCount(), 1);
    // A late tick catches up: the beats at 14 and 16 both fall within this gap of 4.25 seconds, so
    // the count goes from 1 to 3.
    g_FrameNow = 16.5;
    services.TickHeartbeat();
    EXPECT_EQ(services.HeartbeatCount(), 3);
}

TEST_F(FrameServicesTest, ASurfaceRegisteredTwiceIsKeptOnce)
{
    FrameServices& services = FrameServices::get_Instance();
    // Registration goes by address, so any object will do. One unregister must be enough after two
    // registers, as no count is kept.
    int surface = 0;
    services.RegisterSurface(&surface);
    services.RegisterSurface(&surface);
    EXPECT_EQ(services.MeshEffectCount(), 1u);
    services.UnregisterSurface(&surface);
    EXPECT_EQ(services.MeshEffectCount(), 0u);
}

TEST_F(FrameServicesTest, StartupStopsOnPackagesAndOtherwiseStartsTheTrackerAndTheCacheRoot)
{
    FrameServices& services = FrameServices::get_Instance();
    int roots = 0;
    // Captures a local by reference, so it has to be removed at the end of the test, before that
    // local goes away.
    services.createObjectCacheRoot = [&] { ++roots; };
    PackageStartupArgs missing{(dir.Path() / "none").string(), (dir.Path() / "none").string(), false, nullptr};
    EXPECT_FALSE(services.Startup(missing));
    EXPECT_EQ(roots, 0);
    EXPECT_EQ(services.tracker.get_Mode(), 0);
    // The same absent folders as before; only the third value differs, and it turns the stop into
    // a normal start.
    PackageStartupArgs loose{(dir.Path() / "none").string(), (dir.Path() / "none").string(), true, nullptr};
    EXPECT_TRUE(services.Startup(loose));
    EXPECT_EQ(roots, 1);
    EXPECT_EQ(services.tracker.get_Mode(), 1);
    // Absent update data does not stop the start-up; it is only noted.
    EXPECT_FALSE(services.get_UpdateDataReady());
    services.sendHoldOff = 5.0f;
    struct Message : Game::QNET::GameMessage
    {
        Message() : GameMessage(1) {}
    };
    EXPECT_FALSE(NetSession::Instance().SendMessage(Message())) << "held off (and not connected)";
    services.createObjectCacheRoot = nullptr;
}
