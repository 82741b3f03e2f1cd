/*
 * Passes the shell's calls on to the player, and the engine's present and frame-rate events back
 * to the delegate through one stored set of callbacks. Start-up runs in three stages: scripting
 * and engine without graphics, then graphics, then the first scene. The delegate's callbacks
 * belong before the graphics stage, which asks them for the rendering interface and reports the
 * finished device to them. The script run time is reached through a shared table of function
 * pointers filled in the first stage. After that the shell drives frames, and a quit request ends
 * the process from inside a tick.
 */
#include "Runtime/Platform/ShellGlue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/Camera/RenderingPlayerHooks.h"
#include "base/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/DeviceSensors.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TouchInput.h"
#include "base/PathUtilities.h"
#include "Runtime/Platform/DeviceModel.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Player/LevelIntegration.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "platform/tressel/Runtime.h"

namespace
{
// A copy of the delegate's pointers. They are null until installed, so each use tests its own
// pointer first.
MovraDelegateCallbacks g_Callbacks;
void (*g_BeforeExit)() = nullptr;

[[noreturn]] void ExitProcess(int status)
{
    // The hook has to run before std::exit, because exit destroys static objects that the shell's
    // threads may still be using.
    if (g_BeforeExit != nullptr)
        g_BeforeExit();
    std::exit(status);
}

// Never returns, so callers need no else branch: the step after a failed one cannot be reached.
[[noreturn]] void FailStartup(const char* message)
{
    ConsolePrintf("   %s\n", message);
    ExitProcess(1);
}

void FramerateChanged(int framesPerSecond)
{
    if (g_Callbacks.framerateChange)
        g_Callbacks.framerateChange(framesPerSecond);
}

void* ScriptingRootDomain()
{
    return ScriptApi::GetDomain();
}

// The loading thread reads objects whose scripts touch the managed heap, so the
// collector must know it for as long as it runs.
void AttachThreadToDomain(void* domain)
{
    ScriptApi::RuntimeThreadAttach(static_cast<ScriptingDomainPtr>(domain));
}

void DetachThreadFromDomain()
{
    // The attach call supplies the argument that DetachThread takes. The test before it keeps a
    // thread that was never attached from being attached just to be detached.
    if (ScriptApi::CurrentThreadIsAttached())
        ScriptApi::DetachThread(ScriptApi::RuntimeThreadAttach(ScriptApi::GetDomain()));
}

void CollectManagedGarbage()
{
    ScriptApi::CollectGarbage();
}

// Mouse messages for scene objects: the managed side finds what lies under the mouse through
// the cameras. Its exceptions are logged and the frame goes on.
void InvokeMouseEvents(int mouseUsed, int flag)
{
    ScriptingManager* manager = GetScriptingManager();
    // Without a manager, or when the managed method was not found, the frame simply sends no mouse
    // messages.
    if (manager == nullptr || !manager->GetCommonClasses().doSendMouseEvents)
        return;
    ScriptingInvocation invocation(manager->GetCommonClasses().doSendMouseEvents);
    invocation.AddInt(mouseUsed);
    invocation.AddInt(flag);
    invocation.Invoke();
}

// An additive level's terrains are told how far their lightmap index moves: they are the
// behaviours of the built-in "Terrain" script.
int TerrainScriptInstanceId()
{
    const Object* script = GetBuiltinResourceTable().GetResource(MovraScript::kClassId, "Terrain");
    return script != nullptr ? script->GetInstanceID() : 0;
}

int BehaviourScriptInstanceId(Object* object)
{
    // The cast gives null both for a null object and for one of another class, so either answers
    // 0.
    const MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(object);
    return behaviour != nullptr ? behaviour->GetScriptInstanceID() : 0;
}

// The player reaches the run time only through these hooks.
void InstallScriptingPlayerHooks()
{
    LightmapMergeHooks& merge = GetLightmapMergeHooks();
    merge.terrainScriptInstanceId = &TerrainScriptInstanceId;
    merge.behaviourScriptInstanceId = &BehaviourScriptInstanceId;
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    hooks.invokeMouseEvents = &InvokeMouseEvents;
    hooks.scriptingRootDomain = &ScriptingRootDomain;
    hooks.attachThreadToDomain = &AttachThreadToDomain;
    hooks.detachThreadFromDomain = &DetachThreadFromDomain;
    hooks.collectManagedGarbage = &CollectManagedGarbage;
}

bool QuitRequested()
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    // A missing input hook counts as no quit request.
    return hooks.inputGetQuitFlag != nullptr && hooks.inputGetQuitFlag();
}
}

void MovraInitApplicationNoGraphics(const char* bundlePath)
{
    // A null path is taken as empty. A bundle "App" gives the data folder "App/Data" and the
    // managed folder "App/Data/Managed".
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    const std::string dataFolder = AppendPathName(bundle, "Data");
    const std::string managedFolder = AppendPathName(dataFolder, "Managed");

    InstallRenderingPlayerHooks();
    GetEngineModuleHooks().deviceGeneration = &MovraDeviceGeneration;
    SetModuleInternalCallRegistration(&RunModuleInternalCallRegistration);
    const char* arguments[] = {""};
    // A start that reports success still counts as failed unless the run time itself says it is
    // initialized.
    if (!InitScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), 1, arguments) ||
        !tressel::IsInitialized())
        FailStartup("Tressel intialization failed");
    // Installed after the run time has started and before the engine does, so the engine's start
    // already finds these hooks in place.
    InstallScriptingPlayerHooks();

    if (!PlayerInitEngineNoGraphics(dataFolder, bundle))
        FailStartup("engine intialization failed");
    if (const PlayerLoopHook orientations = GetEngineModuleHooks().screenOrientationsFromSettings)
        orientations();
}

void MovraInitApplicationGraphics(bool headless)
{
    if (!headless)
    {
        // The interface has to be chosen before the device is made. Without this callback the
        // current choice stands.
        if (g_Callbacks.renderingAPI)
            SetShellRenderingInterface(g_Callbacks.renderingAPI());
        if (!InitializeGfxDevice())
            FailStartup("gfx device intialization failed");
        // The rendering extensions are probed and the main surface is made before
        // the engine's graphics start.
        if (g_Callbacks.gfxInited)
            g_Callbacks.gfxInited();
    }
    if (!PlayerInitEngineGraphics())
        FailStartup("gfx intialization failed");
    // Sensors and touch input are outside the headless test, so they start in a headless run as
    // well.
    StartShellMotionSensors();
    InitializeTouchInput();
}

void MovraLoadApplication()
{
    // A start level the data does not have is refused before anything is loaded.
    std::string error;
    if (!CheckStartLevel(error))
    {
        fprintf(stderr, "movra-player: %s\n", error.c_str());
        ExitProcess(1);
    }
    LoadFirstScene();
    // A start level whose file could not be read has been reported: the run ends there.
    if (!StartLevelWasRead())
        ExitProcess(1);
    // Frame statistics begin only once the first scene has loaded. Without a device, as in a
    // headless run, there are none to begin.
    if (GfxDevice* device = CurrentGfxDevice())
        device->BeginFrameStats();
}

// Holds one hook at a time: a later call replaces the earlier hook, and null removes it.
void MovraSetBeforeExitHook(void (*hook)())
{
    g_BeforeExit = hook;
}

bool MovraHasBeforeExitHook()
{
    return g_BeforeExit != nullptr;
}

void MovraPlayerLoopTick()
{
    // The quit flag is not looked at while paused either, so a request made then waits for a tick
    // after the player resumes.
    if (GetPlayerPauseState() != kPlayerRunning)
        return;
    PlayerLoop(false, true, nullptr);
    if (QuitRequested())
    {
        // A script may have cancelled the quit; the process ends all the same.
        ShutdownPlayer(true, true);
        // The order is player shutdown, exit handler, then the shell's before-exit hook inside
        // ExitProcess, and last the end of the process.
        PlayerExitHandler();
        ExitProcess(0);
    }
}

// A quit request raised during this frame is not acted on here; MovraPlayerLoopTick is what reads
// the flag.
void MovraPlayerLoopForced()
{
    PlayerLoop(false, true, nullptr);
}

void MovraInputStep()
{
    if (GetPlayerPauseState() != kPlayerRunning)
        return;
    CallHook(GetEngineModuleHooks().shellInputStep);
}

void MovraSetFocus(bool focused)
{
    SetPlayerFocus(focused);
}

void MovraPause(bool paused)
{
    SetPlayerPause(paused ? kPlayerPausedWithNotification : kPlayerRunning);
    // Saved on resume as well as on pause. The save at pause matters most, since the system may
    // end a suspended application without another call.
    PlayerPrefs::Save();
}

bool MovraIsPaused()
{
    // Only the state set by MovraPause(true) counts. Any other state that is not running also
    // stops the ticks but answers false here.
    return GetPlayerPauseState() == kPlayerPausedWithNotification;
}

void MovraFinishRendering()
{
    if (IsGfxDeviceCreated())
        CallHook(GetEngineModuleHooks().gfxFinishRendering);
}

bool MovraMinimumApiLevelMet(int api)
{
    const PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    const int target = settings != nullptr ? settings->targetIOSGraphics : -1;
    // A target of -1 sets no limit and also stands for settings not yet loaded. A target of 3
    // meets api 2 (3 >= 2), while a target of 2 does not meet api 3.
    return target == -1 || target >= api;
}

int MovraTargetFrameRate()
{
    const int rate = GetTargetFrameRate();
    // Rates of -1 and 0 both become 30, 45 stays 45, and 120 is cut to 60 below.
    if (rate < 1)
        return 30;
    return std::min(rate, 60);
}

int MovraMsaaSampleCount()
{
    const QualitySettings* quality = GetQualitySettings();
    // With no levels there is no current one to read, so the count is tested before GetCurrent. A
    // stored value of 8 is later cut to 4.
    if (quality == nullptr || quality->GetLevelCount() == 0)
        return 0;
    return std::clamp(quality->GetCurrent().antiAliasing, 0, 4);
}

// Without loaded settings the answers are the settings' own defaults.
bool MovraUse32BitColor()
{
    const PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    return settings == nullptr || settings->use32BitDisplayBuffer;
}

bool MovraUse24BitDepth()
{
    const PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    return settings == nullptr || settings->use24BitDepthBuffer;
}

bool MovraUseOSAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    return settings == nullptr || settings->useOSAutorotation;
}

int MovraTargetResolution()
{
    const PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    return settings != nullptr ? settings->targetResolution : 0;
}

int MovraAccelerometerFrequency()
{
    const PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    return settings != nullptr ? settings->accelerometerFrequency : 60;
}

bool MovraIsOrientationEnabled(int bits)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // One shared bit is enough. Asking for 12 (either landscape) with only 4 enabled gives 12 & 4
    // = 4, so true; asking for 0 is false.
    return screen != nullptr && (screen->GetEnabledOrientations() & bits) != 0;
}

// The bit is not 1 shifted by the index, because the landscapes are crossed: index 2 (right) sets
// 8 and index 3 (left) sets 4. With only indices 0 and 2 allowed the result is 1 | 8 = 9.
int MovraAutorotationOrientationBits(const PlayerSettings& settings)
{
    int bits = 0;
    if (settings.IsOrientationAllowed(0))
        bits |= 1;
    if (settings.IsOrientationAllowed(1))
        bits |= 2;
    if (settings.IsOrientationAllowed(2))
        bits |= 8;
    if (settings.IsOrientationAllowed(3))
        bits |= 4;
    return bits;
}

int MovraInitialOrientationRequest(int defaultScreenOrientation)
{
    // The results are request numbers, not the enabled-orientation bits. Adding one to the setting
    // would be wrong for the landscapes: 2 (right) gives 4, but 3 (left) gives 3.
    switch (defaultScreenOrientation)
    {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 3;
    case 4: return 5;
    default: return 0;
    }
}

void MovraSetDelegateCallbacks(const MovraDelegateCallbacks& callbacks)
{
    g_Callbacks = callbacks;
    // The engine hook is set only when the delegate wants the event; installing callbacks without
    // it later clears the hook again.
    GetEngineModuleHooks().targetFrameRateChanged = callbacks.framerateChange ? &FramerateChanged : nullptr;
}

void MovraFramePresented()
{
    const FrameTimingStats& timing = GetFrameTimingStats();
    MovraFrameStats stats = {};
    stats.fixedBehaviourTime = timing.fixedBehaviourTime;
    stats.fixedPhysicsTime = timing.fixedPhysicsTime;
    stats.updateTime = timing.updateTime;
    stats.delayedCallTime = timing.delayedCallTime;
    stats.skinningTime = timing.skinningTime;
    stats.animationTime = timing.animationTime;
    stats.renderingTime = timing.renderingTime;
    stats.fixedStepCount = timing.fixedStepCount;
    stats.frameCount = GetGlobalFrameCount();
    // The delegate receives a reference to a local record, so it must copy whatever it needs after
    // the call returns.
    if (g_Callbacks.present)
        g_Callbacks.present(stats);
}

bool IsGyroAvailable()
{
    return MovraGyroAvailable();
}

namespace InputImpl
{
int mainGyroIndex_Internal()
{
    return 0;
}
}

namespace iPhoneImpl
{
const char* get_vendorIdentifier()
{
    return MovraVendorIdentifier();
}

const char* get_advertisingIdentifier()
{
    return MovraAdvertisingIdentifier();
}

bool get_advertisingTrackingEnabled()
{
    return MovraAdvertisingTrackingEnabled();
}
}
