#pragma once
// AppClock: watches for long gaps between frames (the application was suspended) and keeps
// the network type seen at the last tick. The clock is the host's millisecond tick count
// (a signed 32-bit counter) in seconds.
namespace Game::AppClock
{
extern double lastTick;
extern double lastGap;
extern bool onCellular;

inline constexpr double kGapSeconds = 4.0;

double NowSeconds();
// Start values: lastTick = now, lastGap = now - 10.
void Start();
void Tick();
bool RecentlyResumed();

double GetLastTick();
void SetLastTick(double value);
double GetLastGap();
void SetLastGap(double value);
bool IsOnCellular();
void SetOnCellular(bool value);
} // namespace Game::AppClock
