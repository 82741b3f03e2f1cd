#pragma once
// Plain function pointers through which the player reaches modules it does not link:
// the per-frame hooks that the animator, animation, physics, 2D physics, navigation and
// canvas modules install when they start, and the entry points of the graphics device,
// rendering, textures, GUI, input, audio, particles and shell modules, each installed by
// its module at start-up. An empty slot is skipped; a query without a module answers
// the neutral value written next to it.
#include <cstdint>

typedef void (*PlayerLoopHook)();

struct PlayerLoopModuleHooks
{
    PlayerLoopHook animatorFixedPass1 = nullptr;
    PlayerLoopHook animatorFixedPass2 = nullptr;
    PlayerLoopHook animatorPass1 = nullptr;
    PlayerLoopHook animatorPass2 = nullptr;
    PlayerLoopHook legacyAnimationUpdate = nullptr;
    PlayerLoopHook physicsBeforeFixedSteps = nullptr;
    PlayerLoopHook physicsFixedStep = nullptr;
    PlayerLoopHook physicsAfterFixedSteps = nullptr;
    PlayerLoopHook physicsZeroTimeScale = nullptr;
    PlayerLoopHook physicsBeforeRendering = nullptr;
    PlayerLoopHook physics2DFixedStep = nullptr;
    PlayerLoopHook physics2DAfterFixedSteps = nullptr;
    PlayerLoopHook navigationUpdate = nullptr;
    PlayerLoopHook canvasPreInputUpdate = nullptr;
    PlayerLoopHook canvasUpdate1 = nullptr;
    PlayerLoopHook canvasUpdate2 = nullptr;
    PlayerLoopHook canvasUpdate3 = nullptr;
    PlayerLoopHook canvasUpdate4 = nullptr;
    PlayerLoopHook canvasRenderOverlays = nullptr;
};

PlayerLoopModuleHooks& GetPlayerLoopModuleHooks();

// Entry points of modules that are built apart from the player.
struct EngineModuleHooks
{
    // Graphics device. Without a device: not created, valid, nothing to do.
    bool (*isGfxDeviceCreated)() = nullptr;
    bool (*gfxIsValidState)() = nullptr;
    bool (*gfxHandleInvalidState)() = nullptr;
    bool (*gfxIsFrameActive)() = nullptr;
    PlayerLoopHook gfxBeginFrame = nullptr;
    PlayerLoopHook gfxEndFrame = nullptr;
    PlayerLoopHook gfxPresentFrame = nullptr;
    PlayerLoopHook gfxResetFrameStats = nullptr;
    PlayerLoopHook gfxFinishRendering = nullptr;
    PlayerLoopHook gfxInvalidateState = nullptr;
    // The device's sRGB read-and-write capability (the device module installs it).
    bool (*graphicsCapsHasSRGB)() = nullptr;

    // Rendering, shaders and textures.
    PlayerLoopHook renderOffscreenCameras = nullptr;
    PlayerLoopHook renderCameras = nullptr;
    PlayerLoopHook rendererVisibilityPass = nullptr;
    PlayerLoopHook rendererEndOfFramePass = nullptr;
    PlayerLoopHook rendererPendingSceneUpdates = nullptr;
    void (*runGlobalCallbackList)(int list) = nullptr;
    // The optional modules' class registration, run right after the native classes'.
    PlayerLoopHook runModuleClassRegistration = nullptr;
    void (*renderTexturePoolGarbageCollect)(int frames) = nullptr;
    PlayerLoopHook renderTexturePoolReleaseAll = nullptr;
    PlayerLoopHook textureUploadStep = nullptr;
    void (*proctexStep)(bool force) = nullptr;
    bool (*proctexIsBusy)() = nullptr;
    // A level load starts (loader thread), and waits for the procedural textures it queued; the
    // record is the operation's progress (destination, scale, total, done).
    PlayerLoopHook proctexBeginLoad = nullptr;
    void (*proctexWaitUntilProcessed)(float* progress, float scale, float* total, float* done) = nullptr;
    PlayerLoopHook initGlobalPropertySheet = nullptr;
    PlayerLoopHook loadDefaultShader = nullptr;
    PlayerLoopHook cleanupShaderSystem = nullptr;
    // Near the end of every frame: shaders whose programs failed switch to the error shader.
    PlayerLoopHook shaderApplyErrorFallbacks = nullptr;
    PlayerLoopHook resetGrabPassTextures = nullptr;
    // At the end of every frame: the material property data registered during the frame goes.
    PlayerLoopHook materialPropertyFrameRelease = nullptr;
    PlayerLoopHook skinnedMeshUpdateAll = nullptr;
    void (*setTextureAnisotropicFiltering)(int mode) = nullptr;
    void (*setMasterTextureLimit)(int limit, bool reload) = nullptr;
    void (*setLODGroupSettings)(float bias, int maximumLevel) = nullptr;

    // Screen manager. Without one the screen is 0 by 0 and no resolution change is pending.
    int (*screenWidth)() = nullptr;
    int (*screenHeight)() = nullptr;
    void (*screenSetCursorInsideWindow)(bool inside) = nullptr;
    void (*screenSetAllowCursorLock)(bool allowed) = nullptr;
    bool (*screenApplyPendingResolution)() = nullptr;
    PlayerLoopHook screenReRequestResolution = nullptr;
    PlayerLoopHook dispatchPendingScreenEvents = nullptr;

    // Text and immediate-mode GUI.
    PlayerLoopHook textMeshGarbageCollect = nullptr;
    PlayerLoopHook textMeshFlush = nullptr;
    PlayerLoopHook renderTexturePoolCreate = nullptr;
    PlayerLoopHook renderTexturePoolCleanup = nullptr;
    PlayerLoopHook screenManagerCreate = nullptr;
    // Start-up, once the player settings are loaded: their orientations reach the screen manager.
    PlayerLoopHook screenOrientationsFromSettings = nullptr;
    PlayerLoopHook screenManagerCleanup = nullptr;
    PlayerLoopHook imguiCreate = nullptr;
    PlayerLoopHook imguiCleanup = nullptr;
    PlayerLoopHook imguiProcessInputEvents = nullptr;
    PlayerLoopHook imguiRepaint = nullptr;
    bool (*guiMouseUsed)() = nullptr;
    PlayerLoopHook setDefaultGUIFont = nullptr;
    PlayerLoopHook inputEventQueueClear = nullptr;

    // Input manager. Without one the mouse is at (0, 0) and the quit flag stays clear.
    PlayerLoopHook inputProcess = nullptr;
    PlayerLoopHook inputEndFrame = nullptr;
    void (*inputMousePosition)(float& x, float& y) = nullptr;
    void (*inputSetQuitFlag)(bool quit) = nullptr;
    bool (*inputGetQuitFlag)() = nullptr;

    // Audio and video.
    void (*audioSetPause)(bool paused) = nullptr;
    PlayerLoopHook audioFixedUpdate = nullptr;
    PlayerLoopHook audioUpdate = nullptr;
    PlayerLoopHook audioStopVideoTextures = nullptr;
    PlayerLoopHook audioSuspendVideoTextures = nullptr;
    PlayerLoopHook audioUpdateVideoTextures = nullptr;

    // Particles.
    PlayerLoopHook particlesBeginUpdateAll = nullptr;
    PlayerLoopHook particlesEndUpdateAll = nullptr;
    PlayerLoopHook particlesSyncJobs = nullptr;
    PlayerLoopHook particleEmittersUpdateAll = nullptr;

    // Shell and platform.
    PlayerLoopHook updateWebStreams = nullptr;
    PlayerLoopHook deliverSendMessageQueue = nullptr;
    PlayerLoopHook gameCenterDispatch = nullptr;
    PlayerLoopHook hideKeyboard = nullptr;
    // The shell's per-frame input step (motion sensors, touches, game controllers).
    PlayerLoopHook shellInputStep = nullptr;
    PlayerLoopHook platformShutdown = nullptr;
    // Starts the one-time hardware statistics report; the shell releases it at shut-down.
    PlayerLoopHook startHardwareReport = nullptr;
    PlayerLoopHook releaseHardwareReport = nullptr;
    PlayerLoopHook gfxBeforePluginEvent = nullptr;
    PlayerLoopHook gfxAfterPluginEvent = nullptr;
    void (*targetFrameRateChanged)(int rate) = nullptr;
    // The device-generation number of the device model table (0: unknown).
    int (*deviceGeneration)() = nullptr;

    // Scene: time manager, delayed calls and the behaviour managers. Without a time
    // manager no fixed step is ever due and the time scale reads 1.
    PlayerLoopHook timeUpdate = nullptr;
    bool (*timeStepFixed)() = nullptr;
    PlayerLoopHook timeResetTime = nullptr;
    PlayerLoopHook timeRestartFrameTiming = nullptr;
    PlayerLoopHook timeLevelLoaded = nullptr;
    float (*timeScale)() = nullptr;
    void (*delayedCallUpdate)(int modeMask) = nullptr;
    PlayerLoopHook fixedBehaviourUpdate = nullptr;
    PlayerLoopHook behaviourUpdate = nullptr;
    PlayerLoopHook lateBehaviourUpdate = nullptr;
    PlayerLoopHook updateManagerUpdate = nullptr;
    // Destruction with the engine's rules and messages; without it objects are deleted outright.
    void (*destroyObjectImmediately)(class Object* object) = nullptr;
    // Whether the game object's transform has a parent (resolving it first); none: a root.
    bool (*gameObjectHasParent)(class Object* gameObject) = nullptr;

    // Scripting.
    void (*invokeMouseEvents)(int mouseUsed, int flag) = nullptr;
    PlayerLoopHook collectManagedGarbage = nullptr;
    void* (*scriptingRootDomain)() = nullptr;
    void (*attachThreadToDomain)(void* domain) = nullptr;
    PlayerLoopHook detachThreadFromDomain = nullptr;
};

EngineModuleHooks& GetEngineModuleHooks();

inline void CallHook(PlayerLoopHook hook)
{
    if (hook != nullptr)
        hook();
}

// Destroys with the engine's rules when the scene module is there, else deletes outright.
void DestroyObjectWithRules(class Object* object);

// Graphics device queries with their neutral answers.
bool IsGfxDeviceCreated();
bool GfxDeviceIsValidState();
