// The game's seams: Lua layer, game systems, UI toolkit and widgets, network, and the maker's
// engine and SDK.
#include "Classes/seams/PlayerSeams.h"

#include <typeinfo>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"
#include "QuarnEngine/Quarn/Patcher/Patcher.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"
#include "game/app/GameHost.h"
#include "game/app/GameMain.h"
#include "game/app/services/BiLogNative.h"
#include "game/app/services/SleepRequests.h"
#include "game/app/sound/SoundManager.h"
#include "game/lua/gamelib/LuaRoutines.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/native/LuaHostBridge.h"
#include "game/lua/native/ProfilerHooks.h"
#include "game/net/NetSession.h"
#include "game/net/Protocol.h"
#include "game/rich-text/kit/XUIHTML.h"
#include "game/systems/boot/GameSettings.h"
#include "game/systems/boot/flow/NativeUpdateBridge.h"
#include "game/systems/data/DeviceInfo.h"
#include "game/systems/downloads/PackManager.h"
#include "game/systems/entities/EntityController.h"
#include "game/systems/entities/GroundProbe.h"
#include "game/systems/entities/MoveCommands.h"
#include "game/systems/entities/NameplateFollower.h"
#include "game/systems/entities/ObjectAgent.h"
#include "game/systems/entities/TimerSet.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/frame/OrbitCamera.h"
#include "game/systems/input/TouchTracker.h"
#include "game/ui-glue/MeshCellTimeEffect.h"
#include "game/ui-glue/hud/UIWorldFollower.h"
#include "game/ui-glue/widgets/ActiveStateLink.h"
#include "game/ui-toolkit/ActiveAnimation.h"
#include "game/ui-toolkit/TextFontData.h"
#include "game/ui-toolkit/UIPlayTriggers.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/events/UIKeyNavigation.h"
#include "game/ui-widgets/text/UILocalize.h"

namespace
{
// Names as the seam scan finds their keys: accessors unqualified, static slots by class.
using namespace Game;
using XUI::ActiveAnimation;
using XUI::ActiveStateLink;
using XUI::MeshCellTimeEffect;
using XUI::TextSymbol;
using XUI::TriggerInput;
using XUI::UICamera;
using XUI::UIKeyNavigation;
using XUI::UILocalize;
using XUI::UIRoot;
using XUI::UIWorldFollower;
using XUI::XUIHTML;
using XUI::XUIText;
using PatcherSpace::Patcher;

// A field of a table set through its setter, read back through the table's getter.
#define GAME_SEAM_FIELD(name, table, field, installer) \
    PlayerSeam { name "." #field, installer, [] { return static_cast<bool>(table.field); } }
// A slot read through its own getter or test.
#define GAME_SEAM(name, installer, test) \
    PlayerSeam { name, installer, [] { return static_cast<bool>(test); } }
// A test seam that answers with its real default while it is empty.
#define GAME_SEAM_DEFAULT(name, installer) \
    PlayerSeam { name, installer, [] { return true; } }

constexpr const char* kBehaviour = "game/app/behaviour/GameMainBehaviour.cpp: RegisterGameMainBehaviour";
constexpr const char* kGameMainStart = "game/app/GameMain.cpp: GameMain::Start";
constexpr const char* kWidgetClasses = "game/ui-widgets/panels/WidgetClasses.cpp: RegisterWidgetClasses";
constexpr const char* kGlueInteraction = "game/ui-glue/interaction/InteractionClasses.cpp: RegisterGlueInteractionClasses";
constexpr const char* kEntityWorlds = "game/lua/members/engine/GameLibEntityWorld.cpp: InstallWorlds";
constexpr const char* kWebMembers = "game/lua/members/engine/GameLibWeb.cpp: GameLibEngineMembers::InstallWebMembers";
constexpr const char* kEngineMembers = "game/lua/members/engine/GameLibObjects.cpp: RegisterEngineGameLibMembers";
constexpr const char* kFrameStartup = "game/app/behaviour/GameMainBehaviour.cpp: RegisterGameMainBehaviour (FrameServices::InstallSessionServices)";
constexpr const char* kFontAccess = "game/ui-widgets/text/UIFont.cpp: detail::LinkUIFont (InstallFontAccess)";
constexpr const char* kSceneObjects = "game/lua/members/engine/GameLibEntityWorld.cpp: InstallSceneObjects";
constexpr const char* kNameplates = "game/lua/members/engine/GameLibNameplates.cpp: GameLibEngineMembers::InstallNameplateUi";
constexpr const char* kGameLibMembers = "game/lua/members/GameLibSupport.cpp: RegisterGameLibMembers";
constexpr const char* kPatcherBridge = "game/app/behaviour/GameMainBehaviour.cpp: RegisterGameMainBehaviour (PatcherBridge::get_Instance)";
constexpr const char* kTaskCallbacks = "game/app/behaviour/GameMainBehaviour.cpp: RegisterGameMainBehaviour (TaskBridge::RegisterCallbacks)";
constexpr const char* kUIInput = "game/ui-widgets/input/UIInput.cpp: detail::LinkUIInput";
} // namespace

void AddGameSeams(std::vector<PlayerSeam>& seams)
{
    seams.insert(seams.end(), {
        GAME_SEAM("ActiveAnimation::refreshPanels", kWidgetClasses, ActiveAnimation::refreshPanels),
        GAME_SEAM("ActiveStateLink::frameNumber", "default: the engine's frame count", ActiveStateLink::frameNumber),
        GAME_SEAM("BiLogNative::UseNativeLog", "Classes/main.cpp: main", BiLogNative::UsesNativeLog()),
        GAME_SEAM("DeviceInfo::SetChannelReader", kGameLibMembers, DeviceInfo::HasChannelReader()),
        GAME_SEAM("DeviceInfo::SetInstallationIdReader", kGameLibMembers, DeviceInfo::HasInstallationIdReader()),
        GAME_SEAM_DEFAULT("EffectPool::SetPrefabSource", "default: the game's asset loader"),
        GAME_SEAM_DEFAULT("EntityController::SetNameplateShow", "default: the entity's NameplateFollower"),
        GAME_SEAM("EntityController::SetParentOf", kSceneObjects, EntityController::HasParentOf()),
        GAME_SEAM("FrameServices::SetMeshEffectToucher", "game/ui-glue/MeshCellTimeEffect.cpp: ConnectMeshCellEffects",
                  FrameServices::get_Instance().Toucher()),
        GAME_SEAM("FrameServices::createObjectCacheRoot", kBehaviour, FrameServices::get_Instance().createObjectCacheRoot),
        GAME_SEAM_DEFAULT("FrameServices::engineTime", "default: the movement clock"),
        GAME_SEAM_DEFAULT("FrameServices::trailRandom", "default: the engine's random range"),
        GAME_SEAM("FrameServices::updateComplete", "default: UpdateState::IsComplete, the update flow's counts",
                  FrameServices::updateComplete),
        GAME_SEAM("Game::g_SoundDeltaTime", "default: the engine's frame delta", g_SoundDeltaTime),
        GAME_SEAM("Game::g_SoundFrameCount", "default: the engine's frame count", g_SoundFrameCount),
        GAME_SEAM("Game::g_SoundGameTime", "default: the engine's game time", g_SoundGameTime),
        GAME_SEAM("GameHost::Set", kBehaviour, typeid(GameHost::Get()) != typeid(GameHost)),
        GAME_SEAM_DEFAULT("GameLibEngineHooks::SetRoutineStarter", "default: the library's hidden behaviour"),
        GAME_SEAM_DEFAULT("GameLibEngineHooks::SetScreenSizeSource", "default: the engine's Screen"),
        GAME_SEAM("GameMain::onGlobalFlag", kGlueInteraction, GameMain::onGlobalFlag),
        GAME_SEAM("GameMain::onUIStartup", kBehaviour, GameMain::onUIStartup),
        GAME_SEAM("GameTextFiles::SetReader", kGameLibMembers, GameTextFiles::HasReader()),
        MOVRA_SEAM_FIELD(GetGestureWorld(), inputActivity, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetGestureWorld(), pick, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetGestureWorld(), time, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetGestureWorld(), touchHeld, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), assetList, kWebMembers),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), closeAttempt, kWebMembers),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), connect, kWebMembers),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), dataRoot, kWebMembers),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), isConnected, kWebMembers),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), loadAsset, kWebMembers),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), serverAddress, kWebMembers),
        MOVRA_SEAM_FIELD(GetMoveWorld(), frameCount, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetMoveWorld(), joystick, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetMoveWorld(), obstacle, kEntityWorlds),
        GAME_SEAM_DEFAULT("GetMoveWorld().send", "default: the game session"),
        GAME_SEAM_DEFAULT("GetMoveWorld().serverSeconds", "default: the frame services' game clock"),
        MOVRA_SEAM_FIELD(GetMoveWorld(), time, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetMoveWorld(), viewAxes, kEntityWorlds),
        GAME_SEAM("GroundProbe::SetCasters", kEntityWorlds, GroundProbe::HasCasters()),
        GAME_SEAM("GroundProbe::SetLayerMaskOf", kEntityWorlds, GroundProbe::HasLayerMaskOf()),
        GAME_SEAM_DEFAULT("InputUtil::SetSource", "default: the engine's input"),
        GAME_SEAM_DEFAULT("Localization::SetAssetSource", "default: the engine's resources"),
        GAME_SEAM_DEFAULT("LogShared::SetDeviceValueSource", "default: the platform's device record and screen"),
        GAME_SEAM("LuaProfiler::SetEnabledSource", kGameMainStart, LuaProfiler::GetEnabledSource()),
        GAME_SEAM("LuaProfiler::SetFrameSource", kGameMainStart, LuaProfiler::GetFrameSource()),
        GAME_SEAM("MeshCellTimeEffect::gameTime", "default: the engine's game time", MeshCellTimeEffect::gameTime),
        GAME_SEAM("MeshCellTimeEffect::randomFactor", "default: the engine's random range 0.9 to 1.1",
                  MeshCellTimeEffect::randomFactor),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), clear, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), hasContent, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), newPlate, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), place, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), reparent, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), setActive, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), setup, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), show, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), uiViewportToWorld, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), worldToViewport, kNameplates),
        GAME_SEAM("ObjectAgent::SetTimeSource", kBehaviour, ObjectAgent::HasTimeSource()),
        MOVRA_SEAM_FIELD(OrbitCamera::World(), getRig, kEntityWorlds),
        MOVRA_SEAM_FIELD(OrbitCamera::World(), getTarget, kEntityWorlds),
        MOVRA_SEAM_FIELD(OrbitCamera::World(), groundRay, kEntityWorlds),
        MOVRA_SEAM_FIELD(OrbitCamera::World(), setRig, kEntityWorlds),
        GAME_SEAM("PackManager::SetInstallStarter", kPatcherBridge,
                  PackManager::HasInstallStarter()),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, ConfirmPackReset, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, ForEachFileInFolder, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, HasFreeSpace, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, NotifyResBaseSync, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, QueryDownloadPermission, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, ReportStepProgress, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, ReportTotalProgress, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, ShowMessage, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, ShowStatusText, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, StartCheckedDownload, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, StartDownload, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, StoreDownloadPermission, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, slot3, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, slot6, kPatcherBridge),
        GAME_SEAM("ProfilerHooks::SetCountSources", kBehaviour, ProfilerHooks::HasCountSources()),
        GAME_SEAM_DEFAULT("QNET::Clock::SetNowSource", "default: the system clock"),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), getForward, kSceneObjects),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), getName, kSceneObjects),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), getPosition, kSceneObjects),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), isAlive, kSceneObjects),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), setForward, kSceneObjects),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), setPosition, kSceneObjects),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), toGameObject, kSceneObjects),
        GAME_SEAM_DEFAULT("ScreenCapturer::SetScreenSizeSource", "default: the screen manager's size, else the active target's"),
        GAME_SEAM_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), countMatchingAssets, kBehaviour),
        GAME_SEAM_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), getProfileLog, kBehaviour),
        GAME_SEAM_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), loadAsyncStatic, kBehaviour),
        GAME_SEAM_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), loadNow, kBehaviour),
        GAME_SEAM_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), loadNowAndUnload, kBehaviour),
        GAME_SEAM_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), logLoadedBundles, kBehaviour),
        GAME_SEAM_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), pauseRequests, kBehaviour),
        GAME_SEAM_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), requestsInFlight, kBehaviour),
        GAME_SEAM_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), resumeRequests, kBehaviour),
        GAME_SEAM_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), setBundleTimeBudget, kBehaviour),
        GAME_SEAM_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), setProfiling, kBehaviour),
        GAME_SEAM_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), toManaged, kBehaviour),
        GAME_SEAM("SetCheckInputHook(Protocol)", "game/app/behaviour/GameMainBehaviour.cpp: RegisterGameMainBehaviour (QNET::InstallSessionHooks)",
                  Game::QNET::Protocol::GetCheckInputHook()),
        GAME_SEAM_DEFAULT("SetCustomEventSink(GameLibHooks)", "default: the platform's analytics recorder"),
        GAME_SEAM("SetDrawCallPoolTrimmer(GameLibHooks)", kEngineMembers, GameLibHooks::HasDrawCallPoolTrimmer()),
        GAME_SEAM_FIELD("SetGameServices(NetSession)", NetSession::GetGameServices(), describeDevice, kFrameStartup),
        GAME_SEAM_FIELD("SetGameServices(NetSession)", NetSession::GetGameServices(), engineTime, kFrameStartup),
        GAME_SEAM_FIELD("SetGameServices(NetSession)", NetSession::GetGameServices(), gameClockMilliseconds, kFrameStartup),
        GAME_SEAM_FIELD("SetGameServices(NetSession)", NetSession::GetGameServices(), sendHoldOff, kFrameStartup),
        GAME_SEAM_DEFAULT("SetGameServices(NetSession).tickCount", "default: the system's millisecond tick count"),
        GAME_SEAM("SetHandler(ScreenSleep)", kBehaviour, ScreenSleep::HasHandler()),
        GAME_SEAM("SetLightmapSink(GameLibHooks)", kEngineMembers, GameLibHooks::HasLightmapSink()),
        GAME_SEAM_DEFAULT("SetLogSink(VoiceRoomService)", "default: the application log"),
        GAME_SEAM_FIELD("SetLuaHooks(LuaProfiler)", LuaProfiler::InstalledLuaHooks(), callLateUpdate,
                        "game/app/GameMain.cpp: GameMain::Start (ProfilerHooks::Install)"),
        GAME_SEAM_FIELD("SetLuaHooks(LuaProfiler)", LuaProfiler::InstalledLuaHooks(), callUpdate,
                        "game/app/GameMain.cpp: GameMain::Start (ProfilerHooks::Install)"),
        GAME_SEAM_FIELD("SetLuaHooks(LuaProfiler)", LuaProfiler::InstalledLuaHooks(), notifyRunning,
                        "game/app/GameMain.cpp: GameMain::Start (ProfilerHooks::Install)"),
        GAME_SEAM_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), clear, kBehaviour),
        GAME_SEAM_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), count, kBehaviour),
        GAME_SEAM_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), isAlive, kBehaviour),
        GAME_SEAM_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), put, kBehaviour),
        GAME_SEAM_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), setCapacity, kBehaviour),
        GAME_SEAM_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), setExpiry, kBehaviour),
        GAME_SEAM_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), take, kBehaviour),
        GAME_SEAM_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), trim, kBehaviour),
        GAME_SEAM_FIELD("SetPatcherServices(GameLibHooks)", GameLibMembers::PatcherHooks(), currentVersion, kBehaviour),
        GAME_SEAM_FIELD("SetPatcherServices(GameLibHooks)", GameLibMembers::PatcherHooks(), localPreviewText, kBehaviour),
        GAME_SEAM_FIELD("SetPatcherServices(GameLibHooks)", GameLibMembers::PatcherHooks(), localVersion, kBehaviour),
        GAME_SEAM_FIELD("SetPatcherServices(GameLibHooks)", GameLibMembers::PatcherHooks(), serverPreviewText, kBehaviour),
        GAME_SEAM_DEFAULT("SetProcessEnders(GameLibHooks)", "default: the process kills itself or exits"),
        GAME_SEAM_DEFAULT("SetQuery(DiskSpace)", "default: the native free-space query"),
        GAME_SEAM("SetRequestSink(NativeUpdateBridge)", "game/systems/boot/flow/BootPlayer.cpp: Boot::InstallPlayerBoot",
                  Boot::NativeUpdateBridge::GetRequestSink()),
        GAME_SEAM_DEFAULT("SetResolver(Connector)", "default: the system's host name resolution"),
        GAME_SEAM("SetScreenCapture(GameLibHooks)",
                  "game/ui-glue/services/ScreenCapturerBehaviour.cpp: ScreenCapture::InstallGameLibCapture",
                  GameLibHooks::HasScreenCapture()),
        GAME_SEAM("SetUsedHeapSource(GameLibHooks)", kBehaviour, GameLibHooks::HasUsedHeapSource()),
        GAME_SEAM_DEFAULT("SetWalkableQuery(GroundProbe)", "default: the loaded walk map"),
        GAME_SEAM_DEFAULT("ShakeDetector::SetEventSource", "default: the engine input's acceleration events"),
        GAME_SEAM_DEFAULT("TKSDK::SetDeviceFacts", "default: the system's device facts"),
        GAME_SEAM_DEFAULT("TKUtil_SetCrashHandler", "default: log, flush and _exit"),
        GAME_SEAM("TextSymbol::findSprite", "game/ui-widgets/text/UIFont.cpp: detail::LinkUIFont (InstallFontAccess)", TextSymbol::findSprite),
        GAME_SEAM("TimerSet::SetOwnerDescriber", kBehaviour, TimerSet::GetOwnerDescriber()),
        GAME_SEAM("TriggerInput::buttonOf", kGlueInteraction, TriggerInput::buttonOf),
        GAME_SEAM("TriggerInput::clearSelection", kWidgetClasses, TriggerInput::clearSelection),
        GAME_SEAM("TriggerInput::controlScheme", kWidgetClasses, TriggerInput::controlScheme),
        GAME_SEAM("TriggerInput::hoveredObject", kWidgetClasses, TriggerInput::hoveredObject),
        GAME_SEAM("TriggerInput::isPointedAt", kWidgetClasses, TriggerInput::isPointedAt),
        GAME_SEAM("TriggerInput::reportingToggleValue", kWidgetClasses, TriggerInput::reportingToggleValue),
        GAME_SEAM("TriggerInput::selectedObject", kWidgetClasses, TriggerInput::selectedObject),
        GAME_SEAM("TriggerInput::toggleChangeList", kWidgetClasses, TriggerInput::toggleChangeList),
        GAME_SEAM("TriggerInput::touchCurrent", kWidgetClasses, TriggerInput::touchCurrent),
        GAME_SEAM("TriggerInput::touchDragged", kWidgetClasses, TriggerInput::touchDragged),
        GAME_SEAM("TriggerInput::touchPressed", kWidgetClasses, TriggerInput::touchPressed),
        GAME_SEAM("UICamera::hasTextInput", kUIInput, UICamera::hasTextInput),
        MOVRA_SEAM_FIELD(UICamera::physics, overlapPoint, "default: the engine's 2D physics"),
        MOVRA_SEAM_FIELD(UICamera::physics, overlapPointAll, "default: the engine's 2D physics"),
        MOVRA_SEAM_FIELD(UICamera::physics, raycast, "default: the engine's physics"),
        MOVRA_SEAM_FIELD(UICamera::physics, raycastAll, "default: the engine's physics"),
        GAME_SEAM("UICamera::platformCode", "default: the engine's platform code", UICamera::platformCode),
        GAME_SEAM("UIKeyNavigation::isDisabledButton", kGlueInteraction, UIKeyNavigation::isDisabledButton),
        GAME_SEAM("UILocalize::setInputDefaultText", kUIInput, UILocalize::setInputDefaultText),
        GAME_SEAM("UIRoot::eventCameraType", "game/ui-widgets/events/UICamera.cpp: detail::LinkUICamera",
                  UIRoot::eventCameraType),
        GAME_SEAM("UIRoot::orthographicCameraType",
                  "game/ui-widgets/root/UICameraComponents.cpp: detail::LinkUICameraComponents",
                  UIRoot::orthographicCameraType),
        GAME_SEAM("UIWorldFollower::frameNumber", "default: the engine's frame count", UIWorldFollower::frameNumber),
        GAME_SEAM_DEFAULT("VariantShowcase::random", "default: the engine's random range"),
        GAME_SEAM_DEFAULT("VoiceRoomService::SetClock", "default: the game host's clock"),
        MOVRA_SEAM_FIELD(XUIHTML::scrollViewAccess, findUpward, "default: the toolkit's scroll view"),
        MOVRA_SEAM_FIELD(XUIHTML::scrollViewAccess, resetToPivot, "default: the toolkit's scroll view"),
        MOVRA_SEAM_FIELD(XUIHTML::scrollViewAccess, setContentPivot, "default: the toolkit's scroll view"),
        MOVRA_SEAM_FIELD(XUIText::fontAccess, glyphTable, kFontAccess),
        MOVRA_SEAM_FIELD(XUIText::fontAccess, hasSymbols, kFontAccess),
        MOVRA_SEAM_FIELD(XUIText::fontAccess, matchSymbol, kFontAccess),
        MOVRA_SEAM_FIELD(XUIText::fontAccess, textureHeight, kFontAccess),
        MOVRA_SEAM_FIELD(XUIText::fontAccess, textureWidth, kFontAccess),
        MOVRA_SEAM_FIELD(XUIText::fontAccess, uvRect, kFontAccess),
        GAME_SEAM("af_SetLogCallback", "game/lua/native/NativeFiles.cpp: NativeLogBridge::Install", af_GetLogCallback()),
        GAME_SEAM("af_SetTaskLogCallback", "game/lua/native/NativeFiles.cpp: NativeLogBridge::Install",
                  af_GetTaskLogCallback()),
        GAME_SEAM_DEFAULT("device_SetClipboardBackend", "default: in memory headless; the desktop's with --window (Classes/main.cpp: main)"),
        GAME_SEAM("luahost_SetGateSDKOpener", "QuarnEngine/SDK/GateSDK/GateSDKPlayer.cpp: GateSDK_SetUpPlayer",
                  luahost_GetGateSDKOpener()),
        GAME_SEAM("luahost_SetLBSSDKOpener", "QuarnEngine/SDK/LBSSDK/LBSSDK.cpp: LBSSDK_SetUpPlayer", luahost_GetLBSSDKOpener()),
        GAME_SEAM("luahost_SetReplayKitOpener", "Classes/ScreenRecording.cpp: InstallScreenRecordingAndDictation",
                  luahost_GetReplayKitOpener()),
        GAME_SEAM("luahost_SetSpeechOpener", "Classes/ScreenRecording.cpp: InstallScreenRecordingAndDictation",
                  luahost_GetSpeechOpener()),
        GAME_SEAM("luahost_SetTKUtilOpener", "Classes/main.cpp: main", luahost_GetTKUtilOpener()),
        GAME_SEAM("task_SetCurTimeCallback", kTaskCallbacks, task_GetCurTimeCallback()),
        GAME_SEAM("task_SetNotifyServerCallback", kTaskCallbacks, task_GetNotifyServerCallback()),
        GAME_SEAM("task_SetTimeZoneBiasCallback", kTaskCallbacks, task_GetTimeZoneBiasCallback()),
    });
}
