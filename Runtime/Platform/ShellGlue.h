#pragma once
// The flat layer between the application shell and the engine: the shell starts,
// ticks, pauses and queries the player only through these functions, and the
// engine reaches back into the application delegate through the callbacks the
// delegate installs. Main thread only.
#include <cstdint>

class PlayerSettings;

// Start-up. Each ends the process with status 1 after printing its message when
// a step fails.
//
// Data folder "Data" under the bundle, the managed run time, the engine without
// graphics.
void MovraInitApplicationNoGraphics(const char* bundlePath);
// The graphics device, the delegate's graphics callback and the engine's graphics
// half. A headless run makes no device and has no rendering surface to set up:
// only the engine's graphics half runs.
void MovraInitApplicationGraphics(bool headless);
// The first scene.
void MovraLoadApplication();
// Runs before this layer ends the process itself (a failed start-up step, a quit): the
// shell waits there for work it started on other threads, which must not still run while
// the process is torn down.
void MovraSetBeforeExitHook(void (*hook)());
bool MovraHasBeforeExitHook();

// One frame of the player unless it is paused; a quit request found afterwards
// shuts the player down and ends the process with status 0.
void MovraPlayerLoopTick();
// One frame of the player whatever the pause state; no quit check.
void MovraPlayerLoopForced();
// The shell's per-frame input (motion sensors and touches) unless paused.
void MovraInputStep();
void MovraSetFocus(bool focused);
// Pauses (with notification) or resumes the player, then saves the preferences.
void MovraPause(bool paused);
bool MovraIsPaused();
void MovraFinishRendering();

// Settings, read afresh on every call.
bool MovraMinimumApiLevelMet(int api);
// The engine's target frame rate: below 1 gives 30, above 60 gives 60.
int MovraTargetFrameRate();
// The current quality level's anti-aliasing samples, 0 to 4.
int MovraMsaaSampleCount();
bool MovraUse32BitColor();
bool MovraUse24BitDepth();
bool MovraUseOSAutorotation();
int MovraTargetResolution();
int MovraAccelerometerFrequency();
// Whether any of the enabled-orientation bits (1 portrait, 2 upside down, 4 landscape left,
// 8 landscape right) is enabled in the screen manager; false without one.
bool MovraIsOrientationEnabled(int bits);

// Enabled-orientation bits (1 portrait, 2 upside down, 4 landscape left, 8 landscape
// right) that the player settings allow for automatic rotation.
int MovraAutorotationOrientationBits(const PlayerSettings& settings);
// The engine orientation requested at start for the settings' default screen
// orientation (0 portrait, 1 upside down, 2 landscape right, 3 landscape left,
// 4 automatic); 0 requests nothing.
int MovraInitialOrientationRequest(int defaultScreenOrientation);

// The frame statistics handed to the delegate when a frame was presented.
struct MovraFrameStats
{
    uint64_t fixedBehaviourTime;
    uint64_t fixedPhysicsTime;
    uint64_t updateTime;
    uint64_t delayedCallTime;
    uint64_t skinningTime;
    uint64_t animationTime;
    uint64_t renderingTime;
    int fixedStepCount;
    uint32_t frameCount;
};

// What the engine calls back in the application delegate; any may be null.
struct MovraDelegateCallbacks
{
    void (*gfxInited)() = nullptr;
    void (*present)(const MovraFrameStats& stats) = nullptr;
    void (*framerateChange)(int framesPerSecond) = nullptr;
    // The interface the delegate chose: 2 OpenGL ES 2.0, 3 OpenGL ES 3.0, 4 Metal.
    int (*renderingAPI)() = nullptr;
};
// Installs the callbacks; the frame-rate change is routed from the scripts' setter.
void MovraSetDelegateCallbacks(const MovraDelegateCallbacks& callbacks);

// Called by a graphics device's present.
void MovraFramePresented();

// Entries the engine's internal calls reach.
// The motion manager's gyroscope (false before the graphics start-up started the sensors).
bool IsGyroAvailable();
namespace InputImpl
{
int mainGyroIndex_Internal();
}
namespace iPhoneImpl
{
const char* get_vendorIdentifier();
const char* get_advertisingIdentifier();
bool get_advertisingTrackingEnabled();
}
