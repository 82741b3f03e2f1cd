/*
 * Supplies the current time from the system clock or a replacement, and builds on it a server
 * clock and a table of cooldowns. Sync stores only an offset, which ServerNow adds to the local
 * time on each call, so a change of the local clock shifts the server time until the next Sync.
 */
#include "game/systems/TimeUtil.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Game
{
namespace TimeUtil
{
double clockOffsetMs = 0.0;
uint8_t moveReportFlag = 0;
float moveReportTimer = 0.0f;

namespace
{
std::function<double()>& Clock()
{
    static std::function<double()> clock;
    return clock;
}
} // namespace

double NowSinceEpoch()
{
    if (Clock())
        return Clock()();
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(now).count();
}

double MillisSinceSecondReference() { return NowSinceEpoch() - kSecondReferenceMs; }

void SetClockForTests(std::function<double()> nowMs) { Clock() = std::move(nowMs); }
} // namespace TimeUtil

int32_t GameClock::ServerNow() const
{
    double seconds = offsetSeconds + std::floor(TimeUtil::NowSinceEpoch() / 1000.0);
    // Clamped first because converting an out-of-range double to a 32-bit integer is undefined.
    return static_cast<int32_t>(std::clamp(seconds, -2147483648.0, 2147483647.0));
}

void GameClock::Sync(int32_t t, int32_t flag, double receiveMs)
{
    const double now = TimeUtil::NowSinceEpoch();
    lastReceiveMs = receiveMs != 0.0 ? receiveMs : now;
    lastServerSeconds = t;
    lastSyncFlag = flag;
    const double elapsed = (now - lastReceiveMs) / 1000.0;
    // With t = 1000 received 2 s ago and a local time of 5000 s, the offset is -3997.5 and
    // ServerNow gives 1002.
    offsetSeconds = t + elapsed + 0.5 - now / 1000.0;
}

void GameClock::SetCooldown(int32_t id, float remaining, float total)
{
    Cooldown& record = m_Cooldowns[id];
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    record.remaining = std::clamp(remaining, 0.0f, std::max(total, 0.0f));
    record.total = total;
}

bool GameClock::GetCooldown(int32_t id, Cooldown& out) const
{
    auto it = m_Cooldowns.find(id);
    if (it == m_Cooldowns.end())
        return false;
    out = it->second;
    return true;
}

// Finished records stay in the map at 0, so GetCooldown still finds them.
void GameClock::Tick(float deltaTime)
{
    for (auto& [id, record] : m_Cooldowns)
        if (record.remaining > 0.0f)
            record.remaining = std::clamp(record.remaining - deltaTime, 0.0f, record.remaining);
}

// Clears the time-zone bias and the sync values along with the cooldowns.
void GameClock::Reset()
{
    *this = GameClock();
}
} // namespace Game
