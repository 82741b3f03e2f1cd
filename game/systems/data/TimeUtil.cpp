/*
 * Derives every clock from NowSinceEpoch, so replacing that one source moves them together; only
 * the time-zone bias asks the system directly. GameClock turns a server reply into an offset from
 * local time, which ServerNow adds to the current second, and also keeps the raw sync point for
 * ServerNowFromSync. Countdowns are separate from both: they fall only by the dt passed to each
 * tick.
 */
#include "game/systems/data/TimeUtil.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "scripting-api/MovraEngine/Core/PlatformFacades.h"

namespace Game
{
namespace TimeUtil
{
int64_t offsetSeconds = 0;
double clockOffsetMs = 0.0;
uint8_t moveReportFlag = 0;

namespace
{
std::function<double()>& Clock()
{
    // An empty function means the system clock. Being local, it is built on first use, so other
    // static initialisers may ask for the time.
    static std::function<double()> clock;
    return clock;
}

double SystemMs()
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(now).count();
}

double StartMs()
{
    // Fixed by the first call; replacing the clock later does not move it.
    static const double start = NowSinceEpoch();
    return start;
}

// Clamps first because converting an out-of-range double to an integer is undefined.
int32_t ClampToInt32(double value) { return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0)); }
} // namespace

double NowSinceEpoch()
{
    if (Clock())
        return Clock()();
    return SystemMs();
}

double MillisSinceSecondReference() { return NowSinceEpoch() - kSecondReferenceMs; }

void SetClockForTests(std::function<double()> nowMs) { Clock() = std::move(nowMs); }

int64_t NowSeconds() { return static_cast<int64_t>(std::floor(NowSinceEpoch() / 1000.0)); }
double NowSecondsExact() { return NowSinceEpoch() / 1000.0; }
double SecondsSinceStart() { return MillisecondsSinceStart() / 1000.0; }
double MillisecondsSinceStart() { return NowSinceEpoch() - StartMs(); }

int64_t SetServerSeconds(int64_t serverSeconds)
{
    const int64_t now = NowSeconds();
    // Positive when the local clock is ahead: local 1000 and server 1030 store -30, and
    // ServerSeconds then adds the 30 back.
    offsetSeconds = now - serverSeconds;
    return now;
}

int64_t ServerSeconds() { return NowSeconds() - offsetSeconds; }
float GetTimeScale() { return MovraEngine::Time::get_timeScale(); }
void SetTimeScale(float scale) { MovraEngine::Time::set_timeScale(scale); }
double StampIfSet(double x) { return x == 0.0 ? 0.0 : NowSinceEpoch(); }

int32_t LocalTimeZoneBias()
{
    const time_t now = time(nullptr);
    struct tm local = {};
    if (localtime_r(&now, &local) == nullptr)
        return 0;
    // tm_gmtoff counts seconds east of UTC, hence the negative divisor: 19800 (UTC+5:30) gives
    // -330.
    return static_cast<int32_t>(local.tm_gmtoff / -60);
}
} // namespace TimeUtil

GameClock::GameClock() : timeZoneBias(TimeUtil::LocalTimeZoneBias())
{
    (void)TimeUtil::MillisecondsSinceStart();
}

int32_t GameClock::ServerNow() const
{
    return TimeUtil::ClampToInt32(serverOffset + std::floor(TimeUtil::NowSecondsExact()));
}

int32_t GameClock::ServerNowFromSync() const
{
    if (lastReceiveMs == 0.0)
        return 0;
    // Counts from the send time without rounding, so it can be a second behind ServerNow: 1.7 s
    // after a request answered with 1000, this gives 1001 where ServerNow gives 1002.
    const double elapsed = std::trunc((TimeUtil::NowSinceEpoch() - lastReceiveMs) / 1000.0);
    return TimeUtil::ClampToInt32(lastServerSeconds + elapsed);
}

void GameClock::Synchronise(int32_t serverSeconds, double sendMs)
{
    const double now = TimeUtil::NowSinceEpoch();
    double elapsed = 0.0;
    if (sendMs != 0.0)
    {
        // The sync point is the send time, so the trip counts as elapsed time.
        lastReceiveMs = sendMs;
        elapsed = (now - sendMs) / 1000.0;
    }
    else
        lastReceiveMs = now;
    lastServerSeconds = serverSeconds;
    // Rounded elapsed seconds minus the floored local second, so ServerNow (which floors the
    // local time again) gives the server's second plus the elapsed time at once; truncating
    // (elapsed + 0.5 - exact local seconds) as a whole ran one second ahead whenever the local
    // fraction was below a half.
    serverOffset = TimeUtil::ClampToInt32(serverSeconds + std::floor(elapsed + 0.5) - std::floor(now / 1000.0));
}

void GameClock::SynchroniseFromServer(int32_t serverSeconds, bool flag, double sendMs)
{
    Synchronise(serverSeconds, sendMs);
    if (flag)
        (void)TimeUtil::StampIfSet(sendMs);
}

void GameClock::Sync(int32_t t, int32_t flag, double receiveMs)
{
    // Kept exactly as received; the call below passes it on only as zero or non-zero.
    lastSyncFlag = flag;
    SynchroniseFromServer(t, flag != 0, receiveMs);
}

void GameClock::SetCountdown(int32_t id, float remaining, float total)
{
    // Creates the entry for a new id and overwrites a known one.
    Cooldown& record = m_Cooldowns[id];
    // A negative total clamps to 0: clamping to [0, total] there has no answer.
    record.remaining = std::clamp(remaining, 0.0f, std::max(total, 0.0f));
    // Stored unclamped, so a total of -2 stays -2 beside a remaining time of 0.
    record.total = total;
}

const GameClock::Cooldown* GameClock::GetCountdown(int32_t id) const
{
    auto it = m_Cooldowns.find(id);
    // Points into the map, so it sees later ticks and must not be kept across Reset.
    return it == m_Cooldowns.end() ? nullptr : &it->second;
}

bool GameClock::GetCooldown(int32_t id, Cooldown& out) const
{
    const Cooldown* record = GetCountdown(id);
    // An unknown id leaves out untouched.
    if (record == nullptr)
        return false;
    out = *record;
    return true;
}

bool GameClock::TickCountdowns(float dt)
{
    // The upper bound keeps a negative dt from lengthening a countdown.
    for (auto& [id, record] : m_Cooldowns)
        if (record.remaining > 0.0f)
            record.remaining = std::clamp(record.remaining - dt, 0.0f, record.remaining);
    return true;
}

void GameClock::Reset()
{
    *this = GameClock();
}
} // namespace Game
