// The engine's seams: objects, serialization, scripting, player loop, animation, physics,
// navigation, terrain, particles, input, text and textures.
#include "Classes/seams/PlayerSeams.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/Core/Word.h"
#include "Runtime/Fonts/DynamicFontEngine.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Input/CaptureAuthorization.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/WrapperChangedHook.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Platform/ShellGlue.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Player/LevelIntegration.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Player/Web/DiskCache.h"
#include "Runtime/Player/Web/WWW.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Runtime/Scene/SceneScriptingHooks.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/ScriptSerialization/ScriptFieldTransfer.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScriptCache.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/TextLayout/TextMeshGenerator.h"

void AddEngineSeams(std::vector<PlayerSeam>& seams)
{
    seams.insert(seams.end(), {
    MOVRA_SEAM("ConnectionTest::SetClock", "default: the monotonic clock of the connection test", ConnectionTest::GetClock()),
    MOVRA_SEAM("GetBuiltinResourceTable()", "Runtime/Player/EngineInitialization.cpp: InitializeEngineGraphics", !GetBuiltinResourceTable().GetEntries().empty()),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), attachThreadToDomain, "Runtime/Platform/ShellGlue.cpp: InstallScriptingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), audioFixedUpdate, "Runtime/Audio/AudioManager.cpp: AudioModule::Register"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), audioSetPause, "Runtime/Audio/AudioManager.cpp: AudioModule::Register"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), audioStopVideoTextures, "Runtime/Audio/AudioManager.cpp: AudioModule::Register"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), audioSuspendVideoTextures, "Runtime/Audio/AudioManager.cpp: AudioModule::Register"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), audioUpdate, "Runtime/Audio/AudioManager.cpp: AudioModule::Register"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), audioUpdateVideoTextures, "Runtime/Audio/AudioManager.cpp: AudioModule::Register"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), behaviourUpdate, "Runtime/Player/PlayerScene.cpp: InstallSceneModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), cleanupShaderSystem, "Runtime/Shaders/ShaderAssetClasses.cpp: InstallShaderAssetHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), collectManagedGarbage, "Runtime/Platform/ShellGlue.cpp: InstallScriptingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), delayedCallUpdate, "Runtime/Player/PlayerScene.cpp: InstallSceneModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), deliverSendMessageQueue, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), destroyObjectImmediately, "Runtime/Player/PlayerScene.cpp: InstallSceneModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), detachThreadFromDomain, "Runtime/Platform/ShellGlue.cpp: InstallScriptingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), deviceGeneration, "Runtime/Platform/ShellGlue.cpp: MovraInitApplicationNoGraphics"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), dispatchPendingScreenEvents, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), fixedBehaviourUpdate, "Runtime/Player/PlayerScene.cpp: InstallSceneModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), gameCenterDispatch, "Runtime/ScriptingBindings/GameCenter/GameCenterBindings.cpp: GameCenterBindings::SetUpPlayer"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), gameObjectHasParent, "Runtime/Player/PlayerScene.cpp: InstallSceneModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), gfxAfterPluginEvent, "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), gfxBeforePluginEvent, "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), gfxBeginFrame, "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), gfxEndFrame, "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), gfxFinishRendering, "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), gfxHandleInvalidState, "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), gfxInvalidateState, "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), gfxIsFrameActive, "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), gfxIsValidState, "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), gfxPresentFrame, "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), gfxResetFrameStats, "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), graphicsCapsHasSRGB, "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), guiMouseUsed, "Runtime/IMGUI/IMGUIManager.cpp: InstallIMGUIPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), hideKeyboard, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), imguiCleanup, "Runtime/IMGUI/IMGUIManager.cpp: InstallIMGUIPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), imguiCreate, "Runtime/IMGUI/IMGUIManager.cpp: InstallIMGUIPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), imguiProcessInputEvents, "Runtime/IMGUI/IMGUIManager.cpp: InstallIMGUIPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), imguiRepaint, "Runtime/IMGUI/IMGUIManager.cpp: InstallIMGUIPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), initGlobalPropertySheet, "Runtime/Shaders/ShaderAssetClasses.cpp: InstallShaderAssetHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), inputEndFrame, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), inputEventQueueClear, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), inputGetQuitFlag, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), inputMousePosition, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), inputProcess, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), inputSetQuitFlag, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), invokeMouseEvents, "Runtime/Platform/ShellGlue.cpp: InstallScriptingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), isGfxDeviceCreated, "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), lateBehaviourUpdate, "Runtime/Player/PlayerScene.cpp: InstallSceneModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), loadDefaultShader, "Runtime/Shaders/ShaderAssetClasses.cpp: InstallShaderAssetHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), materialPropertyFrameRelease, "Runtime/Shaders/ShaderAssetClasses.cpp: InstallShaderAssetHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), particleEmittersUpdateAll, "Runtime/Particles/Legacy/LegacyParticleClasses.cpp: RegisterLegacyParticleClasses"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), particlesBeginUpdateAll, "Runtime/Particles/ParticleSystem.cpp: RegisterParticleClasses"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), particlesEndUpdateAll, "Runtime/Particles/ParticleSystem.cpp: RegisterParticleClasses"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), particlesSyncJobs, "Runtime/Particles/ParticleSystem.cpp: RegisterParticleClasses"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), platformShutdown, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), proctexBeginLoad, "Runtime/Textures/Procedural/ProctexSystem.cpp: InstallProctexPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), proctexIsBusy, "Runtime/Textures/Procedural/ProctexSystem.cpp: InstallProctexPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), proctexStep, "Runtime/Textures/Procedural/ProctexSystem.cpp: InstallProctexPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), proctexWaitUntilProcessed, "Runtime/Textures/Procedural/ProctexSystem.cpp: InstallProctexPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), releaseHardwareReport, "Classes/HardwareStatsReport.cpp: InstallHardwareStatsReport"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), renderCameras, "Runtime/Camera/RenderingPlayerHooks.cpp: InstallRenderingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), renderOffscreenCameras, "Runtime/Camera/RenderingPlayerHooks.cpp: InstallRenderingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), renderTexturePoolCleanup, "Runtime/Textures/Objects/TexturePlayerHooks.cpp: InstallTexturePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), renderTexturePoolCreate, "Runtime/Textures/Objects/TexturePlayerHooks.cpp: InstallTexturePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), renderTexturePoolGarbageCollect, "Runtime/Textures/Objects/TexturePlayerHooks.cpp: InstallTexturePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), renderTexturePoolReleaseAll, "Runtime/Textures/Objects/TexturePlayerHooks.cpp: InstallTexturePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), rendererEndOfFramePass, "Runtime/Camera/RenderingPlayerHooks.cpp: InstallRenderingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), rendererPendingSceneUpdates, "Runtime/Camera/RenderingPlayerHooks.cpp: InstallRenderingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), rendererVisibilityPass, "Runtime/Camera/RenderingPlayerHooks.cpp: InstallRenderingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), resetGrabPassTextures, "Runtime/Shaders/ShaderAssetClasses.cpp: InstallShaderAssetHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), runGlobalCallbackList, "Runtime/Camera/RenderingPlayerHooks.cpp: InstallRenderingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), runModuleClassRegistration, "Runtime/Camera/RenderingPlayerHooks.cpp: InstallRenderingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), screenApplyPendingResolution, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), screenHeight, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), screenManagerCleanup, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), screenManagerCreate, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), screenOrientationsFromSettings, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), screenReRequestResolution, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), screenSetAllowCursorLock, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), screenSetCursorInsideWindow, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), screenWidth, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), scriptingRootDomain, "Runtime/Platform/ShellGlue.cpp: InstallScriptingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), setDefaultGUIFont, "Runtime/IMGUI/IMGUIManager.cpp: InstallIMGUIPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), setLODGroupSettings, "Runtime/Camera/RenderingPlayerHooks.cpp: InstallRenderingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), setMasterTextureLimit, "Runtime/Textures/Objects/TexturePlayerHooks.cpp: InstallTexturePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), setTextureAnisotropicFiltering, "Runtime/Textures/Objects/TexturePlayerHooks.cpp: InstallTexturePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), shaderApplyErrorFallbacks, "Runtime/Shaders/ShaderAssetClasses.cpp: InstallShaderAssetHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), shellInputStep, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), skinnedMeshUpdateAll, "Runtime/Meshes/SkinnedMeshRenderer.cpp: InitializeSkinnedMeshRendererClass"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), startHardwareReport, "Classes/HardwareStatsReport.cpp: InstallHardwareStatsReport"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), targetFrameRateChanged, "Runtime/Platform/ShellGlue.cpp: MovraSetDelegateCallbacks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), textMeshFlush, "Classes/main.cpp: main"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), textMeshGarbageCollect, "Classes/main.cpp: main"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), textureUploadStep, "Runtime/Textures/Objects/TexturePlayerHooks.cpp: InstallTexturePlayerHooks"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), timeLevelLoaded, "Runtime/Player/PlayerScene.cpp: InstallSceneModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), timeResetTime, "Runtime/Player/PlayerScene.cpp: InstallSceneModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), timeRestartFrameTiming, "Runtime/Player/PlayerScene.cpp: InstallSceneModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), timeScale, "Runtime/Player/PlayerScene.cpp: InstallSceneModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), timeStepFixed, "Runtime/Player/PlayerScene.cpp: InstallSceneModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), timeUpdate, "Runtime/Player/PlayerScene.cpp: InstallSceneModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), updateManagerUpdate, "Runtime/Player/PlayerScene.cpp: InstallSceneModule"),
    MOVRA_SEAM_FIELD(GetEngineModuleHooks(), updateWebStreams, "Runtime/Player/Web/WebStream.cpp: RegisterWebStreamModule"),
    MOVRA_SEAM_FIELD(GetFontModuleHooks(), applyTextMesh, "Runtime/Meshes/TextMesh.cpp: InitializeTextMeshClass"),
    MOVRA_SEAM_FIELD(GetFontModuleHooks(), builtinFont, "default: FindBuiltinFontResource, the built-in resources' BuiltinFont.ttf"),
    MOVRA_SEAM_FIELD(GetFontShellServices(), getPlatformFallbackFontNames, "Classes/Fonts/ShellFonts.cpp: ShellFonts::Install"),
    MOVRA_SEAM_FIELD(GetFontShellServices(), getSystemFontFolders, "Classes/Fonts/ShellFonts.cpp: ShellFonts::Install"),
    MOVRA_SEAM_FIELD(GetLightmapMergeHooks(), appendLightmaps, "Runtime/Textures/Objects/TexturePlayerHooks.cpp: InstallTexturePlayerHooks"),
    MOVRA_SEAM_FIELD(GetLightmapMergeHooks(), behaviourScriptInstanceId, "Runtime/Platform/ShellGlue.cpp: InstallScriptingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetLightmapMergeHooks(), lightmapCount, "Runtime/Textures/Objects/TexturePlayerHooks.cpp: InstallTexturePlayerHooks"),
    MOVRA_SEAM_FIELD(GetLightmapMergeHooks(), lightmapsMode, "Runtime/Textures/Objects/TexturePlayerHooks.cpp: InstallTexturePlayerHooks"),
    MOVRA_SEAM_FIELD(GetLightmapMergeHooks(), rendererLightmapIndex, "Runtime/Camera/Rendering/CameraRender.cpp: InstallCameraRendering"),
    MOVRA_SEAM_FIELD(GetLightmapMergeHooks(), setRendererLightmapIndex, "Runtime/Camera/Rendering/CameraRender.cpp: InstallCameraRendering"),
    MOVRA_SEAM_FIELD(GetLightmapMergeHooks(), terrainScriptInstanceId, "Runtime/Platform/ShellGlue.cpp: InstallScriptingPlayerHooks"),
    MOVRA_SEAM_FIELD(GetManagedLivenessHooks(), begin, "Runtime/Scripting/ScriptingLiveness.cpp: InstallManagedLivenessHooks"),
    MOVRA_SEAM_FIELD(GetManagedLivenessHooks(), end, "Runtime/Scripting/ScriptingLiveness.cpp: InstallManagedLivenessHooks"),
    MOVRA_SEAM_FIELD(GetManagedLivenessHooks(), fromBehaviour, "Runtime/Scripting/ScriptingLiveness.cpp: InstallManagedLivenessHooks"),
    MOVRA_SEAM_FIELD(GetManagedLivenessHooks(), fromStatics, "Runtime/Scripting/ScriptingLiveness.cpp: InstallManagedLivenessHooks"),
    MOVRA_SEAM_FIELD(GetManagedLivenessHooks(), teardownBehaviour, "Runtime/Scripting/ScriptingLiveness.cpp: InstallManagedLivenessHooks"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), animatorFixedPass1, "Runtime/Animator/AnimatorManager.cpp: AnimatorManager::InitializeClass"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), animatorFixedPass2, "Runtime/Animator/AnimatorManager.cpp: AnimatorManager::InitializeClass"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), animatorPass1, "Runtime/Animator/AnimatorManager.cpp: AnimatorManager::InitializeClass"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), animatorPass2, "Runtime/Animator/AnimatorManager.cpp: AnimatorManager::InitializeClass"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), canvasPreInputUpdate, "Runtime/CanvasUI/CanvasManager.cpp: CreateCanvasManager"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), canvasRenderOverlays, "Runtime/CanvasUI/CanvasManager.cpp: CreateCanvasManager"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), canvasUpdate1, "Runtime/CanvasUI/CanvasManager.cpp: CreateCanvasManager"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), canvasUpdate2, "Runtime/CanvasUI/CanvasManager.cpp: CreateCanvasManager"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), canvasUpdate3, "Runtime/CanvasUI/CanvasManager.cpp: CreateCanvasManager"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), canvasUpdate4, "Runtime/CanvasUI/CanvasManager.cpp: CreateCanvasManager"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), legacyAnimationUpdate, "Runtime/Animation/Animation.cpp: InitializeAnimationClass"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), navigationUpdate, "Runtime/Navigation/NavMeshManager.cpp: CreateNavMeshManager"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), physics2DAfterFixedSteps, "Runtime/Physics2D/Physics2DManager.cpp: Physics2DModule::Initialize"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), physics2DFixedStep, "Runtime/Physics2D/Physics2DManager.cpp: Physics2DModule::Initialize"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), physicsAfterFixedSteps, "Runtime/Physics/PhysicsStep.cpp: InstallHooks"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), physicsBeforeFixedSteps, "Runtime/Physics/PhysicsStep.cpp: InstallHooks"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), physicsBeforeRendering, "Runtime/Physics/PhysicsStep.cpp: InstallHooks"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), physicsFixedStep, "Runtime/Physics/PhysicsStep.cpp: InstallHooks"),
    MOVRA_SEAM_FIELD(GetPlayerLoopModuleHooks(), physicsZeroTimeScale, "Runtime/Physics/PhysicsStep.cpp: InstallHooks"),
    MOVRA_SEAM("GetStartupCallbackTable()", "static initialisers: RegisterStartupCallbacks (Runtime/Objects/Object.cpp and each unit with start-up work)", GetStartupCallbackTable().GetCount() > 0),
    MOVRA_SEAM("MasterServerInterface::SetClock", "default: the monotonic clock of the host list's time-outs", MasterServerInterface::GetClock()),
    MOVRA_SEAM("MovraSetBeforeExitHook", "Classes/main.cpp: main", MovraHasBeforeExitHook()),
    MOVRA_SEAM("NetworkManager::SetClock", "default: the monotonic clock of the NAT pong wait", NetworkManager::GetClock()),
    MOVRA_SEAM("SetAnimationInterface", "Runtime/Animator/Animator.cpp: InitializeAnimatorClass", GetAnimationInterface()),
    MOVRA_SEAM("SetAnimationStateNetworkProvider", "Runtime/Animation/Animation.cpp: InitializeAnimationClass", GetAnimationStateNetworkProvider()),
    MOVRA_SEAM("SetAudioInterface", "Runtime/Audio/AudioManager.cpp: AudioModule::Register", GetAudioInterface()),
    MOVRA_SEAM_DEFAULT("SetBehaviourEnabledAccess", "default: the behaviour's own enabled flag"),
    MOVRA_SEAM("SetCacheClock", "default: the system clock", HasCacheClock()),
    MOVRA_SEAM("SetCaptureAuthorizationFinished", "Runtime/Input/CaptureAuthorization.cpp: InstallCaptureAuthorization", IsScreenSeamSet(kScreenSeamCaptureAuthorizationFinished)),
    PlayerSeam {"SetCaptureAuthorizationHooks.requestAccess",
                "Runtime/ScriptingBindings/Engine/ApplicationBindings.cpp: InstallCaptureConsent",
                [] { return GetCaptureAuthorizationHooks().requestAccess != nullptr; }, "capture-consent"},
    PlayerSeam {"SetCaptureAuthorizationHooks.status",
                "Runtime/ScriptingBindings/Engine/ApplicationBindings.cpp: InstallCaptureConsent",
                [] { return GetCaptureAuthorizationHooks().status != nullptr; }, "capture-consent"},
    MOVRA_SEAM("SetClipChangedCallback", "Runtime/Animation/Animation.cpp: InitializeAnimationClass", AnimationClip::GetClipChangedCallback()),
    MOVRA_SEAM("SetCoroutineWebRequestHooks", "Classes/WebRequest.cpp: InstallWebRequests", GetCoroutineWebRequestHooks()),
    MOVRA_SEAM("SetDiskCacheFileStreamFactory", "Runtime/Player/Web/DiskCache.cpp: InstallDiskCacheFileStreams", GetDiskCacheFileStreamFactory()),
    MOVRA_SEAM("SetDisplayModesQuery", "default: the screen's current resolution as its one mode; Classes/UI/MovraAppController+ViewHandling.cpp lists the display's in a window", IsScreenSeamSet(kScreenSeamDisplayModes)),
    MOVRA_SEAM("SetDropHook", "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing", TextMeshGenerator::HasDropHook()),
    MOVRA_SEAM("SetEnabledOrientationsChangedHook", "Classes/MovraAppController.cpp: MovraAppController::MovraAppController", IsScreenSeamSet(kScreenSeamEnabledOrientationsChanged)),
    MOVRA_SEAM("SetFireAnimationEventFunction", "default: the call of the script behaviours' event methods", GetFireAnimationEventFunction()),
    MOVRA_SEAM("SetFrameCounter", "default: the time manager's frame count", TextMeshGenerator::HasFrameCounter()),
    MOVRA_SEAM_SETTER_FIELD("SetGUIClipDevice", GetGUIClipDevice(), applySetup, "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIClipDevice", GetGUIClipDevice(), beginPass, "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIClipDevice", GetGUIClipDevice(), endPass, "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIClipDevice", GetGUIClipDevice(), getTargetSize, "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIClipDevice", GetGUIClipDevice(), setClipMatrix, "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIStyleRenderer", GetGUIStyleRenderer(), cursorPosition, "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIStyleRenderer", GetGUIStyleRenderer(), drawText, "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIStyleRenderer", GetGUIStyleRenderer(), drawTexture, "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIStyleRenderer", GetGUIStyleRenderer(), getTextureSize, "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIStyleRenderer", GetGUIStyleRenderer(), layoutText, "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIStyleRenderer", GetGUIStyleRenderer(), lineSpacing, "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIStyleRenderer", GetGUIStyleRenderer(), measureText, "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIStyleRenderer", GetGUIStyleRenderer(), textureExists, "Runtime/IMGUI/Drawing/GUIDrawing.cpp: InstallGUIDrawing"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIWindowCallbacks", GetGUIWindowCallbacks(), callWindowFunction, "Runtime/ScriptingBindings/IMGUI/GUIBindings.cpp: InstallGUIWindowFunctionCalls"),
    MOVRA_SEAM_SETTER_FIELD("SetGUIWindowCallbacks", GetGUIWindowCallbacks(), releaseReference, "Runtime/ScriptingBindings/IMGUI/GUIBindings.cpp: InstallGUIWindowFunctionCalls"),
    MOVRA_SEAM("SetGUIWindowListDestroyer", "Runtime/IMGUI/GUIWindows.cpp: SetGUIWindowCallbacks", HasGUIWindowListDestroyer()),
    MOVRA_SEAM("SetGameControllerPoll", "Runtime/Input/InputModule.cpp: InstallInputModule", HasGameControllerPoll()),
    MOVRA_SEAM("SetGameObjectTransformHooks", "Runtime/Scene/SceneClasses.cpp: RegisterSceneClasses", Movra::GetGameObjectTransformHooks()),
    MOVRA_SEAM("SetIdleTimerHooks(isEnabled)", "Classes/main.cpp: main", IsScreenSeamSet(kScreenSeamIdleTimerIsEnabled)),
    MOVRA_SEAM("SetIdleTimerHooks(setEnabled)", "Classes/main.cpp: main", IsScreenSeamSet(kScreenSeamIdleTimerSetEnabled)),
    MOVRA_SEAM("SetLowerResBlitTextureFactory(create)", "Runtime/Textures/Objects/LowerResBlitTexture.cpp: InstallLowerResBlitTextureFactory", IsScreenSeamSet(kScreenSeamLowerResBlitCreate)),
    MOVRA_SEAM("SetLowerResBlitTextureFactory(destroy)", "Runtime/Textures/Objects/LowerResBlitTexture.cpp: InstallLowerResBlitTextureFactory", IsScreenSeamSet(kScreenSeamLowerResBlitDestroy)),
    MOVRA_SEAM("SetMakeMasterEventCurrentCall", "Runtime/ScriptingBindings/IMGUI/EventBindings.cpp: RegisterIMGUIBindings", HasMakeMasterEventCurrentCall()),
    MOVRA_SEAM("SetModuleInternalCallRegistration", "Runtime/Platform/ShellGlue.cpp: MovraInitApplicationNoGraphics", HasModuleInternalCallRegistration()),
    MOVRA_SEAM("SetMonotonicClock", "default: the system's monotonic clock", GetMonotonicClock()),
    MOVRA_SEAM("SetPackTexturesFunction", "Classes/main.cpp: main", RenderingBindings::GetPackTexturesFunction()),
    MOVRA_SEAM("SetParticleGravityQuery", "Runtime/Physics/PhysicsModule.cpp: InitializePhysics", HasParticleGravityQuery()),
    MOVRA_SEAM("SetPersistentManager", "Runtime/Serialize/PersistentManager.cpp: CreatePersistentManager", GetPersistentManagerPtr()),
    MOVRA_SEAM("SetPhysics2DInterface", "Runtime/Physics2D/Physics2DManager.cpp: Physics2DModule::Initialize", GetPhysics2DInterface()),
    MOVRA_SEAM("SetPhysicsInterface", "Runtime/Physics/PhysicsModule.cpp: InitializePhysics", GetPhysicsInterface()),
    MOVRA_SEAM("SetPlayerSettingsColorSpaceQuery", "Runtime/Player/PlayerSettings.cpp: RegisterPlayerSettingsClass", GetPlayerSettingsColorSpaceQuery()),
    MOVRA_SEAM("SetRPCNameHook", "Runtime/Network/NetworkManager.cpp: RegisterNetworkViewClass", GetRPCNameHook()),
    MOVRA_SEAM("SetRaycastInterface", "Runtime/Physics/PhysicsModule.cpp: InitializePhysics", GetRaycastInterface()),
    MOVRA_SEAM("SetRectTransformParentHook", "Runtime/CanvasUI/CanvasManager.cpp: InitRectTransform", GetRectTransformParentHook()),
    MOVRA_SEAM("SetReleaseManagedWrapperFunction", "Runtime/ScriptingBindings/Animation/AnimationBindings.cpp: s_AnimationBodiesRegistered", AnimationState::GetReleaseManagedWrapperFunction()),
    MOVRA_SEAM("SetRenderWindowRectHook", "Runtime/Camera/Rendering/CameraRender.cpp: InstallCameraRendering", IsScreenSeamSet(kScreenSeamRenderWindowRect)),
    MOVRA_SEAM("SetSRGBReadWriteQuery", "Runtime/GfxDevice/GfxDevicePlayerHooks.cpp: InstallGfxDevicePlayerHooks", GetSRGBReadWriteQuery()),
    MOVRA_SEAM("SetSceneScriptingHooks", "Runtime/Scripting/ScriptingClasses.cpp: RegisterScriptingClasses", GetSceneScriptingHooks()),
    MOVRA_SEAM("SetScreenDPIQuery", "Classes/main.cpp: main", IsScreenSeamSet(kScreenSeamDPI)),
    MOVRA_SEAM("SetScreenEventInvoker", "Classes/Movra/DisplayBindings.cpp: InstallDisplayEventDelivery", IsScreenSeamSet(kScreenSeamEventInvoker)),
    MOVRA_SEAM_SETTER_FIELD("SetScreenshotServices", GetScreenshotServices(), beginSuperSize, "Classes/Movra/DisplayManager.cpp: InstallDisplayScreenshotServices"),
    MOVRA_SEAM_SETTER_FIELD("SetScreenshotServices", GetScreenshotServices(), endSuperSize, "Classes/Movra/DisplayManager.cpp: InstallDisplayScreenshotServices"),
    MOVRA_SEAM_SETTER_FIELD("SetScreenshotServices", GetScreenshotServices(), getWindowRect, "Classes/Movra/DisplayManager.cpp: InstallDisplayScreenshotServices"),
    MOVRA_SEAM_SETTER_FIELD("SetScreenshotServices", GetScreenshotServices(), readPixels, "Classes/Movra/DisplayManager.cpp: InstallDisplayScreenshotServices"),
    MOVRA_SEAM_SETTER_FIELD("SetScreenshotServices", GetScreenshotServices(), renderSuperSizeTile, "Classes/Movra/DisplayManager.cpp: InstallDisplayScreenshotServices"),
    MOVRA_SEAM("SetScriptAssetForClassFunction", "Runtime/ScriptSerialization/ScriptFieldTransferInstall.cpp: InstallScriptFieldTransfer", GetScriptAssetForClassFunction()),
    MOVRA_SEAM("SetScriptCollision2DFactory", "Runtime/ScriptingBindings/Physics2D/Physics2DBindings.cpp: RegisterPhysics2DBindings", GetScriptCollision2DFactory()),
    MOVRA_SEAM("SetScriptExecutionOrderFunction", "Runtime/Scripting/MovraBehaviour.cpp: RegisterMovraBehaviourClass", LoadAwakeQueue::GetScriptExecutionOrderFunction()),
    MOVRA_SEAM("SetScriptFieldTransferHooks", "Runtime/ScriptSerialization/ScriptFieldTransferInstall.cpp: InstallScriptFieldTransfer", GetScriptFieldTransferHooks()),
    MOVRA_SEAM("SetScriptLayoutFreeFunction", "Runtime/ScriptSerialization/ScriptFieldTransferInstall.cpp: InstallScriptFieldTransfer", GetScriptLayoutFreeFunction()),
    MOVRA_SEAM("SetScriptingObjectCallbacks", "Runtime/Scripting/ScriptingWrapper.cpp: InstallScriptingObjectCallbacks", GetScriptingObjectCallbacks()),
    MOVRA_SEAM("SetShellFrameSource", "Classes/main.cpp: main", HasShellFrameSource()),
    MOVRA_SEAM("SetSystemCopyBufferBackend", "default: the process's own buffer; Classes/main.cpp: main installs the desktop's in a window", HasSystemCopyBufferBackend()),
    MOVRA_SEAM("SetTerrainManagerInterface", "Runtime/Terrain/TerrainModule.cpp: InitializeTerrainModule", GetTerrainManagerInterface()),
    MOVRA_SEAM("SetTerrainSampleHeightFunction", "Runtime/Terrain/TerrainModule.cpp: InitializeTerrainModule", GetTerrainSampleHeightFunction()),
    MOVRA_SEAM("SetWWWCreateFunction", "Classes/WebRequest.cpp: InstallWebRequests", GetWWWCreateFunction()),
    MOVRA_SEAM("SetWrapperChangedHook", "Runtime/Scripting/ScriptingWrapper.cpp: InstallScriptingObjectCallbacks", GetWrapperChangedHook()),
    });
}
