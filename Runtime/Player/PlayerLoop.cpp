/*
 * Runs one frame of the player: time and loading, input, fixed steps, script updates, animation,
 * particles, rendering and end-of-frame clean-up, in that order. The subsystems are reached
 * through two hook tables, so the order of the calls in PlayerLoop is what ties them together.
 * Phase times gather in shared totals that PresentFrame clears. A flag allows only one frame at a
 * time, and a lost graphics device either recovers or ends the frame early.
 */
#include "Runtime/Player/PlayerLoop.h"

#include <time.h>

#include <cmath>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/BuildSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PreloadManager.h"
#include "base/Logging.h"

namespace
{
bool g_InPlayerLoop = false;
// True from the end of drawing in RenderFrame until the frame is presented. A lost device or a
// changed resolution also clears it.
bool g_FrameBegun = false;
FrameTimingStats g_FrameStats = {};
uint32_t g_GlobalFrameCount = 0;

// Clears the recursion flag on every way out of a frame.
struct RecursionGuard
{
    ~RecursionGuard() { g_InPlayerLoop = false; }
};

// Adds the time of one phase to one of the frame's totals.
class PhaseTimer
{
public:
    // The lifetime of the object is the phase measured, in nanoseconds, so the braces around a
    // timer decide what is counted. Several timers may add to the same total, as the animation
    // passes do.
    explicit PhaseTimer(uint64_t& total) : m_Total(total), m_Start(GetHostTicks()) {}
    ~PhaseTimer() { m_Total += GetHostTicks() - m_Start; }

private:
    uint64_t& m_Total;
    uint64_t m_Start;
};

// Each bit names a point in the frame: 4 before the fixed steps, 1 inside each of them, 2 after
// the update and again after the late update, 32 while rendering. LevelIntegration.cpp uses 16
// after a level load.
void UpdateDelayedCalls(int modeMask)
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    if (hooks.delayedCallUpdate == nullptr)
        return;
    PhaseTimer timer(g_FrameStats.delayedCallTime);
    hooks.delayedCallUpdate(modeMask);
}

bool StepFixed()
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    // Without the hook the answer is false, which is what ends the loop in PlayerLoop.
    return hooks.timeStepFixed != nullptr && hooks.timeStepFixed();
}

float TimeScale()
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    // Defaults to normal speed, so a missing hook is not taken for stopped time.
    return hooks.timeScale != nullptr ? hooks.timeScale() : 1.0f;
}

void NetworkManagersUpdate()
{
    for (int slot : {static_cast<int>(kNetworkManager), static_cast<int>(kMasterServerInterface)})
    {
        if (GameManager* manager = dynamic_cast<GameManager*>(GetManagerFromTable(slot)))
            manager->NetworkUpdate();
    }
}

// One fixed step. Script updates come before physics, and the two animator passes enclose it, so
// the second pass can work with the step's results.
void FixedStepBody(bool firstStep)
{
    const PlayerLoopModuleHooks& loop = GetPlayerLoopModuleHooks();
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    // Runs once per frame however many steps follow, and not at all in a frame without steps.
    if (firstStep)
        CallHook(loop.physicsBeforeFixedSteps);
    CallHook(hooks.audioFixedUpdate);
    if (hooks.fixedBehaviourUpdate)
    {
        PhaseTimer timer(g_FrameStats.fixedBehaviourTime);
        hooks.fixedBehaviourUpdate();
    }
    {
        PhaseTimer timer(g_FrameStats.animationTime);
        CallHook(loop.animatorFixedPass1);
        CallHook(loop.legacyAnimationUpdate);
    }
    {
        PhaseTimer timer(g_FrameStats.fixedPhysicsTime);
        CallHook(loop.physicsFixedStep);
        CallHook(loop.physics2DFixedStep);
    }
    {
        PhaseTimer timer(g_FrameStats.animationTime);
        CallHook(loop.animatorFixedPass2);
    }
    UpdateDelayedCalls(1);
}
}

// Nanoseconds from a clock that does not jump when the system time is changed, so only differences
// mean anything. 2 s and 5 ns give 2000000005; the cast comes before the multiplication to keep it
// in 64 bits.
uint64_t GetHostTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

const FrameTimingStats& GetFrameTimingStats()
{
    return g_FrameStats;
}

bool IsFrameBegun()
{
    return g_FrameBegun;
}

uint32_t GetGlobalFrameCount()
{
    return g_GlobalFrameCount;
}

void UpdateCursorInsideWindow()
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    float x = 0.0f;
    float y = 0.0f;
    if (hooks.inputMousePosition)
        hooks.inputMousePosition(x, y);
    const float width = hooks.screenWidth ? static_cast<float>(hooks.screenWidth()) : 0.0f;
    const float height = hooks.screenHeight ? static_cast<float>(hooks.screenHeight()) : 0.0f;
    // The edges count as inside: on a screen 1920 wide, x = 1920 is inside and x = 1921 is not.
    const bool inside = x >= 0.0f && x <= width && y >= 0.0f && y <= height;
    if (hooks.screenSetCursorInsideWindow)
        hooks.screenSetCursorInsideWindow(inside);
}

void PresentFrame()
{
    CallHook(GetEngineModuleHooks().gfxPresentFrame);
    g_FrameBegun = false;
    // Clears the totals of every phase, so they must be read before presenting.
    memset(&g_FrameStats, 0, sizeof(g_FrameStats));
}

void RenderFrame(bool presentNow)
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    // Repeats until the device is valid after the frame was begun. A successful recovery goes
    // round again, so the frame is begun anew if it is no longer active; a failed one skips
    // drawing.
    for (;;)
    {
        if (hooks.gfxIsFrameActive == nullptr || !hooks.gfxIsFrameActive())
            CallHook(hooks.gfxBeginFrame);
        if (GfxDeviceIsValidState())
            break;
        if (hooks.gfxHandleInvalidState == nullptr || !hooks.gfxHandleInvalidState())
        {
            WarningString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }
    CallHook(hooks.renderOffscreenCameras);
    CallHook(hooks.renderCameras);
    CallHook(GetPlayerLoopModuleHooks().canvasRenderOverlays);
    CallHook(hooks.imguiRepaint);
    g_FrameBegun = true;
    // With presentNow false the frame stays open, and the caller must end and present it, as
    // PlayerLoop does after its delayed calls.
    if (presentNow)
    {
        CallHook(hooks.gfxEndFrame);
        CallHook(hooks.gfxPresentFrame);
        g_FrameBegun = false;
    }
}

bool PlayerLoop(bool batchMode, bool renderFrame, PlayerLoopFrameCallback* frameCallback)
{
    // This test must stay above the guard. A nested call that built one would clear the flag on
    // its way out while the outer frame is still running.
    if (g_InPlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    g_InPlayerLoop = true;
    RecursionGuard guard;

    const PlayerLoopModuleHooks& loop = GetPlayerLoopModuleHooks();
    const EngineModuleHooks& hooks = GetEngineModuleHooks();

    if (!GfxDeviceIsValidState())
    {
        g_FrameBegun = false;
        if (hooks.gfxHandleInvalidState == nullptr || !hooks.gfxHandleInvalidState())
        {
            WarningString("Skipped frame because GfxDevice is in invalid state (device lost)");
            // The only way to return false: the device is lost and could not be recovered.
            return false;
        }
    }

    if (hooks.proctexStep)
        hooks.proctexStep(false);
    if (!batchMode)
        UpdateCursorInsideWindow();
    // Read once, so the whole frame sticks to one answer even if a script changes the state
    // midway.
    const bool playing = IsWorldPlaying();

    CallHook(hooks.timeUpdate);
    CallHook(hooks.updateWebStreams);
    GetPreloadManager().UpdatePreloading();

    if (renderFrame)
        CallHook(hooks.rendererVisibilityPass);
    if (hooks.renderTexturePoolGarbageCollect)
        hooks.renderTexturePoolGarbageCollect(15);
    CallHook(hooks.textMeshGarbageCollect);
    CallHook(loop.canvasPreInputUpdate);

    if (playing)
        CallHook(hooks.inputProcess);
    UpdateDelayedCalls(4);
    // Compares with a small tolerance, so a scale that is nearly 0 also counts as stopped time.
    if (std::fabs(TimeScale()) < 1e-6f)
        CallHook(loop.physicsZeroTimeScale);
    CallHook(hooks.dispatchPendingScreenEvents);

    // The loop runs to completion even when not playing; only the bodies are skipped.
    int stepCount = 0;
    while (StepFixed())
    {
        // Three steps call the body with true, false and false and leave a step count of 3.
        if (playing)
            FixedStepBody(stepCount == 0);
        ++stepCount;
    }
    g_FrameStats.fixedStepCount = stepCount;
    if (playing)
    {
        // Called in frames without any fixed step too, as long as the world is playing.
        CallHook(loop.physicsAfterFixedSteps);
        CallHook(loop.physics2DAfterFixedSteps);
    }

    CallHook(hooks.imguiProcessInputEvents);
    if (playing && hooks.invokeMouseEvents)
    {
        const BuildSettings* build = GetBuildSettings();
        // The build records whether mouse events are used at all, so other games skip the work.
        // The first argument is 1 when the GUI has already used the mouse.
        if (build != nullptr && build->usesOnMouseEvents)
            hooks.invokeMouseEvents(hooks.guiMouseUsed && hooks.guiMouseUsed() ? 1 : 0, 1);
    }
    CallHook(loop.navigationUpdate);

    if (hooks.behaviourUpdate)
    {
        PhaseTimer timer(g_FrameStats.updateTime);
        hooks.behaviourUpdate();
    }
    UpdateDelayedCalls(2);

    if (playing)
    {
        {
            PhaseTimer timer(g_FrameStats.animationTime);
            CallHook(loop.animatorPass1);
            CallHook(loop.legacyAnimationUpdate);
            CallHook(loop.animatorPass2);
        }
        NetworkManagersUpdate();
    }

    // Opens the particle update that particlesEndUpdateAll closes further down. Late updates,
    // audio and emitters run in between, and the renderer updates wait until the jobs are synced.
    CallHook(hooks.particlesBeginUpdateAll);
    if (hooks.lateBehaviourUpdate)
    {
        PhaseTimer timer(g_FrameStats.updateTime);
        hooks.lateBehaviourUpdate();
    }
    UpdateDelayedCalls(2);

    CallHook(hooks.audioUpdate);
    CallHook(hooks.particleEmittersUpdateAll);
    // Validity is asked again here and below, because the device can be lost during the script
    // updates.
    if (playing && renderFrame && GfxDeviceIsValidState())
        CallHook(loop.physicsBeforeRendering);

    CallHook(hooks.particlesEndUpdateAll);
    CallHook(hooks.particlesSyncJobs);
    CallHook(hooks.rendererPendingSceneUpdates);
    if (frameCallback)
        frameCallback->OnFramePoint();

    if (renderFrame && GfxDeviceIsValidState() && hooks.skinnedMeshUpdateAll)
    {
        PhaseTimer timer(g_FrameStats.skinningTime);
        hooks.skinnedMeshUpdateAll();
    }
    CallHook(hooks.deliverSendMessageQueue);

    CallHook(hooks.updateManagerUpdate);
    if (frameCallback)
        frameCallback->OnFramePoint();
    if (renderFrame && GfxDeviceIsValidState())
        CallHook(hooks.audioUpdateVideoTextures);

    CallHook(loop.canvasUpdate1);
    CallHook(loop.canvasUpdate2);
    CallHook(loop.canvasUpdate3);
    CallHook(loop.canvasUpdate4);

    if (renderFrame)
    {
        // Presenting zeroes the totals; the rendering time is kept across it.
        const uint64_t renderStart = GetHostTicks();
        if (!batchMode)
            RenderFrame(false);
        // Runs in batch mode too. Otherwise it falls between drawing and the end of the frame, so
        // these calls still find the frame open.
        UpdateDelayedCalls(32);
        if (!batchMode)
        {
            CallHook(hooks.gfxEndFrame);
            PresentFrame();
        }
        // Added after PresentFrame has zeroed the totals, so this time survives until the next
        // present.
        g_FrameStats.renderingTime += GetHostTicks() - renderStart;
    }

    CallHook(hooks.rendererEndOfFramePass);
    CallHook(hooks.shaderApplyErrorFallbacks);
    if (hooks.screenApplyPendingResolution && hooks.screenApplyPendingResolution())
        g_FrameBegun = false;

    // Input is cleared only now, after everything in the frame that reads it.
    CallHook(hooks.inputEndFrame);
    CallHook(hooks.inputEventQueueClear);
    // Counts completed frames only; a recursive call or a frame skipped for a lost device returned
    // earlier.
    ++g_GlobalFrameCount;
    CallHook(hooks.materialPropertyFrameRelease);

    MemoryManager::GetInstance().NotifyFrame(false);
    CallHook(hooks.gameCenterDispatch);

    CallHook(hooks.gfxResetFrameStats);
    return true;
}

void IssuePluginEventToPlugins(int eventId)
{
    struct RenderPluginEntry
    {
        void (*setDevice)(void*, int, int);
        void (*renderEvent)(int);
        void (*eventCallback)(int);
    };
    // No module of this program registers a render plugin.
    static const RenderPluginEntry* const kPlugins = nullptr;
    // While the count is 0 the loop body does not run and the null table is not read, so the two
    // must be changed together.
    static const int kPluginCount = 0;
    if (!IsGfxDeviceCreated())
        return;
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    for (int i = 0; i < kPluginCount; ++i)
    {
        if (kPlugins[i].eventCallback == nullptr)
            continue;
        CallHook(hooks.gfxBeforePluginEvent);
        kPlugins[i].eventCallback(eventId);
        CallHook(hooks.gfxAfterPluginEvent);
    }
}
