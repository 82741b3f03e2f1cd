/*
 * Compares the time of each tick with the one before and remembers when a long gap was last seen.
 * Start must run before the first Tick, since both measure against the same stored times.
 */
#include "game/app/AppClock.h"

#include "base/FormatString.h"
#include "game/app/AppLog.h"
#include "game/app/GameHost.h"

namespace Game::AppClock
{
double lastTick = 0.0;
double lastGap = 0.0;
bool onCellular = false;

double NowSeconds() { return GameHost::Get().TickCountMs() / 1000.0; }

void Start()
{
    const double now = NowSeconds();
    lastTick = now;
    // Ten seconds back is beyond the four-second window, so RecentlyResumed does not answer true
    // right after the start.
    lastGap = now - 10.0;
}

void Tick()
{
    const double now = NowSeconds();
    // The test has to come before lastTick is overwritten below, or the gap would be lost.
    if (now - lastTick > kGapSeconds)
    {
        AppLog::Info(FormatString("Frame gap of %d seconds: the application was suspended",
                                  static_cast<int>(now - lastTick)));
        lastGap = now;
    }
    lastTick = now;
    onCellular = GameHost::Get().OnCarrierNetwork();
}

bool RecentlyResumed()
{
    const double now = NowSeconds();
    if (now - lastGap < kGapSeconds)
        return true;
    // Covers a caller that runs after a suspension but before the next Tick has recorded the gap.
    return now - lastTick > kGapSeconds;
}

double GetLastTick() { return lastTick; }
void SetLastTick(double value) { lastTick = value; }
double GetLastGap() { return lastGap; }
void SetLastGap(double value) { lastGap = value; }
bool IsOnCellular() { return onCellular; }
void SetOnCellular(bool value) { onCellular = value; }
} // namespace Game::AppClock
