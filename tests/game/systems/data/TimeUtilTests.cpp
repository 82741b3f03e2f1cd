// The clocks: the seconds clocks floor, the server clock synchronises without drifting half
// a second, the time-zone bias follows TZ (read in child processes), and the countdowns clamp.
#include "game/systems/data/TimeUtil.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace DataTests
{
namespace
{
using Game::GameClock;
using Game::TimeUtil::SetClockForTests;

struct FixedClock
{
    explicit FixedClock(double ms) { Set(ms); }
    ~FixedClock() { SetClockForTests(nullptr); }
    void Set(double ms)
    {
        now = ms;
        SetClockForTests([this] { return now; });
    }
    double now;
};

// The bias a fresh clock takes in a child whose TZ is the zone (exit status: bias + 1000).
int BiasUnder(const char* zone)
{
    const pid_t child = fork();
    if (child == 0)
    {
        setenv("TZ", zone, 1);
        tzset();
        GameClock clock;
        _exit(clock.GetTimeZoneBias() + 1000 < 0 ? 0 : (clock.GetTimeZoneBias() + 1000) % 256);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TimeUtilTest, TimeZoneBiasFollowsTheLocalZone)
{
    // UTC+8 gives -480, UTC+5:30 -330, UTC-5 300; POSIX TZ names the offset west of UTC.
    struct Case
    {
        const char* zone;
        int bias;
    };
    for (const Case& c : {Case{"UTC0", 0}, Case{"XST-8", -480}, Case{"IST-5:30", -330}, Case{"EST5", 300}})
        EXPECT_EQ(BiasUnder(c.zone), (c.bias + 1000) % 256) << c.zone;
}

TEST(TimeUtilTest, SecondsClocksFloorAndTheServerOffsetHolds)
{
    FixedClock clock(1700000001900.0);
    EXPECT_EQ(Game::TimeUtil::NowSeconds(), 1700000001) << "1.9 s after a whole second";
    EXPECT_DOUBLE_EQ(Game::TimeUtil::NowSecondsExact(), 1700000001.9);
    EXPECT_EQ(Game::TimeUtil::SetServerSeconds(1700000000), 1700000001);
    EXPECT_EQ(Game::TimeUtil::offsetSeconds, 1);
    clock.Set(1700000010000.0);
    EXPECT_EQ(Game::TimeUtil::ServerSeconds(), 1700000009);
    EXPECT_EQ(Game::TimeUtil::StampIfSet(0), 0.0);
    EXPECT_EQ(Game::TimeUtil::StampIfSet(5), 1700000010000.0);
    Game::TimeUtil::SetServerSeconds(1700000010);
}

TEST(TimeUtilTest, SynchroniseGivesTheServerSecondWhateverTheFraction)
{
    // Every fraction of the local second: truncating a negative remainder would give 1001
    // for half of them.
    for (double fraction = 0.0; fraction < 1000.0; fraction += 125.0)
    {
        FixedClock clock(1700000000000.0 + fraction);
        GameClock c;
        EXPECT_EQ(c.ServerNowFromSync(), 0) << "never synchronised";
        c.Synchronise(1000, 0);
        EXPECT_EQ(c.ServerNow(), 1000) << fraction;
        EXPECT_EQ(c.ServerNowFromSync(), 1000) << fraction;
        clock.Set(clock.now + 2500.0);
        EXPECT_EQ(c.ServerNowFromSync(), 1002) << "whole seconds since";
    }
    FixedClock clock(1700000000300.0);
    GameClock c;
    c.SynchroniseFromServer(5000, true, 1700000000300.0 - 3600.0); // sent 3.6 s ago
    EXPECT_EQ(c.ServerNow(), 5004) << "the elapsed seconds rounded";
    c.Synchronise(5000, 1700000000300.0 - 3400.0);
    EXPECT_EQ(c.ServerNow(), 5003);
}

TEST(TimeUtilTest, CountdownsClampAndStay)
{
    GameClock c;
    EXPECT_TRUE(c.TickCountdowns(1.0f)) << "an empty table";
    c.SetCountdown(7, 12, 10);
    EXPECT_FLOAT_EQ(c.GetCountdown(7)->remaining, 10.0f);
    EXPECT_FLOAT_EQ(c.GetCountdown(7)->total, 10.0f);
    c.SetCountdown(7, -3, 10);
    EXPECT_FLOAT_EQ(c.GetCountdown(7)->remaining, 0.0f);
    c.SetCountdown(8, 0.1f, 1);
    EXPECT_TRUE(c.TickCountdowns(0.25f));
    ASSERT_NE(c.GetCountdown(8), nullptr) << "entries are never removed";
    EXPECT_FLOAT_EQ(c.GetCountdown(8)->remaining, 0.0f);
    c.SetCountdown(9, 3, 3);
    for (int i = 0; i < 12; ++i)
        c.TickCountdowns(0.25f);
    EXPECT_FLOAT_EQ(c.GetCountdown(9)->remaining, 0.0f);
    EXPECT_EQ(c.GetCountdown(99), nullptr);
    EXPECT_EQ(c.CountdownCount(), 3u);
}
} // namespace
} // namespace DataTests
