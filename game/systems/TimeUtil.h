#pragma once
// TimeUtil: the game's wall clock in milliseconds since 1970-01-01 00:00:00 UTC, the
// millisecond offset the scripts set against the server, the movement-report flag and
// timer. GameClock: the server clock in whole seconds, the cooldown records ticked
// every frame, and the time-zone bias the native task system reads.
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

extern double clockOffsetMs;
// Carried by every movement report sent afterwards.
extern uint8_t moveReportFlag;
// Grows with the movement steps' delta time; a report goes out past 0.5 s.
extern float moveReportTimer;
} // namespace TimeUtil

class GameClock
{
public:
    struct Cooldown
    {
        float remaining;
        float total;
    };

    // Offset plus the current UTC seconds since 1970, truncated.
    int32_t ServerNow() const;
    // Server seconds t received at receiveMs (0: now): server time = t + elapsed + 0.5.
    void Sync(int32_t t, int32_t flag, double receiveMs);
    void SetCooldown(int32_t id, float remaining, float total);
    bool GetCooldown(int32_t id, Cooldown& out) const;
    // Lowers every positive remaining time by the delta, clamped to [0, remaining].
    void Tick(float deltaTime);
    void Reset();

    double offsetSeconds = 0.0;
    double lastReceiveMs = 0.0;
    int32_t lastServerSeconds = 0;
    int32_t lastSyncFlag = 0;
    // Read by the native task system through its time-zone-bias host callback.
    int32_t timeZoneBias = 0;

private:
    std::map<int32_t, Cooldown> m_Cooldowns;
};
} // namespace Game
