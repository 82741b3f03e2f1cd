#pragma once
// TimeUtil: the game's wall clock in milliseconds since 1970-01-01 00:00:00 UTC, the seconds
// clocks since the epoch and since start-up, the simple server-seconds offset, the
// millisecond offset the scripts set against the server, the movement-report flag and
// timer. GameClock: the server clock in whole seconds, the countdowns ticked every frame,
// and the time-zone bias the native task system reads.
#include <cstdint>
#include <functional>
#include <map>

namespace Game
{
namespace TimeUtil
{
// The UTC milliseconds since 1970 (with a fraction).
double NowSinceEpoch();
// Milliseconds since the second reference time, 2000-01-01 00:00:00 UTC.
double MillisSinceSecondReference();
inline constexpr double kSecondReferenceMs = 946684800000.0;
// Tests replace the wall clock; null restores the system clock.
void SetClockForTests(std::function<double()> nowMs);

// Whole seconds since the epoch, floored (a time 1.9 s past a second gives that second).
int64_t NowSeconds();
// Seconds since the epoch with the fraction.
double NowSecondsExact();
// Since the first use of the clocks (start-up).
double SecondsSinceStart();
double MillisecondsSinceStart();
// Stores local minus server seconds; answers NowSeconds.
int64_t SetServerSeconds(int64_t serverSeconds);
int64_t ServerSeconds();
float GetTimeScale();
void SetTimeScale(float scale);
// 0 for 0, else NowSinceEpoch.
double StampIfSet(double x);
// Minutes to add to local time to reach UTC for the zone in effect now (UTC+8 gives -480).
int32_t LocalTimeZoneBias();

extern int64_t offsetSeconds;
extern double clockOffsetMs;
// Carried by every movement report sent afterwards.
extern uint8_t moveReportFlag;
} // namespace TimeUtil

class GameClock
{
public:
    struct Cooldown
    {
        float remaining;
        float total;
    };

    // The bias starts as the local zone's.
    GameClock();

    // Offset plus the current UTC seconds since 1970, floored.
    int32_t ServerNow() const;
    // 0 before any synchronisation, else the synchronised seconds plus the whole seconds since.
    int32_t ServerNowFromSync() const;
    // Server seconds received with a request sent at sendMs (0: now). Floors throughout, so
    // the server time afterwards is t plus the rounded elapsed seconds whatever the fraction.
    void Synchronise(int32_t serverSeconds, double sendMs);
    // As Synchronise; the flag changes nothing.
    void SynchroniseFromServer(int32_t serverSeconds, bool flag, double sendMs);
    void Sync(int32_t t, int32_t flag, double receiveMs);

    void SetTimeZoneBias(int32_t bias) { timeZoneBias = bias; }
    int32_t GetTimeZoneBias() const { return timeZoneBias; }

    // Remaining clamped to [0, total].
    void SetCountdown(int32_t id, float remaining, float total);
    // Null for an unknown id.
    const Cooldown* GetCountdown(int32_t id) const;
    // Lowers every positive remaining time by dt, clamped to [0, remaining]; entries stay.
    bool TickCountdowns(float dt);
    size_t CountdownCount() const { return m_Cooldowns.size(); }

    void SetCooldown(int32_t id, float remaining, float total) { SetCountdown(id, remaining, total); }
    bool GetCooldown(int32_t id, Cooldown& out) const;
    void Tick(float deltaTime) { TickCountdowns(deltaTime); }
    void Reset();

    int32_t serverOffset = 0;
    double lastReceiveMs = 0.0;
    int32_t lastServerSeconds = 0;
    int32_t lastSyncFlag = 0;
    // Read by the native task system through its time-zone-bias host callback.
    int32_t timeZoneBias = 0;

private:
    std::map<int32_t, Cooldown> m_Cooldowns;
};
} // namespace Game
