#pragma once
// One frame of the engine: time, background loading, input, the fixed-step simulation,
// the behaviour updates, animation and particles, rendering and the end-of-frame work,
// in a fixed order, with the frame's timing totals for the shell's statistics.
#include <cstdint>

// Ticks of the monotonic host clock (nanoseconds here).
uint64_t GetHostTicks();

struct FrameTimingStats
{
    uint64_t fixedBehaviourTime;
    uint64_t fixedPhysicsTime;
    uint64_t updateTime;
    uint64_t delayedCallTime;
    uint64_t skinningTime;
    uint64_t animationTime;
    uint64_t renderingTime;
    int fixedStepCount;
};

// An optional object told twice per frame (after the particles and after the UpdateManager).
class PlayerLoopFrameCallback
{
public:
    virtual ~PlayerLoopFrameCallback() {}
    virtual void OnFramePoint() = 0;
};

// False only when the frame was skipped because the graphics device is lost.
bool PlayerLoop(bool batchMode, bool renderFrame, PlayerLoopFrameCallback* frameCallback);
void RenderFrame(bool presentNow);
void PresentFrame();
void UpdateCursorInsideWindow();
const FrameTimingStats& GetFrameTimingStats();
bool IsFrameBegun();
// Increased once per frame near its end; the dynamic font cache stamps character use with it.
uint32_t GetGlobalFrameCount();

// Calls every render plugin's event callback around the device's plugin-event preparation.
// No module of this program registers a plugin, so the table stays empty.
void IssuePluginEventToPlugins(int eventId);
